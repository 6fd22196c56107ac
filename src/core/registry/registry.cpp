/*
 * Keeps the shared table of open windows in step with the real windows and tells windows about
 * each other's changes. A context registers a row, keeps a working copy of it in ctx.thr and finds
 * it again through threadInfo.ownSysId; window events and incoming notifications change that copy,
 * write it back and then tell the watcher, the context of the threads view. Functions that search
 * for other rows overwrite ctx.thr, so getThreadQ must run before the own row is used again.
 * Outgoing notifications pass through sendNotify, where a NotificationHold can collect them until
 * its release or drop them. Positions travel inside a single 32-bit parameter, packed and unpacked
 * at the end.
 */
#include "core/registry/registry.h"

#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "core/startup/program.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace kn {

namespace {

// No sender is stored: the list belongs to one context, and release() sends with that context's
// own number.
struct HeldNotification {
    int target;
    int code;
    int32_t parameter;
};

// What the registry keeps per context besides ctx.thr and ctx.threadInfo.
struct RegistryState {
    // Number of holds open on this context; above zero, sendNotify queues instead of sending.
    int holdDepth = 0;
    std::vector<HeldNotification> held;
};

RegistryState& state(Context& ctx) { return ctx.attached<RegistryState>(); }

MemoryTable<ThreadQRecord>& threadQ(Context& ctx) { return ctx.program().tables().threadQ; }

// Until the main thread is recorded, 1 stands in, the number ContextManager gives to its first
// context.
int mainThreadOf(const Program& p) { return p.mainThread != 0 ? p.mainThread : 1; }

// The drawer of the context's current entry: its drawer number, or 8 for a date.
int32_t drawerOfCurrentEntry(Context& ctx)
{
    const int32_t d = ctx.cursors().notes.rec().nDate;
    // One field serves for both: 3 is returned as drawer 3 and 10 as 10, while 11 and above count
    // as dates and give 8.
    return d > 10 ? 8 : d;
}

// Numbers the row (one more than the highest id) and adds it, as one step.
void numberAndAdd(MemoryTable<ThreadQRecord>& table, ThreadQRecord& row)
{
    // The new id is also set in the caller's row, which callers rely on when they copy it to
    // ctx.thr afterwards. With ids 1, 2 and 5 the new row gets 6; an empty table starts at 1.
    table.transact([&](std::vector<ThreadQRecord>& rows) {
        row.sysId = rows.empty() ? 1 : rows.back().sysId + 1;
        rows.push_back(row); // the highest id goes last: primary order holds
    });
}

// Replaces the table row with the same id; updateMyWindow takes false to mean that the row is
// gone.
bool writeBack(Context& ctx, const ThreadQRecord& row)
{
    const int32_t id = row.sysId;
    return threadQ(ctx).put([id](const ThreadQRecord& r) { return r.sysId == id; }, row);
}

void fillGeometry(ThreadQRecord& row, const RegisteredWindow& window)
{
    const QRect g = window.geometry();
    row.wXPos = g.x();
    row.wYPos = g.y();
    row.wWidth = g.width();
    row.wHeight = g.height();
}

QString infoLines(Context& ctx, const QString& title)
{
    // The row id comes from ctx.thr but type, parent and primary id from ctx.threadInfo, so
    // ctx.thr.sysId must be set before this is called.
    const ThreadInfo& ti = ctx.threadInfo;
    return QStringLiteral("|THR:SysID     = ") + QString::number(ctx.thr.sysId) + QStringLiteral("|THR:ThreadID  = ")
        + QString::number(ctx.threadNumber()) + QStringLiteral("|THR:WType     = ") + QString::number(ti.wType)
        + QStringLiteral("|THR:ParentID  = ") + QString::number(ti.parentId) + QStringLiteral("|THR:PrimaryID = ")
        + QString::number(ti.primaryId) + QStringLiteral("|THR:WinTitle  = ") + title;
}

// The kinds whose primaryId is compared with an entry's sysId; a day view is matched on the
// entry's nDate instead.
bool showsEntry(int32_t type) { return type == WinPostIt || type == WinNoteImage || type == WinNoteUpdate; }

} // namespace

QString windowTypeName(int32_t type)
{
    // Indexed by window type, so the order of the names and the bound of 12 below must change
    // together with the type values.
    static const char* const names[] = {"Main window", "Post It",   "Help",       "Reports menu", "Calculator",
                                        "Drawer logs", "New note",  "Day view",   "Log Image",    "Note Image",
                                        "Threads view", "Note Update", "Log Update"};
    if (type < 0 || type > 12)
        return {};
    return QLatin1String(names[type]);
}

MemoryTable<ThreadQRecord>::Less threadQOrder(ThreadQKey key)
{
    using R = ThreadQRecord;
    switch (key) {
    case ThreadQKey::ThreadSysId:
        return [](const R& a, const R& b) { return a.sysId < b.sysId; };
    case ThreadQKey::Cascade:
        return [](const R& a, const R& b) {
            // Drawer first, then kind, then title without regard to case, so the windows of one
            // cascade lie next to each other in title order.
            if (a.categoryType != b.categoryType)
                return a.categoryType < b.categoryType;
            if (a.wType != b.wType)
                return a.wType < b.wType;
            return QString::compare(a.winTitle, b.winTitle, Qt::CaseInsensitive) < 0;
        };
    case ThreadQKey::Thread:
        return [](const R& a, const R& b) { return a.threadId < b.threadId; };
    case ThreadQKey::Type:
        return [](const R& a, const R& b) {
            return std::tie(a.wType, a.parentId, a.primaryId) < std::tie(b.wType, b.parentId, b.primaryId);
        };
    case ThreadQKey::Category:
        return [](const R& a, const R& b) { return a.category < b.category; };
    case ThreadQKey::Drawer:
        return [](const R& a, const R& b) { return a.categoryType < b.categoryType; };
    }
    return {};
}

// ---- Notifications ---------------------------------------------------------

bool sendNotify(Context& ctx, int targetThread, int code, int32_t parameter)
{
    RegistryState& st = state(ctx);
    // True here means only that the notification was queued; whether the target still exists is
    // found out when the hold is released.
    if (st.holdDepth > 0) {
        st.held.push_back({targetThread, code, parameter});
        return true;
    }
    return ctx.program().contexts().notify(targetThread, code, parameter, ctx.threadNumber());
}

NotificationHold::NotificationHold(Context& ctx) : m_ctx(ctx)
{
    RegistryState& st = state(ctx);
    // Holds nest on one shared list, and m_start marks where this one begins. If the outer hold
    // has queued 2 and this one adds 3, dropping this one cuts the list back to 2.
    m_start = st.held.size();
    ++st.holdDepth;
}

NotificationHold::~NotificationHold()
{
    if (m_done)
        return;
    RegistryState& st = state(m_ctx);
    // Reached without release(), so what was queued since m_start is discarded. The minimum keeps
    // resize from growing the list with blank entries.
    st.held.resize(std::min(st.held.size(), m_start));
    --st.holdDepth;
}

void NotificationHold::release()
{
    if (m_done)
        return;
    // Makes a second release() and the destructor do nothing, so the depth is lowered once per
    // hold.
    m_done = true;
    RegistryState& st = state(m_ctx);
    if (--st.holdDepth > 0)
        return; // an outer hold decides
    std::vector<HeldNotification> out;
    // The list is emptied before anything is sent, so the next hold starts from a clean one.
    out.swap(st.held);
    // A write of many entries tells a window the same thing once, not once an entry.
    std::set<std::tuple<int, int, int32_t>> sent;
    // The first of several equal notifications goes out in its original place and the repeats are
    // skipped: Refresh with parameter 7 queued 40 times for thread 3 is sent once.
    for (const HeldNotification& n : out)
        if (sent.insert({n.target, n.code, n.parameter}).second)
            m_ctx.program().contexts().notify(n.target, n.code, n.parameter, m_ctx.threadNumber());
}

void notifyWatcher(Context& ctx, int code)
{
    const int32_t watcher = ctx.program().watcherThread;
    // Goes through sendNotify, so an open hold also delays or drops what the watcher is told.
    if (watcher != 0)
        sendNotify(ctx, watcher, code == 0 ? Notify::Refresh : code, 0);
}

// ---- Rows --------------------------------------------------------------------

void addMyThread(Context& ctx, RegisteredWindow& window)
{
    ThreadInfo& ti = ctx.threadInfo;
    Program& program = ctx.program();
    ThreadQRecord row;
    row.threadId = ctx.threadNumber();
    row.wType = ti.wType;
    if (ti.wType != WinMain) {
        row.nName = windowTypeName(ti.wType);
        row.category = ctx.cursors().notes.rec().category;
    } else {
        row.nName = windowTypeName(WinMain);
    }
    row.categoryType = ctx.currentDrawer;
    // These kinds belong to no drawer, so the drawer and category set above are cleared again.
    if (ti.wType == WinHelp || ti.wType == WinNewNote || ti.wType == WinThreadsView || ti.wType == WinReportsMenu) {
        row.category = 0;
        row.categoryType = 0;
    }
    row.parentId = ti.parentId;
    row.primaryId = ti.primaryId;
    // The caption is padded or cut to exactly 31 characters, so the suffix starts at the same
    // column whatever its length.
    if (ti.wType == WinMain)
        row.winTitle = programCaption().leftJustified(31, QLatin1Char(' '), true) + QStringLiteral("  -   Main window   -");
    else
        row.winTitle = window.title().left(99);
    fillGeometry(row, window);
    // The size at registration becomes the default that Notify::DefaultSize later goes back to.
    row.defHeight = row.wHeight;
    row.defWidth = row.wWidth;
    row.handle = window.handle();
    numberAndAdd(program.tables().threadQ, row);
    // Must follow numberAndAdd, which fills in sysId; ownSysId is what getThreadQ later finds this
    // row by.
    ctx.thr = row;
    ti.ownSysId = row.sysId;
    ti.threadNumber = ctx.threadNumber();
    // Set before the notification below, so the threads view is also told about its own row.
    if (ti.wType == WinThreadsView)
        program.watcherThread = ctx.threadNumber();
    notifyWatcher(ctx);
}

namespace {

ThreadQRecord windowRow(Context& ctx, RegisteredWindow& window, int32_t type, int32_t primaryId)
{
    // Takes the drawer from the current entry, not from ctx.currentDrawer as addMyThread does, and
    // leaves geometry and sysId for the caller to fill in.
    ThreadQRecord row;
    row.threadId = ctx.threadNumber();
    row.wType = type;
    row.nName = windowTypeName(type);
    row.categoryType = drawerOfCurrentEntry(ctx);
    row.category = ctx.cursors().notes.rec().category;
    row.parentId = 0;
    row.primaryId = primaryId;
    row.winTitle = window.title().left(99);
    return row;
}

bool isLockRow(const ThreadQRecord& r, int32_t type, int32_t primaryId)
{
    // The thread is not compared, so a matching row of any context counts as the lock.
    return r.wType == type && r.parentId == 0 && r.primaryId == primaryId;
}

} // namespace

void addMyWindow(Context& ctx, RegisteredWindow& window, int32_t type, int32_t primaryId)
{
    // Adds the row without looking for an existing one and leaves threadInfo.ownSysId alone, so
    // the next getThreadQ goes back to the context's own row if it has one.
    ThreadQRecord row = windowRow(ctx, window, type, primaryId);
    numberAndAdd(threadQ(ctx), row);
    ctx.thr = row;
    notifyWatcher(ctx);
}

bool isEditLocked(Program& program, int32_t type, int32_t primaryId)
{
    // The answer holds only for the moment of the search; to take the lock, use takeEditLock,
    // which checks and adds in one step.
    return program.tables().threadQ.find([&](const ThreadQRecord& r) { return isLockRow(r, type, primaryId); }).has_value();
}

bool takeEditLock(Context& ctx, RegisteredWindow& window, int32_t type, int32_t primaryId)
{
    ThreadQRecord row = windowRow(ctx, window, type, primaryId);
    fillGeometry(row, window);
    // Search and insert share one transaction, so two contexts cannot both find the lock free and
    // both add a row. The row is built beforehand to keep the window calls out of the transaction.
    const bool taken = threadQ(ctx).transact([&](std::vector<ThreadQRecord>& rows) {
        if (std::any_of(rows.begin(), rows.end(), [&](const ThreadQRecord& r) { return isLockRow(r, type, primaryId); }))
            return false;
        row.sysId = rows.empty() ? 1 : rows.back().sysId + 1;
        rows.push_back(row);
        return true;
    });
    // On refusal ctx.thr keeps what it held and nobody is notified.
    if (!taken)
        return false;
    ctx.thr = row;
    notifyWatcher(ctx);
    return true;
}

bool getThreadQ(Context& ctx)
{
    const int32_t own = ctx.threadInfo.ownSysId;
    if (own == 0)
        return false; // no row of its own
    // A matching id is enough and the table is not read again, so edits in ctx.thr that are not
    // yet written back survive, but changes made to the table elsewhere are not picked up.
    if (ctx.thr.sysId == own)
        return true;
    const auto row = threadQ(ctx).find([own](const ThreadQRecord& r) { return r.sysId == own; });
    if (!row)
        return false;
    ctx.thr = *row;
    return true;
}

void deleteMyThread(Context& ctx)
{
    if (!getThreadQ(ctx))
        return;
    Program& program = ctx.program();
    // Cleared before the row goes, so a closing threads view is not sent a refresh about itself.
    if (ctx.threadInfo.wType == WinThreadsView)
        program.watcherThread = 0;
    const int32_t id = ctx.thr.sysId;
    const int removed = threadQ(ctx).remove([id](const ThreadQRecord& r) { return r.sysId == id; });
    if (removed > 0 && program.watcherThread != 0)
        notifyWatcher(ctx);
}

void endOwnContext(Context* ctx, QObject* window, bool dropRow)
{
    if (!ctx)
        return;
    // The row has to go first, because deleteMyThread works through the context that end()
    // destroys; callers must not use ctx after this function.
    if (dropRow)
        deleteMyThread(*ctx);
    ctx->removeWindow(window);
    ctx->program().contexts().end(ctx);
}

void deleteMyWindow(Context& ctx, int32_t type, int32_t primaryId)
{
    const int me = ctx.threadNumber();
    const auto rows = threadQ(ctx).rows([&](const ThreadQRecord& r) { return isLockRow(r, type, primaryId); });
    if (!rows.empty()) {
        // With several matching rows the one of this context is preferred; otherwise the first
        // match is removed, whichever context added it.
        auto it = std::find_if(rows.begin(), rows.end(), [me](const ThreadQRecord& r) { return r.threadId == me; });
        const ThreadQRecord& victim = it != rows.end() ? *it : rows.front();
        const int32_t id = victim.sysId;
        threadQ(ctx).remove([id](const ThreadQRecord& r) { return r.sysId == id; });
        ctx.thr = victim;
    } else {
        // With nothing to remove, ctx.thr becomes a blank row that carries only the key that was
        // looked for.
        ctx.thr = ThreadQRecord{};
        ctx.thr.wType = type;
        ctx.thr.primaryId = primaryId;
    }
    notifyWatcher(ctx);
}

void updateMyWindow(Context& ctx, RegisteredWindow& window, int32_t rowId)
{
    const auto found = threadQ(ctx).find([rowId](const ThreadQRecord& r) { return r.sysId == rowId; });
    if (!found) {
        // Set so that infoLines reports the id that was looked for and not that of an earlier row.
        ctx.thr.sysId = rowId;
        myMessage(QStringLiteral("ThreadQ error Record Not Found|pSYSID        = ") + QString::number(rowId)
                      + infoLines(ctx, window.title()),
                  QStringLiteral("UpdateMyWindow Try Fetch error"));
        notifyWatcher(ctx);
        return;
    }
    // Starting from the stored row keeps its kind, keys and default size; thread, drawer,
    // category, title and geometry are taken from the caller's context and window.
    ThreadQRecord row = *found;
    row.threadId = ctx.threadNumber();
    row.categoryType = drawerOfCurrentEntry(ctx);
    row.category = ctx.cursors().notes.rec().category;
    row.winTitle = window.title().left(99);
    fillGeometry(row, window);
    ctx.thr = row;
    if (!writeBack(ctx, row))
        myMessage(QStringLiteral("ThreadQ Update error Record Not Found") + infoLines(ctx, window.title()),
                  QStringLiteral("UpdateMyWindow Insert error"));
    notifyWatcher(ctx);
}

int isThreadActive(Context& ctx)
{
    const ThreadInfo& ti = ctx.threadInfo;
    // ctx.thr is overwritten in either case: with the twin when the result is 5, with a blank row
    // holding the search keys when it is 0. The context's own row can be the twin too.
    ctx.thr = ThreadQRecord{};
    ctx.thr.wType = ti.wType;
    ctx.thr.parentId = ti.parentId;
    ctx.thr.primaryId = ti.primaryId;
    const auto twin = threadQ(ctx).find([&](const ThreadQRecord& r) {
        return r.wType == ti.wType && r.parentId == ti.parentId && r.primaryId == ti.primaryId;
    });
    if (!twin)
        return 0;
    ctx.thr = *twin;
    return 5;
}

RowFollow followRecord(Context& ctx, int32_t primaryId, const QString& title)
{
    const int32_t shown = ctx.threadInfo.primaryId;
    // isThreadActive searches with threadInfo.primaryId, so the new id is put there for the
    // search; each path that does not end in Taken puts the old one back.
    ctx.threadInfo.primaryId = primaryId;
    if (isThreadActive(ctx) == 5) {
        // When the match is this context's own row, the record is already shown here and nobody
        // needs to be restored.
        if (ctx.thr.threadId != ctx.threadNumber())
            sendNotify(ctx, ctx.thr.threadId, Notify::Restore, 0);
        ctx.threadInfo.primaryId = shown;
        // The search left the twin in ctx.thr; this brings the own row back.
        getThreadQ(ctx);
        return RowFollow::Twin;
    }
    // ctx.thr is blank after a search without a match, so this reads the own row fresh from the
    // table.
    if (!getThreadQ(ctx)) {
        ctx.threadInfo.primaryId = shown;
        return RowFollow::Failed;
    }
    ThreadQRecord row = ctx.thr;
    row.winTitle = title.left(99);
    row.primaryId = primaryId;
    const int32_t id = row.sysId;
    if (!threadQ(ctx).put([id](const ThreadQRecord& r) { return r.sysId == id; }, row)) {
        ctx.threadInfo.primaryId = shown;
        return RowFollow::Failed;
    }
    // Copied only after the table accepted the row, so ctx.thr does not show the new record when
    // the write failed.
    ctx.thr = row;
    return RowFollow::Taken;
}

// ---- Window events and notifications -------------------------------------------

void updateThreadQ(Context& ctx, RegisteredWindow& window, WindowEvent event)
{
    bool write = false, watch = false;
    switch (event) {
    case WindowEvent::Close:
    case WindowEvent::CloseDown:
        deleteMyThread(ctx);
        return;
    case WindowEvent::Other:
        return;
    default:
        break;
    }
    // A window without a row of its own has nothing to keep up to date.
    if (!getThreadQ(ctx))
        return;
    ThreadQRecord& row = ctx.thr;
    if (event == WindowEvent::Iconized && row.iconized != 1) {
        row.iconized = 1;
        write = watch = true;
    }
    // Compared after the Iconized step, so the state the window itself reports has the last word
    // over the event.
    const uint8_t minimized = window.isMinimized() ? 1 : 0;
    if (minimized != row.iconized)
        watch = true;
    QRect g = window.geometry();
    if (g.height() != row.wHeight || g.width() != row.wWidth || g.x() != row.wXPos || g.y() != row.wYPos
        || minimized != row.iconized) {
        // Geometry is read again after this call, so the row stores where the window ended up and
        // not where it was before.
        window.keepOnDesktop();
        g = window.geometry();
        row.wHeight = g.height();
        row.wWidth = g.width();
        row.wXPos = g.x();
        row.wYPos = g.y();
        row.iconized = window.isMinimized() ? 1 : 0;
        write = true;
    }
    if (write) {
        writeBack(ctx, row);
        // Only a change of the minimised state reaches the watcher; plain moves and resizes are
        // written without telling it.
        if (watch)
            notifyWatcher(ctx);
    }
}

namespace {

struct Flags {
    // Asks handleNotification to write ctx.thr back to the table.
    bool write = false;
    // Asks it to tell the watcher, or to return 1 when the row is the threads view's own.
    bool watch = false;
};

void setMinimizedState(Context& ctx, RegisteredWindow& window, bool b, Flags& f)
{
    ThreadQRecord& row = ctx.thr;
    const uint8_t want = b ? 1 : 0;
    // Either the row or the window being out of step is enough: a row marked 1 whose window is
    // already open still gets corrected and written.
    if (want != row.iconized || b != window.isMinimized()) {
        row.iconized = want;
        f.write = f.watch = true;
    }
    window.setMinimized(row.iconized != 0);
    if (!b)
        window.bringToFront();
}

// Reads the record with that id into the context's buffer; the buffer stays
// as it was when there is none.
template <class Rec>
void reload(Cursor<Rec>& cursor, int32_t id)
{
    // The buffer doubles as the search key, so its id is overwritten before the fetch; the full
    // copy allows it to be put back.
    const Rec saved = cursor.rec();
    cursor.rec().sysId = id;
    if (cursor.fetch(0) != DbOk)
        cursor.rec() = saved;
}

} // namespace

int handleNotification(Context& ctx, RegisteredWindow& window, int code, int32_t parameter, int mode)
{
    if (!getThreadQ(ctx))
        return 0;
    // Mode 3 handles no code; it only reports that the context has a row.
    if (mode == 3)
        return 1;
    int result = 0;
    Flags f;
    ThreadQRecord& row = ctx.thr;
    switch (code) {
    case Notify::Close:
    case Notify::Deleted:
        // The window is restored before it is asked to close, and a row changed by that is still
        // written below.
        setMinimizedState(ctx, window, false, f);
        window.postClose();
        break;
    case Notify::Refresh:
        // The parameter is a record id, a log's in mode 1 and an entry's otherwise; with 0 the
        // buffers stay as they are.
        if (parameter != 0) {
            if (mode == 1)
                reload(ctx.cursors().logFile, parameter);
            else
                reload(ctx.cursors().notes, parameter);
        }
        result = 1;
        break;
    case Notify::Restore:
        setMinimizedState(ctx, window, false, f);
        window.bringToFront();
        break;
    case Notify::Minimize:
        setMinimizedState(ctx, window, true, f);
        break;
    case Notify::Move: {
        const QPoint p = unpackPosition(parameter);
        window.setPosition(p.x(), p.y());
        window.keepOnDesktop();
        // Read back after keepOnDesktop, so the stored position can differ from the one asked for.
        const QRect g = window.geometry();
        row.wXPos = g.x();
        row.wYPos = g.y();
        f.write = true;
        break;
    }
    case Notify::DefaultSize: {
        const QRect g = window.geometry();
        // A window already at its default size is left alone, without being brought to the front.
        if (g.width() != row.defWidth || g.height() != row.defHeight) {
            window.bringToFront();
            window.setSize(row.defWidth, row.defHeight);
            row.wWidth = row.defWidth;
            row.wHeight = row.defHeight;
            f.write = f.watch = true;
        }
        result = 1;
        break;
    }
    default:
        break;
    }
    // Written before the watcher is told, so that its refresh finds the new values in the table.
    if (f.write)
        writeBack(ctx, row);
    if (f.watch) {
        // The threads view does not notify itself; the result of 1 tells the caller instead.
        if (row.wType == WinThreadsView)
            result = 1;
        else
            notifyWatcher(ctx);
    }
    return result;
}

void closeAllThreads(Context& ctx)
{
    Program& program = ctx.program();
    // A copy, so removing rows from the table during the walk does not disturb it.
    const auto rows = threadQ(ctx).rows();
    if (rows.size() <= 1)
        return;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const ThreadQRecord& r = *it;
        if (r.threadId == program.mainThread || r.wType == WinThreadsView)
            continue;
        if (!program.contexts().find(r.threadId)) {
            // Its context has ended: nobody is left to remove the row.
            const int32_t id = r.sysId;
            threadQ(ctx).remove([id](const ThreadQRecord& x) { return x.sysId == id; });
            continue;
        }
        // The window removes its own row when it closes; one that stays open keeps it.
        sendNotify(ctx, r.threadId, Notify::Close, 0);
    }
}

// ---- Record notifications ----------------------------------------------------------

namespace {

std::vector<ThreadQRecord> walkRows(Context& ctx)
{
    // A single row leaves no other window to tell, so the walk is skipped.
    if (threadQ(ctx).count() <= 1)
        return {};
    return threadQ(ctx).rows({}, threadQOrder(ThreadQKey::Thread));
}

} // namespace

void forceNoteUpdate(Context& ctx, const NotesRecord& entry)
{
    const int me = ctx.threadNumber();
    const int main = mainThreadOf(ctx.program());
    for (const ThreadQRecord& r : walkRows(ctx)) {
        // The sender's own rows are passed over, except for these four kinds, which are refreshed
        // even when the change came from their own context.
        if (r.threadId == me && r.wType != WinDayView && r.wType != WinPostIt && r.wType != WinLogImage
            && r.wType != WinNoteImage)
            continue;
        // An entry with id 0 matches no window. Only the first branch that fits applies to a row,
        // and the parameter differs: the entry's id here, the current drawer for the main thread,
        // 0 for a day view.
        if (entry.sysId != 0 && showsEntry(r.wType) && r.primaryId == entry.sysId)
            sendNotify(ctx, r.threadId, Notify::Refresh, entry.sysId);
        else if (r.threadId == main)
            sendNotify(ctx, r.threadId, Notify::Refresh, ctx.currentDrawer);
        else if (r.wType == WinDayView && r.primaryId == entry.nDate)
            sendNotify(ctx, r.threadId, Notify::Refresh, 0);
        // Runs once for each row not passed over; under a NotificationHold the repeats shrink to
        // one.
        notifyWatcher(ctx);
    }
}

void forceNoteDelete(Context& ctx, const NotesRecord& entry)
{
    const int me = ctx.threadNumber();
    const int main = mainThreadOf(ctx.program());
    for (const ThreadQRecord& r : walkRows(ctx)) {
        // Unlike in forceNoteUpdate, the sender's own rows are all passed over, whatever their
        // kind.
        if (r.threadId == me)
            continue;
        // Windows on the entry get Deleted, which handleNotification answers by closing them,
        // while a day view of its date only gets a refresh.
        if (entry.sysId != 0 && showsEntry(r.wType) && r.primaryId == entry.sysId)
            sendNotify(ctx, r.threadId, Notify::Deleted, 0);
        else if (r.threadId == main)
            sendNotify(ctx, r.threadId, Notify::Deleted, ctx.currentDrawer);
        else if (r.wType == WinDayView && r.primaryId == entry.nDate)
            sendNotify(ctx, r.threadId, Notify::Refresh, 0);
        notifyWatcher(ctx);
    }
}

void forceLogUpdate(Context& ctx, const LogFileRecord& log, bool deleted)
{
    const int me = ctx.threadNumber();
    for (const ThreadQRecord& r : walkRows(ctx)) {
        if (r.threadId == me)
            continue;
        if (r.wType == WinDrawerLogs && r.categoryType == log.categoryType) {
            sendNotify(ctx, r.threadId, Notify::Refresh, 0);
        } else if (r.wType == WinLogImage && r.primaryId == log.sysId) {
            if (deleted) {
                sendNotify(ctx, r.threadId, Notify::Deleted, 0);
                // The watcher is told only here; the refreshes in this function do not involve it.
                notifyWatcher(ctx);
            } else {
                sendNotify(ctx, r.threadId, Notify::Refresh, log.sysId);
            }
        } else if (r.wType == WinNoteUpdate && r.primaryId == log.mynSysId) {
            // The row is matched on the entry the log points to, but the parameter sent is the
            // log's own id.
            sendNotify(ctx, r.threadId, Notify::Refresh, log.sysId);
        }
    }
}

// ---- Position packing ------------------------------------------------------------------

int32_t packPosition(int x, int y)
{
    // Readable form for ordinary positions: (120, 45) becomes 1200045. The limits keep the largest
    // value, 2147479999, within 32 bits and y within four digits.
    if (x >= 0 && x <= 214747 && y >= 0 && y <= 9999)
        return int32_t(x * 10000 + y);
    // Other positions are clamped to -16384..16383 and shifted to 0..32767, 15 bits each; the
    // result is always negative, which tells the two forms apart. (-5, 20) gives 16379 and 16404,
    // and so -536723477.
    const int32_t cx = std::clamp(x, -16384, 16383) + 16384;
    const int32_t cy = std::clamp(y, -16384, 16383) + 16384;
    return -1 - ((cx << 15) | cy);
}

QPoint unpackPosition(int32_t parameter)
{
    if (parameter >= 0)
        return {parameter / 10000, parameter % 10000};
    const int64_t v = -1 - int64_t(parameter);
    // packPosition fills 30 bits at most, so a larger value cannot be one of its own. For
    // -536723477, v is 536723476, which splits into 16379 and 16404 and gives (-5, 20) again.
    if (v < (int64_t(1) << 30))
        return {int(v >> 15) - 16384, int(v & 0x7fff) - 16384};
    // Not made by packPosition: read as x × 10000 + y with y taken into 0..9999.
    int y = parameter % 10000;
    // Division and remainder round toward zero in C++, so y can be negative here: -1100000003
    // leaves -3, which becomes 9997, with x at -110000.
    if (y < 0)
        y += 10000;
    return {parameter / 10000, y};
}

} // namespace kn
