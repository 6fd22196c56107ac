/*
 * Connects the viewers to the windows that open them by filling tables of functions. wireViewers()
 * puts lambdas into the viewer starts and into the services of the main window, the day view and
 * the log windows; a window later calls its table and reaches a viewer without knowing its class.
 * The start lambdas hold a reference to the program, which must outlive them. Form and mail
 * functions go the other way, from the main window's services into viewerServices(), and must be
 * set before the call.
 */
#include "drawers/viewers/ui/viewerstarts.h"

#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "core/startup/program.h"
#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "dates/ui/dayviewwindow.h"
#include "drawers/mainevents.h"
#include "drawers/panel/maplink.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"
#include "drawers/viewers/viewerstarts.h"
#include "notes/logs/ui/logservices.h"
#include "notes/ui/noteform.h"
#include "platform/ui/pictureloader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>

namespace kn {

ViewerServices& viewerServices()
{
    static ViewerServices services;
    return services;
}

void openViewerLink(Context& ctx, const QString& target, bool isFolder)
{
    OpenDocumentOptions options;
    options.noSkype = ctx.settings.registry.noSkype != 0;
    options.folderApp = ctx.settings.registry.folderApp;
    options.currentFolder = QDir::currentPath();
    openDocument(desktopLauncher(), target, QString(), isFolder, options);
}

void openMapLink(Context& ctx, const NotesRecord& entry)
{
    const QUrl query = mapQuery(entry);
    if (query.isEmpty())
        return;
    // FullyEncoded keeps blanks and accented letters percent-encoded in the text handed on.
    openViewerLink(ctx, query.toString(QUrl::FullyEncoded), false);
}

bool copyImageFile(const QString& path)
{
    const QString file = path.trimmed();
    // The refusal is asked before the read, so a refused file is not loaded.
    const QString refusal = clipboardPictureRefusal(file);
    if (!refusal.isEmpty()) {
        myMessage(refusal, QStringLiteral("Warning"), QStringLiteral("ICON:Exclamation"));
        return false;
    }
    const LoadedPicture picture = loadPicture(file);
    if (!picture.ok()) {
        myMessage(picture.error, QStringLiteral("Warning"), QStringLiteral("ICON:Exclamation"));
        return false;
    }
    // Reached only with a picture that was read, so a failure leaves the clipboard's earlier
    // content in place.
    QApplication::clipboard()->setImage(picture.image);
    return true;
}

void wireViewers(Program& program, MainWindowServices& services)
{
    ViewerStartServices& starts = viewerStartServices();
    starts.desktopNote = [&program](const ViewerBlock& block) { startDesktopNote(program, block); };
    starts.imageView = [&program](const ViewerBlock& block) { startImageView(program, block); };
    // Qt stacks override cursors, so each on needs its own off; the test makes an off without an
    // on do nothing.
    starts.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    services.showTagged = [](Context& ctx, QChar kind) { showTagged(ctx, kind); };
    services.showNextTagged = [](Context& ctx) { showNextTagged(ctx); };
    if (!services.reminders.popUpNote)
        services.reminders.popUpNote = [&program](const ViewerBlock& block) { startDesktopNote(program, block); };
    services.mapQuest = [](Context& ctx, const NotesRecord& entry) { openMapLink(ctx, entry); };
    services.copyImage = [](Context&, const QString& imageName) { copyImageFile(imageName); };
    // The function is copied into the lambda, so the viewers' entry form does not depend on
    // `services` staying alive. The lambda packs the name and the drawer or date into the form's
    // request, with 0 as its third value. A form already set is kept.
    if (services.entryForm && !viewerServices().entryForm) {
        auto form = services.entryForm;
        viewerServices().entryForm = [form](Context& ctx, QWidget* parent, const QString& name, int drawerOrDate,
                                            std::function<void(int)> done) { form(ctx, parent, {name, drawerOrDate, 0}, std::move(done)); };
    }
    if (services.logForm && !viewerServices().logForm)
        viewerServices().logForm = services.logForm;
    if (services.sendEmail && !viewerServices().sendEmail)
        viewerServices().sendEmail = services.sendEmail;
    if (services.mailSubject && !viewerServices().mailSubject)
        viewerServices().mailSubject = services.mailSubject;
    // A day view leads the desktop notes and image views started from it, as
    // the main window leads its own, through a mailbox of its own.
    DayViewServices& dv = dayViewServices();
    // The mailbox is chosen by the calling context's thread number, so day views on different
    // contexts do not overwrite each other's blocks.
    dv.followerNotify = [](Context& ctx, int code, int sender, int32_t parameter) {
        handleFollowerNotify(ctx, leaderMailbox(ctx.threadNumber()), code, sender, parameter);
    };
    dv.leadFollowers = [](Context& ctx, const NotesRecord& selected) {
        sendEntryFollowers(ctx, leaderMailbox(ctx.threadNumber()), selected, ctx.threadNumber());
    };
    dv.releaseFollowers = [](Context& ctx) { releaseFollowers(ctx); };
    // The log windows' image view, and the view that follows the log browse
    // (its blocks go through a box of their own, copied).
    const auto logBlock = [](const LogImage& image) {
        // callbackId is left at 0, so a log's picture does not count as a viewer of a tagged run.
        ViewerBlock b;
        b.imageName = image.imageName;
        b.imageTitle = image.imageTitle;
        b.imagePrefix = QStringLiteral("LOG");
        b.imageSysId = image.logSysId;
        b.caller = image.caller;
        b.category = image.category;
        b.noSync = image.noSync;
        return b;
    };
    logServices().imageView = [&program, logBlock](Context&, const LogImage& image) { startImageView(program, logBlock(image)); };
    logServices().followImage = [logBlock](Context& ctx, int32_t follower, const LogImage& image) {
        const ViewerBlock b = logBlock(image);
        // The block must be in the mailbox before the notification goes out: the message carries
        // only the log's id, and a follower reading earlier would get the previous block.
        followerMailbox().put(FollowerKind::LogImage, b);
        sendNotify(ctx, follower, Notify::FollowImage, b.imageSysId);
    };
}

} // namespace kn
