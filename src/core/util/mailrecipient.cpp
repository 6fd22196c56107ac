/*
 * Builds a mail recipient from an entry's fields: line breaks are taken out of the address and the
 * name, then the name is quoted if it needs it and set before the bracketed address.
 */
#include "core/util/mailrecipient.h"

namespace kn {

namespace {

QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// A display name that would end or split the address (a comma separates
// addresses, "<" starts one) is written as a quoted string.
QString quotedName(const QString& name)
{
    static const QString specials = QStringLiteral("\",;:<>()[]@\\");
    bool special = false;
    for (QChar c : name)
        special = special || specials.contains(c);
    if (!special)
        return name;
    QString q = QStringLiteral("\"");
    for (QChar c : name) {
        // Within quotes, a quote would end the string early and a backslash would swallow the next
        // character, so both get a backslash before them: A"B becomes "A\"B".
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    return q + QLatin1Char('"');
}

} // namespace

QString entryMailRecipient(const NotesRecord& entry, RecipientName name)
{
    const QString address = oneLine(entry.eMail).trimmed();
    if (address.isEmpty())
        return {};
    // Brackets already in the field win over the name argument, since a second pair would nest
    // them.
    if (name == RecipientName::None || address.contains(QLatin1Char('<')))
        return address.left(500);
    // The outer trim drops the joining blank when the first or last name is empty.
    const QString shownName = oneLine(name == RecipientName::EntryName
                                          ? entry.nName
                                          : entry.firstName.trimmed() + QLatin1Char(' ') + entry.lastName.trimmed())
                                  .trimmed();
    const QString shown = shownName.isEmpty() ? QString() : quotedName(shownName) + QLatin1Char(' ');
    return QString(shown + QLatin1Char('<') + address + QLatin1Char('>')).left(500);
}

} // namespace kn
