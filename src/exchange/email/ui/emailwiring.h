#pragma once
// Connects the e-mail windows to the windows above them. The program's main
// code calls it once, after the main window's tags are wired:
//
//   kn::wireEmail(program, services, kn::viewerServices(), taggedIds);
//
// It fills the main window's sendEmail (the send window on the main window's
// context) and mailSubject (the mail link), the tags the send window counts,
// names (taggedIds: the main list's tagged ids, ascending) and clears (the
// bulk sender's walk of the tags, EmailTags::after, is set by the tags'
// wiring, kn::wireTags), and
// the viewers' sendEmail, which opens the send window on a context of its own
// with the recipient handed over. Any object with the
// same members can be passed, so this layer needs none of the windows above.
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/ui/optionswindows.h"

namespace kn {

template <class MainServices, class ViewerServices>
void wireEmail(Program& program, MainServices& main, ViewerServices& viewers, std::function<std::vector<int32_t>()> taggedIds)
{
    // A contact the mail reached loses its tag at once, and the main window's
    // list shows it.
    auto clearTag = [&program, clear = main.tags.clearTag](int32_t id) {
        if (clear)
            clear(id);
        if (program.mainThread != 0)
            program.contexts().notify(program.mainThread, Notify::TagsChanged, 0, 0);
    };
    // The bulk sender's walk of the tags as they are (after) is the tag
    // manager's own, which the tags' wiring gave before: it stays.
    EmailTags& tags = emailServices().tags;
    tags.count = main.tags.count;
    tags.isTagged = main.tags.isTagged;
    tags.freeTags = main.tags.freeTags;
    tags.clearTag = clearTag;
    tags.ids = std::move(taggedIds);
    emailServices().options = [](Context& ctx, QWidget* parent, std::function<void()> done) { openOptionsWindow(ctx, parent, 1, std::move(done)); };
    main.sendEmail = [](Context& ctx, QWidget* parent, const QString& drawer, const QString& recipient) {
        sendTheEMail(ctx, parent, drawer, recipient);
    };
    main.mailSubject = [](Context& ctx, QWidget* parent, const QString& recipient) { getMailSubject(ctx, parent, recipient); };
    viewers.sendEmail = [&program](Context&, QWidget*, const QString& drawer, const QString& recipient) {
        sendTheEMailOnOwnContext(program, drawer, recipient);
    };
    viewers.mailSubject = main.mailSubject;
}

} // namespace kn
