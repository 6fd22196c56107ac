/*
 * Builds the map service's address query from an entry; the city decides whether there is a query
 * at all.
 */
#include "drawers/panel/maplink.h"

namespace kn {

namespace {

QString singleBlanks(QString s)
{
    // Runs of blanks inside the text become one, so "New   York" is sent as New%20York.
    return s.simplified();
}

QString encoded(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

} // namespace

QUrl mapQuery(const NotesRecord& entry)
{
    const QString city = singleBlanks(entry.city.trimmed());
    if (city.isEmpty())
        return {};
    // The outer trim removes the joining blank when either address line is empty.
    const QString address = singleBlanks(QString(entry.address1.trimmed() + QLatin1Char(' ') + entry.address2.trimmed()).trimmed());
    QString query = QLatin1String(kMapServiceHost)
        + QStringLiteral("/maps/map.adp?searchtype=address&country=US&addtohistory=&searchtab=home&formtype=address"
                         "&popflag=0&latitude=&longitude=&name=&phone=&cat=&address=")
        + encoded(address) + QStringLiteral("&city=") + encoded(city) + QStringLiteral("&state=") + encoded(entry.state)
        + QStringLiteral("&zipcode=") + encoded(entry.zip) + QStringLiteral("&submit=Get+Map");
    // Strict parsing takes the percent-encoded parts as they are instead of trying to correct
    // them.
    return QUrl(query, QUrl::StrictMode);
}

} // namespace kn
