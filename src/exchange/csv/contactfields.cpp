// The contact fields of CSV import and export.
#include "exchange/csv/contactfields.h"

#include "core/util/storedtext.h"
#include "exchange/csv/csvfile.h"

namespace kn {

namespace {

using T = ContactTreatment;
// Ties each contact field of a CSV file to its place in an entry, by row number. The table gives a
// field's name, length and treatment, and textMember turns the same row into the record's text.
// Reading and writing both go through textMember, except for the note, which the record holds
// encoded and which is decoded or encoded on the way.
constexpr const char* kPhonePicture = "@P(###) ###-####Pb";

// The index into this table is the row number of ContactFieldRow, and textMember switches on the
// same numbers, so a field added or moved here has to be added or moved in both. The label is
// filled for the four phone rows, where the import puts it before a number kept in the note.
const std::array<ContactField, kContactFieldCount> kFields = {{
    {"MYN:PhoneNumber", 10, T::Phone, kPhonePicture, "Phone"},
    {"MYN:PhoneNumber2", 10, T::Phone, kPhonePicture, "Phone 2"},
    {"MYN:FAXNumber", 10, T::Phone, kPhonePicture, "Fax"},
    {"MYN:CellNumber", 10, T::Phone, kPhonePicture, "Cell"},
    {"MYN:FirstName", 40, T::Name, "@s40", ""},
    {"MYN:LastName", 40, T::Name, "@s40", ""},
    {"MYN:NName", 45, T::Name, "@s45", ""},
    {"MYN:DocumentName", 255, T::Text, "@s255", ""},
    {"MYN:FolderName", 255, T::Text, "@s255", ""},
    {"MYN:EMail", 255, T::Text, "@s255", ""},
    {"MYN:AppName", 255, T::Text, "@s255", ""},
    {"MYN:Internet", 255, T::Text, "@s255", ""},
    {"MYN:ImageName", 255, T::Text, "@s255", ""},
    {"MYN:Address1", 30, T::Capitalised, "@s30", ""},
    {"MYN:Address2", 30, T::Capitalised, "@s30", ""},
    {"MYN:City", 30, T::Capitalised, "@s30", ""},
    {"MYN:State", 4, T::UpperCase, "@s4", ""},
    {"MYN:ZIP", 10, T::UpperCase, "@s10", ""},
    {"MYN:NNote", NotesRecord::kNoteBytes, T::Note, "@s255", ""},
}};

// Null for CfNote and for a row outside the list; the callers turn that into an empty text or
// write nothing.
QString* textMember(NotesRecord& r, int row)
{
    switch (row) {
    case CfPhone: return &r.phoneNumber;
    case CfPhone2: return &r.phoneNumber2;
    case CfFax: return &r.faxNumber;
    case CfCell: return &r.cellNumber;
    case CfFirstName: return &r.firstName;
    case CfLastName: return &r.lastName;
    case CfNName: return &r.nName;
    case CfDocument: return &r.documentName;
    case CfFolder: return &r.folderName;
    case CfEMail: return &r.eMail;
    case CfAppName: return &r.appName;
    case CfInternet: return &r.internet;
    case CfImage: return &r.imageName;
    case CfAddress1: return &r.address1;
    case CfAddress2: return &r.address2;
    case CfCity: return &r.city;
    case CfState: return &r.state;
    case CfZip: return &r.zip;
    default: return nullptr;
    }
}

} // namespace

const std::array<ContactField, kContactFieldCount>& contactFieldList()
{
    return kFields;
}

int contactFieldRow(const QString& name)
{
    const QString n = name.trimmed();
    for (int i = 0; i < kContactFieldCount; ++i)
        if (n.compare(QLatin1String(kFields[size_t(i)].name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString contactNoteText(const NotesRecord& r)
{
    return decodeStoredText(r.nNote);
}

bool setContactNoteText(NotesRecord& r, const QString& text)
{
    // Shortened before it is encoded, so the cut falls between characters of the text. Comparing
    // the lengths then tells whether anything was lost.
    const QString fitted = fitStoredText(text, NotesRecord::kNoteBytes);
    r.nNote = encodeStoredText(fitted);
    return fitted.size() == text.size();
}

QString contactFieldValue(const NotesRecord& r, int row)
{
    if (row == CfNote)
        return contactNoteText(r);
    // The cast lets one switch serve reading and writing; the record is not changed through this
    // pointer.
    QString* m = textMember(const_cast<NotesRecord&>(r), row);
    return m ? *m : QString();
}

const QString& contactFieldText(const NotesRecord& r, int row)
{
    // Static, so the reference returned for the note or an unknown row stays valid after the call.
    static const QString none;
    const QString* m = textMember(const_cast<NotesRecord&>(r), row);
    return m ? *m : none;
}

void setContactFieldValue(NotesRecord& r, int row, const QString& value)
{
    if (row == CfNote) {
        setContactNoteText(r, value);
        return;
    }
    // As the entries keep every text. A display name kept with a trailing
    // blank (a cut after a blank) was never found again by its name, and a
    // walk of the name key, which steps past the name without it, came back
    // to it for ever.
    if (QString* m = textMember(r, row))
        *m = fieldText(value, kFields[size_t(row)].stored);
}

} // namespace kn
