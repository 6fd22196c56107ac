/*
 * Works out which notifications go to which window threads, from the rows of the thread queue.
 * Nothing here sends a notification or touches a window: the functions return button states,
 * action lists or a timed schedule for the caller to carry out. The cascade is built from one
 * drawer's rows of one type, put in title order and then passed over up to four times.
 */
#include "core/registry/cascade.h"

#include "core/registry/registry.h"

#include <algorithm>

namespace kn {

// cascadeSchedule() does not ask this itself; it would make steps for a type refused here.
bool canCascade(int32_t type)
{
    switch (type) {
    case WinPostIt:
    case WinCalculator:
    case WinNewNote:
    case WinLogImage:
    case WinNoteImage:
        return true;
    default:
        return false;
    }
}

QString cascadeTypeError(int32_t type)
{
    return QStringLiteral("We can not cascade type ") + QString::number(type) + QStringLiteral(" Windows");
}

// An offset of 0 counts as not set and gives 15 across or 13 down; other values, negative ones
// too, are kept.
int16_t cascadeStepX(int16_t xOffset) { return xOffset == 0 ? int16_t(15) : xOffset; }
int16_t cascadeStepY(int16_t yOffset) { return yOffset == 0 ? int16_t(13) : yOffset; }

ThreadsButtons threadsButtonStates(const ThreadQRecord& row, int32_t mainThread)
{
    ThreadsButtons b;
    if (row.threadId == mainThread)
        return b;
    // These two start from the row's iconized state; the cases below may still switch toIcon off.
    b.toIcon = b.resize = row.iconized == 0;
    switch (row.wType) {
    case WinPostIt:
    case WinCalculator:
    case WinNewNote:
    case WinLogImage:
    case WinNoteImage:
        b.close = b.drawerDisplay = b.cascade = b.drawerClose = b.drawerIcon = true;
        break;
    case WinThreadsView:
        b.close = true;
        b.toIcon = false;
        break;
    case WinNoteUpdate:
    case WinLogUpdate:
        b.toIcon = false;
        b.close = false;
        break;
    case WinHelp:
    case WinReportsMenu:
    case WinDrawerLogs:
    case WinDayView:
        b.close = true;
        break;
    default:
        break;
    }
    return b;
}

// An empty list means that the action does not apply to this window type. The main thread is not
// singled out here, as it is in drawerActions().
std::vector<ThreadAction> rowAction(const ThreadQRecord& row, RowAction action)
{
    const int32_t t = row.wType;
    switch (action) {
    case RowAction::Close:
        if (t == WinNoteUpdate || t == WinLogUpdate)
            return {};
        return {{row.threadId, Notify::Close, 0}};
    case RowAction::Display:
        if (t == WinThreadsView)
            return {};
        return {{row.threadId, Notify::Restore, 0}};
    case RowAction::ToIcon:
        if (t == WinThreadsView || t == WinNoteUpdate || t == WinLogUpdate)
            return {};
        return {{row.threadId, Notify::Minimize, 0}};
    case RowAction::Resize:
        return {{row.threadId, Notify::DefaultSize, 0}};
    }
    return {};
}

std::vector<ThreadAction> drawerActions(const std::vector<ThreadQRecord>& rows, DrawerAction action,
                                        int32_t drawer, int32_t mainThread, int32_t ownRowId)
{
    std::vector<ThreadAction> out;
    // Walks from the last row to the first, so the actions come out in reverse row order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const ThreadQRecord& r = *it;
        if (r.categoryType != drawer || r.threadId == mainThread)
            continue;
        switch (action) {
        case DrawerAction::Display:
            // The row with the caller's own id is left out of Display, but not out of ToIcon or
            // Close.
            if (r.sysId != ownRowId)
                out.push_back({r.threadId, Notify::Restore, 0});
            break;
        case DrawerAction::ToIcon:
            if (r.iconized == 0)
                out.push_back({r.threadId, Notify::Minimize, 0});
            break;
        case DrawerAction::Close:
            out.push_back({r.threadId, Notify::Close, 0});
            break;
        }
    }
    return out;
}

std::vector<ThreadQRecord> cascadeRows(const std::vector<ThreadQRecord>& rows, int32_t drawer, int32_t type)
{
    std::vector<ThreadQRecord> out;
    for (const ThreadQRecord& r : rows)
        if (r.categoryType == drawer && r.wType == type)
            out.push_back(r);
    // Rows with equal titles keep their order from the queue because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const ThreadQRecord& a, const ThreadQRecord& b) {
        return a.winTitle < b.winTitle;
    });
    return out;
}

std::vector<CascadeStep> cascadeSchedule(const std::vector<ThreadQRecord>& rows, int32_t drawer, int32_t type,
                                         const CascadeOptions& o)
{
    const std::vector<ThreadQRecord> list = cascadeRows(rows, drawer, type);
    std::vector<CascadeStep> out;
    int pending = 0;
    // A step carries the pause left by the step before it. With two windows, the first iconized,
    // and no size reset, the steps are pass 1 after 0, pass 3 after 5 and 10, pass 4 after 90 and
    // 0.
    auto send = [&](int pass, const ThreadAction& a, int pauseAfter) {
        out.push_back({pass, pending, a});
        pending = pauseAfter;
    };

    for (const ThreadQRecord& r : list)
        if (r.iconized != 0)
            send(1, {r.threadId, Notify::Restore, 0}, 5);

    if (o.resetSize)
        for (const ThreadQRecord& r : list)
            if (r.wWidth != r.defWidth || r.wHeight != r.defHeight)
                send(2, {r.threadId, Notify::DefaultSize, 0}, 10);

    int x = o.originX;
    int y = o.originY;
    for (const ThreadQRecord& r : list) {
        // Each axis starts over at 1 by itself. With xMax 800 and a window 200 wide, x = 1000 is
        // still used and 1001 becomes 1.
        if (x > o.xMax + r.wWidth)
            x = 1;
        if (y > o.yMax + r.wHeight)
            y = 1;
        send(3, {r.threadId, Notify::Move, packPosition(x, y)}, 10);
        x += o.stepX;
        y += o.stepY;
    }

    // Added to the pause of the last move, so the final pass waits 90 before its first restore and
    // 0 between the rest.
    pending += 80;
    for (const ThreadQRecord& r : list)
        send(4, {r.threadId, Notify::Restore, 0}, 0);
    return out;
}

} // namespace kn
