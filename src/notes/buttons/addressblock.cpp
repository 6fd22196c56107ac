/*
 * Turns a contact's record into a postal block of at most four lines. The city line is built on
 * its own, because it alone is shortened from the inside, and it then takes its place after the
 * two address lines. Blank lines are closed up before the name goes on top and everything is
 * joined with CR/LF.
 */
#include "notes/buttons/addressblock.h"

#include "core/util/texthelpers.h"

namespace kn {

namespace {

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

QString addressCityLine(const QString& city, const QString& state, const QString& zip)
{
    QString c = rtrim(city).trimmed();
    QString s = state.trimmed();
    const QString z = zip.trimmed().left(addressLineWidth);
    auto build = [&] { return QString(c + QStringLiteral(", ") + s + QStringLiteral("  ") + z).trimmed(); };
    QString line = build();
    // With a 30-character city, a two-letter state and a 10-character ZIP the line is 30+2+2+2+10
    // = 46 wide, so 11 characters come off the city and 35 remain.
    if (line.size() > addressLineWidth) {
        const qsizetype over = line.size() - addressLineWidth;
        c = rtrim(c.left(std::max<qsizetype>(0, c.size() - over)));
        line = build();
    }
    if (line.size() > addressLineWidth) {
        const qsizetype over = line.size() - addressLineWidth;
        s = rtrim(s.left(std::max<qsizetype>(0, s.size() - over)));
        line = build();
    }
    line = line.right(addressLineWidth).trimmed(); // only the ZIP is left, at most a line wide
    // Three blank parts leave just the comma of the pattern, which must count as a blank line.
    return line == QStringLiteral(",") ? QString() : line;
}

QString addressBlockText(const NotesRecord& e, bool format)
{
    auto cap = [format](const QString& t) { return format ? capitalize(t) : t; };
    auto upper = [format](const QString& t) { return format ? t.toUpper() : t; };

    QString lines[3] = {cap(e.address1).trimmed().left(addressLineWidth),
                        cap(e.address2).trimmed().left(addressLineWidth),
                        addressCityLine(cap(e.city), upper(e.state), upper(e.zip))};
    // The lower gap is closed first, so that a city line standing alone can move up twice and
    // reach the top. A gap still left in the middle is skipped when the block is joined.
    if (lines[1].isEmpty()) {
        lines[1] = lines[2];
        lines[2].clear();
    }
    if (lines[0].isEmpty()) {
        lines[0] = lines[1];
        lines[1].clear();
    }
    QString block;
    if (!e.firstName.trimmed().isEmpty() || !e.lastName.trimmed().isEmpty())
        block = QString(rtrim(cap(e.firstName)) + QLatin1Char(' ') + rtrim(cap(e.lastName))).trimmed();
    else
        block = rtrim(cap(e.nName));
    for (const QString& line : lines)
        if (!line.isEmpty())
            block += QStringLiteral("\r\n") + rtrim(line);
    // The limit counts each CR/LF as two characters, and an overlong block loses its end, not its
    // name.
    return block.left(addressBlockLimit);
}

} // namespace kn
