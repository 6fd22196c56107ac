// Mail links: the bare address, the subject encoded so that no character of it
// changes the link, and the cuts made before encoding, never inside a character.
#include "exchange/email/maillink.h"
#include "support/testsupport.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
using ktest::q;
}

TEST(MailLink, SubjectWithSpecialsAndNonAsciiIsPercentEncoded)
{
    const QString subject = q("Tom & Jerry? #5 at 50% — Grüße 日本");
    const QUrl link = kn::mailLink(q("Tom Cat <tom@example.com>"), subject);
    ASSERT_TRUE(link.isValid());
    EXPECT_EQ(link.scheme(), q("mailto"));
    EXPECT_EQ(link.path(), q("tom@example.com"));   // no display name in a link
    const QByteArray encoded = link.toEncoded();
    const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
    for (char c : {' ', '&', '#', '?'})
        EXPECT_FALSE(query.contains(c)) << c;
    EXPECT_TRUE(query.startsWith("subject=Tom%20%26%20Jerry%3F%20%235%20at%2050%25%20")) << encoded.toStdString();
    EXPECT_EQ(QUrlQuery(link).queryItemValue(q("subject"), QUrl::FullyDecoded), subject);
}

TEST(MailLink, CutsApplyBeforeEncodingAndKeepWholeCharacters)
{
    struct Case {
        QString subject;
        QString expected;
    };
    const QString e = q("e\u0301");   // a letter with a combining accent: one character
    const QList<Case> cases = {
        {QString(95, QLatin1Char('a')), QString(90, QLatin1Char('a'))},   // "?Subject=" and the subject keep 99
        {QString(89, QLatin1Char('a')) + e, QString(89, QLatin1Char('a'))},
        {QString(89, QLatin1Char('a')) + q("😀"), QString(89, QLatin1Char('a'))},
        {QString(88, QLatin1Char('a')) + q("😀"), QString(88, QLatin1Char('a')) + q("😀")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        const QUrl link = kn::mailLink(q("ann@example.com"), c.subject);
        EXPECT_EQ(QUrlQuery(link).queryItemValue(q("subject"), QUrl::FullyDecoded), c.expected) << c.subject.size();
        EXPECT_EQ(link.hasQuery(), !c.expected.isEmpty());
    }
    // A long address leaves less room: the whole link keeps 255 characters.
    const QString address = QString(200, QLatin1Char('b')) + q("@example.com");
    const QUrl longLink = kn::mailLink(address, QString(95, QLatin1Char('a')));
    EXPECT_EQ(7 + address.size() + 9 + QUrlQuery(longLink).queryItemValue(q("subject")).size(), 255);
    EXPECT_TRUE(kn::mailLink(q("not an address"), q("x")).isEmpty());
    EXPECT_TRUE(kn::mailLink(q("a@example.com\r\nBcc: b@example.com"), q("x")).isEmpty());
}
