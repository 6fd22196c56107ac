// Every command of the main window, run as a user runs it on a world of N
// entries and on one of 10 N, counting the SQLite machine's steps it costs:
// in all, and in the longest stretch between two returns to the event loop.
// A command whose work grows with the data fails, unless it runs in slices
// (the list below says which), and then each slice must stay bounded. A
// command that is not in the list fails too: a new button joins it.
#include "app/programwiring.h"
#include "core/dictionary/storage.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/ui/desktoplauncher.h"
#include "drawers/reminders/ui/reminderssound.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/tagsets.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/viewerstarts.h"
#include "platform/clock.h"
#include "platform/daynumber.h"
#include "platform/sqlite.h"
#include "support/bulksql.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMetaMethod>
#include <QTabBar>
#include <QScopeGuard>
#include <QThread>
#include <QTableWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

// QtCore's hooks for tools that follow every object (a debugger's helpers):
// the entries at 3 and 4 are called as each QObject is made and as it goes.
extern quintptr qtHookData[];

using namespace kn;
using ktest::q;
using ktest::runSql;

namespace {

// ---- The work counted ----------------------------------------------------------

// SQLite calls the handler every g_stepUnit steps of its machine (each
// statement's steps run on from its last run: a count of statements shorter
// than the unit is exact only to a unit a statement).
int g_stepUnit = 100;
// Past this many steps in one command the statement under way is stopped:
// a command that grew this far has failed already, and CI need not wait for it.
constexpr int64_t kStepCap = 40'000'000;

struct Work {
    int64_t steps = 0;       // in all on the window's thread, since the command began
    int64_t longest = 0;     // the longest stretch between two returns to the event loop
    int64_t stretchStart = 0;
    bool capped = false;
};
Work g_work;
int g_depth = 0;
// Steps of the connections a long write opens on a thread of its own (a
// delete): the command's work, but no stretch of the window's.
std::atomic<int64_t> g_awaySteps{0};
std::atomic<bool> g_awayCapped{false};

int countSteps(void*)
{
    g_work.steps += g_stepUnit;
    if (g_work.steps + g_awaySteps > kStepCap) {
        g_work.capped = true;
        return 1;
    }
    return 0;
}

int countAwaySteps(void*)
{
    if ((g_awaySteps += g_stepUnit) + g_work.steps > kStepCap) {
        g_awayCapped = true;
        return 1;
    }
    return 0;
}

void countAwayWriter(SqlDatabase& db) { sqlite3_progress_handler(db.handle(), g_stepUnit, &countAwaySteps, nullptr); }

void endStretch()
{
    g_work.longest = std::max(g_work.longest, g_work.steps - g_work.stretchStart);
    g_work.stretchStart = g_work.steps;
}

// Every event the loop hands out is one stretch of work; events sent from
// inside it belong to the same stretch.
class CountingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        // Threads of their own (Qt's and the mail's) are no stretch of the window's.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, e);
        if (g_depth++ == 0)
            g_work.stretchStart = g_work.steps;
        const bool r = QApplication::notify(receiver, e);
        if (--g_depth == 0)
            endStretch();
        return r;
    }
};

// Links and programs are not started for real.
class QuietLauncher final : public Launcher {
public:
    bool startProgram(const QString&, const QStringList&) override { return true; }
    bool openUrl(const QUrl&) override { return true; }
};

// ---- What the program holds ----------------------------------------------------

// Every QObject alive, followed through QtCore's hooks from the start of main:
// those without a parent (each drawer's list model) count too.
struct LiveObjects {
    std::recursive_mutex mutex;
    std::unordered_set<QObject*> objects;
};
// Never destroyed: objects go after main returns too.
LiveObjects& liveObjects()
{
    static auto* live = new LiveObjects;
    return *live;
}
void objectMade(QObject* o)
{
    std::lock_guard lock(liveObjects().mutex);
    liveObjects().objects.insert(o);
}
void objectGone(QObject* o)
{
    std::lock_guard lock(liveObjects().mutex);
    liveObjects().objects.erase(o);
}
enum HookIndex { HookDataSize = 1, HookQtVersion = 2, HookAddQObject = 3, HookRemoveQObject = 4 };
bool g_followed = false;
// Where the hooks are not as this build of QtCore has them, the objects under
// the application and under every top-level window are counted instead.
void followObjects()
{
    if (qtHookData[HookDataSize] <= HookRemoveQObject || qtHookData[HookQtVersion] >> 16 != QT_VERSION_MAJOR
        || qtHookData[HookAddQObject] || qtHookData[HookRemoveQObject])
        return;
    qtHookData[HookAddQObject] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[HookRemoveQObject] = reinterpret_cast<quintptr>(&objectGone);
    g_followed = true;
}

// What the program holds between two uses of a command, once the deletes it
// asked for are done: its objects by class, their connections by the sending
// class and signal, its top-level windows, the statements prepared on the
// window's connection (kept by their text: one with a value in its text
// would add one a use) and its open files.
struct Held {
    std::map<std::string, int> objects;
    std::map<std::string, int> connections;
    int topLevels = 0;
    int statements = 0;
    int files = 0;
};

Held held(SqlDatabase& db)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    struct Peek : QObject {
        using QObject::isSignalConnected;
        using QObject::receivers;
    };
    Held h;
    h.topLevels = int(QApplication::topLevelWidgets().size());
    for (sqlite3_stmt* st = sqlite3_next_stmt(db.handle(), nullptr); st; st = sqlite3_next_stmt(db.handle(), st))
        ++h.statements;
    h.files = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
    // Held while they are counted: an object going on another thread waits.
    std::lock_guard lock(liveObjects().mutex);
    std::vector<QObject*> all;
    if (g_followed) {
        all.assign(liveObjects().objects.begin(), liveObjects().objects.end());
    } else {
        all = {qApp};
        for (QObject* o : qApp->findChildren<QObject*>())
            all.push_back(o);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            all.push_back(w);
            for (QObject* o : w->findChildren<QObject*>())
                all.push_back(o);
        }
    }
    for (QObject* o : all) {
        const QMetaObject* mo = o->metaObject();
        ++h.objects[mo->className()];
        auto* peek = static_cast<Peek*>(o);
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            // A signal's shorter forms (destroyed() of destroyed(QObject*)) share its connections.
            if (m.methodType() != QMetaMethod::Signal || (m.attributes() & QMetaMethod::Cloned) || !peek->isSignalConnected(m))
                continue;
            h.connections[std::string(mo->className()) + "::" + m.name().toStdString()] +=
                peek->receivers(QByteArray("2" + m.methodSignature()).constData());
        }
    }
    return h;
}

int total(const std::map<std::string, int>& counts)
{
    int n = 0;
    for (const auto& [name, count] : counts)
        n += count;
    return n;
}

// The names whose counts differ from a to b, as "QItemSelectionModel +10".
std::string differing(const std::map<std::string, int>& a, const std::map<std::string, int>& b)
{
    std::map<std::string, int> change;
    for (const auto& [name, count] : b)
        change[name] += count;
    for (const auto& [name, count] : a)
        change[name] -= count;
    std::string out;
    for (const auto& [name, d] : change)
        if (d != 0)
            out += (out.empty() ? "" : ", ") + name + (d > 0 ? " +" : " ") + std::to_string(d);
    return out;
}

// ---- The worlds -------------------------------------------------------------------

// A world of n entries: n notes, 0.6 n contacts, 0.2 n dates, 2 n logs on 50
// days (a larger world's days hold more logs), and the first note of the list,
// in a category of its own, with 500 logs of its own on those days in either
// world (its delete must cost the same however full its days are); half the
// contacts flagged.
constexpr int kNoteLogs = 500;
constexpr int kLogDays = 50;
struct World {
    int n;
    ktest::TempDataDir dir;
};

// Runs an insert over c(i) for i from 0 to count - 1, a thousand rows to a
// statement, so that no statement's journal grows large.
bool insertRows(SqlDatabase& db, int64_t count, const QString& insert, std::vector<SqlValue> args = {})
{
    const QString sql = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT ? UNION ALL SELECT i+1 FROM c WHERE i < ?-1) ") + insert;
    args.insert(args.begin(), {SqlValue{}, SqlValue{}});
    for (int64_t from = 0; from < count; from += 1000) {
        args[0] = from;
        args[1] = std::min(count, from + 1000);
        if (!runSql(db, sql, args)) {
            ADD_FAILURE() << "the world: " << db.errorText().toStdString();
            return false;
        }
    }
    return true;
}

bool makeWorld(const QString& dir, int n)
{
    Storage storage;
    if (!storage.open(dir))
        return false;
    SqlDatabase& db = storage.db();
    for (const char* s : {"notes", "logfile"})
        db.exec(QStringLiteral("PRAGMA %1.synchronous=OFF").arg(QLatin1String(s)));
    const int first = dayNumberFromDate(QDate(2023, 1, 1));
    // Each statement is a transaction of its own: a statement inside a larger
    // one keeps a journal of its own, which the storage holds small.
    bool ok = runSql(db, QStringLiteral("INSERT INTO notes.Notes(NDate, NName, NNote) VALUES(3, 'AAA many logs', CAST('Its logs' AS BLOB))"));
    ok = ok && insertRows(db, n - 1, QStringLiteral("INSERT INTO notes.Notes(NDate, NName, NNote) SELECT 3, "
                                                    "char(66+(i*7)%25) || printf(' entry %07d', i), CAST('Some text' AS BLOB) FROM c"));
    ok = ok && insertRows(db, n * 6 / 10, QStringLiteral("INSERT INTO notes.Notes(NDate, NName, FirstName, LastName, Address1, City, STATE, ZIP) "
                                                         "SELECT 2, char(65+(i*11)%26) || printf(' contact %07d', i), 'Ann', printf('Contact %d', i), "
                                                         "printf('%d Main Street', i%900+1), 'Springfield', 'IL', '62701' FROM c"));
    // Two dates a day around the working date: a larger world holds more days, not fuller ones.
    const int days = std::max(1, n / 10);
    ok = ok && insertRows(db, n / 5, QStringLiteral("INSERT INTO notes.Notes(NDate, TIME, NName) SELECT ?+i%?, (i%48)*180000+1, "
                                                    "printf('Appointment %d', i) FROM c"),
                          {int64_t(dayNumberFromDate(QDate(2024, 3, 13)) - days / 2), int64_t(days)});
    // The first note and every contact have links, a picture and numbers, so
    // that the buttons for them show.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString pictureFile = QDir(dir).filePath(QStringLiteral("picture.png"));
    ok = ok && picture.save(pictureFile);
    ok = ok && runSql(db, QStringLiteral("UPDATE notes.Notes SET FOLDERNAME = ?1, DocumentName = ?2, Internet = 'example.com', "
                                       "AppName = '/bin/true', IMAGENAME = ?3 WHERE SysID = 1"),
                    {dir, pictureFile, pictureFile});
    ok = ok && runSql(db, QStringLiteral("UPDATE notes.Notes SET EMail = 'ann@example.com', PhoneNumber = '555 0101', "
                                       "PhoneNumber2 = '555 0102', CellNumber = '555 0103', IMAGENAME = ?1 WHERE NDate = 2"),
                    {pictureFile});
    // The first note has a category of its own, which no other log's entry has.
    ok = ok && runSql(db, QStringLiteral("INSERT INTO category.CategoriesDisk(SYSID, CATEGORYTYPE, DECRIPTION, HIDDEN) "
                                         "VALUES(101, 3, 'Its category', 0)"));
    ok = ok && runSql(db, QStringLiteral("UPDATE notes.Notes SET Category = 101 WHERE SysID = 1"));
    // The logs go in through the log file's own triggers, which keep the totals.
    ok = ok && insertRows(db, n * 2, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                                    "ELAPSEDTIME, EXPENSE, Description) SELECT 2+i%?, 3, i%2, ?+i%?, 1000+i, 150, 1050, "
                                                    "printf('Log %d', i%97) FROM c"),
                          {int64_t(n - 1), int64_t(first), int64_t(kLogDays)});
    // The first note's logs: as many in either world, ten a day on the same
    // days, with the lowest readings of the file, rising with their dates (as
    // a meter's); the highest reading of its category on a day is one of them.
    ok = ok && insertRows(db, kNoteLogs, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                                        "ELAPSEDTIME, EXPENSE, Description) SELECT 1, 3, 0, ?+i*?/?, 1+i, 60, 0, "
                                                        "printf('Its log %d', i) FROM c"),
                          {int64_t(first), int64_t(kLogDays), int64_t(kNoteLogs)});
    return ok;
}

// ---- The commands -------------------------------------------------------------------

// How a command grows with the data by its nature.
enum class Kind {
    Bounded,   // its work does not grow with the data
    Sliced,    // its work grows, in slices that each stay bounded
};

struct Session;

struct Command {
    const char* name;      // the control's name, or "tray:" and the menu item's
    int drawer;            // the drawer it is run in
    Kind kind;
    std::function<void(Session&)> run;   // empty: the control is clicked
    const char* why = "";  // why it is sliced
    std::function<void(Session&)> check = {};   // after the command: that it did its work
    std::function<void(Session&)> flags = {};   // the flags it starts from; empty: half the contacts
    // A fault known today and being mended: the command's growth is shown,
    // not failed, while this says why; once it no longer grows, the mark fails.
    const char* knownFault = nullptr;
    // Its work runs on a thread of its own while the window waits: it must
    // be done there, not on the window's thread.
    bool away = false;
};

struct Measured {
    int64_t steps = 0;     // in all, on the window's thread and off it
    int64_t longest = 0;   // the longest stretch of the window's thread
    bool capped = false;
    int64_t away = 0;      // of the steps, those off the window's thread
};

// The program on one world, its main window wired as the program wires it.
struct Session {
    explicit Session(const QString& dir)
    {
        appPaths().dataPath = dir;
        appPaths().iniPath = QDir(dir).filePath(q("Kestrelon.ini"));
        opened = program.openData(dir);
        if (!opened)
            return;
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        loadSettings(*ctx);
        window = std::make_unique<MainWindow>(*ctx, wireProgram(program, sound));
        window->start();
        window->resize(980, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        ktest::settle();
        sqlite3_progress_handler(program.storage().db().handle(), g_stepUnit, &countSteps, nullptr);
        Storage::setWriterOpened(&countAwayWriter);
    }
    ~Session()
    {
        if (!opened)
            return;
        sqlite3_progress_handler(program.storage().db().handle(), 0, nullptr, nullptr);
        Storage::setWriterOpened(nullptr);
        closeOthers();
        window.reset();
        ktest::settle();
        program.contexts().end(ctx);
        tagManager().freeAllTags();
    }
    QAbstractButton* button(const QString& name) { return qobject_cast<QAbstractButton*>(window->control(name)); }
    // Closes every window but the main window, a few passes.
    void closeOthers()
    {
        for (int pass = 0; pass < 3; ++pass) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != window.get() && w->isVisible())
                    w->close();
            ktest::settle();
        }
    }
    int64_t count(const QString& sql)
    {
        SqlStatement* st = program.storage().db().prepare(sql);
        st->bind({});
        const int64_t n = st->step() == 1 ? st->columnInt(0) : -1;
        st->reset();
        return n;
    }
    // Only the last contact of the list flagged, the farthest from the top.
    void flagTheLastContact()
    {
        tagManager().freeTags(kMainTagTable);
        const int64_t last = count(q("SELECT SysID FROM notes.Notes WHERE NDate = 2 ORDER BY NName DESC LIMIT 1"));
        tagManager().setTags(kMainTagTable, {int32_t(last)});
    }
    // The contacts: half of them flagged.
    void flagHalfTheContacts()
    {
        std::vector<int32_t> ids;
        SqlStatement* st = program.storage().db().prepare(q("SELECT SysID FROM notes.Notes WHERE NDate = 2 AND SysID % 2 = 0"));
        st->bind({});
        while (st->step() == 1)
            ids.push_back(int32_t(st->columnInt(0)));
        st->reset();
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, ids);
    }
    // Lets the command's slices and queued work run until none is left (the
    // viewers of the flagged entries open one after the other).
    void finish()
    {
        QElapsedTimer t;
        t.start();
        while ((listTagRunGoing(window.get()) || program.storage().writeAwayRunning() || viewerRunActive(*ctx))
               && t.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ktest::settle();
    }
    Measured measure(const Command& c)
    {
        window->selectDrawer(c.drawer);
        ktest::settle();
        window->selectRow(0);
        ktest::settle();
        // A drawer switch clears the flags: they are set once the drawer shows.
        if (c.flags)
            c.flags(*this);
        else
            flagHalfTheContacts();
        window->refreshDisplay();
        ktest::settle();
        g_work = Work{};
        g_awaySteps = 0;
        g_awayCapped = false;
        QAbstractButton* b = button(q(c.name));
        if (b && (!b->isEnabled() || !b->isVisible()))
            ADD_FAILURE() << c.name << " cannot be used in drawer " << c.drawer;
        // The command itself is one stretch, as a click the loop hands out is.
        ++g_depth;
        if (c.run)
            c.run(*this);
        else if (b)
            b->click();
        --g_depth;
        endStretch();
        finish();
        Measured m{g_work.steps + g_awaySteps, g_work.longest, g_work.capped || g_awayCapped, g_awaySteps};
        g_work = Work{};
        g_awaySteps = 0;
        if (c.check && !m.capped)
            c.check(*this);
        closeOthers();
        return m;
    }

    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    ReminderSoundPlayer sound;
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> window;
    bool opened = false;
};

// The tag-list browse, once it is up; its list of saved tags is chosen.
void chooseTagList(Session& s)
{
    ktest::settle();
    auto* d = s.window->findChild<QDialog*>(q("ST::SelectTagSet"));
    if (!d) {
        ADD_FAILURE() << "the tag lists did not open";
        return;
    }
    if (auto* t = d->findChild<QTableWidget*>(q("LIST")); t && t->rowCount() > 0)
        t->selectRow(0);
    if (auto* b = d->findChild<QAbstractButton*>(q("SELECT")))
        b->click();
}

QAction* trayItem(Session& s, const char* name)
{
    if (auto* menu = s.window->findChild<QMenu*>(q("TrayMenu")))
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
    return nullptr;
}

std::function<void(Session&)> tray(const char* item)
{
    return [item](Session& s) {
        if (QAction* a = trayItem(s, item))
            a->trigger();
    };
}

// Every command of the main window. Drawers: 2 contacts, 3 the first note
// drawer, 8 the appointments.
const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        // The toolbar: windows of their own, and the drawers.
        {"CONFIG", 3, Kind::Bounded},
        {"BLANKNOTE", 3, Kind::Bounded},
        {"COMPUTE", 3, Kind::Bounded},
        {"PRINT", 2, Kind::Bounded},
        {"LOGBUTTON", 3, Kind::Bounded},
        {"IMPORTEXPORT", 2, Kind::Bounded},
        {"APPOINTMENTS", 3, Kind::Bounded},
        {"PHONE", 3, Kind::Bounded},
        {"RED", 2, Kind::Bounded},
        {"ORANGE", 3, Kind::Bounded},
        {"BLACK", 3, Kind::Bounded},
        {"GREEN", 3, Kind::Bounded},
        {"BLUE", 3, Kind::Bounded},
        {"PURPLE", 3, Kind::Bounded},
        {"SHOWTHREADS", 3, Kind::Bounded},
        {"HELP", 3, Kind::Bounded},
        // The month grid and the date range.
        {"YEARMINUS", 8, Kind::Bounded},
        {"MONTHMINUS", 8, Kind::Bounded},
        {"GOTODAY", 8, Kind::Bounded},
        {"MONTHPLUS", 8, Kind::Bounded},
        {"YEARPLUS", 8, Kind::Bounded},
        {"DATERANGE:RADIO1", 8, Kind::Bounded},
        {"DATERANGE:RADIO2", 8, Kind::Bounded},
        {"DATERANGE:RADIO3", 8, Kind::Bounded},
        {"DATERANGE:RADIO4", 8, Kind::Bounded},
        {"DAYVIEW:BUTTON", 8, Kind::Bounded},
        {"ADJAPPOINTMENT", 8, Kind::Bounded},
        {"TIMEBUTTON", 8, Kind::Bounded},
        // The category filter.
        {"CALLLOOKUP", 3, Kind::Bounded},
        // Flags.
        {"TAGONE", 2, Kind::Bounded},
        {"UNTAGONE", 2, Kind::Bounded},
        {"FLIPONE", 2, Kind::Bounded},
        {"PREVTAG", 2, Kind::Sliced, {}, "walks the list to the flag before"},
        {"NEXTTAG", 2, Kind::Sliced, {}, "walks the list to the next flag", {}, [](Session& s) { s.flagTheLastContact(); }},
        {"TAGALL", 2, Kind::Sliced, {}, "flags every entry of the list"},
        {"UNTAGALL", 2, Kind::Bounded},
        {"FLIPALL", 2, Kind::Sliced, {}, "flips every entry of the list"},
        // The entry's buttons.
        {"INSERT", 3, Kind::Bounded},
        {"CHANGE", 3, Kind::Bounded},
        {"FOLDER", 3, Kind::Bounded},
        {"SHELLEXECUTE", 3, Kind::Bounded},
        {"INTERNET", 3, Kind::Bounded},
        {"APPNAME", 3, Kind::Bounded},
        {"SENDEMAIL", 2, Kind::Bounded},
        {"SETAPPOINTMENT", 3, Kind::Bounded},
        {"IMAGE", 3, Kind::Bounded},
        {"POSTIT", 3, Kind::Bounded},
        {"COPYIMAGE", 3, Kind::Bounded},
        {"MAPQUEST", 2, Kind::Bounded},
        {"SKYPE:B1", 2, Kind::Bounded},
        {"SKYPE:B2", 2, Kind::Bounded},
        {"SKYPE:B3", 2, Kind::Bounded},
        {"ADDLOG", 3, Kind::Bounded},
        {"MOVE", 2, Kind::Bounded},
        {"SAVETAGS", 2, Kind::Sliced, [](Session& s) { s.button(q("SAVETAGS"))->click(); chooseTagList(s); }, "saves the flags a batch at a time",
         [](Session& s) {
             const auto sets = tagSetsOf(*s.ctx, 2);
             EXPECT_TRUE(!sets.empty() && sets[0].count == tagManager().tagCount(kMainTagTable)) << "the flags were not saved";
         },
         {}},
        // The list saved just before, loaded back.
        {"LOADTAGS", 2, Kind::Sliced, [](Session& s) { s.button(q("LOADTAGS"))->click(); chooseTagList(s); }, "flags the saved ids a step at a time"},
        // The delete of the first note, which has a quarter of n logs: it goes
        // last but one, as it changes the world.
        {"DELETE", 3, Kind::Bounded, {}, "",
         [](Session& s) { EXPECT_EQ(s.count(q("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID = 1")), 0) << "the note's logs are left"; },
         // With flags the button deletes the flagged entries instead.
         [](Session&) { tagManager().freeTags(kMainTagTable); }, nullptr, true},
        // The window's timer: the reminder check every 20 seconds, and the full
        // pass that reads the reminders again (11 hours on, or a new day).
        {"timer:check", 3, Kind::Bounded, [](Session& s) {
             s.clock.set(s.clock.now().addSecs(21));
             s.window->tick();
         }},
        {"timer:full pass", 3, Kind::Bounded, [](Session& s) {
             s.clock.set(s.clock.now().addSecs(11 * 3600 + 7 * 60));
             s.window->tick();
         }},
        // The tray menu.
        {"tray:ShowMainHelp", 3, Kind::Bounded, tray("ShowMainHelp")},
        {"tray:ShowCalculator", 3, Kind::Bounded, tray("ShowCalculator")},
        {"tray:PinBlankNote", 3, Kind::Bounded, tray("PinBlankNote")},
        {"tray:ShowSelected", 3, Kind::Bounded, tray("ShowSelected")},
        {"tray:HideSelected", 3, Kind::Bounded, [](Session& s) { tray("HideSelected")(s); s.window->show(); }},
    };
    return list;
}

// Controls that start no work of the program's: they change what the window
// shows only, or end the program.
const std::set<QString>& notCommands()
{
    static const std::set<QString> names = {
        q("tray:CloseSelected"),   // ends the program
        // Not run on these worlds yet: the sun times need a place set in the
        // options, and the filter's removal a category filter chosen first.
        q("SUNRISE"),
        q("CLEARFILTER"),
    };
    return names;
}

// What a command costs at n and at 10 n.
struct Costs {
    Measured small, large;
};

// ---- The test -------------------------------------------------------------------------

class EveryAction : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setLauncher(&launcher);
        // Every question is answered as a user who goes on answers it.
        setMessageHook([](const MessageRequest& r) {
            // A numeric buttons argument holds the buttons' bits.
            bool numeric = false;
            const int bits = r.buttons.toInt(&numeric);
            return numeric && (bits & MessageButton::Yes) ? MessageButton::Yes : r.defaultButton;
        });
    }
    static void TearDownTestSuite()
    {
        setMessageHook({});
        setLauncher(nullptr);
    }
    static std::map<std::string, Measured> runAll(int n, bool* made)
    {
        std::map<std::string, Measured> out;
        World world{n, {}};
        *made = makeWorld(world.dir.path(), n);
        if (!*made)
            return out;
        Session s(world.dir.path());
        if (!s.opened) {
            *made = false;
            return out;
        }
        addTagSet(*s.ctx, 2, q("Saved flags"), dayNumberFromDate(QDate(2024, 3, 13)));
        for (const Command& c : commands())
            out[c.name] = s.measure(c);
        return out;
    }
    static QuietLauncher launcher;
};
QuietLauncher EveryAction::launcher;

TEST_F(EveryAction, NoCommandsWorkGrowsWithTheDataButInSlicesThatStayBounded)
{
    // n: 1,000 entries, or KTEST_EVERYACTION_N (a larger pair shows more, slower).
    const int kSmall = qEnvironmentVariableIntValue("KTEST_EVERYACTION_N") > 0 ? qEnvironmentVariableIntValue("KTEST_EVERYACTION_N") : 1000;
    bool made = false;
    const auto small = runAll(kSmall, &made);
    ASSERT_TRUE(made) << "the world of " << kSmall << " could not be made";
    const auto large = runAll(10 * kSmall, &made);
    ASSERT_TRUE(made) << "the world of " << 10 * kSmall << " could not be made";
    // Work that grows with the data grows about ten times from n to 10 n; an
    // index's lookups grow by a few steps. Three times and some room is the line.
    const auto grows = [](int64_t a, int64_t b) { return b > 3 * a + 20'000; };
    // A slice may read what one statement reads of a list of 10 n entries.
    constexpr int64_t kSliceFloor = 250'000;
    for (const Command& c : commands()) {
        const Measured& a = small.at(c.name);
        const Measured& b = large.at(c.name);
        std::printf("%-22s %-8s steps %10lld -> %10lld%s, longest stretch %10lld -> %10lld", c.name,
                    c.kind == Kind::Sliced ? "sliced" : "bounded", (long long)a.steps, (long long)b.steps,
                    b.capped ? " (stopped)" : "", (long long)a.longest, (long long)b.longest);
        if (a.away || b.away)
            std::printf(", off the window's thread %lld -> %lld", (long long)a.away, (long long)b.away);
        std::printf("\n");
        const bool workGrows = c.kind == Kind::Bounded && (grows(a.steps, b.steps) || b.capped);
        const bool holdGrows = (grows(a.longest, b.longest) && b.longest > kSliceFloor) || b.capped;
        if (c.knownFault) {
            if (workGrows || holdGrows)
                std::printf("%-22s known fault: %s\n", c.name, c.knownFault);
            else
                ADD_FAILURE() << c.name << " no longer grows with the data: remove its mark (\"" << c.knownFault << "\")";
            continue;
        }
        if (c.away) {
            EXPECT_TRUE(a.away > a.steps / 2 && b.away > b.steps / 2)
                << c.name << ": its work is to run off the window's thread (" << b.away << " of " << b.steps << " steps there)";
        }
        EXPECT_FALSE(workGrows) << c.name << ": its work grows with the data (" << a.steps << " steps at " << kSmall
                                << " entries, " << b.steps << (b.capped ? " and stopped" : "") << " at " << 10 * kSmall << ")";
        EXPECT_FALSE(holdGrows) << c.name << ": the window is held for work that grows with the data (" << a.longest
                                << " steps at " << kSmall << " entries, " << b.longest << " at " << 10 * kSmall << ")";
    }
}

// Every command run again and again on one small world, as a user uses the
// same button all day: what a use leaves behind must not grow with the uses.
// After its second use (the first may make what is kept for good: a window
// hidden to be shown again, a drawer's list model, a statement prepared) and
// after a later one the program must hold as much: its objects alive and
// their connections, its top-level windows, the statements prepared on the
// window's connection and the open files; and that use's SQLite steps must
// be as many. Each use ends with the windows it opened closed again. A
// command that makes data each time (a log, a saved tag list, an entry
// deleted) changes what the next use reads, not what the program holds: its
// windows' objects and connections stay as they were, and its steps may move
// by what reading a few rows more or less costs (the line below), not by a
// use. Not counted: memory held outside objects (Qt's caches of pictures and
// glyphs fill over many uses up to their bounds, so the heap's size is no
// measure of a use).
TEST_F(EveryAction, NoCommandLeavesBehindWhatGrowsWithItsUse)
{
    constexpr int kUses = 10;
    constexpr int kEntries = 50;
    // Every step counted: a statement of a few steps run once more shows.
    g_stepUnit = 1;
    const auto restoreUnit = qScopeGuard([] { g_stepUnit = 100; });
    World world{kEntries, {}};
    ASSERT_TRUE(makeWorld(world.dir.path(), kEntries));
    Session s(world.dir.path());
    ASSERT_TRUE(s.opened);
    addTagSet(*s.ctx, 2, q("Saved flags"), dayNumberFromDate(QDate(2024, 3, 13)));
    SqlDatabase& db = s.program.storage().db();
    // Steps that grow by more than a tenth and a few statements' worth from
    // one use to a later one grow with the uses.
    const auto grows = [](int64_t a, int64_t b) { return b > a + a / 10 + 100; };
    const std::string uses = " from its use 2 to its use " + std::to_string(kUses);
    for (const Command& c : commands()) {
        Measured second, last;
        Held afterSecond, afterLast;
        QStringList leftOpen;
        for (int use = 1; use <= kUses; ++use) {
            const Measured m = s.measure(c);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != s.window.get() && w->isVisible() && !leftOpen.contains(w->objectName()))
                    leftOpen << w->objectName();
            if (use == 2) {
                second = m;
                afterSecond = held(db);
            } else if (use == kUses) {
                last = m;
                afterLast = held(db);
            }
        }
        std::printf("%s%-22s steps %6lld -> %6lld, objects %4d -> %4d, connections %4d -> %4d, windows %d -> %d, "
                    "statements %d -> %d, files %d -> %d\n",
                    g_followed ? "" : "(walked) ", c.name, (long long)second.steps, (long long)last.steps,
                    total(afterSecond.objects), total(afterLast.objects), total(afterSecond.connections),
                    total(afterLast.connections), afterSecond.topLevels, afterLast.topLevels, afterSecond.statements,
                    afterLast.statements, afterSecond.files, afterLast.files);
        EXPECT_TRUE(leftOpen.isEmpty()) << c.name << ": windows left open after a use: " << leftOpen.join(u", ").toStdString();
        EXPECT_LE(total(afterLast.objects), total(afterSecond.objects))
            << c.name << ": the objects alive grow with its uses" << uses << ": " << differing(afterSecond.objects, afterLast.objects);
        EXPECT_LE(total(afterLast.connections), total(afterSecond.connections))
            << c.name << ": the connections grow with its uses" << uses << ": "
            << differing(afterSecond.connections, afterLast.connections);
        EXPECT_LE(afterLast.topLevels, afterSecond.topLevels)
            << c.name << ": the top-level windows grow with its uses" << uses << ": " << afterSecond.topLevels << " -> "
            << afterLast.topLevels;
        EXPECT_LE(afterLast.statements, afterSecond.statements)
            << c.name << ": the statements prepared grow with its uses" << uses << ": " << afterSecond.statements << " -> "
            << afterLast.statements;
        EXPECT_LE(afterLast.files, afterSecond.files)
            << c.name << ": the open files grow with its uses" << uses << ": " << afterSecond.files << " -> " << afterLast.files;
        EXPECT_FALSE(grows(second.steps, last.steps) || last.capped)
            << c.name << ": its work grows with its uses" << uses << ": " << second.steps << " -> " << last.steps << " steps";
    }
}

// Every button of the main window and every item of its tray menu is in the list.
TEST_F(EveryAction, EveryCommandOfTheMainWindowIsInTheList)
{
    World world{50, {}};
    ASSERT_TRUE(makeWorld(world.dir.path(), 50));
    Session s(world.dir.path());
    ASSERT_TRUE(s.opened);
    std::set<QString> listed(notCommands());
    for (const Command& c : commands())
        listed.insert(q(c.name));
    QStringList missing;
    for (QAbstractButton* b : s.window->findChildren<QAbstractButton*>()) {
        // The letter tabs' scroll arrows only scroll the tabs.
        if (b->window() != s.window.get() || b->objectName().isEmpty()
            || qobject_cast<QTabBar*>(b->parentWidget()))
            continue;
        if (!listed.count(b->objectName()))
            missing << b->objectName();
    }
    if (auto* menu = s.window->findChild<QMenu*>(q("TrayMenu")))
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !listed.count(q("tray:") + a->objectName()))
                missing << q("tray:") + a->objectName();
    EXPECT_TRUE(missing.isEmpty()) << "commands not in the list of every action: " << missing.join(u", ").toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    followObjects();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CountingApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
