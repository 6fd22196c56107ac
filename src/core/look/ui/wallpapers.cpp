// A window's wallpaper, tiled or stretched, or its plain window colour. Each
// drawer's picture is read once and stretched once for each window size; the
// windows that show it at one size share the one stretched copy.
#include "core/look/ui/wallpapers.h"

#include "core/look/lookrules.h"
#include "platform/ui/pictureloader.h"
#include "platform/ui/systemcolour.h"

#include <QCache>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPaintEvent>

#include <utility>

namespace kn {

using namespace lookdetail;

namespace {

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

} // namespace

void lookdetail::applyWindowBackground(QWidget* window)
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

} // namespace kn
