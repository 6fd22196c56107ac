// The address block: closing blank lines, the name line, formatting, the
// city line that keeps its ZIP code, and the cut.
#include "notes/buttons/addressblock.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// Checks how an entry's name and address fields become a block of text, against expected results
// written out by hand. A table of cases, each turned into a NotesRecord by entryOf, goes through
// addressBlockText with and without formatting. Two further tests cover the limits:
// addressCityLine shortening a long city or state, and the whole block being cut at
// addressBlockLimit.
struct Case {
    const char* what;
    const char* first;
    const char* last;
    const char* name;
    const char* a1;
    const char* a2;
    const char* city;
    const char* state;
    const char* zip;
    bool format;
    // The bar stands for the line break and is replaced by CR LF before comparing, so no field in
    // the table may contain one.
    const char* block; // lines joined by '|'
};

NotesRecord entryOf(const Case& c)
{
    NotesRecord e;
    e.firstName = QString::fromUtf8(c.first);
    e.lastName = QString::fromUtf8(c.last);
    e.nName = QString::fromUtf8(c.name);
    e.address1 = QString::fromUtf8(c.a1);
    e.address2 = QString::fromUtf8(c.a2);
    e.city = QString::fromUtf8(c.city);
    e.state = QString::fromUtf8(c.state);
    e.zip = QString::fromUtf8(c.zip);
    return e;
}

} // namespace

TEST(AddressBlock, BuildsTheBlockForEveryCombinationOfBlankLines)
{
    // Rows are filled by position, in the order of the fields in Case. The name "x" is a decoy: it
    // must not appear while a first or last name is given, and only the row with neither shows the
    // name field. "zip alone" keeps the separators of the empty city and state, a comma and three
    // blanks, while "city alone" loses its trailing blanks but not the comma.
    const Case cases[] = {
        {"example", "ann", "o'neil", "x", "12 high st", "", "springfield", "il", "rt4 5pl", false,
         "ann o'neil|12 high st|springfield, il  rt4 5pl"},
        {"example formatted", "ann", "o'neil", "x", "12 high st", "", "springfield", "il", "rt4 5pl", true,
         "Ann O'Neil|12 High St|Springfield, IL  RT4 5PL"},
        {"all three lines", "ann", "", "x", "1 a st", "flat 2", "york", "ny", "10001", false,
         "ann|1 a st|flat 2|york, ny  10001"},
        {"address 1 blank", "", "lee", "x", "", "flat 2", "york", "ny", "10001", false, "lee|flat 2|york, ny  10001"},
        {"only address 1", "ann", "lee", "x", "1 a st", "", "", "", "", false, "ann lee|1 a st"},
        {"only address 2", "ann", "lee", "x", "", "flat 2", "", "", "", false, "ann lee|flat 2"},
        {"only the city line", "ann", "lee", "x", "", "", "york", "ny", "10001", false, "ann lee|york, ny  10001"},
        {"no address at all", "ann", "lee", "x", "", "", "", "", "", false, "ann lee"},
        {"no first and last name", "", "", "Acme Ltd", "1 a st", "", "", "", "", false, "Acme Ltd|1 a st"},
        {"city alone keeps its comma", "ann", "", "x", "", "", "york", "", "", false, "ann|york,"},
        {"zip alone", "ann", "", "x", "", "", "", "", "10001", false, "ann|,   10001"},
        {"blanks around lines", "  ann ", " lee ", "x", "  1 a st  ", "   ", " york ", " ny ", " 10001 ", false,
         "ann  lee|1 a st|york, ny  10001"},
    };
    for (const Case& c : cases) {
        const QString expected = QString::fromUtf8(c.block).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
        EXPECT_EQ(addressBlockText(entryOf(c), c.format), expected) << c.what;
    }
}

TEST(AddressBlock, CityLineShortensTheCityAndThenTheStateButKeepsTheZip)
{
    // 35 characters at most; the ZIP code is always whole.
    const QString longCity = QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwll");
    // ", GW  LL61 5UJ" takes 14 of the 35 characters, which leaves 21 for a city name of 39.
    QString line = addressCityLine(longCity, QStringLiteral("GW"), QStringLiteral("LL61 5UJ"));
    EXPECT_EQ(line.size(), addressLineWidth);
    EXPECT_TRUE(line.endsWith(QStringLiteral(", GW  LL61 5UJ"))) << line.toStdString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Llanfair")));

    // The state has 34 characters and the two blanks with the ZIP take 7, 41 together. Dropping
    // the city would not be enough, so the state has to be shortened too.
    line = addressCityLine(QStringLiteral("Rome"), QStringLiteral("A very long state name indeed here"),
                           QStringLiteral("00100"));
    EXPECT_LE(line.size(), addressLineWidth);
    EXPECT_TRUE(line.endsWith(QStringLiteral("  00100"))) << line.toStdString();

    EXPECT_EQ(addressCityLine(QStringLiteral("York"), QStringLiteral("NY"), QStringLiteral("10001")),
              QStringLiteral("York, NY  10001"));
    // With nothing to show there is no line at all, not a lone comma.
    EXPECT_EQ(addressCityLine({}, {}, {}), QString());
}

TEST(AddressBlock, CutsALongBlockAt249Characters)
{
    NotesRecord e;
    e.nName = QString(45, QLatin1Char('n'));
    e.firstName = QString(40, QLatin1Char('f'));
    e.lastName = QString(200, QLatin1Char('l'));
    e.address1 = QString(30, QLatin1Char('a'));
    e.address2 = QString(30, QLatin1Char('b'));
    e.city = QStringLiteral("c");
    // The name line has 40 + 1 + 200 = 241 characters. The line break and address 1 bring the
    // block to 273, so the limit falls inside address 1.
    const QString block = addressBlockText(e, false);
    EXPECT_EQ(block.size(), addressBlockLimit);
    // The block opens with the first name, so the cut takes from the end and the 45 characters of
    // nName are not used.
    EXPECT_TRUE(block.startsWith(QString(40, QLatin1Char('f')) + QLatin1Char(' ')));
}
