/*
 * Works out what the entry form shows for a record and drawer, and fills, checks and converts the
 * record's fields. The functions keep no state of their own: the record, drawer and settings come
 * in as arguments, and the result is returned or written into the record. In the form's session
 * the drawer is fixed first and a new record is filled after priming. On OK the required fields
 * are checked, then the text size, and prepareForSave runs shortly before the write. Copy, paste
 * and delete share textField, with special cases for dates, times, numbers, phones and the note
 * text.
 */
#include "notes/noteformrules.h"

#include "core/util/storedtext.h"
#include "core/util/texthelpers.h"
#include "core/util/typedvalues.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

namespace kn {

namespace {

// Applied on copying only; pasting stores the bare digits.
const QString kPhonePicture = QStringLiteral("P(###) ###-####Pb");

// Trims whitespace of all kinds, so tabs and line breaks count as blank here, unlike in
// isBlankNoteText.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

// The argument may be a drawer number or a day number, so 3 gives drawer 3, while 0 or a day
// number such as 76000 gives 8.
int noteFormDrawer(int drawerOrDate)
{
    return drawerOrDate >= 1 && drawerOrDate <= 7 ? drawerOrDate : 8;
}

QString noteTabCaption(int tab)
{
    switch (tab) {
    case ContactTab: return QStringLiteral("Contact");
    case ApplicationsTab: return QStringLiteral("Applications");
    case NoteTextTab: return QStringLiteral("Note");
    case ReminderTab: return QStringLiteral("Reminder");
    case RepeatDateTab: return QStringLiteral("Repeat Date");
    case ImageTab: return QStringLiteral("Image");
    case LogTab: return QStringLiteral("Log");
    default: return {};
    }
}

// A parent of 0 means no series, and a parent equal to the entry's own id marks the base of one.
// Entry 12 with parent 12 is therefore not generated, but with parent 5 it is.
bool isGeneratedEntry(const NotesRecord& rec)
{
    return rec.parentSysId >= 1 && rec.parentSysId != rec.sysId;
}

// Settings hide tabs first, then the drawer hides more, and the numbering comes last because it
// depends on the final visibility.
NoteFormPlan planNoteForm(int drawer, const DrawerSettings& ns, const RegistrySettings& r, const NotesRecord& rec)
{
    NoteFormPlan p;
    p.tabVisible.fill(true);
    p.tabVisible[ContactTab] = ns.hideContact != 1;
    p.tabVisible[ApplicationsTab] = ns.hideApplications != 1;
    p.dialButtonsVisible = ns.hideApplications != 1 && r.noSkype == 0;
    p.tabVisible[NoteTextTab] = ns.hideNote != 1;
    p.tabVisible[LogTab] = ns.hideLog != 1;
    p.tabVisible[ImageTab] = ns.hideImage != 1;
    if (drawer != 8) {
        p.tabVisible[ReminderTab] = false;
        p.tabVisible[RepeatDateTab] = false;
        p.dateRowVisible = false;
        p.messageVisible = false;
    } else {
        p.dateRowVisible = true;
        // The repeat tab goes because the rule belongs to the base entry, not to a date made from
        // it.
        if (isGeneratedEntry(rec)) {
            p.messageVisible = true;
            p.message = QStringLiteral("Repeated!");
            p.tabVisible[RepeatDateTab] = false;
        }
    }
    p.nameVisible = drawer != 2;
    p.namesVisible = drawer == 2;
    // Holds for drawers 1 and 3 to 7, which show the name row but no date row above it.
    p.nameRowRaised = drawer != 8 && drawer != 2;
    p.namePrompt = drawer == 8 ? QStringLiteral("Eve&nt:") : QStringLiteral("&Name:");

    // Hidden tabs use up no number. In drawer 3 with nothing hidden by the settings, Reminder and
    // Repeat Date are skipped, so Image is 4 and Log is 5; an ordinary appointment has Log at 7.
    int n = 0;
    for (int t = 0; t < NoteTabCount; ++t) {
        if (!p.tabVisible[size_t(t)]) {
            p.tabCaption[size_t(t)] = noteTabCaption(t);
            continue;
        }
        ++n;
        p.tabCaption[size_t(t)] = QStringLiteral(" &") + QString::number(n) + QLatin1Char(' ') + noteTabCaption(t);
        if (t == LogTab)
            p.logTabNumber = n;
    }
    return p;
}

QString noteFormCaption(int request, const NotesRecord& rec)
{
    QString c = request == 6 ? QStringLiteral("View") : request == 1 ? QStringLiteral("Add") : QStringLiteral("Change");
    // The conditional takes in the whole sum, so the name and closing bracket belong to the second
    // branch only and a new entry shows just "(New)".
    c += request == 1 ? QStringLiteral("  (New)") : QStringLiteral("  (") + rec.nName + QStringLiteral(")");
    return c + QStringLiteral(" - Created On: ") + formatDate(rec.createdOn, u"D17");
}

// Runs on a primed record: a blank name leaves the primed name and category in place. For drawers
// 1 to 7 the drawer number itself is stored in nDate, which is why other code must tell it from a
// real date.
void fillNewRecord(NotesRecord& rec, const QString& name, int drawerOrDate, int dateOverride, int today)
{
    if (!blank(name)) {
        rec.nName = name.left(45);
        rec.category = 0;
    }
    rec.nDate = drawerOrDate;
    rec.nNote.clear();
    rec.noWeekends = QStringLiteral("1");
    rec.specialGroup = 1;
    rec.createdOn = today;
    // Has to follow the first assignment of nDate to win over it; 0 means no override.
    if (dateOverride != 0)
        rec.nDate = dateOverride;
}

// Leaves the reminder flag itself alone; clearUnusedParts calls this only when that flag is off.
void clearReminder(NotesRecord& rec)
{
    rec.minutesPrior = 0;
    rec.daysPrior = 0;
    rec.playSound = 0;
    rec.popupNote = 0;
    rec.remindAt = 0;
    rec.executeProgram = 0;
}

// The neutral rule is not all zeros: noWeekends and specialGroup go back to the same values
// fillNewRecord gives a new entry.
void clearRepeatRule(NotesRecord& rec)
{
    rec.repeatUntil = 0;
    rec.noWeekends = QStringLiteral("1");
    rec.specialGroup = 1;
    rec.monthGroup = 0;
    rec.weekGroup = 0;
    rec.dayGroup = 0;
}

void clearUnusedParts(NotesRecord& rec)
{
    if (!rec.reminder)
        clearReminder(rec);
    if (!rec.repeatThisDate)
        clearRepeatRule(rec);
}

// A contact passes with either a last name or nName. For drawer 8 only a date of 0 is caught here;
// the session's accept tests afterwards that the value is a real date and not a drawer number.
std::optional<NoteCheckFailure> checkRequiredFields(int drawer, const NotesRecord& rec)
{
    if (drawer == 2) {
        if (blank(rec.lastName) && blank(rec.nName))
            return NoteCheckFailure{QStringLiteral("A name for the contact is required!||The first name is optional."),
                                    NoteField::LastName};
        return std::nullopt;
    }
    if (drawer == 8 && rec.nDate == 0)
        return NoteCheckFailure{QStringLiteral("A date for the event is required!"), NoteField::Date};
    if (blank(rec.nName))
        return NoteCheckFailure{drawer == 8 ? QStringLiteral("A name for the event is required!")
                                            : QStringLiteral("A name for the note is required!"),
                                NoteField::Name};
    return std::nullopt;
}

bool noteTextFits(const QString& text)
{
    return storedTextBytes(text) <= NotesRecord::kNoteBytes;
}

std::optional<NoteCheckFailure> checkNoteTextFits(const NotesRecord& rec)
{
    // nNote already holds the stored bytes, so its size is compared directly; decoding is needed
    // only to word the refusal.
    if (rec.encrypt || rec.nNote.size() <= NotesRecord::kNoteBytes)
        return std::nullopt;
    const StoredTextUsage u = storedTextUsage(decodeStoredText(rec.nNote), NotesRecord::kNoteBytes);
    return NoteCheckFailure{storedTextSaveRefusal(u), NoteField::Note};
}

// Empty text counts as blank, but a single tab or line break does not.
bool isBlankNoteText(const QByteArray& text)
{
    for (char c : text)
        if (c != ' ')
            return false;
    return true;
}

void prepareForSave(NotesRecord& rec, bool categoryExists)
{
    if (isBlankNoteText(rec.nNote)) {
        rec.nNote.clear();
        rec.encrypt = 0;
        rec.lrScroll = 0;
        rec.udScroll = 0;
    }
    if (rec.category != 0 && !categoryExists)
        rec.category = 0;
}

// Time values count hundredths of a second from 1 at midnight, which leaves 0 free to mean no
// time.
void acceptTimes(NotesRecord& rec)
{
    if (rec.timeUntil != 0 && rec.timeUntil < rec.time)
        rec.timeUntil = rec.time;
}

std::optional<QString> timeFieldRefusal(QStringView text) { return timeRefusal(text); }

QString timeFieldRefusalCaption() { return QStringLiteral("Invalid data"); }

void spinStart(NotesRecord& rec)
{
    if (rec.timeUntil != 0 && rec.timeUntil < rec.time) {
        // Subtracting 1 before the division keeps the offset right: 360051 becomes 360050 / 100 *
        // 100 + 1 = 360001. Without the test a start of 0 would turn into 1, which is midnight.
        if (rec.time > 0)
            rec.time = ((rec.time - 1) / 100) * 100 + 1;
        rec.timeUntil = rec.time;
    }
}

void spinUntil(NotesRecord& rec)
{
    if (rec.timeUntil != 0 && rec.timeUntil < rec.time)
        rec.timeUntil = rec.time;
}

QString lengthText(const NotesRecord& rec)
{
    // The difference of two times loses their offset of 1, so it is added back: 3600001 - 3240001
    // + 1 = 360001, one hour.
    return formatTime(rec.timeUntil - rec.time + 1, u"T1B");
}

QString pastedPhone(const QString& clipboard)
{
    return numbersOnly(clipboard.left(200), 49).left(10);
}

QString autoFormatField(NoteField field, const QString& text, bool autoFormatOn, bool disabled)
{
    if (!autoFormatOn || disabled)
        return text;
    switch (field) {
    case NoteField::Address1:
    case NoteField::Address2:
    case NoteField::City:
        // Only these lines are cut to the field's width; state and ZIP are changed in case alone.
        return capitalize(text.left(100)).left(noteFieldWidth(field));
    case NoteField::State:
    case NoteField::Zip:
        return text.toUpper();
    default:
        return text;
    }
}

// Leaves the record as it is and returns the corrected choice. A stored 2 with a blank document
// name, for example, comes back as 0.
LaunchChoice checkLaunchChoice(const NotesRecord& rec)
{
    LaunchChoice c;
    c.documentEnabled = !blank(rec.documentName);
    c.webEnabled = !blank(rec.internet);
    c.applicationEnabled = !blank(rec.appName);
    c.value = rec.executeProgram;
    if ((c.value == 1 && !c.webEnabled) || (c.value == 2 && !c.documentEnabled) || (c.value == 3 && !c.applicationEnabled)
        || c.value > 3)
        c.value = 0;
    return c;
}

std::array<QString, 3> dialTexts(const NotesRecord& rec, bool hideApplications, bool noSkype)
{
    std::array<QString, 3> t;
    if (hideApplications || noSkype || !rec.internet.contains(QStringLiteral("CALLTO"), Qt::CaseInsensitive))
        return t;
    const QString* phones[3] = {&rec.phoneNumber, &rec.phoneNumber2, &rec.cellNumber};
    for (int i = 0; i < 3; ++i) {
        const QString number = phones[i]->trimmed();
        // An empty number must be skipped, since contains() is true for an empty string. The first
        // match ends the loop, so at most one of the three texts is set.
        if (!number.isEmpty() && rec.internet.contains(number)) {
            t[size_t(i)] = QStringLiteral("VOIP Out set");
            break;
        }
    }
    return t;
}

// The pointer leads into rec, so writing through it changes the record, and it must not outlive
// it. The note text also gives null, because it is kept as encoded bytes.
QString* textField(NoteField field, NotesRecord& rec)
{
    switch (field) {
    case NoteField::Name: return &rec.nName;
    case NoteField::FirstName: return &rec.firstName;
    case NoteField::LastName: return &rec.lastName;
    case NoteField::Phone: return &rec.phoneNumber;
    case NoteField::Phone2: return &rec.phoneNumber2;
    case NoteField::Cell: return &rec.cellNumber;
    case NoteField::Fax: return &rec.faxNumber;
    case NoteField::EMail: return &rec.eMail;
    case NoteField::Address1: return &rec.address1;
    case NoteField::Address2: return &rec.address2;
    case NoteField::City: return &rec.city;
    case NoteField::State: return &rec.state;
    case NoteField::Zip: return &rec.zip;
    case NoteField::Folder: return &rec.folderName;
    case NoteField::Document: return &rec.documentName;
    case NoteField::Internet: return &rec.internet;
    case NoteField::Application: return &rec.appName;
    case NoteField::ImageName: return &rec.imageName;
    default: return nullptr;
    }
}

int noteFieldWidth(NoteField field)
{
    switch (field) {
    case NoteField::Name: return 45;
    case NoteField::FirstName:
    case NoteField::LastName: return 40;
    case NoteField::Phone:
    case NoteField::Phone2:
    case NoteField::Cell:
    case NoteField::Fax: return 10;
    case NoteField::Address1:
    case NoteField::Address2: return 30;
    case NoteField::City: return 17;
    case NoteField::State: return 4;
    case NoteField::Zip: return 10;
    default: return 255;
    }
}

namespace {

bool isPhone(NoteField f)
{
    return f == NoteField::Phone || f == NoteField::Phone2 || f == NoteField::Cell || f == NoteField::Fax;
}

// Callers dereference the result without a test, so their case labels must stay within these three
// fields.
int32_t* clockField(NoteField f, NotesRecord& rec)
{
    switch (f) {
    case NoteField::Time: return &rec.time;
    case NoteField::TimeUntil: return &rec.timeUntil;
    case NoteField::RemindAt: return &rec.remindAt;
    default: return nullptr;
    }
}

} // namespace

QString fieldCopyText(NoteField field, const NotesRecord& rec)
{
    // The cast only lets the non-const lookup helpers be used; nothing is written through it.
    NotesRecord& r = const_cast<NotesRecord&>(rec);
    switch (field) {
    // A drawer number kept in nDate is passed on as 0 so that it is not formatted as a very early
    // date.
    case NoteField::Date: return formatDate(rec.nDate > kLastDrawerValue ? rec.nDate : 0, u"D17B");
    case NoteField::Time:
    case NoteField::TimeUntil: return formatTime(*clockField(field, r), u"T7b");
    case NoteField::RemindAt: return formatTime(rec.remindAt, u"T7B");
    case NoteField::RepeatUntil: return formatDate(rec.repeatUntil, u"D17b");
    case NoteField::MinutesPrior: return QString::number(rec.minutesPrior);
    case NoteField::DaysPrior: return QString::number(rec.daysPrior);
    case NoteField::Note: return rec.encrypt ? QString() : decodeStoredText(rec.nNote);
    default:
        break;
    }
    if (isPhone(field))
        return formatPattern(*textField(field, r), kPhonePicture);
    if (QString* t = textField(field, r))
        return *t;
    return {};
}

// Text that cannot be read as a date, time or number sets the field to 0 and still returns true.
bool pasteIntoField(NoteField field, NotesRecord& rec, const QString& clipboard, int currentYear)
{
    switch (field) {
    case NoteField::Date: {
        const auto d = deformatDate(clipboard.trimmed(), u"D17B", currentYear);
        rec.nDate = d.value_or(0);
        return true;
    }
    case NoteField::Time:
    case NoteField::TimeUntil:
    case NoteField::RemindAt: {
        const auto t = deformatTime(clipboard.trimmed(), field == NoteField::RemindAt ? u"T7B" : u"T7b");
        *clockField(field, rec) = t.value_or(0);
        return true;
    }
    case NoteField::RepeatUntil:
        rec.repeatUntil = deformatDate(clipboard.trimmed(), u"D17b", currentYear).value_or(0);
        return true;
    case NoteField::MinutesPrior:
        rec.minutesPrior = clipboard.trimmed().toInt();
        return true;
    case NoteField::DaysPrior:
        rec.daysPrior = int16_t(clipboard.trimmed().toInt());
        return true;
    case NoteField::Note:
        if (!noteTextFits(clipboard))
            return false;
        rec.nNote = encodeStoredText(clipboard);
        return true;
    default:
        break;
    }
    // Phones must be handled before the general text branch, which would cut "(555) 123-4567" to
    // "(555) 123-" instead of taking its digits.
    if (isPhone(field)) {
        *textField(field, rec) = pastedPhone(clipboard);
        return true;
    }
    if (QString* t = textField(field, rec)) {
        *t = clipboard.left(noteFieldWidth(field));
        return true;
    }
    return false;
}

void blankField(NoteField field, NotesRecord& rec)
{
    switch (field) {
    case NoteField::Date: rec.nDate = 0; return;
    case NoteField::Time: rec.time = 0; return;
    case NoteField::TimeUntil: rec.timeUntil = 0; return;
    case NoteField::RemindAt: rec.remindAt = 0; return;
    case NoteField::RepeatUntil: rec.repeatUntil = 0; return;
    case NoteField::MinutesPrior: rec.minutesPrior = 0; return;
    case NoteField::DaysPrior: rec.daysPrior = 0; return;
    // The encrypt flag stays set here; prepareForSave resets it once it finds the text blank.
    case NoteField::Note: rec.nNote.clear(); return;
    default: break;
    }
    if (QString* t = textField(field, rec))
        t->clear();
}

} // namespace kn
