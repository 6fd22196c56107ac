#pragma once
// The in-memory tables: one set of rows per table for the whole process, shared
// by every window context. Each table keeps its rows in its primary key order;
// the other key orders are sorted snapshots.
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kn {

// Categories (CAT:) and their stored copy CategoriesDisk (CATD:) share one layout.
struct CategoryRecord {
    int32_t sysId = 0;          // the "-- no category --" row of a drawer holds minus the drawer
    int32_t categoryType = 0;   // the drawer 1..9 (10 for the reserved row)
    QString decription;         // the category's name, at most 25 characters
    int32_t foreColor = 0;      // text colour (black when zero)
    int32_t backColor = 0;      // back colour
    uint8_t hidden = 0;         // display alone
};

// CategoryType (CTY:): one row per drawer.
struct CategoryTypeRecord {
    int32_t categoryType = 0;   // drawer 1..9
    QString typeDesc;           // drawer name, at most 35 characters
    int32_t fgColor = 0;
    int32_t bgColor = 0;
};

// Remind (REM:): the reminders that have become due, one row per entry.
struct RemindRecord {
    int32_t sysId = 0;          // MYN:SysID of the entry
    int32_t nDate = 0;
    int32_t time = 0;
    uint8_t popupNote = 0;
    int32_t minutesPrior = 0;
    int16_t daysPrior = 0;
    int32_t remindAt = 0;
    uint8_t playSound = 0;
    uint8_t executeProgram = 0;
    QString appName;
    QString documentName;       // replaced by the fired marker once the reminder has fired
    QString internet;
};

// Weekends (WEE:): the five weekend rules of generated repeat dates.
struct WeekendRecord {
    QString code;               // "1".."5"
    QString description;        // at most 30 characters
};

// ThreadQ (THR:): the registry of open windows.
struct ThreadQRecord {
    int32_t sysId = 0;
    int32_t threadId = 0;
    uint16_t handle = 0;
    int32_t category = 0;
    int32_t categoryType = 0;
    QString nName;              // at most 19 characters
    int32_t wType = 0;
    int32_t parentId = 0;
    int32_t primaryId = 0;
    uint8_t iconized = 0;
    int32_t wHeight = 0;
    int32_t wWidth = 0;
    int32_t wXPos = 0;
    int32_t wYPos = 0;
    int32_t defHeight = 0;
    int32_t defWidth = 0;
    QString winTitle;           // at most 99 characters
};

// Docs (DOC:): the help documents.
struct DocRecord {
    int32_t sysId = 0;
    QString group;              // at most 44 characters
    int32_t sequence = 0;
    QString baseDoc;            // at most 34 characters
    QString title;              // at most 124 characters
};

// A process-wide in-memory table. Every operation is atomic; a sequence of
// operations is not (callers that need one use update() or transact()).
template <class Rec>
class MemoryTable {
public:
    using Less = std::function<bool(const Rec&, const Rec&)>;
    using Pred = std::function<bool(const Rec&)>;

    explicit MemoryTable(Less primaryOrder) : m_less(std::move(primaryOrder)) {}

    // Adds a row in primary order (after rows that compare equal).
    void add(const Rec& r)
    {
        std::lock_guard lock(m_mutex);
        auto it = std::upper_bound(m_rows.begin(), m_rows.end(), r, m_less);
        m_rows.insert(it, r);
    }

    // Replaces the first row that matches; false when none does.
    bool put(const Pred& match, const Rec& r)
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_rows.begin(), m_rows.end(), match);
        if (it == m_rows.end())
            return false;
        m_rows.erase(it);
        m_rows.insert(std::upper_bound(m_rows.begin(), m_rows.end(), r, m_less), r);
        return true;
    }

    // Removes every row that matches and returns how many went.
    int remove(const Pred& match)
    {
        std::lock_guard lock(m_mutex);
        const auto before = m_rows.size();
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), match), m_rows.end());
        return int(before - m_rows.size());
    }

    std::optional<Rec> find(const Pred& match) const
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_rows.begin(), m_rows.end(), match);
        if (it == m_rows.end())
            return std::nullopt;
        return *it;
    }

    // A copy of the rows in primary order, or in the given order, limited to those that match.
    std::vector<Rec> rows(const Pred& match = {}, const Less& order = {}) const
    {
        std::vector<Rec> out;
        {
            std::lock_guard lock(m_mutex);
            for (const Rec& r : m_rows)
                if (!match || match(r))
                    out.push_back(r);
        }
        if (order)
            std::stable_sort(out.begin(), out.end(), order);
        return out;
    }

    int count(const Pred& match = {}) const
    {
        std::lock_guard lock(m_mutex);
        if (!match)
            return int(m_rows.size());
        return int(std::count_if(m_rows.begin(), m_rows.end(), match));
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
    }

    // Runs fn on the rows under the table's lock, for a check-and-change that
    // must be one step. fn must keep the rows in primary order.
    template <class Fn>
    auto transact(Fn&& fn)
    {
        std::lock_guard lock(m_mutex);
        return fn(m_rows);
    }

    const Less& primaryOrder() const { return m_less; }

private:
    Less m_less;
    mutable std::recursive_mutex m_mutex;
    std::vector<Rec> m_rows;
};

// The shared in-memory tables of the process.
struct MemoryTables {
    MemoryTable<CategoryRecord> categories{[](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId < b.sysId; }};
    MemoryTable<CategoryTypeRecord> categoryType{[](const CategoryTypeRecord& a, const CategoryTypeRecord& b) { return a.categoryType < b.categoryType; }};
    MemoryTable<RemindRecord> remind{[](const RemindRecord& a, const RemindRecord& b) { return a.sysId < b.sysId; }};
    MemoryTable<WeekendRecord> weekends{[](const WeekendRecord& a, const WeekendRecord& b) { return a.code < b.code; }};
    MemoryTable<ThreadQRecord> threadQ{[](const ThreadQRecord& a, const ThreadQRecord& b) { return a.sysId < b.sysId; }};
    MemoryTable<DocRecord> docs{[](const DocRecord& a, const DocRecord& b) { return a.sysId < b.sysId; }};

    // CAT:CATEGORYKEY order: drawer, then name without regard to case.
    static bool categoryKeyLess(const CategoryRecord& a, const CategoryRecord& b)
    {
        if (a.categoryType != b.categoryType)
            return a.categoryType < b.categoryType;
        return QString::compare(a.decription, b.decription, Qt::CaseInsensitive) < 0;
    }
};

} // namespace kn
