#pragma once
// The log browse's order by name, kept beside the logs in the log file
// (table LogNameKeys): one row per completed log with its drawer, its date,
// its entry's name and its entry's category, and an index in the order the
// browse lists them by name (drawer, name, date), so that a page of a
// drawer's logs sorted by name is read from the index, however many logs
// there are, without asking the entries' file for each log.
//
// A row: SYSID (the log's id), MYNSYSID (its entry), CATEGORYTYPE, LogDate,
// NAMEKEY (char(1) and the entry's name, compared without case; '' when the
// entry is gone, so those logs come first as a gone entry's blank name does),
// CATEGORY (the entry's category; NULL when the entry is gone), LOGTIME (the
// log's reading) and TOTALSCATEGORY (computed: the category the kept totals
// count the log under, 0 for a gone entry). A second index holds a day's
// readings in order, from which the kept totals read a day's lowest and
// highest reading of a category again, starting from the ones it had.
//
// The entry's name lives in the entries' file: like the kept totals, the
// triggers that keep the table are temporary ones every connection makes.
#include <QString>
#include <QStringList>

namespace kn {

// The kept table, qualified by the log file's schema, its order index and
// its index of each entry's logs.
QString logNameKeysTable();
QString logNameKeysIndex();
QString logNameKeysEntryIndex();
// The index of a drawer's readings by date, and the totals category column.
QString logReadingsIndex();
QString logTotalsCategoryColumn();

// Creates the table and fills it from the logs there are; running it again
// gives the same table.
QStringList logNameKeysSchema();

// Puts the index of a day's readings of version 13 (without the category)
// in the place of the one of version 12 (by category).
QStringList logReadingsSchema();

// Puts the index of the name order of version 14 (without the category) in
// the place of the one of version 13 (with it).
QStringList logNameOrderSchema();

// The temporary triggers that keep the table as logs and entries change.
QStringList logNameKeysTriggers();

// The browse's other sorted orders need no kept table: the log file's own
// columns are in the logs' rows. An index per sorted column (the time, the
// amount, the rate, the expense, the description without case) gives a
// drawer's completed logs by that column, then date; the date order has the
// date-and-time key. `column` is the log file's column name.
QString logSortIndex(const char* column);
QStringList logSortIndexesSchema();

} // namespace kn
