/*
 * Ties each stored record to its database table: the names of the table, the columns bound to
 * record members, and the keys. Each layout is a static inside its function, built on the first
 * call and handed out by reference from then on. Keys point at their columns by position in the
 * field list, counted from zero, while the extra indexes of Notes and LogFile spell the column
 * names out as SQL text. Two helpers beside the layouts compare and copy an entry's repeat rule as
 * one block.
 */
#include "core/dictionary/records.h"

#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/namegroups.h"

namespace kn {

// The order in here is part of the contract. ExecuteProgram, MinutesPrior and DAYSPRIOR must stay
// at positions 10, 11 and 12 for NotesCheckedField, and the keys must stay in the order of
// NotesKey. A field put in the middle shifts the later positions, so key components and enum
// values have to move with it.
const TableDef<NotesRecord>& NotesRecord::def()
{
    using R = NotesRecord;
    // DATEKEY's {2, 5, 20} reads as NDate, TIME, NName: the entries of one drawer or day come by
    // time, then by name. CREATEDONKEY relies on CREATEDON being field 44. Pending, named in
    // CategoryNameIndex, is a column outside this field list, so it has no member in the record.
    static const TableDef<R> d{
        "Notes", "MYN", "MyNotes.nkf", "notes",
        {
            {"SysID", &R::sysId},                 // 0
            {"ParentSysID", &R::parentSysId},     // 1
            {"NDate", &R::nDate},                 // 2
            {"Category", &R::category},           // 3
            {"DAYNUMBER", &R::dayNumber},         // 4
            {"TIME", &R::time},                   // 5
            {"TIMEUNTIL", &R::timeUntil},         // 6
            {"REMINDER", &R::reminder},
            {"POPUPNOTE", &R::popupNote},
            {"PLAYSOUND", &R::playSound},
            {"ExecuteProgram", &R::executeProgram},
            {"MinutesPrior", &R::minutesPrior},
            {"DAYSPRIOR", &R::daysPrior},
            {"REMINDAT", &R::remindAt},
            {"PhoneNumber", &R::phoneNumber, 10},
            {"PhoneNumber2", &R::phoneNumber2, 10},
            {"FAXNUMBER", &R::faxNumber, 10},
            {"CellNumber", &R::cellNumber, 10},
            {"FirstName", &R::firstName, 40},
            {"LastName", &R::lastName, 40},
            {"NName", &R::nName, 45},             // 20
            {"DocumentName", &R::documentName, 255},
            {"FOLDERNAME", &R::folderName, 255},
            {"EMail", &R::eMail, 255},
            {"AppName", &R::appName, 255},
            {"Internet", &R::internet, 255},
            {"IMAGENAME", &R::imageName, 255},
            {"Address1", &R::address1, 30},
            {"ADDRESS2", &R::address2, 30},
            {"City", &R::city, 30},
            {"STATE", &R::state, 4},
            {"ZIP", &R::zip, 10},
            {"FIXEDFONT", &R::fixedFont},
            {"LRSCROLL", &R::lrScroll},
            {"UDSCROLL", &R::udScroll},
            {"ENCRYPT", &R::encrypt},
            {"RepeatThisDate", &R::repeatThisDate},
            {"DAYGROUP", &R::dayGroup},
            {"WEEKGROUP", &R::weekGroup},
            {"MONTHGROUP", &R::monthGroup},
            {"SPECIALGROUP", &R::specialGroup},
            {"NOWEEKENDS", &R::noWeekends, 1},
            {"REPEATUNTIL", &R::repeatUntil},
            {"LASTGENERATE", &R::lastGenerate},
            {"CREATEDON", &R::createdOn},         // 44
            {"MAKEDATE", &R::makeDate},
            {"NNote", &R::nNote, NotesRecord::kNoteBytes},
        },
        {
            {"SYSIDKEY", {0}, true, true, true, true, "by SysID"},
            {"CREATEDONKEY", {44}, false, true, false, false, "Date Created"},
            {"PARENTIDKEY", {1, 2, 5}, false, false, false, false, "By parent SYSID"},
            {"DATEKEY", {2, 5, 20}, false, false, false, false, "by Date"},
            {"NAMEKEY", {2, 20}, false, false, false, false, "by Name"},
            {"DATENAMEKEY", {20, 2, 5}, false, false, false, false, "Name / Date /  Time"},
            {"CategoryKey", {3, 2, 5}, false, false, false, false, "MYN:CategoryKey"},
        },
        1,
        // A note drawer's list of one category in name order, and the
        // letters of that list, read this index alone in the list's order.
        // The category leads, so that a list of every shown category (which
        // leaves out the hidden ones) keeps walking the name key in order.
        {{"CategoryNameIndex", "Category,NDate,Pending,NName"}},
        // How many entries of each drawer fall in each letter group, kept by triggers.
        {{7, nameGroupsSchema}},
    };
    return d;
}

// Looks at the seven fields of the rule and nothing else: nDate, parentSysId and lastGenerate may
// differ between two entries that compare equal. A field added to the rule has to go both here and
// into copyRepeatGroup, or the two would disagree on what the rule is.
bool repeatGroupEquals(const NotesRecord& a, const NotesRecord& b)
{
    // noWeekends is compared as exact text, so a trailing blank makes a difference, while a null
    // and an empty QString count as equal.
    return a.repeatThisDate == b.repeatThisDate && a.dayGroup == b.dayGroup && a.weekGroup == b.weekGroup
        && a.monthGroup == b.monthGroup && a.specialGroup == b.specialGroup && a.noWeekends == b.noWeekends
        && a.repeatUntil == b.repeatUntil;
}

// Leaves the rest of the target alone, its id, parent, date and lastGenerate included. Afterwards
// repeatGroupEquals of the two records is true.
void copyRepeatGroup(NotesRecord& to, const NotesRecord& from)
{
    to.repeatThisDate = from.repeatThisDate;
    to.dayGroup = from.dayGroup;
    to.weekGroup = from.weekGroup;
    to.monthGroup = from.monthGroup;
    to.specialGroup = from.specialGroup;
    to.noWeekends = from.noWeekends;
    to.repeatUntil = from.repeatUntil;
}

// The keys must keep the order of LogKey, which numbers them. MYNSYSID links a log to its entry,
// and the cascade in relations.cpp depends on it.
const TableDef<LogFileRecord>& LogFileRecord::def()
{
    using R = LogFileRecord;
    // ELAPSEDTIME, EXPENSE and RATE are the decimal columns and sit in the record as whole
    // hundredths, so 12.50 is held as 1250. DATETIMEKEY's {2, 4, 5} is CATEGORYTYPE, LogDate,
    // LOGTIME, and MYNSysIDKey's {1, 4, 5} gives one entry's logs by date and time. The index
    // texts name columns directly, so a renamed column must be changed there as well.
    static const TableDef<R> d{
        "LogFile", "LOG", "LogFile.nkf", "logfile",
        {
            {"SYSID", &R::sysId},             // 0
            {"MYNSYSID", &R::mynSysId},       // 1
            {"CATEGORYTYPE", &R::categoryType}, // 2
            {"BILLABLE", &R::billable},
            {"LogDate", &R::logDate},         // 4
            {"LOGTIME", &R::logTime},         // 5
            {"ELAPSEDTIME", &R::elapsedTime, 7, true},
            {"EXPENSE", &R::expense, 9, true},
            {"RATE", &R::rate, 9, true},
            {"Description", &R::description, 36},
            {"DOCUMENTNAME", &R::documentName, 255},
            {"IMAGENAME", &R::imageName, 255},
            {"FIXEDFONT", &R::fixedFont},
            {"LRSCROLL", &R::lrScroll},
            {"UDSCROLL", &R::udScroll},
            {"LOGNOTE", &R::logNote, 5999},
        },
        {
            {"DydIDKey", {0}, true, true, true, true, "LOG:DydIDKey"},
            {"DATETIMEKEY", {2, 4, 5}, false, true, false, false, "LOG:DateTimekey"},
            {"CategoryTypeKey", {2}, false, false, false, false, "LOG:CategoryTypeKey"},
            {"MYNSysIDKey", {1, 4, 5}, false, true, false, false, "LOG:MYNSysIDKey"},
        },
        1,
        // The log lists' totals and counts over a drawer and a date range
        // read this index alone.
        {{"TotalsIndex", "CATEGORYTYPE,Pending,LogDate,MYNSYSID,BILLABLE,LOGTIME,ELAPSEDTIME,EXPENSE"},
         // An entry's lowest and highest reading in a drawer, which the kept
         // totals read again when a log that held one goes.
         {"EntryReadingIndex", "MYNSYSID,CATEGORYTYPE,Pending,LOGTIME"}},
        // The totals of each drawer's logs by category and period, and the
        // order by entry name with each log's reading, kept by the triggers
        // every connection makes; the indexes of the browse's other sorted
        // orders.
        {{8, logTotalsSchema}, {11, logSortIndexesSchema, true}, {12, logNameKeysSchema, true}, {13, logReadingsSchema, true}, {14, logNameOrderSchema, true}},
        [] { return logTotalsTriggers() + logNameKeysTriggers(); },
    };
    return d;
}

// A free function and not a static member like the others, because CategoryRecord is not declared
// in records.h and also serves the categories held in memory.
const TableDef<CategoryRecord>& categoriesDiskDef()
{
    using R = CategoryRecord;
    // CATEGORYKEY's {1, 2} orders by CATEGORYTYPE and then DECRIPTION, so the categories of one
    // drawer come by their text. The layout ends after the keys, which leaves the remaining parts
    // of TableDef at their defaults.
    static const TableDef<R> d{
        "CategoriesDisk", "CATD", "category.nkf", "category",
        {
            {"SYSID", &R::sysId},
            {"CATEGORYTYPE", &R::categoryType},
            {"DECRIPTION", &R::decription, 25},
            {"FORECOLOR", &R::foreColor},
            {"BACKCOLOR", &R::backColor},
            {"HIDDEN", &R::hidden},
        },
        {
            {"SYSIDKEY", {0}, true, true, true, true, "by SysID"},
            {"CATEGORYKEY", {1, 2}, false, false, false, false, "by Category"},
        },
    };
    return d;
}

const TableDef<CalcTokenRecord>& CalcTokenRecord::def()
{
    using R = CalcTokenRecord;
    // CategoryKey's {1, 0} puts SYSID behind Category, which gives the tokens of one category a
    // fixed order by id. RelationManager::deleteCategory looks rows up by the column name
    // Category, so that name is needed outside this list too.
    static const TableDef<R> d{
        "CalcTokens", "CAL", "Formulas.nkf", "formulas",
        {
            {"SYSID", &R::sysId},
            {"Category", &R::category},
            {"PROTECTED", &R::protectedToken},
            {"LEFTARROW", &R::leftArrow},
            {"LRSCROLL", &R::lrScroll},
            {"UDSCROLL", &R::udScroll},
            {"NAME", &R::name, 30},
            {"DESCRIPTION", &R::description, 100},
            {"TOKEN", &R::token, 999},
        },
        {
            {"SYSIDKEY", {0}, true, true, true, true, "SysID Key"},
            {"CategoryKey", {1, 0}, false, true, false, false, "CAL:CategoryKey"},
        },
    };
    return d;
}

const TableDef<TagSetRecord>& TagSetRecord::def()
{
    using R = TagSetRecord;
    // Here TBL is field 0 and Usr field 1, the reverse of the two tables below, so UsrTblKey has
    // to be written {1, 0} to lead with the user column.
    static const TableDef<R> d{
        "TagSet_", "TS_", "Tagset_.nkf", "tagset",
        {
            {"TBL", &R::tbl},
            {"Usr", &R::usr},
            {"Source", &R::source, 50},
            {"DATE", &R::date},
            {"COUNT", &R::count},
            {"Description", &R::description, 250},
        },
        {
            {"TblKey", {0}, true, false, true, false, "TS_:TblKey"},
            {"UsrTblKey", {1, 0}, false, true, false, false, "TS_:UsrTblKey"},
            {"UsrSourceDateKey", {1, 2, 3}, false, true, false, false, "TS_:UsrSourceDateKey"},
        },
    };
    return d;
}

const TableDef<TagFileRecord>& TagFileRecord::def()
{
    using R = TagFileRecord;
    // Both keys lead with Usr and Tbl, so the rows of one tag set lie together in either of them.
    // PtrKey must stay first, because deleteTagSetIds asks tagFileKeyCondition for key 0.
    static const TableDef<R> d{
        "TagFile_", "TF_", "Tagfile_.nkf", "tagfile",
        {
            {"Usr", &R::usr},
            {"Tbl", &R::tbl},
            {"PTR", &R::ptr},
            {"VAL", &R::val, 10},
        },
        {
            {"PtrKey", {0, 1, 2}, true, true, true, false, "TF_:PtrKey"},
            {"ValKey", {0, 1, 3}, false, true, false, false, "TF_:ValKey"},
        },
    };
    return d;
}

const TableDef<TagFilePosRecord>& TagFilePosRecord::def()
{
    using R = TagFilePosRecord;
    // Same shape as TagFile_, but a row is identified by POS, a text of up to 256, where TagFile_
    // has the number PTR. The column is spelt USR here and Usr in the statements of relations.cpp,
    // which SQL treats as the same name.
    static const TableDef<R> d{
        "TagFilePos_", "TP_", "Tagfilep.nkf", "tagfilep",
        {
            {"USR", &R::usr},
            {"TBL", &R::tbl},
            {"POS", &R::pos, 256},
            {"VAL", &R::val, 10},
        },
        {
            {"PosKey", {0, 1, 2}, true, true, true, false, "TP_:PosKey"},
            {"ValKey", {0, 1, 3}, false, true, false, false, "TP_:ValKey"},
        },
    };
    return d;
}

} // namespace kn
