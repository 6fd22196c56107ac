#pragma once
// The postal address block of a contact: the name and up to three address
// lines, gaps closed, joined by CR/LF, for pasting into a letter or a label.
#include "core/dictionary/records.h"

#include <QString>

namespace kn {

// Each address line holds at most this many characters.
inline constexpr int addressLineWidth = 35;
// The block holds at most this many characters.
inline constexpr int addressBlockLimit = 249;

// The city line "city, STATE  ZIP". When it is wider than a line, the city
// is shortened first (then the state), so the ZIP code is never cut off.
QString addressCityLine(const QString& city, const QString& state, const QString& zip);

// The block of the entry: the name (first and last name, else the entry's
// name), then address 1, address 2 and the city line, blank lines closed up.
// With `format` names and lines are capitalised and the state and ZIP are
// upper-cased.
QString addressBlockText(const NotesRecord& entry, bool format);

} // namespace kn
