// A damaged, unreadable or missing table file at start: one box that names it,
// the file left untouched when the user quits, and set aside under a new name
// when the user starts with that table empty.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "core/startup/tableproblem.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <ostream>

using namespace kn;

namespace {

// One way to spoil a table file of a data folder that was whole before. Each row runs through both
// TEST_P tests below, so spoil gets a full path to a file that exists and may replace it with
// something that is not a file.
struct SpoiledFile {
    const char* name;
    const char* file;
    std::function<void(const QString& path)> spoil;
    TableProblem::Kind kind;
    const char* reason;   // part of what the box says about the file
};

// Replaces the whole file. A failed ASSERT returns from this helper only, so the calling test goes
// on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const SpoiledFile kSpoiled[] = {
    {"TextInPlaceOfTheLogs", "LogFile.nkf",
     [](const QString& p) { writeFile(p, QByteArray("These are not the logs you are looking for.\n").repeated(200)); },
     TableProblem::Damaged, "not a database"},
    {"EntriesWithABrokenFirstPage", "MyNotes.nkf",
     [](const QString& p) {
         // ReadWrite keeps the bytes that are not overwritten; WriteOnly alone would empty the
         // file first.
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(100);   // past the file header: the first page's own header and cells
         // Bytes 100 to 999 become 0xff while the 100-byte file header stays. SQLite therefore
         // still takes the file for a database and reports it as malformed, not as "not a
         // database".
         f.write(QByteArray(900, '\xff'));
     },
     TableProblem::Damaged, "malformed"},
    {"AnotherProgramsDatabase", "Tagset_.nkf",
     [](const QString& p) {
         // sqlite3_open would open the existing table file, and Recipes would then stand beside
         // the real table instead of in place of it.
         QFile::remove(p);
         sqlite3* db = nullptr;
         sqlite3_open(p.toUtf8().constData(), &db);
         // It gives the schema version of these tables, so nothing is added to it.
         const QByteArray sql = "CREATE TABLE Recipes(Name TEXT); PRAGMA user_version=" + QByteArray::number(Storage::kSchemaVersion) + ";";
         sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     TableProblem::Damaged, "holds no TagSet_ table"},
    {"AFolderInPlaceOfTheFormulas", "Formulas.nkf",
     [](const QString& p) {
         // mkpath cannot make a folder where a file of that name stands. The inner folder gives
         // contentsOf a name to compare: "<folder>inside".
         QFile::remove(p);
         QDir().mkpath(p + QStringLiteral("/inside"));
     },
     TableProblem::Unreadable, "not a file"},
};

// Test names in the output, not the bytes of the case.
void PrintTo(const SpoiledFile& c, std::ostream* os) { *os << c.name; }

// A fingerprint to compare before and after a start: the SHA-256 of a file, or the names directly
// inside a folder. A file that cannot be opened gives an empty array, which differs even from the
// 32-byte hash of an empty file.
QByteArray contentsOf(const QString& path)
{
    if (QFileInfo(path).isDir())
        return QByteArrayLiteral("<folder>") + QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u',').toUtf8();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

class TableProblemTest : public ::testing::TestWithParam<SpoiledFile> {
protected:
    // The cursors and the storage are locals, destroyed in reverse order when this returns, so the
    // test spoils the files only after this storage object is gone.
    void SetUp() override
    {
        // Data of an earlier run: one entry and one of its logs.
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        notes.rec().nDate = 3;
        notes.rec().nName = QStringLiteral("Kept");
        ASSERT_EQ(notes.add(), DbOk);
        Cursor<LogFileRecord> logs(st, LogFileRecord::def(), QStringLiteral("LogFile"));
        // The log points to its entry by sysId, so the entry has to be added first.
        logs.rec().mynSysId = notes.rec().sysId;
        logs.rec().description = QStringLiteral("Kept too");
        ASSERT_EQ(logs.add(), DbOk);
    }
    // The hook set by answerWith holds this fixture's address, so it must go before the fixture
    // does. TearDown also runs after a failed ASSERT in the test.
    void TearDown() override { setMessageHook({}); }

    QString path(const QString& file) const { return dir.file(file); }
    // Counts through the program's own connection. The table name is joined into the SQL because
    // SQLite binds values, not names. A result of -1 means the query could not be prepared or gave
    // no row, which keeps a missing table apart from an empty one.
    int64_t rows(Program& program, const char* table)
    {
        SqlStatement* q = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
        if (!q)
            return -1;
        q->bind({});
        const int64_t n = q->step() == 1 ? q->columnInt(0) : -1;
        // Ends the query, so that no read stays open on the table when the test writes later.
        q->reset();
        return n;
    }
    // Every box is answered with this (0: its default, as the message log does).
    void answerWith(int answer)
    {
        setMessageHook([this, answer](const MessageRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return answer ? answer : messageUnattendedAnswer(r);
        });
    }

    ktest::TempDataDir dir;
    // Caption and text of each box in the order shown; filled only once answerWith has set the
    // hook.
    QStringList boxes;
};

TEST_P(TableProblemTest, QuittingLeavesTheFileAsItWas)
{
    const SpoiledFile& c = GetParam();
    const QString file = QLatin1String(c.file);
    c.spoil(path(file));
    // Taken after the spoiling and before the program sees the file, so any change made by the
    // start shows up.
    const QByteArray before = contentsOf(path(file));
    // No hook is set in this test, so the box gets its default answer, and that answer ends the
    // start.
    ktest::MessageLogFile log(dir.file(QStringLiteral("messages.log")));

    Program program;
    EXPECT_FALSE(program.openData(dir.path()));
    EXPECT_TRUE(program.storageError().isEmpty()) << "the box said it all: " << program.storageError().toStdString();
    const QStringList messages = log.messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(file)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QLatin1String(c.reason))) << messages[0].toStdString();
    EXPECT_EQ(contentsOf(path(file)), before);
    EXPECT_FALSE(QFileInfo::exists(path(file) + QStringLiteral(".damaged")));
}

TEST_P(TableProblemTest, StartingEmptyKeepsTheFileBesideTheNewTable)
{
    const SpoiledFile& c = GetParam();
    const QString file = QLatin1String(c.file);
    c.spoil(path(file));
    const QByteArray before = contentsOf(path(file));
    // Answer 1 is the choice to start with the table empty.
    answerWith(1);

    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(file + QStringLiteral(".damaged"))) << boxes[0].toStdString();
    EXPECT_EQ(contentsOf(path(file) + QStringLiteral(".damaged")), before);
    // The other tables keep their rows; the new one is empty and takes writes.
    EXPECT_EQ(rows(program, "notes.Notes"), file == QLatin1String("MyNotes.nkf") ? 0 : 1);
    // The logs go aside with their entries.
    EXPECT_EQ(rows(program, "logfile.LogFile"), file == QLatin1String("LogFile.nkf") || file == QLatin1String("MyNotes.nkf") ? 0 : 1);
    Cursor<CalcTokenRecord> tokens(program.storage(), CalcTokenRecord::def(), QStringLiteral("CalcTokens"));
    tokens.rec().name = QStringLiteral("Tax");
    EXPECT_EQ(tokens.add(), DbOk);
}

// Four rows and two tests make eight runs. The row's name ends the test name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TableProblemTest, ::testing::ValuesIn(kSpoiled),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite of its own reuses SetUp and path() but runs once, not once per spoiled file. It has no
// parameter, so GetParam must not be called here.
class MissingEntriesTest : public TableProblemTest {};

TEST_F(MissingEntriesTest, AreReportedNotQuietlyReplaced)
{
    // Only the entries file goes; the other tables stay, which sets this folder apart from the one
    // of a first start.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("MyNotes.nkf"))));
    {
        ktest::MessageLogFile log(dir.file(QStringLiteral("messages.log")));
        Program program;
        EXPECT_FALSE(program.openData(dir.path()));
        ASSERT_EQ(log.messages().size(), 1);
        // The message log puts a slash between caption and text, where the hook above uses a
        // colon.
        EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Entries file missing/The entries file MyNotes.nkf is missing")))
            << log.messages()[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("MyNotes.nkf"))));
    }
}

TEST(TableProblemStart, SettingAsideTakesTheJournalsAlongOrNothing)
{
    ktest::TempDataDir dir;
    const QString table = dir.file(QStringLiteral("LogFile.nkf"));
    const QString aside = setAsideName(table);
    EXPECT_EQ(aside, table + QStringLiteral(".damaged"));
    writeFile(table, "table");
    // A journal left beside the file belongs to it, never to the new table.
    writeFile(table + QStringLiteral("-journal"), "journal");
    writeFile(table + QStringLiteral("-wal"), "wal");
    QString error;
    ASSERT_TRUE(setTableFileAside(table, aside, &error)) << error.toStdString();
    // The exact list also proves that nothing is left under the old names.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("LogFile.nkf.damaged"), QStringLiteral("LogFile.nkf.damaged-journal"),
                           QStringLiteral("LogFile.nkf.damaged-wal")}));

    // When one of them cannot move, the others are put back.
    writeFile(table, "table 2");
    writeFile(table + QStringLiteral("-journal"), "journal 2");
    writeFile(table + QStringLiteral("-wal"), "wal 2");
    const QString second = setAsideName(table);
    EXPECT_EQ(second, table + QStringLiteral(".damaged2"));
    // The name was free when setAsideName chose it; this file then blocks only the move of the
    // -wal journal, so whatever had moved by then must come back.
    writeFile(second + QStringLiteral("-wal"), "in the way");
    EXPECT_FALSE(setTableFileAside(table, second, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(table));
    EXPECT_TRUE(QFileInfo::exists(table + QStringLiteral("-journal")));
    EXPECT_TRUE(QFileInfo::exists(table + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(TableProblemStart, AFirstStartAsksNothing)
{
    ktest::TempDataDir dir;
    ktest::MessageLogFile log(dir.file(QStringLiteral("messages.log")));
    Program program;
    // The folder "data" does not exist yet, so there is no table to miss. The message log lies
    // outside it.
    EXPECT_TRUE(program.openData(dir.file(QStringLiteral("data"))));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(TableProblemStart, TwoDamagedFilesAreAskedAboutInTurn)
{
    ktest::TempDataDir dir;
    {
        // Makes the table files, and the scope ends before they are overwritten.
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
    }
    writeFile(dir.file(QStringLiteral("category.nkf")), QByteArray(4096, 'c'));
    writeFile(dir.file(QStringLiteral("Tagfilep.nkf")), QByteArray(4096, 't'));
    // Takes the plain name, so the set-aside file must become .damaged2 and this older one must
    // survive.
    writeFile(dir.file(QStringLiteral("Tagfilep.nkf.damaged")), QByteArray("an older one"));
    QStringList asked;
    setMessageHook([&asked](const MessageRequest& r) {
        asked << r.text;
        return 1;
    });
    Program program;
    EXPECT_TRUE(program.openData(dir.path()));
    // The hook refers to the local list, so it is cleared before the ASSERTs below can leave the
    // test.
    setMessageHook({});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("category.nkf is damaged")));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("Tagfilep.nkf is damaged")));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("kept beside it as Tagfilep.nkf.damaged2")));
    QFile damaged(dir.file(QStringLiteral("Tagfilep.nkf.damaged2")));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), QByteArray(4096, 't'));
    QFile older(dir.file(QStringLiteral("Tagfilep.nkf.damaged")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("an older one"));
}

} // namespace
