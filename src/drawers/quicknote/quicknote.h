#pragma once
// The quick note's rules without its window: the drawer it takes its look
// from, its caption, the text limit, and filing the note as a new entry of a
// note drawer through the Notes file manager (so the record rules run).
//
//   const int drawer = kn::quickNoteDrawer(parameter);   // "9" from the tray: 4
//   kn::QuickNoteFields f{title, text, fixed, leftRight, upDown};
//   const kn::QuickNoteSaved r = kn::saveQuickNote(ctx, f, chosenDrawer);
#include "core/registry/context.h"

#include <QDateTime>
#include <QString>

namespace kn {

// The note text holds at most this many characters (Unicode code points), and
// like every entry's text at most 6144 bytes of its stored form.
inline constexpr int kQuickNoteTextMax = 1999;
// The name field's width.
inline constexpr int kQuickNoteTitleMax = 36;

// The drawer of the parameter: its number, except that the defaults drawer 9
// (and anything that is not a drawer) gives the note drawer 4.
int quickNoteDrawer(const QString& parameter);

// "Note - " (or the trimmed title and " - ") + the date ("D17") + " - " + the time ("T7").
QString quickNoteCaption(const QString& title, const QDateTime& now);

// The longest beginning of the text that keeps both limits, cut between
// characters only.
QString limitQuickNoteText(const QString& text);
// Whether the text keeps both limits.
bool quickNoteTextFits(const QString& text);

struct QuickNoteFields {
    QString title;
    QString text;
    bool fixedFont = false;
    bool leftRightScroll = false;
    bool upDownScroll = false;
};

enum class QuickNoteResult {
    Saved,       // filed; id holds the new entry
    NoTitle,     // the trimmed title is empty: nothing written
    NoDrawer,    // no note drawer chosen: the primed number was given back
    Failed,      // the insert was refused: the primed number was given back
    TooLong,     // the text does not fit: nothing written (it is never cut)
};

struct QuickNoteSaved {
    QuickNoteResult result = QuickNoteResult::Failed;
    int32_t id = 0;
};

// Whether `drawer` is one of the six note drawers.
bool isNoteDrawer(int drawer);

// Files the note as a new entry of `drawer` through managers(ctx).notes: the
// table's defaults, the text, name, fixed-pitch and scroll flags, special
// group 1. The new record is primed (numbered, the insert hook runs) and then
// completed (the update hook announces it).
QuickNoteSaved saveQuickNote(Context& ctx, const QuickNoteFields& fields, int drawer);

} // namespace kn
