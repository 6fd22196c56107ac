// The entries file lost at start (damaged, missing, unreadable), then Start
// empty: the rows keyed by the old entries' ids (logs, saved tag sets) go
// aside with them, whole, so that a new entry, numbered from 1 again, never
// meets a row of an old one.
#include "core/dictionary/cursor.h"
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "core/startup/reliability/keyedrows.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kn;

namespace {

struct LostEntries {
    const char* name;
    std::function<void(const QString& path)> lose;
    const char* asideAs;   // the entries file's new name; empty when it was missing
};

const LostEntries kLostEntries[] = {
    {"Truncated",
     [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.resize(f.size() / 2));
     },
     "MyNotes.nkf.damaged"},
    {"Missing", [](const QString& p) { ASSERT_TRUE(QFile::remove(p)); }, ""},
    {"NoBytes",
     [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.resize(0));
     },
     "MyNotes.nkf.damaged"},
    {"AFolderInItsPlace",
     [](const QString& p) {
         ASSERT_TRUE(QFile::remove(p));
         ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("/inside")));
     },
     "MyNotes.nkf.damaged"},
};

void PrintTo(const LostEntries& c, std::ostream* os) { *os << c.name; }

class LostEntriesTest : public ::testing::TestWithParam<LostEntries> {
protected:
    ktest::TempDataDir dir;
};

int64_t countIn(const QString& file, const char* table)
{
    SqlDatabase db;
    if (!db.open(file))
        return -1;
    SqlStatement* q = db.prepare(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
    if (!q)
        return -1;
    q->bind({});
    const int64_t n = q->step() == 1 ? q->columnInt(0) : -1;
    q->reset();
    return n;
}

using ktest::makeEntriesWithLogsAndTags;

TEST_P(LostEntriesTest, StartingEmptySetsTheirLogsAndTagSetsAsideWithThem)
{
    const LostEntries& c = GetParam();
    makeEntriesWithLogsAndTags(dir.path());
    c.lose(dir.file(QStringLiteral("MyNotes.nkf")));

    QStringList boxes;
    setMessageHook([&boxes](const MessageRequest& r) {
        boxes << r.caption + QStringLiteral(": ") + r.text;
        return 1;   // Start empty
    });
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    for (const char* aside : {"LogFile.nkf.aside", "Tagset_.nkf.aside", "Tagfile_.nkf.aside", "Tagfilep.nkf.aside"})
        EXPECT_TRUE(boxes[0].contains(QLatin1String(aside))) << "the box says where the logs went: " << boxes[0].toStdString();
    if (*c.asideAs) {
        EXPECT_TRUE(boxes[0].contains(QLatin1String(c.asideAs))) << boxes[0].toStdString();
    }

    Context* ctx = program.contexts().start();
    program.mainThread = ctx->threadNumber();
    Managers& m = managers(*ctx);
    ASSERT_EQ(m.notes.primeRecord(), DbOk);
    m.notes.rec().nDate = 3;
    m.notes.rec().nName = QStringLiteral("New");
    ASSERT_EQ(m.notes.insert(), DbOk);
    EXPECT_EQ(m.notes.rec().sysId, 1) << "an empty table numbers its first record 1";
    const auto rowsNow = [&program](const QString& sql) { return ktest::scalar(program.storage(), sql); };
    EXPECT_EQ(rowsNow(QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID=1")), 0) << "no old log is the new entry's";
    EXPECT_EQ(rowsNow(QStringLiteral("SELECT count(*) FROM tagfile.TagFile_")), 0) << "no old saved tag points at it";
    ASSERT_EQ(m.relations.deleteEntry(), DbOk);
    program.contexts().end(ctx);
    program.storage().close();
    setMessageHook({});

    // The old logs and tags are whole beside the old entries, for a copy put back later.
    EXPECT_EQ(countIn(dir.file(QStringLiteral("LogFile.nkf.aside")), "LogFile"), 120);
    EXPECT_EQ(countIn(dir.file(QStringLiteral("Tagfile_.nkf.aside")), "TagFile_"), 40);
    if (*c.asideAs) {
        EXPECT_TRUE(QFileInfo::exists(dir.file(QLatin1String(c.asideAs))));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LostEntriesTest, ::testing::ValuesIn(kLostEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// Start empty broken off between its renames (the entries set aside, their
// logs not yet): the next start says the entries file is missing and names
// the copy that is there, and Quit leaves every file as it is.
TEST(LostEntriesStart, AStartEmptyBrokenOffIsSaidWithWhatIsThere)
{
    ktest::TempDataDir dir;
    makeEntriesWithLogsAndTags(dir.path());
    const QString entries = dir.file(QStringLiteral("MyNotes.nkf"));
    ASSERT_TRUE(QFile::rename(entries, entries + QStringLiteral(".damaged")));
    QStringList boxes;
    setMessageHook([&boxes](const MessageRequest& r) {
        boxes << r.caption + QStringLiteral(": ") + r.text;
        return messageUnattendedAnswer(r);   // Quit, the default
    });
    {
        Program program;
        EXPECT_FALSE(program.openData(dir.path()));
    }
    setMessageHook({});
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Entries file missing: The entries file MyNotes.nkf is missing"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("The folder holds MyNotes.nkf.damaged"))) << boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(entries));
    EXPECT_EQ(countIn(entries + QStringLiteral(".damaged"), "Notes"), 40);
    EXPECT_EQ(countIn(dir.file(QStringLiteral("LogFile.nkf")), "LogFile"), 120);
}

} // namespace
