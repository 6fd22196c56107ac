#pragma once
// The registry of open windows (the in-memory ThreadQ table) and the
// notifications between window contexts.
//
// A window that stands beside others registers one row; the entry and log
// forms add an edit-lock row of their own. Contexts never call each other:
// they send notifications (a code, the target context and a 32-bit parameter)
// that the target's event loop delivers to the window it runs at that moment.
//
// How a window takes part:
//   1. Init: fill ctx.threadInfo (wType, parentId, primaryId). For types with a
//      twin check call isThreadActive(); when it answers 5, send Notify::Restore
//      to ctx.thr.threadId and do not open. Otherwise addMyThread(ctx, window).
//   2. Every window event: updateThreadQ(ctx, window, event). On a notification
//      (NotifyTarget::notify): handleNotification(ctx, window, code, parameter,
//      mode) and refresh the display when it answers 1.
//   3. Every refresh: updateMyWindow(ctx, window, ctx.threadInfo.ownSysId).
//   4. Closing: updateThreadQ(ctx, window, WindowEvent::Close) removes the row.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/records.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QObject;

namespace kn {

class Context;
class Program;

// Window types (THR:WType).
enum WindowType : int32_t {
    WinMain = 0,
    WinPostIt = 1,
    WinHelp = 2,
    WinReportsMenu = 3,
    WinCalculator = 4,
    WinDrawerLogs = 5,
    WinNewNote = 6,
    WinDayView = 7,
    WinLogImage = 8,
    WinNoteImage = 9,
    WinThreadsView = 10,
    WinNoteUpdate = 11,
    WinLogUpdate = 12,
};

// "Main window", "Post It", ... "Log Update"; empty for an unknown type.
QString windowTypeName(int32_t type);

// Notification codes.
namespace Notify {
inline constexpr int Close = 1;
inline constexpr int Refresh = 2;
inline constexpr int Deleted = 3;
inline constexpr int Restore = 4;
inline constexpr int Minimize = 5;
inline constexpr int Move = 6;
inline constexpr int DefaultSize = 7;
inline constexpr int NextPass = 8;
inline constexpr int NextViewer = 9;
inline constexpr int FollowPostIt = 10;
inline constexpr int FollowImage = 11;
inline constexpr int UnfollowPostIt = 12;
inline constexpr int UnfollowImage = 13;
inline constexpr int UnfollowDayView = 14;
inline constexpr int FollowDayView = 15;
inline constexpr int ClearTags = 16;
inline constexpr int TagsChanged = 17;   // some tags went: the list shows its tags again
} // namespace Notify

// The keys of ThreadQ, as orders over its rows (the table itself keeps the
// primary order, THREADSYSIDKEY).
enum class ThreadQKey { ThreadSysId, Cascade, Thread, Type, Category, Drawer };
MemoryTable<ThreadQRecord>::Less threadQOrder(ThreadQKey key);

// What the registry needs of a window; widget code implements it. Positions
// and sizes are in the window system's logical units.
class RegisteredWindow {
public:
    virtual ~RegisteredWindow() = default;
    virtual QString title() const = 0;
    virtual QRect geometry() const = 0;            // x, y, width, height
    virtual void setPosition(int x, int y) = 0;
    virtual void setSize(int width, int height) = 0;
    virtual bool isMinimized() const = 0;
    virtual void setMinimized(bool minimized) = 0;
    virtual void bringToFront() = 0;
    // Asks the window to close through its ordinary close path (later, from its event loop).
    virtual void postClose() = 0;
    // Moves the window back onto the visible desktop when it lies partly outside.
    virtual void keepOnDesktop() {}
    virtual uint16_t handle() const { return 0; }
};

// Window events the registry follows.
enum class WindowEvent { Close, CloseDown, Iconized, Move, Moved, Sized, Restored, Maximized, Other };

// ---- Rows of the calling window ------------------------------------------

// Registers the calling window from ctx.threadInfo; the new row stays in ctx.thr.
void addMyThread(Context& ctx, RegisteredWindow& window);
// Adds a row of the given type and primary id for a window that runs on this
// context (the entry and log forms); ctx.threadInfo is neither read nor changed.
void addMyWindow(Context& ctx, RegisteredWindow& window, int32_t type, int32_t primaryId);
// Removes the calling window's own row.
void deleteMyThread(Context& ctx);
// The end of a window that runs on a context of its own, from its destructor:
// its own row (when dropRow), its place among the context's windows, then the
// context itself. Nothing when the context has already ended (null).
void endOwnContext(Context* ctx, QObject* window, bool dropRow);
// Removes the row (type, 0, primaryId), preferring one of the calling context.
void deleteMyWindow(Context& ctx, int32_t type, int32_t primaryId);
// Copies the window's title, position and size (and the context's drawer and
// category) into the row with that id.
void updateMyWindow(Context& ctx, RegisteredWindow& window, int32_t rowId);
// 5 when a twin of ctx.threadInfo (same type, parent and primary id) is open,
// its row left in ctx.thr; else 0.
int isThreadActive(Context& ctx);
// Whether ctx.thr holds the context's own row (read again when it does not).
bool getThreadQ(Context& ctx);

// The calling window shows another record (a viewer following the window
// that opened it): its row takes the record's id and title, one window of a
// type per record. Twin: a window of the type shows that record already (one
// of another context is brought to the front); Failed: the row could not be
// read or written. Either way the row and ctx.threadInfo stay as they were.
enum class RowFollow { Taken, Twin, Failed };
RowFollow followRecord(Context& ctx, int32_t primaryId, const QString& title);

// Follows the window's events: close removes the row; moves, sizes and
// minimising are copied into it.
void updateThreadQ(Context& ctx, RegisteredWindow& window, WindowEvent event);

// Acts on a notification the window received. mode: 0 a window showing an
// entry or nothing in particular, 1 a window showing a log, 3 an update form.
// Answers 1 when the window should refresh its display.
int handleNotification(Context& ctx, RegisteredWindow& window, int code, int32_t parameter, int mode);

// Tells the threads view (when one is open) that the registry changed; code 0 means 2.
void notifyWatcher(Context& ctx, int code = 0);

// Asks every window but the main window's and the threads view to close. Rows
// of contexts that have already ended are removed; every other row stays until
// its window actually closes.
void closeAllThreads(Context& ctx);

// ---- Edit locks -----------------------------------------------------------

// Whether an entry form (WinNoteUpdate) or log form (WinLogUpdate) holds the record.
bool isEditLocked(Program& program, int32_t type, int32_t primaryId);
// Takes the edit lock in one step: false, and nothing added, when a lock row
// (type, 0, primaryId) exists already. On success the row is in ctx.thr and
// shows the window's title, position and size. Released by deleteMyWindow.
bool takeEditLock(Context& ctx, RegisteredWindow& window, int32_t type, int32_t primaryId);

// ---- Record notifications ----------------------------------------------------

// An entry is about to be written: tells every window showing it, the main
// window (with the writer's drawer) and the day views of its date.
void forceNoteUpdate(Context& ctx, const NotesRecord& entry);
// An entry is about to be deleted.
void forceNoteDelete(Context& ctx, const NotesRecord& entry);
// A log was changed (deleted = false) or deleted: the drawer's log lists, an
// image view of the log and an open form of its entry.
void forceLogUpdate(Context& ctx, const LogFileRecord& log, bool deleted);

// Sends one notification from ctx (held back while a NotificationHold is open).
bool sendNotify(Context& ctx, int targetThread, int code, int32_t parameter);

// Holds back the notifications a context sends until release(); destroyed
// without release() they are dropped. Used around a write that may still be
// rolled back, so nobody hears of a change that did not happen.
// release() sends each notification once: the same one held again (the main
// window's refresh for each entry of a long write) goes out only the first time.
class NotificationHold {
public:
    explicit NotificationHold(Context& ctx);
    ~NotificationHold();
    NotificationHold(const NotificationHold&) = delete;
    NotificationHold& operator=(const NotificationHold&) = delete;
    void release();

private:
    Context& m_ctx;
    size_t m_start;
    bool m_done = false;
};

// ---- Position packing of Notify::Move ----------------------------------------

// x × 10000 + y for 0 <= x <= 214747 and 0 <= y <= 9999 (never negative).
// Any other position, negative or with y of 10000 or more, is packed into the
// negative values: -1 - ((x + 16384) << 15 | (y + 16384)), each coordinate
// taken into -16384..16383. Both forms round-trip through unpackPosition.
int32_t packPosition(int x, int y);
QPoint unpackPosition(int32_t parameter);

} // namespace kn
