// The log browse sorted by a column, over real SQLite files: for every
// sortable column and the browse's own order, both ways and under each kind
// of filter, the pages read one after the other give exactly the order of one
// plain sorted query over the joined logs; and a log added, changed or deleted, an entry changed or a
// category hidden after the order was made shows in the next pages.
#include "notes/logs/logstore.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "support/sqlwork.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <utility>

using namespace kn;

namespace {

constexpr int kDrawer = 3;
constexpr int kFirstDay = 80000;
constexpr int kPage = 19;   // pages that do not divide the list evenly
constexpr int32_t kGoneEntry = 14;

class LogSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storage.open(dir.path()));
        // Names that tie under NOCASE and differ in bytes, a hidden one; 6 is
        // named by entries but does not exist (a deleted category).
        const char* cats[] = {"Work", "home", "Home", "Secret", "Ärger"};
        for (int c = 1; c <= 5; ++c)
            tables.categories.add(CategoryRecord{c, kDrawer, QString::fromUtf8(cats[c - 1]), 0, 0, uint8_t(c == 4)});
        const char* names[] = {"alpha", "Alpha", "beta", "Beta", "beta", "Gamma", "", "Élan", "élan", "zeta", "Zeta", "mu", "Mu", "gone"};
        SqlTransaction tx(storage.db());
        Cursor<NotesRecord> notes(storage, NotesRecord::def(), QStringLiteral("Notes"));
        for (int i = 0; i < 14; ++i) {
            notes.clear();
            // Of the second category, one entry is still pending (its form
            // open) and one was moved to another drawer, its logs left here.
            notes.rec().nDate = i == 9 ? kDrawer + 4 : kDrawer;
            notes.rec().category = i % 7;   // 0 = none, 4 = hidden, 6 = deleted
            notes.rec().nName = QString::fromUtf8(names[i]);
            ASSERT_EQ(notes.add(i == 2), DbOk);
        }
        // The last entry is deleted; its logs stay.
        notes.rec().sysId = kGoneEntry;
        ASSERT_EQ(notes.fetch(0), DbOk);
        ASSERT_EQ(notes.remove(), DbOk);

        const char* descriptions[] = {"Oil", "oil", "OIL", "Tyres", "tyres", "", "Ölwechsel", "ölwechsel", "a", "A b", "Zed", "oil "};
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (int i = 0; i < 420; ++i) {
            logs.clear();
            LogFileRecord& r = logs.rec();
            r.mynSysId = int32_t(1 + next(14));
            r.categoryType = i % 40 == 39 ? kDrawer + 1 : kDrawer;   // a few in another drawer
            r.logDate = kFirstDay + int32_t(next(600));
            r.logTime = int32_t(next(5)) * 100;
            r.elapsedTime = int64_t(next(7)) * 50;
            r.rate = int64_t(next(4)) * 1000;
            r.expense = int64_t(next(6)) * 25 - 50;
            r.description = QString::fromUtf8(descriptions[next(12)]);
            ASSERT_EQ(logs.add(i % 90 == 45), DbOk);   // a few still pending
        }
        ASSERT_TRUE(tx.commit());
    }

    // The plain query: every listed log joined and sorted in one statement.
    std::vector<int32_t> expected(const LogBrowseFilter& f)
    {
        SqlDatabase& db = storage.db();
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS t_cats(id INTEGER PRIMARY KEY, name TEXT, hidden INTEGER)"));
        db.exec(QStringLiteral("DELETE FROM temp.t_cats"));
        for (const CategoryRecord& c : tables.categories.rows([](const CategoryRecord&) { return true; })) {
            SqlStatement* st = db.prepare(QStringLiteral("INSERT INTO temp.t_cats VALUES(?,?,?)"));
            st->bind({int64_t(c.sysId), c.decription, int64_t(c.hidden)});
            st->step();
            st->reset();
        }
        QString column;
        switch (f.sortField) {
        case FieldDate: column = QStringLiteral("l.LogDate"); break;
        case FieldTime:
        case FieldReading: column = QStringLiteral("l.LOGTIME"); break;
        case FieldAmount: column = QStringLiteral("l.ELAPSEDTIME"); break;
        case FieldRate: column = QStringLiteral("l.RATE"); break;
        case FieldExpense: column = QStringLiteral("l.EXPENSE"); break;
        case FieldDescription: column = QStringLiteral("l.Description COLLATE NOCASE"); break;
        case FieldName: column = QStringLiteral("n.NName COLLATE NOCASE"); break;
        default: break;
        }
        if (!column.isEmpty())
            column += f.sortDescending ? QStringLiteral(" DESC, ") : QStringLiteral(", ");
        QString sql = QStringLiteral("SELECT l.SYSID FROM ") + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l LEFT JOIN ")
            + qualifiedTable(NotesRecord::def())
            + QStringLiteral(" n ON n.SysID = l.MYNSYSID LEFT JOIN temp.t_cats c ON c.id = n.Category"
                             " WHERE l.CATEGORYTYPE = ? AND l.Pending = 0 AND l.LogDate BETWEEN ? AND ?");
        std::vector<SqlValue> args{int64_t(f.drawer), int64_t(f.begin), int64_t(f.end)};
        if (f.category != 0) {
            sql += QStringLiteral(" AND n.Category = ?");
            args.push_back(int64_t(f.category));
        } else {
            sql += QStringLiteral(" AND coalesce(c.hidden, 0) = 0");
        }
        sql += QStringLiteral(" ORDER BY ") + column + QStringLiteral("l.LogDate, c.name, l.Description, l.SYSID");
        std::vector<int32_t> out;
        SqlStatement* st = db.prepare(sql);
        EXPECT_NE(st, nullptr) << db.errorText().toStdString();
        if (!st)
            return out;
        st->bind(args);
        while (st->step() == 1)
            out.push_back(int32_t(st->columnInt(0)));
        st->reset();
        return out;
    }

    // Every page the browse reads, one after the other.
    std::vector<int32_t> paged(const LogBrowseFilter& f)
    {
        std::vector<int32_t> out;
        for (;;) {
            const std::vector<LogRow> page = store.browsePage(f, int(out.size()), kPage);
            for (const LogRow& r : page)
                out.push_back(r.log.sysId);
            if (page.size() < size_t(kPage))
                return out;
        }
    }

    // Each kind of change made after a sorted order was made and kept.
    void changesShowInTheNextPages()
    {
        const auto changeLog = [this](int32_t id, const std::function<void(LogFileRecord&)>& change) {
            logs.rec().sysId = id;
            ASSERT_EQ(logs.fetch(0), DbOk);
            change(logs.rec());
            ASSERT_EQ(logs.put(), DbOk);
        };
        struct Case {
            const char* what;
            std::function<void(const std::vector<int32_t>& order)> change;
        };
        const Case cases[] = {
            {"a log added", [this](const std::vector<int32_t>&) {
                 logs.clear();
                 logs.rec().mynSysId = 3;
                 logs.rec().categoryType = kDrawer;
                 logs.rec().logDate = kFirstDay + 5;
                 logs.rec().description = QStringLiteral("aaa new");
                 logs.rec().elapsedTime = 999;
                 ASSERT_EQ(logs.add(), DbOk);
             }},
            {"a log's description, amount and entry changed", [&](const std::vector<int32_t>& order) {
                 changeLog(order[order.size() / 2], [](LogFileRecord& r) {
                     r.description = QStringLiteral("zzz changed");
                     r.elapsedTime = -5;
                     r.mynSysId = r.mynSysId == 1 ? 3 : 1;
                 });
             }},
            {"a log moved to another date", [&](const std::vector<int32_t>& order) {
                 changeLog(order[3], [](LogFileRecord& r) { r.logDate = kFirstDay + 2000; });
             }},
            {"a log deleted", [this](const std::vector<int32_t>& order) {
                 logs.rec().sysId = order[kPage + 1];
                 ASSERT_EQ(logs.fetch(0), DbOk);
                 ASSERT_EQ(logs.remove(), DbOk);
             }},
            {"an entry renamed and put in or out of the hidden category", [this](const std::vector<int32_t>&) {
                 Cursor<NotesRecord> notes(storage, NotesRecord::def(), QStringLiteral("Notes"));
                 notes.rec().sysId = 2;
                 ASSERT_EQ(notes.fetch(0), DbOk);
                 notes.rec().nName = QStringLiteral("Aardvark ") + notes.rec().nName;
                 notes.rec().category = notes.rec().category == 4 ? 1 : 4;
                 ASSERT_EQ(notes.put(), DbOk);
             }},
            {"a category hidden or shown again (kept in memory only)", [this](const std::vector<int32_t>&) {
                 CategoryRecord work = *tables.categories.find([](const CategoryRecord& c) { return c.sysId == 1; });
                 work.hidden = work.hidden ? 0 : 1;
                 ASSERT_TRUE(tables.categories.put([](const CategoryRecord& c) { return c.sysId == 1; }, work));
             }},
        };
        for (const Case& c : cases) {
            for (const auto& [field, down] : {std::pair{int(FieldDescription), false}, std::pair{int(FieldName), true}, std::pair{int(FieldAmount), false}}) {
                SCOPED_TRACE(testing::Message() << c.what << ", field " << field);
                const LogBrowseFilter f{kDrawer, 1, kFirstDay + 3000, 0, field, down};
                const std::vector<int32_t> before = paged(f);
                ASSERT_EQ(before, expected(f));
                ASSERT_EQ(store.browsePage(f, 0, kPage).size(), size_t(kPage));   // the order is made and kept
                c.change(before);
                const std::vector<int32_t> after = expected(f);
                EXPECT_NE(after, before);
                EXPECT_EQ(paged(f), after);
            }
        }
    }

    ktest::TempDataDir dir;
    Storage storage;
    MemoryTables tables;
    LogStore store{storage, tables};
    Cursor<LogFileRecord> logs{storage, LogFileRecord::def(), QStringLiteral("LogFile")};
};

const int kSortFields[] = {0, FieldDate, FieldTime, FieldReading, FieldAmount, FieldRate, FieldExpense, FieldDescription, FieldName};

TEST_F(LogSortTest, PagesOfEverySortedColumnFollowThePlainSortedQuery)
{
    struct Case {
        const char* what;
        int begin, end;
        int32_t category;
    };
    const Case cases[] = {
        {"every date (the table read in its own order)", 1, kFirstDay + 1000, 0},
        {"a few months (read through the date index)", kFirstDay + 100, kFirstDay + 250, 0},
        {"one category", 1, kFirstDay + 1000, 2},
        {"the hidden category named by the filter", 1, kFirstDay + 1000, 4},
        {"a deleted category", 1, kFirstDay + 1000, 6},
    };
    // In the date order the first pages are read through the index and the
    // later ones through the kept order: both in one list.
    store.setIndexedDepth(2 * kPage + 5);
    // The order worked out in memory, by SQLite's sorter on disk as a list
    // too long for memory is, and read page after page from its index as a
    // long list is (the next value found in a window of the index, or, with
    // a window of three rows, mostly sought past it).
    // A list of one category by name walks the category's entries, or, with
    // no runs of them allowed, the name order of every log.
    struct Way {
        size_t inMemory, keyedFrom;
        int window, entryGroups;
    };
    for (const auto& [inMemory, keyedFrom, window, entryGroups] :
         {Way{size_t(1) << 20, size_t(1) << 20, 500, 16}, Way{0, size_t(1) << 20, 500, 16}, Way{size_t(1) << 20, 0, 500, 16},
          Way{size_t(1) << 20, 0, 3, 16}, Way{size_t(1) << 20, 0, 3, 0}}) {
        store.setOrderInMemory(inMemory);
        store.setKeyedFrom(keyedFrom);
        store.setKeyWindow(window);
        store.setEntryGroups(entryGroups);
        store.forgetBrowseOrder();
        for (const Case& c : cases) {
            for (int field : kSortFields) {
                for (bool down : {false, true}) {
                    if (field == 0 && down)
                        continue;
                    const LogBrowseFilter f{kDrawer, c.begin, c.end, c.category, field, down};
                    const std::vector<int32_t> want = expected(f);
                    SCOPED_TRACE(testing::Message() << c.what << ", field " << field << (down ? " descending" : " ascending")
                                                    << (keyedFrom == 0 ? ", from the index" : inMemory ? ", in memory" : ", on disk") << ", window " << window
                                                    << ", entry runs " << entryGroups);
                    ASSERT_GT(want.size(), size_t(kPage)) << "the fixture should fill more than a page";
                    EXPECT_EQ(paged(f), want);
                    EXPECT_EQ(store.browseCount(f), int(want.size()));
                }
            }
        }
    }
    // The fixture holds what the order has to get right: a log of a deleted
    // entry, logs of a hidden category left out, ties in the sorted column.
    const std::vector<int32_t> all = expected({kDrawer, 1, kFirstDay + 1000, 0, FieldName, false});
    logs.rec().sysId = all.front();
    ASSERT_EQ(logs.fetch(0), DbOk);
    EXPECT_EQ(logs.rec().mynSysId, kGoneEntry);
}

// Logs as another version or the sqlite3 shell may leave them: a date with
// a fraction or past 32 bits, a description that is no UTF-8, longer than
// its field or stored as bytes, a text for a reading or an amount; an entry
// of the second category named with bytes that are no UTF-8. Pages read from
// the index go on after each row as it is stored, and end; a listed log
// shows its texts as its record reads them.
TEST_F(LogSortTest, PagesFromTheIndexPassLogsTheRecordCannotHold)
{
    ASSERT_TRUE(storage.db().exec(
        QStringLiteral("INSERT INTO %1(MYNSYSID,CATEGORYTYPE,LogDate,LOGTIME,ELAPSEDTIME,Description) VALUES"
                       "(2,3,80010,0,0,CAST(x'4f69ff' AS TEXT)),(3,3,80010.5,0,0,'Oil'),(1,3,80011,'t','e','Oil'),"
                       "(2,3,80012,0,0,'Oil' || printf('%0100d', 0)),(3,3,80012,4294967296,4294967296,'x'),"
                       "(1,3,4294967296 + 80013,0,0,'y'),(3,3,80014,0,0,x'4f696c'),(15,3,80015,0,0,'z')")
            .arg(qualifiedTable(LogFileRecord::def()))));
    ASSERT_TRUE(storage.db().exec(QStringLiteral("INSERT INTO notes.Notes(SysID, NDate, Category, NName) VALUES(15, 3, 2, CAST(x'4d75ff' AS TEXT))")));
    store.setKeyedFrom(0);
    for (const int window : {500, 3}) {
        store.setKeyWindow(window);
        for (const int field : kSortFields) {
            for (const bool down : {false, true}) {
                for (const int32_t category : {0, 2}) {
                    if ((field == 0 && down) || (category != 0 && field != FieldName))
                        continue;
                    SCOPED_TRACE(testing::Message() << "field " << field << (down ? " descending" : " ascending") << ", window " << window
                                                    << ", category " << category);
                    const LogBrowseFilter f{kDrawer, 1, kFirstDay + 1000, category, field, down};
                    std::vector<int32_t> out;
                    for (int pages = 0; pages < 100; ++pages) {
                        const std::vector<LogRow> page = store.browsePage(f, int(out.size()), kPage);
                        for (const LogRow& r : page)
                            out.push_back(r.log.sysId);
                        if (page.size() < size_t(kPage))
                            break;
                    }
                    EXPECT_EQ(out, expected(f));
                }
            }
        }
    }
    const std::vector<LogRow> page = store.browsePage({kDrawer, 80010, 80014, 0, FieldDescription, false}, 0, kPage);
    ASSERT_FALSE(page.empty());
    for (const LogRow& r : page) {
        logs.rec().sysId = r.log.sysId;
        ASSERT_EQ(logs.fetch(0), DbOk);
        EXPECT_EQ(r.log.description, logs.rec().description) << r.log.sysId;
    }
}

TEST_F(LogSortTest, AChangeAfterTheOrderWasMadeShowsInTheNextPages)
{
    changesShowInTheNextPages();
}

TEST_F(LogSortTest, AChangeAfterTheOrderWasMadeOnDiskShowsInTheNextPages)
{
    store.setOrderInMemory(0);
    changesShowInTheNextPages();
}

TEST_F(LogSortTest, AChangeShowsInTheOrderReadFromTheIndex)
{
    store.setKeyedFrom(0);
    changesShowInTheNextPages();
}

// The kept name order follows every write however it is made: a page read
// after entries and logs changed through plain SQL (as a purge or a deletion
// of tagged entries writes) still gives the plain query's order.
TEST_F(LogSortTest, TheKeptNameOrderFollowsWritesMadeInSql)
{
    store.setKeyedFrom(0);
    SqlDatabase& db = storage.db();
    const LogBrowseFilter f{kDrawer, 1, kFirstDay + 3000, 0, FieldName, false};
    ASSERT_EQ(paged(f), expected(f));
    for (const char* sql : {"UPDATE notes.Notes SET NName = 'Zzz ' || NName WHERE SysID IN (3, 5)",
                            "UPDATE notes.Notes SET Category = 4 WHERE SysID = 1",
                            "DELETE FROM notes.Notes WHERE SysID = 6",
                            "UPDATE logfile.LogFile SET LogDate = LogDate + 7 WHERE SYSID % 5 = 0",
                            "UPDATE logfile.LogFile SET Pending = 0 WHERE Pending <> 0",
                            "DELETE FROM logfile.LogFile WHERE SYSID % 7 = 0"}) {
        SCOPED_TRACE(sql);
        ASSERT_TRUE(db.exec(QLatin1String(sql))) << db.errorText().toStdString();
        store.forgetBrowseOrder();
        EXPECT_EQ(paged(f), expected(f));
    }
}

} // namespace

using ktest::SqlWork;

namespace {

// The work of a list's first page (a click), and of a page deep in it after
// the pages between were read.
struct PageWork {
    int64_t click = 0, deepPage = 0;
};

PageWork pageWork(LogStore& store, SqlWork& work, const LogBrowseFilter& f, int rows, int pages)
{
    PageWork w;
    work.take();
    EXPECT_EQ(store.browsePage(f, 0, rows).size(), size_t(rows));
    w.click = work.take();
    for (int page = 1; page < pages; ++page)
        EXPECT_EQ(store.browsePage(f, page * rows, rows).size(), size_t(rows));
    work.take();
    EXPECT_EQ(store.browsePage(f, pages * rows, rows).size(), size_t(rows));
    w.deepPage = work.take();
    return w;
}

// Ten times the logs cost each page about the same.
void expectAboutTheSame(const PageWork& small, const PageWork& large)
{
    EXPECT_LT(large.click, 2 * small.click + 10) << small.click << " then " << large.click;
    EXPECT_LT(large.deepPage, 2 * small.deepPage + 10) << small.deepPage << " then " << large.deepPage;
}

} // namespace

// A click on any column and the pages after it read about their own rows,
// however many logs the drawer holds: ten times the logs cost about the same
// (a whole-list order would cost ten times as much), over every date and
// over the last few months. The amount is the same for every log, as a
// column nobody fills is: one value, run by date, mostly before the months.
TEST(LogKeyedOrder, APageOfAnySortedColumnReadsAboutItsOwnRowsHoweverLongTheList)
{
    struct Order {
        int field;
        bool down;
        int begin, end;
    };
    std::vector<Order> orders;
    for (const auto& [begin, end] : {std::pair{0, 0}, std::pair{80400, 80699}}) {
        orders.push_back({0, false, begin, end});
        for (const int field : {FieldDate, FieldTime, FieldAmount, FieldRate, FieldExpense, FieldDescription, FieldName})
            for (const bool down : {false, true})
                orders.push_back({field, down, begin, end});
    }
    const auto workFor = [&orders](int logs) {
        ktest::TempDataDir dir;
        Storage storage;
        EXPECT_TRUE(storage.open(dir.path()));
        MemoryTables tables;
        tables.categories.add(CategoryRecord{1, kDrawer, QStringLiteral("Work"), 0, 0, 0});
        tables.categories.add(CategoryRecord{2, kDrawer, QStringLiteral("Secret"), 0, 0, 1});
        SqlDatabase& db = storage.db();
        const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1-1) ");
        EXPECT_TRUE(db.exec(numbers.arg(logs / 5) + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName) "
                                                                   "SELECT 3, i%3, char(65+(i*7)%26) || printf(' entry %07d', i) FROM c")));
        EXPECT_TRUE(db.exec(numbers.arg(logs) + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME, RATE, "
                                                               "EXPENSE, ELAPSEDTIME, Description) SELECT 1+i%")
                            + QString::number(logs / 5)
                            + QStringLiteral(", 3, 80000+i%700, (i*7919)%86400, (i%13)*100, (i%1000)*25, 150, printf('Log %d', i%97) FROM c")));
        LogStore store(storage, tables);
        store.setKeyedFrom(0);
        SqlWork work(db);
        std::vector<PageWork> out;
        for (const Order& o : orders) {
            SCOPED_TRACE(testing::Message() << "field " << o.field << (o.down ? " descending" : " ascending") << " from " << o.begin);
            out.push_back(pageWork(store, work, {kDrawer, o.begin, o.end, 0, o.field, o.down}, 200, 10));
        }
        return out;
    };
    const std::vector<PageWork> small = workFor(10000), large = workFor(100000);
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "field " << orders[i].field << (orders[i].down ? " descending" : " ascending") << " from "
                                        << orders[i].begin);
        expectAboutTheSame(small[i], large[i]);
    }
}

// A category filter reads about its own logs, wherever its entries' names
// fall in the drawer's name order and however many logs of other categories
// the drawer holds: a long list in name order each way, whose category's
// names come last (or first, read backwards), page by page from the index;
// and a short list of a category that keeps its few logs, in every order.
TEST(LogKeyedOrder, ACategoryReadsAboutItsOwnLogsWhereverItsNamesFall)
{
    constexpr int kLast = 1, kFirst = 2, kFew = 3;
    struct Read {
        int32_t category;
        int field;
        bool down;
        bool keyed;
    };
    std::vector<Read> reads = {{kLast, FieldName, false, true}, {kFirst, FieldName, true, true}};
    for (const int field : {0, int(FieldDate), int(FieldAmount), int(FieldDescription), int(FieldName)})
        for (const bool down : {false, true})
            if (field != 0 || !down)
                reads.push_back({kFew, field, down, false});
    const auto workFor = [&reads](int logs) {
        ktest::TempDataDir dir;
        Storage storage;
        EXPECT_TRUE(storage.open(dir.path()));
        MemoryTables tables;
        for (int c = kLast; c <= kFew; ++c)
            tables.categories.add(CategoryRecord{c, kDrawer, QStringLiteral("Category %1").arg(c), 0, 0, 0});
        SqlDatabase& db = storage.db();
        const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1-1) ");
        // Names from A to Z: those from X on in the first category, A to C
        // in the second; then 50 entries of the third, ten logs each.
        EXPECT_TRUE(db.exec(numbers.arg(logs / 5) + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName) SELECT 3, "
                                                                   "CASE WHEN (i*7)%26 >= 23 THEN 1 WHEN (i*7)%26 < 3 THEN 2 ELSE 0 END, "
                                                                   "char(65+(i*7)%26) || printf(' entry %07d', i) FROM c")));
        EXPECT_TRUE(db.exec(numbers.arg(50) + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName) SELECT 3, 3, "
                                                             "printf('M few %02d', i) FROM c")));
        EXPECT_TRUE(db.exec(numbers.arg(logs) + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, ELAPSEDTIME, "
                                                               "Description) SELECT 1+i%")
                            + QString::number(logs / 5) + QStringLiteral(", 3, 80000+i%700, 150, printf('Log %d', i%97) FROM c")));
        EXPECT_TRUE(db.exec(numbers.arg(500) + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, ELAPSEDTIME, "
                                                              "Description) SELECT ")
                            + QString::number(logs / 5 + 1) + QStringLiteral("+i%50, 3, 80000+(i*7)%700, 150, printf('Few %d', i%13) FROM c")));
        LogStore store(storage, tables);
        SqlWork work(db, 100);
        std::vector<PageWork> out;
        for (const Read& r : reads) {
            SCOPED_TRACE(testing::Message() << "category " << r.category << ", field " << r.field << (r.down ? " descending" : " ascending"));
            store.setKeyedFrom(r.keyed ? 0 : 20000);
            store.forgetBrowseOrder();
            out.push_back(pageWork(store, work, {kDrawer, 0, 0, r.category, r.field, r.down}, 100, 4));
        }
        return out;
    };
    const std::vector<PageWork> small = workFor(5000), large = workFor(50000);
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "category " << reads[i].category << ", field " << reads[i].field
                                        << (reads[i].down ? " descending" : " ascending"));
        expectAboutTheSame(small[i], large[i]);
    }
}
