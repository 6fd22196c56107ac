/*
 * Turns the entry list's format strings into column descriptions and keeps the string in use for
 * each kind of drawer. A drawer number is mapped to a kind, the kind picks a buffer in
 * ListFormatState, and the chosen string is parsed into columns or rewritten with new widths.
 * Parsing and width rewriting scan the string separately, so both must agree on where a column
 * starts. The contact format also lives in the registry settings, and the last functions here keep
 * that copy and the state's in step.
 */
#include "drawers/list/listformat.h"

#include "core/util/texthelpers.h"

namespace kn {

// No column names its field with "#n#", so parseListFormat counts them: the columns get fields 1,
// 7, 12, 17 and 22.
QString datesListFormat()
{
    return QStringLiteral("12L(2)|*J~T~R@s1@16L(2)*@s2@21R(4)|M*~Date~L(0)@n2@38R(2)|M*~Time~C(0)@T7B@500L(2)M*J~Event~L(14)@s45@");
}

// The name column needs "#22#", since counting on from the tag column would give 7. City needs
// "#28#" because counting on from 22 gives 27; ST and Zip would reach 33 and 38 by counting as
// well.
QString defaultContactListFormat()
{
    return QStringLiteral("13L(4)|*J~T~L(2)@s1@133L(4)|M*~Name~L(2)@s45@#22#78L(2)|M*~City~@s30@#28#18L(2)|M*~ST~@s4@#33#500L(2)|M*~Zip~@s10@#38#");
}

QString nameListFormat()
{
    return QStringLiteral("13L(4)|*J~T~L(2)@s1@500L(4)|M*~Name~L(2)@s45@#22#");
}

QString normalListFormat()
{
    return QStringLiteral("13L(4)|*J~T~L(2)@s1@500L(4)|M*~Description~L(2)@s45@#22#");
}

// The limit of 8 must match ListQuery::sortOrder, which lists the same drawers by date.
ListFormatKind listFormatKind(int drawer, int contactFormat)
{
    if (drawer >= 8)
        return ListFormatKind::Dates;
    if (drawer == 2)
        return contactFormat == 1 ? ListFormatKind::CustomContacts : ListFormatKind::NameOnly;
    return ListFormatKind::Normal;
}

namespace {

bool isAlign(QChar c)
{
    return c == u'L' || c == u'R' || c == u'C' || c == u'D';
}

// Reads "(n)" at i; returns the number, or -1 when there is none.
int readIndent(const QString& f, qsizetype& i)
{
    if (i >= f.size() || f[i] != u'(')
        return -1;
    const qsizetype close = f.indexOf(u')', i);
    if (close < 0)
        return -1;
    const int n = f.mid(i + 1, close - i - 1).toInt();
    i = close + 1;
    return n;
}

// The start and end (one past) of each column's leading width digits.
QList<std::pair<qsizetype, qsizetype>> widthSpans(const QString& f)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype i = 0;
    bool atColumnStart = true;
    while (i < f.size()) {
        const QChar c = f[i];
        if (atColumnStart && c.isDigit()) {
            const qsizetype s = i;
            while (i < f.size() && f[i].isDigit())
                ++i;
            spans.push_back({s, i});
            atColumnStart = false;
            continue;
        }
        // Delimited parts are jumped over whole, so the 45 in "@s45@" is not taken for a width.
        // Without a closing mark the rest of the string is skipped.
        if (c == u'~' || c == u'@' || c == u'#' || c == u'(') {
            const qsizetype close = f.indexOf(c == u'(' ? u')' : c, i + 1);
            i = close < 0 ? f.size() : close + 1;
        } else {
            ++i;
        }
        // A digit right after a flag, a picture, a field or an indent starts the next column.
        atColumnStart = i < f.size() && f[i].isDigit();
    }
    return spans;
}

} // namespace

QList<ListColumn> parseListFormat(const QString& f)
{
    // Field number for the next column that doesn't name its own.
    QList<ListColumn> cols;
    int nextField = 1;
    qsizetype i = 0;
    while (i < f.size()) {
        if (!f[i].isDigit()) {
            ++i;
            continue;
        }
        ListColumn c;
        const qsizetype s = i;
        while (i < f.size() && f[i].isDigit())
            ++i;
        c.width = f.mid(s, i - s).toInt();
        if (i < f.size() && isAlign(f[i])) {
            c.align = f[i++];
            // A missing indent comes back as -1 and is stored as 0.
            c.indent = std::max(0, readIndent(f, i));
        }
        bool explicitField = false;
        // A column runs until a digit outside any delimited part, which is the next column's
        // width.
        while (i < f.size() && !f[i].isDigit()) {
            const QChar ch = f[i];
            if (ch == u'~') {
                const qsizetype close = f.indexOf(u'~', i + 1);
                c.heading = f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1);
                i = close < 0 ? f.size() : close + 1;
                if (i < f.size() && isAlign(f[i])) {
                    c.headingAlign = f[i++];
                    // The heading's indent is read only to step over it: left in place, the 14 of
                    // "L(14)" would start a new column.
                    readIndent(f, i);
                }
            } else if (ch == u'@') {
                const qsizetype close = f.indexOf(u'@', i + 1);
                c.picture = f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1);
                i = close < 0 ? f.size() : close + 1;
            } else if (ch == u'#') {
                const qsizetype close = f.indexOf(u'#', i + 1);
                c.field = f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1).toInt();
                explicitField = true;
                i = close < 0 ? f.size() : close + 1;
            } else {
                if (ch == u'*')
                    c.colours = true;
                else if (ch == u'J')
                    c.icon = true;
                else if (ch == u'M')
                    c.resizable = true;
                else if (ch == u'|')
                    c.rightBorder = true;
                ++i;
            }
        }
        if (!explicitField)
            c.field = nextField;
        // A column takes one field for its text, four more for its colours and one for its icon. A
        // first column with both "*" and "J" uses 1 to 6, so the next starts at 7.
        nextField = c.field + 1 + (c.colours ? 4 : 0) + (c.icon ? 1 : 0);
        cols.push_back(c);
    }
    return cols;
}

// widths is indexed by column. A negative entry, or a column beyond the end of widths, keeps its
// old width: {20, -1} turns "13L(4)|500L(4)|" into "20L(4)|500L(4)|".
QString listFormatWithWidths(const QString& format, const QList<int>& widths)
{
    const auto spans = widthSpans(format);
    QString out = format;
    // From the back, so that earlier offsets stay valid.
    for (qsizetype k = spans.size() - 1; k >= 0; --k) {
        if (k >= widths.size() || widths[k] < 0)
            continue;
        out.replace(spans[k].first, spans[k].second - spans[k].first, QString::number(widths[k]));
    }
    return out;
}

// The reference points into this object, so it shows later changes to the buffer and must not
// outlive the state.
const QString& ListFormatState::buffer(ListFormatKind kind) const
{
    switch (kind) {
    case ListFormatKind::Dates: return datesFormat;
    case ListFormatKind::CustomContacts: return contactFormat;
    case ListFormatKind::NameOnly: return nameFormat;
    case ListFormatKind::Normal: break;
    }
    return normalFormat;
}

// Returns the format to set on the list, or nothing when the kind is unchanged and the list can
// keep its present one.
std::optional<QString> ListFormatState::apply(int drawer, const RegistrySettings& r, const QString& currentFormat)
{
    const ListFormatKind kind = listFormatKind(drawer, r.contactFormat);
    formatPending = false;
    if (int(kind) == prevKind)
        return std::nullopt;
    // The outgoing format, with its current widths, has to be stored before prevKind is
    // overwritten, as prevKind tells which buffer it belongs to. Only the contact and date formats
    // are kept this way; the name-only and normal ones return to their buffers' text.
    if (!currentFormat.isEmpty()) {
        if (prevKind == int(ListFormatKind::CustomContacts))
            contactFormat = currentFormat;
        else if (prevKind == int(ListFormatKind::Dates))
            datesFormat = currentFormat;
    }
    if (kind == ListFormatKind::Dates)
        searchReplace(datesFormat, QStringLiteral("Name"), QStringLiteral("Event"), true);
    prevKind = int(kind);
    return buffer(kind);
}

// Returns true only when the stored setting was altered, so the caller can tell whether there is
// something new to save. Drawers other than 2 change nothing.
bool saveContactFormat(int drawer, RegistrySettings& r, ListFormatState& state, const QString& currentFormat)
{
    if (drawer != 2)
        return false;
    bool changed = false;
    if (r.contactFormat == 1) {
        if (currentFormat.isEmpty() || currentFormat == defaultContactListFormat() || currentFormat == r.contactBrwFormat)
            return false;
        r.contactBrwFormat = currentFormat;
        state.contactFormat = r.contactBrwFormat;
        changed = true;
    } else {
        if (!r.contactBrwFormat.isEmpty()) {
            r.contactBrwFormat.clear();
            changed = true;
        }
        state.contactFormat = defaultContactListFormat();
    }
    // A contact format equal to the name-only one is not kept as a custom layout: the setting is
    // emptied and the state returns to the default.
    if (changed && r.contactBrwFormat == state.nameFormat) {
        r.contactBrwFormat.clear();
        state.contactFormat = defaultContactListFormat();
    }
    return changed;
}

void settleContactFormat(RegistrySettings& r, ListFormatState& state)
{
    if (r.contactFormat == 1) {
        const QString stored = r.contactBrwFormat;
        // Trailing blanks don't count towards the length, so 12 characters followed by five blanks
        // measure 12 and give way to the default. A format that passes is kept with its blanks.
        int len = int(stored.size());
        while (len > 0 && stored[len - 1] == u' ')
            --len;
        if (len > 12 && stored != state.nameFormat) {
            state.contactFormat = stored;
        } else {
            r.contactBrwFormat = defaultContactListFormat();
            state.contactFormat = defaultContactListFormat();
        }
    } else {
        state.contactFormat = defaultContactListFormat();
        r.contactBrwFormat.clear();
    }
}

} // namespace kn
