#pragma once
// The rules of the entry form that need no window: which drawer a call opens
// in, which parts of the form a drawer shows and how its tabs are numbered,
// the caption, the required fields, the field rules (times and length, phone
// paste, address auto-format, reminder clearing, launch choice, dial texts),
// the new-record values and the copy and paste texts of the edit menu.
#include "core/dictionary/records.h"
#include "core/settings/settings.h"

#include <QString>

#include <array>
#include <optional>

namespace kn {

// The entry fields the form names (focus targets and edit-menu fields).
enum class NoteField {
    None,
    Name,
    FirstName,
    LastName,
    Date,
    Time,
    TimeUntil,
    Category,
    Phone,
    Phone2,
    Cell,
    Fax,
    EMail,
    Address1,
    Address2,
    City,
    State,
    Zip,
    Folder,
    Document,
    Internet,
    Application,
    ImageName,
    RemindAt,
    MinutesPrior,
    DaysPrior,
    RepeatUntil,
    Note,
};

// The drawer a call opens in: 1..7 name that drawer, anything else is the
// appointments drawer 8.
int noteFormDrawer(int drawerOrDate);

// The seven tabs in their order on the sheet.
enum NoteTab { ContactTab = 0, ApplicationsTab, NoteTextTab, ReminderTab, RepeatDateTab, ImageTab, LogTab, NoteTabCount };
QString noteTabCaption(int tab);   // "Contact", "Applications", ...

// What a drawer shows of the form.
struct NoteFormPlan {
    std::array<bool, NoteTabCount> tabVisible{};
    std::array<QString, NoteTabCount> tabCaption;   // " &n Caption" for the visible tabs
    int logTabNumber = 0;                            // 0 when the log tab is hidden
    bool dateRowVisible = false;                     // date, time-range button, start, until, length
    bool nameVisible = true;                         // the name row (all drawers but contacts)
    bool namesVisible = false;                       // first and last name (contacts)
    bool nameRowRaised = false;                      // the name row moved up to the date's row
    bool dialButtonsVisible = true;
    bool messageVisible = false;
    QString message;                                 // "Repeated!" for a generated appointment
    QString namePrompt;                              // "&Name:" or "Eve&nt:"
};

// A generated appointment: its parent is another entry.
bool isGeneratedEntry(const NotesRecord& rec);

NoteFormPlan planNoteForm(int drawer, const DrawerSettings& ns, const RegistrySettings& r, const NotesRecord& rec);

// "Add  (New) - Created On: 1/5/2010", "Change  (Smith, John) - Created On: ...", "View  (...)...".
QString noteFormCaption(int request, const NotesRecord& rec);

// The values a new entry starts with (after the record was primed).
void fillNewRecord(NotesRecord& rec, const QString& name, int drawerOrDate, int dateOverride, int today);

// A reminder that is not ticked keeps none of its values.
void clearReminder(NotesRecord& rec);
// A repeat rule that is not ticked goes back to its neutral values.
void clearRepeatRule(NotesRecord& rec);
// Both, as the form does at opening.
void clearUnusedParts(NotesRecord& rec);

// ---- OK --------------------------------------------------------------------

// The first required field that is missing, with its message and the field
// that takes the focus; nullopt when the entry may be saved.
struct NoteCheckFailure {
    QString text;
    NoteField focus = NoteField::None;
};
std::optional<NoteCheckFailure> checkRequiredFields(int drawer, const NotesRecord& rec);

// Whether a text fits the entry's text field (6144 bytes of its stored form).
bool noteTextFits(const QString& text);
// A plain text that does not fit the field: the message (nothing is saved,
// the focus goes to the text); nullopt when it fits or the text is enciphered.
std::optional<NoteCheckFailure> checkNoteTextFits(const NotesRecord& rec);

// Blank when nothing but spaces remains once trailing spaces are removed.
bool isBlankNoteText(const QByteArray& text);

// The steps before the write: a blank text is not encrypted and has no
// scroll bars; a category that no longer exists becomes 0.
void prepareForSave(NotesRecord& rec, bool categoryExists);

// ---- Fields ------------------------------------------------------------------

// An until time earlier than the start becomes the start; 0 stays 0.
void acceptTimes(NotesRecord& rec);
// A time field's text that is no time of day ("10:3O", "11:30x"): the message
// that says so, in the note timer's words; nothing for a time or a blank.
// The field keeps the text for correction.
std::optional<QString> timeFieldRefusal(QStringView text);
QString timeFieldRefusalCaption();   // "Invalid data"
// Spinning the start with an earlier until time: the start to whole seconds, the until time takes it.
void spinStart(NotesRecord& rec);
// Spinning the until time below the start: it takes the start.
void spinUntil(NotesRecord& rec);
// The length shown beside the times ("T1B" of until - start + 1).
QString lengthText(const NotesRecord& rec);

// The digits of a pasted phone number, at most ten.
QString pastedPhone(const QString& clipboard);

// An accepted address field under auto-format: lines and city capitalised
// (at most 100 characters), state and ZIP upper case; other fields and a
// switched-off or disabled auto-format leave the text as typed.
QString autoFormatField(NoteField field, const QString& text, bool autoFormatOn, bool disabled);

// The launch choices: 0 none, 1 web page, 2 document, 3 application.
struct LaunchChoice {
    bool webEnabled = false;
    bool documentEnabled = false;
    bool applicationEnabled = false;
    uint8_t value = 0;   // the choice after the check
};
LaunchChoice checkLaunchChoice(const NotesRecord& rec);

// The three texts beside the dial buttons (phone, phone 2, cell).
std::array<QString, 3> dialTexts(const NotesRecord& rec, bool hideApplications, bool noSkype);

// ---- Edit menu -----------------------------------------------------------------

// The text "Copy" puts on the clipboard for a field.
QString fieldCopyText(NoteField field, const NotesRecord& rec);
// "Paste": the clipboard text becomes the field's value (read through the
// field's picture where it has one; a two-digit year is completed around
// currentYear). False when the field is not one the menu serves, or for the
// entry's text when the clipboard text does not fit it (the text is then left
// as it was: never cut).
bool pasteIntoField(NoteField field, NotesRecord& rec, const QString& clipboard, int currentYear);
// "Delete" (and the second half of "Cut"): the field becomes blank.
void blankField(NoteField field, NotesRecord& rec);
// The text field behind a field, or null for numbers, dates and times.
QString* textField(NoteField field, NotesRecord& rec);

// Field widths of the entry controls.
int noteFieldWidth(NoteField field);

} // namespace kn
