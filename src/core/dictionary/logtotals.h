#pragma once
// The totals of each entry's logs in each drawer, kept beside the logs in the
// log file (table LogTotals) by triggers on LogFile, so that any write of a log
// keeps them in the same transaction and a drawer's totals are read from a row
// per entry instead of from every log. Only completed logs count.
//
// A row: CATEGORYTYPE, MYNSYSID (the group), LOGS (how many), AMOUNT and
// EXPENSE (sums of the billable logs, in hundredths; a REAL when a sum went
// past 64 bits), LOWREADING and HIGHREADING (lowest and highest reading other
// than 0; 0 when none), FIRSTDATE and LASTDATE.
#include <QString>
#include <QStringList>

namespace kn {

// The kept table, qualified by the log file's schema.
QString logTotalsTable();

// Creates the table and its triggers and fills it from the logs there are;
// running it again gives the same table.
QStringList logTotalsSchema();

} // namespace kn
