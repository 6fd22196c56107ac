// Damage that the look at the files finds at start. The look reads beside the
// rest of the start, so the window does not wait for it, but nothing is
// written before it has answered: a damaged page is met as damage met in a
// session (the "Damaged table file" box, nothing written to the file), and
// the next start reads the file whole and asks about it. Damage confined to a
// file's keys is mended then by building the keys again from the rows.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace kn;

namespace {

class StartDamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        SqlTransaction tx(st.db());
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        for (int i = 0; i < 300; ++i) {
            notes.rec() = NotesRecord{};
            notes.rec().nDate = 80000 + i;
            notes.rec().time = 1 + i;
            notes.rec().nName = QStringLiteral("Appointment %1").arg(i, 3, 10, QLatin1Char('0'));
            notes.rec().nNote = QByteArray(600, 'n');
            ASSERT_EQ(notes.add(), DbOk);
        }
        ASSERT_TRUE(tx.commit());
        setMessageHook([this](const MessageRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return messageUnattendedAnswer(r);   // Quit, the default
        });
    }
    void TearDown() override { setMessageHook({}); }
    QString entries() const { return dir.file(QStringLiteral("MyNotes.nkf")); }
    // Until the look has answered and what it found was said.
    void waitForTheLook(Program& program)
    {
        QDeadlineTimer cap(60000);
        while (program.storage().startCheckRunning() && !cap.hasExpired()) {
            QThread::msleep(5);
            ktest::settle();
        }
        ktest::settle();
    }
    // A change to the first entry, as the program makes it: -1 when refused.
    static int changeAnEntry(Program& program)
    {
        SqlStatement* change = program.storage().db().prepare(QStringLiteral("UPDATE notes.Notes SET NName='Changed' WHERE SysID=1"));
        if (!change)
            return -1;
        change->bind({});
        const int rc = change->step();
        change->reset();
        return rc;
    }
    static QByteArray hashOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }
    bool toldDamaged() const
    {
        return boxes.size() == 1 && boxes[0].startsWith(QStringLiteral("Damaged table file: The table file MyNotes.nkf is damaged"));
    }

    ktest::TempDataDir dir;
    QStringList boxes;
};

TEST_F(StartDamageTest, ADamagedPageIsMetBeforeAnythingIsWrittenAndAskedAboutAtTheNextStart)
{
    ASSERT_TRUE(ktest::spoilLeafPage(entries(), "Notes", 1));
    const QByteArray damaged = hashOf(entries());
    // The cases: a write at once, before the look can have answered, and
    // none (the answer comes by itself).
    for (const bool writeAtOnce : {true, false}) {
        boxes.clear();
        {
            Program program;
            ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
            if (writeAtOnce) {
                EXPECT_EQ(changeAnEntry(program), -1) << writeAtOnce;
                EXPECT_TRUE(program.storage().db().errorText().contains(QStringLiteral("MyNotes.nkf is damaged")))
                    << program.storage().db().errorText().toStdString();
            }
            waitForTheLook(program);
            EXPECT_TRUE(toldDamaged()) << writeAtOnce << boxes.join(u'\n').toStdString();
            EXPECT_EQ(changeAnEntry(program), -1) << writeAtOnce;
        }
        EXPECT_EQ(hashOf(entries()), damaged) << "nothing was written to the damaged file";
        // The next start reads the file whole before anything else, and asks.
        boxes.clear();
        Program again;
        EXPECT_FALSE(again.openData(dir.path()));
        EXPECT_TRUE(toldDamaged()) << boxes.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(entries() + QStringLiteral(".damaged"))) << "Quit leaves the file as it is";
        ASSERT_TRUE(QFile::remove(dir.file(Storage::damageMarkName(QStringLiteral("MyNotes.nkf")))));
    }
}

// The look reads at a smaller share of the processor, so that the start and
// the window keep theirs. A write that waited for it would hold the window for
// as long as a busy machine lets the look read: the write's thread reads what
// is left itself instead, and damage there is met all the same.
TEST_F(StartDamageTest, AFirstWriteReadsWhatTheLookHasNotReachedInsteadOfWaitingForIt)
{
    ASSERT_TRUE(ktest::spoilLeafPage(entries(), "Notes", 1));
    const QByteArray damaged = hashOf(entries());
    static std::atomic<int> reached;
    static std::atomic<bool> stoppedWhileStanding;
    reached = 0;
    stoppedWhileStanding = false;
    // The look's thread gets no time to read, as on a machine busy with other work.
    Storage::setStartCheckFileReached([](const std::atomic<bool>& stopAsked) {
        if (reached++ > 0)
            return;
        QDeadlineTimer cap(20000);
        while (!stopAsked && !cap.hasExpired())
            QThread::msleep(2);
        stoppedWhileStanding = stopAsked.load();
    });
    {
        Program program;
        ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
        QDeadlineTimer cap(60000);
        while (reached == 0 && !cap.hasExpired())
            QThread::msleep(2);
        EXPECT_EQ(changeAnEntry(program), -1);
        EXPECT_TRUE(stoppedWhileStanding) << "the write waited for the look's thread";
        EXPECT_TRUE(program.storage().db().errorText().contains(QStringLiteral("MyNotes.nkf is damaged")))
            << program.storage().db().errorText().toStdString();
        EXPECT_FALSE(program.storage().startCheckRunning());
        waitForTheLook(program);
        EXPECT_TRUE(toldDamaged()) << boxes.join(u'\n').toStdString();
    }
    Storage::setStartCheckFileReached(nullptr);
    EXPECT_EQ(hashOf(entries()), damaged) << "nothing was written to the damaged file";
}

TEST_F(StartDamageTest, AWholeFileIsWrittenOnceTheLookHasAnswered)
{
    Program program;
    ASSERT_TRUE(program.openData(dir.path()));
    EXPECT_EQ(changeAnEntry(program), 0);
    EXPECT_FALSE(program.storage().startCheckRunning());
    waitForTheLook(program);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NName='Changed'")), 1);
}

TEST_F(StartDamageTest, DamagedKeysAreBuiltAgainFromTheRowsAtTheNextStart)
{
    // The key of the date order, a page in its middle.
    ASSERT_TRUE(ktest::spoilLeafPage(entries(), "MYN_DATEKEY", 1));
    {
        Program program;
        ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
        EXPECT_EQ(changeAnEntry(program), -1);
        waitForTheLook(program);
        EXPECT_TRUE(toldDamaged()) << boxes.join(u'\n').toStdString();
    }
    boxes.clear();
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    Storage& st = program.storage();
    EXPECT_EQ(ktest::integrity(st, "notes"), QStringLiteral("ok"));
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), 300);
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.sqlite_master WHERE name='MYN_DATEKEY'")), 1);
    // The list's date order reads through the key again.
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000")), 300);
    EXPECT_EQ(changeAnEntry(program), 0);
}

TEST_F(StartDamageTest, AFileCutShortIsAskedAboutAtOnceWhateverItsSize)
{
    // The header counts pages the file no longer holds: found without
    // reading the file, so also in a file too large for the look.
    QFile f(entries());
    ASSERT_TRUE(f.resize(f.size() - 4096));
    f.close();
    Program program;
    EXPECT_FALSE(program.openData(dir.path()));
    EXPECT_TRUE(toldDamaged()) << boxes.join(u'\n').toStdString();
}

} // namespace
