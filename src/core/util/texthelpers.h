#pragma once
// Text helpers shared by every subsystem: capitalisation of names and
// addresses, search and replace inside a text, digits-only phone numbers.
#include <QString>

namespace kn {

// Capitalises names and addresses: the first letter and every letter after
// a blank , . ' ` " - ( / or # is upper-cased, all others lower-cased; "Mc"
// at the start of a word also capitalises the letter after it. Trailing
// blanks stay as they are.
//   "john mcdonald" -> "John McDonald", "O'BRIEN-SMITH" -> "O'Brien-Smith",
//   "#12 main st." -> "#12 Main St."
QString capitalize(const QString& text);

// Replaces every occurrence of `search` in `text` by `replacement`, left to
// right, comparing exactly; returns the number of replacements. With
// `advance` the next search starts after the inserted replacement; without
// it at the same place, so that a collapsing replacement collapses runs
// ("    " with "  " -> " " becomes " "). A caller's advance flag is switched
// off for the two collapsing cases (two equal characters by one of them,
// one character by nothing) and switched on when the replacement contains
// the search text, which could otherwise never end. An empty search text
// changes nothing. When something was replaced, trailing blanks of the text
// are dropped and, with maxLength >= 0, the result is cut to maxLength
// characters (the size of the caller's field).
int searchReplace(QString& text, const QString& search, const QString& replacement, bool advance,
                  int maxLength = -1);

// The digits "0" to "9" of the text in their order, at most maxDigits of
// them: "(12) 345-67" -> "1234567".
QString numbersOnly(const QString& text, int maxDigits = 99);

} // namespace kn
