// Damage that a look at the files finds at start: a damaged page of a table
// stops the opening with the "Damaged table file" box; damage confined to a
// file's keys is mended by building the keys again from the rows, silently.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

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

    ktest::TempDataDir dir;
    QStringList boxes;
};

TEST_F(StartDamageTest, ADamagedPageOfTheEntriesIsAskedAbout)
{
    ASSERT_TRUE(ktest::spoilLeafPage(entries(), "Notes", 1));
    Program program;
    EXPECT_FALSE(program.openData(dir.path()));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Damaged table file: The table file MyNotes.nkf is damaged"))) << boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(entries() + QStringLiteral(".damaged"))) << "Quit leaves the file as it is";
}

TEST_F(StartDamageTest, DamagedKeysAreBuiltAgainFromTheRows)
{
    // The key of the date order, a page in its middle.
    ASSERT_TRUE(ktest::spoilLeafPage(entries(), "MYN_DATEKEY", 1));
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    Storage& st = program.storage();
    EXPECT_EQ(ktest::integrity(st, "notes"), QStringLiteral("ok"));
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), 300);
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.sqlite_master WHERE name='MYN_DATEKEY'")), 1);
    // The list's date order reads through the key again.
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000")), 300);
}

} // namespace
