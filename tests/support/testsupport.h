#pragma once
// Helpers shared by the test executables.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace ktest {

// A fresh, empty data directory that is removed when the object goes.
class TempDataDir {
public:
    TempDataDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace ktest
