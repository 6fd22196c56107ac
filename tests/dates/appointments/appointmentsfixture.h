#pragma once
// Appointments on real SQLite files: plain dates, repeating series, reminders
// and logs, and the checks that every series points at a stored base entry.
#include "dates/datesfixture.h"

#include <map>

namespace ktest {

class AppointmentsFixture : public DatesFixture {
protected:
    // A base entry with its generated dates written as the entry form writes them.
    int32_t addSeries(NotesRecord rule)
    {
        const int32_t id = storeBase(rule);
        const DateRunResult r = repeatRun(*ctx, base(id), false, true);
        EXPECT_TRUE(r.ok);
        return id;
    }
    int32_t addLog(int32_t entry)
    {
        Cursor<LogFileRecord> c(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
        c.rec().mynSysId = entry;
        c.rec().description = QStringLiteral("call");
        EXPECT_EQ(c.add(), DbOk);
        return c.rec().sysId;
    }
    void addRemind(int32_t entry, int date)
    {
        RemindRecord r;
        r.sysId = entry;
        r.nDate = date;
        program.tables().remind.add(r);
    }
    std::vector<NotesRecord> all()
    {
        std::vector<NotesRecord> out;
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.set(DateKey);
        for (auto page = c.nextPage(1000); !page.empty(); page = c.nextPage(1000))
            out.insert(out.end(), page.begin(), page.end());
        return out;
    }
    int logCount()
    {
        Cursor<LogFileRecord> c(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
        return c.count();
    }
    // Every generated entry points at a stored base entry, and each base is
    // the earliest (by date, then time) stored date of its series.
    void expectSeriesConsistent()
    {
        const std::vector<NotesRecord> rows = all();
        std::map<int32_t, const NotesRecord*> byId;
        for (const NotesRecord& r : rows)
            byId[r.sysId] = &r;
        std::map<int32_t, std::pair<int, int>> earliest;   // base id -> (date, time)
        for (const NotesRecord& r : rows) {
            if (r.parentSysId == 0)
                continue;
            auto it = byId.find(r.parentSysId);
            ASSERT_NE(it, byId.end()) << "entry " << r.sysId << " points at deleted base " << r.parentSysId;
            EXPECT_EQ(it->second->parentSysId, it->second->sysId) << "entry " << r.sysId << " points at a non-base";
            auto& e = earliest[r.parentSysId];
            if (e.first == 0 || std::pair(r.nDate, r.time) < e)
                e = {r.nDate, r.time};
        }
        for (const auto& [baseId, first] : earliest)
            EXPECT_EQ(std::pair(byId[baseId]->nDate, byId[baseId]->time), first) << "base " << baseId << " is not its series' first date";
    }
};

} // namespace ktest
