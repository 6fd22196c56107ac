/*
 * Holds the quick note's rules apart from any window. Two helpers turn a parameter into a drawer
 * and a title into a caption, the limit functions measure a text against one pair of byte and
 * character limits, and saveQuickNote primes, fills and inserts the record. It checks title and
 * text before the priming, so a refusal there has nothing to undo.
 */
#include "drawers/quicknote/quicknote.h"

#include "core/dictionary/managers.h"
#include "core/util/storedtext.h"
#include "drawers/mainlogic.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <algorithm>

namespace kn {

int quickNoteDrawer(const QString& parameter)
{
    bool ok = false;
    const int n = parameter.trimmed().toInt(&ok);
    // An empty or non-numeric text clears ok: "", "x", "0" and "9" all give 4, while " 3 " is
    // trimmed and gives 3.
    if (!ok || n < 1 || n > 8)
        return 4;
    return n;
}

QString quickNoteCaption(const QString& title, const QDateTime& now)
{
    const QString name = title.trimmed();
    const int clock = clockFromTime(now.time());
    return (name.isEmpty() ? QStringLiteral("Note") : name) + QStringLiteral(" - ")
        + formatDate(dayNumberFromDate(now.date()), u"D17") + QStringLiteral(" - ") + formatTime(clock, u"T7");
}

QString limitQuickNoteText(const QString& text)
{
    return fitStoredText(text, NotesRecord::kNoteBytes, kQuickNoteTextMax);
}

bool quickNoteTextFits(const QString& text)
{
    return !storedTextUsage(text, NotesRecord::kNoteBytes, kQuickNoteTextMax).over();
}

bool isNoteDrawer(int drawer)
{
    return std::find(kNoteDrawerButtons.begin(), kNoteDrawerButtons.end(), drawer) != kNoteDrawerButtons.end();
}

QuickNoteSaved saveQuickNote(Context& ctx, const QuickNoteFields& fields, int drawer)
{
    if (fields.title.trimmed().isEmpty())
        return {QuickNoteResult::NoTitle, 0};
    // The text is filed whole or not at all.
    if (!quickNoteTextFits(fields.text))
        return {QuickNoteResult::TooLong, 0};
    FileManager<NotesRecord>& notes = managers(ctx).notes;
    if (notes.primeRecord() != DbOk)
        return {QuickNoteResult::Failed, 0};
    NotesRecord& r = notes.rec();
    r.nNote = encodeStoredText(fields.text);
    // Trimming serves the empty test alone; the name is filed with its outer spaces, cut to 36.
    r.nName = fields.title.left(kQuickNoteTitleMax);
    r.fixedFont = fields.fixedFont ? 1 : 0;
    r.lrScroll = fields.leftRightScroll ? 1 : 0;
    r.udScroll = fields.upDownScroll ? 1 : 0;
    r.specialGroup = 1;
    if (!isNoteDrawer(drawer)) {
        // An entry outside every drawer could never be found again.
        notes.cancelAutoInc();
        return {QuickNoteResult::NoDrawer, 0};
    }
    // For a note nDate holds the drawer number, not a day number as in the reminders.
    r.nDate = drawer;
    const int32_t id = r.sysId;
    if (notes.insert() != DbOk) {
        notes.cancelAutoInc();
        return {QuickNoteResult::Failed, 0};
    }
    return {QuickNoteResult::Saved, id};
}

} // namespace kn
