/*
 * Checks the picture functions both ways: the format functions turn a value into text by a picture
 * string, and the deformat functions read typed text back. Tables of cases run through one loop,
 * which streams the picture or the text so that a failing row can be told apart. Round trips then
 * feed a formatter's output to its reader. Many expected dates and times are those of en_US, so
 * these tests need it as the default locale, and a test that changes the locale must put it back.
 */
#include "platform/picture.h"
#include "support/testsupport.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <QLocale>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
using namespace kn;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

Decimal dec(const char* text, int places)
{
    return Decimal::parse(s(text), Decimal::kMaxDigits, places).value();
}

// Sets a default locale for one test and puts en_US back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    // The default locale is global to the process and the earlier one is not saved. A scope inside
    // another would therefore leave en_US behind, not the outer scope's locale.
    ~LocaleScope() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

TEST(Picture, Kinds)
{
    // The leading @ may be left out and the letter's case does not count.
    EXPECT_EQ(pictureKind(u"@D17B"), PictureKind::Date);
    EXPECT_EQ(pictureKind(u"t7"), PictureKind::Time);
    EXPECT_EQ(pictureKind(u"@n-10.2b"), PictureKind::Number);
    EXPECT_EQ(pictureKind(u"P(###) ###-####Pb"), PictureKind::Pattern);
    EXPECT_EQ(pictureKind(u"@s40"), PictureKind::Text);
    EXPECT_EQ(pictureKind(u"Numeric"), PictureKind::Number);   // by its first letter
    EXPECT_EQ(pictureKind(u""), PictureKind::Unknown);
}

TEST(Picture, Numbers)
{
    struct Case {
        const char* picture;
        const char* value;
        int places;   // of the value
        const char* expected;
    };
    // The size covers the whole text: sign, currency sign, grouping and point. 1234567 in N7 needs
    // nine characters with its commas, so seven # marks come out, while N_10 leaves the commas
    // out. In N$-13.2B, -$123,456.89 takes 12 characters and fits, but -$12,345,678.90 would take
    // 15. A trailing b blanks a zero, and a picture without a minus drops the sign. 2.675 rounds
    // to 2.68 because a Decimal holds it exactly; as a double it lies just below the tie.
    const Case cases[] = {
        {"N5.2", "1.8", 1, "1.80"},            // version 180 / 100
        {"N1", "9", 0, "9"},
        {"N1", "10", 0, "#"},                  // does not fit
        {"N02", "1", 0, "01"},
        {"N02", "9", 0, "09"},
        {"N2", "7", 0, "7"},
        {"N_2", "45", 0, "45"},
        {"n_4", "2010", 0, "2010"},            // no grouping with a fill
        {"N10", "1234567", 0, "1,234,567"},
        {"N7", "1234567", 0, "#######"},       // grouping counts in the size
        {"N_10", "1234567", 0, "1234567"},
        {"N30.9", "1234.5", 1, "1,234.500000000"},
        {"@N-10.2b", "-1234.5", 1, "-1,234.50"},
        {"@N-10.2b", "0", 0, ""},
        {"N-12.2", "0", 0, "0.00"},
        {"N-13.2", "-0.004", 3, "0.00"},       // rounds to zero: no "-0.00"
        {"N6.2b", "-3.5", 1, "3.50"},          // no sign in the picture
        {"N_2", "-33", 0, "33"},
        {"n-14", "-5", 0, "-5"},
        {"N_7.2b", "1234.5", 1, "1234.50"},
        {"n_7.2b", "1234.567", 3, "1234.57"},
        {"n_7.2b", "12345.678", 3, "#######"},      // 8 characters
        {"n9.1b", "0", 0, ""},
        {"n9.1b", "7.25", 2, "7.3"},           // half away from zero
        {"N9.1", "-7.25", 2, "7.3"},
        {"N$11.2B", "1234.5", 1, "$1,234.50"},
        {"N$11.2B", "0", 0, ""},
        {"N$-13.2B", "-12.5", 1, "-$12.50"},
        {"N$-13.2B", "-123456.891", 3, "-$123,456.89"},
        {"N$-13.2B", "-12345678.9", 1, "#############"},
        {"N5.2", "2.675", 3, "2.68"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(dec(c.value, c.places), s(c.picture)), s(c.expected))
            << c.picture << " of " << c.value;

    EXPECT_EQ(formatNumber(qint64(180) , u"N_3"), u"180");
    // 0.125 is exact in binary, so this is a true tie and shows that the double overload also
    // rounds away from zero.
    EXPECT_EQ(formatNumber(0.125, u"N5.2"), u"0.13");
    EXPECT_EQ(formatNumber(-1.005e3, u"N-9.2"), u"-1,005.00");
    // A malformed picture gives empty text, unlike a value that is too large, which gives # marks.
    EXPECT_EQ(formatNumber(qint64(5), u"N5.2x"), u"");   // not a picture
}

TEST(Picture, NumbersReadBack)
{
    struct Case {
        const char* text;
        const char* picture;
        const char* expected;   // "(none)" when refused
    };
    // Grouping and the currency sign are skipped, and a minus may stand before or after the number
    // or be written as parentheses. Blank text is a zero, not a refusal. Letters, a second sign or
    // a second point refuse the whole text.
    const Case cases[] = {
        {"1,234.50", "N-10.2b", "1234.50"},
        {"$1,234.5", "N$11.2B", "1234.50"},
        {"-$12.50", "N$-13.2B", "-12.50"},
        {"12.50-", "N-10.2", "-12.50"},
        {"(12.50)", "N-10.2", "-12.50"},
        {"  ", "N-10.2b", "0.00"},
        {"7.25", "n9.1", "7.3"},
        {"2010", "n_4", "2010"},
        {"12abc", "N9.1", "(none)"},
        {"--5", "N9.1", "(none)"},
        {"1.2.3", "N9.1", "(none)"},
    };
    for (const Case& c : cases) {
        const auto d = deformatNumber(s(c.text), s(c.picture));
        // Comparing as text also checks the number of places: "$1,234.5" must come back as
        // 1234.50, with the two places of its picture.
        EXPECT_EQ(d ? d->toString().toStdString() : std::string("(none)"), c.expected) << c.text;
    }
    // Every formatted number reads back as itself.
    for (const char* v : {"-1234.56", "0.01", "987654.3", "-0.5"}) {
        const Decimal value = dec(v, 2);
        // The longest of these, $987,654.30, takes 11 of the 14 characters, so none turns into #
        // marks before it is read.
        EXPECT_EQ(deformatNumber(formatNumber(value, u"N$-14.2"), u"N$-14.2"), value) << v;
    }
}

TEST(Picture, Dates)
{
    // Day and month are both single digits and differ, so the expected texts show the order of the
    // parts as well as which of them is padded.
    const int jan5 = dayNumberFromDate(QDate(2010, 1, 5));
    const int dec25 = dayNumberFromDate(QDate(1999, 12, 25));
    struct Case {
        const char* picture;
        int day;
        const char* expected;
    };
    // A 0 before the picture's number pads the first part too: D2 gives 1/05/2010 and D02 gives
    // 01/05/2010. A character after the number replaces the separator, with _ standing for a
    // space.
    const Case cases[] = {
        {"@D17", jan5, "1/5/2010"},     // the locale's short date, four-digit year
        {"D17B", jan5, "1/5/2010"},
        {"d17b", 0, ""},
        {"D17", 0, ""},                 // 0 is no date
        {"@D18", jan5, "January 5, 2010"},
        {"d18", dec25, "December 25, 1999"},
        {"D4", jan5, "January 5, 2010"},
        {"D4B", 0, ""},
        {"D1", jan5, "1/05/10"},
        {"D2", jan5, "1/05/2010"},
        {"D02", jan5, "01/05/2010"},
        {"D2B", dec25, "12/25/1999"},
        {"D3", jan5, "Jan 05, 2010"},
        {"D5", jan5, "5/01/10"},
        {"D6", jan5, "5/01/2010"},
        {"D06", jan5, "05/01/2010"},
        {"D6.", jan5, "5.01.2010"},
        {"D2-", jan5, "1-05-2010"},
        {"D2_", jan5, "1 05 2010"},
        {"D8", jan5, "05 Jan 2010"},
        {"D10", jan5, "2010/01/05"},
        {"D12", jan5, "20100105"},
        {"D14", jan5, "1/2010"},
        {"D16", jan5, "2010/01"},
        {"D17", dayNumberFromDate(QDate(1801, 1, 1)), "1/1/1801"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDate(c.day, s(c.picture)), s(c.expected)) << c.picture;
    // The last row above gets its day from dayNumberFromDate, so it would still pass if both
    // functions were shifted alike. The literal 4 pins the numbering itself.
    EXPECT_EQ(formatDate(4, u"D17"), u"1/1/1801");   // day 4
}

TEST(Picture, DatesReadBack)
{
    const int jan5 = dayNumberFromDate(QDate(2010, 1, 5));
    struct Case {
        const char* text;
        const char* picture;
        int expected;   // -1 when refused
    };
    // The picture decides the order of the parts, not the separator: 1/5/2010 in D17 and 5/1/2010
    // in D6 are the same day. A weekday name is skipped. Counted from 2026, year 45 is 19 ahead
    // and becomes 2045, while 46 would be 20 ahead and becomes 1946.
    const Case cases[] = {
        {"1/5/2010", "D17", jan5},
        {"01/05/10", "D17", jan5},      // two digits: within 80 back, 19 ahead
        {"1-5-2010", "D17B", jan5},
        {"January 5, 2010", "D18", jan5},
        {"Tuesday, January 5, 2010", "D18", jan5},
        {"jan 5 2010", "D17", jan5},    // a named month fills the month
        {"5 January 2010", "D8", jan5},
        {"5/1/2010", "D6", jan5},
        {"20100105", "D12", jan5},
        {"100105", "D11", jan5},
        {"", "D17", 0},
        {"   ", "D2B", 0},
        {"1/5/95", "D17", dayNumberFromDate(QDate(1995, 1, 5))},
        {"1/5/45", "D17", dayNumberFromDate(QDate(2045, 1, 5))},
        {"1/5/46", "D17", dayNumberFromDate(QDate(1946, 1, 5))},
        {"2/29/2024", "D17", dayNumberFromDate(QDate(2024, 2, 29))},
        {"2/29/1900", "D17", -1},       // 1900 is no leap year
        {"2/30/2010", "D17", -1},
        {"13/1/2010", "D17", -1},
        {"1/5", "D17", -1},
        {"hello", "D17", -1},
        {"1/5/1800", "D17", -1},
    };
    for (const Case& c : cases) {
        // The year that two-digit years are counted from is passed in, so the results do not
        // change with the system clock.
        const auto d = deformatDate(s(c.text), s(c.picture), 2026);
        // Blank text reads as day 0, so a refusal needs a value of its own, -1.
        EXPECT_EQ(d.value_or(-1), c.expected) << c.text << " in " << c.picture;
    }
    // Every date picture reads its own output back.
    for (int n = 1; n <= 18; ++n) {
        if (n == 13 || n == 14 || n == 15 || n == 16)
            continue;   // month and year only
        const QString picture = u'D' + QString::number(n);
        // The second day has two digits in both day and month. Both years lie inside the two-digit
        // window around 2026, so pictures with short years get their century back.
        for (const int day : {jan5, dayNumberFromDate(QDate(2031, 11, 30))})
            EXPECT_EQ(deformatDate(formatDate(day, picture), picture, 2026).value_or(-1), day)
                << picture.toStdString();
    }
    // A picture without a day reads as the first of the month, so 5 January could not survive the
    // round trip.
    EXPECT_EQ(deformatDate(u"1/2010", u"D14", 2026).value_or(-1), dayNumberFromDate(QDate(2010, 1, 1)));
}

TEST(Picture, DatesFollowTheLocale)
{
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const int jan5 = dayNumberFromDate(QDate(2010, 1, 5));
    EXPECT_EQ(formatDate(jan5, u"D17"), u"05.01.2010");
    EXPECT_EQ(formatDate(jan5, u"D18"), u"5. Januar 2010");
    EXPECT_EQ(deformatDate(u"5.1.2010", u"D17", 2026).value_or(-1), jan5);
    EXPECT_EQ(deformatDate(u"5. Januar 2010", u"D18", 2026).value_or(-1), jan5);
    EXPECT_EQ(formatTime(clockFromParts(17, 5), u"T7"), u"17:05");
}

TEST(Picture, ShortTimeHasNoSecondsInAnyLocale)
{
    // The C locale's own short form is "HH:mm:ss".
    LocaleScope plain(QLocale::c());
    // The nine seconds are there to be seen if T7 fails to cut them; T8 must keep them.
    const int t = clockFromParts(17, 5, 9);
    EXPECT_EQ(formatTime(t, u"T7"), u"17:05");
    EXPECT_EQ(formatTime(t, u"T8"), u"17:05:09");
    EXPECT_EQ(deformatTime(u"17:05", u"T7").value_or(-1), clockFromParts(17, 5));
}

TEST(Picture, Times)
{
    // One hundredth short of 17:05:10, so rounding instead of cutting would show :10.
    const int t = clockFromParts(17, 5, 9, 99);
    const int morning = clockFromParts(9, 5, 9);
    struct Case {
        const char* picture;
        int clock;
        const char* expected;
    };
    // Clock 0 means no time and midnight is 1, which is why the 25 hour duration adds 1. Only a B
    // picture blanks the 0; T1 shows it as 0:00. A negative clock gives empty text.
    const Case cases[] = {
        {"@T1", t, "17:05"},
        {"T1", morning, "9:05"},
        {"T01", morning, "09:05"},
        {"T2", morning, "0905"},
        {"T3", t, "5:05PM"},
        {"T3", 1, "12:00AM"},                         // midnight
        {"T3", clockFromParts(12, 0), "12:00PM"},
        {"@T4", t, "17:05:09"},                       // hundredths cut
        {"T04", morning, "09:05:09"},
        {"T04", 25 * kClockHour + 1, "25:00:00"},     // a duration goes on counting
        {"T5", t, "170509"},
        {"@T6", t, "5:05:09PM"},
        {"@T7", t, "5:05 PM"},
        {"T7B", t, "5:05 PM"},
        {"T7-B", t, "5:05 PM"},
        {"T7B", 0, ""},
        {"T1B", 0, ""},
        {"T1", 0, "0:00"},
        {"@T8", t, "5:05:09 PM"},
        {"T1.", t, "17.05"},
        {"T4_", t, "17 05 09"},
        {"T1", -5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTime(c.clock, s(c.picture)), s(c.expected)) << c.picture;
}

TEST(Picture, TimesReadBack)
{
    struct Case {
        const char* text;
        int expected;   // -1 when refused
    };
    // Digits without separators are split from the right: 930 is 9:30 and 093015 is 9:30:15, but
    // seven digits are refused. A 24-hour time is accepted although T7 shows AM and PM, yet 13:00
    // PM is refused. 25:00 is refused too, though T04 can show such a duration.
    const Case cases[] = {
        {"5:05 PM", clockFromParts(17, 5)},
        {"5:05pm", clockFromParts(17, 5)},
        {"5:05:09 PM", clockFromParts(17, 5, 9)},
        {"17:05", clockFromParts(17, 5)},
        {"17.05", clockFromParts(17, 5)},
        {"1705", clockFromParts(17, 5)},
        {"930", clockFromParts(9, 30)},
        {"093015", clockFromParts(9, 30, 15)},
        {"9", clockFromParts(9, 0)},
        {"9:30a", clockFromParts(9, 30)},
        {"12 am", 1},
        {"12:30 PM", clockFromParts(12, 30)},
        {"0:00", 1},
        {"", 0},
        {"25:00", -1},
        {"5:61", -1},
        {"13:00 PM", -1},
        {"5 pm 3", -1},
        {"noon", -1},
        {"1234567", -1},
        {"-5", -1},
        {"+5", -1},
        {"5-", -1},
        {"-10:30", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deformatTime(s(c.text), u"T7").value_or(-1), c.expected) << c.text;
    for (const char* picture : {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"}) {
        // An evening hour, so a lost PM would come back as 9 and fail the check on hours.
        const int clock = clockFromParts(21, 47, 3);
        const QString shown = formatTime(clock, s(picture));
        const int back = deformatTime(shown, s(picture)).value_or(-1);
        // Pictures without seconds lose them.
        EXPECT_EQ(clockParts(back).minutes, 47) << picture;
        EXPECT_EQ(clockParts(back).hours, 21) << picture;
    }
}

TEST(Picture, PatternsAndTexts)
{
    // The b after the closing P blanks an empty or zero value; the same pattern without it fills
    // every place with 0.
    const QString phone = QStringLiteral("P(###) ###-####Pb");
    EXPECT_EQ(formatPattern(u"5551234567", phone), u"(555) 123-4567");
    EXPECT_EQ(formatPattern(u"1234567", phone), u"(000) 123-4567");   // digits fill from the right
    EXPECT_EQ(formatPattern(u"", phone), u"");
    EXPECT_EQ(formatPattern(u"0", phone), u"");
    EXPECT_EQ(formatPattern(u"", u"@P(###) ###-####P"), u"(000) 000-0000");
    // Digits beyond the pattern's places are dropped from the left.
    EXPECT_EQ(formatPattern(u"5551234567", u"@P###-####P"), u"123-4567");
    // The < shows a leading zero as a space.
    EXPECT_EQ(formatPattern(u"0905", u"P<#:##P"), u" 9:05");
    EXPECT_EQ(deformatPattern(u"(555) 123-4567", phone), u"5551234567");
    // Reading keeps every digit, even an eleventh that the pattern has no place for.
    EXPECT_EQ(deformatPattern(u"+1 555.123.4567 ext", phone), u"15551234567");

    EXPECT_EQ(formatText(u"Hello world", u"@s5"), u"Hello");
    // The size is only an upper limit: short text is not padded.
    EXPECT_EQ(formatText(u"Hi", u"S1000"), u"Hi");

    // formatValue takes the value as text and picks the formatter by the picture's kind.
    EXPECT_EQ(formatValue(QStringLiteral("1.8"), u"@N5.2"), u"1.80");
    EXPECT_EQ(formatValue(QStringLiteral("73000"), u"@D17"), formatDate(73000, u"D17"));
    EXPECT_EQ(formatValue(QStringLiteral("5551234567"), phone), u"(555) 123-4567");
    EXPECT_EQ(formatValue(QStringLiteral("1e3"), u"N9.2"), u"1,000.00");
    // The picture counts as a number by its first letter, but text that is no number passes
    // through unchanged.
    EXPECT_EQ(formatValue(QStringLiteral("as is"), u"Numeric"), u"as is");
}
