// The shared log rules: column sets, layouts, units and captions, stored
// layouts, ranges and totals with exact decimals and their limits.
#include "notes/logs/logrules.h"

#include "platform/clock.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// Builds settings with just the fields the log rules are tested on. With the defaults of 0,
// amounts and a reading are shown and readings are whole numbers.
DrawerSettings drawer(const char* unit, uint8_t expense = 0, uint8_t time = 0, uint8_t tenths = 0, uint8_t hideLog = 0)
{
    DrawerSettings ns;
    ns.unitsAs = QString::fromLatin1(unit);
    ns.logExpense = expense;
    ns.logTime = time;
    ns.timeIsTenths = tenths;
    ns.hideLog = hideLog;
    return ns;
}

// Parses a format and returns its column headers in order, so that a layout can be compared as one
// line of words.
QStringList headers(const QString& format)
{
    QStringList out;
    for (const LogColumn& c : parseLogFormat(format))
        out << c.header;
    return out;
}

} // namespace

// The same settings give one number for the browse and another for the form, so the two cannot be
// exchanged: "T" with no flags is browse format 0 but form layout 1, and an empty unit with
// logTime set is 2 and 6.
TEST(LogRules, BrowseFormatsAndFormLayoutsAreTwoNumberings)
{
    struct Case {
        const char* unit;
        uint8_t expense, time, hideLog;
        int browse, layout;
        const char* browseColumns;
        const char* formColumns;
    };
    // A flag of 1 takes columns away: expense drops Amount, Rate and Expenses, and time drops the
    // reading, so "K" with both leaves just date, description and, in the browse, name. In the
    // last row hideLog changes the form to layout 0, which adds Hours, while the browse stays at
    // 0.
    const Case cases[] = {
        {"T", 0, 0, 0, 0, 1, "Date Time Amount Rate Expenses Description Name", "Date Time Description Amount Rate Expense"},
        {"H", 0, 0, 0, 1, 2, "Date Hours Amount Rate Expenses Description Name", "Date Hours Description Amount Rate Expense"},
        {"", 0, 1, 0, 2, 6, "Date Amount Rate Expenses Description Name", "Date Description Amount Rate Expense"},
        {"K", 1, 1, 0, 3, 3, "Date Description Name", "Date Description"},
        {"T", 1, 0, 0, 4, 4, "Date Time Description Name", "Date Time Description"},
        {"M", 1, 0, 0, 5, 5, "Date Miles Description Name", "Date Miles Description"},
        {"T", 0, 0, 1, 0, 0, "Date Time Amount Rate Expenses Description Name",
         "Date Time Description Amount Rate Expense Hours"},
    };
    for (const Case& c : cases) {
        const DrawerSettings ns = drawer(c.unit, c.expense, c.time, 0, c.hideLog);
        SCOPED_TRACE(c.browseColumns);
        EXPECT_EQ(browseFormatNumber(ns), c.browse);
        EXPECT_EQ(formLayoutNumber(ns), c.layout);
        const LogUnit unit = logUnit(ns);
        // The default format is given the drawer's unit word first, which is how the "M" row comes
        // to read Miles. simplified() evens out the blanks inside and around the headers.
        EXPECT_EQ(headers(withUnitWord(browseDefaultFormat(c.browse), unit)).join(u' ').simplified(),
                  QString::fromLatin1(c.browseColumns));
        EXPECT_EQ(headers(withUnitWord(formDefaultFormat(c.layout), unit)).join(u' ').simplified(),
                  QString::fromLatin1(c.formColumns));
    }
}

TEST(LogRules, ColumnsShowTheirFields)
{
    const auto browse = parseLogFormat(browseDefaultFormat(0));
    // Stops the test here if the number of columns is wrong, before they are indexed.
    ASSERT_EQ(browse.size(), 7u);
    EXPECT_EQ(browse[0].field, FieldDate);
    EXPECT_EQ(browse[1].field, FieldTime);   // no field given: the one after the date
    EXPECT_EQ(browse[2].field, FieldAmount);
    EXPECT_EQ(browse[6].field, FieldName);
    EXPECT_EQ(browse[6].width, 400);
    const auto form = parseLogFormat(formDefaultFormat(2));
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[1].field, FieldReading);
    EXPECT_FALSE(form[5].resizable);
    LogFileRecord log;
    // Amount, rate and expense are kept in hundredths: 1600 shows as 16.00, 250 as 2.50 and 4000
    // as 40.00.
    log.elapsedTime = 1600;
    log.rate = 250;
    log.expense = 4000;
    log.logDate = dateFromParts(3, 15, 2024);
    const DrawerSettings ns = drawer("T");
    EXPECT_EQ(logCellText(log, {}, browse[2], ns).trimmed(), QStringLiteral("16.00"));
    EXPECT_EQ(logCellText(log, {}, browse[3], ns).trimmed(), QStringLiteral("2.50"));
    EXPECT_EQ(logCellText(log, {}, browse[4], ns).trimmed(), QStringLiteral("40.00"));
    log.elapsedTime = 0;
    EXPECT_EQ(logCellText(log, {}, browse[2], ns).trimmed(), QString());   // blank when 0
    // A format written back reads the same.
    EXPECT_EQ(parseLogFormat(logFormatText(form)).size(), form.size());
    EXPECT_EQ(parseLogFormat(logFormatText(form))[3].width, form[3].width);
}

TEST(LogRules, UnitsCaptionsAndDisplayValues)
{
    struct Case {
        const char* unit;
        uint8_t tenths;
        const char* reading;
        const char* formTotal;
        const char* browseTotal;
        int32_t logTime;
        const char* shown;
    };
    // The tenths flag divides the reading by 10, so 12345 shows as 1234.5, and without it 1234
    // shows as 1234.0. For "T" without tenths the stored value is not taken as a reading at all:
    // 3600001 shows as 0.0.
    const Case cases[] = {
        {"T", 0, "", "", "", 3600001, "0.0"},
        {"T", 1, "", "", "", 100, "10.0"},            // tenths divide whatever the unit
        {"H", 0, "Hours:", "Total Hours", "Total Engine Hours:", 1234, "1234.0"},
        {"H", 1, "Hours x 10:", "Total Hours", "Total Engine Hours:", 12345, "1234.5"},
        {"M", 0, "Miles:", "Total Miles", "Total Miles", 7, "7.0"},
        {"K", 1, "KM's x 10:", "Total Kilometers", "Total Kilometers", 10125, "1012.5"},
    };
    for (const Case& c : cases) {
        const DrawerSettings ns = drawer(c.unit, 0, 0, c.tenths);
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(readingCaption(ns), QString::fromLatin1(c.reading));
        EXPECT_EQ(formTotalUnitsCaption(logUnit(ns)), QString::fromLatin1(c.formTotal));
        EXPECT_EQ(browseTotalUnitsCaption(logUnit(ns)), QString::fromLatin1(c.browseTotal));
        EXPECT_EQ(engineHours(c.logTime, ns).toString(1), QString::fromLatin1(c.shown));
    }
}

// A stored layout counts only if it was saved under the number now in use; otherwise its columns
// could belong to another set. The first argument is the stored number, the third the one wanted.
TEST(LogRules, StoredLayoutIsTakenOnlyForItsOwnNumber)
{
    const QString def = browseDefaultFormat(1);
    // The default's layout with a first column of width 80, so that a kept layout can be told from
    // the default by how it begins.
    const QString widened = QStringLiteral("80R(2)|M*~Date~C(0)@D17B@33R(2)|M*~Hours~L@N9.1b@#11#");
    // Same number, a real width: kept, with the unit's word.
    StoredFormat f = chooseStoredFormat(1, widened, 1, def, LogUnit::Kilometres);
    EXPECT_EQ(f.number, 1);
    EXPECT_TRUE(f.text.startsWith(QStringLiteral("80R")));
    EXPECT_TRUE(f.text.contains(QStringLiteral("~Kilometers~")));
    // Another number, or a text that begins with no width of 2 or more: the default.
    EXPECT_EQ(chooseStoredFormat(5, widened, 1, def, LogUnit::Hours).text, def);
    // The unit is Hours in these calls because the default already says Hours; the unit word then
    // changes nothing and the result can be compared with def itself.
    EXPECT_EQ(chooseStoredFormat(1, QStringLiteral("1R"), 1, def, LogUnit::Hours).text, def);
    EXPECT_EQ(chooseStoredFormat(1, QString(), 1, def, LogUnit::Hours).text, def);
    // 'K' to 'M' keeps "Kilometers": only "Hours" is replaced.
    EXPECT_TRUE(chooseStoredFormat(1, f.text, 1, def, LogUnit::Miles).text.contains(QStringLiteral("~Kilometers~")));
}

TEST(LogRules, TotalsCountEveryLogAndSumOnlyBillableOnes)
{
    LogTotalsPass pass;
    // The arguments are billable, amount, expense and reading. Amounts add up to 150 + 25 + 0 =
    // 175, shown as 1.75, and expenses to 1050 + 5 + 0 = 1055, shown as 10.55. The span is 12480 -
    // 12000 = 480.
    pass.add(1, 150, 1050, 12000);
    pass.add(0, 999, 999, 12100);   // not billable: counted, not summed
    pass.add(1, 25, 5, 0);          // no reading: left out of the span
    pass.add(1, 0, 0, 12480);
    LogTotals t = pass.finish(false);
    EXPECT_EQ(t.count, 4);
    EXPECT_EQ(t.amount->toString(), QStringLiteral("1.75"));
    EXPECT_EQ(t.expense->toString(), QStringLiteral("10.55"));
    EXPECT_EQ(t.span->toString(), QStringLiteral("480.0"));
    // finish() leaves the pass as it was, so the same readings can be evaluated again, this time
    // as tenths: 480 becomes 48.0.
    EXPECT_EQ(pass.finish(true).span->toString(), QStringLiteral("48.0"));

    EXPECT_EQ(LogTotalsPass().finish(false).count, 0);
    EXPECT_TRUE(LogTotalsPass().finish(false).span->isZero());
    LogTotalsPass single;
    // One reading alone is both the highest and the lowest, so the span is 0 and not the reading
    // itself.
    single.add(0, 0, 0, 500);
    EXPECT_TRUE(single.finish(false).span->isZero());
    LogTotalsPass negative;   // a span needs both readings above 0
    negative.add(0, 0, 0, -5);
    negative.add(0, 0, 0, 500);
    EXPECT_TRUE(negative.finish(false).span->isZero());
    LogTotalsPass tenths;
    // The higher reading comes first on purpose: the span is highest minus lowest, not last minus
    // first, here 10125 - 10000 = 125 tenths. Both logs are not billable, so their readings count
    // although their amounts would not.
    tenths.add(0, 0, 0, 10125);
    tenths.add(0, 0, 0, 10000);
    EXPECT_EQ(tenths.finish(true).span->toString(), QStringLiteral("12.5"));
}

TEST(LogRules, TotalsThatDoNotFitShowAMarkNeverAWrappedNumber)
{
    LogTotalsPass fits;
    fits.add(1, 0, 999999999, 0);    // 9,999,999.99: the largest expense of one log
    ASSERT_TRUE(fits.finish(false).expense.has_value());
    EXPECT_EQ(fits.finish(false).expense->toString(), QStringLiteral("9999999.99"));
    EXPECT_EQ(totalText(fits.finish(false).expense, u"N-13.2"), QStringLiteral("9,999,999.99"));
    fits.add(1, 0, 1, 0);            // one hundredth more: the sum goes on
    EXPECT_EQ(totalText(fits.finish(false).expense, u"N-13.2"), QStringLiteral("10,000,000.00"));
    LogTotalsPass wide;              // DECIMAL(18,2) is the limit of a sum
    // Brings the sum to 18 nines in one step, the largest number of hundredths that DECIMAL(18,2)
    // can hold.
    wide.addGroup(1, 0, 999999999999999999, 0, 0);
    EXPECT_EQ(totalText(wide.finish(false).expense, u"N$-26.2B"), QStringLiteral("$9,999,999,999,999,999.99"));
    // One more hundredth would need a 19th digit. The total then has no value, and totalText shows
    // the mark in its place.
    wide.add(1, 0, 1, 0);
    EXPECT_FALSE(wide.finish(false).expense.has_value());
    EXPECT_EQ(totalText(wide.finish(false).expense, u"N$-26.2B"), overflowMark());

    // One log's own amounts past 18 digits, as another version or a hand
    // edit may have stored them.
    const auto browse = parseLogFormat(browseDefaultFormat(0));
    // The first value is the smallest with 19 digits. INT64_MIN is included because its positive
    // counterpart does not fit in an int64_t, so code that simply negates it would overflow.
    for (const int64_t units : {int64_t(1'000'000'000'000'000'000), INT64_MAX, INT64_MIN}) {
        LogFileRecord log;
        log.elapsedTime = log.rate = log.expense = units;
        // Columns 2, 3 and 4 of browse format 0 are amount, rate and expenses, the three that show
        // the fields set above.
        for (const int column : {2, 3, 4})
            EXPECT_EQ(logCellText(log, {}, browse[size_t(column)], drawer("T")), overflowMark()) << units;
    }

    LogTotalsPass span;   // DECIMAL(7,1): 999999.9 fits, 1000000.0 does not
    span.add(0, 0, 0, 1);
    // The span is 10000000 - 1 = 9999999. Read as tenths it is 999999.9, which fits; read as whole
    // units it needs seven digits before the point and has no value.
    span.add(0, 0, 0, 10000000);
    ASSERT_TRUE(span.finish(true).span.has_value());
    EXPECT_EQ(span.finish(true).span->toString(), QStringLiteral("999999.9"));
    EXPECT_FALSE(span.finish(false).span.has_value());
}

TEST(LogRules, DateRanges)
{
    const int march15 = dateFromParts(3, 15, 2024);
    struct Case {
        const char* letter;
        int begin, end;
    };
    // "A" runs from 1 January 1900 to the given day, while "Y" and "M" cover the whole year or
    // month around it, including days still to come. An empty letter acts like "M".
    const Case cases[] = {
        {"A", dateFromParts(1, 1, 1900), march15},
        {"Y", dateFromParts(1, 1, 2024), dateFromParts(12, 31, 2024)},
        {"M", dateFromParts(3, 1, 2024), dateFromParts(3, 31, 2024)},
        {"", dateFromParts(3, 1, 2024), dateFromParts(3, 31, 2024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        const DayRange r = formLogRange(QString::fromLatin1(c.letter), march15);
        EXPECT_EQ(r.begin, c.begin);
        EXPECT_EQ(r.end, c.end);
    }

    // The browse's pages: a begin date of 15 March 2024 on each page.
    BrowseRange r{march15, march15};
    // The rule changes the range in place and works from its begin date, so r is set anew before
    // the other pages are tried.
    applyRangeRule(r, RangePage::Year);
    EXPECT_EQ(r.begin, dateFromParts(1, 1, 2024));
    EXPECT_EQ(r.end, dateFromParts(12, 31, 2024));
    r.begin = dateFromParts(3, 1, 2024);   // 1 March of the remembered year: the whole year again
    applyRangeRule(r, RangePage::Year);
    EXPECT_EQ(r.begin, dateFromParts(1, 1, 2024));
    r = {march15, march15};
    applyRangeRule(r, RangePage::Month);
    EXPECT_EQ(r.end, dateFromParts(3, 31, 2024));
    // The end date of 0 must not matter, and December checks that the end of the month is found at
    // the turn of the year.
    r = {dateFromParts(12, 5, 2023), 0};
    applyRangeRule(r, RangePage::Month);
    EXPECT_EQ(r.end, dateFromParts(12, 31, 2023));
    // On the day page the end follows the begin date, so the far end in 2030 is pulled back to 15
    // March 2024.
    r = {march15, dateFromParts(1, 1, 2030)};
    applyRangeRule(r, RangePage::Day);
    EXPECT_EQ(r.end, march15);

    RangePage page{};
    // Both calls pass the letter "A", yet they open on different pages, which shows that the
    // letter alone does not decide. The page comes back through the pointer; the range is the
    // return value.
    const BrowseRange day = openingBrowseRange(QStringLiteral("A"), march15, dateFromParts(2, 2, 2024), 8, &page);
    EXPECT_EQ(page, RangePage::Day);
    EXPECT_EQ(day.begin, day.end);
    const BrowseRange any = openingBrowseRange(QStringLiteral("A"), march15, 0, 3, &page);
    EXPECT_EQ(page, RangePage::Any);
    EXPECT_EQ(any.begin, dateFromParts(1, 1, 1900));
    EXPECT_EQ(any.end, march15);
}

TEST(LogRules, NewLogTimeAndDescription)
{
    // The time is cut down to the step, not rounded to the nearest: 10:07:31.55 is just past the
    // middle between 10:00 and 10:15 and still gives 10:00.
    EXPECT_EQ(newLogTime(clockFromParts(10, 7, 31, 55), 15), clockFromParts(10, 0));
    // Steps of 0 and 1 both leave hours, minutes and seconds alone and drop just the hundredths,
    // so a step of 1 does not cut to the full minute.
    EXPECT_EQ(newLogTime(clockFromParts(10, 7, 31, 55), 0), clockFromParts(10, 7, 31));
    EXPECT_EQ(newLogTime(clockFromParts(10, 7, 31, 55), 1), clockFromParts(10, 7, 31));

    // The clock is set by hand so that YEAR(TODAY()) gives 2024 whenever the test runs.
    ManualClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    DrawerSettings ns;
    ns.logDesc = QStringLiteral("2+3");
    EXPECT_EQ(defaultLogDescription(ns, clock), QStringLiteral("2+3"));   // plain text is not evaluated
    // The same text "2+3" is now evaluated and gives "5"; the flag decides, not the look of the
    // text.
    ns.evalLogDesc = 1;
    EXPECT_EQ(defaultLogDescription(ns, clock), QStringLiteral("5"));
    ns.logDesc = QStringLiteral("'Visit ' & YEAR(TODAY())");
    EXPECT_EQ(defaultLogDescription(ns, clock), QStringLiteral("Visit 2024"));
    ns.evalLogDesc = 0;
    // 40 characters are cut to the 36 a description may have, without evaluation.
    ns.logDesc = QString(40, u'x');
    EXPECT_EQ(defaultLogDescription(ns, clock).size(), 36);
}
