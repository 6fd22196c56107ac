#pragma once
// The threads view's list: every row of the window registry with its drawer
// and category, their colours, and the opening rules (one threads view at a
// time; rows a threads view left behind are removed by the next).
#include "core/dictionary/memorytables.h"
#include "core/settings/settings.h"

#include <QString>

#include <vector>

namespace kn {

class Context;

// The drawer whose settings the threads view uses.
inline constexpr int kThreadsViewDrawer = 9;

struct ThreadsViewRow {
    ThreadQRecord thr;
    QString drawer;        // CTY:TYPEDESC, at most 35 characters
    QString windowType;    // THR:NNAME, at most 19
    QString category;      // CAT:Decription, at most 25
    QString title;         // THR:WinTitle, at most 99
    int32_t drawerFg = 0, drawerBg = 0;
    int32_t categoryFg = 0, categoryBg = 0;
    bool titleIcon = true; // no icon for a minimised window
};

// All rows of ThreadQ by window type, parent id and primary id, joined to
// their drawer and category. Rows without a drawer or category, or whose two
// colours are both 0 or equal, take the settings' uncategorised colours.
std::vector<ThreadsViewRow> threadsViewRows(MemoryTables& tables, const DrawerSettings& ns);

// When a threads view is open already, brings it to the front and answers true.
bool raiseOpenThreadsView(Context& ctx);
// Removes the rows of threads views that ended without removing them.
int removeStaleThreadsViewRows(Context& ctx);

} // namespace kn
