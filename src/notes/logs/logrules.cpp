// The shared log rules: units, captions, column sets, stored layouts, ranges
// and totals. Sums are exact decimals; a total too large for its field is
// reported as such instead of wrapping.
#include "notes/logs/logrules.h"

#include "platform/clock.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/evaluator.h"
#include "platform/picture.h"

#include <QRegularExpression>

namespace kn {

namespace {

// The same length as the @s36@ picture of the description columns below.
constexpr int kDescriptionChars = 36;

// Indexed by browseFormatNumber(): 0 to 2 have the money columns, 3 to 5 do not. Date and Time
// carry no field number here, so parseLogFormat() derives it from their position: the first column
// becomes 1 and the next 6. The word Hours must stay spelled this way, because withUnitWord()
// searches for it literally.
const QString kBrowseFormats[6] = {
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@40R(2)|M*~Time~C(0)@T7B@35R(2)|M*~Amount~C(0)@N_7.2b@#16#30R(2)|M*~Rate~C(0)@N6.2b@#21#44R(2)|M*~Expenses~C(0)@N-10.2b@#26#141L(2)|M*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@33R(2)|M*~Hours~L@N9.1b@Q'Engine Hours'#11#36R(2)|M*~Amount~C(0)@N_7.2b@#16#30R(2)|M*~Rate~C(0)@N6.2b@#21#44R(2)|M*~Expenses~C(0)@N-10.2b@#26#146L(2)|M*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@36R(2)|M*~Amount~C(0)@N_7.2b@#16#30R(2)|M*~Rate~C(0)@N6.2b@#21#44R(2)|M*~Expenses~C(0)@N-10.2b@#26#143L(2)|M*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
    QStringLiteral("84R(2)|M*~Date~C(0)@D17B@144L(2)|M*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
    QStringLiteral("84R(2)|FM*~Date~C@D17B@40R(2)|FM*~Time~C(0)@T7B@141L(2)|FM*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
    QStringLiteral("84R(2)|M*~Date~C(0)@D17B@33R(2)|M*~Hours~L@N9.1b@Q'Engine Hours'#11#142L(2)|M*J~Description~@s36@#31#400L(2)|M*~Name~@s40@#37#"),
};

// The entry form's layouts: the description before the money columns and no
// entry name. The quantity columns show the row's display value.
const QString kFormFormats[7] = {
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#40R(2)|M*~Time~C(0)@T7B@#6#144L(3)|M*J~Description~C(0)@s36@#31#33R(3)|M*~Amount~C(0)@N_7.2b@#16#32R(2)|M*~Rate~C(0)@N6.2b@#21#50R(3)|M*~Expense~C(0)@N-10.2b@#26#400R(1)|M*~Hours~C(3)@n9.1b@#11#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#40R(2)|M*~Time~C(0)@T7B@#6#115L(2)|M*J~Description~L(0)@s36@#31#33R(1)|M*~Amount~C(0)@n_7.2b@#16#32R(1)|M*~Rate~C(0)@N6.2b@#21#400R(2)|M*~Expense~L(10)@N-10.2b@#26#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#33R(1)|M*~Hours~C(0)@n9.1b@#11#115L(2)|M*J~Description~L(0)@s36@#31#33R(1)|M*~Amount~C(0)@n_7.2b@#16#32R(1)|M*~Rate~C(0)@N6.2b@#21#400R(2)F~Expense~L(10)@N-10.2b@#26#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#400L(2)|M*J~Description~L(0)@s36@#31#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#40R(2)|M*~Time~C(0)@T7B@#6#400L(2)|M*J~Description~L(0)@s36@#31#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#33R(1)|M*~ Hours~C(0)@n9.1b@#11#400L(2)|M*J~Description~L(0)@s36@#31#"),
    QStringLiteral("50R(2)|M*~Date~C(0)@D17B@#1#144L(3)|M*J~Description~C(0)@s36@#31#33R(1)|M*~Amount~C(0)@n_7.2b@#16#32R(1)|M*~Rate~C(0)@N6.2b@#21#400R(2)|M*~Expense~L(10)@N-10.2b@#26#"),
};

bool isTime(const DrawerSettings& ns)
{
    return logUnit(ns) == LogUnit::Time;
}

} // namespace

// Only the single letter counts, in either case and with blanks around it: " h " is Hours, but
// "Hours" written out is Time.
LogUnit logUnit(const DrawerSettings& ns)
{
    const QString u = ns.unitsAs.trimmed().toUpper();
    if (u == QLatin1String("H"))
        return LogUnit::Hours;
    if (u == QLatin1String("M"))
        return LogUnit::Miles;
    if (u == QLatin1String("K"))
        return LogUnit::Kilometres;
    return LogUnit::Time;
}

QString readingCaption(const DrawerSettings& ns)
{
    QString word;
    switch (logUnit(ns)) {
    case LogUnit::Time: return {};
    case LogUnit::Hours: word = QStringLiteral("Hours"); break;
    case LogUnit::Miles: word = QStringLiteral("Miles"); break;
    case LogUnit::Kilometres: word = QStringLiteral("KM's"); break;
    }
    // With timeIsTenths a reading is held as ten times its value, 123.4 as 1234, and the caption
    // says so.
    return word + (ns.timeIsTenths ? QStringLiteral(" x 10:") : QStringLiteral(":"));
}

QString formTotalUnitsCaption(LogUnit unit)
{
    switch (unit) {
    case LogUnit::Time: return {};
    case LogUnit::Hours: return QStringLiteral("Total Hours");
    case LogUnit::Miles: return QStringLiteral("Total Miles");
    case LogUnit::Kilometres: return QStringLiteral("Total Kilometers");
    }
    return {};
}

QString browseTotalUnitsCaption(LogUnit unit)
{
    if (unit == LogUnit::Hours)
        return QStringLiteral("Total Engine Hours:");
    return formTotalUnitsCaption(unit);
}

// The search is case-sensitive and also reaches the quoted text of a column, so 'Engine Hours'
// becomes 'Engine Miles' along with the header.
QString withUnitWord(QString format, LogUnit unit)
{
    if (unit == LogUnit::Miles)
        format.replace(QStringLiteral("Hours"), QStringLiteral("Miles"));
    else if (unit == LogUnit::Kilometres)
        format.replace(QStringLiteral("Hours"), QStringLiteral("Kilometers"));
    return format;
}

// A logExpense of 0 keeps the money columns and a logTime of 1 drops the time or reading column.
// With both at 0 and unit H the result is 1: reading and money.
int browseFormatNumber(const DrawerSettings& ns)
{
    const bool time = isTime(ns);
    if (ns.logExpense == 0)
        return ns.logTime == 1 ? 2 : (time ? 0 : 1);
    return ns.logTime == 1 ? 3 : (time ? 4 : 5);
}

// Layout 0, taken when hideLog is 1, has both the time and the hours column whatever the other
// settings say. Money without a quantity is 6 here but 2 in the browse; 3 to 5 mean the same in
// both numberings.
int formLayoutNumber(const DrawerSettings& ns)
{
    if (ns.hideLog == 1)
        return 0;
    const bool time = isTime(ns);
    if (ns.logExpense == 0)
        return ns.logTime == 1 ? 6 : (time ? 1 : 2);
    return ns.logTime == 1 ? 3 : (time ? 4 : 5);
}

QString browseDefaultFormat(int number)
{
    return number >= 0 && number < 6 ? kBrowseFormats[number] : QString();
}

QString formDefaultFormat(int layout)
{
    return layout >= 0 && layout < 7 ? kFormFormats[layout] : QString();
}

// Reads one column after another and stops at the first piece that does not match, returning the
// columns before it; an empty or unreadable text gives an empty list. The letters before the
// header, such as M*J, and a quoted Q text are matched but not kept.
std::vector<LogColumn> parseLogFormat(const QString& format)
{
    static const QRegularExpression column(QStringLiteral(
        R"((\d+)([LRCD])(?:\((\d+)\))?(\|?)([A-Z*]*)~([^~]*)~([A-Z]?)(?:\((\d+)\))?@([^@]*)@(?:Q'[^']*')?(?:#(\d+)#)?)"));
    std::vector<LogColumn> out;
    int pos = 0;
    while (pos < format.size()) {
        // Anchored at pos, so the search cannot skip over an unreadable piece and pick up a column
        // behind it.
        const QRegularExpressionMatch m = column.match(QStringView(format), pos, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            break;
        LogColumn c;
        c.width = m.captured(1).toInt();
        c.align = m.captured(2).at(0);
        c.indent = m.captured(3).toInt();
        c.resizable = !m.captured(4).isEmpty();
        c.header = m.captured(6);
        if (!m.captured(7).isEmpty())
            c.headerAlign = m.captured(7).at(0);
        c.headerIndent = m.captured(8).toInt();
        c.picture = m.captured(9);
        // A column without a field shows the one after the previous column's
        // field and its four colours.
        c.field = m.captured(10).isEmpty() ? (out.empty() ? FieldDate : out.back().field + 5) : m.captured(10).toInt();
        out.push_back(c);
        // A match holds at least a width digit, so pos moves forward each time and the loop ends.
        pos = int(m.capturedEnd(0));
    }
    return out;
}

// Writes a text that parseLogFormat() reads back into the same columns. Since the parser drops the
// flags, every column gets M*, and the field number is written out even where the source text left
// it to position: "50R(2)|M*~Date~C(0)@D17B@" comes back with #1# at its end.
QString logFormatText(const std::vector<LogColumn>& columns)
{
    QString s;
    for (const LogColumn& c : columns)
        s += QString::number(c.width) + c.align + u'(' + QString::number(c.indent) + u')' + (c.resizable ? QStringLiteral("|") : QString())
            + QStringLiteral("M*~") + c.header + u'~' + c.headerAlign + u'(' + QString::number(c.headerIndent) + QStringLiteral(")@") + c.picture + QStringLiteral("@#") + QString::number(c.field) + u'#';
    return s;
}

int leadingWidth(const QString& format)
{
    const QString t = format.trimmed();
    int n = 0, i = 0;
    // The limit stops the loop long before an int could overflow: 99999 may still take one digit,
    // so the result is at most 999999.
    while (i < t.size() && t.at(i).isDigit() && n < 100000)
        n = n * 10 + t.at(i++).digitValue();
    return n;
}

// The returned number is the computed one in both cases. A stored text for format 1 is dropped
// when the settings now give 0, because its columns belong to another set.
StoredFormat chooseStoredFormat(int storedNumber, const QString& storedText, int computed, const QString& defaultText,
                                LogUnit unit)
{
    const QString text = withUnitWord(storedText, unit);
    if (storedNumber == computed && leadingWidth(text) >= 2)
        return {computed, text};
    return {computed, withUnitWord(defaultText, unit)};
}

QString logCellText(const LogFileRecord& log, const QString& entryName, const LogColumn& column, const DrawerSettings& ns)
{
    // An amount past 18 digits (another version's, a hand edit) is the total's overflow mark.
    auto money = [&](int64_t units) { return totalText(Decimal::fromUnits(units, 18, 2), column.picture); };
    // Time and reading both come from logTime; the column's field number decides how it is shown.
    // The amount, rate and expense are whole hundredths.
    switch (column.field) {
    case FieldDate: return formatDate(log.logDate, column.picture);
    case FieldTime: return formatTime(log.logTime, column.picture);
    case FieldReading: return formatNumber(engineHours(log.logTime, ns), column.picture);
    case FieldAmount: return money(log.elapsedTime);
    case FieldRate: return money(log.rate);
    case FieldExpense: return money(log.expense);
    case FieldDescription: return log.description;
    case FieldName: return entryName;
    default: return {};
    }
}

// Adding 8 before dividing by 16 rounds to the nearest pixel: 50 units at a character width of 6
// give 1508 / 16, which is 94.
int dialogUnitsToPixels(int units, int averageCharWidth)
{
    // A quarter of the average character, with a fourth more for the cell's margins.
    return (units * averageCharWidth * 5 + 8) / 16;
}

// The inverse, also rounded: 94 pixels at width 6 give 1519 / 30, which is 50 again. A width of 0
// or less would make the divisor useless, so the pixels come back unchanged.
int pixelsToDialogUnits(int pixels, int averageCharWidth)
{
    return averageCharWidth > 0 ? (pixels * 16 + averageCharWidth * 5 / 2) / (averageCharWidth * 5) : pixels;
}

// A logTime of 1234 is 123.4 with timeIsTenths, which is tested before the unit, and otherwise
// 1234.0, or 0.0 in a time drawer. An int32_t has at most ten digits and fits 18 with one decimal,
// so the results are dereferenced without a test.
Decimal engineHours(int32_t logTime, const DrawerSettings& ns)
{
    if (ns.timeIsTenths)
        return *Decimal::fromUnits(logTime, 18, 1);
    if (isTime(ns))
        return *Decimal::fromUnits(0, 18, 1);
    return *Decimal::fromInteger(logTime, 18, 1);
}

void LogTotalsPass::add(const LogFileRecord& log)
{
    add(log.billable, log.elapsedTime, log.expense, log.logTime);
}

void LogTotalsPass::add(uint8_t billable, int64_t elapsedHundredths, int64_t expenseHundredths, int32_t logTime)
{
    // A single log is a group of one whose lowest and highest reading are the same. If it is not
    // billable it adds 0 to both sums but still counts, and its reading still widens the span.
    addGroup(1, billable == 1 ? elapsedHundredths : 0, billable == 1 ? expenseHundredths : 0, logTime, logTime);
}

void LogTotalsPass::addGroup(int64_t count, int64_t billedHundredths, int64_t billedExpenseHundredths, int32_t lowReading,
                             int32_t highReading)
{
    m_count += int32_t(count);
    // An overflow is remembered for the rest of the pass: later values may still be added to the
    // sum, but finish() no longer reports it.
    auto addTo = [](Decimal& sum, bool& overflow, int64_t units) {
        const auto v = Decimal::fromUnits(units, 18, 2);
        const auto s = v ? sum.plus(*v) : std::nullopt;
        if (s)
            sum = *s;
        else
            overflow = true;
    };
    addTo(m_amount, m_amountOverflow, billedHundredths);
    addTo(m_expense, m_expenseOverflow, billedExpenseHundredths);
    // 0 stands for no reading and is skipped, or it would pull the lowest down to 0. Readings of
    // 0, 1200 and 1350 leave 1200 and 1350.
    for (const int32_t reading : {lowReading, highReading}) {
        if (reading != 0) {
            m_high = std::max(m_high, reading);
            m_low = std::min(m_low, reading);
        }
    }
}

LogTotals LogTotalsPass::finish(bool tenths) const
{
    LogTotals t;
    t.count = m_count;
    t.amount = m_amountOverflow ? std::nullopt : std::optional<Decimal>(m_amount);
    t.expense = m_expenseOverflow ? std::nullopt : std::optional<Decimal>(m_expense);
    // An m_low of INT32_MAX means no reading was seen, and the span is then 0. With 1200 and 1350
    // the span is 150.0, or 15.0 when readings are tenths. A difference too wide for seven digits
    // becomes nullopt, which totalText() shows as the overflow mark.
    if (m_high > 0 && m_low > 0 && m_low != INT32_MAX) {
        const qint64 diff = qint64(m_high) - qint64(m_low);
        t.span = tenths ? Decimal::fromUnits(diff, 7, 1) : Decimal::fromInteger(diff, 7, 1);
    } else {
        t.span = Decimal::fromUnits(0, 7, 1);
    }
    return t;
}

QString overflowMark()
{
    return QStringLiteral("#########");
}

QString totalText(const std::optional<Decimal>& value, QStringView picture)
{
    return value ? formatNumber(*value, picture) : overflowMark();
}

// Both ends belong to the range. On 15 February 2024, Y gives 1 January to 31 December and a blank
// letter gives 1 to 29 February; only A stops at today.
DayRange formLogRange(const QString& letter, int today)
{
    const int year = yearOf(today), month = monthOf(today);
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("A"))
        return {dateFromParts(1, 1, 1900), today};
    if (l == QLatin1String("Y"))
        return {dateFromParts(1, 1, year), dateFromParts(12, 31, year)};
    return {dateFromParts(month, 1, year), dateFromParts(month, daysInMonth(month, year), year)};
}

// Uses the same letters as formLogRange(). Day is never the answer here; openingBrowseRange() sets
// it from a date parameter.
RangePage openingRangePage(const QString& letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("A"))
        return RangePage::Any;
    if (l == QLatin1String("Y"))
        return RangePage::Year;
    return RangePage::Month;
}

// The page must point to a variable, as it is written on both paths. A date parameter is ignored
// unless the drawer is 8.
BrowseRange openingBrowseRange(const QString& letter, int today, int dateParameter, int drawer, RangePage* page)
{
    BrowseRange r;
    if (dateParameter != 0 && drawer == 8) {
        r.begin = r.end = dateParameter;
        *page = RangePage::Day;
    } else {
        r.end = today;
        *page = openingRangePage(letter);
        switch (*page) {
        case RangePage::Any: r.begin = dateFromParts(1, 1, 1900); break;
        case RangePage::Year: r.begin = dateFromParts(1, 1, yearOf(today)); break;
        default: r.begin = dateFromParts(monthOf(today), 1, yearOf(today)); break;
        }
    }
    // The remembered year is still 0, so the rule moves the end from today to the end of the year
    // or month: opened on 15 May, the month page shows 1 to 31 May. The Any page keeps today as
    // its end.
    applyRangeRule(r, *page);
    return r;
}

// Snaps the range to the whole period that holds its begin, and remembers that period. While begin
// is still the first day of the remembered period nothing changes, so an end set to another day
// survives a repeated call.
void applyRangeRule(BrowseRange& r, RangePage page)
{
    switch (page) {
    case RangePage::Any:
        break;
    case RangePage::Year:
        if (r.rememberedYear == 0 || r.begin != dateFromParts(1, 1, r.rememberedYear)) {
            const int y = yearOf(r.begin);
            r.begin = dateFromParts(1, 1, y);
            r.end = dateFromParts(12, 31, y);
            r.rememberedYear = y;
        }
        break;
    case RangePage::Month:
        // With May 2024 remembered, a begin of 15 March 2024 becomes 1 to 31 March and March is
        // remembered instead.
        if (r.rememberedYear == 0 || r.begin != dateFromParts(r.rememberedMonth, 1, r.rememberedYear)) {
            const int y = yearOf(r.begin), m = monthOf(r.begin);
            r.begin = dateFromParts(m, 1, y);
            r.end = dateFromParts(m, daysInMonth(m, y), y);
            r.rememberedYear = y;
            r.rememberedMonth = m;
        }
        break;
    // One day only: the end follows the begin, and the remembered year and month stay as they
    // were.
    case RangePage::Day:
        r.end = r.begin;
        break;
    }
}

// Works on hundredths counted from 0 and adds the 1 back at the end, so the result is at least 1.
// With a step of 15, 14:37:25 is 5264501, which loses its 1, drops to 5220000 and returns as
// 5220001, or 14:30:00.
int32_t newLogTime(int clockValue, int timeStep)
{
    int hundredths = clockValue > 0 ? clockValue - 1 : 0;
    hundredths -= hundredths % kClockSecond;
    // A step of 1 keeps the seconds, and a step of 0 must not reach the modulo, which would divide
    // by zero.
    if (timeStep > 1)
        hundredths -= hundredths % (timeStep * kClockMinute);
    return hundredths + 1;
}

QString defaultLogDescription(const DrawerSettings& ns, const Clock& clock)
{
    QString text = ns.logDesc;
    if (ns.evalLogDesc == 1 && !text.trimmed().isEmpty()) {
        Evaluator ev(clock);
        text = ev.evaluate(text).text;
    }
    // Cut after the evaluation, since a short expression can give a long text.
    return text.left(kDescriptionChars);
}

} // namespace kn
