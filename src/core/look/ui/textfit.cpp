/*
 * Fits text to the room it has: a label's text is cut to its width, and a window is widened to
 * show its title. setElidedText() and keepTitleWhole() each hang one helper object on the widget,
 * which is both its child and its event filter and is found again by object name. The helper
 * repeats the work when a size, font or title changes. The whole text is kept in a dynamic
 * property of the label, so it must be stored before the helper's apply() reads it back through
 * fullText().
 */
#include "core/look/ui/textfit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

namespace kn {

namespace {

const char* const kFullText = "kn_fullText";
const QString kElideKeeper = QStringLiteral("kn_elideKeeper");
const QString kTitleKeeper = QStringLiteral("kn_titleKeeper");

// Room beside the title: the window icon and the three title-bar buttons
// with the desktop's margins.
constexpr int kTitleBarRoom = 140;

class ElideKeeper : public QObject {
public:
    explicit ElideKeeper(QLabel* label) : QObject(label), m_label(label)
    {
        setObjectName(kElideKeeper);
        label->installEventFilter(this);
    }
    // Cuts from the stored whole text, not from what the label shows, so a label that grows again
    // gets its lost words back.
    void apply()
    {
        const QString full = fullText(m_label);
        const int room = m_label->contentsRect().width() - 2 * m_label->margin();
        // The same text in the same room and font is cut as before: laying
        // it out again is the costly part.
        if (m_laidOut && full == m_full && room == m_room && m_label->text() == m_shown)
            return;
        const QFontMetrics fm(m_label->font());
        // A label with no width yet keeps the whole text; the Resize event that gives it room cuts
        // it.
        const QString shown = room > 0 ? fm.elidedText(full, Qt::ElideRight, room) : full;
        if (m_label->text() != shown)
            m_label->setText(shown);
        m_label->setToolTip(shown != full ? full : QString());
        m_laidOut = true;
        m_full = full;
        m_room = room;
        m_shown = shown;
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_label && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) {
            // The early return in apply() compares text and room but not the font, so a new font
            // has to clear the flag or the old cut would stay.
            m_laidOut = m_laidOut && e->type() != QEvent::FontChange;
            apply();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QLabel* m_label;
    bool m_laidOut = false;
    QString m_full, m_shown;
    int m_room = 0;
};

class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(kTitleKeeper);
        window->installEventFilter(this);
    }
    void apply()
    {
        if (m_window->windowFlags() & Qt::FramelessWindowHint)
            return;
        int wanted = titleBarWidth(m_window->windowTitle());
        // On a screen with 1920 pixels available the wanted width stops at 1280.
        if (const QScreen* s = m_window->screen())
            wanted = std::min(wanted, s->availableGeometry().width() * 2 / 3);
        // The window is widened but not narrowed here, and one whose maximum width is below the
        // wanted width is left alone.
        if (m_window->width() < wanted && m_window->maximumWidth() >= wanted)
            m_window->resize(wanted, m_window->height());
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_window && (e->type() == QEvent::Show || e->type() == QEvent::WindowTitleChange))
            apply();
        return QObject::eventFilter(watched, e);
    }

private:
    QWidget* m_window;
};

} // namespace

void setElidedText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setProperty(kFullText, text);
    // The helper class has no Q_OBJECT, so it is looked up by name as a plain QObject and then
    // cast.
    auto* keeper = dynamic_cast<ElideKeeper*>(label->findChild<QObject*>(kElideKeeper, Qt::FindDirectChildrenOnly));
    if (!keeper) {
        keeper = new ElideKeeper(label);
        label->setWordWrap(false);
        QSizePolicy p = label->sizePolicy();
        // With the Ignored policy a layout disregards the text's width, so a long text cannot push
        // the window wider.
        p.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(p);
        label->setMinimumWidth(0);
    }
    keeper->apply();
}

QString fullText(const QLabel* label)
{
    const QVariant v = label->property(kFullText);
    return v.isValid() ? v.toString() : label->text();
}

int titleBarWidth(const QString& title)
{
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title) + kTitleBarRoom;
}

void keepTitleWhole(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    auto* keeper = dynamic_cast<TitleKeeper*>(window->findChild<QObject*>(kTitleKeeper, Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new TitleKeeper(window);
    keeper->apply();
}

} // namespace kn
