// Theme files: the round trip of a drawer's look, the default themes, and the
// refusal of malformed and hostile files.
#include "exchange/options/themefile.h"

#include "core/settings/drawerlook.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kn;

namespace {

// Gives each test a temporary folder, a message log, a themes path inside that folder and a full
// set of drawers with known looks. The themes folder itself is not made here; write() makes it
// when a test needs a file of its own there.
struct ThemeFixture {
    // Has to stay the first member: log and themes are initialised from it, and members are built
    // in the order they are declared.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    QString themes = dir.file(QStringLiteral("Themes"));
    Settings s;
    ThemeFixture()
    {
        s.registry = RegistrySettings::firstStart();
        // Drawer numbers start at 1 and vector positions at 0, so drawer 3 is drawers[2] and
        // drawer 8 is drawers[7] throughout the tests.
        for (int d = 1; d <= kDrawerCount; ++d) {
            DrawerSettings ns;
            ns.id = d;
            applyDrawerColours(ns, d);
            // The leading tilde marks a built-in picture, which is named without a folder.
            ns.icon = QStringLiteral("~Box2R-16-256.ico");
            ns.wallpaper = QStringLiteral("~Red.bmp");
            ns.nName = QStringLiteral("Drawer %1").arg(d);
            s.drawers.push_back(ns);
        }
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(themes);
        QFile f(themes + u'/' + name);
        // A failed assertion here leaves only write(), not the test that called it; the test is
        // marked failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Agrees to whatever a theme call asks. Tests that leave it out get the message log's answer,
// which is No.
const ThemeQuestion yes = [](const QString&, const QString&) { return true; };

} // namespace

TEST(ThemeFile, ExportChangeImportBringsTheLookBack)
{
    ThemeFixture fx;
    // A wallpaper file of the user's is copied beside the theme.
    const QString picture = fx.dir.file(QStringLiteral("sky.jpg"));
    QFile p(picture);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("jpg");
    // Closing puts the bytes on disk before the export copies the picture.
    p.close();
    // A full path outside the themes folder, so the export has to copy the picture and not just
    // name it.
    fx.s.drawers[2].wallpaper = picture;
    fx.s.drawers[2].fg = 0x123456;
    // A copy, because the drawer itself is overwritten before the import.
    const DrawerSettings before = fx.s.drawers[2];

    ASSERT_EQ(exportTheme(fx.s, 3, QStringLiteral("My-Theme"), fx.themes), ThemeOutcome::Done);
    EXPECT_TRUE(QFile::exists(fx.themes + QStringLiteral("/My-Theme.xml")));
    EXPECT_TRUE(QFile::exists(fx.themes + QStringLiteral("/sky.jpg")));
    const ThemeRead read = readThemeFile(fx.themes + QStringLiteral("/My-Theme.xml"));
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    EXPECT_EQ(read.data.knVersion, QStringLiteral("IX 1"));
    // The theme holds the bare file name although the drawer held a full path. The import turns it
    // back into a path in the themes folder, which is checked further down.
    EXPECT_EQ(read.data.wallpaper, QStringLiteral("sky.jpg"));
    // The name in the file is the theme's, not the drawer's "Drawer 3".
    EXPECT_EQ(read.data.nName, QStringLiteral("My-Theme"));

    // A reference, so the checks after the import read the drawer as the import left it.
    DrawerSettings& d = fx.s.drawers[2];
    // Values unlike those in the theme, so that each colour checked below can only match if the
    // import wrote it.
    d.fg = 1, d.bg = 2, d.grb1 = 3, d.selectBack = 4, d.wallpaper = QStringLiteral("~Gray.bmp");
    d.nName = QStringLiteral("Kept name"), d.fontName = QStringLiteral("Kept font"), d.useDefaultColors = 1;
    ASSERT_EQ(importTheme(fx.s, 3, QStringLiteral("My-Theme.xml"), fx.themes), ThemeOutcome::Done);
    EXPECT_EQ(d.fg, before.fg);
    EXPECT_EQ(d.bg, before.bg);
    EXPECT_EQ(d.grb1, before.grb1);
    EXPECT_EQ(d.selectBack, before.selectBack);
    // Set to 1 just before the import, so the import itself must switch the default colours off.
    EXPECT_EQ(d.useDefaultColors, 0);
    EXPECT_TRUE(d.wallpaper.endsWith(QStringLiteral("Themes/sky.jpg"))) << d.wallpaper.toStdString();
    EXPECT_EQ(d.nName, QStringLiteral("Kept name"));   // a theme never changes names or fonts
    EXPECT_EQ(d.fontName, QStringLiteral("Kept font"));
}

TEST(ThemeFile, DefaultThemesImportAndTheirNamesAreProtected)
{
    ThemeFixture fx;
    // Has to run first: the import below reads DefaultBlue.xml from the themes folder.
    ensureDefaultThemes(fx.themes);
    ASSERT_EQ(importTheme(fx.s, 1, QStringLiteral("DefaultBlue.xml"), fx.themes), ThemeOutcome::Done);
    // The blue theme carries the colours of drawer 4 and is imported into drawer 1, so a look is
    // not tied to the drawer it came from.
    EXPECT_EQ(fx.s.drawers[0].bg, drawerColours(4).bg);
    EXPECT_EQ(fx.s.drawers[0].wallpaper, QStringLiteral("~Blue.bmp"));

    // Case, the .xml ending and blanks around the name make no difference to the protection of the
    // default names.
    for (const char* name : {"defaultblue", "DefaultRed.XML", " DEFAULTPURPLE "}) {
        EXPECT_EQ(exportTheme(fx.s, 1, QString::fromLatin1(name), fx.themes), ThemeOutcome::StayOpen) << name;
    }
    // Path parts, inner blanks and a semicolon are turned down. StayOpen lets the user type
    // another name, whereas the empty name below ends in Refused.
    for (const char* name : {"../evil", "a b", "x/y", "semi;colon"}) {
        EXPECT_EQ(exportTheme(fx.s, 1, QString::fromLatin1(name), fx.themes), ThemeOutcome::StayOpen) << name;
    }
    EXPECT_EQ(exportTheme(fx.s, 1, QString(), fx.themes), ThemeOutcome::Refused);
    // Looks both in the themes folder and one level up, where "../evil" would lead if it were
    // joined to the path as it stands.
    EXPECT_FALSE(QFile::exists(fx.themes + QStringLiteral("/evil.xml")));
    EXPECT_FALSE(QFile::exists(fx.dir.file(QStringLiteral("evil.xml"))));
}

TEST(ThemeFile, OverwriteIsAskedAndNoKeepsTheFile)
{
    ThemeFixture fx;
    // The word "old" is not a theme, so a successful read at the end proves that the file was
    // really replaced.
    fx.write(QStringLiteral("Mine.xml"), "old");
    EXPECT_EQ(exportTheme(fx.s, 1, QStringLiteral("Mine"), fx.themes), ThemeOutcome::Refused);   // the log answers No
    QFile f(fx.themes + QStringLiteral("/Mine.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // Closed before the second export, which has to write to the same file.
    f.close();
    EXPECT_EQ(exportTheme(fx.s, 1, QStringLiteral("Mine"), fx.themes, yes), ThemeOutcome::Done);
    EXPECT_TRUE(readThemeFile(fx.themes + QStringLiteral("/Mine.xml")).ok);
}

TEST(ThemeFile, CalendarColoursChangeOnlyWhenTheUserAgrees)
{
    ThemeFixture fx;
    // With the default days off, the record's own Sunday colour is what the export should carry.
    fx.s.registry.useDefaultDays = 0;
    fx.s.registry.sunColor = 0x0000FF;
    ASSERT_EQ(exportTheme(fx.s, 8, QStringLiteral("Cal"), fx.themes), ThemeOutcome::Done);
    // A marker value found in no theme here: 7 afterwards means untouched, 0x0000FF means taken
    // from the file.
    fx.s.registry.sunColor = 7;
    // The outcome is Done even after a No, since the question covers only the calendar colours and
    // not the import as a whole.
    ASSERT_EQ(importTheme(fx.s, 8, QStringLiteral("Cal.xml"), fx.themes), ThemeOutcome::Done);   // No
    EXPECT_EQ(fx.s.registry.sunColor, 7);
    EXPECT_TRUE(fx.log.messages().join(u'\n').contains(QStringLiteral("No calendar colors were changed")));
    ASSERT_EQ(importTheme(fx.s, 8, QStringLiteral("Cal.xml"), fx.themes, yes), ThemeOutcome::Done);
    EXPECT_EQ(fx.s.registry.sunColor, 0x0000FF);
}

TEST(ThemeFile, BadThemesAreRefusedAndChangeNothing)
{
    ThemeFixture fx;
    ThemeData good;
    good.knVersion = themeVersion();
    good.wallpaper = QStringLiteral("~Red.bmp");
    good.icon = QStringLiteral("~Box2R-16-256.ico");
    // An easily found number: the altered copies below are made by replacing the text
    // "<bg>99</bg>".
    good.bg = 99;
    const QByteArray xml = themeXml(good);
    // Proves the starting point is accepted, so each refusal below comes from the one thing
    // changed.
    ASSERT_TRUE(parseTheme(xml).ok);

    ThemeData hostileWallpaper = good;
    hostileWallpaper.wallpaper = QStringLiteral("../../secret.bmp");
    ThemeData hostileIcon = good;
    hostileIcon.icon = QStringLiteral("/etc/passwd.ico");
    ThemeData hostileTilde = good;
    hostileTilde.icon = QStringLiteral("~../x.ico");
    QByteArray missing = xml;
    // Both tags are renamed, which keeps the XML well formed. The refusal must then name the
    // missing field and not the syntax.
    missing.replace("<border>", "<bordr>").replace("</border>", "</bordr>");
    QByteArray badNumber = xml;
    badNumber.replace("<bg>99</bg>", "<bg>9x9</bg>");
    QByteArray tooBig = xml;
    // The text is all digits, but the number does not fit in 32 bits, so it tests the range and
    // not the spelling.
    tooBig.replace("<bg>99</bg>", "<bg>99999999999</bg>");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* problem;
    } cases[] = {
        {"truncated", xml.left(xml.size() / 2), "not readable XML"},
        {"not a theme", "<?xml version=\"1.0\"?><Settings/>", "no KNIXport"},
        {"missing field", missing, "misses the field border"},
        {"bad number", badNumber, "bg holds an invalid value"},
        {"number out of range", tooBig, "bg holds an invalid value"},
        {"wallpaper outside", themeXml(hostileWallpaper), "wallpaper ../../secret.bmp"},
        {"icon outside", themeXml(hostileIcon), "icon /etc/passwd.ico"},
        {"built-in with a folder", themeXml(hostileTilde), "icon ~../x.ico"},
    };
    for (const auto& c : cases) {
        // Each case runs twice: through the parser alone, then as a file through the import, which
        // must pass the same problem on to the user.
        const ThemeRead r = parseTheme(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.problem))) << c.name << ": " << r.problem.toStdString();

        fx.write(QStringLiteral("bad.xml"), c.bytes);
        // A full copy of the settings, taken anew for each case, to compare the drawer and the
        // calendar colours with.
        const Settings before = fx.s;
        // Emptied each time so that the count of exactly one message belongs to this case.
        fx.log.clear();
        // The question is answered yes on drawer 8, so unchanged calendar colours are due to the
        // refusal and not to a No.
        EXPECT_EQ(importTheme(fx.s, 8, QStringLiteral("bad.xml"), fx.themes, yes), ThemeOutcome::Refused) << c.name;
        EXPECT_EQ(fx.s.drawers[7].bg, before.drawers[7].bg) << c.name;
        EXPECT_EQ(fx.s.drawers[7].icon, before.drawers[7].icon) << c.name;
        EXPECT_EQ(fx.s.registry.sunColor, before.registry.sunColor) << c.name;
        ASSERT_EQ(fx.log.messages().size(), 1) << c.name;
        EXPECT_TRUE(fx.log.messages().front().contains(QLatin1String(c.problem))) << c.name;
    }
    EXPECT_EQ(importTheme(fx.s, 1, QStringLiteral("nothere.xml"), fx.themes), ThemeOutcome::Refused);
    EXPECT_EQ(importTheme(fx.s, 1, QStringLiteral("bad.txt"), fx.themes), ThemeOutcome::Refused);

    // A well-formed theme past the size the reader takes is refused for its
    // size, not as XML cut where the reading stopped.
    QByteArray large = xml;
    // An XML comment of 1 << 20, that is 1,048,576, characters swells the file without changing
    // any field.
    const QByteArray comment = "<KNIXport><!--" + QByteArray(1 << 20, 'x') + "-->";
    large.replace("<KNIXport>", comment);
    // The parser takes these bytes, so the size limit must lie in the reading of the file and not
    // in the parsing.
    ASSERT_TRUE(parseTheme(large).ok);
    fx.write(QStringLiteral("large.xml"), large);
    fx.log.clear();
    EXPECT_EQ(importTheme(fx.s, 8, QStringLiteral("large.xml"), fx.themes, yes), ThemeOutcome::Refused);
    ASSERT_EQ(fx.log.messages().size(), 1);
    EXPECT_TRUE(fx.log.messages().front().contains(QLatin1String("larger than a theme file can be"))) << fx.log.messages().front().toStdString();
}

TEST(ThemeFile, ReaderSurvivesMutatedFiles)
{
    ThemeData t;
    t.knVersion = themeVersion();
    t.wallpaper = QStringLiteral("sky.jpg");
    t.icon = QStringLiteral("~Box2R-16-256.ico");
    const QByteArray seed = themeXml(t);
    // A fixed seed gives the same sequence of edits on each run, so a failure can be repeated.
    QRandomGenerator rng(25);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        QByteArray b = seed;
        // One to eight edits: a few leave some files still readable, more of them break the
        // structure.
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // Removals can empty the array; the bound is then kept at 1 and the position becomes
            // 0.
            const int at = int(rng.bounded(quint32(std::max<qsizetype>(b.size(), 1))));
            // The four kinds are overwriting a byte, inserting a byte, removing 1 to 16 bytes, and
            // copying up to 31 bytes from elsewhere in the file.
            switch (rng.bounded(4)) {
            case 0: if (!b.isEmpty()) b[at] = char(rng.bounded(256)); break;
            case 1: b.insert(at, char(rng.bounded(256))); break;
            case 2: b.remove(at, 1 + int(rng.bounded(16))); break;
            // The start may equal the size, in which case mid() gives nothing and the edit changes
            // nothing.
            default: b.insert(at, b.mid(int(rng.bounded(quint32(b.size() + 1))), int(rng.bounded(32)))); break;
            }
        }
        const ThemeRead r = parseTheme(b);
        // Either result has a duty: an accepted theme may not name a path with a slash, and a
        // refused one must say why.
        if (r.ok) {
            ++accepted;
            // Whatever is accepted names no folder.
            EXPECT_FALSE(r.data.wallpaper.contains(u'/') || r.data.icon.contains(u'/'));
        } else {
            EXPECT_FALSE(r.problem.isEmpty());
        }
    }
    // Without at least one accepted file the check on the picture names would never have run.
    EXPECT_GT(accepted, 0);
}
