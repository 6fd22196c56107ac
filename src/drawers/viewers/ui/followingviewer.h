#pragma once
// What the desktop note and the image view share: a window of its own on a
// context started for it, showing one entry's block, that with "S&ync"
// checked follows the entry selected in the window that opened it (the
// follow and unfollow codes), takes another entry's block when told, and
// stops following as it closes. Also the place a picture is shown in.
//
//   Context* ctx = startViewerContext(program, block, WinImageView);   // null: one is open already
#include "core/registry/ui/registeredwidget.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "drawers/viewers/viewerblock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;

namespace kn {

class Program;

// The place a picture is shown in: tells its owner when its size changes.
class PictureArea final : public QWidget {
public:
    explicit PictureArea(std::function<void()> resized) : m_resized(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    std::function<void()> m_resized;
};

// How a kind of viewer follows: the context's mark of the follower, the
// codes it sends its caller, and its name in the registry's failure message.
struct Following {
    int32_t Context::*follower;
    int followCode;
    int unfollowCode;
    const char* procedure;   // "Win:PostIt"
    const char* change;      // "a dynamic note change"
};

class FollowingViewer : public RegisteredWidget, public NotifyTarget {
public:
    const ViewerBlock& block() const { return m_block; }
    QCheckBox* syncBox() const { return m_sync; }

protected:
    // A window of its own, deleted as it closes, named `name`.
    FollowingViewer(Context& ctx, const ViewerBlock& block, const Following& following, const QString& name);

    // The "S&ync" box, whose ticking and clearing the caller is told.
    QCheckBox* makeSyncBox();
    // Tells the caller when the box changed since it was last told.
    void actOnSync();
    // The caller stopped being followed (its unfollow code): the box clears.
    void unfollowed();
    // Takes the block of the entry the caller shows now, with this window's
    // drawer look; false when a viewer of that entry is open already (it
    // comes to the front) or the registry could not take the change (said).
    bool takeBlock(const ViewerBlock& b);
    // Tells the caller, when its block asks, to open its next viewer.
    void nextViewer();
    // Stops following, once; then finished() for what the kind adds.
    void finish();
    virtual void finished() {}
    // A form the viewer opened is open on its context: the close waits.
    virtual bool busy() const { return false; }
    void closeEvent(QCloseEvent* e) override;

    ViewerBlock m_block;
    QCheckBox* m_sync = nullptr;
    bool m_previousSync = false;

private:
    Following m_following;
    bool m_finished = false;
};

// The context a viewer of the block opens on, with the viewer's window type
// and entry: null when a viewer of that type and entry is open already (it
// is brought to the front, and the caller told to open its next viewer when
// the block asks).
Context* startViewerContext(Program& program, const ViewerBlock& block, int32_t type);

} // namespace kn
