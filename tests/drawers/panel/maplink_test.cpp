/*
 * Checks the map address that mapQuery builds from an entry's address fields: blanks tidied,
 * special characters encoded, and an empty URL when there is no city.
 */
#include "drawers/panel/maplink.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace kn;

TEST(MapLink, BuildsAnEncodedAddressQuery)
{
    struct Case {
        const char *address1, *address2, *city, *state, *zip;
        const char* expectedTail;   // the query from "&address=" on
    };
    // The first case folds runs of blanks and turns # into %23, which would otherwise start a
    // fragment. The third has only a second address line, which must come out without a leading
    // blank, and its & becomes %26 so that it cannot split the query.
    const Case cases[] = {
        {"12  Main   St #4", "", "St. Louis", "MO", "63101",
         "&address=12%20Main%20St%20%234&city=St.%20Louis&state=MO&zipcode=63101&submit=Get+Map"},
        {"", "", "Springfield", "IL", "", "&address=&city=Springfield&state=IL&zipcode=&submit=Get+Map"},
        {"", "Suite 5 & 6", "  New   York ", "NY", "10001",
         "&address=Suite%205%20%26%206&city=New%20York&state=NY&zipcode=10001&submit=Get+Map"},
    };
    for (const Case& c : cases) {
        NotesRecord r;
        r.address1 = QString::fromLatin1(c.address1);
        r.address2 = QString::fromLatin1(c.address2);
        r.city = QString::fromLatin1(c.city);
        r.state = QString::fromLatin1(c.state);
        r.zip = QString::fromLatin1(c.zip);
        const QUrl url = mapQuery(r);
        ASSERT_TRUE(url.isValid()) << c.city;
        // Fully encoded text is compared, because the default form may show some escapes decoded.
        const QString text = url.toString(QUrl::FullyEncoded);
        EXPECT_TRUE(text.startsWith(QLatin1String(kMapServiceHost) + QStringLiteral("/maps/map.adp?searchtype=address&country=US")));
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(c.expectedTail))) << text.toStdString();
        // The address reads back whole: nothing in it became a query key.
        const QUrlQuery q(url);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("city"), QUrl::FullyDecoded), QString::fromLatin1(c.city).simplified());
    }
}

TEST(MapLink, NoCityOpensNothing)
{
    NotesRecord r;
    r.address1 = QStringLiteral("12 Main St");
    // Blanks alone count as no city, even though a street is given.
    r.city = QStringLiteral("   ");
    EXPECT_TRUE(mapQuery(r).isEmpty());
}
