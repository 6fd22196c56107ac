// A disk that fills while the start writes: the keys of a damaged file made
// again, keys a file lacks made, and an older log file brought up to date. The start says the disk
// is full, offers Quit alone, sets nothing aside and leaves every row; the
// next start, with room, finishes what the first began.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "support/fulldisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

using namespace kn;

namespace {

QByteArray hashOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

struct Box {
    QString caption;
    QString text;
    QString buttons;
};

// The boxes the start shows, each answered with its default.
class Boxes {
public:
    Boxes()
    {
        setMessageHook([this](const MessageRequest& r) {
            m_boxes.push_back({r.caption, r.text, r.buttons});
            return messageUnattendedAnswer(r);
        });
    }
    ~Boxes() { setMessageHook({}); }
    const std::vector<Box>& all() const { return m_boxes; }

private:
    std::vector<Box> m_boxes;
};

// Says the full disk, with Quit alone, and nothing of damage or Start empty.
void expectDiskFullBox(const std::vector<Box>& boxes)
{
    ASSERT_EQ(boxes.size(), 1u);
    const Box& b = boxes[0];
    EXPECT_EQ(b.caption, QStringLiteral("Disk full")) << b.caption.toStdString() << ": " << b.text.toStdString();
    EXPECT_TRUE(b.text.contains(QStringLiteral("a disk is full: the data folder"))) << b.text.toStdString();
    EXPECT_FALSE(b.text.contains(QStringLiteral("damaged"), Qt::CaseInsensitive)) << b.text.toStdString();
    EXPECT_FALSE(b.text.contains(QStringLiteral("rollback"))) << b.text.toStdString();
    EXPECT_EQ(messageButtonSpecs(b.buttons).size(), 1);
    EXPECT_EQ(b.buttons, QStringLiteral("&Quit"));
}

constexpr int kFullDiskEntries = 300;

// A data folder of kFullDiskEntries appointments, each with some text.
void makeAppointments(const QString& folder)
{
    Storage st;
    ASSERT_TRUE(st.open(folder));
    SqlTransaction tx(st.db());
    ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                            "INSERT INTO notes.Notes(NDate, TIME, NName, NNote) SELECT 80000+i, 1+i, "
                                            "'Appointment ' || i, randomblob(600) FROM c").arg(kFullDiskEntries - 1)));
    ASSERT_TRUE(tx.commit());
}

struct KeyRebuildCase {
    const char* name;
    int64_t room;        // bytes the disk has left when the start begins
    bool fileUntouched;  // the first write already failed
};

void PrintTo(const KeyRebuildCase& c, std::ostream* os) { *os << c.name; }

const KeyRebuildCase kKeyRebuildCases[] = {
    // Not even the journal of taking the keys out fits.
    {"NoRoomAtAll", 0, true},
    // The keys are taken out of the file, which is then not written anew:
    // it holds its rows and none of its keys.
    {"RoomToTakeTheKeysOutOnly", 64 << 10, false},
};

class DiskFullKeyRebuild : public ::testing::TestWithParam<KeyRebuildCase> {};

TEST_P(DiskFullKeyRebuild, SaysTheDiskIsFullOffersQuitAloneAndTheNextStartMakesTheKeys)
{
    const KeyRebuildCase& c = GetParam();
    ktest::TempDataDir dir;
    const QString entries = dir.file(QStringLiteral("MyNotes.nkf"));
    makeAppointments(dir.path());
    // A key's page damaged, and the mark a session leaves when it meets that.
    ASSERT_TRUE(ktest::spoilLeafPage(entries, "MYN_DATEKEY", 1));
    const QString mark = dir.file(Storage::damageMarkName(QStringLiteral("MyNotes.nkf")));
    ASSERT_TRUE(QFile(mark).open(QIODevice::WriteOnly));
    const QByteArray before = hashOfFile(entries);
    {
        Boxes boxes;
        ktest::fulldisk::Room room(c.room);
        Program program;
        EXPECT_FALSE(program.openData(dir.path()));
        EXPECT_EQ(program.storageError(), QString()) << "told in the box already";
        expectDiskFullBox(boxes.all());
        if (!boxes.all().empty()) {
            EXPECT_TRUE(boxes.all()[0].text.contains(QStringLiteral("MyNotes.nkf"))) << boxes.all()[0].text.toStdString();
        }
    }
    // Nothing set aside; every row there, and the mark, for the next start.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged*"), QStringLiteral("*.aside*")}, QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(mark));
    if (c.fileUntouched) {
        EXPECT_EQ(hashOfFile(entries), before);
    }
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(entries));
        SqlStatement* q = db.prepare(QStringLiteral("SELECT count(*) FROM Notes NOT INDEXED"));
        ASSERT_NE(q, nullptr);
        q->bind({});
        ASSERT_EQ(q->step(), 1);
        EXPECT_EQ(q->columnInt(0), kFullDiskEntries);
        q->reset();
    }

    // With room again the start makes the keys, says nothing, and the mark goes.
    Boxes boxes;
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.all().empty());
    Storage& st = program.storage();
    EXPECT_EQ(ktest::integrity(st, "notes"), QStringLiteral("ok"));
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000")), kFullDiskEntries);
    EXPECT_FALSE(QFile::exists(mark));
}

INSTANTIATE_TEST_SUITE_P(Rooms, DiskFullKeyRebuild, ::testing::ValuesIn(kKeyRebuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys a file lacks while its rows read whole (a rebuild broken off after
// it took them out, a key an older program dropped) are made by the start
// once the files are up to date: a full disk there stops the start too,
// rather than going on without them (slow, and with no unique key held).
TEST(DiskFullKeys, KeysMissingOnAFullDiskStopTheStartAndTheNextOneMakesThem)
{
    ktest::TempDataDir dir;
    makeAppointments(dir.path());
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        ASSERT_TRUE(st.db().exec(QStringLiteral("DROP INDEX notes.MYN_DATEKEY")));
    }
    {
        Boxes boxes;
        ktest::fulldisk::Room room(0);
        Program program;
        EXPECT_FALSE(program.openData(dir.path()));
        EXPECT_EQ(program.storageError(), QString()) << "told in the box already";
        expectDiskFullBox(boxes.all());
        if (!boxes.all().empty()) {
            EXPECT_TRUE(boxes.all()[0].text.contains(QStringLiteral("The keys of the table file MyNotes.nkf could not be made again")))
                << boxes.all()[0].text.toStdString();
        }
    }
    Boxes boxes;
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.all().empty());
    EXPECT_EQ(ktest::integrity(program.storage(), "notes"), QStringLiteral("ok"));
    EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000")),
              kFullDiskEntries);
}

// A log file of the version before, whose sort keys and name order the
// start builds in its long steps: the disk fills during them.
TEST(DiskFullUpgrade, SaysTheDiskIsFullAndTheNextStartFinishesTheLogFile)
{
    constexpr int kLogs = 4000;
    ktest::TempDataDir dir;
    {
        Storage s;
        ASSERT_TRUE(s.open(dir.path()));
        SqlTransaction tx(s.db());
        ASSERT_TRUE(s.db().exec(QStringLiteral("INSERT INTO notes.Notes(NDate, NName) VALUES(3, 'Boat')")));
        ASSERT_TRUE(s.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                               "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME, Description) "
                                               "SELECT 1, 3, 80000+i, 1000+i, printf('Oil change number %d', i) FROM c")
                                    .arg(kLogs - 1)));
        ASSERT_TRUE(tx.commit());
        for (const char* sql : {"DROP TRIGGER temp.kn_LogNameKeysOnInsert", "DROP TRIGGER temp.kn_LogNameKeysOnDelete",
                                "DROP TRIGGER temp.kn_LogNameKeysOnUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryInsert",
                                "DROP TRIGGER temp.kn_LogNameKeysOnEntryUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryDelete",
                                "DROP TABLE logfile.LogNameKeys", "DROP INDEX logfile.LOG_SortByLOGTIME", "PRAGMA logfile.user_version=8",
                                "VACUUM logfile"})
            ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
    }
    ASSERT_TRUE(Storage::longStepsAhead(dir.path()));
    {
        Boxes boxes;
        // Room for the short steps' journal; not for the keys and the name order.
        ktest::fulldisk::Room room(48 << 10);
        Program program;
        EXPECT_FALSE(program.openData(dir.path()));
        EXPECT_EQ(program.storageError(), QString()) << "told in the box already";
        expectDiskFullBox(boxes.all());
    }
    EXPECT_TRUE(Storage::longStepsAhead(dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged*"), QStringLiteral("*.aside*")}, QDir::Files), QStringList());

    Boxes boxes;
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.all().empty());
    EXPECT_FALSE(Storage::longStepsAhead(dir.path()));
    EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT count(*) FROM logfile.LogFile")), kLogs);
    EXPECT_EQ(ktest::integrity(program.storage(), "logfile"), QStringLiteral("ok"));
}

} // namespace
