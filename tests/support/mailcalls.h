#pragma once
// For the tests of every window with an e-mail button: what the button hands
// the mail windows, recorded as lines ("send 2 <recipient>", "subject
// <recipient>"), and a contact whose name must be quoted in a recipient.
#include "core/dictionary/records.h"

#include <QString>
#include <QStringList>

class QWidget;
namespace kn {
class Context;
}

namespace ktest {

struct MailCalls {
    QStringList calls;
    // Fills a window's sendEmail and mailSubject entry points.
    template <class Services>
    void wire(Services& services)
    {
        services.sendEmail = [this](kn::Context&, QWidget*, const QString& drawer, const QString& recipient) {
            calls << QStringLiteral("send ") + drawer + QLatin1Char(' ') + recipient;
        };
        services.mailSubject = [this](kn::Context&, QWidget*, const QString& recipient) {
            calls << QStringLiteral("subject ") + recipient;
        };
    }
};

// Ann "Lee, Jr." of drawer 2: unquoted, the comma would split her address in two.
inline kn::NotesRecord contactWithComma()
{
    kn::NotesRecord r;
    r.nDate = 2;
    r.nName = QStringLiteral("Lee, Ann");
    r.firstName = QStringLiteral("Ann");
    r.lastName = QStringLiteral("Lee, Jr.");
    r.eMail = QStringLiteral("ann@example.com");
    return r;
}
inline const QString kQuotedAnn = QStringLiteral("\"Ann Lee, Jr.\" <ann@example.com>");

} // namespace ktest
