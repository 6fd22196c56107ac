/*
 * Turns values into display text and typed text back into values, both steered by a picture string
 * such as "@N-10.2" or "@D6-". A parser first breaks the picture into a small struct, and its
 * valid flag must be looked at before the other fields. formatValue picks the formatter by the
 * picture's first letter. Dates go out and come back through the same dateFormatOf, so the field
 * order read is the one shown. Reading splits dates and times into runs of digits and letters, and
 * gives nullopt for text that makes no value, while blank text reads as 0.
 */
#include "platform/picture.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <vector>

namespace kn {

namespace {

// The picture without "@" and surrounding blanks.
QStringView body(QStringView picture)
{
    picture = picture.trimmed();
    if (picture.startsWith(u'@'))
        picture = picture.mid(1);
    return picture;
}

// ASCII digits only; QChar::isDigit would also let in the digits of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The character a separator code puts into the text: a backquote stands for a comma and an
// underscore for a blank. A null QChar means the character is no code, which isSeparatorCode
// relies on.
QChar separatorOf(QChar code)
{
    switch (code.unicode()) {
    case u'.': return u'.';
    case u'`': return u',';
    case u'-': return u'-';
    case u'_': return u' ';
    default: return QChar();
    }
}

bool isSeparatorCode(QChar c) { return !separatorOf(c).isNull(); }

// D[0]n[s][B] and T[0]n[s][B].
struct DateTimePicture {
    bool valid = false;
    int number = 0;
    bool zeroFill = false;
    QChar separator;   // null: the picture's own
    // Only formatTime looks at this; a date of 0 or less is blank without it.
    bool blankZero = false;
};

// Reads the picture from left to right, each part optional but the number. "@D06-B" gives
// zeroFill, number 6, separator "-" and blankZero.
DateTimePicture parseDateTime(QStringView picture, QChar letter)
{
    DateTimePicture p;
    const QStringView b = body(picture);
    if (b.isEmpty() || b.front().toUpper() != letter)
        return p;
    qsizetype i = 1;
    // The zero is a flag only when a digit follows it: "T04" is picture 4 with zero fill, while
    // "T0" is number 0, which has no format.
    if (i + 1 < b.size() && b[i] == u'0' && isDigit(b[i + 1])) {
        p.zeroFill = true;
        ++i;
    }
    const qsizetype start = i;
    while (i < b.size() && isDigit(b[i]))
        ++i;
    if (i == start)
        return p;
    // A number too large for an int comes out as 0, so it names no format either.
    p.number = b.mid(start, i - start).toInt();
    if (i < b.size() && isSeparatorCode(b[i]))
        p.separator = separatorOf(b[i++]);
    if (i < b.size() && b[i].toUpper() == u'B') {
        p.blankZero = true;
        ++i;
    }
    // Anything left over makes the whole picture invalid.
    p.valid = i == b.size();
    return p;
}

// N[$][-][fill]size[.places][B]
struct NumberPicture {
    bool valid = false;
    bool currency = false;
    bool sign = false;
    QChar fill;   // null, '0' or '_'
    // The width of the whole text: sign, currency, commas and point count too.
    int size = 0;
    int places = 0;
    bool blankZero = false;
};

// The parts must come in this order: "N$-010.2B" gives currency, sign, fill "0", size 10, 2 places
// and blankZero, but "N-$10" is invalid because no digit follows the sign.
NumberPicture parseNumber(QStringView picture)
{
    NumberPicture p;
    const QStringView b = body(picture);
    if (b.isEmpty() || b.front().toUpper() != u'N')
        return p;
    qsizetype i = 1;
    if (i < b.size() && b[i] == u'$') {
        p.currency = true;
        ++i;
    }
    if (i < b.size() && b[i] == u'-') {
        p.sign = true;
        ++i;
    }
    // "_" is a fill wherever it stands here, "0" only before another digit; a lone "0" is read as
    // the size and refused below.
    if (i < b.size() && (b[i] == u'_' || (b[i] == u'0' && i + 1 < b.size() && isDigit(b[i + 1])))) {
        p.fill = b[i];
        ++i;
    }
    qsizetype start = i;
    while (i < b.size() && isDigit(b[i]))
        ++i;
    if (i == start)
        return p;
    p.size = b.mid(start, i - start).toInt();
    if (i < b.size() && b[i] == u'.') {
        start = ++i;
        while (i < b.size() && isDigit(b[i]))
            ++i;
        if (i == start)
            return p;
        // Capped at the digits a Decimal can hold, since the places are passed on to Decimal as
        // they are.
        p.places = std::min(b.mid(start, i - start).toInt(), Decimal::kMaxDigits);
    }
    if (i < b.size() && b[i].toUpper() == u'B') {
        p.blankZero = true;
        ++i;
    }
    p.valid = i == b.size() && p.size > 0;
    return p;
}

// P<pattern>P[B]
struct PatternPicture {
    bool valid = false;
    // A view into the caller's picture, so it must not outlive that text.
    QStringView pattern;
    bool blankZero = false;
};

// Only the first and the last "P" delimit the pattern; one in between is a literal character.
PatternPicture parsePattern(QStringView picture)
{
    PatternPicture p;
    QStringView b = body(picture);
    if (b.size() < 2 || b.front().toUpper() != u'P')
        return p;
    // A last "B" is the flag only right after the closing "P". The size test makes sure that two
    // characters remain after the chop, so the length taken below cannot go negative.
    if (b.back().toUpper() == u'B' && b.size() >= 3 && b[b.size() - 2].toUpper() == u'P') {
        p.blankZero = true;
        b.chop(1);
    }
    if (b.back().toUpper() != u'P')
        return p;
    p.pattern = b.mid(1, b.size() - 2);
    p.valid = true;
    return p;
}

// ---- dates ---------------------------------------------------------------

QString localeShortDateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // A locale with a short year gets all four digits: "M/d/yy" becomes "M/d/yyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return f;
}

QString localeLongDateFormat()
{
    QString f = QLocale().dateFormat(QLocale::LongFormat);
    static const QRegularExpression leading(QStringLiteral("^\\s*dddd[\\s,.]*"));
    static const QRegularExpression elsewhere(QStringLiteral("[\\s,.]*dddd"));
    // The weekday at the start goes first, together with the punctuation after it: "dddd, MMMM d,
    // yyyy" becomes "MMMM d, yyyy". The other pattern takes the punctuation before the weekday
    // and, run first, would leave the comma at the start.
    f.remove(leading);
    f.remove(elsewhere);
    return f.trimmed();
}

// The QDate format of an explicit date picture (1..16) with "/" as separator.
QString explicitDateFormat(int n, bool zeroFill)
{
    // Zero fill touches only a leading day or month of the pictures that use these two: 5 March
    // 2024 is "3/05/2024" under D2 and "03/05/2024" under D02.
    const QString lead = zeroFill ? QStringLiteral("MM") : QStringLiteral("M");
    const QString leadDay = zeroFill ? QStringLiteral("dd") : QStringLiteral("d");
    switch (n) {
    case 1: return lead + u"/dd/yy";
    case 2: return lead + u"/dd/yyyy";
    case 3: return QStringLiteral("MMM dd, yyyy");
    case 4: return QStringLiteral("MMMM d, yyyy");
    case 5: return leadDay + u"/MM/yy";
    case 6: return leadDay + u"/MM/yyyy";
    case 7: return QStringLiteral("dd MMM yy");
    case 8: return QStringLiteral("dd MMM yyyy");
    case 9: return QStringLiteral("yy/MM/dd");
    case 10: return QStringLiteral("yyyy/MM/dd");
    case 11: return QStringLiteral("yyMMdd");
    case 12: return QStringLiteral("yyyyMMdd");
    case 13: return lead + u"/yy";
    case 14: return lead + u"/yyyy";
    case 15: return QStringLiteral("yy/MM");
    case 16: return QStringLiteral("yyyy/MM");
    // No such picture; callers treat the empty format as an invalid one.
    default: return {};
    }
}

QString dateFormatOf(const DateTimePicture& p)
{
    if (p.number == 17)
        return localeShortDateFormat();
    if (p.number == 18)
        return localeLongDateFormat();
    QString f = explicitDateFormat(p.number, p.zeroFill);
    // "D10-" turns "yyyy/MM/dd" into "yyyy-MM-dd". Formats without a slash keep their form, and
    // the locale's own formats have returned above with their own separators.
    if (!p.separator.isNull() && p.number != 3 && p.number != 4)
        f.replace(u'/', p.separator);
    return f;
}

// Order of the day (D), month (M) and year (Y) fields in a QDate format.
QString fieldOrder(const QString& format)
{
    QString order;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Quoted text in a format is literal, so its letters are no fields.
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        QChar field;
        // Three or more "d" stand for a weekday name, not for the day. "MMM dd, yyyy" gives "MDY".
        if (c == u'd' && run <= 2)
            field = u'D';
        else if (c == u'M')
            field = u'M';
        else if (c == u'y')
            field = u'Y';
        if (!field.isNull() && !order.contains(field))
            order.append(field);
        // Steps over the run; the loop's own increment takes the last character of it.
        i += run - 1;
    }
    return order;
}

// ---- times ---------------------------------------------------------------

QString localeTimeFormat(QLocale::FormatType type)
{
    QString f = QLocale().timeFormat(type);
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z])t+(?![A-Za-z])"));
    // The time zone goes with the blanks before it: "HH:mm:ss t" becomes "HH:mm:ss". The
    // look-around keeps a "t" inside a word.
    f.remove(zone);
    if (type == QLocale::ShortFormat) {
        // The short time is hours and minutes; the C locale's short form also
        // carries seconds, which would crowd every "T7" line.
        static const QRegularExpression seconds(QStringLiteral("[^A-Za-z]?(?<![A-Za-z])s+(?![A-Za-z])"));
        // The separator before the seconds goes with them: "HH:mm:ss" becomes "HH:mm".
        f.remove(seconds);
    }
    return f.trimmed();
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// ---- numbers -------------------------------------------------------------

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes where a multiple of three digits remains: "1234567" gets one before the 2
        // and one before the 5. The text must be digits only, as a sign would be counted as one.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(u',');
        out.append(digits[i]);
    }
    return out;
}

// The number given as plain decimal text ("-1234.50", at the picture's
// places) under a number picture.
QString formatNumberText(const QString& plain, const NumberPicture& p)
{
    const bool negative = plain.startsWith(u'-');
    QString digits = negative ? plain.mid(1) : plain;
    QString fraction;
    if (const qsizetype point = digits.indexOf(u'.'); point >= 0) {
        fraction = digits.mid(point + 1);
        digits.truncate(point);
    }
    bool zero = true;
    // Looks at the text as rounded, so a small value that has become "0.00" counts as zero for the
    // blank and for the sign.
    for (const QChar c : plain)
        if (isDigit(c) && c != u'0')
            zero = false;
    if (zero && p.blankZero)
        return {};
    QString prefix;
    // The minus needs a picture with "-", and zero gets none: "-0.00" shows as "0.00".
    if (negative && !zero && p.sign)
        prefix += u'-';
    if (p.currency)
        prefix += u'$';
    const QString tail = p.places > 0 ? QString(u'.' + fraction) : QString();
    // Either fill turns the commas off; only "0" also pads.
    QString whole = p.fill.isNull() ? groupThousands(digits) : digits;
    if (p.fill == u'0') {
        // Zeros go between the prefix and the digits. For -1234.50 under "N-010.2" the sign takes
        // 1 and ".50" takes 3 of the 10, so "1234" is padded to 6 and the text is "-001234.50".
        const qsizetype room = p.size - prefix.size() - tail.size();
        if (whole.size() < room)
            whole = QString(room - whole.size(), u'0') + whole;
    }
    const QString text = prefix + whole + tail;
    // A number that does not fit is never cut, as that would show a wrong value: 1234567 under
    // "N7" needs 9 characters with its commas and shows as seven "#".
    if (text.size() > p.size)
        return QString(p.size, u'#');
    return text;
}

} // namespace

// Goes by the first letter alone; "Dxyz" is still a Date, and the formatter then finds the rest
// invalid.
PictureKind pictureKind(QStringView picture)
{
    const QStringView b = body(picture);
    if (b.isEmpty())
        return PictureKind::Unknown;
    switch (b.front().toUpper().unicode()) {
    case u'D': return PictureKind::Date;
    case u'T': return PictureKind::Time;
    case u'N': return PictureKind::Number;
    case u'P': return PictureKind::Pattern;
    case u'S': return PictureKind::Text;
    default: return PictureKind::Unknown;
    }
}

QString formatDate(int dayNumber, QStringView picture)
{
    const DateTimePicture p = parseDateTime(picture, u'D');
    // Day number 0 is the blank date, the value deformatDate gives for empty text.
    if (!p.valid || dayNumber <= 0)
        return {};
    const QString format = dateFormatOf(p);
    if (format.isEmpty())
        return {};
    return QLocale().toString(dateFromDayNumber(dayNumber), format);
}

QString formatTime(int clock, QStringView picture)
{
    const DateTimePicture p = parseDateTime(picture, u'T');
    // Clock 0 is blank only under a picture with "B".
    if (!p.valid || clock < 0 || (clock == 0 && p.blankZero))
        return {};
    const ClockParts c = clockParts(clock);
    const QChar sep = p.separator.isNull() ? QChar(u':') : p.separator;
    // Zero fill concerns the hours only; minutes and seconds have two digits anyway.
    const auto hours = [&](int h) { return p.zeroFill ? twoDigits(h) : QString::number(h); };
    // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1. Hours past 23 wrap here
    // and for the QTime below, which takes 0 to 23 only; the 24-hour pictures print them as they
    // are.
    const int h12 = c.hours % 24 % 12 == 0 ? 12 : c.hours % 24 % 12;
    const QString ampm = c.hours % 24 < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    switch (p.number) {
    case 1: return hours(c.hours) + sep + twoDigits(c.minutes);
    case 2: return twoDigits(c.hours) + twoDigits(c.minutes);
    case 3: return hours(h12) + sep + twoDigits(c.minutes) + ampm;
    case 4: return hours(c.hours) + sep + twoDigits(c.minutes) + sep + twoDigits(c.seconds);
    case 5: return twoDigits(c.hours) + twoDigits(c.minutes) + twoDigits(c.seconds);
    case 6: return hours(h12) + sep + twoDigits(c.minutes) + sep + twoDigits(c.seconds) + ampm;
    case 7:
    case 8: {
        const QTime t(c.hours % 24, c.minutes, c.seconds);
        return QLocale().toString(t, localeTimeFormat(p.number == 7 ? QLocale::ShortFormat : QLocale::LongFormat));
    }
    default: return {};
    }
}

QString formatNumber(const Decimal& value, QStringView picture)
{
    const NumberPicture p = parseNumber(picture);
    if (!p.valid)
        return {};
    return formatNumberText(value.toString(p.places), p);
}

QString formatNumber(qint64 value, QStringView picture)
{
    const NumberPicture p = parseNumber(picture);
    if (!p.valid)
        return {};
    const auto d = Decimal::fromUnits(value, Decimal::kMaxDigits, 0);
    if (!d)   // beyond 18 digits: no picture can show it
        return QString(p.size, u'#');
    return formatNumber(*d, picture);
}

QString formatNumber(double value, QStringView picture)
{
    const NumberPicture p = parseNumber(picture);
    if (!p.valid)
        return {};
    // A few guard decimals, then the exact rounding of Decimal.
    const auto d = Decimal::parse(QString::number(value, 'f', std::min(p.places + 3, Decimal::kMaxDigits)),
                                  Decimal::kMaxDigits, p.places);
    // Shown like a number too wide for the picture.
    if (!d)
        return QString(p.size, u'#');
    return formatNumberText(d->toString(p.places), p);
}

QString formatPattern(QStringView value, QStringView picture)
{
    const PatternPicture p = parsePattern(picture);
    if (!p.valid)
        return {};
    QString digits;
    if (!value.isEmpty())
        digits.reserve(value.size());
    for (const QChar c : value)
        if (isDigit(c))
            digits.append(c);
    // A value without a single digit counts as zero too.
    bool allZero = true;
    for (const QChar c : digits)
        if (c != u'0')
            allZero = false;
    if (allZero && p.blankZero)
        return {};
    qsizetype places = 0;
    for (const QChar c : p.pattern)
        if (c == u'#' || c == u'<')
            ++places;
    // Digits beyond the pattern's places are dropped on the left: "12345" under "P###P" shows as
    // "345".
    if (digits.size() > places)
        digits = digits.right(places);
    // After this there is exactly one digit for each place, which keeps the index in the loop
    // below in range.
    digits = QString(places - digits.size(), u'0') + digits;
    QString out;
    if (!p.pattern.isEmpty())
        out.reserve(p.pattern.size());
    qsizetype next = 0;
    bool leading = true;
    for (const QChar c : p.pattern) {
        if (c != u'#' && c != u'<') {
            out.append(c);
            continue;
        }
        const QChar d = digits[next++];
        if (d != u'0')
            leading = false;
        // "<" shows a leading zero as a blank, "#" shows it as it is. Value 42 under "P<<#.##P" is
        // padded to "00042" and gives two blanks and "0.42".
        out.append(c == u'<' && leading ? QChar(u' ') : d);
    }
    return out;
}

QString formatText(QStringView value, QStringView picture)
{
    const QStringView b = body(picture);
    if (b.isEmpty() || b.front().toUpper() != u'S')
        return value.toString();
    bool ok = false;
    const int n = b.mid(1).toInt(&ok);
    // "S" without a usable length leaves the text whole; "S20" keeps at most its first 20
    // characters.
    if (!ok || n < 0)
        return value.toString();
    return value.left(n).toString();
}

QString formatValue(const QString& value, QStringView picture)
{
    switch (pictureKind(picture)) {
    case PictureKind::Date:
        // Text that is no number converts to 0, so it shows as a blank date.
        return formatDate(value.trimmed().toInt(), picture);
    case PictureKind::Time:
        return formatTime(value.trimmed().toInt(), picture);
    case PictureKind::Number: {
        const NumberPicture p = parseNumber(picture);
        // Here an invalid picture gives the value back unchanged, where formatNumber would give
        // empty text.
        if (!p.valid)
            return value;
        // Decimal comes first because it keeps the digits exact; double is the way out for text it
        // does not take, and text that is no number at all shows as 0.
        if (const auto d = Decimal::parse(value, Decimal::kMaxDigits, p.places))
            return formatNumber(*d, picture);
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        return formatNumber(ok ? v : 0.0, picture);
    }
    case PictureKind::Pattern:
        return formatPattern(value, picture);
    case PictureKind::Text:
        return formatText(value, picture);
    case PictureKind::Unknown:
        break;
    }
    return value;
}

// ---- reading back --------------------------------------------------------

namespace {

struct Token {
    QString text;
    bool number = false;
};

// Splits wherever digits and letters meet, so "12MAR2024" gives "12", "MAR" and "2024" with no
// blanks needed. Other characters only separate and are dropped, which is why the separator typed
// need not be the picture's.
std::vector<Token> tokenize(QStringView text)
{
    std::vector<Token> tokens;
    Token current;
    const auto flush = [&] {
        if (!current.text.isEmpty())
            tokens.push_back(current);
        current = Token();
    };
    for (const QChar c : text) {
        if (isDigit(c)) {
            if (!current.number)
                flush();
            current.number = true;
            current.text.append(c);
        } else if (c.isLetter()) {
            if (current.number)
                flush();
            current.text.append(c);
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

// Month 1..12 named by a word (locale or English, full or first three
// letters), 0 for a weekday name, -1 for any other word.
int monthOfWord(const QString& word)
{
    // The program's locale is tried first, then English. Within a locale months come before
    // weekdays, so a word that fits both is a month.
    const QLocale locales[] = {QLocale(), QLocale::c()};
    for (const QLocale& l : locales) {
        for (int m = 1; m <= 12; ++m) {
            const QString full = l.monthName(m, QLocale::LongFormat);
            const QString brief = l.monthName(m, QLocale::ShortFormat);
            // From three letters on the start of a full name will do, so "Sept" is found as well
            // as "Sep".
            if (word.compare(full, Qt::CaseInsensitive) == 0 || word.compare(brief, Qt::CaseInsensitive) == 0
                || (word.size() >= 3 && full.startsWith(word, Qt::CaseInsensitive)))
                return m;
        }
        for (int d = 1; d <= 7; ++d) {
            const QString full = l.dayName(d, QLocale::LongFormat);
            if (word.compare(full, Qt::CaseInsensitive) == 0
                || word.compare(l.dayName(d, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
                return 0;
        }
    }
    return -1;
}

} // namespace

std::optional<int> deformatDate(QStringView text, QStringView picture, int currentYear)
{
    const DateTimePicture p = parseDateTime(picture, u'D');
    if (!p.valid)
        return std::nullopt;
    if (text.trimmed().isEmpty())
        return 0;
    const QString format = dateFormatOf(p);
    if (format.isEmpty())
        return std::nullopt;
    const QString order = fieldOrder(format);

    std::vector<Token> tokens = tokenize(text);
    // The compact pictures take one run of digits.
    if ((p.number == 11 || p.number == 12) && tokens.size() == 1 && tokens[0].number) {
        const QString run = tokens[0].text;
        // Eight digits hold a four-digit year, six a two-digit one, under either picture:
        // "20240305" splits into "2024", "03" and "05". Text with separators gives several tokens
        // and takes the ordinary way.
        const qsizetype yearLength = run.size() == 8 ? 4 : run.size() == 6 ? 2 : 0;
        if (yearLength == 0)
            return std::nullopt;
        tokens = {{run.left(yearLength), true}, {run.mid(yearLength, 2), true}, {run.right(2), true}};
    }

    int month = 0;
    std::vector<Token> numbers;
    for (const Token& t : tokens) {
        if (t.number) {
            numbers.push_back(t);
            continue;
        }
        const int m = monthOfWord(t.text);
        // An unknown word or a second month name spoils the date; a weekday name is passed over
        // and not checked against the date.
        if (m < 0 || (m > 0 && month > 0))
            return std::nullopt;
        if (m > 0)
            month = m;
    }
    // A month given by name leaves the numbers to the other fields in their order: "Mar 5, 2024"
    // under D2 fills "DY" with 5 and 2024.
    QString fieldSlots = order;
    if (month > 0)
        fieldSlots.remove(u'M');
    if (numbers.size() != static_cast<size_t>(fieldSlots.size()))
        return std::nullopt;
    // Pictures without a day (13 to 16) read as the first of the month.
    int day = 1;
    int year = 0;
    bool shortYear = false;
    for (qsizetype i = 0; i < fieldSlots.size(); ++i) {
        const Token& t = numbers[static_cast<size_t>(i)];
        // This also keeps toInt below from overflowing.
        if (t.text.size() > 4)
            return std::nullopt;
        const int v = t.text.toInt();
        switch (fieldSlots[i].unicode()) {
        case u'D': day = v; break;
        case u'M': month = v; break;
        default:
            year = v;
            // Counts the digits typed, not the value: "24" is completed to a full year, while
            // "0024" is the year 24 and is refused below.
            shortYear = t.text.size() <= 2;
            break;
        }
    }
    // The century must be known before the day is checked, as the length of February depends on
    // the year.
    if (shortYear) {
        year = completeTwoDigitYear(year, currentYear);
    }
    // The month is tested first, so daysInMonth is asked only about 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, year) || year < 1801)
        return std::nullopt;
    return dayNumberFromDate(QDate(year, month, day));
}

std::optional<int> deformatTime(QStringView text, QStringView picture)
{
    // The picture only has to be a valid time picture; its number and separator do not limit how
    // the time is typed.
    const DateTimePicture p = parseDateTime(picture, u'T');
    if (!p.valid)
        return std::nullopt;
    const QStringView typed = text.trimmed();
    if (typed.isEmpty())
        return 0;
    // A sign makes no time of day: "-5" is no 05:00, wherever the text comes
    // from (a typed field, a pasted text, an imported column).
    const auto sign = [](QChar c) { return c == u'-' || c == u'+' || c == QChar(0x2212); };
    if (sign(typed.front()) || sign(typed.back()))
        return std::nullopt;
    const std::vector<Token> tokens = tokenize(text);
    std::vector<int> parts;
    int meridiem = 0;   // 1 AM, 2 PM
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (!t.number) {
            const QString w = t.text.toUpper();
            // AM or PM may come once, as the last token.
            if (meridiem != 0 || i + 1 != tokens.size())
                return std::nullopt;
            if (w == u"A" || w == u"AM")
                meridiem = 1;
            else if (w == u"P" || w == u"PM")
                meridiem = 2;
            else
                return std::nullopt;
            continue;
        }
        // A run of three or more digits is taken as a whole time only when it comes first and no
        // other number follows; "930pm" qualifies.
        if (parts.empty() && t.text.size() >= 3 && (i + 1 == tokens.size() || !tokens[i + 1].number)) {
            // Digits alone: hmm, hhmm or hhmmss.
            const QString run = t.text;
            if (run.size() > 6)
                return std::nullopt;
            // An odd run lacks the first digit of its hour: "930" becomes "0930" and splits into 9
            // and 30.
            const QString padded = run.size() % 2 ? u'0' + run : run;
            for (qsizetype k = 0; k < padded.size(); k += 2)
                parts.push_back(padded.mid(k, 2).toInt());
            continue;
        }
        // At most four parts: hours, minutes, seconds and hundredths.
        if (t.text.size() > 2 || parts.size() >= 4)
            return std::nullopt;
        parts.push_back(t.text.toInt());
    }
    if (parts.empty())
        return std::nullopt;
    int hours = parts[0];
    if (meridiem != 0) {
        if (hours < 1 || hours > 12)
            return std::nullopt;
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
        hours = hours % 12 + (meridiem == 2 ? 12 : 0);
    }
    // Parts left out are 0, so "9" reads as 9:00.
    const int minutes = parts.size() > 1 ? parts[1] : 0;
    const int seconds = parts.size() > 2 ? parts[2] : 0;
    const int hundredths = parts.size() > 3 ? parts[3] : 0;
    if (hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99)
        return std::nullopt;
    return clockFromParts(hours, minutes, seconds, hundredths);
}

std::optional<Decimal> deformatNumber(QStringView text, QStringView picture)
{
    const NumberPicture p = parseNumber(picture);
    if (!p.valid)
        return std::nullopt;
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return Decimal::fromUnits(0, Decimal::kMaxDigits, p.places);
    bool negative = false;
    // Parentheses mark a negative amount: "(12.50)" reads as -12.50.
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    // These go before the sign is looked for, so "$-5" and "- 5" are read as -5 too.
    t.remove(u',');
    t.remove(u'$');
    t.remove(u' ');
    if (t.endsWith(u'-')) {
        // The sign flips rather than sets, so a minus inside parentheses cancels them: "(-5)"
        // reads as 5.
        negative = !negative;
        t.chop(1);
    } else if (t.startsWith(u'-')) {
        negative = !negative;
        t.remove(0, 1);
    }
    // Only one minus was taken off above; a further sign, a plus or nothing left is no number.
    if (t.startsWith(u'-') || t.startsWith(u'+') || t.isEmpty())
        return std::nullopt;
    if (negative)
        t.prepend(u'-');
    // Only the places of the picture count here; its size is not checked.
    return Decimal::parse(t, Decimal::kMaxDigits, p.places);
}

// Keeps the digits and drops the rest: "555-1234" gives "5551234". Zeros that formatPattern put in
// front stay, so 42 shown under "P###P" comes back as "042".
QString deformatPattern(QStringView text, QStringView /*picture*/)
{
    QString digits;
    for (const QChar c : text)
        if (isDigit(c))
            digits.append(c);
    return digits;
}

} // namespace kn
