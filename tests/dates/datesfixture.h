/*
 * Builds repeat rules, puts them into the Notes table and reads the stored entries back for the
 * date tests. A test makes a record with rule, stores it with storeBase, runs the generator itself
 * and checks the outcome through series or seriesDates. The parent key ties these steps together:
 * a base carries its own id there, and the entries of its series carry the base's id. Each read
 * opens a new cursor on the fixture's storage, so it sees the stored rows and not a record the
 * test still holds.
 */
#pragma once
// Repeating appointments on real SQLite files: rules written by calendar date,
// base entries stored as bases, and their series read back by parent key.
#include "dates/repeatdates.h"

#include "core/dictionary/managers.h"
#include "drawers/drawerfixture.h"

#include <gtest/gtest.h>

namespace ktest {

using namespace kn;

struct Ymd {
    int y, m, d;
};

inline int dn(Ymd v) { return DrawerFixture::day(v.y, v.m, v.d); }

inline std::vector<int> dns(std::initializer_list<Ymd> list)
{
    std::vector<int> out;
    for (Ymd v : list)
        out.push_back(dn(v));
    return out;
}

inline NotesRecord rule(Ymd base, Ymd until, uint8_t kind, const char* weekend = "1", uint8_t days = kAllWeekdays,
                 uint8_t weeks = kAllOccurrences, int16_t months = kAllMonths)
{
    NotesRecord r;
    r.nName = QStringLiteral("Team meeting");
    r.nDate = dn(base);
    r.repeatThisDate = 1;
    r.specialGroup = kind;
    r.noWeekends = QString::fromLatin1(weekend);
    r.dayGroup = days;
    r.weekGroup = weeks;
    r.monthGroup = months;
    // A zero year in until means no end date and is stored as 0, so it must not go through dn.
    r.repeatUntil = until.y ? dn(until) : 0;
    return r;
}

class DatesFixture : public DrawerFixture {
protected:
    // Stores the base entry as a base (its own parent) and generates its dates.
    int32_t storeBase(NotesRecord r)
    {
        const int32_t id = addEntry(r);
        r.sysId = id;
        r.parentSysId = id;
        // The id is known only after the insert, so the parent key goes in with a second write.
        // The row is fetched first so that put changes the complete stored record.
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk);
        c.rec().parentSysId = id;
        EXPECT_EQ(c.put(), DbOk);
        return id;
    }
    std::vector<NotesRecord> series(int32_t parent)
    {
        std::vector<NotesRecord> out;
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<NotesRecord>::View v;
        v.key = ParentIdKey;
        v.equal = {int64_t(parent)};
        // The base is its own parent and would match the key too. This filter on the parent's own
        // id leaves just the other entries of the series.
        v.filters = {{0, FilterOp::NotEqual, int64_t(parent)}};
        c.setView(v);
        while (c.next() == DbOk)
            out.push_back(c.rec());
        return out;
    }
    std::vector<int> seriesDates(int32_t parent)
    {
        std::vector<int> out;
        for (const NotesRecord& r : series(parent))
            out.push_back(r.nDate);
        return out;
    }
    NotesRecord base(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk);
        return c.rec();
    }
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
};

} // namespace ktest
