#include "platform/crashreport.h"

#include <QDateTime>

#include <atomic>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace kn {
namespace {

// Everything the handler needs is prepared before a crash: a signal handler
// may only make async-signal-safe calls.
char g_path[1024];
char g_header[2048];
std::atomic<bool> g_enabled{false};

void writeAll(int fd, const char* s, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

void onFatalSignal(int sig)
{
    if (g_enabled.exchange(false)) {
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            writeAll(fd, g_header, std::strlen(g_header));
            const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE"
                             : sig == SIGILL ? "SIGILL" : sig == SIGABRT ? "SIGABRT" : "signal";
            writeAll(fd, "Signal: ", 8);
            writeAll(fd, name, std::strlen(name));
            writeAll(fd, "\nBacktrace:\n", 12);
            void* frames[64];
            const int n = backtrace(frames, 64);
            backtrace_symbols_fd(frames, n, fd);
            writeAll(fd, "\n", 1);
            ::close(fd);
        }
        static const char msg[] = "Kestrelon GPF detected: a report was written to GPFReport.log\n";
        writeAll(2, msg, sizeof msg - 1);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void installCrashReporter(const CrashReportInfo& info)
{
    const QByteArray path = info.logPath.toLocal8Bit();
    std::strncpy(g_path, path.constData(), sizeof g_path - 1);
    const QString header = QStringLiteral("Subject: %1\nDate: %2\nVersion: %3\nComputer: %4\nUser: %5\n")
                               .arg(info.subject, QDateTime::currentDateTime().toString(Qt::ISODate), info.version, info.machine, info.user);
    const QByteArray h = header.toUtf8();
    std::strncpy(g_header, h.constData(), sizeof g_header - 1);
    // Load the unwinder now, not inside the handler.
    void* warm[1];
    backtrace(warm, 1);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, onFatalSignal);
    g_enabled = true;
}

void disableCrashReporter() { g_enabled = false; }

} // namespace kn
