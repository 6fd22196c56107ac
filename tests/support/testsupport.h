#pragma once
// Helpers shared by the test executables.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

// Shows a text in GoogleTest's messages as the text itself.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ktest {

// A text written in the source as UTF-8.
inline QString q(const char* s) { return QString::fromUtf8(s); }

// A fresh, empty data directory that is removed when the object goes.
class TempDataDir {
public:
    TempDataDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Called before a test forks a child: under AddressSanitizer, the memory the
// process has freed (kept aside to catch a late use) is let go first.
void beforeFork();

// Runs work in a forked child process, which ends with work's answer as its
// exit code: that code (-1 when the child did not end by itself) and what
// work put in `said`.
struct ChildResult {
    int exitCode = -1;
    QByteArray said;
};
ChildResult runInChild(const std::function<int(QByteArray& said)>& work);

// Waits for a long write on a thread of its own to report back, then lets
// queued events and deferred deletes run, a few rounds.
void settle();

// Sets KESTRELON_MESSAGE_LOG to a file for the object's life, so message
// boxes are logged and answered instead of shown.
class MessageLogFile {
public:
    explicit MessageLogFile(QString path);
    ~MessageLogFile();
    // One "caption/text" per box, in order.
    QStringList messages() const;
    void clear();
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace ktest
