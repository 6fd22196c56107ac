/*
 * Turns an entry into a viewer block and hands it to the installed start function, singly or as a
 * run over the tagged entries. A run's state is attached to the context: showTagged() fills it and
 * opens the first viewer, and each later showNextTagged() resumes at the stored position and opens
 * at most one more. The run ends in the call that reaches the last id or the limit, without
 * waiting for that viewer to report.
 */
#include "drawers/viewers/viewerstarts.h"

#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"

namespace kn {

namespace {

// The run over tagged entries of a main window context.
struct ViewerRun {
    bool active = false;
    QChar kind;
    std::vector<int32_t> ids;   // the tagged ids as the run began
    size_t visited = 0;         // ids looked at so far
    int limit = 0;              // most viewers the run opens
    int32_t callbackId = 0;     // viewers opened so far
};

ViewerRun& runOf(Context& ctx) { return ctx.attached<ViewerRun>(); }

void endRun(Context& ctx, ViewerRun& run)
{
    // With active off, a NextViewer from the run's last viewer finds nothing to do.
    run.active = false;
    run.ids.clear();
    if (viewerStartServices().busy)
        viewerStartServices().busy(false);
    // The main window clears its tags, refills its list and refreshes.
    const int main = ctx.program().mainThread != 0 ? ctx.program().mainThread : ctx.threadNumber();
    sendNotify(ctx, main, Notify::ClearTags, 0);
}

} // namespace

ViewerStartServices& viewerStartServices()
{
    static ViewerStartServices services;
    return services;
}

ViewerBlock viewerBlockFor(const NotesRecord& entry, int32_t caller, int32_t drawer)
{
    ViewerBlock b;
    b.imageTitle = entry.nName.left(45);
    b.imagePrefix = QStringLiteral("MYM");
    b.imageSysId = entry.sysId;
    b.caller = caller;
    b.category = drawer;
    return b;
}

void startViewer(Context& ctx, QChar kind, const NotesRecord& entry, int32_t callbackId)
{
    // An entry without an id opens nothing here; startEntryImageView() has no such test, as it
    // needs only the picture's name.
    if (entry.sysId <= 0)
        return;
    // The window that starts the viewer leads it: the main window, or a day view.
    ViewerBlock block = viewerBlockFor(entry, ctx.threadNumber(), ctx.currentDrawer);
    block.callbackId = callbackId;
    const ViewerStartServices& s = viewerStartServices();
    if (kind == u'I') {
        const QString image = entry.imageName.trimmed();
        if (image.isEmpty() || !s.imageView)
            return;
        block.imageName = image.left(255);
        s.imageView(block);
    } else if (kind == u'P') {
        if (s.desktopNote)
            s.desktopNote(block);
    }
}

void startEntryImageView(Context& ctx, const NotesRecord& entry)
{
    const QString image = entry.imageName.trimmed();
    const ViewerStartServices& s = viewerStartServices();
    if (image.isEmpty() || !s.imageView)
        return;
    ViewerBlock block = viewerBlockFor(entry, ctx.threadNumber(), ctx.currentDrawer);
    block.imagePrefix = QStringLiteral("MYN");
    block.imageName = image.left(255);
    block.noSync = 1;
    s.imageView(block);
}

void showTagged(Context& ctx, QChar kind)
{
    ViewerRun& run = runOf(ctx);
    run = ViewerRun{};
    std::vector<int32_t> ids = viewerStartServices().taggedIds ? viewerStartServices().taggedIds() : std::vector<int32_t>{};
    // One tag counts as none: the current entry is shown, even when the tag is on another one.
    if (ids.size() < 2) {
        startViewer(ctx, kind, ctx.cursors().notes.rec());
        return;
    }
    int limit = int(ids.size());
    if (limit > kMaxTaggedViewers) {
        myMessage(kind == u'I' ? QStringLiteral("Only the first 50 images tagged will be displayed")
                               : QStringLiteral("Only the first 50 notes tagged will be displayed"),
                  QStringLiteral("Too many tagged!"));
        // The limit caps the viewers opened, not the ids kept: of 60 tagged, ids after the 50th
        // are still tried when earlier ones were skipped.
        limit = kMaxTaggedViewers;
    }
    run.active = true;
    run.kind = kind;
    run.ids = std::move(ids);
    run.limit = limit;
    if (viewerStartServices().busy)
        viewerStartServices().busy(true);
    showNextTagged(ctx);
}

void showNextTagged(Context& ctx)
{
    ViewerRun& run = runOf(ctx);
    if (!run.active)
        return;
    // The entries are read through a cursor of their own, so the main
    // window's current entry stays as it is.
    Cursor<NotesRecord>& cursor = ctx.cursors().notes2;
    // Skipped ids advance visited but not callbackId. With ids 4, 7, 9, kind 'I' and no picture
    // for 7, the first call opens 4 as number 1; the second passes over 7, opens 9 as number 2 and
    // ends the run, since visited is then 3.
    while (run.callbackId < run.limit && run.visited < run.ids.size()) {
        const int32_t id = run.ids[run.visited++];
        if (id == 0)
            continue;
        cursor.rec() = NotesRecord{};
        cursor.rec().sysId = id;
        // An id whose entry can no longer be read is passed over, and the run goes on.
        if (cursor.fetch(SysIdKey) != DbOk)
            continue;
        const NotesRecord entry = cursor.rec();
        if (run.kind == u'P' || (run.kind == u'I' && !entry.imageName.trimmed().isEmpty())) {
            ++run.callbackId;
            startViewer(ctx, run.kind, entry, run.callbackId);
            break;
        }
    }
    // The second test of active keeps endRun() from running twice should a nested call have ended
    // the run during the start.
    if (run.active && (run.visited >= run.ids.size() || run.callbackId >= run.limit))
        endRun(ctx, run);
}

bool viewerRunActive(Context& ctx) { return runOf(ctx).active; }

} // namespace kn
