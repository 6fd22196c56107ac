/*
 * Builds a mailto URL by having parseMailbox check the address and cutAtCharacter shorten the
 * subject to the room the unencoded address leaves, then percent-encoding both.
 */
#include "exchange/email/maillink.h"

#include "exchange/email/mailaddress.h"

#include <QTextBoundaryFinder>

namespace kn {

QString cutAtCharacter(const QString& text, int n)
{
    if (n <= 0)
        return {};
    if (text.size() <= n)
        return text;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(n);
    if (!f.isAtBoundary())
        f.toPreviousBoundary();
    // A first character longer than n units leaves position 0, so the result is empty rather than
    // split.
    const qsizetype at = f.position() < 0 ? 0 : f.position();
    return text.left(at);
}

QUrl mailLink(const QString& addressText, const QString& subject)
{
    const auto box = parseMailbox(addressText);
    if (!box)
        return {};
    const QString head = QStringLiteral("mailto:") + box->address;
    const QString marker = QStringLiteral("?Subject=");
    if (head.size() > kMailLinkLimit)
        return {};
    QString link = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(box->address, "@"));
    if (!subject.isEmpty()) {
        // "mailto:" (7) and an address of 193 characters make 200, so min(99, 55) - 9 leaves 46
        // for the subject; with no room left the subject is dropped.
        const int room = std::min<int>(kMailSubjectPart, kMailLinkLimit - int(head.size())) - int(marker.size());
        const QString cut = cutAtCharacter(subject, room);
        if (!cut.isEmpty())
            link += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(cut));
    }
    return QUrl(link, QUrl::StrictMode);
}

} // namespace kn
