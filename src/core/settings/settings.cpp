/*
 * Loads, repairs and saves the program-wide settings group and the nine drawer records that each
 * window context holds in a Settings value. A load reads the file, brings the values into range or
 * falls back to defaults, remembers the file's content as the base, and then lets the drawer look
 * code fill in icons, wallpapers and colours. A save compares the context with that base and lays
 * only the changed fields over what the file holds now. The drawer buffer needs getNSettings
 * before putNSettings, and its changes reach a file only through a later save. The SMTP password
 * goes around the file in a process-wide variable shared by the contexts.
 */
#include "core/settings/settings.h"

#include "core/settings/drawerlook.h"
#include "core/settings/settingsfile.h"
#include "platform/durablefile.h"
#include "platform/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <unistd.h>

namespace kn {

namespace {

// A value within -most..most; one that is no number (infinite, or not a number) is 0.
double finiteWithin(double v, double most) { return std::isfinite(v) ? std::clamp(v, -most, most) : 0; }

// A font style the program can draw with: the default (400) for none, or for
// one that holds other bits or a weight past the largest.
int32_t fontStyleWithin(int32_t style)
{
    // The mask test also catches negative values, whose top bits are set. For example 700 passes,
    // 0x1190 (italic, weight 400) passes, and 4095 has no stray bits but a weight above 1000, so
    // it becomes 400.
    if (style == 0 || (style & ~kFontStyleBits) != 0 || (style & 0xFFF) > kFontWeightMax)
        return 400;
    return style;
}

const QString kProc = QStringLiteral("Src:RegValues:Load");

// One save at a time in the process: each reads the file, lays its changes
// over it and replaces it.
std::mutex g_saveMutex;

// Guards g_password, which is reached only through sessionSmtpPassword and setSessionSmtpPassword.
std::mutex g_passwordMutex;
QString g_password;

// Text of spaces alone counts as blank, so such a font name or letter gets its default too.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

QString settingsPath(const SettingsEnvironment& env)
{
    return QDir(env.dataPath).filePath(settingsFileName());
}

// The trace line is written even when no message function is set, so a load without windows still
// leaves a record.
void say(const SettingsEnvironment& env, const QString& caption, const QString& text)
{
    writeTrace(kProc, text);
    if (env.message)
        env.message(caption, text);
}

// Without a function in the environment, paths are taken relative to the current folder at the
// moment of the call.
QString shorten(const SettingsEnvironment& env, const QString& path)
{
    if (env.shortenPath)
        return env.shortenPath(path);
    return shortenPathToFolder(path, QDir::currentPath());
}

QString picturesFolder(const SettingsEnvironment& env)
{
    return env.picturesFolder ? env.picturesFolder()
                              : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString programsFolder(const SettingsEnvironment& env)
{
    return env.programsFolder ? env.programsFolder() : QStringLiteral("/usr/bin");
}

// Anything but 1 turns off: a damaged flag of 2 or 255 reads as 0, not as 1.
uint8_t oneOrZero(uint8_t v) { return v == 1 ? 1 : 0; }

// Compared as the clock's button compares them: blanks around and case aside.
bool isClockPicture(const QString& picture)
{
    const QString p = picture.trimmed();
    return std::any_of(kClockPictures.begin(), kClockPictures.end(), [&](const char16_t* c) {
        return p.compare(QString::fromUtf16(c), Qt::CaseInsensitive) == 0;
    });
}

// Returns whether the load is an upgrade from a file of an older version.
bool validateSettings(RegistrySettings& r, const SettingsEnvironment& env)
{
    writeTrace(kProc, QStringLiteral("Validate RegistrySettings"));
    // The old version must be read before the next line overwrites it. A group from firstStart
    // already has the current version and so never counts as an upgrade.
    const bool upgrade = r.nVersion == 0 || r.nVersion == 1;
    r.nVersion = kProgramVersion;

    if (!r.playSound.isEmpty())
        r.playSound = shorten(env, r.playSound);
    if (!r.folderApp.isEmpty())
        r.folderApp = shorten(env, r.folderApp);
    // The test for empty comes after the shortening: shortenPathToFolder trims, so a path of
    // blanks comes out empty and takes the default folder.
    r.defaultAppDir = shorten(env, r.defaultAppDir);
    if (r.defaultAppDir.isEmpty())
        r.defaultAppDir = shorten(env, programsFolder(env));
    r.defaultImageDir = shorten(env, r.defaultImageDir);
    if (r.defaultImageDir.isEmpty())
        r.defaultImageDir = shorten(env, picturesFolder(env));

    if (r.daysToPurge <= 0)
        r.daysToPurge = 120;
    if (r.futureDays <= 0)
        r.futureDays = 1;
    r.useDefaultMail = oneOrZero(r.useDefaultMail);
    if (r.myEmailPort == 0)
        r.myEmailPort = 25;
    if (r.smtpSecurity > 3)
        r.smtpSecurity = 0;

    if (blank(r.lNoteFontName))
        r.lNoteFontName = env.systemFont.isEmpty() ? defaultFontName(env.winVersion) : env.systemFont;
    r.lNoteFontStyle = fontStyleWithin(r.lNoteFontStyle);
    // Zero means no size was set and gets 10. This has to come before the clamp, which would turn
    // 0 into the smallest size, 6.
    if (r.lNoteFontSize == 0)
        r.lNoteFontSize = 10;
    r.lNoteFontSize = std::clamp(r.lNoteFontSize, kFontSizeMin, kListFontSizeMax);
    if (blank(r.screenFont))
        r.screenFont = env.systemFont.isEmpty() ? defaultFontName(env.winVersion) : env.systemFont;
    if (!isClockPicture(r.timeFormat))
        r.timeFormat = QString::fromUtf16(kClockPictures[0]);
    // Only the upper end is limited, because a step of 0 or less is a valid way to say none.
    r.timeStep = std::min(r.timeStep, kTimeStepMax);
    r.extraLineHeight = std::clamp(r.extraLineHeight, 0, kExtraLineHeightMax);
    r.sunLong = finiteWithin(r.sunLong, kSunLongitudeMax);
    r.utc = finiteWithin(r.utc, kUtcHoursMax);
    r.sunOffset = std::clamp(r.sunOffset, kSunOffsetMin, 0);
    // The latitude is kept as its text: only a number past the bounds is written anew.
    bool isNumber = false;
    // A text that is no number stays as it is, and so does "52.10", digits and all. "95" becomes
    // "90.000000", and an infinite value becomes "0.000000".
    if (const double lat = r.sunLat.trimmed().toDouble(&isNumber); isNumber && finiteWithin(lat, kSunLatitudeMax) != lat)
        r.sunLat = QString::number(finiteWithin(lat, kSunLatitudeMax), 'f', 6);

    // The password is never in the file: the context gets the one of this run.
    r.authPassword = sessionSmtpPassword();
    writeTrace(kProc, QStringLiteral("RegistrySettings validated"));
    return upgrade;
}

// Repairs the records in place. The upgrade flag comes from validateSettings, so the group must be
// validated first.
void validateDrawers(Settings& s, bool upgrade, const SettingsEnvironment& env)
{
    writeTrace(kProc, QStringLiteral("Validate Nsettings"));
    for (int n = 1; n <= kDrawerCount; ++n) {
        writeTrace(kProc, QStringLiteral("NSettings Count started= ") + QString::number(n));
        if (n > int(s.drawers.size()))
            continue;
        DrawerSettings& d = s.drawers[size_t(n - 1)];
        d.id = n;
        d.hideContact = oneOrZero(d.hideContact);
        // Equal text and back colours would make the entry unreadable. Only the flags are set
        // here; the colours themselves are filled in when regValuesLoad calls setDefaultDrawerLook
        // afterwards. Clearing noTheme also keeps such a drawer from the system-colour step
        // further down.
        if (d.fg == d.bg || upgrade) {
            d.noTheme = 0;
            d.defaultWallpaper = 1;
            d.useDefaultColors = 1;
        }
        // The list holds pointers so that the loop changes the record's own flags and not copies
        // of them.
        for (uint8_t* flag : {&d.hideLog, &d.hideApplications, &d.hideNote, &d.hideImage, &d.logTime,
                              &d.logExpense, &d.logDocument, &d.logPicture})
            *flag = oneOrZero(*flag);
        if (blank(d.unitsAs))
            d.unitsAs = QStringLiteral("T");
        // The desktop's font wins. Without one, the system's version text decides, with Arial as
        // the last choice here, while defaultDrawers ends with Verdana.
        if (blank(d.fontName))
            d.fontName = env.systemFont.isEmpty() ? defaultFontName(env.winVersion, QStringLiteral("Arial")) : env.systemFont;
        d.fontStyle = fontStyleWithin(d.fontStyle);
        if (d.fontSize == 0)
            d.fontSize = 9;
        d.fontSize = std::clamp(d.fontSize, kFontSizeMin, kFontSizeMax);
        if (blank(d.fFontName))
            d.fFontName = QStringLiteral("Courier New");
        d.fFontStyle = fontStyleWithin(d.fFontStyle);
        if (d.fFontSize == 0)
            d.fFontSize = 9;
        d.fFontSize = std::clamp(d.fFontSize, kFontSizeMin, kFontSizeMax);
        d.docDir = shorten(env, d.docDir);
        if (blank(d.logRange))
            d.logRange = QStringLiteral("M");
        d.wallpaper = shorten(env, d.wallpaper);
        d.icon = shorten(env, d.icon);
        d.evalLogDesc = oneOrZero(d.evalLogDesc);
        d.logDesc = d.logDesc.trimmed();
        writeTrace(kProc, QStringLiteral("NSetting Sorten path = ") + QString::number(n));
        d.logDir = shorten(env, d.logDir);
        // The last drawer has no logs, applications or images: these are hidden whatever the file
        // says, as in defaultDrawers.
        if (n == kDrawerCount) {
            d.hideLog = 1;
            d.hideApplications = 1;
            d.hideImage = 1;
        }
        // d refers into s.drawers, so the function called here may change the record but must not
        // resize the vector while it uses d.
        if (d.noTheme == 1) {
            writeTrace(kProc, QStringLiteral("NSetting NoTheme = ") + QString::number(n));
            if (env.resetNoTheme)
                env.resetNoTheme(s, d);
        }
        writeTrace(kProc, QStringLiteral("Nsetting Put finished = ") + QString::number(n));
    }
    writeTrace(kProc, QStringLiteral("Nsettings Validate"));
}

// These records do not pass through validateDrawers, so each field that must not be blank or zero
// needs its value here. The drawer name stays empty.
std::vector<DrawerSettings> defaultDrawers(const SettingsEnvironment& env)
{
    std::vector<DrawerSettings> out;
    for (int n = 1; n <= kDrawerCount; ++n) {
        DrawerSettings d;
        d.id = n;
        applyDrawerColours(d, n);
        d.useDefaultColors = 1;
        d.defaultWallpaper = 1;
        d.defaultIcon = 1;
        // True for the last drawer only; it is stored as 1 or 0 in the three hide flags.
        const bool options = n == kDrawerCount;
        d.hideLog = options;
        d.hideApplications = options;
        d.hideImage = options;
        d.fontName = env.systemFont.isEmpty() ? defaultFontName(env.winVersion) : env.systemFont;
        d.fontStyle = 400;
        d.fontSize = 8;
        d.fFontName = QStringLiteral("Courier New");
        d.fFontStyle = 400;
        d.fFontSize = 10;
        d.unitsAs = QStringLiteral("T");
        out.push_back(d);
    }
    return out;
}

// Keeps what the user had beside the settings file, replacing an older copy:
// a copy, or, for a file that cannot be read (and so not copied), the file
// itself moved aside, so the next save cannot replace it. Returns why neither
// could be done.
QString keepBadFile(const QString& path)
{
    const QString bad = path + QStringLiteral(".bad");
    // QFile::copy does not overwrite an existing file, so an older copy has to go first.
    QFile::remove(bad);
    if (QFile::copy(path, bad))
        return {};
    // A rename needs rights on the folder, not on the file's content, so it can work where the
    // copy failed.
    QFile file(path);
    if (file.rename(bad))
        return {};
    writeTrace(kProc, QStringLiteral("Could not keep a copy as ") + bad);
    return file.errorString();
}

// Writes exactly what it is given; the merging is done by regValuesSave, which also holds the save
// lock during the call.
SaveResult writeSettings(const QString& path, const RegistrySettings& registry,
                         const std::vector<DrawerSettings>& drawers)
{
    const QByteArray bytes = settingsXml(registry, drawers);
    SaveResult result;
    // A file the user made read-only is left as it is (the save replaces the
    // file by a rename, which its mode alone would not stop). A crash or a
    // power cut leaves the old file or the new one, whole.
    const QFileInfo info(path);
    // Two tests, because each misses a case: access() succeeds for root even when the write bit is
    // off, and the write bit can be on for a file that belongs to someone else or lies on a
    // read-only file system. A missing file is not read-only.
    const bool readOnly = info.isFile()
        && (!(info.permissions() & QFileDevice::WriteOwner) || ::access(QFile::encodeName(path).constData(), W_OK) != 0);
    // An empty text means success; any other text is the reason shown to the user.
    QString error = readOnly ? QStringLiteral("the file is read-only") : saveFileDurably(path, bytes);
    if (error.isEmpty()) {
        result.ok = true;
        return result;
    }
    // A full disk is the common cause at exit: the user is told it is the
    // disk, and what the file holds now.
    if (isNoRoomError(error))
        error = QStringLiteral("The disk is full (%1): the settings were not saved. ").arg(error)
            + (info.isFile() ? QStringLiteral("The file keeps the settings saved before.")
                             : QStringLiteral("No settings file was made."));
    // The number is the same for every cause; the real reason is the last part of the text.
    result.error = QStringLiteral("MyXML.Save 1 Error = ") + QString::number(int(QFileDevice::WriteError))
        + QStringLiteral("|") + path + QStringLiteral("|") + error;
    return result;
}

// Records a password the context changed since it took the one of this run.
void keepPassword(Settings& s)
{
    if (s.registry.authPassword != s.base.authPassword) {
        setSessionSmtpPassword(s.registry.authPassword);
        s.base.authPassword = s.registry.authPassword;
    }
}

// The password in the base is kept apart and is not touched here.
void rememberBase(Settings& s, const RegistrySettings& registry, const std::vector<DrawerSettings>& drawers)
{
    s.base.valid = true;
    s.base.registry = registry;
    s.base.drawers = drawers;
}

} // namespace

RegistrySettings RegistrySettings::firstStart()
{
    RegistrySettings r;
    r.useDefaultMail = 0;
    r.nVersion = kProgramVersion;
    r.useDefaultDays = 1;
    return r;
}

// The group and the drawers are judged separately: a damaged group is replaced by first-start
// values while nine readable drawers are still used, and the other way round.
LoadResult regValuesLoad(Settings& s, int mode, const SettingsEnvironment& env)
{
    if (mode == 1) {
        regValuesSave(s, env);
        return LoadResult::Loaded;
    }
    writeTrace(kProc, QStringLiteral("Set XML parameters"));
    const QString path = settingsPath(env);
    // A second load must not replace changes the context has not saved yet.
    if (s.loaded())
        return LoadResult::AlreadyLoaded;

    LoadResult result = LoadResult::Loaded;
    const bool exists = QFile::exists(path);
    bool upgrade = false;
    if (exists) {
        writeTrace(kProc, QStringLiteral("XML Path found"));
        writeTrace(kProc, QStringLiteral("XML Load RegistrySettings"));
        const SettingsFileContent c = readSettingsFile(path, s.registry);
        // Whatever the user had stays on disk.
        const QString notKept = c.ok() ? QString() : keepBadFile(path);
        const QString kept = notKept.isEmpty()
            ? QString(QStringLiteral("the file was kept as \"") + badSettingsFileName() + QStringLiteral("\"."))
            : QString(QStringLiteral("the file could not be kept as \"") + badSettingsFileName()
                      + QStringLiteral("\" (") + notKept + QStringLiteral(")."));
        if (c.groupError != 0) {
            say(env, QString(), QStringLiteral("MyXML.Load 1 Error = ") + QString::number(c.groupError));
            // Nothing usable was read: the group of a first start.
            s.registry = RegistrySettings::firstStart();
        } else {
            s.registry = c.registry;
            writeTrace(kProc, QStringLiteral("RegistrySettings loaded"));
        }
        upgrade = validateSettings(s.registry, env);

        writeTrace(kProc, QStringLiteral("NSettings"));
        if (c.queueError != 0)
            say(env, QString(), QStringLiteral("MyXML.Load 2 Error = ") + QString::number(c.queueError));
        // Either all nine records are taken or none: with eight records in the file, all nine
        // drawers get defaults.
        if (c.queueError == 0 && int(c.drawers.size()) == kDrawerCount) {
            s.drawers = c.drawers;
            validateDrawers(s, upgrade, env);
        } else {
            if (!c.openError.isEmpty())
                say(env, QStringLiteral("Error"),
                    QStringLiteral("The settings file ") + path + QStringLiteral(" cannot be read (") + c.openError
                        + QStringLiteral(").||The default settings are used; ") + kept);
            else
                say(env, QStringLiteral("Error"),
                    QStringLiteral("The settings file holds ") + QString::number(c.drawers.size())
                        + QStringLiteral(" drawer records instead of 9 (read result ") + QString::number(c.queueError)
                        + QStringLiteral(").||The default drawer settings are used; ") + kept);
            s.drawers = defaultDrawers(env);
            result = LoadResult::Defaulted;
        }
        // The base gets the values as read, before any repair. A repaired value therefore differs
        // from it and is written with the next save.
        if (c.ok())
            rememberBase(s, c.registry, c.drawers);
        else
            s.base.valid = false;   // the next save writes everything
        s.base.authPassword = s.registry.authPassword;
    } else {
        writeTrace(kProc, QStringLiteral("RegistrySettings Inited"));
        s.registry = RegistrySettings::firstStart();
        validateSettings(s.registry, env);
        s.drawers = defaultDrawers(env);
        s.base.valid = false;
        s.base.authPassword = s.registry.authPassword;
        result = LoadResult::Created;
    }

    // Needs the drawer records in place, so it comes after every branch above.
    setDefaultDrawerLook(s, 0, true, env.resetNoTheme);

    // Saved last, so the new file already holds the default look. After a load that fell back to
    // defaults nothing is written here; the file waits for the next save.
    if (!exists)
        regValuesSave(s, env);
    return result;
}

SaveResult regValuesSave(Settings& s, const SettingsEnvironment& env)
{
    // Comes before the check of the drawers, so a new password is kept for this run even when the
    // save is refused.
    keepPassword(s);
    s.registry.nVersion = kProgramVersion;
    if (int(s.drawers.size()) != kDrawerCount) {
        // A context that never loaded would write a file without drawers.
        SaveResult r;
        r.error = QStringLiteral("MyXML.Save 2 Error = ") + QString::number(s.drawers.size())
            + QStringLiteral("|The settings were not loaded and are not saved.");
        say(env, QString(), r.error);
        return r;
    }

    const QString path = settingsPath(env);
    // Held from the reading of the file to its replacement; otherwise two contexts could read the
    // same content and the second would undo the first one's changes.
    std::lock_guard lock(g_saveMutex);

    // Starts as the context's full content, which is what gets written when there is no valid
    // base, no file, or a file that cannot be read.
    RegistrySettings outRegistry = s.registry;
    std::vector<DrawerSettings> outDrawers = s.drawers;
    if (s.base.valid && QFile::exists(path)) {
        // Lay the fields this context changed over what the file holds now, so a
        // change another window saved meanwhile stays.
        const SettingsFileContent now = readSettingsFile(path);
        // Example: this window changed timeStep from 0 to 15 and another has saved futureDays as
        // 3. The file's 3 is kept and 15 is laid over it. When both changed the same field, the
        // later save wins.
        if (now.ok()) {
            outRegistry = now.registry;
            for (const auto& f : registryFields())
                if (!fieldEqual(s.registry, s.base.registry, f))
                    copyField(outRegistry, s.registry, f);
            outDrawers = now.drawers;
            for (size_t i = 0; i < outDrawers.size(); ++i)
                for (const auto& f : drawerFields())
                    if (!fieldEqual(s.drawers[i], s.base.drawers[i], f))
                        copyField(outDrawers[i], s.drawers[i], f);
        }
    }
    // Set again because the merge may have brought in an older version number from the file.
    outRegistry.nVersion = kProgramVersion;

    SaveResult r = writeSettings(path, outRegistry, outDrawers);
    if (!r.ok) {
        say(env, QString(), r.error);
        return r;
    }
    // The base becomes this context's own values, not the merged ones. Otherwise a field another
    // window changed would differ from the base, and the next save would put the old value back.
    rememberBase(s, s.registry, s.drawers);
    return r;
}

// s.ns is a copy: changes to it do not reach s.drawers until putNSettings is called.
bool getNSettings(Settings& s, int drawer)
{
    if (drawer < 1 || drawer > int(s.drawers.size()))
        return false;
    s.ns = s.drawers[size_t(drawer - 1)];
    s.settingsDrawer = s.ns.id;
    return true;
}

// The target is settingsDrawer, not the id inside s.ns. Fetching another drawer first replaces the
// buffer, and changes not yet put back are lost.
bool putNSettings(Settings& s)
{
    if (s.settingsDrawer < 1 || s.settingsDrawer > int(s.drawers.size()))
        return false;
    s.drawers[size_t(s.settingsDrawer - 1)] = s.ns;
    return true;
}

QString programCaption(int32_t version)
{
    // Dividing by 100.0 keeps the decimals: 180 gives 1.80, where a whole-number division would
    // give 1.
    return QStringLiteral("Kestrelon ") + QString::number(version / 100.0, 'f', 2);
}

QString defaultFontName(const QString& winVersion, const QString& lastChoice)
{
    // Upper case makes the search ignore case. "Linux" matches none of the names and gets
    // lastChoice.
    const QString v = winVersion.toUpper();
    if (v.contains(QLatin1String("WINVISTA")))
        return QStringLiteral("Segoe UI");
    if (v.contains(QLatin1String("WIN XP")))
        return QStringLiteral("Tahoma");
    if (v.contains(QLatin1String("WIN 7")))
        return QStringLiteral("Segoe UI");
    return lastChoice;
}

QString filenameOnly(const QString& name)
{
    const QString t = name.trimmed();
    QString out;
    if (t.startsWith(QLatin1Char('~'))) {
        out = t.mid(1);
    } else {
        // The later of the two separators counts, so mixed paths work: "a\b/c.txt" gives "c.txt".
        // A missing separator is -1, and "docs/" is returned whole because nothing follows the
        // cut.
        const qsizetype cut = std::max(t.lastIndexOf(QLatin1Char('\\')), t.lastIndexOf(QLatin1Char('/')));
        out = (cut < 0 || cut == t.size() - 1) ? t : t.mid(cut + 1);
    }
    return out.trimmed().left(255);
}

QString shortenPathToFolder(const QString& path, const QString& folder)
{
    const QString p = path.trimmed();
    // Relative paths come back merely trimmed, so shortening an already shortened path changes
    // nothing.
    if (p.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(p))
        return p;
    const QString cur = QDir::cleanPath(folder);
    if (p == cur || p == cur + QLatin1Char('/'))
        return QStringLiteral("./");
    // The closing slash keeps a neighbour apart: with the folder "/home/docs", "/home/docs2/a.txt"
    // is not inside it. The root folder already ends in a slash and gets no second one.
    const QString prefix = cur.endsWith(QLatin1Char('/')) ? cur : cur + QLatin1Char('/');
    if (p.startsWith(prefix))
        return QStringLiteral("./") + p.mid(prefix.size());
    return p;
}

// Returns a copy taken under the lock, so the caller's text stays the same when another context
// sets a new password.
QString sessionSmtpPassword()
{
    std::lock_guard lock(g_passwordMutex);
    return g_password;
}

void setSessionSmtpPassword(const QString& password)
{
    std::lock_guard lock(g_passwordMutex);
    g_password = password;
}

} // namespace kn
