/*
 * Appends a message box to a log file as one tab-separated line; appendMessageLog asks
 * messageLogPath for the file at each call.
 */
#include "platform/messagelog.h"

#include <QFile>

namespace kn {

QString messageLogPath()
{
    return qEnvironmentVariable("KESTRELON_MESSAGE_LOG");
}

bool appendMessageLog(const QString& caption, const QString& text, const QStringList& buttons)
{
    const QString path = messageLogPath();
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    QString flat = text;
    // A line break would split the record: "Save" and "Now?" on two lines become "Save|Now?".
    flat.replace(QLatin1Char('\n'), QLatin1Char('|'));
    const QString line = caption + QLatin1Char('\t') + flat + QLatin1Char('\t') + buttons.join(QLatin1Char('|')) + QLatin1Char('\n');
    return f.write(line.toUtf8()) >= 0;
}

} // namespace kn
