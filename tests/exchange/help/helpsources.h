#pragma once
// The source folder the help tests read: the help documents and the program's sources.
#include <QDir>
#include <QFile>
#include <QString>

namespace ktest {

inline QString sourceRoot()
{
    return QDir(QStringLiteral(KESTRELON_TESTS_DIR "/..")).absolutePath();
}

inline QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace ktest
