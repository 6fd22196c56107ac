#pragma once
// The record of every stored table, field by field, and each table's layout.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/tabledef.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kn {

// Notes (MYN:): one record per entry of every drawer.
struct NotesRecord {
    int32_t sysId = 0;
    int32_t parentSysId = 0;     // base entry of a generated repeat date; own id for a repeating base; else 0
    int32_t nDate = 0;           // drawer number 1..7, or the date (day number) of an appointment
    int32_t category = 0;
    int16_t dayNumber = 0;       // day of the month of nDate when that is a date
    int32_t time = 0;
    int32_t timeUntil = 0;
    uint8_t reminder = 0;
    uint8_t popupNote = 0;
    uint8_t playSound = 0;
    uint8_t executeProgram = 0;  // 0 nothing, 1 web address, 2 document, 3 application
    int32_t minutesPrior = 0;
    int16_t daysPrior = 0;
    int32_t remindAt = 0;
    QString phoneNumber;         // 10
    QString phoneNumber2;        // 10
    QString faxNumber;           // 10
    QString cellNumber;          // 10
    QString firstName;           // 40
    QString lastName;            // 40
    QString nName;               // 45
    QString documentName;        // 255
    QString folderName;          // 255
    QString eMail;               // 255
    QString appName;             // 255
    QString internet;            // 255
    QString imageName;           // 255
    QString address1;            // 30
    QString address2;            // 30
    QString city;                // 30
    QString state;               // 4
    QString zip;                 // 10
    uint8_t fixedFont = 0;
    uint8_t lrScroll = 0;
    uint8_t udScroll = 0;
    uint8_t encrypt = 0;
    // The repeat rule (compared and copied as one block: repeatGroupEquals, copyRepeatGroup).
    uint8_t repeatThisDate = 0;
    uint8_t dayGroup = 0;        // weekday bits, 127 = every day
    uint8_t weekGroup = 0;       // week-of-month bits, 31 = every week
    int16_t monthGroup = 0;      // month bits, 4095 = every month
    uint8_t specialGroup = 0;
    QString noWeekends;          // "1".."5"
    int32_t repeatUntil = 0;
    int32_t lastGenerate = 0;
    int32_t createdOn = 0;
    int32_t makeDate = 0;
    QByteArray nNote;            // up to 6144 bytes; an enciphered text carries zero bytes

    static constexpr int kNoteBytes = 6144;
    static const TableDef<NotesRecord>& def();
};

bool repeatGroupEquals(const NotesRecord& a, const NotesRecord& b);
void copyRepeatGroup(NotesRecord& to, const NotesRecord& from);

// LogFile (LOG:): one record per log entry of an entry.
struct LogFileRecord {
    int32_t sysId = 0;
    int32_t mynSysId = 0;
    int32_t categoryType = 0;
    uint8_t billable = 0;
    int32_t logDate = 0;
    int32_t logTime = 0;
    int64_t elapsedTime = 0;     // DECIMAL(7,2) in hundredths
    int64_t expense = 0;         // DECIMAL(9,2) in hundredths
    int64_t rate = 0;            // DECIMAL(9,2) in hundredths
    QString description;         // 36
    QString documentName;        // 255
    QString imageName;           // 255
    uint8_t fixedFont = 0;
    uint8_t lrScroll = 0;
    uint8_t udScroll = 0;
    QString logNote;             // 5999

    static const TableDef<LogFileRecord>& def();
};

// CategoriesDisk (CATD:): the stored copy of the categories (CategoryRecord).
const TableDef<CategoryRecord>& categoriesDiskDef();

// CalcTokens (CAL:): the calculator's formula tokens.
struct CalcTokenRecord {
    int32_t sysId = 0;
    int32_t category = 0;
    uint8_t protectedToken = 0;
    int16_t leftArrow = 0;
    uint8_t lrScroll = 0;
    uint8_t udScroll = 0;
    QString name;                // 30
    QString description;         // 100
    QString token;               // 999

    static const TableDef<CalcTokenRecord>& def();
};

// TagSet_ (TS_:), TagFile_ (TF_:), TagFilePos_ (TP_:): the saved tag sets.
struct TagSetRecord {
    int16_t tbl = 0;
    int32_t usr = 0;
    QString source;              // 50
    int32_t date = 0;
    int32_t count = 0;
    QString description;         // 250
    static const TableDef<TagSetRecord>& def();
};

struct TagFileRecord {
    int32_t usr = 0;
    int16_t tbl = 0;
    int32_t ptr = 0;
    QString val;                 // 10
    static const TableDef<TagFileRecord>& def();
};

struct TagFilePosRecord {
    int32_t usr = 0;
    int16_t tbl = 0;
    QString pos;                 // 256
    QString val;                 // 10
    static const TableDef<TagFilePosRecord>& def();
};

// Key numbers of Notes, in declaration order.
enum NotesKey { SysIdKey = 0, CreatedOnKey, ParentIdKey, DateKey, NameKey, DateNameKey, CategoryKey };
// Key numbers of LogFile.
enum LogKey { LogSysIdKey = 0, LogDateTimeKey, LogCategoryTypeKey, LogMynSysIdKey };

} // namespace kn
