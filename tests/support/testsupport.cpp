/*
 * Runs a test's work in a forked child, drains the Qt event loop and reads back a message log. The
 * child's answer returns through a pipe, its result as the exit status. A MessageLogFile holds a
 * process-wide environment variable while it lives, so two at once would disturb each other.
 */
#include "support/testsupport.h"

#include "platform/sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

// Weak, so the address is null in a program linked without a sanitizer runtime.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace ktest {

void beforeFork()
{
    if (__sanitizer_purge_allocator)
        __sanitizer_purge_allocator();
}

ChildResult runInChild(const std::function<int(QByteArray& said)>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    beforeFork();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray said;
        const int rc = work(said);
        // A short or failed write turns the exit code into 1, whatever work returned.
        const bool told = ::write(fds[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(told ? rc : 1);
    }
    ::close(fds[1]);
    ChildResult result;
    char piece[4096];
    // Read to the end before waiting: a child with more to say than the pipe holds would otherwise
    // block forever.
    for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;)
        result.said.append(piece, n);
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

TempDataDir::TempDataDir()
{
    m_dir.setAutoRemove(true);
}

void settle()
{
    // A long write on a thread of its own (a delete) reports back through the
    // event loop: it is waited for, as a user waits for the window.
    QElapsedTimer waited;
    waited.start();
    while (kn::SqlDatabase::writesHeldAnywhere() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents() leaves deferred deletes alone here, so they are sent explicitly; further
    // rounds catch events those deletions post.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

MessageLogFile::MessageLogFile(QString path) : m_path(std::move(path))
{
    qputenv("KESTRELON_MESSAGE_LOG", m_path.toUtf8());
}

MessageLogFile::~MessageLogFile() { qunsetenv("KESTRELON_MESSAGE_LOG"); }

QStringList MessageLogFile::messages() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Keeps the first two tab-separated fields: "a\tb\tc" becomes "a/b".
    for (QString& l : lines)
        l = l.section(QLatin1Char('\t'), 0, 1).replace(QLatin1Char('\t'), QLatin1Char('/'));
    return lines;
}

void MessageLogFile::clear() { QFile::remove(m_path); }

} // namespace ktest
