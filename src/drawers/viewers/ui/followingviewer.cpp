/*
 * Runs the life of a viewer window that can track the entry selected in the window that opened it.
 * startViewerContext gives it a context of its own, or null when the registry reports such a
 * viewer already; afterwards the block, the sync box and the follower mark in the context hold its
 * state. The mark is reached through a member pointer, so each kind of viewer uses its own.
 * makeSyncBox must come before the other sync methods, which use m_sync without a null check.
 */
#include "drawers/viewers/ui/followingviewer.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/startup/program.h"
#include "drawers/viewers/desktopnote.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QSignalBlocker>

namespace kn {

void PictureArea::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_resized)
        m_resized();
}

FollowingViewer::FollowingViewer(Context& ctx, const ViewerBlock& block, const Following& following, const QString& name)
    : RegisteredWidget(ctx), m_block(block), m_following(following)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(name);
}

QCheckBox* FollowingViewer::makeSyncBox()
{
    m_sync = new QCheckBox(QStringLiteral("S&ync"));
    m_sync->setObjectName(QStringLiteral("SYNCTOMAINWINDOW"));
    m_sync->setToolTip(QStringLiteral("Make this viewer change as you scroll \r\nthe window you launched this viewer.\r\n(Alt Y)"));
    connect(m_sync, &QCheckBox::toggled, this, [this] {
        checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
        actOnSync();
    });
    return m_sync;
}

void FollowingViewer::actOnSync()
{
    // The kn:: is needed because this method hides the free function of the same name. A zero code
    // means there is nothing to tell the caller.
    const SyncMessage m = kn::actOnSync(m_sync->isChecked(), m_previousSync, m_ctx.*m_following.follower, m_ctx.threadNumber(),
                                        m_following.followCode, m_following.unfollowCode);
    if (m.code != 0)
        sendNotify(m_ctx, m_block.caller, m.code, m.parameter);
}

void FollowingViewer::unfollowed()
{
    m_ctx.*m_following.follower = 0;
    // Unblocked, clearing the box would run the toggled handler and so actOnSync, for a change the
    // caller itself announced. The handler's redraw is therefore done by hand below.
    const QSignalBlocker block(m_sync);
    m_sync->setChecked(false);
    m_previousSync = false;
    checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
}

bool FollowingViewer::takeBlock(const ViewerBlock& b)
{
    // The registry is asked first, so a refusal leaves m_block and the window as they were.
    switch (followRecord(m_ctx, b.imageSysId, b.imageTitle.trimmed())) {
    case RowFollow::Twin:
        return false;
    case RowFollow::Failed:
        myMessage(QString::fromLatin1(m_following.procedure) + QStringLiteral(" could not update thread information for ")
                      + QString::fromLatin1(m_following.change),
                  QStringLiteral("Program error"));
        return false;
    case RowFollow::Taken:
        break;
    }
    // noSync belongs to this window rather than to the entry, so it survives the new block.
    const uint8_t noSync = m_block.noSync;
    m_block = b;
    m_block.noSync = noSync;
    // A category outside 1 to 9, such as 0, keeps the present drawer. The settings are loaded
    // before prepareWindow gets the context.
    if (m_block.category != m_ctx.currentDrawer && m_block.category >= 1 && m_block.category <= 9) {
        m_ctx.currentDrawer = m_block.category;
        getNSettings(m_ctx.settings, m_ctx.currentDrawer);
        prepareWindow(this, m_ctx);
    }
    setWindowTitle(m_block.imageTitle.trimmed());
    notifyWatcher(m_ctx);
    return true;
}

void FollowingViewer::nextViewer()
{
    if (m_block.callbackId != 0)
        sendNotify(m_ctx, m_block.caller, Notify::NextViewer, m_block.callbackId);
}

void FollowingViewer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    {
        // Signals are blocked so that actOnSync runs once, from the call below, whether or not the
        // box was ticked.
        const QSignalBlocker block(m_sync);
        m_sync->setChecked(false);
    }
    actOnSync();
    if (m_ctx.*m_following.follower != 0) {
        sendNotify(m_ctx, m_block.caller, m_following.unfollowCode, 0);
        m_ctx.*m_following.follower = 0;
    }
    finished();
}

void FollowingViewer::closeEvent(QCloseEvent* e)
{
    if (busy()) {
        e->ignore();
        return;
    }
    finish();
    QWidget::closeEvent(e);
}

Context* startViewerContext(Program& program, const ViewerBlock& block, int32_t type)
{
    Context* ctx = program.contexts().start();
    loadSettings(*ctx);
    ctx->request = NoRequest;
    ctx->response = NoResponse;
    ctx->threadInfo = ThreadInfo{};
    ctx->threadInfo.wType = type;
    ctx->threadInfo.primaryId = block.imageSysId;
    if (isThreadActive(*ctx) != 5)
        return ctx;
    sendNotify(*ctx, ctx->thr.threadId, Notify::Restore, 0);
    // This must precede end(), which is given the context the message is sent from.
    if (block.callbackId != 0)
        sendNotify(*ctx, block.caller, Notify::NextViewer, block.callbackId);
    program.contexts().end(ctx);
    return nullptr;
}

} // namespace kn
