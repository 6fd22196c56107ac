/*
 * Turns built-in picture names into images: wallpaper tiles are painted in code, icons come from
 * the desktop icon theme or from compiled-in SVG files, tinted by a colour code in the name.
 * builtinPicture() is the centre: it looks in a shared, mutex-guarded cache, then tries the name
 * as a wallpaper and last as an icon through builtinIconSource(), which only reads the tables and
 * draws nothing. pictureFor() puts files on disk in front of that for names without a tilde, and
 * the QIcon functions wrap the results. The icon theme has to be set up by ensureIconTheme()
 * before any theme lookup, and the resources named by initLookResources() before an SVG is opened.
 */
#include "core/look/ui/builtinpictures.h"

#include "platform/ui/pictureloader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// The program's own pictures are compiled in; a static library needs them
// named once before use.
static void initLookResources()
{
    // The static's initialiser runs once, on the first call, even with several threads. The
    // function stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(kestrelonlook);
        return true;
    }();
    (void)done;
}

namespace kn {

namespace {

// Icons are rendered at this one size whatever size the name mentions, so "-16-64" and "-32" names
// of one stem give the same image.
constexpr int kIconSize = 64;
constexpr int kTileSize = 256;

// Removes at most one leading tilde, after trimming, so names with and without it are looked up
// alike.
QString stripTilde(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(u'~'))
        n.remove(0, 1);
    return n;
}

// ---- Wallpapers ------------------------------------------------------------

struct Paper {
    // Must be lower case, because paperFor() lowers the name it is given before comparing.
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

// Keeps a channel within a byte: 255 plus a grain of 7 would be 262, which qRgb() would mask down
// to 6 and show as a dark speck.
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A seamless paper tile: the base colour with fine grain, a faint weave whose
// period divides the tile and a few soft fibres that wrap round the edges.
QImage drawPaper(const Paper& p)
{
    QImage img(kTileSize, kTileSize, QImage::Format_RGB32);
    // The seed depends only on the base colour, so a paper looks the same each time it is drawn,
    // while papers of different colours get different grain.
    quint32 seed = 0x9E3779B9u ^ quint32(p.base);
    // A linear congruential generator that relies on unsigned wrap-around. The top byte is
    // returned, 0 to 255, because the low bits of such a generator repeat after short periods.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (int y = 0; y < kTileSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kTileSize; ++x) {
            // Gives -4 to 4. One value is applied to all three channels, so the grain changes
            // brightness and hardly the hue.
            int grain = int(next() % 9) - 4;
            // Two sets of diagonals, 16 pixels apart, cross to form the weave. Since 256 is a
            // multiple of 16, they meet at the tile's edges. Adding kTileSize keeps the second
            // operand positive: x = 0, y = 255 gives 1 instead of -255.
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
        // The calls to next() must stay in this order: each one advances the seed, so swapping or
        // adding one changes every fibre after it.
        const qreal x = next() % kTileSize, y = next() % kTileSize;
        const qreal dx = qreal(int(next() % 60) - 30), dy = qreal(int(next() % 30) - 15);
        QPainterPath path(QPointF(x, y));
        path.quadTo(x + dx / 2 + 8, y + dy / 2 - 6, x + dx, y + dy);
        // Draws the fibre nine times, shifted by -256, 0 and 256 each way. A fibre leaving the
        // right edge at x = 260 thus comes in again at x = 4, which makes the tile seamless.
        for (int ox = -kTileSize; ox <= kTileSize; ox += kTileSize)
            for (int oy = -kTileSize; oy <= kTileSize; oy += kTileSize)
                painter.drawPath(path.translated(ox, oy));
    }
    return img;
}

// Returns a pointer into the static table, or null when the name is no wallpaper. The extension
// must be one of three but does not affect the result: "~Yellow.BMP" becomes "yellow.bmp", then
// "yellow", and finds the same entry as "yellow.png".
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

const QLatin1String kColourCodes[] = {QLatin1String("Bk"), QLatin1String("R"), QLatin1String("O"),
                                      QLatin1String("B"), QLatin1String("G"), QLatin1String("P")};

// Case does not count, so "Bk" and "bk" are the same code. An unknown or empty code gives an
// invalid colour, which the drawing functions take as "leave the picture's own colours".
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

// Accepts an empty code too, since the colour is optional after a stem. This test is what stops a
// short stem from swallowing a longer name: "Flag" does not match "FlagSearch", as "Search" is no
// code.
bool isColourCode(const QString& code) { return code.isEmpty() || tintOf(code).isValid(); }

// Where an icon comes from: a freedesktop theme icon, or one of the
// program's own pictures (":/kestrelon/icons/...") where the theme has none
// that fits. Own pictures are drawn in blue; a colour code redraws them in
// the code's colour.
struct IconSource {
    // One of the two fields is filled and the other left empty; renderIcon() picks its way of
    // drawing by which one is set.
    QLatin1String theme;
    QLatin1String own;
};
IconSource themed(const char* name) { return {QLatin1String(name), {}}; }
IconSource own(const char* file) { return {{}, QLatin1String(file)}; }

// Names that stand whole (no colour code): "~App.ico", "~PDF.ico", ...
struct WholeIcon {
    QLatin1String name;
    IconSource source;
    // The code of the tint to use, as a whole name leaves no room for one of its own; empty keeps
    // the picture's colours.
    QLatin1String fixedCode;
};
// These are compared with the entire stem and come first in the lookup. "rndUDD" and "rndLRD"
// share their files with "rndUD" and "rndLR"; builtinIconSource() sets them apart by a grey tint.
const WholeIcon kWhole[] = {
    {QLatin1String("Kestrelon"), own("kestrelon.svg"), {}},
    {QLatin1String("App"), themed("application-x-executable-symbolic"), {}},
    {QLatin1String("FTP"), themed("folder-remote-symbolic"), {}},
    {QLatin1String("Email"), themed("mail-unread-symbolic"), QLatin1String("B")},
    {QLatin1String("lock"), themed("changes-prevent-symbolic"), {}},
    {QLatin1String("UBlock"), themed("action-unavailable-symbolic"), QLatin1String("R")},
    {QLatin1String("rndb"), own("rndb.svg"), {}},
    {QLatin1String("rnds"), own("rnds.svg"), {}},
    {QLatin1String("rndUD"), own("rndud.svg"), {}},
    {QLatin1String("rndLR"), own("rndlr.svg"), {}},
    {QLatin1String("rndUDD"), own("rndud.svg"), {}},
    {QLatin1String("rndLRD"), own("rndlr.svg"), {}},
    // The sun buttons of the day view, the calendar and the time picker.
    {QLatin1String("Sun"), own("sun.svg"), {}},
};

// The document kinds a link's extension names ("~PDF.ico").
struct KindIcon {
    // Separated by single spaces, because the string is split at each space when it is searched
    // and when names are listed.
    const char* extensions;
    const char* theme;
};
const KindIcon kKinds[] = {
    {"BMP GIF ICO JPG PIC PNG PSP TIF", "image-x-generic-symbolic"},
    {"MID MP3 WAV WMA", "audio-x-generic-symbolic"},
    {"MPG SWF", "video-x-generic-symbolic"},
    {"DOC ONE PDF PUB MPP", "x-office-document-symbolic"},
    {"XLS MNY", "x-office-spreadsheet-symbolic"},
    {"VSD", "x-office-drawing-symbolic"},
    {"HTM XML", "text-x-generic-symbolic"},
    {"HLP", "help-browser-symbolic"},
    {"PST MDS", "mail-unread-symbolic"},
    {"ZIP", "package-x-generic-symbolic"},
};

// Stems followed by an optional colour code ("~FlagR-16.ico"). Longer stems
// first where one begins another.
struct StemIcon {
    QLatin1String stem;
    IconSource source;
    // Used only when the name brings no code: "~Check-16.ico" is green through this field, while
    // "~CheckB-16.ico" is blue.
    QLatin1String fixedCode;   // the colour the stem itself carries
};
const StemIcon kStems[] = {
    {QLatin1String("CheckG"), themed("object-select-symbolic"), QLatin1String("G")},
    {QLatin1String("Check"), themed("object-select-symbolic"), QLatin1String("G")},
    {QLatin1String("Cancel"), themed("window-close-symbolic"), QLatin1String("R")},
    {QLatin1String("Close"), themed("window-close-symbolic"), QLatin1String("R")},
    {QLatin1String("OK"), own("ok.svg"), QLatin1String("G")},
    {QLatin1String("Help"), themed("help-browser-symbolic"), QLatin1String("B")},
    {QLatin1String("FlagSearch"), themed("edit-find-symbolic"), {}},
    {QLatin1String("FlagAdd"), themed("bookmark-new-symbolic"), {}},
    {QLatin1String("Flag"), themed("emoji-flags-symbolic"), {}},
    {QLatin1String("Action"), themed("system-run-symbolic"), {}},
    {QLatin1String("FolderDocs2"), themed("folder-open-symbolic"), {}},
    {QLatin1String("FolderSearch"), themed("folder-saved-search-symbolic"), {}},
    {QLatin1String("DocSearch"), themed("document-open-symbolic"), {}},
    {QLatin1String("Doc"), themed("x-office-document-symbolic"), {}},
    {QLatin1String("Chat1"), themed("call-start-symbolic"), {}},
    {QLatin1String("Chat2"), themed("call-start-symbolic"), {}},
    {QLatin1String("Calculator"), themed("accessories-calculator-symbolic"), {}},
    {QLatin1String("Copy"), themed("edit-copy-symbolic"), {}},
    {QLatin1String("Box1"), own("box.svg"), {}},
    {QLatin1String("Box2"), themed("accessories-text-editor-symbolic"), {}},
    {QLatin1String("Options"), themed("preferences-system-symbolic"), QLatin1String("Bk")},
    {QLatin1String("AddBk"), themed("x-office-address-book-symbolic"), {}},
    {QLatin1String("CalendarTNotc"), themed("x-office-calendar-symbolic"), QLatin1String("B")},
    {QLatin1String("Calendar"), themed("x-office-calendar-symbolic"), {}},
    {QLatin1String("Clock"), themed("alarm-symbolic"), {}},
    {QLatin1String("NotesDown"), own("notesdown.svg"), {}},
    {QLatin1String("WebCheck"), themed("web-browser-symbolic"), QLatin1String("B")},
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
// A family name followed by a word from kWords takes the word's icon. Names such as "Box1R" or
// "AddBkR" have no such word after the family and go on to kStems.
const QLatin1String kFamilies[] = {QLatin1String("AddBk"), QLatin1String("Calendar"), QLatin1String("Box")};

const QColor kOffGrey(0xA0, 0xA0, 0xA0);

// Strips the size and extension from an icon name, or returns an empty string when it does not end
// in ".ico". The plain ".ico" has to stay last: tried first, it would turn "Help-16-64.ico" into
// "Help-16-64", which no table matches.
QString iconStem(const QString& name)
{
    QString n = stripTilde(name);
    static const QLatin1String suffixes[] = {QLatin1String("-16-64.ico"), QLatin1String("-16-256.ico"),
                                             QLatin1String("-16.ico"), QLatin1String("-32.ico"),
                                             QLatin1String(".ico")};
    for (const QLatin1String& s : suffixes) {
        if (n.endsWith(s, Qt::CaseInsensitive)) {
            n.chop(s.size());
            return n;
        }
    }
    return {};
}

// Has to run before any QIcon theme lookup; themeIcon(), builtinPictureKind() and
// desktopThemeIcon() each call it. After the first call it returns at once.
void ensureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a desktop platform theme Qt searches no system icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    // An unset or empty variable means the two default folders of the XDG base directory
    // specification.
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
    // A common icon serves as the probe: when the current theme cannot supply it, the whole theme
    // is switched to Adwaita.
    if (!QIcon::hasThemeIcon(QStringLiteral("edit-find-symbolic")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QImage tinted(QImage img, const QColor& tint)
{
    if (!tint.isValid())
        return img;
    // The format needs an alpha channel, since SourceIn keeps the picture's alpha and replaces its
    // colour. The fill therefore recolours the shape and leaves transparent pixels transparent,
    // but flattens several colours into one.
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), tint);
    return img;
}

QImage themeIcon(const QString& themeName, const QColor& tint)
{
    ensureIconTheme();
    const QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull())
        return {};
    const QImage img = icon.pixmap(kIconSize, kIconSize).toImage();
    if (img.isNull())
        return {};
    // QIcon may deliver a pixmap smaller than asked for, so it is scaled up to the common size
    // with its proportions kept.
    return tinted(img.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation), tint);
}

// One of the program's own pictures, its blues replaced by shades of the tint.
QImage ownIcon(const QString& file, const QColor& tint)
{
    initLookResources();
    QFile f(QStringLiteral(":/kestrelon/icons/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = f.readAll();
    if (tint.isValid()) {
        // The replacement works on the SVG's text before it is rendered, so it finds only these
        // exact lower-case spellings. A blue written in another way in a picture file would keep
        // its colour. Three shades are mapped to the tint, a lighter and a darker one, so the
        // drawing keeps its depth, unlike the flat fill in tinted().
        svg.replace("#1c71d8", tint.name().toLatin1());
        svg.replace("#99c1f1", tint.lighter(170).name().toLatin1());
        svg.replace("#1a5fb4", tint.darker(130).name().toLatin1());
    }
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    // Set before read(), so the vector picture is rendered at this size instead of being enlarged
    // from a smaller bitmap.
    reader.setScaledSize(QSize(kIconSize, kIconSize));
    const QImage img = reader.read();
    return img.isNull() ? img : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Returns a null image when the name matches no table or the source cannot be loaded;
// builtinPicture() does not cache such a result.
QImage renderIcon(const QString& name)
{
    const BuiltinIconSource found = builtinIconSource(name);
    if (!found.ownPicture.isEmpty())
        return ownIcon(found.ownPicture, found.tint);
    if (!found.themeName.isEmpty())
        return themeIcon(found.themeName, found.tint);
    return {};
}

// Guards the map returned by cache(); hold it for each access, including the use of an iterator
// into the map.
QMutex g_cacheLock;
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> c;
    return c;
}

} // namespace

// Finds the source and tint of an icon name by trying whole names, document kinds, family plus
// word, and then stems. "~AddBkEditR-16-64.ico" becomes "AddBkEditR"; the family "AddBk" leaves
// "EditR", the word "Edit" leaves "R", so the result is the edit icon in red with the stem
// "AddBkEdit". When nothing matches, the stem is still set but both sources are empty, so callers
// test the sources and not the stem.
BuiltinIconSource builtinIconSource(const QString& name)
{
    BuiltinIconSource found;
    const QString stem = iconStem(name);
    if (stem.isEmpty())
        return found;
    found.stem = stem;
    // A code from the name wins over the table's fixed one; with both empty the tint is invalid
    // and the colours stay as they are.
    auto take = [&found](const IconSource& source, const QString& code, const QString& fixedCode) {
        found.themeName = source.theme;
        found.ownPicture = source.own;
        found.tint = tintOf(code.isEmpty() ? fixedCode : code);
    };
    for (const WholeIcon& w : kWhole) {
        if (stem.compare(w.name, Qt::CaseInsensitive) == 0) {
            take(w.source, {}, w.fixedCode);
            // The scroll toggles' "off" pictures are greyed.
            if (stem.size() == 6 && stem.startsWith(QLatin1String("rnd"), Qt::CaseInsensitive)
                && stem.endsWith(u'D'))
                found.tint = kOffGrey;
            return found;
        }
    }
    for (const KindIcon& k : kKinds) {
        const QStringList extensions = QString::fromLatin1(k.extensions).split(u' ');
        if (stem.size() == 3 && extensions.contains(stem, Qt::CaseInsensitive)) {
            take(themed(k.theme), {}, {});
            return found;
        }
    }
    for (const QLatin1String& family : kFamilies) {
        if (!stem.startsWith(family, Qt::CaseInsensitive))
            continue;
        const QString rest = stem.mid(family.size());
        for (const WordIcon& w : kWords) {
            // Both conditions are needed: "EditR" passes with "R" as the code, while "EditX" is
            // passed over because "X" is no colour.
            if (rest.startsWith(w.word, Qt::CaseInsensitive) && isColourCode(rest.mid(w.word.size()))) {
                take({w.theme, {}}, rest.mid(w.word.size()), {});
                found.stem = family + w.word;
                return found;
            }
        }
    }
    for (const StemIcon& s : kStems) {
        if (stem.startsWith(s.stem, Qt::CaseInsensitive) && isColourCode(stem.mid(s.stem.size()))) {
            take(s.source, stem.mid(s.stem.size()), s.fixedCode);
            found.stem = s.stem;
            return found;
        }
    }
    return found;
}

// Classifies a name without drawing it. A theme icon counts only if the icon theme really has it,
// so the answer for such a name can differ between desktops, while wallpapers and own pictures are
// told from the tables alone.
BuiltinPictureKind builtinPictureKind(const QString& name)
{
    if (paperFor(name))
        return BuiltinPictureKind::Wallpaper;
    const BuiltinIconSource source = builtinIconSource(name);
    if (!source.ownPicture.isEmpty())
        return BuiltinPictureKind::OwnIcon;
    if (!source.themeName.isEmpty()) {
        ensureIconTheme();
        return QIcon::hasThemeIcon(source.themeName) ? BuiltinPictureKind::ThemeIcon : BuiltinPictureKind::None;
    }
    return BuiltinPictureKind::None;
}

// Builds the list from the same tables the lookup uses, so a new table row for a paper, whole
// icon, kind or word appears by itself. The names based on kStems are written out by hand and need
// a matching entry here.
QStringList builtinPictureNames()
{
    QStringList names;
    for (const Paper& p : kPapers) {
        QString n = p.name;
        // The tables hold lower-case paper names; the list shows "~Yellow.bmp", which paperFor()
        // lowers again.
        n[0] = n[0].toUpper();
        names << u'~' + n + QStringLiteral(".bmp");
    }
    for (const WholeIcon& w : kWhole)
        names << u'~' + w.name + (w.name.startsWith(QLatin1String("rnd")) ? QStringLiteral("-16.ico") : QStringLiteral(".ico"));
    for (const KindIcon& k : kKinds)
        for (const QString& ext : QString::fromLatin1(k.extensions).split(u' '))
            names << u'~' + ext + QStringLiteral(".ico");
    // The drawer-coloured pictures and their sizes.
    for (const QLatin1String& c : kColourCodes) {
        names << QStringLiteral("~Box2%1-16-256.ico").arg(c) << QStringLiteral("~Box1%1-32.ico").arg(c)
              << QStringLiteral("~Flag%1-16.ico").arg(c) << QStringLiteral("~Doc%1-16-64.ico").arg(c);
    }
    names << QStringLiteral("~AddBkR-16-256.ico") << QStringLiteral("~CalendarB-16-256.ico")
          << QStringLiteral("~Options-16-64.ico") << QStringLiteral("~Help-16-64.ico")
          << QStringLiteral("~CheckG-16-64.ico") << QStringLiteral("~CheckB-16-64.ico")
          << QStringLiteral("~CancelR-16-64.ico") << QStringLiteral("~NotesDown-16-64.ico")
          << QStringLiteral("~ClockB-16-64.ico") << QStringLiteral("~WebCheck-16-64.ico")
          << QStringLiteral("~Chat2B-16-64.ico") << QStringLiteral("~CalendarTNotc-16-64.ico")
          << QStringLiteral("~Copy.ico") << QStringLiteral("~ok.ico") << QStringLiteral("~OK.ICO")
          << QStringLiteral("~CLOSE.ICO") << QStringLiteral("~CANCEL.ICO");
    // The themed button icons in every drawer's colour (and none).
    const char* themedStems[] = {"FlagSearch", "FlagAdd", "Action", "FolderDocs2", "FolderSearch",
                                 "DocSearch", "Chat1", "Calculator"};
    for (const char* stem : themedStems) {
        names << u'~' + QString::fromLatin1(stem) + QStringLiteral("-16-64.ico");
        for (const QLatin1String& c : kColourCodes)
            names << u'~' + QString::fromLatin1(stem) + c + QStringLiteral("-16-64.ico");
    }
    // The marked buttons: prefix + word + the drawer's suffix.
    const QStringList boxSuffixes{QStringLiteral("bk"), QStringLiteral("O"), QStringLiteral("B"),
                                  QStringLiteral("G"), QStringLiteral("P"), QStringLiteral("R")};
    for (const WordIcon& w : kWords) {
        names << QStringLiteral("~AddBk") + w.word + QStringLiteral("-16-64.ico")
              << QStringLiteral("~Calendar") + w.word + QStringLiteral("-16-64.ico");
        for (const QString& suffix : boxSuffixes)
            names << QStringLiteral("~Box") + w.word + suffix + QStringLiteral("-16-64.ico");
    }
    return names;
}

QImage builtinPicture(const QString& name)
{
    // Tilde and case are dropped, so "~OK.ICO" and "ok.ico" share one cache entry.
    const QString key = stripTilde(name).toLower();
    {
        // The lock covers only the lookup and, further down, the insertion, not the drawing. Two
        // threads may therefore draw the same picture at once; the later insert then replaces an
        // equal image.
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
    // Failures are not stored, so a name that gave no picture is tried afresh on the next call.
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

// A leading tilde goes straight to the built-in pictures and never to the disk. Any other name is
// tried as a file first, so a file called "OK.ICO" takes precedence over the built-in one; a name
// with a "/" gets no built-in fallback.
QImage pictureFor(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    if (n.startsWith(u'~'))
        return builtinPicture(n);
    const LoadedPicture p = loadPicture(n);
    if (p.ok())
        return p.image;
    // A bare name ("OK.ICO") that is no file on disk is one of the program's own.
    if (!n.contains(u'/'))
        return builtinPicture(u'~' + n);
    return {};
}

QIcon iconFor(const QString& name)
{
    const QImage img = pictureFor(name);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

// With a valid tint the icon is a recoloured image of fixed size; without one the theme's own
// QIcon is returned, which can still choose the best picture for each size. An unknown theme name
// gives a null icon either way.
QIcon desktopThemeIcon(const QString& themeName, const QColor& tint)
{
    if (tint.isValid()) {
        const QImage img = themeIcon(themeName, tint);
        return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
    }
    ensureIconTheme();
    return QIcon::fromTheme(themeName);
}

// Registers builtinPicture() as the picture loader's source of built-in pictures. Later calls do
// nothing, so it may be called from more than one start-up path.
void installBuiltinPictures()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    setBuiltinPictureSource([](const QString& name) { return builtinPicture(name); });
}

} // namespace kn
