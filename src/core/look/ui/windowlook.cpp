#include "core/look/ui/windowlook.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/listheader.h"
#include "core/look/ui/mymessage.h"
#include "core/look/ui/notefont.h"
#include "core/look/ui/textfit.h"
#include "core/registry/context.h"
#include "platform/trace.h"
#include "platform/ui/clickatonce.h"
#include "platform/ui/pictureloader.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCache>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <optional>
#include <utility>

namespace kn {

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

QStyle* stateIconStyle() { return sharedStyle<StateIconStyle>(); }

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

QStyle* flatButtonStyle() { return sharedStyle<FlatButtonStyle>(); }

// The colour a control's text has while it is disabled: halfway between its
// text colour and the window's background, so disabled reads as disabled in
// every drawer colour scheme (dark text on light, light on dark, system).
QColor disabledTextColour(const QWidget* w, const QColor& text)
{
    const QWidget* window = w->window();
    QColor back = window ? window->property("kn_lookBack").value<QColor>() : QColor();
    if (!back.isValid())
        back = QApplication::palette().color(QPalette::Active, QPalette::Window);
    return QColor((text.red() + back.red()) / 2, (text.green() + back.green()) / 2, (text.blue() + back.blue()) / 2);
}

const char* const kCompanion = "kn_companion";
const char* const kBoxProp = "kn_box";
const char* const kCaptionProp = "kn_caption";

// The dynamic property a look property is kept in on a control ("kn_Color").
// Fixed texts: a preparation reads thousands of them.
const char* storedName(LookProp p)
{
    switch (p) {
    case LookProp::Trn: return "kn_Trn";
    case LookProp::Flat: return "kn_Flat";
    case LookProp::Skip: return "kn_Skip";
    case LookProp::Boxed: return "kn_Boxed";
    case LookProp::Fill: return "kn_Fill";
    case LookProp::Color: return "kn_Color";
    case LookProp::SelectedColor: return "kn_SelectedColor";
    case LookProp::SelectedFillColor: return "kn_SelectedFillColor";
    case LookProp::FontColor: return "kn_FontColor";
    case LookProp::LineWidth: return "kn_LineWidth";
    case LookProp::Round: return "kn_Round";
    case LookProp::Tip: return "kn_Tip";
    case LookProp::Msg: return "kn_Msg";
    case LookProp::Key: return "kn_Key";
    case LookProp::Icon: return "kn_Icon";
    case LookProp::Hide: return "kn_Hide";
    case LookProp::Disable: return "kn_Disable";
    case LookProp::LineHeight: return "kn_LineHeight";
    case LookProp::WheelScroll: return "kn_WheelScroll";
    case LookProp::GridColor: return "kn_GridColor";
    case LookProp::SelectedFrameColor: return "kn_SelectedFrameColor";
    case LookProp::WallPaper: return "kn_WallPaper";
    case LookProp::Tiled: return "kn_Tiled";
    case LookProp::Gray: return "kn_Gray";
    case LookProp::Text: return "kn_Text";
    }
    return "kn_";
}

// The look's own frame boxes and header labels (the only widgets that carry
// kCompanion), told by their class: no property is looked up by name for
// every widget of a window.
bool isCompanion(const QObject* o) { return qobject_cast<const LookBox*>(o) || qobject_cast<const HeaderLabel*>(o); }

bool isAtomic(const QWidget* w)
{
    if (qobject_cast<const QScrollArea*>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const HeaderLabel*>(w)
        || qobject_cast<const LookBox*>(w);
}

void collect(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || isCompanion(w))
            continue;
        if (controlKind(w) != ControlKind::Other)
            out << w;
        if (!isAtomic(w))
            collect(w, out);
    }
}

ColourValue intProp(const QWidget* w, LookProp p, ColourValue fallback)
{
    const QVariant v = w->property(storedName(p));
    return v.isValid() ? v.toInt() : fallback;
}

bool isEntryLike(ControlKind k)
{
    return k == ControlKind::Entry || k == ControlKind::Spin || k == ControlKind::Text || k == ControlKind::List;
}

// Puts the stored colour properties of a control into its palette. Each
// property is read once (a read by name searches the control's classes).
void applyColours(QWidget* w)
{
    const ControlKind kind = controlKind(w);
    QPalette pal = w->palette();
    const bool trn = w->property(storedName(LookProp::Trn)).toBool();
    const QVariant color = w->property(storedName(LookProp::Color));
    if (kind == ControlKind::Line) {
        if (color.isValid())
            pal.setColor(QPalette::WindowText, resolvedColour(color.toInt()));
    } else if (isEntryLike(kind)) {
        ColourValue back = kTransparent;
        bool set = false;
        if (const QVariant fill = w->property(storedName(LookProp::Fill)); fill.isValid()) {
            back = fill.toInt();
            set = true;
        } else if (color.isValid()) {
            back = color.toInt();
            set = true;
        }
        if (trn)
            pal.setColor(QPalette::Base, Qt::transparent);
        else if (set)
            pal.setColor(QPalette::Base, resolvedColour(back));
        if (kind == ControlKind::List) {
            if (auto* view = qobject_cast<QAbstractItemView*>(w))
                view->viewport()->setAutoFillBackground(!trn && !(set && back == kTransparent));
        }
    } else if (kind != ControlKind::Box) {
        const ColourValue back = color.isValid() ? color.toInt() : kTransparent;
        const bool fills = !trn && color.isValid() && back != kTransparent;
        if (fills) {
            pal.setColor(QPalette::Window, resolvedColour(back));
            pal.setColor(QPalette::Button, resolvedColour(back));
        }
        if (!w->isWindow())
            w->setAutoFillBackground(fills);
    }
    if (const QVariant font = w->property(storedName(LookProp::FontColor)); font.isValid()) {
        // A disabled control's text is dimmed towards the background, so it
        // still looks disabled in the drawer's colours.
        const QColor c = resolvedColour(font.toInt());
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::WindowText, c);
            pal.setColor(g, QPalette::Text, c);
            pal.setColor(g, QPalette::ButtonText, c);
        }
        const QColor dim = disabledTextColour(w, c);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, dim);
        pal.setColor(QPalette::Disabled, QPalette::Text, dim);
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, dim);
    }
    if (const QVariant selected = w->property(storedName(LookProp::SelectedColor)); selected.isValid())
        pal.setColor(QPalette::HighlightedText, resolvedColour(selected.toInt()));
    if (const QVariant selectedFill = w->property(storedName(LookProp::SelectedFillColor)); selectedFill.isValid())
        pal.setColor(QPalette::Highlight, resolvedColour(selectedFill.toInt()));
    const QVariant grid = w->property(storedName(LookProp::GridColor));
    if (grid.isValid())
        pal.setColor(QPalette::Mid, resolvedColour(grid.toInt()));
    // A table takes its grid colour only from a style sheet; once it has one,
    // the sheet carries its other colours too. A list of rows of one height
    // takes the same sheet, so that its header and bars look as a table's do.
    const bool rowList = qobject_cast<QAbstractItemView*>(w) && w->metaObject()->indexOfProperty("rowHeight") >= 0;
    if ((qobject_cast<QTableView*>(w) || rowList) && grid.isValid()) {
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
    w->setPalette(pal);
    w->update();
}

// Wallpapers as drawn: each drawer's picture is read once, and stretched
// once for each window size. Every window that shows a picture at a size
// shares the one stretched copy, which stays while any window shows it; of
// the copies no window shows, the last ones let go are kept (up to
// kSpareStretchedKB), so a drawer switched back to, or a form opened again,
// stretches nothing. A file changed on disk (its time or size) is read again.
struct WallpaperCache {
    struct Picture {
        QImage image;
        QDateTime modified;
        qint64 size = -1;
    };
    struct Stretched {
        QPixmap pixmap;
        int users = 0;
        quint64 lastUse = 0;
        qint64 kb = 0;
    };
    static constexpr qint64 kSpareStretchedKB = 24 * 1024;
    QCache<QString, Picture> pictures{16 * 1024};   // cost in KB
    QHash<QString, Stretched> stretched;
    quint64 uses = 0;
    int stretches = 0;

    static int costOf(const QImage& i) { return int(std::max<qint64>(1, i.sizeInBytes() / 1024)); }

    // The picture of the file; a null image when it cannot be read (the error is traced).
    QImage picture(const QString& wall)
    {
        const bool builtin = wall.trimmed().startsWith(u'~');
        const QFileInfo info(wall.trimmed());
        const QDateTime modified = builtin ? QDateTime() : info.lastModified();
        const qint64 size = builtin ? 0 : info.size();
        if (const Picture* p = pictures.object(wall); p && p->modified == modified && p->size == size)
            return p->image;
        const LoadedPicture loaded = loadPicture(wall);
        if (!loaded.ok()) {
            lookTrace(QStringLiteral("SetWindowBackground"), loaded.error);
            pictures.remove(wall);
            return {};
        }
        // One larger than the whole cache is not kept.
        pictures.insert(wall, new Picture{loaded.image, modified, size}, costOf(loaded.image));
        return loaded.image;
    }
    static QString keyOf(const QString& wall, const QImage& image, QSize to)
    {
        return wall + QStringLiteral("|%1x%2|%3").arg(to.width()).arg(to.height()).arg(image.cacheKey());
    }
    // The picture stretched to the size, for one more window that shows it;
    // the window lets it go with release(key) when it shows another.
    QPixmap take(const QString& key, const QImage& image, QSize to)
    {
        Stretched& s = stretched[key];
        if (s.pixmap.isNull()) {
            s.pixmap = QPixmap::fromImage(image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            s.kb = std::max<qint64>(1, qint64(to.width()) * to.height() * 4 / 1024);
            ++stretches;
        }
        ++s.users;
        s.lastUse = ++uses;
        return s.pixmap;
    }
    void release(const QString& key)
    {
        const auto it = stretched.find(key);
        if (it == stretched.end())
            return;
        it->users = std::max(0, it->users - 1);
        it->lastUse = ++uses;
        trim();
    }
    // Lets go of the copies no window shows, the longest unused first, past the spare room.
    void trim()
    {
        qint64 spare = 0;
        for (const Stretched& s : std::as_const(stretched))
            if (s.users == 0)
                spare += s.kb;
        while (spare > kSpareStretchedKB) {
            auto oldest = stretched.end();
            for (auto it = stretched.begin(); it != stretched.end(); ++it)
                if (it->users == 0 && (oldest == stretched.end() || it->lastUse < oldest->lastUse))
                    oldest = it;
            if (oldest == stretched.end())
                break;
            spare -= oldest->kb;
            stretched.erase(oldest);
        }
    }
};

WallpaperCache& wallpapers()
{
    static WallpaperCache cache;
    return cache;
}

// Holds a wallpaper stretched over a window that is not tiled. A window is
// given its picture at the size it shows: sizes it passes through while it
// is hidden (its layout, its stored place) stretch nothing.
class WallpaperKeeper : public QObject {
public:
    WallpaperKeeper(QWidget* window, const QString& wall, const QImage& image) : QObject(window), m_wall(wall), m_image(image)
    {
        setObjectName(name());
        window->installEventFilter(this);
        apply(window);
    }
    static QString name() { return QStringLiteral("kn_wallpaperKeeper"); }
    void setImage(QWidget* window, const QString& wall, const QImage& image)
    {
        if (wall == m_wall && image.cacheKey() == m_image.cacheKey() && window->size() == m_applied)
            return;
        m_wall = wall;
        m_image = image;
        m_applied = {};
        apply(window);
    }
    ~WallpaperKeeper() override
    {
        letGo();
        if (auto* window = qobject_cast<QWidget*>(parent()))
            window->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* window = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            apply(window);
        } else if (e->type() == QEvent::Paint) {
            // A hidden window painted into an image (grab) gets its picture now.
            if (window->size() != m_applied)
                apply(window, true);
            if (!m_pixmap.isNull())
                paint(window, static_cast<QPaintEvent*>(e)->region());
        }
        return false;
    }

private:
    void letGo()
    {
        if (!m_key.isEmpty())
            wallpapers().release(m_key);
        m_key.clear();
    }
    void apply(QWidget* window, bool evenHidden = false)
    {
        if (m_image.isNull() || window->size().isEmpty() || window->size() == m_applied)
            return;
        if (!window->isVisible() && !evenHidden)
            return;
        const QString key = WallpaperCache::keyOf(m_wall, m_image, window->size());
        if (key != m_key) {
            // Taken before the old one is let go: a copy both use is not dropped in between.
            const QPixmap taken = wallpapers().take(key, m_image, window->size());
            letGo();
            m_key = key;
            m_pixmap = taken;
        }
        // The window's brush stays the picture for the controls that fill
        // with it; the window itself copies the picture's part of each
        // repainted place (Qt would fill a textured brush as tiles, in
        // worker threads for every tall strip).
        QPalette pal = window->palette();
        pal.setBrush(QPalette::Window, QBrush(m_pixmap));
        window->setPalette(pal);
        window->setAttribute(Qt::WA_OpaquePaintEvent, true);
        m_applied = window->size();
    }
    void paint(QWidget* window, const QRegion& region)
    {
        QPainter p(window);
        for (const QRect& r : region) {
            p.drawPixmap(r.topLeft(), m_pixmap, r);
            // Beyond the picture (the window grew before it was stretched again).
            const QRegion rest = QRegion(r) - QRegion(m_pixmap.rect());
            for (const QRect& o : rest)
                p.fillRect(o, window->palette().color(QPalette::Window));
        }
    }
    QString m_wall;
    QImage m_image;
    QPixmap m_pixmap;
    QString m_key;   // of the stretched copy taken
    QSize m_applied;
};

} // namespace

int wallpaperStretches() { return wallpapers().stretches; }

namespace {

// While set, a change of this window's wallpaper, tiling or colour is only
// stored: the window's background is made once, from all of them.
QWidget* g_backgroundHeldFor = nullptr;
bool g_backgroundPending = false;

void applyWindowBackground(QWidget* window)
{
    if (window == g_backgroundHeldFor) {
        g_backgroundPending = true;
        return;
    }
    const QString wall = window->property(storedName(LookProp::WallPaper)).toString();
    const bool tiled = window->property(storedName(LookProp::Tiled)).toBool();
    // The helpers have no meta-object of their own: find them by name.
    auto* keeper = static_cast<WallpaperKeeper*>(
        window->findChild<QObject*>(WallpaperKeeper::name(), Qt::FindDirectChildrenOnly));
    QPalette pal = window->palette();
    QImage image;
    if (!wall.trimmed().isEmpty())
        image = wallpapers().picture(wall);
    if (image.isNull()) {
        delete keeper;
        pal.setBrush(QPalette::Window, resolvedColour(intProp(window, LookProp::Color, kSysWindow)));
        window->setPalette(pal);
    } else if (tiled) {
        delete keeper;
        pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(image)));
        window->setPalette(pal);
    } else if (keeper) {
        keeper->setImage(window, wall, image);
    } else {
        new WallpaperKeeper(window, wall, image);
    }
    window->setAutoFillBackground(true);
    window->update();
}

// Turns the wheel by a list's own step.
class WheelStep : public QObject {
public:
    explicit WheelStep(QObject* parent) : QObject(parent) { setObjectName(name()); }
    static QString name() { return QStringLiteral("kn_wheelStep"); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* view = qobject_cast<QAbstractItemView*>(o->parent());
        if (!view)
            return false;
        const int step = view->property(storedName(LookProp::WheelScroll)).toInt();
        if (step <= 0)
            return false;
        auto* we = static_cast<QWheelEvent*>(e);
        const int notches = we->angleDelta().y() / 120;
        if (notches == 0)
            return false;
        const int lines = step / 120;
        QScrollBar* bar = view->verticalScrollBar();
        const int perLine = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
            ? 1
            : qMax(1, view->sizeHintForRow(0));
        bar->setValue(bar->value() - notches * lines * perLine);
        return true;
    }
};

void applyLineHeight(QWidget* w, int units)
{
    const int px = qMax(1, dialogUnitsToPixelsY(w, units));
    auto* table = qobject_cast<QTableView*>(w);
    if (!table) {
        // A list of rows all of one height keeps it as its "rowHeight".
        if (qobject_cast<QAbstractItemView*>(w) && w->metaObject()->indexOfProperty("rowHeight") >= 0)
            w->setProperty("rowHeight", px);
        return;
    }
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(px);
}

QString valueText(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.canConvert<QKeySequence>() && v.typeId() == QMetaType::QKeySequence)
        return v.value<QKeySequence>().toString();
    return v.toString();
}

bool isSecretField(QWidget* w, LookProp p)
{
    if (w->property(kEntryDataProperty).toBool())
        return p == LookProp::Text || p == LookProp::Tip || p == LookProp::Msg;
    return p == LookProp::Text
        && (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w));
}

QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

bool sameValue(LookProp p, const QVariant& a, const QVariant& b)
{
    switch (p) {
    case LookProp::Tip: case LookProp::Msg: case LookProp::Icon: case LookProp::WallPaper: case LookProp::Text:
        return trimRight(a.toString()) == trimRight(b.toString());
    case LookProp::Key:
        return QKeySequence(a.typeId() == QMetaType::QKeySequence ? a.value<QKeySequence>()
                                                                   : QKeySequence(a.toString()))
            == QKeySequence(b.typeId() == QMetaType::QKeySequence ? b.value<QKeySequence>()
                                                                   : QKeySequence(b.toString()));
    case LookProp::Trn: case LookProp::Flat: case LookProp::Skip: case LookProp::Boxed: case LookProp::Round:
    case LookProp::Hide: case LookProp::Disable: case LookProp::Tiled: case LookProp::Gray:
        return a.toBool() == b.toBool();
    default:
        return a.isValid() == b.isValid() && a.toLongLong() == b.toLongLong();
    }
}

// While above 0, a colour property is only stored, and its control noted:
// the colours of every noted control are applied once, when the last hold
// ends, whatever number of them changed (a table's colours land in a style
// sheet, and each new sheet polishes the table and its parts again; every
// palette reaches the control's children).
int g_coloursHeld = 0;

QList<QPointer<QWidget>>& coloursPending()
{
    static QList<QPointer<QWidget>> pending;
    return pending;
}

void noteColoursChanged(QWidget* w)
{
    if (g_coloursHeld == 0) {
        applyColours(w);
        return;
    }
    QList<QPointer<QWidget>>& pending = coloursPending();
    if (!pending.contains(w))
        pending.append(w);
}

// Applies a control's colours now, held or not.
void applyColoursNow(QWidget* w)
{
    coloursPending().removeAll(w);
    applyColours(w);
}

struct ColoursHeld {
    ColoursHeld() { ++g_coloursHeld; }
    ~ColoursHeld()
    {
        if (--g_coloursHeld > 0)
            return;
        // In the order they first changed; a control gone since is passed over.
        const QList<QPointer<QWidget>> pending = std::exchange(coloursPending(), {});
        for (const QPointer<QWidget>& w : pending)
            if (w)
                applyColours(w);
    }
    ColoursHeld(const ColoursHeld&) = delete;
    ColoursHeld& operator=(const ColoursHeld&) = delete;
};

void setProp(QWidget* w, LookProp p, const QVariant& v)
{
    const char* const name = storedName(p);
    switch (p) {
    case LookProp::Trn: case LookProp::Fill: case LookProp::Color: case LookProp::SelectedColor:
    case LookProp::SelectedFillColor: case LookProp::FontColor: case LookProp::GridColor:
        w->setProperty(name, p == LookProp::Trn ? QVariant(v.toBool()) : QVariant(v.toInt()));
        if (auto* box = qobject_cast<LookBox*>(w))
            box->update();
        else if (w->isWindow() && p == LookProp::Color)
            applyWindowBackground(w);
        else
            noteColoursChanged(w);
        return;
    case LookProp::Flat: {
        const bool flat = v.toBool();
        w->setProperty(name, flat);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setFlat(flat);
            // A flat button raises a frame under the mouse and shows its focus.
            if (flat && !b->style()->inherits("QStyleSheetStyle"))
                b->setStyle(flatButtonStyle());
            else if (!flat && b->style() == flatButtonStyle())
                b->setStyle(nullptr);
            b->setAttribute(Qt::WA_Hover, true);
        } else if (auto* t = qobject_cast<QToolButton*>(w))
            t->setAutoRaise(flat);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setFrame(!flat);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            s->setFrame(!flat);
        else if (auto* f = qobject_cast<QFrame*>(w); f && controlKind(w) != ControlKind::Line)
            f->setFrameShape(flat ? QFrame::NoFrame : QFrame::StyledPanel);
        return;
    }
    case LookProp::Skip:
        if (v.toBool()) {
            w->setProperty("kn_focusPolicy", int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else {
            const QVariant old = w->property("kn_focusPolicy");
            w->setFocusPolicy(old.isValid() ? Qt::FocusPolicy(old.toInt()) : Qt::StrongFocus);
        }
        return;
    case LookProp::Tip:
        w->setToolTip(v.toString());
        return;
    case LookProp::Msg:
        w->setStatusTip(v.toString());
        return;
    case LookProp::Key: {
        const QKeySequence key = v.typeId() == QMetaType::QKeySequence ? v.value<QKeySequence>()
                                                                       : QKeySequence(v.toString());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setShortcut(key);
        else
            w->setProperty(name, key);
        return;
    }
    case LookProp::Icon: {
        const QString icon = v.toString();
        w->setProperty(name, icon);
        if (w->isWindow())
            w->setWindowIcon(iconFor(icon));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setIcon(iconFor(icon));
        // A check box whose picture shows its state has no square beside it.
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setStyle(icon.trimmed().isEmpty() ? nullptr : stateIconStyle());
        return;
    }
    case LookProp::Hide:
        w->setHidden(v.toBool());
        return;
    case LookProp::Disable:
        w->setDisabled(v.toBool());
        return;
    case LookProp::LineHeight:
        w->setProperty(name, v.toInt());
        applyLineHeight(w, v.toInt());
        return;
    case LookProp::WheelScroll:
        w->setProperty(name, v.toInt());
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (!view->viewport()->findChild<QObject*>(WheelStep::name(), Qt::FindDirectChildrenOnly))
                view->viewport()->installEventFilter(new WheelStep(view->viewport()));
        }
        return;
    case LookProp::WallPaper:
        w->setProperty(name, v.toString());
        applyWindowBackground(w);
        return;
    case LookProp::Tiled:
        w->setProperty(name, v.toBool());
        applyWindowBackground(w);
        return;
    case LookProp::Text:
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(v.toString());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(v.toString());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(v.toString());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(v.toString());
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setPlainText(v.toString());
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            te->setPlainText(v.toString());
        else if (auto* h = qobject_cast<HeaderLabel*>(w))
            h->setText(v.toString());
        return;
    default:
        w->setProperty(name, v);
        if (p == LookProp::LineWidth || p == LookProp::Round)
            w->update();
        return;
    }
}

// A check box's width for the state-picture rule, taken once: its placed
// width, or the width it asks for before a layout has placed it. So a box
// keeps one look whatever room a layout gives it later.
int checkWidthUnits(QCheckBox* box)
{
    const QVariant kept = box->property("kn_checkWidth");
    if (kept.isValid())
        return kept.toInt();
    const int px = box->testAttribute(Qt::WA_Resized) ? box->width() : box->sizeHint().width();
    const int units = pixelsToDialogUnitsX(box, px);
    box->setProperty("kn_checkWidth", units);
    return units;
}

// The state look from the colours kept on the box (see checkBoxStateOf).
void applyCheckState(QCheckBox* box)
{
    const QString proc = QStringLiteral("Src:CheckBoxState");
    const bool checked = box->isChecked();
    // The narrow boxes that keep their own look are the small toggles with a
    // letter or two; a box with a word (a weekday, a month) takes the state
    // picture like its neighbours, however close to the limit its width is.
    QString text = box->text();
    text.remove(u'&');
    const int width = text.trimmed().size() > 2 ? qMax(checkWidthUnits(box), 31) : checkWidthUnits(box);
    if (const auto icon = checkBoxStateIcon(checked, width))
        changeControlProp(box, LookProp::Icon, *icon, proc);
    changeControlProp(box, LookProp::FontColor,
                      box->property(checked ? "kn_checkOn" : "kn_checkOff").toInt(), proc);
    changeControlProp(box, LookProp::Color, box->property("kn_checkBack").toInt(), proc);
}

// A prepared window's check box shows its state from the opening on and
// after every change, whoever changes it.
void followCheckState(QCheckBox* box, const Look& look)
{
    if (!box->property("kn_checkFollows").toBool()) {
        box->setProperty("kn_checkFollows", true);
        QObject::connect(box, &QCheckBox::toggled, box, [box] {
            if (!box->isHidden())
                applyCheckState(box);
        });
    }
    if (!box->isHidden())
        checkBoxStateOf(box, look);
    else {
        box->setProperty("kn_checkOn", fontColourFor(look.ns, 0));
        box->setProperty("kn_checkOff", fontColourFor(look.ns, kTransparent));
        box->setProperty("kn_checkBack", look.ns.bg);
    }
}

// The background the window's texts stand on: the drawer's entry background
// (its wallpapers are drawn in the same light colour), else the window colour.
QColor lookBackColour(const Look& look)
{
    if (look.ns.id == 0 || look.ns.noTheme || look.ns.bg == kTransparent)
        return QApplication::palette().color(QPalette::Active, QPalette::Window);
    return resolvedColour(look.ns.bg);
}

QString procBox() { return QStringLiteral("MakeBox"); }
QString procCaption() { return QStringLiteral("MakeCaption"); }
QString procFix() { return QStringLiteral("FixAllControls"); }

} // namespace

// ---- Look --------------------------------------------------------------------

Look Look::of(const Settings& s, int drawer)
{
    Look l;
    l.drawer = drawer;
    l.registry = s.registry;
    if (s.ns.id == drawer && drawer != 0)
        l.ns = s.ns;
    else if (drawer >= 1 && drawer <= int(s.drawers.size()))
        l.ns = s.drawers[size_t(drawer - 1)];
    return l;
}

// ---- Controls ------------------------------------------------------------------

ControlKind controlKind(const QWidget* w)
{
    if (!w)
        return ControlKind::Other;
    if (qobject_cast<const LookBox*>(w))
        return ControlKind::Box;
    if (qobject_cast<const QHeaderView*>(w))
        return ControlKind::Other;
    if (qobject_cast<const QAbstractItemView*>(w))
        return ControlKind::List;
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->findChild<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly) ? ControlKind::Option
                                                                                  : ControlKind::Group;
    if (qobject_cast<const QTabWidget*>(w))
        return ControlKind::Sheet;
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->pixmap().isNull() ? ControlKind::String : ControlKind::Image;
    if (qobject_cast<const QProgressBar*>(w))
        return ControlKind::Progress;
    if (qobject_cast<const QRadioButton*>(w))
        return ControlKind::Radio;
    if (qobject_cast<const QCheckBox*>(w))
        return ControlKind::Check;
    if (qobject_cast<const QAbstractButton*>(w))
        return ControlKind::Button;
    if (qobject_cast<const QLineEdit*>(w))
        return ControlKind::Entry;
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return ControlKind::Spin;
    if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return ControlKind::Text;
    if (auto* f = qobject_cast<const QFrame*>(w)) {
        if (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine)
            return ControlKind::Line;
    }
    return ControlKind::Other;
}

QList<QWidget*> windowControls(QWidget* window)
{
    QList<QWidget*> out;
    if (window)
        collect(window, out);
    return out;
}

QString lookPropName(LookProp p) { return QString::fromLatin1(storedName(p) + 3); }

QVariant controlProp(QWidget* w, LookProp p)
{
    switch (p) {
    case LookProp::Tip: return w->toolTip();
    case LookProp::Msg: return w->statusTip();
    case LookProp::Key:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->shortcut();
        return w->property(storedName(p));
    case LookProp::Hide: return w->isHidden();
    case LookProp::Disable: return w->testAttribute(Qt::WA_ForceDisabled);
    case LookProp::Skip: return w->focusPolicy() == Qt::NoFocus;
    case LookProp::Flat:
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->isFlat();
        if (auto* t = qobject_cast<QToolButton*>(w))
            return t->autoRaise();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return !e->hasFrame();
        return w->property(storedName(p)).toBool();
    case LookProp::Text:
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            return t->toPlainText();
        if (auto* te = qobject_cast<QTextEdit*>(w))
            return te->toPlainText();
        if (auto* h = qobject_cast<HeaderLabel*>(w))
            return h->text();
        return {};
    case LookProp::Trn: case LookProp::Boxed: case LookProp::Round: case LookProp::Tiled: case LookProp::Gray:
        return w->property(storedName(p)).toBool();
    default:
        return w->property(storedName(p));
    }
}

QString controlTraceName(QWidget* control)
{
    if (!control)
        return QStringLiteral("?");
    if (control->isWindow())
        return QStringLiteral("0");
    if (!control->objectName().isEmpty())
        return control->objectName();
    const QList<QWidget*> all = windowControls(control->window());
    const qsizetype at = all.indexOf(control);
    const QString cls = QString::fromLatin1(control->metaObject()->className());
    if (at < 0)
        return cls;
    return cls + u' ' + QString::number(at + 1);
}

bool changeControlProp(QWidget* control, LookProp p, const QVariant& value, const QString& procedure)
{
    if (!control)
        return false;
    const QVariant old = controlProp(control, p);
    if (sameValue(p, old, value))
        return false;
    if (traceEnabled()) {
        lookTrace(procedure, propertyChangeText(controlTraceName(control), lookPropName(p), valueText(old),
                                                valueText(value), isSecretField(control, p)));
    }
    setProp(control, p, value);
    return true;
}

int dialogUnitsToPixelsX(const QWidget* w, int units)
{
    const QFontMetrics fm(w->font());
    return qRound(units * fm.averageCharWidth() / 4.0);
}

int dialogUnitsToPixelsY(const QWidget* w, int units)
{
    const QFontMetrics fm(w->font());
    return qRound(units * fm.height() / 8.0);
}

int pixelsToDialogUnitsX(const QWidget* w, int pixels)
{
    const QFontMetrics fm(w->font());
    return fm.averageCharWidth() > 0 ? qRound(pixels * 4.0 / fm.averageCharWidth()) : pixels;
}

// ---- Companions ------------------------------------------------------------------

LookBox::LookBox(QWidget* parent) : QWidget(parent)
{
    setProperty(kCompanion, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty(storedName(LookProp::LineWidth), 1);
    setProperty(storedName(LookProp::Round), true);
}

ColourValue LookBox::fill() const { return intProp(this, LookProp::Fill, kTransparent); }
ColourValue LookBox::border() const { return intProp(this, LookProp::Color, kTransparent); }

void LookBox::follow(QWidget* control, bool textInset, int inset)
{
    m_control = control;
    m_text = textInset;
    m_inset = inset;
    control->installEventFilter(this);
    // The control's ancestor that stands beside the box (the control itself,
    // or the splitter it is a pane of): the box follows it as well.
    m_anchor = control;
    while (m_anchor->parentWidget() && m_anchor->parentWidget() != parentWidget())
        m_anchor = m_anchor->parentWidget();
    if (m_anchor != control)
        m_anchor->installEventFilter(this);
    stackUnder(m_anchor);
    track();
}

void LookBox::track()
{
    if (!m_control)
        return;
    QRect r = m_control->geometry();
    if (m_control->parentWidget() != parentWidget() && m_control->parentWidget())
        r.moveTopLeft(m_control->parentWidget()->mapTo(parentWidget(), r.topLeft()));
    if (m_text) {
        const int dx = dialogUnitsToPixelsX(m_control, 2);
        const int dy = dialogUnitsToPixelsY(m_control, 1);
        const int di = dialogUnitsToPixelsY(m_control, m_inset);
        r.adjust(-dx, -dy + di, dx, dy - di);
    } else {
        r.adjust(-1, -1, 1, 1);
    }
    setGeometry(r);
    setVisible(!m_control->isHidden());
    stackUnder(m_anchor ? m_anchor.data() : m_control.data());
}

bool LookBox::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_control || (o == m_anchor && m_anchor != m_control)) {
        switch (e->type()) {
        case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Hide: case QEvent::HideToParent:
        case QEvent::ShowToParent:
            track();
            break;
        default:
            break;
        }
    }
    return false;
}

void LookBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColourValue f = fill(), b = border();
    const int width = qMax(1, property(storedName(LookProp::LineWidth)).toInt());
    const bool round = property(storedName(LookProp::Round)).toBool();
    const qreal half = width / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(b == kTransparent ? QPen(Qt::NoPen) : QPen(resolvedColour(b), width));
    p.setBrush(f == kTransparent ? QBrush(Qt::NoBrush) : QBrush(resolvedColour(f)));
    const qreal radius = round ? qMin<qreal>(6, qMin(r.width(), r.height()) / 2) : 0;
    p.drawRoundedRect(r, radius, radius);
}

HeaderLabel::HeaderLabel(QWidget* parent) : QWidget(parent)
{
    setProperty(kCompanion, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HeaderLabel::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize HeaderLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + dialogUnitsToPixelsX(this, 4), fm.height() + 4};
}

void HeaderLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColourValue back = intProp(this, LookProp::Color, kSysMenu);
    const ColourValue text = intProp(this, LookProp::FontColor, kSysWindowText);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(resolvedColour(back), 1));
    p.setBrush(resolvedColour(back));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(resolvedColour(text));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

LookBox* frameBoxOf(const QWidget* control)
{
    return control ? qobject_cast<LookBox*>(control->property(kBoxProp).value<QObject*>()) : nullptr;
}

HeaderLabel* headerLabelOf(const QWidget* group)
{
    return group ? qobject_cast<HeaderLabel*>(group->property(kCaptionProp).value<QObject*>()) : nullptr;
}

// ---- Window preparation --------------------------------------------------------

void setWindowFont(QWidget* window, const Look& look, int size)
{
    QString family = look.registry.screenFont.trimmed();
    if (family.isEmpty())
        family = QApplication::font().family();
    QFont f = window->font();
    if (f.family() != family || f.pointSize() != size) {
        f.setFamily(family);
        f.setPointSize(size);
        window->setFont(f);
    }
    if (look.ns.id != 0) {
        window->setProperty("kn_lookBack", lookBackColour(look));
        QPalette pal = window->palette();
        const QColor text = resolvedColour(look.ns.screenText);
        pal.setColor(QPalette::Active, QPalette::WindowText, text);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, text);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, disabledTextColour(window, text));
        window->setPalette(pal);
    }
}

void setWindowBackground(QWidget* window, const Look& look)
{
    const DrawerSettings& ns = look.ns;
    if (ns.id == 0)
        return;
    const QString proc = QStringLiteral("SetWindowBackground");
    // The picture, its tiling and the colour are set first and the
    // background made once, not once for each (each reaches every control).
    QWidget* const wasHeld = std::exchange(g_backgroundHeldFor, window);
    const bool wasPending = std::exchange(g_backgroundPending, false);
    changeControlProp(window, LookProp::Gray, bool(ns.noTheme), proc);
    if (ns.noWallpaper == 1) {
        changeControlProp(window, LookProp::WallPaper, QString(), proc);
        changeControlProp(window, LookProp::Color, kSysWindow, proc);
    } else {
        changeControlProp(window, LookProp::Tiled, bool(ns.tileWallpaper), proc);
        changeControlProp(window, LookProp::WallPaper, ns.wallpaper, proc);
    }
    const bool changed = std::exchange(g_backgroundPending, wasPending);
    g_backgroundHeldFor = wasHeld;
    if (changed || ns.noWallpaper == 1)
        applyWindowBackground(window);
}

void setFontColor(QWidget* control, ColourValue colour, const Look& look)
{
    changeControlProp(control, LookProp::FontColor, fontColourFor(look.ns, colour), QStringLiteral("SetFontColor"));
}

void checkBoxStateOf(QCheckBox* box, const Look& look)
{
    if (!box)
        return;
    box->setProperty("kn_checkOn", fontColourFor(look.ns, 0));
    box->setProperty("kn_checkOff", fontColourFor(look.ns, kTransparent));
    box->setProperty("kn_checkBack", look.ns.bg);
    applyCheckState(box);
}

void setControlColors(const Look& look, QWidget* control)
{
    const DrawerSettings& ns = look.ns;
    const QString proc = QStringLiteral("SetControlColors");
    changeControlProp(control, LookProp::Color, ns.bg, proc);
    changeControlProp(control, LookProp::SelectedColor, ns.selectText, proc);
    changeControlProp(control, LookProp::SelectedFillColor, ns.selectBack, proc);
    const ControlKind kind = controlKind(control);
    if (kind == ControlKind::Text) {
        changeControlProp(control, LookProp::Trn, bool(ns.transNote), proc);
        setFontColor(control, ns.fg, look);
        if (LookBox* box = frameBoxOf(control)) {
            changeControlProp(box, LookProp::Fill, ns.transNote ? kTransparent : ns.bg, proc);
            changeControlProp(box, LookProp::Color, ns.border, proc);
        }
    } else if (kind == ControlKind::Spin) {
        if (ns.bg == kTransparent) {
            changeControlProp(control, LookProp::Trn, true, proc);
        } else {
            changeControlProp(control, LookProp::Trn, false, proc);
            changeControlProp(control, LookProp::Fill, ns.bg, proc);
        }
        // On the drawer's fill, in the drawer's text colour as an entry is:
        // the system's text colour may not show on a dark fill.
        setFontColor(control, kTransparent, look);
    }
}

LookBox* makeBox(QWidget* control, const Look& look, const BoxOptions& o)
{
    if (!control || !control->parentWidget())
        return nullptr;
    const QString proc = procBox();
    const DrawerSettings& ns = look.ns;
    const ControlKind kind = controlKind(control);
    LookBox* box = frameBoxOf(control);
    const bool made = !box;
    // A window prepared again for another drawer (or a new theme) gives its
    // boxed entries that drawer's colours at once; the box itself stays.
    if (!made && (o.keepColours || kind != ControlKind::Entry))
        return box;
    if (made) {
        // A splitter takes every widget made in it as a pane of its own: the
        // box of a control in a splitter stands beside the splitter instead.
        QWidget* host = control->parentWidget();
        while (qobject_cast<QSplitter*>(host) && host->parentWidget())
            host = host->parentWidget();
        box = new LookBox(host);
        control->setProperty(kBoxProp, QVariant::fromValue<QObject*>(box));
    }
    if (!o.keepColours) {
        setControlColors(look, control);
        setFontColor(control, kTransparent, look);
    }
    ColourValue fill = kind == ControlKind::Entry ? ns.bg : intProp(control, LookProp::Fill, kTransparent);
    ColourValue border = ns.border;
    if (fill == border)
        fill = border = kTransparent;
    if (made)
        changeControlProp(box, LookProp::LineWidth, 1, proc);
    changeControlProp(box, LookProp::Fill, fill, proc);
    changeControlProp(box, LookProp::Color, border, proc);
    if (made) {
        changeControlProp(box, LookProp::Round, true, proc);
        box->follow(control, kind == ControlKind::Text, o.inset);
        // A text in a frame keeps clear of the frame's rounded ends.
        if (auto* label = qobject_cast<QLabel*>(control); label && label->indent() < 0 && !label->wordWrap())
            label->setIndent(dialogUnitsToPixelsX(label, 2));
        // Whether the control shows through is settled before its fill
        // (the colours above may have set it for the control's kind).
        changeControlProp(control, LookProp::Trn, o.transparent, proc);
        changeControlProp(box, LookProp::Trn, o.transparent, proc);
    }
    if (!o.transparent)
        changeControlProp(control, LookProp::Fill, fill, proc);
    changeControlProp(control, LookProp::SelectedColor, ns.selectText, proc);
    changeControlProp(control, LookProp::SelectedFillColor, ns.selectBack, proc);
    if (made) {
        changeControlProp(control, LookProp::Flat, o.flat, proc);
        changeControlProp(control, LookProp::Boxed, o.boxed, proc);
    }
    return box;
}

HeaderLabel* makeCaption(QGroupBox* group, const Look& look)
{
    if (!group)
        return nullptr;
    const QString proc = procCaption();
    const DrawerSettings& ns = look.ns;
    HeaderLabel* label = headerLabelOf(group);
    const QString title = group->title().trimmed();
    if (!label && !title.isEmpty()) {
        label = new HeaderLabel(group);
        group->setProperty(kCaptionProp, QVariant::fromValue<QObject*>(label));
        group->setProperty("kn_captionText", group->title());
        label->setText(u' ' + title + QStringLiteral("  "));
        group->setTitle(QString());
        if (controlKind(group) == ControlKind::Option)
            changeControlProp(group, LookProp::Color, kTransparent, proc);
        QFont f = group->font();
        f.setWeight(QFont::Normal);
        label->setFont(f);
        const QSize hint = label->sizeHint();
        label->setGeometry(dialogUnitsToPixelsX(group, 7), 0, hint.width(), hint.height());
        QMargins m = group->contentsMargins();
        m.setTop(m.top() + hint.height() / 2 + 2);
        group->setContentsMargins(m);
        label->show();
        label->raise();
    }
    if (!label)
        return nullptr;
    changeControlProp(label, LookProp::Color, ns.browseGrid, proc);
    changeControlProp(label, LookProp::SelectedColor, ns.browseGrid, proc);
    changeControlProp(label, LookProp::SelectedFillColor, ns.browseGridF, proc);
    changeControlProp(label, LookProp::FontColor, ns.browseGridF, proc);
    QFont f = group->font();
    f.setWeight(QFont::Normal);
    if (label->font() != f)
        label->setFont(f);
    label->update();
    return label;
}

void setRadioColors(QGroupBox* option, const Look& look)
{
    if (!option)
        return;
    const QList<QRadioButton*> radios = option->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QRadioButton* r : radios) {
        if (r->isChecked()) {
            changeControlProp(r, LookProp::FontColor, 0, QStringLiteral("SetRadioColors"));
            QFont f = r->font();
            if (f.weight() != QFont::Normal) {
                f.setWeight(QFont::Normal);
                r->setFont(f);
            }
        } else {
            setFontColor(r, kTransparent, look);
        }
    }
}

void setListLook(QAbstractItemView* list, const Look& look)
{
    if (!list)
        return;
    const QString proc = QStringLiteral("SetListLook");
    const DrawerSettings& ns = look.ns;
    const RegistrySettings& r = look.registry;
    const ListColours c = listColours(ns);
    // The colours are stored one by one and applied once, below.
    std::optional<ColoursHeld> held(std::in_place);
    if (!r.lNoteFontName.trimmed().isEmpty() && r.lNoteFontSize > 0) {
        const FontStyle st = fontStyleOf(r.lNoteFontStyle);
        QFont f = list->font();
        QFont want = f;
        want.setFamily(r.lNoteFontName.trimmed());
        want.setPointSize(r.lNoteFontSize);
        want.setWeight(QFont::Weight(st.weight));
        want.setItalic(st.italic);
        want.setUnderline(st.underline);
        want.setStrikeOut(st.strikeOut);
        if (want != f)
            list->setFont(want);
    }
    // The text colour follows the drawer shown, as the background does, also
    // when the font stays: the first drawer's text on another's rows can be
    // unreadable.
    changeControlProp(list, LookProp::FontColor, c.font, proc);
    if (const auto h = listLineHeight(r.lNoteFontSize, r.extraLineHeight))
        changeControlProp(list, LookProp::LineHeight, *h, proc);
    changeControlProp(list, LookProp::WheelScroll, r.mouseWheel * 120, proc);
    changeControlProp(list, LookProp::GridColor, c.grid, proc);
    if (!ns.noTheme)
        changeControlProp(list, LookProp::Trn, c.transparent, proc);
    changeControlProp(list, LookProp::Color, c.back, proc);
    list->setProperty(storedName(LookProp::SelectedColor), c.selectedText);
    list->setProperty(storedName(LookProp::SelectedFillColor), c.selectedBack);
    applyColoursNow(list);
    held.reset();
    if (auto* table = qobject_cast<QTableView*>(list)) {
        if (auto* h = qobject_cast<ListHeaderView*>(table->horizontalHeader()))
            h->setDrawerLook(ns);
    } else if (auto* tree = qobject_cast<QTreeView*>(list)) {
        if (auto* h = qobject_cast<ListHeaderView*>(tree->header()))
            h->setDrawerLook(ns);
    }
}

void setThemedIcon(QWidget* control, const QString& stem, int drawer)
{
    changeControlProp(control, LookProp::Icon, themedIconName(stem, drawer), QStringLiteral("ThemedIconName"));
}

namespace {

void setButtonIconsOf(const QList<QWidget*>& controls, const Look& look)
{
    const QString proc = QStringLiteral("SetButtonIcons");
    for (QWidget* w : controls) {
        if (controlKind(w) != ControlKind::Button)
            continue;
        // The icon it was named with, read once.
        const QString named = controlProp(w, LookProp::Icon).toString();
        const ButtonIconChoice c = buttonIcon(look.drawer, w->toolTip(), w->statusTip(), named);
        for (const QString& t : c.traces)
            lookTrace(proc, t.startsWith(QLatin1String(" = =")) ? controlTraceName(w) + t : t);
        if (c.icon)
            changeControlProp(w, LookProp::Icon, *c.icon, proc);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->icon().isNull()) {
            // A button keeps the picture it was named with ("OK.ICO").
            if (!named.trimmed().isEmpty())
                b->setIcon(iconFor(named));
        }
        if (c.altA)
            changeControlProp(w, LookProp::Key, QKeySequence(Qt::ALT | Qt::Key_A), proc);
    }
}

void fixControls(const QList<QWidget*>& controls, const Look& look)
{
    const QString proc = procFix();
    const DrawerSettings& ns = look.ns;
    for (QWidget* w : controls) {
        // The colours a control (and its frame or caption) takes are applied
        // once, after all of them are set.
        const ColoursHeld held;
        switch (controlKind(w)) {
        case ControlKind::List:
            changeControlProp(w, LookProp::Flat, true, proc);
            changeControlProp(w, LookProp::SelectedFrameColor, ns.border, proc);
            setListLook(static_cast<QAbstractItemView*>(w), look);
            break;
        case ControlKind::Group:
            changeControlProp(w, LookProp::Trn, true, proc);
            makeCaption(static_cast<QGroupBox*>(w), look);
            break;
        case ControlKind::Option:
            changeControlProp(w, LookProp::Trn, true, proc);
            makeCaption(static_cast<QGroupBox*>(w), look);
            setRadioColors(static_cast<QGroupBox*>(w), look);
            break;
        case ControlKind::Sheet:
            changeControlProp(w, LookProp::Color, ns.browseGrid, proc);
            break;
        case ControlKind::String: case ControlKind::Progress:
            changeControlProp(w, LookProp::Trn, true, proc);
            setFontColor(w, kTransparent, look);
            break;
        case ControlKind::Button: {
            const ButtonFix f = fixButton(w->toolTip());
            changeControlProp(w, LookProp::Tip, f.tip, proc);
            // The marker is gone from the tip after the first preparation;
            // a later one must still leave the button's designed look.
            if (!f.dress)
                w->setProperty("kn_nofix", true);
            if (f.dress && !w->property("kn_nofix").toBool()) {
                changeControlProp(w, LookProp::Trn, true, proc);
                changeControlProp(w, LookProp::Flat, true, proc);
            }
            if (f.copyImage) {
                changeControlProp(w, LookProp::Key, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C), proc);
                changeControlProp(w, LookProp::Skip, true, proc);
                w->setFixedSize(dialogUnitsToPixelsX(w, 11), dialogUnitsToPixelsY(w, 9));
            }
            if (f.help) {
                changeControlProp(w, LookProp::Key, QKeySequence(Qt::Key_F10), proc);
                // The help button answers F1 as well as F10.
                dressHelpButton(static_cast<QAbstractButton*>(w));
            }
            break;
        }
        case ControlKind::Entry:
            makeBox(w, look, {true, true, true, 0, false});
            changeControlProp(w, LookProp::Tip, QString(), proc);
            break;
        case ControlKind::Spin:
            setControlColors(look, w);
            changeControlProp(w, LookProp::Tip, QString(), proc);
            break;
        case ControlKind::Text:
            changeControlProp(w, LookProp::Flat, true, proc);
            changeControlProp(w, LookProp::Tip, QString(), proc);
            makeBox(w, look, {false, true, false, 0, false});
            setControlColors(look, w);
            break;
        case ControlKind::Radio:
            changeControlProp(w, LookProp::Trn, true, proc);
            changeControlProp(w, LookProp::Flat, true, proc);
            break;
        case ControlKind::Check:
            changeControlProp(w, LookProp::Skip, true, proc);
            changeControlProp(w, LookProp::Trn, true, proc);
            changeControlProp(w, LookProp::Flat, true, proc);
            followCheckState(static_cast<QCheckBox*>(w), look);
            break;
        case ControlKind::Line:
            changeControlProp(w, LookProp::Color, ns.border, proc);
            break;
        default:
            break;
        }
    }
}

} // namespace

void setButtonIcons(QWidget* window, const Look& look) { setButtonIconsOf(windowControls(window), look); }

void fixAllControls(QWidget* window, const Look& look) { fixControls(windowControls(window), look); }

void prepareWindow(QWidget* window, const Look& look, const PrepareOptions& options)
{
    if (!window)
        return;
    installBuiltinPictures();
    // A button's key clicks it as it is pressed, in every window.
    clickButtonsAtOnce();
    keepTitleWhole(window);
    const bool held = window->isVisible() && window->updatesEnabled();
    if (held)
        window->setUpdatesEnabled(false);
    if (look.ns.id != 0)
        window->setProperty("kn_lookBack", lookBackColour(look));
    setWindowBackground(window, look);
    if (look.ns.id != 0 && look.ns.id != 9 && !look.ns.icon.trimmed().isEmpty())
        changeControlProp(window, LookProp::Icon, look.ns.icon, QStringLiteral("PrepareWindow"));
    // Dressing the controls makes no control (its frames and captions are
    // left out): the buttons are found in the same list.
    const QList<QWidget*> controls = windowControls(window);
    if (options.fix)
        fixControls(controls, look);
    setButtonIconsOf(controls, look);

    // Later message boxes show in this drawer's note font and entry colours.
    if (look.ns.id != 0) {
        MessageLook m;
        m.font = noteFont(look.ns, false, window->font());
        if (!look.ns.noTheme) {
            m.text = resolvedColour(look.ns.fg);
            if (look.ns.bg != kTransparent)
                m.back = resolvedColour(look.ns.bg);
        }
        setMessageLook(m);
    }
    if (held)
        window->setUpdatesEnabled(true);
}

void prepareWindow(QWidget* window, const Settings& settings, int drawer, const PrepareOptions& options)
{
    prepareWindow(window, Look::of(settings, drawer), options);
}

void prepareWindow(QWidget* window, const Context& context, const PrepareOptions& options)
{
    prepareWindow(window, Look::of(context.settings, context.currentDrawer), options);
}

} // namespace kn
