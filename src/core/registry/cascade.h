#pragma once
// The threads view's logic: which of its buttons apply to a row, what its
// single-row and drawer actions send, and the four passes of the window
// cascade (restore, default size, move, stack) as a timed schedule of
// notifications.
#include "core/dictionary/memorytables.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kn {

// Only these kinds can be cascaded: Post It, Calculator, New note, Log Image
// and Note Image.
bool canCascade(int32_t type);
// "We can not cascade type <n> Windows" (caption "Programmer Error").
QString cascadeTypeError(int32_t type);
inline QString cascadeErrorCaption() { return QStringLiteral("Programmer Error"); }

// A zero step becomes 15 across and 13 down.
int16_t cascadeStepX(int16_t xOffset);
int16_t cascadeStepY(int16_t yOffset);

// What the threads view's buttons allow for the selected row.
struct ThreadsButtons {
    bool display = true;
    bool close = false;
    bool toIcon = false;
    bool resize = false;
    bool drawerDisplay = false;
    bool cascade = false;
    bool drawerClose = false;
    bool drawerIcon = false;
    bool operator==(const ThreadsButtons&) const = default;
};
ThreadsButtons threadsButtonStates(const ThreadQRecord& row, int32_t mainThread);

// One notification to send.
struct ThreadAction {
    int32_t threadId = 0;
    int code = 0;
    int32_t parameter = 0;
    bool operator==(const ThreadAction&) const = default;
};

// The single-row buttons. Empty when the row's kind refuses the action
// (close: lock rows 11 and 12; display: the threads view itself; to icon:
// types 10, 11, 12).
enum class RowAction { Close, Display, ToIcon, Resize };
std::vector<ThreadAction> rowAction(const ThreadQRecord& row, RowAction action);

// The drawer buttons: every row of `drawer`, walked from the last to the first
// in stored order, except the main window's rows. Display also leaves out the
// threads view's own row (ownRowId); to icon leaves out minimised rows.
enum class DrawerAction { Display, ToIcon, Close };
std::vector<ThreadAction> drawerActions(const std::vector<ThreadQRecord>& rows, DrawerAction action,
                                        int32_t drawer, int32_t mainThread, int32_t ownRowId);

// The cascade window's values.
struct CascadeOptions {
    int originX = 0;
    int originY = 0;
    int stepX = 15;
    int stepY = 13;
    int xMax = 0;
    int yMax = 0;
    bool resetSize = false;
};

// The rows of one drawer and kind in cascade order (by title, lowest first).
std::vector<ThreadQRecord> cascadeRows(const std::vector<ThreadQRecord>& rows, int32_t drawer, int32_t type);

// One step of the cascade: wait `delay` hundredths of a second, then send.
struct CascadeStep {
    int pass = 0;       // 1 restore, 2 default size, 3 move, 4 stack
    int delay = 0;
    ThreadAction action;
    bool operator==(const CascadeStep&) const = default;
};
// All four passes over the rows of `drawer` and `type`:
//   1. restore every minimised window (5 hundredths after each);
//   2. when resetSize, give every window whose size differs from its default
//      that default (10 after each);
//   3. move each to the next place from the origin, starting again at 1 when
//      the place passes the maximum plus the window's size (10 after each);
//   4. after 80, bring them to the front from the lowest title to the highest,
//      so the highest title ends on top of the cascade.
std::vector<CascadeStep> cascadeSchedule(const std::vector<ThreadQRecord>& rows, int32_t drawer, int32_t type,
                                         const CascadeOptions& options);

} // namespace kn
