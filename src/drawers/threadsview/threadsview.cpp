/*
 * Turns the in-memory thread queue into display rows, looking up each thread's drawer type and
 * category for names and colours. Two helpers work on the same context: one asks a recorded
 * watcher thread to restore itself, the other clears queue rows that the activity check reports
 * with 5.
 */
#include "drawers/threadsview/threadsview.h"

#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"

#include <algorithm>

namespace kn {

std::vector<ThreadsViewRow> threadsViewRows(MemoryTables& tables, const DrawerSettings& ns)
{
    std::vector<ThreadsViewRow> out;
    for (const ThreadQRecord& r : tables.threadQ.rows({}, threadQOrder(ThreadQKey::Type))) {
        ThreadsViewRow v;
        v.thr = r;
        v.windowType = r.nName.left(19);
        v.title = r.winTitle.left(99);
        v.titleIcon = r.iconized == 0;

        // Type 0 skips the lookup; like a type without a record, it leaves the drawer name unset
        // and takes the fallback colours.
        const auto cty = r.categoryType == 0 ? std::nullopt
            : tables.categoryType.find([&](const CategoryTypeRecord& c) { return c.categoryType == r.categoryType; });
        if (cty)
            v.drawer = cty->typeDesc.left(35);
        // Equal colours would make the text unreadable, so a type with, say, 5 on 5 gets the
        // drawer settings' pair.
        if (cty && !(cty->fgColor == 0 && cty->bgColor == 0) && cty->fgColor != cty->bgColor) {
            v.drawerFg = cty->fgColor;
            v.drawerBg = cty->bgColor;
        } else {
            v.drawerFg = ns.browseUncatF;
            v.drawerBg = ns.browseUncat;
        }

        const auto cat = r.category == 0 ? std::nullopt
            : tables.categories.find([&](const CategoryRecord& c) { return c.sysId == r.category; });
        if (cat)
            v.category = cat->decription.left(25);
        if (cat && cat->foreColor != cat->backColor) {
            v.categoryFg = cat->foreColor;
            v.categoryBg = cat->backColor;
        } else {
            v.categoryFg = ns.browseUncatF;
            v.categoryBg = ns.browseUncat;
        }
        out.push_back(std::move(v));
    }
    return out;
}

// True means only that the notice was sent; false, that no watcher thread is recorded.
bool raiseOpenThreadsView(Context& ctx)
{
    const int32_t watcher = ctx.program().watcherThread;
    if (watcher == 0)
        return false;
    sendNotify(ctx, watcher, Notify::Restore, 0);
    return true;
}

// Overwrites ctx.threadInfo, which the caller must not need afterwards.
int removeStaleThreadsViewRows(Context& ctx)
{
    ctx.threadInfo = ThreadInfo{};
    ctx.threadInfo.wType = WinThreadsView;
    int removed = 0;
    while (isThreadActive(ctx) == 5) {
        const int32_t id = ctx.thr.sysId;
        const int n = ctx.program().tables().threadQ.remove([id](const ThreadQRecord& r) { return r.sysId == id; });
        // With nothing removed, the check could report the same row again and the loop would not
        // end.
        if (n == 0)
            break;
        removed += n;
    }
    return removed;
}

} // namespace kn
