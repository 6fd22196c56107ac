#pragma once
// The 19 contact fields that CSV import and export offer, in their fixed
// order: the names files carry ("MYN:PhoneNumber" ...), how many characters
// each stores, how the import treats it, and reading and writing it on an
// entry.
#include "core/dictionary/records.h"

#include <QString>
#include <array>

namespace kn {

inline constexpr int kContactFieldCount = 19;

enum class ContactTreatment { Phone, Name, Text, Capitalised, UpperCase, Note };

struct ContactField {
    const char* name;            // as shown and as a header line holds it
    int stored;                  // characters kept
    ContactTreatment treatment;
    const char* defaultPicture;  // the export's default display picture
    const char* label;           // how a kept phone number is named in the note
};

// Row numbers (0-based) of the list.
enum ContactFieldRow {
    CfPhone = 0, CfPhone2, CfFax, CfCell, CfFirstName, CfLastName, CfNName, CfDocument, CfFolder, CfEMail,
    CfAppName, CfInternet, CfImage, CfAddress1, CfAddress2, CfCity, CfState, CfZip, CfNote
};

const std::array<ContactField, kContactFieldCount>& contactFieldList();
// The row of a field name (case ignored), -1 for none.
int contactFieldRow(const QString& name);

// The entry's note as text, and set from text through the program's stored
// text form; false when the text did not fit and was shortened between
// characters.
QString contactNoteText(const NotesRecord& r);
bool setContactNoteText(NotesRecord& r, const QString& text);

// A field of the entry as text (the note as text too), and set.
QString contactFieldValue(const NotesRecord& r, int row);
// A field of the entry other than the note, in place (empty for the note).
const QString& contactFieldText(const NotesRecord& r, int row);
// Sets a field as the entries keep it: a text cut to the field's characters
// without trailing blanks.
void setContactFieldValue(NotesRecord& r, int row, const QString& value);

} // namespace kn
