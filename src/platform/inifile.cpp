/*
 * Keeps settings as text by section and key and holds writes back until they are asked for. Puts
 * and removals collect in m_changes; reads look there first and then in QSettings, so a caller
 * sees a change at once. sync(), which the destructor also runs, drops what the file holds already
 * and hands over the rest. QSettings reads and writes the file through readIni and writeIni, so a
 * change to one of them needs a matching look at the other. Reads, puts and sync() run under
 * m_mutex.
 */
#include "platform/inifile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QUrl>

#include <iterator>

namespace kn {

namespace {

// A name as the file holds it: older files have sections and keys
// percent-encoded ("[Win%3ACalculator]"), which read as the plain name.
QString iniName(QByteArrayView raw)
{
    const QByteArray trimmed = raw.trimmed().toByteArray();
    return trimmed.contains('%') ? QUrl::fromPercentEncoding(trimmed) : QString::fromUtf8(trimmed);
}

// Undoes the quoting of writeIni: "say \"hi\"" in the file reads as say "hi". Text without quotes
// around it is taken as it stands, backslashes included.
QString iniValue(QByteArrayView raw)
{
    const QByteArray t = raw.trimmed().toByteArray();
    // A lone quote character both starts and ends with a quote; the size test keeps it as text.
    if (t.size() < 2 || !t.startsWith('"') || !t.endsWith('"'))
        return QString::fromUtf8(t);
    QByteArray out;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        // A backslash right before the closing quote has nothing to escape and is kept.
        if (t[i] == '\\' && i + 2 < t.size())
            ++i;
        out += t[i];
    }
    return QString::fromUtf8(out);
}

// Lines that fit no form are skipped, so reading reports no format error. A key given twice keeps
// its last value, as insert replaces.
bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    QString section;
    while (!device.atEnd()) {
        const QByteArray line = device.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = iniName(QByteArrayView(line).sliced(1, line.size() - 2));
            continue;
        }
        // The first "=" ends the name, so an unquoted value may hold more of them.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = iniName(QByteArrayView(line).first(eq));
        // A key under [General] or before the first header is stored bare, the form that writeIni
        // puts back under [General].
        map.insert(section.isEmpty() || section == u"General" ? key : section + u'/' + key,
                   iniValue(QByteArrayView(line).sliced(eq + 1)));
    }
    return true;
}

// Sections and keys are written as the program names them ("[Win:Calculator]");
// a value that would not read back as it stands is quoted.
bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    QString current;
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        const QString section = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        // A header is due when the section differs from that of the key before. Bare keys can sort
        // between sections, so [General] may appear twice; readIni joins them again. An empty
        // first section name equals the initial current, hence the flag.
        if (first || section != current) {
            device.write((first ? QByteArray() : QByteArray("\n")) + '[' + section.toUtf8() + "]\n");
            current = section;
            first = false;
        }
        QByteArray value = it.value().toString().toUtf8();
        if (value != value.trimmed() || value.contains('"') || value.contains(';') || value.contains('\\')
            || value.contains('\n') || value.contains('=')) {
            // Backslashes go first; after the quotes, the ones just added would be doubled too.
            value.replace("\\", "\\\\").replace("\"", "\\\"");
            value = '"' + value + '"';
        }
        device.write(key.toUtf8() + '=' + value + '\n');
    }
    return true;
}

QSettings::Format iniFormat()
{
    // Registered once, at first use: each call of registerFormat takes another of the few custom
    // formats QSettings has.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return format;
}

const QString kXPos = QStringLiteral("XPos");
const QString kYPos = QStringLiteral("YPos");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximize = QStringLiteral("Maximize");
} // namespace

IniFile::IniFile(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, iniFormat()))
{
}

IniFile::~IniFile()
{
    sync();
}

QString IniFile::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

QString IniFile::keyOf(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

// The caller must hold m_mutex, which is not recursive, so locking here again would hang. A
// pending removal is found as an entry without a value and hides what the file still holds.
std::optional<QString> IniFile::valueOf(const QString& key) const
{
    if (const auto it = m_changes.constFind(key); it != m_changes.constEnd())
        return *it;
    const QVariant v = m_settings->value(key);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return valueOf(keyOf(section, key)).has_value();
}

QString IniFile::text(const QString& section, const QString& key, const QString& fallback) const
{
    QMutexLocker lock(&m_mutex);
    return valueOf(keyOf(section, key)).value_or(fallback);
}

int IniFile::integer(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    // text() takes the lock, so none may be held here. A missing key gives empty text, which fails
    // to convert just as "12a" does.
    const int v = text(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::putText(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_changes.insert(keyOf(section, key), value);
}

void IniFile::putInteger(const QString& section, const QString& key, int value)
{
    putText(section, key, QString::number(value));
}

void IniFile::remove(const QString& section, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // The entry stays in the map as a removal; erasing it would let the file's value show again.
    m_changes.insert(keyOf(section, key), std::nullopt);
}

std::optional<WindowPlace> IniFile::windowPlace(const QString& procedure) const
{
    // "Maximize" alone is enough: a section with only Maximize=1 gives a maximized place with
    // zeros for the rest.
    if (!contains(procedure, kXPos) && !contains(procedure, kMaximize))
        return std::nullopt;
    WindowPlace p;
    p.x = integer(procedure, kXPos);
    p.y = integer(procedure, kYPos);
    p.width = integer(procedure, kWidth);
    p.height = integer(procedure, kHeight);
    p.maximized = integer(procedure, kMaximize) != 0;
    return p;
}

void IniFile::putWindowPlace(const QString& procedure, const WindowPlace& place)
{
    putInteger(procedure, kXPos, place.x);
    putInteger(procedure, kYPos, place.y);
    putInteger(procedure, kWidth, place.width);
    putInteger(procedure, kHeight, place.height);
    putInteger(procedure, kMaximize, place.maximized ? 1 : 0);
}

bool IniFile::sync()
{
    QMutexLocker lock(&m_mutex);
    if (m_changes.isEmpty())
        return m_settings->status() == QSettings::NoError;
    // The changes reach QSettings only here: it makes the file's folder when
    // it writes, and a folder that went away (the data folder moved while
    // the program runs) is not made again to hold this file alone.
    QMap<QString, std::optional<QString>> changes = std::exchange(m_changes, {});
    // A value the file holds already is no change: a window closed where it
    // was opened leaves the file as it is, unwritten and unsynced.
    for (auto it = changes.begin(); it != changes.end();) {
        const QVariant stored = m_settings->value(it.key());
        const bool same = it.value() ? stored.isValid() && stored.toString() == *it.value() : !stored.isValid();
        it = same ? changes.erase(it) : std::next(it);
    }
    if (changes.isEmpty())
        return m_settings->status() == QSettings::NoError;
    // Tested before the first setValue, as QSettings would later write on its own whatever it had
    // been given.
    if (!QFileInfo(QFileInfo(m_settings->fileName()).absolutePath()).isDir())
        return false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value())
            m_settings->setValue(it.key(), *it.value());
        else
            m_settings->remove(it.key());
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace kn
