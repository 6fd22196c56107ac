#include "platform/inifile.h"

namespace kn {

namespace {
const QString kXPos = QStringLiteral("XPos");
const QString kYPos = QStringLiteral("YPos");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximize = QStringLiteral("Maximize");
} // namespace

IniFile::IniFile(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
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

bool IniFile::contains(const QString& section, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(keyOf(section, key));
}

QString IniFile::text(const QString& section, const QString& key, const QString& fallback) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant v = m_settings->value(keyOf(section, key));
    return v.isValid() ? v.toString() : fallback;
}

int IniFile::integer(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    const int v = text(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::putText(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(keyOf(section, key), value);
}

void IniFile::putInteger(const QString& section, const QString& key, int value)
{
    putText(section, key, QString::number(value));
}

void IniFile::remove(const QString& section, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(keyOf(section, key));
}

std::optional<WindowPlace> IniFile::windowPlace(const QString& procedure) const
{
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
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace kn
