#pragma once
// The main window's viewer starts: one desktop note or image view of the
// selected entry, or a run that opens one viewer for each tagged entry (at
// most 50), one after the other. Each viewer of a run, once it is up, sends
// Notify::NextViewer to the main window, which then opens the next one.
//
// The viewers themselves are widgets; the program fills the start functions
// of viewerStartServices() at start-up (tests put fakes there).
#include "core/dictionary/records.h"
#include "drawers/viewers/viewerblock.h"

#include <QChar>

#include <functional>
#include <vector>

namespace kn {

class Context;

// Most viewers one run over tagged entries opens.
inline constexpr int kMaxTaggedViewers = 50;

struct ViewerStartServices {
    // Win:PostIt and Win:ImageView, each on a context of its own.
    std::function<void(const ViewerBlock&)> desktopNote;
    std::function<void(const ViewerBlock&)> imageView;
    // The entry ids tagged in the main window's list, ascending (FirstTag, NextTag).
    std::function<std::vector<int32_t>()> taggedIds;
    // The busy cursor on (true) and off (false) for the length of a run.
    std::function<void(bool)> busy;
};
ViewerStartServices& viewerStartServices();

// The block a window hands a viewer of `entry` ("MYM"): its name as title, its
// id, the caller to notify and the caller's drawer.
ViewerBlock viewerBlockFor(const NotesRecord& entry, int32_t caller, int32_t drawer);

// MainWindow:StartViewer: one viewer of kind 'I' (image view, only when the
// entry has a picture) or 'P' (desktop note) of `entry`. callbackId is the
// viewer's number in a run, 0 for a single viewer. The context's window (the
// main window or a day view) is the viewer's caller, which it can follow.
void startViewer(Context& ctx, QChar kind, const NotesRecord& entry, int32_t callbackId = 0);

// The entry form's view button: Win:ImageView of the form's picture ("MYN",
// the form's context to notify, no following of the main window). A new
// entry, not yet stored, has its picture shown as well.
void startEntryImageView(Context& ctx, const NotesRecord& entry);

// MainWindow:ShowTagged: with fewer than two entries tagged, one viewer of
// the context's current entry; otherwise a run over the tagged entries. Above
// 50 tagged, "Too many tagged!" says so and the first 50 open.
void showTagged(Context& ctx, QChar kind);

// MainWindow:ShowNextTagged: opens the next viewer of the running run (on
// Notify::NextViewer). When the run is over the busy cursor goes and the main
// window is told to clear its tags (Notify::ClearTags). Nothing without a run.
void showNextTagged(Context& ctx);

// Whether a run over tagged entries is waiting for its next viewer.
bool viewerRunActive(Context& ctx);

} // namespace kn
