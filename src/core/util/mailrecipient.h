#pragma once
// The recipient an e-mail button hands the mail windows for an entry, the
// same from every window that has one (main window, entry form, desktop note,
// day view): the addressee's name and address as one text that no name can
// split into two addresses or stretch over a second header line.
#include "core/dictionary/records.h"

#include <QString>

namespace kn {

// Which name stands before the address.
enum class RecipientName {
    FirstLast,   // the first name, a blank and the last name
    EntryName,   // the entry's own name (an appointment in the day view)
    None,        // the address alone
};

// "Name <addr>" (at most 500 characters): the name is quoted when it holds a
// character that would end or split an address (a comma, "<", a quote...),
// and no CR or LF passes. Without a name: "<addr>", or with
// RecipientName::None the bare address. An e-mail field that already names
// its addressee in angle brackets is used as it stands. Blank when the entry
// has no e-mail address.
QString entryMailRecipient(const NotesRecord& entry, RecipientName name = RecipientName::FirstLast);

} // namespace kn
