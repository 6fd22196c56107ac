#pragma once
// The rules every write of an entry, a log, a category or a reminder follows,
// whichever window makes it: the record rules of an entry, the new-record
// defaults, the field checks with their messages, and the hooks that keep
// Remind and CategoriesDisk in step and notify the windows concerned.
#include "core/dictionary/filemanager.h"
#include "core/dictionary/records.h"

namespace kn {

struct Managers;

// The text a fired reminder's Remind row holds in place of its document name.
inline QString reminderDoneMarker() { return QStringLiteral("Already Done"); }

// Field numbers of the in-memory tables, in declaration order.
enum RemindField {
    RemSysId = 0, RemNDate, RemTime, RemPopupNote, RemMinutesPrior, RemDaysPrior, RemRemindAt, RemPlaySound,
    RemExecuteProgram, RemAppName, RemDocumentName, RemInternet, RemFieldCount
};
enum WeekendField { WeeCode = 0, WeeDescription, WeeFieldCount };
// Field numbers of Notes that carry checks.
enum NotesCheckedField { MynExecuteProgram = 10, MynMinutesPrior = 11, MynDaysPrior = 12 };

// ---- Record rules of an entry ------------------------------------------------

// Blanks each phone field that holds exactly "0" (trailing blanks ignored).
void blankZeroPhones(NotesRecord& r);
// Composes a contact's last, first and display name (a contact's nDate is 2).
// A display name "Smith, John" with both names blank gives "Smith" and "John".
void composeContactName(NotesRecord& r);
// All the rules, in order: phones, day number, names, creation date (when
// inserting), parent id of a repeating entry, weekend rule. today is a day number.
void applyNoteRules(NotesRecord& r, bool inserting, int today);

// ---- Defaults --------------------------------------------------------------

void notesDefaults(NotesRecord& r);
void logDefaults(LogFileRecord& r, int32_t entrySysId, int drawer);
void categoryDefaults(CategoryRecord& r);
void weekendDefaults(WeekendRecord& r);
void calcTokenDefaults(CalcTokenRecord& r);
// The twelve reminder fields of a Remind row taken from its entry.
void remindFromEntry(RemindRecord& r, const NotesRecord& entry);
// Whether an entry's reminder belongs in today's Remind rows (today a day number).
bool reminderDueToday(const NotesRecord& entry, int today);

// ---- Field checks --------------------------------------------------------------

FieldCheck checkNotesField(const NotesRecord& r, int field);
FieldCheck checkRemindField(const RemindRecord& r, int field);
FieldCheck checkWeekendField(const WeekendRecord& r, int field);

// ---- Hooks -----------------------------------------------------------------------

// Installs the defaults, checks and hooks of every table on a context's managers.
void installRecordRules(Managers& m);

} // namespace kn
