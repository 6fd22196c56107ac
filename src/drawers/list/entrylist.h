#pragma once
// The main window's entry list: which entries a drawer shows and in which
// order, how each row is coloured, and a table model that reads the rows from
// SQLite a page at a time, so a drawer of any size opens and scrolls without
// being read whole.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/records.h"
#include "core/dictionary/storage.h"
#include "core/settings/settings.h"
#include "drawers/list/listformat.h"

#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kn {

// Which entries the list shows.
struct ListQuery {
    int drawer = 8;
    int firstDate = 0;          // drawer 8 and above: the range of dates
    int endDate = 0;
    int32_t categoryFilter = 0; // 0 = no category filter
    bool noCategory = false;    // only entries without a category
    std::vector<int32_t> hiddenCategories;  // left out while no filter is set

    // 2 (date order between the range limits) for drawer 8 and above, else 1
    // (name order within the drawer, without regard to case).
    int sortOrder() const { return drawer >= 8 ? 2 : 1; }
    bool operator==(const ListQuery&) const = default;
};

// The ids of the categories marked hidden; with a drawer, only that drawer's
// (the entries of a drawer carry only its categories, and a list without
// hidden categories is counted from its key alone).
std::vector<int32_t> hiddenCategoryIds(const MemoryTables& tables, int drawer = 0);

// The filter the list applies, in the words of the filter expression:
// "MYN:Category = 0", "MYN:Category = <id>" or "CAT:Hidden = 0".
QString listFilterText(const ListQuery& q);

// Colours of one cell; -1 means the list's own colour.
struct CellColours {
    int32_t normalFg = -1;
    int32_t normalBg = -1;
    int32_t selectedFg = -1;
    int32_t selectedBg = -1;
    bool operator==(const CellColours&) const = default;
};

// One row of the list as it is shown (the list record).
struct ListRow {
    QString tag;              // "*" or blank
    CellColours tagColours;
    int tagIcon = 0;          // 3 untagged; 4..11 the drawer's flag
    QString weekday;
    CellColours dateColours;  // weekday, day number and time cells
    int nameIcon = 0;         // 1 = clock (reminder set)
    CellColours nameColours;
    CellColours addressColours; // city, state, zip of a contact
};

// Formats the entry just read. cat is its category row (nullptr when none).
ListRow formatListRow(const NotesRecord& entry, const CategoryRecord* cat, bool tagged, int drawer, int workingDate,
                      const RegistrySettings& r, const DrawerSettings& ns);

// The icon names of the list's icon numbers 1..11 (empty for others).
QString listIconName(int number);

// "" for fewer than 2 tagged entries, else "<n> tagged records".
QString tagCountText(int count);

// The letter tab (0 = "A" .. 25 = "Z") the name's first character selects,
// or -1: characters below "A" count as "A"; only "A" to "Z" select a tab.
int letterTabOf(const QString& name);

// A place in a list between two entries, from which entries are read by key:
// those before it backwards, those after it forwards. Reading at a position
// starts from the nearest such place, so few or no rows are skipped.
struct ListBoundary {
    enum Kind {
        Top,          // before the first entry
        Bottom,       // after the last entry
        Name,         // before the first entry whose name is at or after `name` (name order)
        Date,         // before the first entry on or after `date` (date order)
        BeforeEntry,  // just before the entry with these key fields
        AfterEntry,   // just after it
    };
    Kind kind = Top;
    int position = 0;   // how many entries of the list come before it
    QString name;
    int date = 0;
    int time = 0;
    int32_t sysId = 0;

    static ListBoundary before(const NotesRecord& e, int position) { return at(BeforeEntry, e, position); }
    static ListBoundary after(const NotesRecord& e, int position) { return at(AfterEntry, e, position); }

private:
    static ListBoundary at(Kind k, const NotesRecord& e, int position)
    {
        return {k, position, e.nName, e.nDate, e.time, e.sysId};
    }
};

// The group (0 to 26) a name falls in by its first character, as the list's
// name order compares without regard to case: 0 before "A", 1 "A" to 26 "Z"
// and whatever sorts after "Z".
int nameGroupOf(const QString& name);

// Reads the entries of a query from the Notes table in pages.
class EntryReader {
public:
    // What of each entry a page holds: the whole entry, or only what the list
    // shows and places its rows by (id, drawer or date, category, time,
    // reminder, name, city, state and ZIP).
    enum class Fields { Whole, ListColumns };

    EntryReader(Storage& storage) : m_storage(storage) {}
    void setQuery(ListQuery q);
    const ListQuery& query() const { return m_query; }

    // The number of entries in the list. In name order it is the sum of the
    // entries of each name group, which also place the letters in the list
    // (read from the counts the entries' file keeps); the counts of the last
    // queries are kept while the Notes table is unchanged.
    int count();
    // Up to n entries from position `offset` (total: the list's count, 0 =
    // count it), read by key from the nearest boundary the reader knows or
    // of `near` (e.g. the edges of pages read before).
    std::vector<NotesRecord> page(int offset, int n, int total = 0, const std::vector<ListBoundary>& near = {},
                                  Fields fields = Fields::Whole);
    // The position of the first entry whose name is at or after the text
    // (order 1), or whose date is at or after the date (order 2).
    int positionOfName(const QString& name);
    int positionOfDate(int date);
    // The entry with that id when the list holds it (none or one).
    std::vector<NotesRecord> byId(int32_t sysId);
    // Where a walk over the list's ids is: after the entry with these key
    // fields, or at the top when not started.
    struct IdWalk {
        bool started = false;
        // The last entry's key as its row holds it (a name that is no UTF-8
        // or is stored as bytes, a text for a time), as the key compares it.
        SqlValue date, time, name;
        int32_t sysId = 0;
        // A read of fewer ids than asked met the end of the list: the walk
        // has ended (its place, taken only from a full read's last entry,
        // is not moved by a short one).
        bool ended = false;
        // A list in name order that names categories: the categories it shows,
        // learnt at the walk's first read.
        std::optional<std::vector<int64_t>> categories;
    };
    // The ids of up to n further entries of the list, in its order, read from
    // keys alone: the list's own key, or for a list in name order that names
    // categories (a filter, hidden ones) the category key, each shown
    // category's entries merged in name order. The walk moves past them;
    // fewer than n ends it. Nothing stays open between calls.
    std::vector<int32_t> nextIds(IdWalk& walk, int n);
    // Where a read of the list's ids in no particular order is: a run that
    // tags every entry needs each id once, not the list's order.
    struct IdSetWalk {
        IdWalk inKey;           // a list of every category: its own key
        bool started = false;   // a list that names categories: by category
        bool done = false;
        std::vector<int64_t> categories;   // the shown categories, and the one read now
        size_t at = 0;
        SqlValue name;          // the last entry read of that category, as its row holds it
        int32_t sysId = 0;
        bool nameRunOpen = false;   // entries of that name may follow it
    };
    // The ids of up to n further entries of the list, each once over the
    // walk, read from keys alone: a list in name order whose category filter
    // or hidden categories would make the list's key read every entry's row
    // for its category is read a shown category at a time from the category
    // key.
    std::vector<int32_t> nextIdsOfSet(IdSetWalk& walk, int n);
    // The position of this entry in the list (as if it were in it).
    int positionOf(const NotesRecord& entry);
    // The first of the entries with these ids that the list shows after
    // (forward) or before the entry with id `from` (0: from the top, or the
    // bottom going back), in the list's order; 0 when there is none. Each id
    // is looked up by itself: the cost is that of the ids, not of the rows
    // between.
    int32_t nearestOf(const std::vector<int32_t>& ids, int32_t from, bool forward);

private:
    struct Sql {
        QString where;
        std::vector<SqlValue> args;
    };
    // What tells whether the Notes table changed since counts were kept.
    struct DataStamp {
        int generation = -1;
        int64_t changes = -1;
        int64_t version = -1;
        bool operator==(const DataStamp&) const = default;
    };
    struct Counts {
        ListQuery query;
        int total = 0;
        std::array<int, 28> groupStart{};   // name order: where group 0..26 starts; [27] = total
    };
    // The categories a list in name order that names categories shows: the
    // filter's one, or those of the drawer that are not hidden (from the kept
    // counts of the drawer's entries by category).
    std::vector<int64_t> shownCategories();
    // nextIds of such a list: each shown category's run in the category key,
    // merged (up to kMergedCategories; a list of more reads its own key).
    std::vector<int32_t> nextIdsByCategory(IdWalk& walk, int n);
    static constexpr size_t kMergedCategories = 100;
    // The view's terms; without its category term when withCategory is false.
    Sql viewSql(bool withCategory = true) const;
    QString orderSql() const;
    int countWhere(const QString& extra, const std::vector<SqlValue>& extraArgs);
    // The entries of each name group from the kept counts; false when they cannot be read.
    bool keptGroupCounts(std::array<int, 27>& n);
    std::vector<NotesRecord> read(const QString& extra, std::vector<SqlValue> extraArgs, int limit, int offset, bool backwards = false,
                                  Fields fields = Fields::Whole);
    DataStamp dataStamp();
    DataStamp readDataStamp();
    const Counts& counts();
    // Lets go of the kept counts and located places when the entries changed.
    void forgetIfChanged();
    // Keeps a located place for the pages read near it.
    void learn(const ListBoundary& b);
    // The condition on the entries before (or at and after) a boundary.
    std::pair<QString, std::vector<SqlValue>> boundarySql(const ListBoundary& b, bool afterIt) const;
    std::vector<NotesRecord> readFrom(const ListBoundary& b, int offset, int n, Fields fields);

    Storage& m_storage;
    ListQuery m_query;
    DataStamp m_stamp;
    // The stamp read in the current read scope of the connection.
    DataStamp m_scopeStamp;
    uint64_t m_stampScope = 0;
    std::vector<Counts> m_kept;          // newest last
    std::vector<ListBoundary> m_learned; // dates and entries located in the current query
};

// The entry list's model: one row per entry, one column per list-format
// column. Rows are read a page at a time and kept in a bounded cache.
class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        NormalFgRole = Qt::UserRole + 1,  // int colour values, -1 = the list's own
        NormalBgRole,
        SelectedFgRole,
        SelectedBgRole,
        IconNumberRole,
        SysIdRole,
        AlignRole,                        // the column's alignment letter
    };
    static constexpr int kPageSize = 40;
    static constexpr int kMaxPages = 100;

    EntryListModel(Storage& storage, MemoryTables& tables, QObject* parent = nullptr);

    // What the rows are formatted with.
    struct Context {
        const RegistrySettings* registry = nullptr;
        const DrawerSettings* ns = nullptr;
        int workingDate = 0;
        std::function<bool(int32_t sysId)> isTagged;
    };
    void setFormatContext(Context c) { m_ctx = std::move(c); }

    // Sets the query and reads the list again from its top.
    void setQuery(const ListQuery& q);
    const ListQuery& query() const { return m_reader.query(); }
    // Reads the list again (the count and the rows) keeping the query.
    void refill();
    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The list's columns of the entry at a row (read when needed; see
    // EntryReader::Fields): the selected entry is read whole by its id. An
    // empty record outside the list.
    const NotesRecord& entryAt(int row) const;
    ListRow formattedRow(int row) const;
    QString cellText(int row, int column) const;

    int rowOfName(const QString& prefix) { return clampRow(m_reader.positionOfName(prefix)); }
    int rowOfDate(int date) { return clampRow(m_reader.positionOfDate(date)); }
    // The row of the entry with that id, or -1 when the list does not hold it.
    int rowOfSysId(int32_t sysId);

    // Lets go of the pages read (they are read again when next asked for),
    // keeping the rows as they are: for a list that is not shown.
    void dropPages() const { m_pages.clear(); }

    // Pages read from SQLite since the last reset (for tests and the benchmark).
    int pagesRead() const { return m_pagesRead; }
    int cachedPages() const { return int(m_pages.size()); }

private:
    int clampRow(int r) const { return m_count == 0 ? -1 : std::min(r, m_count - 1); }
    const std::vector<NotesRecord>& pageOf(int pageIndex) const;
    const CategoryRecord* categoryOf(int32_t id) const;
    void loadCategories();

    MemoryTables& m_tables;
    mutable EntryReader m_reader;
    QList<ListColumn> m_columns;
    Context m_ctx;
    int m_count = 0;
    mutable std::map<int, std::vector<NotesRecord>> m_pages;
    mutable int m_pagesRead = 0;
    std::map<int32_t, CategoryRecord> m_categories;
};

} // namespace kn
