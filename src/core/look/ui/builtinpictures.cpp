#include "core/look/ui/builtinpictures.h"

#include "platform/ui/pictureloader.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kn {

namespace {

constexpr int kIconSize = 64;
constexpr int kTileSize = 256;

QString stripTilde(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(u'~'))
        n.remove(0, 1);
    return n;
}

// ---- Wallpapers ------------------------------------------------------------

struct Paper {
    QLatin1String name;
    QRgb base;
    QRgb fibre;
};
const Paper kPapers[] = {
    {QLatin1String("yellow"), qRgb(255, 244, 196), qRgb(236, 214, 140)},
    {QLatin1String("blue"), qRgb(222, 234, 252), qRgb(168, 196, 238)},
    {QLatin1String("orange"), qRgb(255, 228, 196), qRgb(246, 186, 128)},
    {QLatin1String("green"), qRgb(226, 246, 218), qRgb(168, 216, 150)},
    {QLatin1String("purple"), qRgb(244, 226, 246), qRgb(212, 170, 220)},
    {QLatin1String("red"), qRgb(252, 226, 226), qRgb(232, 164, 164)},
    {QLatin1String("gray"), qRgb(236, 236, 236), qRgb(196, 196, 196)},
};

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A seamless paper tile: the base colour with fine grain, a faint weave whose
// period divides the tile and a few soft fibres that wrap round the edges.
QImage drawPaper(const Paper& p)
{
    QImage img(kTileSize, kTileSize, QImage::Format_RGB32);
    quint32 seed = 0x9E3779B9u ^ quint32(p.base);
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (int y = 0; y < kTileSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kTileSize; ++x) {
            int grain = int(next() % 9) - 4;
            if ((x + y) % 16 == 0 || (x - y + kTileSize) % 16 == 0)
                grain += 3;
            line[x] = qRgb(clamp255(qRed(p.base) + grain), clamp255(qGreen(p.base) + grain),
                           clamp255(qBlue(p.base) + grain));
        }
    }
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fibre = QColor::fromRgb(p.fibre);
    fibre.setAlpha(70);
    painter.setPen(QPen(fibre, 1.2));
    for (int i = 0; i < 24; ++i) {
        const qreal x = next() % kTileSize, y = next() % kTileSize;
        const qreal dx = qreal(int(next() % 60) - 30), dy = qreal(int(next() % 30) - 15);
        QPainterPath path(QPointF(x, y));
        path.quadTo(x + dx / 2 + 8, y + dy / 2 - 6, x + dx, y + dy);
        for (int ox = -kTileSize; ox <= kTileSize; ox += kTileSize)
            for (int oy = -kTileSize; oy <= kTileSize; oy += kTileSize)
                painter.drawPath(path.translated(ox, oy));
    }
    return img;
}

const Paper* paperFor(const QString& name)
{
    QString n = stripTilde(name).toLower();
    const qsizetype dot = n.lastIndexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QString ext = n.mid(dot + 1);
    if (ext != QLatin1String("bmp") && ext != QLatin1String("jpg") && ext != QLatin1String("png"))
        return nullptr;
    n.truncate(dot);
    for (const Paper& p : kPapers)
        if (n == p.name)
            return &p;
    return nullptr;
}

// ---- Icons -----------------------------------------------------------------

QColor tintOf(const QString& code)
{
    const QString c = code.toLower();
    if (c == QLatin1String("bk"))
        return QColor(0x30, 0x30, 0x30);
    if (c == QLatin1String("r"))
        return QColor(0xC0, 0x1C, 0x28);
    if (c == QLatin1String("o"))
        return QColor(0xE6, 0x61, 0x00);
    if (c == QLatin1String("b"))
        return QColor(0x1C, 0x71, 0xD8);
    if (c == QLatin1String("g"))
        return QColor(0x26, 0xA2, 0x69);
    if (c == QLatin1String("p"))
        return QColor(0x81, 0x3D, 0x9C);
    return {};
}

bool isColourCode(const QString& code) { return code.isEmpty() || tintOf(code).isValid(); }

struct StemIcon {
    QLatin1String stem;
    QLatin1String theme;
    QLatin1String fixedCode;   // the colour the stem itself carries
};
// Longer stems first where one begins another.
const StemIcon kStems[] = {
    {QLatin1String("CheckG"), QLatin1String("object-select-symbolic"), QLatin1String("G")},
    {QLatin1String("CancelR"), QLatin1String("window-close-symbolic"), QLatin1String("R")},
    {QLatin1String("Help"), QLatin1String("help-browser-symbolic"), QLatin1String("B")},
    {QLatin1String("FlagSearch"), QLatin1String("edit-find-symbolic"), {}},
    {QLatin1String("FlagAdd"), QLatin1String("bookmark-new-symbolic"), {}},
    {QLatin1String("Action"), QLatin1String("system-run-symbolic"), {}},
    {QLatin1String("FolderDocs2"), QLatin1String("folder-open-symbolic"), {}},
    {QLatin1String("FolderSearch"), QLatin1String("folder-saved-search-symbolic"), {}},
    {QLatin1String("DocSearch"), QLatin1String("document-open-symbolic"), {}},
    {QLatin1String("Chat1"), QLatin1String("call-start-symbolic"), {}},
    {QLatin1String("Calculator"), QLatin1String("accessories-calculator-symbolic"), {}},
    {QLatin1String("Copy"), QLatin1String("edit-copy-symbolic"), {}},
    {QLatin1String("Box2"), QLatin1String("accessories-text-editor-symbolic"), {}},
    {QLatin1String("Options"), QLatin1String("preferences-system-symbolic"), QLatin1String("Bk")},
    {QLatin1String("AddBk"), QLatin1String("x-office-address-book-symbolic"), {}},
    {QLatin1String("Calendar"), QLatin1String("x-office-calendar-symbolic"), {}},
    {QLatin1String("OK"), QLatin1String("object-select-symbolic"), QLatin1String("G")},
    {QLatin1String("Close"), QLatin1String("window-close-symbolic"), QLatin1String("R")},
    {QLatin1String("Cancel"), QLatin1String("window-close-symbolic"), QLatin1String("R")},
};

// The words of the marked buttons' icons ("~BoxEditbk", "~AddBkEdit", "~CalendarCheckB").
struct WordIcon {
    QLatin1String word;
    QLatin1String theme;
};
const WordIcon kWords[] = {
    {QLatin1String("Check"), QLatin1String("object-select-symbolic")},
    {QLatin1String("New"), QLatin1String("document-new-symbolic")},
    {QLatin1String("Add"), QLatin1String("list-add-symbolic")},
    {QLatin1String("Right"), QLatin1String("go-next-symbolic")},
    {QLatin1String("Down"), QLatin1String("go-down-symbolic")},
    {QLatin1String("Delete"), QLatin1String("edit-delete-symbolic")},
    {QLatin1String("Edit"), QLatin1String("document-edit-symbolic")},
};
const QLatin1String kFamilies[] = {QLatin1String("AddBk"), QLatin1String("Calendar"), QLatin1String("Box")};

// The drawn-only icons: state of check boxes and the scroll toggles.
const QLatin1String kDrawn[] = {QLatin1String("rndUDD"), QLatin1String("rndLRD"), QLatin1String("rndUD"),
                                QLatin1String("rndLR"), QLatin1String("rndb"), QLatin1String("rnds")};

QString iconStem(const QString& name)
{
    QString n = stripTilde(name);
    static const QLatin1String suffixes[] = {QLatin1String("-16-64.ico"), QLatin1String("-16-256.ico"),
                                             QLatin1String("-16.ico"), QLatin1String(".ico")};
    for (const QLatin1String& s : suffixes) {
        if (n.endsWith(s, Qt::CaseInsensitive)) {
            n.chop(s.size());
            return n;
        }
    }
    return {};
}

void ensureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a desktop platform theme Qt searches no system icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        const QString icons = d + QStringLiteral("/icons");
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (!QIcon::hasThemeIcon(QStringLiteral("edit-find-symbolic")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QImage tinted(QImage img, const QColor& tint)
{
    if (!tint.isValid())
        return img;
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), tint);
    return img;
}

QImage drawnIcon(const QString& stem, const QColor& tintIn)
{
    QImage img(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tintIn.isValid() ? tintIn : QColor(0x1C, 0x71, 0xD8);
    const QRectF r(6, 6, kIconSize - 12, kIconSize - 12);
    if (stem == QLatin1String("rndb") || stem == QLatin1String("rnds")) {
        p.setPen(QPen(tint, 5));
        p.setBrush(Qt::white);
        p.drawEllipse(r);
        if (stem == QLatin1String("rndb")) {
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawEllipse(r.adjusted(12, 12, -12, -12));
        }
        return img;
    }
    const bool off = stem.endsWith(u'D') && stem.size() == 6;
    if (stem.startsWith(QLatin1String("rndUD")) || stem.startsWith(QLatin1String("rndLR"))) {
        const QColor c = off ? QColor(0xA0, 0xA0, 0xA0) : tint;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const bool vertical = stem.startsWith(QLatin1String("rndUD"));
        QPolygonF a, b;
        if (vertical) {
            a << QPointF(32, 4) << QPointF(54, 28) << QPointF(10, 28);
            b << QPointF(32, 60) << QPointF(54, 36) << QPointF(10, 36);
        } else {
            a << QPointF(4, 32) << QPointF(28, 10) << QPointF(28, 54);
            b << QPointF(60, 32) << QPointF(36, 10) << QPointF(36, 54);
        }
        p.drawPolygon(a);
        p.drawPolygon(b);
        return img;
    }
    // Anything else: a rounded tile with the stem's first letter.
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, stem.left(1).toUpper());
    return img;
}

QImage renderIcon(const QString& name)
{
    const QString stem = iconStem(name);
    if (stem.isEmpty())
        return {};
    const BuiltinIconSpec found = builtinIconSpec(name);
    if (!found.themeName.isEmpty()) {
        ensureIconTheme();
        const QIcon icon = QIcon::fromTheme(found.themeName);
        if (!icon.isNull()) {
            const QImage img = icon.pixmap(kIconSize, kIconSize).toImage();
            if (!img.isNull())
                return tinted(img.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                              found.tint);
        }
    }
    return drawnIcon(found.stem.isEmpty() ? stem : found.stem, found.tint);
}

QMutex g_cacheLock;
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> c;
    return c;
}

} // namespace

BuiltinIconSpec builtinIconSpec(const QString& name)
{
    BuiltinIconSpec found;
    const QString stem = iconStem(name);
    if (stem.isEmpty())
        return found;
    for (const QLatin1String& d : kDrawn) {
        if (stem == d) {
            found.stem = stem;
            return found;
        }
    }
    for (const QLatin1String& family : kFamilies) {
        if (!stem.startsWith(family))
            continue;
        const QString rest = stem.mid(family.size());
        for (const WordIcon& w : kWords) {
            if (rest.startsWith(w.word) && isColourCode(rest.mid(w.word.size()))) {
                found.themeName = w.theme;
                found.tint = tintOf(rest.mid(w.word.size()));
                found.stem = family + w.word;
                return found;
            }
        }
    }
    for (const StemIcon& s : kStems) {
        if (stem.startsWith(s.stem) && isColourCode(stem.mid(s.stem.size()))) {
            found.themeName = s.theme;
            const QString code = stem.mid(s.stem.size());
            found.tint = tintOf(code.isEmpty() ? QString(s.fixedCode) : code);
            found.stem = s.stem;
            return found;
        }
    }
    found.stem = stem;
    return found;
}

QImage builtinPicture(const QString& name)
{
    const QString key = stripTilde(name).toLower();
    {
        QMutexLocker lock(&g_cacheLock);
        const auto it = cache().constFind(key);
        if (it != cache().constEnd())
            return *it;
    }
    QImage img;
    if (const Paper* p = paperFor(name))
        img = drawPaper(*p);
    else
        img = renderIcon(name);
    if (!img.isNull()) {
        QMutexLocker lock(&g_cacheLock);
        cache().insert(key, img);
    }
    return img;
}

QIcon builtinIcon(const QString& name)
{
    const QImage img = builtinPicture(name);
    if (img.isNull())
        return {};
    return QIcon(QPixmap::fromImage(img));
}

QIcon iconFor(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    if (n.startsWith(u'~'))
        return builtinIcon(n);
    const LoadedPicture p = loadPicture(n);
    return p.ok() ? QIcon(QPixmap::fromImage(p.image)) : QIcon();
}

void installBuiltinPictures()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    setBuiltinPictureSource([](const QString& name) { return builtinPicture(name); });
}

} // namespace kn
