// Damage that a look at the files finds at start: a damaged page of a table
// stops the opening with the "Damaged table file" box; damage confined to a
// file's keys is mended by building the keys again from the rows, silently.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kn;

namespace {

// The number of the `nth` leaf page of the b-tree `tree` (a table or a key) in
// the file, and the file's page size.
std::pair<int64_t, int64_t> leafPageOf(const QString& file, const QString& tree, int nth)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY pageno LIMIT 1 OFFSET ?",
                       -1, &st, nullptr);
    const QByteArray name = tree.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, nth);
    std::pair<int64_t, int64_t> out{0, 0};
    if (sqlite3_step(st) == SQLITE_ROW)
        out = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Overwrites the header of that page (11 bytes), as a bad sector or a stray write would.
void spoilPageHeader(const QString& file, const QString& tree, int nth = 1)
{
    const auto [page, size] = leafPageOf(file, tree, nth);
    ASSERT_GT(page, 1) << tree.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek((page - 1) * size);
    f.write(QByteArray(11, '\xee'));
}

int64_t countOf(Storage& st, const QString& sql)
{
    SqlStatement* q = st.db().prepare(sql);
    if (!q)
        return -1;
    q->bind({});
    const int64_t n = q->step() == 1 ? q->columnInt(0) : -1;
    q->reset();
    return n;
}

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
    spoilPageHeader(entries(), QStringLiteral("Notes"));
    Program program;
    EXPECT_FALSE(program.openData(dir.path()));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Damaged table file: The table file MyNotes.nkf is damaged"))) << boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(entries() + QStringLiteral(".damaged"))) << "Quit leaves the file as it is";
}

TEST_F(StartDamageTest, DamagedKeysAreBuiltAgainFromTheRows)
{
    // The key of the date order, a page in its middle.
    spoilPageHeader(entries(), QStringLiteral("MYN_DATEKEY"));
    Program program;
    ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    Storage& st = program.storage();
    SqlStatement* check = st.db().prepare(QStringLiteral("PRAGMA notes.integrity_check"));
    check->bind({});
    ASSERT_EQ(check->step(), 1);
    EXPECT_EQ(check->columnText(0), QStringLiteral("ok"));
    check->reset();
    EXPECT_EQ(countOf(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), 300);
    EXPECT_EQ(countOf(st, QStringLiteral("SELECT count(*) FROM notes.sqlite_master WHERE name='MYN_DATEKEY'")), 1);
    // The list's date order reads through the key again.
    EXPECT_EQ(countOf(st, QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000")), 300);
}

} // namespace
