// Every command of the main window, and every command of the windows it
// opens (their OK, Select, Export, Import, Purge, Delete ...), run as a user
// runs it on a world of N entries and on one of 10 N, counting the SQLite
// machine's steps it costs: in all, and in the longest stretch between two
// returns to the event loop. A command whose work grows with the data fails,
// unless it runs in slices (the list below says which), and then each slice
// must stay bounded. A command that is not in the list fails too: a new
// button joins it, or the list of those left out, with the reason.
#include "app/programwiring.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/repeattab.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "exchange/csv/contactfields.h"
#include "exchange/csv/contactimport.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/emailfixture.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/logs/ui/logbrowse.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "notes/ui/noteform.h"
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
#include "platform/picture.h"
#include "platform/sqlite.h"
#include "support/bulksql.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGesture>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMetaMethod>
#include <QTabBar>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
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

// A command whose work is a file's bytes rather than SQLite's steps (the
// mail's attachment) is measured by what the window's thread read: its own
// count of bytes read (rchar of /proc/thread-self/io), in the longest stretch
// between two returns to the event loop (the loop's own reads of its wake-ups,
// a few bytes, fall into the stretch after them).
bool g_countReads = false;
int64_t g_readMark = 0;      // the count when the last stretch ended
int64_t g_longestRead = 0;

int64_t threadBytesRead()
{
    QFile f(QStringLiteral("/proc/thread-self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

void endReadStretch()
{
    if (!g_countReads)
        return;
    g_longestRead = std::max(g_longestRead, threadBytesRead() - g_readMark);
    g_readMark = threadBytesRead();   // past its own reading of the count
}

void endStretch()
{
    g_work.longest = std::max(g_work.longest, g_work.steps - g_work.stretchStart);
    g_work.stretchStart = g_work.steps;
    endReadStretch();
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
    // Qt's own pool keeps an idle thread (its objects and an open file) for
    // 30 seconds: whether one is alive is a matter of time, not of a use.
    QThreadPool::globalInstance()->waitForDone();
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
        // Qt makes a gesture for each scroll area's viewport and deletes
        // those of a window that went at the next event it looks at for
        // gestures: how many wait is a matter of event order, not of a use.
        // The windows and widgets they were made for are counted.
        if (qobject_cast<QGesture*>(o))
            continue;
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
// contacts flagged; a category for the contacts and one for the dates.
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
    // A category for the contacts and one for the dates, for the Move window to give.
    ok = ok && runSql(db, QStringLiteral("INSERT INTO category.CategoriesDisk(SYSID, CATEGORYTYPE, DECRIPTION, HIDDEN) "
                                         "VALUES(102, 2, 'Their category', 0), (103, 8, 'Their category', 0)"));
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
    // The work it started is over (its windows, a progress window among
    // them, are gone): waited for before it is measured. Empty: at once.
    std::function<bool(Session&)> ended = {};
    // Its work is a file's bytes: the bytes the window's thread read in one
    // stretch are measured too, and must not grow with the file.
    bool reads = false;
};

// A command of a window the main window opens is named by the main window's
// control, a slash and what is pressed in that window ("MOVE/OK (drawer)").
// A variant of a command is told apart after a space ("TAGALL (notes)").
QString controlOf(const char* name)
{
    return QString::fromUtf8(name).section(u'/', 0, 0).section(u' ', 0, 0);
}

struct Measured {
    int64_t steps = 0;     // in all, on the window's thread and off it
    int64_t longest = 0;   // the longest stretch of the window's thread
    bool capped = false;
    int64_t away = 0;      // of the steps, those off the window's thread
    int64_t ms = 0;        // its time, for the test's own cost (never asserted)
    int64_t longestRead = 0;   // of a command that reads: the most bytes read in one stretch
};

// The program on one world, its main window wired as the program wires it.
struct Session {
    explicit Session(const QString& dir, int worldSize = 0) : n(worldSize)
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
    // Values are bound, so that the statement prepared is the same each use.
    int64_t count(const QString& sql, std::vector<SqlValue> args = {})
    {
        SqlStatement* st = program.storage().db().prepare(sql);
        st->bind(args);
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
    // The first part (a quarter, or all) of the entries of `where`, by their
    // ids, flagged, two at least (with fewer the commands act on the
    // selected entry alone): the last of them is kept, for the check of what
    // the command did.
    void flagFirst(const QString& where, int part = 4)
    {
        const int64_t all = count(q("SELECT count(*) FROM notes.Notes WHERE ") + where);
        std::vector<int32_t> ids;
        SqlStatement* st =
            program.storage().db().prepare(q("SELECT SysID FROM notes.Notes WHERE ") + where + q(" ORDER BY SysID LIMIT ?"));
        st->bind({std::max<int64_t>(2, all / part)});
        while (st->step() == 1)
            ids.push_back(int32_t(st->columnInt(0)));
        st->reset();
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, ids);
        lastFlagged = ids.empty() ? 0 : ids.back();
    }
    // Lets the loop run until `until` holds (or ten minutes went by).
    static bool waitFor(const std::function<bool()>& until, int64_t ms = 600000)
    {
        QElapsedTimer t;
        t.start();
        while (!until() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return until();
    }
    // Inside a command: the user waits for what the last action started (a
    // window to open, a run to end) before the next action. The loop runs
    // meanwhile, each event a stretch of its own, as for a user.
    static bool userWaits(const std::function<bool()>& until, int64_t ms = 600000)
    {
        if (g_depth == 0) {   // before the command: the flags' setting
            ktest::settle();
            return waitFor(until, ms);
        }
        --g_depth;
        endStretch();
        ktest::settle();
        const bool ok = waitFor(until, ms);
        ++g_depth;
        g_work.stretchStart = g_work.steps;
        return ok;
    }
    static void userPause() { userWaits([] { return true; }); }
    // Lets the command's slices and queued work run until none is left (the
    // viewers of the flagged entries open one after the other).
    void finish(const Command& c)
    {
        waitFor([&] {
            return !listTagRunGoing(window.get()) && !program.storage().writeAwayRunning() && !viewerRunActive(*ctx)
                   && (!c.ended || c.ended(*this));
        });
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
        g_countReads = c.reads;
        g_longestRead = 0;
        g_readMark = c.reads ? threadBytesRead() : 0;
        QElapsedTimer took;
        took.start();
        QAbstractButton* b = button(controlOf(c.name));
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
        finish(c);
        Measured m{g_work.steps + g_awaySteps, g_work.longest, g_work.capped || g_awayCapped, g_awaySteps, took.elapsed(), g_longestRead};
        g_countReads = false;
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
    int n = 0;                 // the world's size
    int32_t lastFlagged = 0;   // the last id flagged by flagFirst()
};

// ---- The windows the main window opens ---------------------------------------------------

// The shown window of a class, once it is up (the newest, if several).
template <class W>
W* shown()
{
    W* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<W*>(w); x && x->isVisible())
            found = x;
    return found;
}

// The user waits for the window of class W to show. Null (and a failure) if it does not.
template <class W>
W* waitShown(const char* what)
{
    // A minute: a window that is to open opens at once, however busy the machine.
    if (!Session::userWaits([] { return shown<W>() != nullptr; }, 60000))
        ADD_FAILURE() << what << " did not open";
    return shown<W>();
}

// Some window that holds the others (a modal one: a Move window, a progress
// window, a lookup) is still up.
bool modalUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowModality() != Qt::NonModal)
            return true;
    return false;
}
bool noModalUp(Session&) { return !modalUp(); }

QAbstractButton* buttonOf(QWidget* w, const char* name)
{
    auto* b = w ? w->findChild<QAbstractButton*>(q(name)) : nullptr;
    if (!b)
        ADD_FAILURE() << "no button " << name << " in " << (w ? w->objectName().toStdString() : std::string("no window"));
    return b;
}

// In the category lookup that Move opened: the category `id` chosen and Select pressed.
void selectCategory(int32_t id)
{
    auto* lookup = waitShown<CategoriesBrowse>("the category lookup");
    if (!lookup)
        return;
    int row = -1;
    for (size_t i = 0; i < lookup->rows().size(); ++i)
        if (lookup->rows()[i].sysId == id)
            row = int(i);
    if (row < 0) {
        ADD_FAILURE() << "the category lookup has no category " << id;
        return;
    }
    lookup->selectRow(row);
    Session::userPause();
    lookup->pressSelect();
}

// The Move window once it opened (from the main window or the day view):
// "Change note category" to `category`, or with a category of 0 "Move to
// different drawer" to the first note drawer.
void moveFlagged(int32_t category)
{
    auto* move = waitShown<MultiTagWindow>("the Move window");
    if (!move)
        return;
    (category ? move->categoryOption() : move->moveOption())->click();
    Session::userPause();
    buttonOf(move, "OK")->click();
    if (category) {
        selectCategory(category);
        return;
    }
    auto* pick = waitShown<ChangeNoteTypeWindow>("the drawer picker");
    if (!pick)
        return;
    pick->choose(7);
    Session::userPause();
    pick->pressOk();
}

// The import file: a contact a line, first and last name, a tenth of the
// world's size (a fixed file a world, so that its uses cost alike).
QString importFile(Session& s)
{
    const QString path = QDir(appPaths().dataPath).filePath(q("import.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (int i = 0; i < std::max(10, s.n / 10); ++i)
        f.write(QStringLiteral("\"Imported\",\"Contact %1\"\r\n").arg(i).toUtf8());
    return path;
}
QString exportFile() { return QDir(appPaths().dataPath).filePath(q("export.csv")); }

int64_t linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int64_t lines = 0;
    while (!f.atEnd())
        lines += f.readLine().endsWith('\n') ? 1 : 0;
    return lines;
}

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

// A saved list of every entry of the world (its description sorts after the
// list the other commands choose), which the command deletes.
const QString kEveryEntryList = q("Zz every entry");
void saveEveryEntryList(Session& s)
{
    s.flagFirst(q("1"), 1);
    const int16_t list = addTagSet(*s.ctx, 2, kEveryEntryList, dayNumberFromDate(QDate(2024, 3, 13)));
    if (!saveTagSet(*s.ctx, list, true, dayNumberFromDate(QDate(2024, 3, 13))))
        ADD_FAILURE() << "the list of every entry was not saved";
    tagManager().freeTags(kMainTagTable);
}

// Load tags, that list chosen in the tag lists and Delete pressed.
void deleteEveryEntryList(Session& s)
{
    s.button(q("LOADTAGS"))->click();
    Session::userPause();
    auto* d = s.window->findChild<QDialog*>(q("ST::SelectTagSet"));
    auto* t = d ? d->findChild<QTableWidget*>(q("LIST")) : nullptr;
    if (!t) {
        ADD_FAILURE() << "the tag lists did not open";
        return;
    }
    for (int row = 0; row < t->rowCount(); ++row)
        if (t->item(row, 2) && t->item(row, 2)->text() == kEveryEntryList)
            t->selectRow(row);
    Session::userPause();
    if (auto* b = buttonOf(d, "DELETE"))
        b->click();
}
// The ids a replace or a delete of a saved list left to no list are cleared
// (on a thread of their own, after the command).
bool tagListIdsCleared(Session& s)
{
    return !clearingLeftoverTagIds(*s.ctx);
}
bool tagListDeleteEnded(Session& s)
{
    return !tagListRunGoing(s.window->findChild<QDialog*>(q("ST::SelectTagSet"))) && tagListIdsCleared(s);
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

// The main window's control clicked, and in the window it opens (the newest
// shown) the button pressed, once the user saw the window.
void pressIn(Session& s, const char* control, const char* name, const std::function<void(QWidget*)>& before = {})
{
    const QWidgetList earlier = QApplication::topLevelWidgets();
    QWidget* opened = nullptr;
    s.button(q(control))->click();
    Session::userWaits([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !earlier.contains(w) && !qobject_cast<QMenu*>(w))
                opened = w;
        return opened != nullptr;
    }, 60000);
    if (!opened) {
        ADD_FAILURE() << control << " opened no window";
        return;
    }
    if (before) {
        before(opened);
        Session::userPause();
    }
    if (QAbstractButton* b = buttonOf(opened, name))
        b->click();
}

// The day view of the working date, its first entry selected, and its own
// Move button: the flagged dates to another category.
void dayViewMove(Session& s)
{
    s.button(q("DAYVIEW:BUTTON"))->click();
    auto* day = waitShown<DayViewWindow>("the day view");
    if (!day)
        return;
    day->selectRow(0);
    Session::userPause();
    buttonOf(day, "MOVE")->click();
    moveFlagged(103);
}

// Options, "Manage all dates", dates older than 30 days purged (the question answered Yes).
constexpr int kPurgeDays = 30;
void purgeOldDates(Session& s)
{
    s.button(q("CONFIG"))->click();
    auto* options = waitShown<OptionsWindow>("the options");
    if (!options)
        return;
    buttonOf(options, "MANAGEDAYS")->click();
    auto* browse = waitShown<AppointmentsBrowse>("the dates' browse");
    if (!browse)
        return;
    if (auto* days = browse->findChild<QSpinBox*>(q("DAYSTOPURGE")))
        days->setValue(kPurgeDays);
    Session::userPause();
    buttonOf(browse, "OLDNOTES")->click();
}
bool purgeEnded(Session&)
{
    auto* browse = shown<AppointmentsBrowse>();
    return !browse || !browse->purgeWindow();
}
// Old dates beside the world's, one for every two entries of the world, so
// that the purge takes more than one of its time-boxed batches in either
// world: its longest stretch is then about one batch in both, where a purge
// in one batch grows with the world (the world's own old dates, two a day
// on its older days, fit one batch in both).
void addOldDates(Session& s)
{
    // Run, not prepared: the statements kept stay as they were.
    if (!s.program.storage().db().exec(q("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                         "INSERT INTO notes.Notes(NDate, TIME, NName) SELECT %2 + i % 3650, (i % 48)*180000+1, "
                                         "'Old date' FROM c")
                                           .arg(s.n / 2 - 1)
                                           .arg(dayNumberFromDate(QDate(2010, 1, 1)))))
        ADD_FAILURE() << "the old dates: " << s.program.storage().db().errorText().toStdString();
    s.flagHalfTheContacts();
}

// Insert in the dates drawer: a new appointment on the working date,
// repeated every day for twice as many days as the world has entries, OK.
constexpr int kSeriesDaysPerEntry = 2;
void newDailySeries(Session& s)
{
    s.button(q("INSERT"))->click();
    auto* form = waitShown<NoteForm>("the entry form");
    if (!form)
        return;
    form->field(NoteField::Name)->setText(q("A daily walk"));
    emit form->field(NoteField::Name)->editingFinished();
    RepeatTab* tab = form->repeatTab();
    form->tabs()->setCurrentWidget(tab);
    tab->repeatBox()->click();
    tab->untilEdit()->setText(formatDate(dayNumberFromDate(s.clock.now().date()) + kSeriesDaysPerEntry * s.n, u"D17b"));
    emit tab->untilEdit()->editingFinished();
    Session::userPause();
    form->pressOk();
}
bool seriesEnded(Session&) { return !shown<NoteForm>() && !modalUp(); }

// Import/Export, "Export contacts": the whole drawer, its name fields, to export.csv.
void exportContacts(Session& s)
{
    csvFileDialogs().chooseExport = [](QWidget*) { return exportFile(); };
    s.button(q("IMPORTEXPORT"))->click();
    auto* chooser = waitShown<ImportExportWindow>("the import / export window");
    if (!chooser)
        return;
    buttonOf(chooser, "EXPORT")->click();
    auto* w = waitShown<ExportWindow>("the export window");
    if (!w)
        return;
    for (int field : {CfNName, CfFirstName, CfLastName})
        w->allFields()->item(field)->setSelected(true);
    w->pressAdd();
    Session::userPause();
    w->pressOk();
}

// Import/Export, "Import contacts": the import file, its two columns assigned.
void importContacts(Session& s)
{
    const QString file = importFile(s);
    csvFileDialogs().chooseImport = [file](QWidget*) { return file; };
    s.button(q("IMPORTEXPORT"))->click();
    auto* chooser = waitShown<ImportExportWindow>("the import / export window");
    if (!chooser)
        return;
    buttonOf(chooser, "IMPORT")->click();
    auto* w = waitShown<ImportWindow>("the import window");
    if (!w || !Session::userWaits([w] { return !w->reading(); }))
        return;
    w->setup().assign(CfFirstName, 0);
    w->setup().assign(CfLastName, 1);
    Session::userPause();
    w->pressOk();
}
bool noChooserUp(Session&) { return !shown<ImportExportWindow>() && !modalUp(); }

// ---- The mail with an attachment --------------------------------------------------------

// One mail server on loopback for the test run, stopped as the application ends.
ktest::SmtpServer* g_mailServer = nullptr;
ktest::SmtpServer& mailServer()
{
    if (!g_mailServer) {
        g_mailServer = new ktest::SmtpServer;
        if (!g_mailServer->start({q("--no-size-limit")}))
            ADD_FAILURE() << "the mail server did not start";
        qAddPostRoutine([] {
            delete g_mailServer;
            g_mailServer = nullptr;
        });
    }
    return *g_mailServer;
}

// The attachment: 400 bytes an entry of the world (4 MB at 10,000).
int64_t attachmentBytes(const Session& s) { return int64_t(std::max(s.n, 10)) * 400; }
QString attachmentFile(const Session& s)
{
    const QString path = QDir(appPaths().dataPath).filePath(q("attachment.bin"));
    if (QFileInfo(path).size() != attachmentBytes(s)) {
        QFile f(path);
        QByteArray bytes(int(attachmentBytes(s)), Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((int64_t(i) * 7919) & 0xFF);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "the attachment could not be made";
    }
    return path;
}

// The e-mail button with mail sent by the program itself ("internal mail"):
// the send window, the attachment chosen, Send (to the flagged contacts).
// The setting goes back to the mail link once the window took it, for the
// commands after this one.
void sendWithAttachment(Session& s)
{
    RegistrySettings& r = s.ctx->settings.registry;
    r.useDefaultMail = 1;
    r.myServer = q("127.0.0.1");
    r.myEmailPort = mailServer().port;
    r.myFrom = q("Office <office@example.com>");
    r.myHelo = q("desk.example.com");
    r.authUser.clear();
    saveSettings(*s.ctx);
    s.button(q("SENDEMAIL"))->click();
    auto* w = waitShown<SendEmailWindow>("the send window");
    r.useDefaultMail = 0;
    saveSettings(*s.ctx);
    if (!w)
        return;
    w->subject()->setText(q("The report"));
    w->attachments()->setText(attachmentFile(s));
    Session::userPause();
    buttonOf(w, "SENDMAIL")->click();
}
bool mailDone(Session&)
{
    auto* b = shown<BulkEmailWindow>();
    return !b || (b->run().finished() && b->run().queued() == 0);
}

// The log browse (F6) over every log of the first note drawer, the first
// note's category chosen as its filter in the lookup, the list sorted by
// name (descending: the header clicked again), and the first log listed
// deleted (Yes to "Confirm Delete"); its id is kept for the check.
int32_t g_logDeleted = 0;
void deleteLogByName(Session& s, bool descending)
{
    g_logDeleted = 0;
    s.button(q("LOGBUTTON"))->click();
    auto* browse = waitShown<LogBrowse>("the log browse");
    if (!browse)
        return;
    browse->selectPage(RangePage::Any);
    Session::userPause();
    browse->setBeginDate(dayNumberFromDate(QDate(2023, 1, 1)));
    Session::userPause();
    buttonOf(browse, "CALLLOOKUP:FILTERCAT")->click();
    selectCategory(101);
    if (!Session::userWaits([browse] { return browse->filter().category == 101; }, 60000))
        ADD_FAILURE() << "the log browse's category filter was not set";
    int name = -1;
    for (int c = 0; c < browse->list()->model()->columnCount(); ++c)
        if (browse->list()->model()->headerData(c, Qt::Horizontal).toString() == q("Name"))
            name = c;
    for (int click = 0; click < (descending ? 2 : 1); ++click) {
        browse->sortByColumn(name);
        Session::userPause();
    }
    browse->list()->selectRow(0);
    Session::userPause();
    if (const LogRow* r = browse->rowAt(0))
        g_logDeleted = r->log.sysId;
    buttonOf(browse, "DELETE")->click();
}
void checkLogDeletedByName(Session& s, bool descending)
{
    const LogBrowse* browse = shown<LogBrowse>();
    ASSERT_TRUE(browse) << "the log browse closed";
    EXPECT_TRUE(browse->filter().category == 101 && browse->filter().sortField == FieldName && browse->filter().sortDescending == descending)
        << "the list was not of the category, by name";
    EXPECT_NE(g_logDeleted, 0) << "no log was listed";
    EXPECT_EQ(s.count(q("SELECT count(*) FROM logfile.LogFile WHERE SYSID = ?"), {int64_t(g_logDeleted)}), 0) << "the log was not deleted";
    EXPECT_GT(browse->rowCount(), 0) << "the list did not show again";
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
        {.name = "TAGALL (notes)", .drawer = 3, .kind = Kind::Sliced, .run = [](Session& s) { s.button(q("TAGALL"))->click(); },
         .why = "flags every entry of a note drawer's list",
         .check = [](Session& s) {
             EXPECT_EQ(tagManager().tagCount(kMainTagTable), s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 3")))
                 << "not every note of the drawer was flagged";
         },
         .flags = [](Session&) { tagManager().freeTags(kMainTagTable); }},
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
        // The log form's OK: the log as the form fills it in.
        {.name = "ADDLOG/OK", .drawer = 3, .kind = Kind::Bounded, .run = [](Session& s) { pressIn(s, "ADDLOG", "OK"); },
         .check = [](Session& s) { EXPECT_GT(s.count(q("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID = 1")), kNoteLogs) << "no log was added"; }},
        // The entry form's OK, on the first note as it is.
        {.name = "CHANGE/OK", .drawer = 3, .kind = Kind::Bounded, .run = [](Session& s) { pressIn(s, "CHANGE", "OK"); }},
        // The time picker's OK: the selected date's time as it is.
        {.name = "ADJAPPOINTMENT/OKBUTTON", .drawer = 8, .kind = Kind::Bounded,
         .run = [](Session& s) { pressIn(s, "ADJAPPOINTMENT", "OKBUTTON"); }},
        // The mail subject's "Compose EMail": a mail link through the launcher.
        {.name = "SENDEMAIL/OKBUTTON", .drawer = 2, .kind = Kind::Bounded,
         .run = [](Session& s) { pressIn(s, "SENDEMAIL", "OKBUTTON"); }},
        // The send window's Send: a mail with an attachment that grows with
        // the world, to a mail server on loopback, for the one contact
        // flagged, the farthest from the first entry.
        {.name = "SENDEMAIL/SENDMAIL (attachment)", .drawer = 2, .kind = Kind::Bounded, .run = sendWithAttachment,
         .check = [](Session& s) {
             const QJsonArray files = mailServer().lastMessage()[QLatin1String("attachments")].toArray();
             EXPECT_TRUE(files.size() == 1
                         && QByteArray::fromBase64(files[0].toObject()[QLatin1String("data")].toString().toLatin1()).size()
                                == attachmentBytes(s))
                 << "the mail with its attachment did not arrive";
         },
         .flags = [](Session& s) { s.flagTheLastContact(); }, .ended = mailDone, .reads = true},
        // The blank note's Save, titled, filed in the first note drawer.
        {.name = "BLANKNOTE/SAVENOTE/OK", .drawer = 3, .kind = Kind::Bounded, .run = [](Session& s) {
             pressIn(s, "BLANKNOTE", "SAVENOTE", [](QWidget* w) {
                 if (auto* note = qobject_cast<QuickNote*>(w)) {
                     note->titleEdit()->setText(q("A quick note"));
                     note->noteText()->setPlainText(q("Its text"));
                 }
             });
             if (auto* pick = waitShown<ChangeNoteTypeWindow>("the drawer picker")) {
                 pick->choose(7);
                 Session::userPause();
                 pick->pressOk();
             }
         },
         .check = [](Session& s) { EXPECT_GT(s.count(q("SELECT count(*) FROM notes.Notes WHERE NName = 'A quick note' AND NDate = 7")), 0) << "the note was not saved"; }},
        // The print menu's mailing labels of the flagged contacts (half of
        // them), read in slices up to the print preview.
        {.name = "PRINT/PRINTLABELS", .drawer = 2, .kind = Kind::Sliced, .run = [](Session& s) { pressIn(s, "PRINT", "PRINTLABELS"); },
         .why = "reads the labels of the flagged contacts", .ended = [](Session&) {
             auto* w = shown<PrintReportsWindow>();
             return !w || (!w->progress() && w->preview());
         }},
        // The options' OK, as they are.
        {.name = "CONFIG/OKBUTTON", .drawer = 3, .kind = Kind::Bounded, .run = [](Session& s) { pressIn(s, "CONFIG", "OKBUTTON"); }},
        {"MOVE", 2, Kind::Bounded},
        {"SAVETAGS/SELECT", 2, Kind::Sliced, [](Session& s) { s.button(q("SAVETAGS"))->click(); chooseTagList(s); }, "saves the flags in one transaction off the window's thread",
         [](Session& s) {
             const auto sets = tagSetsOf(*s.ctx, 2);
             EXPECT_TRUE(!sets.empty() && sets[0].count == tagManager().tagCount(kMainTagTable)) << "the flags were not saved";
         },
         {}, nullptr, true, tagListIdsCleared},
        // The list saved just before, loaded back.
        {"LOADTAGS/SELECT", 2, Kind::Sliced, [](Session& s) { s.button(q("LOADTAGS"))->click(); chooseTagList(s); }, "flags the saved ids a step at a time"},
        // A saved list of every entry of the world deleted from the tag lists (Yes to "Confirm Delete").
        {.name = "LOADTAGS/DELETE (every entry)", .drawer = 2, .kind = Kind::Sliced, .run = deleteEveryEntryList,
         .why = "deletes the list off the window's thread; its ids are cleared after it on a thread of their own",
         .check = [](Session& s) {
             EXPECT_EQ(s.count(q("SELECT count(*) FROM tagset.TagSet_ WHERE Description = ?"), {kEveryEntryList}), 0) << "the list was not deleted";
             EXPECT_EQ(s.count(q("SELECT count(*) FROM tagfile.TagFile_ WHERE Tbl NOT IN (SELECT TBL FROM tagset.TagSet_)")), 0)
                 << "the list's ids were left";
         },
         .flags = saveEveryEntryList, .ended = tagListDeleteEnded},
        // The log browse's category filter (the first note's, whose logs stay
        // as many in either world) sorted by name each way, and a log deleted
        // in that state: before the first note's delete, which takes its logs.
        {.name = "LOGBUTTON/DELETE (a category by name, ascending)", .drawer = 3, .kind = Kind::Bounded,
         .run = [](Session& s) { deleteLogByName(s, false); }, .check = [](Session& s) { checkLogDeletedByName(s, false); }},
        {.name = "LOGBUTTON/DELETE (a category by name, descending)", .drawer = 3, .kind = Kind::Bounded,
         .run = [](Session& s) { deleteLogByName(s, true); }, .check = [](Session& s) { checkLogDeletedByName(s, true); }},
        // The delete of the first note, which has a quarter of n logs: it goes
        // last but one, as it changes the world.
        {"DELETE", 3, Kind::Bounded, {}, "",
         [](Session& s) { EXPECT_EQ(s.count(q("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID = 1")), 0) << "the note's logs are left"; },
         // With flags the button deletes the flagged entries instead.
         [](Session&) { tagManager().freeTags(kMainTagTable); }, nullptr, true},
        // The commands behind the windows that change the world, after it.
        // Move: a quarter of a note drawer to the first note drawer; a
        // quarter of the contacts to a category; from the day view, every
        // date (its Flag all) to a category.
        {.name = "MOVE/OK (drawer)", .drawer = 3, .kind = Kind::Sliced, .run = [](Session& s) {
             s.button(q("MOVE"))->click();
             moveFlagged(0);
         },
         .why = "moves the flagged entries to another drawer",
         .check = [](Session& s) {
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 3 AND SysID <= ?"), {int64_t(s.lastFlagged)}), 0)
                 << "flagged notes were not moved";
             EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "the moved notes stay flagged";
         },
         .flags = [](Session& s) { s.flagFirst(q("NDate = 3")); }, .ended = noModalUp},
        {.name = "MOVE/OK (category)", .drawer = 2, .kind = Kind::Sliced, .run = [](Session& s) {
             s.button(q("MOVE"))->click();
             moveFlagged(102);
         },
         .why = "gives the flagged entries another category",
         .check = [](Session& s) {
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 2 AND SysID <= ? AND Category != 102"), {int64_t(s.lastFlagged)}),
                       0)
                 << "flagged contacts were not given the category";
             EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "the changed contacts stay flagged";
         },
         .flags = [](Session& s) { s.flagFirst(q("NDate = 2")); }, .ended = noModalUp},
        {.name = "DAYVIEW:BUTTON/MOVE/OK (category)", .drawer = 8, .kind = Kind::Sliced, .run = dayViewMove,
         .why = "gives the flagged dates another category",
         .check = [](Session& s) {
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate >= 10 AND SysID <= ? AND Category != 103"), {int64_t(s.lastFlagged)}),
                       0)
                 << "flagged dates were not given the category";
         },
         .flags = [](Session& s) { s.flagFirst(q("NDate >= 10"), 1); }, .ended = noModalUp},
        // Delete with a quarter of the contacts flagged: "Delete multiple records?", OK.
        {.name = "DELETE/OK (flagged)", .drawer = 2, .kind = Kind::Sliced, .run = [](Session& s) {
             s.button(q("DELETE"))->click();
             if (auto* w = waitShown<MultiTagDeleteWindow>("the delete of the flagged entries"))
                 buttonOf(w, "OK")->click();
         },
         .why = "deletes the flagged entries",
         .check = [](Session& s) {
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 2 AND SysID <= ?"), {int64_t(s.lastFlagged)}), 0)
                 << "flagged contacts were not deleted";
             EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "the deleted contacts stay flagged";
         },
         .flags = [](Session& s) {
             // Used again and again on a small world, the delete runs out of
             // contacts: a few more are stored first.
             if (s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 2")) < 8)
                 // (run, not prepared: the statements kept stay as they were)
                 s.program.storage().db().exec(q("INSERT INTO notes.Notes(NDate, NName) VALUES(2, 'Z more 1'), (2, 'Z more 2'), "
                                                 "(2, 'Z more 3'), (2, 'Z more 4'), (2, 'Z more 5'), (2, 'Z more 6')"));
             s.flagFirst(q("NDate = 2"));
         },
         .ended = noModalUp},
        {.name = "IMPORTEXPORT/EXPORT/OK", .drawer = 2, .kind = Kind::Sliced, .run = exportContacts,
         .why = "writes every contact to the file",
         .check = [](Session& s) {
             EXPECT_EQ(linesOf(exportFile()), s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 2")))
                 << "not every contact was exported";
         },
         .ended = noChooserUp},
        {.name = "IMPORTEXPORT/IMPORT/OK", .drawer = 2, .kind = Kind::Sliced, .run = importContacts,
         .why = "reads and stores every contact of the file",
         .check = [](Session& s) {
             // Each line of the file stands once, without a category: a line
             // whose contact is there already (the same file imported before)
             // updates that contact, and has nothing to change, so it adds none.
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate = 2 AND Category = 0 AND FirstName = 'Imported'")),
                       linesOf(importFile(s)))
                 << "not every contact of the file was imported once";
         },
         .flags = [](Session&) {},   // the import does not use the flags
         .ended = noChooserUp},
        // The category filter: the first note's category chosen, then the filter off.
        {.name = "CALLLOOKUP/SELECT", .drawer = 3, .kind = Kind::Bounded, .run = [](Session& s) {
             s.button(q("CALLLOOKUP"))->click();
             selectCategory(101);
         },
         .check = [](Session& s) { EXPECT_TRUE(s.button(q("CLEARFILTER"))->isVisible()) << "no category filter was set"; },
         .ended = noModalUp},
        {.name = "CLEARFILTER", .drawer = 3, .kind = Kind::Bounded,
         .flags = [](Session& s) {
             s.button(q("CALLLOOKUP"))->click();
             selectCategory(101);
             Session::waitFor([] { return !modalUp(); });
             ktest::settle();
         }},
        {.name = "CONFIG/MANAGEDAYS/OLDNOTES (purge)", .drawer = 8, .kind = Kind::Sliced, .run = purgeOldDates,
         .why = "deletes the old dates",
         .check = [](Session& s) {
             const int today = dayNumberFromDate(s.clock.now().date());
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE NDate >= 10 AND NDate < ?"), {int64_t(today - kPurgeDays)}), 0)
                 << "old dates were left";
         },
         .flags = addOldDates, .ended = purgeEnded},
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
        // Last, as it adds dates beside the world's: a series of 2 N days
        // saved with its new entry, off the window's thread.
        {.name = "INSERT/OK (series)", .drawer = 8, .kind = Kind::Sliced, .run = newDailySeries,
         .why = "writes a repeated date for each day of the series",
         .check = [](Session& s) {
             const int64_t base = s.count(q("SELECT max(SysID) FROM notes.Notes WHERE NName = 'A daily walk' AND ParentSysID = SysID"));
             EXPECT_EQ(s.count(q("SELECT count(*) FROM notes.Notes WHERE ParentSysID = ? AND SysID <> ?"), {base, base}),
                       int64_t(kSeriesDaysPerEntry) * s.n)
                 << "the series was not saved with its entry";
         },
         .away = true, .ended = seriesEnded},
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
        // options.
        q("SUNRISE"),
    };
    return names;
}

// The buttons of the windows that the main window's commands open that are
// not run here, each with the reason, by the window's class and the button's
// name: "Class/*" stands for every button of that window not run, "*/NAME"
// for that button in any window, a name ending in * for the names it begins.
// Buttons that only choose (radio buttons, check boxes) are no commands.
const std::map<QString, const char*>& leftOut()
{
    static const std::map<QString, const char*> reasons = {
        {q("*/CLOSE"), "closes its window"},
        {q("*/CANCEL"), "closes its window"},
        {q("*/CANCELBUTTON"), "closes its window"},
        {q("*/HELP"), "opens a help document through the launcher"},
        {q("*/HELP:2"), "opens a help document through the launcher"},
        {q("*/CALCULATOR"), "opens the calculator (run as COMPUTE)"},
        {q("*/CALLCALENDAR*"), "opens the calendar to pick a date; writes nothing"},
        {q("*/LOOKUP*"), "opens a file or folder chooser"},
        {q("*/LSCROLL"), "turns the text's wrapping"},
        {q("*/USCROLL"), "turns the text's wrapping"},
        {q("*/SUN"), "the sun times need a place set in the options"},
        {q("*/PAUSETIMER"), "the window's own timer"},
        {q("CalculatorWindow/*"), "computes in memory; its token insert lists the calculator's tokens, which the world does not hold"},
        {q("MainHelpWindow/*"), "help documents and mail through the launcher, the about box, the system information: no stored data"},
        {q("ThreadsView/*"), "shows, arranges and closes the program's windows: no stored data"},
        {q("ImageView/*"), "copies the one picture or opens it in an editor through the launcher"},
        {q("DesktopNote/*"), "the one entry's links, mail, log and date, through the services of the main window's buttons of "
                             "the same names (run above); Edit opens the entry form (its OK run as CHANGE/OK)"},
        {q("NoteForm/*"), "the one entry's links, pictures, encryption, text import and address block; its OK is run as CHANGE/OK"},
        {q("LogForm/*"), "the one log's picture, document and expense; its OK is run as ADDLOG/OK"},
        {q("DayViewWindow/*"), "the selected date's links, mail, log, time, desktop note and entry form, through the services of "
                               "the main window's buttons of the same names (run above); its Move is run"},
        {q("TimePickWindow/*"), "moves the time shown in the window; its OK is run"},
        {q("OptionsWindow/*"), "its pages' colour, font and file pickers and drawer buttons choose values, Test alarm plays a "
                               "sound; its OK and Manage all dates (the purge) are run"},
        {q("OptionsWindow/IMPORTEXPORT"), "a drawer's theme exported or imported: one drawer's settings, not the world"},
        {q("OptionsWindow/CONTACTSFORMATBUTTON"), "resets the contact list's column widths"},
        {q("OptionsWindow/SMTPCERTIFICATE:FORGET"), "forgets the mail server's certificate"},
        {q("QuickNote/*"), "its Save is run; the rest turn its font and timer"},
        {q("PrintReportsWindow/PRINTERSETUP"), "the printer dialog: no stored data"},
        {q("ImportExportWindow/*"), "its Export and Import are run"},
        {q("MultiTagWindow/*"), "its OK is run, for both choices"},
        {q("MailSubjectWindow/*"), "its Compose is run"},
        {q("LogBrowse/CHANGE"), "opens the log form on one log (its OK run as ADDLOG/OK)"},
        {q("LogBrowse/DOCUMENTBUTTON"), "opens the log's document through the launcher"},
        {q("LogBrowse/IMAGEBUTTON"), "opens the log's picture"},
        {q("LogBrowse/CALLLOOKUP:FILTERCAT"), "the log list's category filter: chosen in LOGBUTTON/DELETE (a category by name, ...), "
                                             "which lists by name with it"},
        {q("LogBrowse/FILTERCAT:REMOVE"), "the log list's category filter off: not run yet"},
        {q("CategoriesBrowse/INSERT"), "opens the category form for one new category: not run yet"},
        {q("CategoriesBrowse/CHANGE"), "opens the category form on one category: not run yet"},
        {q("CategoriesBrowse/DELETE"), "the delete of one category: not run yet"},
        {q("ST::SelectTagSet/INSERT"), "names a new saved tag list: not run yet (its save is run as SAVETAGS/SELECT)"},
        {q("ST::SelectTagSet/CHANGE"), "renames a saved tag list: not run yet"},
    };
    return reasons;
}

// Why a button of a window of class `cls` is left out, or null.
const char* leftOutReason(const QString& cls, const QString& button)
{
    for (const QString& key : {QString(cls + u'/' + button), QString(q("*/") + button), QString(cls + q("/*"))})
        if (auto it = leftOut().find(key); it != leftOut().end())
            return it->second;
    for (const auto& [key, reason] : leftOut())
        if (key.endsWith(u'*') && key.size() > 2 && key.section(u'/', 1) != q("*")
            && (key.startsWith(q("*/")) || key.startsWith(cls + u'/'))
            && button.startsWith(key.section(u'/', 1).chopped(1)))
            return reason;
    return nullptr;
}

// The main window's control and the buttons pressed after it that a command
// names ("CONFIG/MANAGEDAYS/OLDNOTES (purge)" runs CONFIG/MANAGEDAYS and
// CONFIG/MANAGEDAYS/OLDNOTES).
std::set<QString> pressedByTheList()
{
    std::set<QString> pressed;
    for (const Command& c : commands()) {
        const QStringList path = QString::fromUtf8(c.name).section(u' ', 0, 0).split(u'/');
        for (int k = 2; k <= path.size(); ++k)
            pressed.insert(path.mid(0, k).join(u'/'));
    }
    return pressed;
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
        // Every box goes to the message log; its question is answered as a
        // user who goes on answers it: Yes where it offers Yes (a purge, an
        // import's "Records to be updated?" and a delete default to No or
        // Abort), else its default button, as the log answers.
        messageDir = new ktest::TempDataDir;
        messageLog = new ktest::MessageLogFile(messageDir->file(q("messages.log")));
        setMessageHook([](const MessageRequest& r) {
            const int logged = answerFromMessageLog(r).value_or(r.defaultButton);
            // A numeric buttons argument holds the buttons' bits.
            bool numeric = false;
            const int bits = r.buttons.toInt(&numeric);
            return numeric && (bits & MessageButton::Yes) ? int(MessageButton::Yes) : logged;
        });
    }
    static void TearDownTestSuite()
    {
        setMessageHook({});
        setLauncher(nullptr);
        delete messageLog;
        delete messageDir;
    }
    static std::map<std::string, Measured> runAll(int n, bool* made)
    {
        std::map<std::string, Measured> out;
        World world{n, {}};
        *made = makeWorld(world.dir.path(), n);
        if (!*made)
            return out;
        Session s(world.dir.path(), n);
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
    static inline ktest::TempDataDir* messageDir = nullptr;
    static inline ktest::MessageLogFile* messageLog = nullptr;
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
        std::printf("%-36s %-8s steps %10lld -> %10lld%s, longest stretch %10lld -> %10lld", c.name,
                    c.kind == Kind::Sliced ? "sliced" : "bounded", (long long)a.steps, (long long)b.steps,
                    b.capped ? " (stopped)" : "", (long long)a.longest, (long long)b.longest);
        if (a.away || b.away)
            std::printf(", off the window's thread %lld -> %lld", (long long)a.away, (long long)b.away);
        std::printf(", %lld -> %lld ms\n", (long long)a.ms, (long long)b.ms);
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
        if (c.reads) {
            // A file that grows ten times is read on the window's thread in
            // one stretch when this grows: a few pages of SQLite's stay under it.
            constexpr int64_t kReadFloor = 1 << 20;
            std::printf("%-36s bytes read in one stretch of the window's thread %lld -> %lld\n", c.name, (long long)a.longestRead,
                        (long long)b.longestRead);
            EXPECT_FALSE(b.longestRead > 3 * a.longestRead + kReadFloor)
                << c.name << ": the window's thread reads a file that grows with the data in one stretch (" << a.longestRead
                << " bytes at " << kSmall << " entries, " << b.longestRead << " at " << 10 * kSmall << ")";
        }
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
    Session s(world.dir.path(), kEntries);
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
        listed.insert(controlOf(c.name));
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

// Every button of every window that the main window's buttons and tray menu
// open (its keys open the same windows) is run by the list above, or left
// out with the reason. A button run from one window's opening counts for the
// same window opened otherwise (the entry form from Insert and Change).
TEST_F(EveryAction, EveryCommandOfTheWindowsItOpensIsRunOrLeftOut)
{
    World world{50, {}};
    ASSERT_TRUE(makeWorld(world.dir.path(), 50));
    Session s(world.dir.path(), 50);
    ASSERT_TRUE(s.opened);
    addTagSet(*s.ctx, 2, q("Saved flags"), dayNumberFromDate(QDate(2024, 3, 13)));
    const std::set<QString> pressed = pressedByTheList();
    struct Found {
        QString control, cls, button;
    };
    std::vector<Found> found;
    std::set<QString> opened;
    for (const Command& c : commands()) {
        const QString name = QString::fromUtf8(c.name);
        const QString control = name.startsWith(u"tray:") ? name : controlOf(c.name);
        if (name.startsWith(u"timer:") || !opened.insert(control).second)
            continue;
        s.window->selectDrawer(c.drawer);
        ktest::settle();
        s.window->selectRow(0);
        ktest::settle();
        if (c.flags)
            c.flags(s);
        else
            s.flagHalfTheContacts();
        const QWidgetList before = QApplication::topLevelWidgets();
        // The control itself: a command's run may go on to press in its window.
        if (name.startsWith(u"tray:"))
            c.run(s);
        else if (QAbstractButton* b = s.button(control); b && b->isEnabled())
            b->click();
        ktest::settle();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || qobject_cast<QMenu*>(w))
                continue;
            // A window of a plain Qt class goes by its name.
            QString cls = QString::fromLatin1(w->metaObject()->className()).remove(q("kn::"));
            if (cls.startsWith(u'Q'))
                cls = w->objectName();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->window() == w && !b->objectName().isEmpty() && !b->objectName().startsWith(u"qt_") && !b->isCheckable()
                    && !qobject_cast<QTabBar*>(b->parentWidget()))
                    found.push_back({control, cls, b->objectName()});
        }
        s.closeOthers();
    }
    // The buttons run, by their window's class.
    std::set<QString> run;
    for (const Found& f : found)
        if (pressed.count(f.control + u'/' + f.button))
            run.insert(f.cls + u'/' + f.button);
    QStringList missing;
    for (const Found& f : found) {
        const QString key = f.control + u'/' + f.button;
        if (!run.count(f.cls + u'/' + f.button) && !leftOutReason(f.cls, f.button) && !missing.contains(key))
            missing << key + q(" (") + f.cls + u')';
    }
    EXPECT_GT(found.size(), 100u) << "the windows did not open";
    EXPECT_TRUE(missing.isEmpty()) << "buttons neither run nor left out with a reason: " << missing.join(u", ").toStdString();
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
