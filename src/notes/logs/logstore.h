#pragma once
// Reading logs for the log lists: an entry's logs over a date range, the log
// browse's pages and totals over one drawer (joined to their entries and the
// entries' categories, kept when either is gone) and a drawer's latest reading.
// Every value a user chose is a bound parameter.
#include "core/dictionary/records.h"
#include "notes/logs/logrules.h"
#include "platform/sqlite.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kn {

class Storage;
struct MemoryTables;

struct LogRow {
    LogFileRecord log;
    QString entryName;          // blank when the entry is gone
    int32_t entryCategory = 0;
    int32_t categoryId = 0;     // 0 when the entry has no category or it is gone
    QString categoryName;
    int32_t categoryFore = 0, categoryBack = 0;
    uint8_t categoryHidden = 0;
};

struct LogBrowseFilter {
    int drawer = 0;
    int begin = 0, end = 0;     // day numbers; both 0 = every date
    int32_t category = 0;       // 0 = every category that is not hidden
    int sortField = 0;          // a LogField the user sorted by (a header click); 0 = the browse's order
    bool sortDescending = false;
    bool operator==(const LogBrowseFilter&) const = default;
};

class LogStore {
public:
    LogStore(Storage& storage, MemoryTables& tables) : m_storage(storage), m_tables(tables) {}

    // An entry's logs by date (then time), within begin..end (both 0 = all).
    std::vector<LogRow> entryLogs(int32_t entryId, int begin, int end);

    // The browse's rows in its order: date, category name, description. In
    // the date order a page near the top is read through the drawer-and-date
    // index; sorted by another column or deeper down, the order of every
    // listed log is worked out once (log ids only) and each page reads its
    // own rows by id. That order is kept while the filter and the sort stay
    // and nothing was written since.
    std::vector<LogRow> browsePage(const LogBrowseFilter& filter, int offset, int limit);
    int browseCount(const LogBrowseFilter& filter);
    // Drops the kept order, so that the next sorted page orders afresh.
    void forgetBrowseOrder();
    // How deep in the date order a page is still read through the index (a
    // test lowers it to see both ways agree).
    void setIndexedDepth(int rows) { m_indexedDepth = rows; }
    // How many logs a sort orders in memory; a longer list is ordered by
    // SQLite's sorter into a temporary table on disk, so the memory a sort
    // takes stays bounded (a test lowers it to see both ways agree).
    void setOrderInMemory(size_t rows) { m_orderInMemory = rows; }
    // How many listed logs make the list read each page in its order from
    // an index, one page after the last (a shorter list is ordered at once;
    // a test lowers it to see both ways agree).
    void setKeyedFrom(size_t rows) { m_keyedFrom = rows; }
    // How many rows of an index the search for the next sorted value with a
    // listed log reads before it seeks the last value's rows by date (a test
    // lowers it to see both ways agree).
    void setKeyWindow(int rows) { m_keyWindow = std::max(rows, 1); }
    // How many runs of a category's entries (by drawer and pending mark) a
    // list of the category by name walks side by side; a category with more
    // (an appointment category's entries are by date) walks the logs' name
    // order instead (a test sets 0 to see both ways agree).
    void setEntryGroups(int runs) { m_entryGroups = std::max(runs, 0); }
    // The totals of every log the browse lists; nullopt when reading failed.
    std::optional<LogTotals> browseTotals(const LogBrowseFilter& filter, bool tenths);

    struct Reading {
        int32_t sysId = 0, logDate = 0, logTime = 0;
    };
    // The drawer's latest log (by date, then value) with a reading other than 0.
    std::optional<Reading> latestReading(int drawer);

    QString errorText() const { return m_error; }

private:
    void refreshCategories();
    // Copies the entries of hidden categories for a walk over a whole list,
    // when they may have changed since; false when that failed.
    bool copyHiddenEntries();
    std::vector<LogRow> readRows(const QString& sql, const std::vector<SqlValue>& args);
    // The browse's condition; `joined` when the query joins each log to its
    // entry (n) and category (c).
    QString browseWhere(const LogBrowseFilter& filter, std::vector<SqlValue>& args, bool inDateOrder, bool joined) const;
    static QString browseOrderBy(const LogBrowseFilter& filter);
    int64_t writesSeen();
    // The kept order of the filter, made when needed; false when reading failed.
    // `ofCategory`: the logs are read from the category's own (ofCategory()).
    bool browseOrder(const LogBrowseFilter& filter, bool ofCategory);
    bool orderInTable(const LogBrowseFilter& filter);
    // Whether the list reads its pages in order from an index.
    bool readsKeyed(const LogBrowseFilter& filter);
    // Whether a short list of one category is ordered from the category's
    // logs (entry by entry, from its entries) rather than from the range's
    // logs of every category: the fewer of the two, by the kept totals.
    bool ofCategory(const LogBrowseFilter& filter);
    // A page of the list read in order from its index.
    std::vector<LogRow> keyedPage(const LogBrowseFilter& filter, int offset, int limit);
    struct KeyPlace;
    // Reads up to `count` more rows of the list after `place` into `out`
    // (none when `out` is null) and moves the place on; false when reading failed.
    bool keyedRows(KeyPlace& place, size_t count, std::vector<LogRow>* out);
    // A run of a category's entries in the entries' key by category, drawer
    // and name: one drawer (or date) and pending mark, in name order.
    struct EntryGroup {
        int64_t nDate = 0, pending = 0;
    };
    // The category's runs; nullopt when there are more than setEntryGroups() allows.
    std::optional<std::vector<EntryGroup>> categoryGroups(int32_t category);
    // Moves `place` to the next name of a list of one category by name that
    // may have a listed log, from the category's entries; `range` is the
    // date range's condition on the kept name order (k). False when reading failed.
    bool nextEntryName(KeyPlace& place, const std::vector<EntryGroup>& groups, const QString& range, const std::vector<SqlValue>& rangeArgs);
    // The ids at positions first..last-1 of the kept order.
    std::vector<int32_t> orderedIds(size_t first, size_t last);
    int countListed(const LogBrowseFilter& filter);

    // Totals as SQL sums them: exact 64-bit integers; readings other than 0 (0 = none).
    struct LogSums {
        int64_t count = 0, billed = 0, billedExpense = 0;
        int32_t lowReading = 0, highReading = 0;
        bool add(const LogSums& other);   // false when a sum went past 64 bits
    };
    // The browse's logs summed by SQL; nullopt when a sum failed.
    std::optional<LogSums> logSums(const LogBrowseFilter& filter);
    // The same from the drawer's kept totals by category and period (the
    // count alone when `countOnly`); nullopt when they cannot serve.
    std::optional<LogSums> keptSums(const LogBrowseFilter& filter, bool countOnly);

    Storage& m_storage;
    MemoryTables& m_tables;
    QString m_error;
    // What refreshCategories saw: the hidden categories (by id), a sum of the
    // categories' names and hidden marks (for the kept order) and one of all
    // they copy for the joins; whether that copy and the copy of the entries
    // of hidden categories stand.
    std::vector<int32_t> m_hidden;
    size_t m_categorySum = 0;
    size_t m_copiedSum = 0;
    bool m_categoriesCopied = false;
    bool m_hiddenEntriesFresh = false;
    int m_generation = -1;      // the storage's opening the copies were made in

    // The kept order of a sorted browse: the filter and sort it is for, the
    // categories it saw, and its log ids (in memory, or in the temporary
    // table kn_logorder by position).
    struct BrowseOrder {
        LogBrowseFilter filter;
        size_t categorySum = 0;
        std::vector<int32_t> ids;
        bool inTable = false;
        size_t size = 0;
    };
    std::optional<BrowseOrder> m_order;
    // Where the last page read from an index ended: the list's filter,
    // whether it reads from the index, and the sorted value and the rest of
    // the order (date, category name's rank, description, id) of the page's
    // last row, from which the next page reads on.
    struct KeyPlace {
        LogBrowseFilter filter;
        bool keyed = false;
        bool ofCategory = false;    // not keyed: ordered from the category's logs
        size_t categorySum = 0;
        size_t offset = 0;          // the rows read so far
        bool started = false;       // a sorted value is known: `key`
        bool inGroup = false;       // a row of the value `key` was read: the rest below
        bool ended = false;         // every row was read
        SqlValue key;
        SqlValue date;
        int64_t categoryRank = 0;
        SqlValue description;
        int32_t id = 0;
    };
    std::optional<KeyPlace> m_keyPlace;
    size_t m_keyedFrom = 20000;
    int m_keyWindow = 500;
    int m_entryGroups = 16;
    size_t m_orderInMemory = size_t(1) << 20;
    int m_indexedDepth = 10000;
    int64_t m_writesSeen = -1;  // the connection's writes when last looked at, our own included
    bool m_written = false;     // something was written since the kept order was made
};

} // namespace kn
