#pragma once
// The map link of a contact: the address query of a web map service built from
// the entry's address fields.
#include "core/dictionary/records.h"

#include <QUrl>

namespace kn {

// The web map service the query goes to (scheme and host).
inline constexpr const char* kMapServiceHost = "https://www.mapquest.com";

// The query for the entry's address, or an empty URL when the entry has no
// city (then nothing opens). Every address part is percent-encoded, so "&",
// "#" or "%" in an address stay part of it.
QUrl mapQuery(const NotesRecord& entry);

} // namespace kn
