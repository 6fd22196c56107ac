/*
 * Checks three text helpers: capitals for names and addresses, replacing in place with a count of
 * hits, and picking out digits. Replacing has the most to go wrong: it edits the caller's string,
 * may cut the result to a field's length, and writes a trace line that one test reads back through
 * a sink. The sink and the trace switch outlast the call, so that test resets both.
 */
#include "core/util/texthelpers.h"
#include "support/testsupport.h"

#include "platform/trace.h"

#include <gtest/gtest.h>

using namespace kn;

TEST(Capitalize, NamesAndAddresses)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // A letter after a blank or a mark such as "-", "'", "/" or "(" becomes a capital, and the
    // other letters become small. "mc" at the start of a word also raises the letter after it.
    const Case cases[] = {
        {"john mcdonald", "John McDonald"},
        {"mcdonald", "McDonald"},
        {"MCDONALD", "McDonald"},
        {"O'BRIEN-SMITH", "O'Brien-Smith"},
        {"#12 main st.", "#12 Main St."},
        {"  john", "  John"},                  // leading blanks kept
        {"ann  ", "Ann  "},                    // trailing blanks kept
        {"ann mc", "Ann Mc"},
        {"smith/jones (the elder)", "Smith/Jones (The Elder)"},
        {"x,y`z\"w", "X,Y`Z\"W"},
        {"mack", "Mack"},
        {"amcb", "Amcb"},                      // "mc" inside a word is no prefix
        {"van der MCINTOSH", "Van Der McIntosh"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capitalize(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(SearchReplace, ReplacesCollapsesAndAlwaysEnds)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        bool advance;
        const char* expected;
        int hits;
    };
    // Hits count replacements, not places: four blanks shrink to three, two and one, which makes
    // 3. Where the replacement contains the search text, as in "aa" with "a" to "aa", inserted
    // text must not be searched again.
    const Case cases[] = {
        {"one|two|three", "|", "\r\n", true, "one\r\ntwo\r\nthree", 2},
        {"one\ntwo\n", "\n", "|", true, "one|two|", 2},
        {"a    b", "  ", " ", true, "a b", 3},      // advance switched off: runs collapse
        {"a  b  c", "  ", " ", false, "a b c", 2},
        {"xaaybaz", "a", "", true, "xybz", 3},      // also side by side
        {"Name and Name", "Name", "Event", true, "Event and Event", 2},
        {"Name", "Name", "Event", false, "Event", 1},
        {"abc", "x", "y", true, "abc", 0},
        {"a.b.c", ".", "..", false, "a..b..c", 2},  // would never end without advance
        {"aa", "a", "aa", false, "aaaa", 2},
        {"abc", "", "x", true, "abc", 0},           // empty search: nothing to do
        {"Windows  XP   Pro", "  ", " ", true, "Windows XP Pro", 3},
        {"end|", "|", "", true, "end", 1},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        const int hits = searchReplace(text, QString::fromUtf8(c.search), QString::fromUtf8(c.replacement), c.advance);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(hits, c.hits) << c.text;
    }
}

TEST(SearchReplace, CutsToTheFieldAndTracesItsCount)
{
    QString text = QStringLiteral("a|b|c   ");
    // Both hits count, although the cut to 6 characters removes the second replacement:
    // "a----b----c" keeps only "a----b".
    EXPECT_EQ(searchReplace(text, QStringLiteral("|"), QStringLiteral("----"), true, 6), 2);
    EXPECT_EQ(text, u"a----b");

    // Static, so the lambda can reach it without a capture.
    static QString traced;
    setTraceSink([](const QString& line) { traced = line; });
    setTraceEnabled(true);
    QString t = QStringLiteral("x  y  ");
    searchReplace(t, QStringLiteral("  "), QStringLiteral(" "), true);
    setTraceEnabled(false);
    setTraceSink(nullptr);
    // Trailing blanks are left out of the lengths: "x  y" has 4 characters, and one hit leaves "x
    // y" with 3.
    EXPECT_TRUE(traced.endsWith(u"LenInpString 4|Len 3|Hits 1")) << traced.toStdString();
    EXPECT_TRUE(traced.contains(u"SearchReplace"));
}

TEST(NumbersOnly, KeepsDigits)
{
    EXPECT_EQ(numbersOnly(QStringLiteral("(12) 345-67")), u"1234567");
    EXPECT_EQ(numbersOnly(QStringLiteral("")), u"");
    EXPECT_EQ(numbersOnly(QStringLiteral("no digits")), u"");
    EXPECT_EQ(numbersOnly(QStringLiteral("٣1x2")), u"12");   // only "0" to "9"
    EXPECT_EQ(numbersOnly(QString(120, u'7')).size(), 99);
    // Eleven digits are cut to ten, so the final 7 is lost. Without a limit the cut comes at 99.
    EXPECT_EQ(numbersOnly(QStringLiteral("+1 (555) 123-4567"), 10), u"1555123456");
}
