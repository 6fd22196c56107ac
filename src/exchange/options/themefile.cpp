/*
 * Turns one drawer's look into a small XML theme and back. One field table drives both directions:
 * themeXml writes the fields in table order, and parseTheme looks them up by name and converts
 * each by the type of its member. exportTheme checks the typed name, gathers the drawer's values,
 * brings the pictures into the theme folder and writes the XML last. importTheme reads and checks
 * the XML first, then edits copies of the drawer and registry settings and puts both back at the
 * end. Pictures are kept as bare file names, or with a leading "~" when built in.
 */
#include "exchange/options/themefile.h"

#include "core/look/message.h"
#include "core/settings/drawerlook.h"
#include "core/settings/settingsfile.h"
#include "platform/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <array>
#include <limits>
#include <variant>

namespace kn {

namespace {

// The member's type picks the conversion: texts are measured against size, numbers against the
// limits of their own integer type.
struct ThemeField {
    const char* name;
    int size;   // text fields: at most size-1 characters; 0 for numbers
    std::variant<uint8_t ThemeData::*, int32_t ThemeData::*, QString ThemeData::*> member;
};

using T = ThemeData;
// A new field needs a ThemeData member, an entry here and a higher kThemeFieldCount. Because
// parseTheme refuses a theme that misses a table field, a new entry also makes it refuse themes
// saved without that field.
const std::array<ThemeField, kThemeFieldCount> kFields{{
    {"knversion", 10, &T::knVersion},       {"id", 0, &T::id},
    {"browsegrid", 0, &T::browseGrid},      {"browsegridf", 0, &T::browseGridF},
    {"browsetransparent", 0, &T::browseTransparent},
    {"browseuncat", 0, &T::browseUncat},    {"browseuncatf", 0, &T::browseUncatF},
    {"transnote", 0, &T::transNote},        {"grb1", 0, &T::grb1},
    {"grb2", 0, &T::grb2},                  {"usedefaultcolors", 0, &T::useDefaultColors},
    {"defaultwallpaper", 0, &T::defaultWallpaper}, {"tilewallpaper", 0, &T::tileWallpaper},
    {"wallpaper", 255, &T::wallpaper},      {"nowallpaper", 0, &T::noWallpaper},
    {"icon", 255, &T::icon},                {"defaulticon", 0, &T::defaultIcon},
    {"selecttext", 0, &T::selectText},      {"selectback", 0, &T::selectBack},
    {"screentext", 0, &T::screenText},      {"selecttabback", 0, &T::selectTabBack},
    {"nname", 37, &T::nName},               {"bg", 0, &T::bg},
    {"fg", 0, &T::fg},                      {"border", 0, &T::border},
    {"currentdaycolor", 0, &T::currentDayColor}, {"usedefaultdays", 0, &T::useDefaultDays},
    {"suncolor", 0, &T::sunColor},          {"moncolor", 0, &T::monColor},
    {"tuecolor", 0, &T::tueColor},          {"wedcolor", 0, &T::wedColor},
    {"thrcolor", 0, &T::thrColor},          {"fricolor", 0, &T::friColor},
    {"satcolor", 0, &T::satColor},          {"notcolor", 0, &T::notColor},
    {"todaycolor", 0, &T::todayColor},
}};

// Collects pugixml's output in memory. The document may arrive in several chunks, so each call
// appends.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
};

// A name from a theme file is a plain file name: no folder, no "..", nothing
// that could reach outside the theme folder. A leading "~" marks a built-in
// picture.
bool isPlainFileName(const QString& name)
{
    // The mark comes off first, so "~sea.jpg" is judged as "sea.jpg"; a second "~" is then refused
    // below.
    QString n = name;
    if (n.startsWith(u'~'))
        n.remove(0, 1);
    // An empty name passes, because exportTheme leaves the name empty for a picture it had to
    // skip.
    if (n.isEmpty())
        return true;
    // The colon rules out a drive, as in "C:sea.jpg". Dots are refused only as the whole name "."
    // or "..": inside a name such as "a..b.jpg" they can't climb out without a separator.
    if (n.contains(u'/') || n.contains(u'\\') || n.contains(u':') || n.contains(u'~') || n == QLatin1String(".")
        || n == QLatin1String("..") || n.contains(QChar(0)))
        return false;
    for (QChar c : n)
        if (c.unicode() < 32)
            return false;
    return true;
}

// Compares the last three characters in upper case, so the types must be passed as three capitals.
// "sea.jpg" gives "JPG" and matches; "sea.jpeg" gives "PEG" and does not.
bool hasType(const QString& name, std::initializer_list<const char*> types)
{
    const QString type = name.right(3).toUpper();
    for (const char* t : types)
        if (type == QLatin1String(t))
            return true;
    return false;
}

QString themeFileName(const QString& name)
{
    // An ending the user typed is kept as it stands, so "Sea.XML" does not become "Sea.XML.xml".
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".xml");
}

// With no callback the message box asks, and its default button is No, so a hasty Enter neither
// overwrites a file nor changes colours.
bool askYesNo(const ThemeQuestion& ask, const QString& text, const QString& caption)
{
    if (ask)
        return ask(text, caption);
    return myMessage(text, caption, QStringLiteral("Question"), MessageButton::Yes | MessageButton::No,
                     MessageButton::No)
        == MessageButton::Yes;
}

void warn(const QString& text, const QString& caption) { myMessage(text, caption, QStringLiteral("ICON:Exclamation")); }

} // namespace

// Walks kFields and writes one element per field, numbers in decimal and texts cut to size - 1
// characters, so parseTheme's length check accepts them.
QByteArray themeXml(const ThemeData& t)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("iso-8859-1");
    pugi::xml_node data = doc.append_child("KNIXport").append_child("group").append_child("data");
    for (const ThemeField& f : kFields) {
        QString text;
        std::visit(
            [&](auto m) {
                using V = std::decay_t<decltype(t.*m)>;
                if constexpr (std::is_same_v<V, QString>)
                    text = (t.*m).left(f.size - 1);
                else
                    text = QString::number(int64_t(t.*m));
            },
            f.member);
        // The element is added even when its text is empty, since parseTheme treats a missing
        // element as an error but accepts an empty text field.
        pugi::xml_node e = data.append_child(f.name);
        if (!text.isEmpty())
            e.append_child(pugi::node_pcdata).set_value(escapeSettingsText(text).toUtf8().constData());
    }
    ByteWriter out;
    // The texts have already been through escapeSettingsText, so pugixml must not escape them a
    // second time. The encoding has to agree with the declaration written above.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_escapes, pugi::encoding_latin1);
    return out.bytes;
}

// Stops at the first problem and leaves ok false. The data may then be half filled, so a caller
// must test ok before using it.
ThemeRead parseTheme(const QByteArray& bytes)
{
    ThemeRead r;
    pugi::xml_document doc;
    // With automatic detection pugixml follows the encoding the file declares and keeps its
    // strings in UTF-8, which is why the field texts below are read with fromUtf8.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        r.problem = QStringLiteral("The file is not readable XML (%1 at offset %2).")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(qint64(parsed.offset));
        return r;
    }
    // A missing step in this chain gives a null node whose children are null too, so one test
    // covers all three levels.
    const pugi::xml_node data = doc.child("KNIXport").child("group").child("data");
    if (!data) {
        r.problem = QStringLiteral("The file is not a theme: it has no KNIXport group data.");
        return r;
    }
    for (const ThemeField& f : kFields) {
        const pugi::xml_node e = data.child(f.name);
        if (!e) {
            r.problem = QStringLiteral("The theme misses the field %1.").arg(QLatin1String(f.name));
            return r;
        }
        const QString text = QString::fromUtf8(e.text().get());
        bool good = true;
        std::visit(
            [&](auto m) {
                using V = std::decay_t<decltype(r.data.*m)>;
                if constexpr (std::is_same_v<V, QString>) {
                    // The size counts one more than the longest text: a wallpaper name of 254
                    // characters passes and one of 255 is refused.
                    good = text.size() < f.size;
                    r.data.*m = text;
                } else {
                    // An empty number field fails here, because toLongLong rejects an empty
                    // string.
                    const qlonglong n = text.trimmed().toLongLong(&good);
                    // The limits are those of the member's type. A one-byte switch takes 0 to 255,
                    // so 256 is refused instead of wrapping round to 0 in the cast below.
                    good = good && n >= qlonglong(std::numeric_limits<V>::min())
                        && n <= qlonglong(std::numeric_limits<V>::max());
                    if (good)
                        r.data.*m = V(n);
                }
            },
            f.member);
        if (!good) {
            r.problem = QStringLiteral("The theme's field %1 holds an invalid value.").arg(QLatin1String(f.name));
            return r;
        }
    }
    // Trimmed as importTheme trims it, so the name checked here is the one later joined to the
    // theme folder.
    if (!isPlainFileName(r.data.wallpaper.trimmed())) {
        r.problem = QStringLiteral("The theme's wallpaper %1 is not a file in the theme folder.").arg(r.data.wallpaper);
        return r;
    }
    if (!isPlainFileName(r.data.icon.trimmed())) {
        r.problem = QStringLiteral("The theme's icon %1 is not a file in the theme folder.").arg(r.data.icon);
        return r;
    }
    r.ok = true;
    return r;
}

ThemeRead readThemeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ThemeRead r;
        r.problem = QStringLiteral("The file could not be opened: %1").arg(file.errorString());
        return r;
    }
    // A theme is a few kilobytes; a file past this is not read whole, and is
    // refused for its size rather than as XML cut where the reading stopped.
    constexpr qint64 kMaxThemeBytes = 1 << 20;
    // The limit is 1,048,576 bytes. The separate flag lets an oversized file get its own message.
    QByteArray bytes;
    bool tooLarge = false;
    if (!readUpTo(file, kMaxThemeBytes, &bytes, &tooLarge) && tooLarge) {
        ThemeRead r;
        r.problem = QStringLiteral("The file is larger than a theme file can be (1 MB).");
        return r;
    }
    return parseTheme(bytes);
}

// Trims, ignores case and drops one ".xml", so " defaultblue.xml" counts as "DEFAULTBLUE". The
// list must match the names in ensureDefaultThemes: a user's theme under such a name would stop
// the default from being written, as existing files are left alone there.
bool isProtectedThemeName(const QString& name)
{
    QString n = name.trimmed().toUpper();
    if (n.endsWith(QLatin1String(".XML")))
        n.chop(4);
    for (const char* p : {"DEFAULTPURPLE", "DEFAULTBLUE", "DEFAULTGREEN", "DEFAULTORANGE", "DEFAULTYELLOW", "DEFAULTRED"})
        if (n == QLatin1String(p))
            return true;
    return false;
}

// Judges the name without its ".xml": "my-theme.xml" passes, "my.theme" fails at the dot. As no
// separator gets through, the path exportTheme builds stays directly in the theme folder.
QString themeNameProblem(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        n.chop(4);
    if (n.isEmpty())
        return QStringLiteral("The name is empty.");
    // isLetterOrNumber also accepts letters such as "é", so the limit of 128 is what keeps the
    // name to plain ASCII.
    for (QChar c : n)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            return QStringLiteral("The name %1 may hold letters, numbers and dashes only.").arg(name.trimmed());
    return {};
}

void ensureDefaultThemes(const QString& themeDir)
{
    struct Default {
        const char* name;
        int drawer;
    };
    // The number is the drawer whose built-in colours and pictures the theme takes; it also
    // becomes the theme's id.
    static constexpr Default kDefaults[] = {{"DefaultYellow", 1}, {"DefaultOrange", 3}, {"DefaultBlue", 4},
                                            {"DefaultGreen", 5},  {"DefaultPurple", 6}, {"DefaultRed", 7}};
    makePathDurably(themeDir);
    for (const Default& d : kDefaults) {
        const QString path = themeDir + u'/' + QLatin1String(d.name) + QStringLiteral(".xml");
        // An existing file is kept whatever it holds, so repeated calls only fill gaps.
        if (QFileInfo::exists(path))
            continue;
        const DrawerColours& c = drawerColours(d.drawer);
        // Fields not set here keep the ThemeData defaults. useDefaultDays stays 1, so importing a
        // default theme into drawer 8 does not ask about the calendar colours.
        ThemeData t;
        t.knVersion = themeVersion();
        t.id = d.drawer;
        t.browseGrid = c.browseGrid, t.browseGridF = c.browseGridF, t.browseUncat = c.browseUncat;
        t.browseUncatF = c.browseUncatF, t.grb1 = c.grb1, t.grb2 = c.grb2, t.bg = c.bg, t.fg = c.fg;
        t.border = c.border, t.screenText = c.screenText, t.selectText = c.selectText;
        t.selectBack = c.selectBack, t.selectTabBack = c.selectTabBack;
        t.wallpaper = QString::fromUtf16(drawerDefaults(d.drawer).wallpaper);
        t.icon = QString::fromUtf16(drawerDefaults(d.drawer).icon);
        t.nName = QLatin1String(d.name);
        saveFileDurably(path, themeXml(t));
    }
}

// The checks run before anything touches the disk: protected name, empty name, letters used,
// drawer number, then the overwrite question. A name the user can correct gives StayOpen; an empty
// name and the later failures give Refused.
ThemeOutcome exportTheme(const Settings& s, int drawer, const QString& typedName, const QString& themeDir,
                         const ThemeQuestion& ask)
{
    const QString name = typedName.trimmed();
    if (isProtectedThemeName(name)) {
        warn(QStringLiteral("The filename ") + name
                 + QStringLiteral(" is a protected name and can not be used. Default files are not supposed to be "
                                  "overwritten.||Please choose a different name."),
             QStringLiteral("Invalid Filename can not be used"));
        return ThemeOutcome::StayOpen;
    }
    if (name.isEmpty()) {
        warn(QStringLiteral("You must supply a name for the XML file you want to create."),
             QStringLiteral("File name required"));
        return ThemeOutcome::Refused;
    }
    if (const QString problem = themeNameProblem(name); !problem.isEmpty()) {
        warn(problem + QStringLiteral("||Please choose a different name."),
             QStringLiteral("Invalid Filename can not be used"));
        return ThemeOutcome::StayOpen;
    }
    if (drawer < 1 || drawer > int(s.drawers.size()))
        return ThemeOutcome::Refused;
    // Drawers count from 1 and the array from 0, so drawer 8 is element 7.
    DrawerSettings ns = s.drawers[size_t(drawer - 1)];

    const QString fileName = themeFileName(name);
    const QString path = themeDir + u'/' + fileName;
    if (QFileInfo::exists(path)
        && !askYesNo(ask, QStringLiteral("The settings file ") + fileName + QStringLiteral(" already exists!"),
                     QStringLiteral("Do you want to overwrite it?"))) {
        warn(QStringLiteral("File was not overwritten."), QStringLiteral("Settings not saved"));
        return ThemeOutcome::Refused;
    }
    // makePathDurably returns an error text, empty on success.
    if (!makePathDurably(themeDir).isEmpty()) {
        warn(QStringLiteral("Can not make user directory ") + themeDir, QStringLiteral("Error"));
        return ThemeOutcome::Refused;
    }

    ThemeData t;
    t.knVersion = themeVersion();
    t.id = ns.id;
    t.browseGrid = ns.browseGrid, t.browseGridF = ns.browseGridF, t.browseTransparent = ns.browseTransparent;
    t.browseUncat = ns.browseUncat, t.browseUncatF = ns.browseUncatF, t.transNote = ns.transNote;
    t.grb1 = ns.grb1, t.grb2 = ns.grb2, t.useDefaultColors = ns.useDefaultColors;
    t.selectText = ns.selectText, t.selectBack = ns.selectBack, t.screenText = ns.screenText;
    t.selectTabBack = ns.selectTabBack, t.bg = ns.bg, t.fg = ns.fg, t.border = ns.border;
    // 36 characters is what the nname entry of size 37 allows.
    t.nName = filenameOnly(name).left(36);
    // Only drawer 8 carries day colours. For the others useDefaultDays stays 1, which makes
    // importTheme leave the calendar alone.
    if (drawer == 8) {
        const RegistrySettings& r = s.registry;
        t.currentDayColor = r.currentDayColor, t.useDefaultDays = r.useDefaultDays;
        t.sunColor = r.sunColor, t.monColor = r.monColor, t.tueColor = r.tueColor, t.wedColor = r.wedColor;
        t.thrColor = r.thrColor, t.friColor = r.friColor, t.satColor = r.satColor, t.notColor = r.notColor;
        t.todayColor = r.todayColor;
    }

    // The wallpaper and the icon go beside the theme.
    const QString wallpaper = ns.wallpaper.trimmed();
    // A built-in picture has no file to copy, so its name goes into the theme unchanged.
    if (wallpaper.startsWith(u'~')) {
        t.wallpaper = wallpaper, t.defaultWallpaper = ns.defaultWallpaper, t.tileWallpaper = ns.tileWallpaper;
    } else if (!wallpaper.isEmpty() && QFileInfo(wallpaper).isFile()) {
        // field starts as the source path and is read again after updateFile. The bare name is
        // stored only if field now names a file in the theme folder; a different picture of the
        // same name lying there is not enough, because field would still point at the old folder.
        QString field = wallpaper;
        updateFile(wallpaper, field, themeDir, ask);
        const QString base = filenameOnly(field);
        if (QFileInfo(themeDir + u'/' + base).isFile() && QFileInfo(field).isFile()
            && QFileInfo(field).absolutePath() == QFileInfo(themeDir + u'/' + base).absolutePath()) {
            t.wallpaper = base, t.tileWallpaper = ns.tileWallpaper;
        } else {
            warn(QStringLiteral("The wallpaper could not be copied and will be skipped.||Path = ") + wallpaper,
                 QStringLiteral("Wallpaper not found"));
            // The name stays empty. On import it fails the type check, so the receiving drawer
            // keeps its own wallpaper.
            t.defaultWallpaper = 1, t.noWallpaper = 1;
        }
    } else {
        warn(QStringLiteral("The wallpaper could not be found and will be skipped.||Path = ") + wallpaper,
             QStringLiteral("Wallpaper not found"));
        t.defaultWallpaper = 1, t.noWallpaper = 1;
    }
    const QString icon = ns.icon.trimmed();
    if (icon.startsWith(u'~')) {
        t.icon = icon, t.defaultIcon = ns.defaultIcon;
    } else if (!icon.isEmpty() && QFileInfo(icon).isFile()) {
        QString field = icon;
        updateFile(icon, field, themeDir, ask);
        const QString base = filenameOnly(field);
        if (QFileInfo(themeDir + u'/' + base).isFile() && QFileInfo(field).isFile()
            && QFileInfo(field).absolutePath() == QFileInfo(themeDir + u'/' + base).absolutePath()) {
            t.icon = base;
        } else {
            warn(QStringLiteral("The icon could not be copied and will be skipped.||Path = ") + icon,
                 QStringLiteral("Icon not found"));
            t.defaultIcon = 1;
        }
    } else {
        warn(QStringLiteral("The icon could not be found and will be skipped.||Path = ") + icon,
             QStringLiteral("Icon not found"));
    }

    // Written after the pictures, so the names in the theme are settled by then. If this fails,
    // pictures already copied stay in the folder.
    if (const QString error = saveFileDurably(path, themeXml(t)); !error.isEmpty()) {
        warn(QStringLiteral("The theme ") + fileName + QStringLiteral(" could not be written.||") + error,
             QStringLiteral("Error"));
        return ThemeOutcome::Refused;
    }
    return ThemeOutcome::Done;
}

// Once the theme is accepted the outcome is Done, even when a picture is skipped or the calendar
// question is answered No. The changes go to copies and reach s together at the end.
ThemeOutcome importTheme(Settings& s, int drawer, const QString& fileName, const QString& themeDir,
                         const ThemeQuestion& ask)
{
    const QString name = fileName.trimmed();
    if (name.right(4).toUpper() != QLatin1String(".XML")) {
        warn(name + QStringLiteral(" is not an XML file!"), QStringLiteral("Warning"));
        return ThemeOutcome::Refused;
    }
    // A bare name is looked for in the theme folder.
    QString path = name;
    // The name is tried as given first; only a name without a folder falls back to the theme
    // folder.
    if (!QFileInfo(path).isFile() && filenameOnly(name) == name)
        path = themeDir + u'/' + name;
    if (!QFileInfo(path).isFile()) {
        warn(name + QStringLiteral(" could not be found!"), QStringLiteral("Warning"));
        return ThemeOutcome::Refused;
    }
    if (drawer < 1 || drawer > int(s.drawers.size()))
        return ThemeOutcome::Refused;

    // The theme is read and checked whole before it is copied or applied.
    const ThemeRead read = readThemeFile(path);
    if (!read.ok) {
        warn(QStringLiteral("The theme ") + filenameOnly(name) + QStringLiteral(" can not be used.||") + read.problem,
             QStringLiteral("Theme not imported"));
        return ThemeOutcome::Refused;
    }
    // Puts the theme itself into the theme folder. The copied path is not needed afterwards, since
    // the values come from the data already read.
    QString copied = path;
    updateFile(path, copied, themeDir, ask);
    const ThemeData& t = read.data;

    DrawerSettings ns = s.drawers[size_t(drawer - 1)];
    ns.browseGrid = t.browseGrid, ns.browseGridF = t.browseGridF, ns.browseTransparent = t.browseTransparent;
    ns.browseUncat = t.browseUncat, ns.browseUncatF = t.browseUncatF, ns.transNote = t.transNote;
    ns.grb1 = t.grb1, ns.grb2 = t.grb2, ns.selectText = t.selectText, ns.selectBack = t.selectBack;
    ns.screenText = t.screenText, ns.selectTabBack = t.selectTabBack, ns.bg = t.bg, ns.fg = t.fg;
    ns.border = t.border;
    // Both switches are cleared so the imported colours take effect, whatever useDefaultColors
    // says in the theme.
    ns.useDefaultColors = 0, ns.noTheme = 0;

    const QString wallpaper = t.wallpaper.trimmed();
    // A built-in name must pass this check too, so "~sea.jpg" is accepted. Each skipping branch
    // leaves the drawer's present wallpaper and its switches untouched.
    if (!hasType(wallpaper, {"ICO", "JPG", "WMF", "GIF", "BMP", "PCX"})) {
        warn(QStringLiteral("Wallpaper ") + filenameOnly(wallpaper)
                 + QStringLiteral(" must be one of the following formats:||PCX, BMP, GIF, WMF, or JPG||It will be "
                                  "skipped.||Path = ")
                 + wallpaper,
             QStringLiteral("Wallpaper format not supported"));
    } else if (wallpaper.contains(u'~')) {
        ns.defaultWallpaper = 0, ns.noWallpaper = 0, ns.wallpaper = u'~' + filenameOnly(wallpaper);
        ns.tileWallpaper = t.tileWallpaper;
    } else if (const QString file = themeDir + u'/' + wallpaper; QFileInfo(file).isFile()) {
        // Pictures are looked for in the theme folder, not beside the chosen theme, so one
        // imported from elsewhere needs its pictures there already.
        QString field = file;
        ns.noWallpaper = 0, ns.defaultWallpaper = 0, ns.tileWallpaper = t.tileWallpaper;
        ns.wallpaper = updateFile(file, field, themeDir, ask);
    } else {
        warn(QStringLiteral("The wallpaper could not be found and will be skipped.||Path = ") + wallpaper,
             QStringLiteral("Wallpaper not found"));
    }

    const QString icon = t.icon.trimmed();
    if (!hasType(icon, {"JPG", "WMF", "GIF", "BMP", "PCX", "ICO"})) {
        warn(QStringLiteral("icon must be one of the following formats:||ICO,PCX, BMP, GIF, WMF, or JPG||It will be "
                            "skipped.||Path = ")
                 + icon,
             QStringLiteral("Icon format not supported"));
    } else if (icon.contains(u'~')) {
        ns.icon = u'~' + filenameOnly(icon), ns.defaultIcon = 0;
    } else if (const QString file = themeDir + u'/' + icon; QFileInfo(file).isFile()) {
        QString field = file;
        ns.defaultIcon = 0;
        ns.icon = updateFile(file, field, themeDir, ask);
    } else {
        warn(QStringLiteral("The icon could not be found and will be skipped.||Path = ") + icon,
             QStringLiteral("Icon not found"));
    }

    RegistrySettings registry = s.registry;
    // Three cases: 1 changes nothing and asks nothing, 0 copies the day colours, and another value
    // such as 2 only switches the default days on.
    if (drawer == 8 && t.useDefaultDays != 1) {
        if (askYesNo(ask, QStringLiteral("This theme changes the calendar colors."), QStringLiteral("OK to change?"))) {
            if (t.useDefaultDays != 0) {
                registry.useDefaultDays = 1;
            } else {
                registry.useDefaultDays = 0;
                registry.currentDayColor = t.currentDayColor, registry.sunColor = t.sunColor;
                registry.monColor = t.monColor, registry.tueColor = t.tueColor, registry.wedColor = t.wedColor;
                registry.thrColor = t.thrColor, registry.friColor = t.friColor, registry.satColor = t.satColor;
                registry.notColor = t.notColor, registry.todayColor = t.todayColor;
            }
        } else {
            myMessage(QStringLiteral("No calendar colors were changed"), QStringLiteral("No changes!"));
        }
    }

    s.drawers[size_t(drawer - 1)] = ns;
    // s.ns is a separate copy of one drawer's record. If it is this drawer it must follow, or it
    // would still hold the look from before the import.
    if (s.ns.id == drawer)
        s.ns = ns;
    s.registry = registry;
    return ThemeOutcome::Done;
}

} // namespace kn
