#pragma once
// The rules every log list and the log form share, decided without a window:
// what a log's quantity means under the drawer's unit, the captions, which
// columns a list has (the log browse's formats 0-5 and the entry form's
// layouts 0-6 are two different numberings), how a stored column layout is
// taken, the date ranges and the totals of a list in exact decimals.
#include "core/dictionary/records.h"
#include "core/settings/settings.h"
#include "platform/decimal.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kn {

class Clock;

enum class LogUnit { Time, Hours, Miles, Kilometres };

// 'H', 'M', 'K' by the drawer's unit letter; anything else (blank too) is time.
LogUnit logUnit(const DrawerSettings& ns);
// The reading field's caption: "Hours:", "Miles x 10:", "KM's:" ...; empty for time.
QString readingCaption(const DrawerSettings& ns);
// The entry form's total-units prompt: "Total Hours", "Total Miles",
// "Total Kilometers"; empty for time (the prompt is hidden).
QString formTotalUnitsCaption(LogUnit unit);
// The log browse's reading-total caption: "Total Engine Hours:", "Total Miles",
// "Total Kilometers"; empty for time.
QString browseTotalUnitsCaption(LogUnit unit);
// Replaces every "Hours" of a format text by "Miles" or "Kilometers" for the
// units 'M' and 'K'; other units leave the text alone.
QString withUnitWord(QString format, LogUnit unit);

// The log browse's column set 0..5 and the entry form's layout 0..6.
int browseFormatNumber(const DrawerSettings& ns);
int formLayoutNumber(const DrawerSettings& ns);
// Their default format texts ("" for a number out of range).
QString browseDefaultFormat(int number);
QString formDefaultFormat(int layout);

// A column of a format text: "50R(2)|M*~Date~C(0)@D17B@#1#".
struct LogColumn {
    int width = 0;           // dialog units
    QChar align = u'L';      // 'L', 'R', 'C'
    int indent = 0;
    QString header;
    QChar headerAlign = u'L';   // the header's own alignment ('L' when the format gives none)
    int headerIndent = 0;
    QString picture;
    int field = 1;           // 1 date, 6 time, 11 reading, 16 amount, 21 rate, 26 expense, 31 description, 37 name
    bool resizable = true;
};
enum LogField { FieldDate = 1, FieldTime = 6, FieldReading = 11, FieldAmount = 16, FieldRate = 21, FieldExpense = 26,
                FieldDescription = 31, FieldName = 37 };
std::vector<LogColumn> parseLogFormat(const QString& format);
QString logFormatText(const std::vector<LogColumn>& columns);
// The width a format text begins with (0 when none): a stored text counts when it is 2 or more.
int leadingWidth(const QString& format);

// What a list takes when its window opens: the stored number and text become
// the computed number and its default unless they match and the text counts.
struct StoredFormat {
    int number = 0;
    QString text;
};
StoredFormat chooseStoredFormat(int storedNumber, const QString& storedText, int computed, const QString& defaultText,
                                LogUnit unit);

// The text of one cell of a log list (the entry's name for the name column).
QString logCellText(const LogFileRecord& log, const QString& entryName, const LogColumn& column, const DrawerSettings& ns);
// Dialog units of a format text to pixels at a font's average character width, and back.
int dialogUnitsToPixels(int units, int averageCharWidth);
int pixelsToDialogUnits(int pixels, int averageCharWidth);

// The display value of a row's quantity (ENGINEHOURS) with one decimal place.
Decimal engineHours(int32_t logTime, const DrawerSettings& ns);

// The tip of a list's money totals: every log is counted, but only billable
// logs add to the amount and expense totals.
inline QString billableTotalsTip()
{
    return QStringLiteral("Only billable logs count in the amount and expense totals");
}

// Totals of a list, walked log by log or a group of logs at a time.
struct LogTotals {
    int32_t count = 0;
    // The sums in full, DECIMAL(18,2), beyond what one log's field holds
    // (many logs of 9,999,999.99 add up); nullopt = too large even for that.
    std::optional<Decimal> amount;
    std::optional<Decimal> expense;
    std::optional<Decimal> span;      // DECIMAL(7,1)
};
class LogTotalsPass {
public:
    void add(const LogFileRecord& log);
    void add(uint8_t billable, int64_t elapsedHundredths, int64_t expenseHundredths, int32_t logTime);
    // Many logs at once: how many, the sums of the billable ones, and their
    // lowest and highest reading other than 0 (0 when they have none).
    void addGroup(int64_t count, int64_t billedHundredths, int64_t billedExpenseHundredths, int32_t lowReading,
                  int32_t highReading);
    LogTotals finish(bool tenths) const;
private:
    int32_t m_count = 0;
    Decimal m_amount, m_expense;      // DECIMAL(18,2): wide enough for any count of fields
    bool m_amountOverflow = false, m_expenseOverflow = false;
    int32_t m_high = 0, m_low = INT32_MAX;
};
// A total as its field shows it: the picture's text, or a row of "#" when the
// value did not fit its field.
QString totalText(const std::optional<Decimal>& value, QStringView picture);
QString overflowMark();

// The entry form's date range by the drawer's letter: 'A' 1 January 1900 to
// today, 'Y' the current year, else the current month.
struct DayRange {
    int begin = 0;
    int end = 0;
};
DayRange formLogRange(const QString& letter, int today);

// The log browse's pages and its range rule.
enum class RangePage { Any = 0, Year, Month, Day };
struct BrowseRange {
    int begin = 0, end = 0;
    int rememberedYear = 0, rememberedMonth = 0;
};
RangePage openingRangePage(const QString& letter);
BrowseRange openingBrowseRange(const QString& letter, int today, int dateParameter, int drawer, RangePage* page);
void applyRangeRule(BrowseRange& range, RangePage page);

// A new log's time: the clock value (hundredths since midnight + 1) taken to
// the whole second and down to the start of the current step of timeStep minutes.
int32_t newLogTime(int clockValue, int timeStep);
// A new log's description: the drawer's default, evaluated when it is an
// expression, cut to 36 characters.
QString defaultLogDescription(const DrawerSettings& ns, const Clock& clock);

} // namespace kn
