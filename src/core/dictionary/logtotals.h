#pragma once
// The totals of the logs of each drawer, kept beside the logs in the log file
// (table LogPeriodTotals) by category and by period of days, so that a log
// list's totals over a date range, with the logs of hidden categories left
// out or one category alone, are read from a few hundred rows at most, however
// many logs and entries there are. Only completed logs count; a log counts
// under its entry's category (0 when the entry has none or is gone).
//
// A row: CATEGORYTYPE (the drawer), SPAN and PERIOD (the days
// PERIOD << SPAN up to ((PERIOD + 1) << SPAN) - 1; SPAN is 0 for a day, 5 for
// 32 days, 10 for 1,024 days, and each log counts once in each span),
// CATEGORY, LOGS (how many), AMOUNT and EXPENSE (sums of the billable logs,
// in hundredths; a REAL when a sum went past 64 bits), LOWREADING and
// HIGHREADING (lowest and highest reading other than 0; 0 when none).
//
// A log's category lives in the entries' file, and SQLite's triggers reach no
// file but their own: the triggers that keep the table are temporary ones
// that every connection creates when it opens the files (Storage::open).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kn {

class SqlDatabase;

// The kept table, qualified by the log file's schema.
QString logTotalsTable();

// Creates the table and fills it from the logs there are (dropping the totals
// per entry that version 5 kept); running it again gives the same table.
QStringList logTotalsSchema();

// The temporary triggers that keep the table as logs and entries change.
QStringList logTotalsTriggers();

// The trigger that moves the logs of a new entry to its category: dropping
// it, creating it again. A bulk write of new entries may set it aside for its
// transaction and move the logs of the entries that have any itself.
QString dropLogTotalsEntryInsertTrigger();
QString createLogTotalsEntryInsertTrigger();
// The statements that move the completed logs of entry ?1 from category ?2
// to category ?3.
QStringList logTotalsMoveEntryLogs();

// The same for many entries at once, written already (a write of many
// entries that sets the entries' triggers aside for its transaction): the
// completed logs of the entries of table `moved` (ID, FROMCAT, TOCAT, MOVED)
// whose MOVED is not 0 leave category FROMCAT for category TOCAT, the one
// their entry has now (0 when it is gone). A few statements over all their
// logs and the rows those are in, in place of some twelve an entry. False
// with the database's error in db.
bool logTotalsMoveEntriesLogs(SqlDatabase& db, const QString& moved);

// A delete of all the logs of one entry may set the trigger that takes each
// deleted log out of its rows aside for its transaction and take them out
// together, before they go, with these statements (entry ?1, its category ?2).
QStringList logTotalsTakeEntryLogsOut();

// Rows of one span whose periods run from `first` to `last`.
struct LogPeriodRun {
    int span = 0;
    int64_t first = 0, last = 0;
};

// The runs of kept rows that hold the days begin..end each exactly once
// (whole periods of the longest span inside, shorter ones at the edges);
// none when end < begin.
std::vector<LogPeriodRun> logPeriodRuns(int64_t begin, int64_t end);

// The span whose rows hold every log once.
int logLongestSpan();

} // namespace kn
