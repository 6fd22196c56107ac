// The drawn styles of the look: a dressed push button that stays flat but
// reads as a button, a check box whose picture shows its state, and the style
// sheet that gives a table or a list of rows its grid colour.
#include "core/look/ui/lookstyles.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTableView>

namespace kn::lookdetail {

namespace {

// The style of a check box whose icon shows its state: the box's own square
// indicator is neither drawn nor given room, so one indicator shows.
class StateIconStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorCheckBox)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// One style of each kind for the whole program, freed with the application.
template <class S>
QStyle* sharedStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new S;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// The style of a dressed (flat, transparent) push button: it stays flat, but
// the mouse over it raises a frame and the keyboard focus shows a focus frame,
// so it reads as a button, not as a label.
class FlatButtonStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element == CE_PushButtonBevel && button && (button->features & QStyleOptionButton::Flat)) {
            const bool enabled = button->state & State_Enabled;
            if (enabled && (button->state & (State_MouseOver | State_Sunken | State_On))) {
                QStyleOptionButton raised = *button;
                raised.features &= ~QStyleOptionButton::Flat;
                raised.state |= State_Raised;
                QProxyStyle::drawControl(element, &raised, painter, widget);
            } else {
                QProxyStyle::drawControl(element, option, painter, widget);
            }
            if (enabled && (button->state & State_HasFocus)) {
                painter->save();
                painter->setPen(QPen(button->palette.color(QPalette::Highlight), 1, Qt::DotLine));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(QRectF(button->rect.adjusted(2, 2, -2, -2)).adjusted(0.5, 0.5, -0.5, -0.5));
                painter->restore();
            }
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

QStyle* stateIconStyle() { return sharedStyle<StateIconStyle>(); }

QStyle* flatButtonStyle() { return sharedStyle<FlatButtonStyle>(); }

// A table takes its grid colour only from a style sheet; once it has one,
// the sheet carries its other colours too. A list of rows of one height
// takes the same sheet, so that its header and bars look as a table's do.
void applyGridStyleSheet(QWidget* w, const QPalette& pal)
{
    const bool rowList = qobject_cast<QAbstractItemView*>(w) && w->metaObject()->indexOfProperty("rowHeight") >= 0;
    if (!qobject_cast<QTableView*>(w) && !rowList)
        return;
    auto css = [](const QColor& c) { return c.alpha() == 0 ? QStringLiteral("transparent") : c.name(); };
    const QString type = rowList ? QString::fromLatin1(w->metaObject()->className()).replace(QLatin1String("::"), QLatin1String("--"))
                                 : QStringLiteral("QTableView");
    QString sheet = QStringLiteral("%6 { gridline-color: %1; background-color: %2; color: %3; "
                                   "selection-color: %4; selection-background-color: %5; }")
                        .arg(css(pal.color(QPalette::Mid)), css(pal.color(QPalette::Base)),
                             css(pal.color(QPalette::Text)), css(pal.color(QPalette::HighlightedText)),
                             css(pal.color(QPalette::Highlight)), type);
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

} // namespace kn::lookdetail
