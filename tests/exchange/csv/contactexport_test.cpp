// The contact export's run: how many contacts it has to write, known before
// the first line at any size of the drawer.
#include "exchange/csv/contactexport.h"

#include "drawers/drawerfixture.h"

#include <sqlite3.h>

namespace {

using namespace kn;

class ContactExport : public ktest::DrawerFixture {};

// The run learns the number of contacts from the counts the entries' file
// keeps, not by counting the drawer's key on the window's thread (60 ms at
// 600,000 contacts): the steps of SQLite's machine at its start do not grow
// with the contacts. Entries of other drawers and a pending contact are not
// counted; the share written moves with the lines.
TEST_F(ContactExport, TheRunKnowsItsContactsWithoutCountingThem)
{
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 3999) "
                                       "INSERT INTO notes.Notes(NDate, NName) SELECT CASE WHEN i%2=0 THEN 2 ELSE 3 END, "
                                       "printf('Person %05d', i) FROM c")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO notes.Notes(NDate, NName, Pending) VALUES(2, 'Half made', 1)")));
    int steps = 0;
    sqlite3_progress_handler(db.handle(), 100, [](void* n) { return ++*static_cast<int*>(n), 0; }, &steps);
    CsvWriter writer;
    ASSERT_TRUE(writer.create(dir.file(QStringLiteral("contacts.csv"))));
    ContactExportRun run(program.storage(), writer, defaultExportFields(), false);
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    EXPECT_LT(steps * 100, 1000) << "machine steps to learn the contacts' number";
    EXPECT_EQ(run.total(), 2000);
    EXPECT_EQ(run.percent(), 0);
    EXPECT_TRUE(run.step(1000));
    EXPECT_EQ(run.percent(), 50);
    while (run.step(1000)) {
    }
    EXPECT_EQ(run.percent(), 100);
    EXPECT_EQ(run.written(), 2000);
}

// Contacts as another version or the sqlite3 shell may leave them, with a
// name or time the record cannot hold as stored: each is written once, one
// page at a time as well.
TEST_F(ContactExport, ContactsWhoseKeyTheRecordCannotHoldAreWrittenOnce)
{
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO notes.Notes(NDate, TIME, NName) VALUES(2, 0, 'Ann'), "
                                       "(2, 0, 'Bea' || printf('%060d', 0)), (2, 0, 'Cy '), (2, 'noon', 'Dee'), "
                                       "(2, 5.5, 'Eve'), (2, 9, 'Fay')")));
    CsvWriter writer;
    const QString file = dir.file(QStringLiteral("contacts.csv"));
    ASSERT_TRUE(writer.create(file));
    ContactExportRun run(program.storage(), writer, defaultExportFields(), false);
    for (int pages = 0; run.step(1) && pages < 10; ++pages) {
    }
    EXPECT_EQ(run.written(), 6);
}

} // namespace
