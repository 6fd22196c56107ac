/*
 * Writes a report when a fatal signal strikes. Installation formats the texts into static buffers
 * and hooks five signals; the handler appends them to the log with the date, signal name and
 * backtrace, then lets the signal take its default course. One atomic flag, set last so that the
 * handler finds the buffers filled, decides whether a report is written.
 */
#include "platform/crashreport.h"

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
char g_subject[1024];   // the lines before the date
char g_message[1024];   // what the handler says on the error output
char g_header[2048];    // the lines after it
// Called inside the signal handler, so it must be async-signal-safe itself; null means the system
// time.
std::time_t (*g_now)() = nullptr;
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
    // Taking the flag lets one report through: a second fatal signal, from another thread or from
    // the reporting itself, goes straight to the default action.
    if (g_enabled.exchange(false)) {
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            char date[32];
            crashDateText(g_now ? g_now() : ::time(nullptr), date);
            writeAll(fd, g_subject, std::strlen(g_subject));
            writeAll(fd, "Date: ", 6);
            writeAll(fd, date, std::strlen(date));
            writeAll(fd, "\n", 1);
            writeAll(fd, g_header, std::strlen(g_header));
            const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE"
                             : sig == SIGILL ? "SIGILL" : sig == SIGABRT ? "SIGABRT" : "signal";
            writeAll(fd, "Signal: ", 8);
            writeAll(fd, name, std::strlen(name));
            writeAll(fd, "\nBacktrace:\n", 12);
            void* frames[64];
            const int n = backtrace(frames, 64);
            // Writes straight to the descriptor, whereas backtrace_symbols would call malloc on a
            // heap that may be damaged.
            backtrace_symbols_fd(frames, n, fd);
            writeAll(fd, "\n", 1);
            ::close(fd);
        }
        writeAll(2, g_message, std::strlen(g_message));
    }
    // With the default action restored, the raised signal ends the process, so its parent sees the
    // real cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

// Plain arithmetic instead of gmtime and strftime, which are not async-signal-safe. `out` needs 21
// bytes: 20 characters and the terminator.
void crashDateText(std::time_t t, char* out)
{
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    long long secs = static_cast<long long>(t);
    long long days = secs / 86400;
    long long rest = secs % 86400;
    // Division truncates towards zero, so a time before 1970 borrows a day: -1 becomes day -1,
    // second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 1 March of year 0, which puts the leap day at the end of the counted year. Day 0
    // becomes 719468: era 4, year of era 369, day of year 306, month index 10, hence 1 January
    // 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const long long fields[] = {year, month, day, rest / 3600, (rest / 60) % 60, rest % 60};
    const int widths[] = {4, 2, 2, 2, 2, 2};
    const char after[] = {'-', '-', 'T', ':', ':', 'Z'};
    char* p = out;
    for (int i = 0; i < 6; ++i) {
        long long v = fields[i] < 0 ? 0 : fields[i];
        for (int d = widths[i] - 1; d >= 0; --d) {
            p[d] = char('0' + v % 10);
            v /= 10;
        }
        p += widths[i];
        *p++ = after[i];
    }
    *p = '\0';
}

void installCrashReporter(const CrashReportInfo& info)
{
    const QByteArray path = info.logPath.toLocal8Bit();
    // The last byte is never written and stays zero, so an overlong text is cut but still
    // terminated.
    std::strncpy(g_path, path.constData(), sizeof g_path - 1);
    // The date is the time of the crash: the handler writes it between these.
    QString to;
    if (!info.recipient.isEmpty())
        to = QStringLiteral("To: %1\n").arg(info.recipient);
    const QByteArray subject = (to + QStringLiteral("Subject: %1\n").arg(info.subject)).toUtf8();
    std::strncpy(g_subject, subject.constData(), sizeof g_subject - 1);
    QString message = QStringLiteral("%1: a report was written to %2").arg(info.subject, info.logPath);
    if (!info.recipient.isEmpty())
        message += QStringLiteral("; please send it to %1").arg(info.recipient);
    const QByteArray m = (message + QLatin1Char('\n')).toLocal8Bit();
    std::strncpy(g_message, m.constData(), sizeof g_message - 1);
    const QByteArray h = QStringLiteral("Version: %1\nComputer: %2\nUser: %3\n").arg(info.version, info.machine, info.user).toUtf8();
    std::strncpy(g_header, h.constData(), sizeof g_header - 1);
    g_now = info.now;
    // Load the unwinder now, not inside the handler.
    void* warm[1];
    backtrace(warm, 1);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, onFatalSignal);
    g_enabled = true;
}

void disableCrashReporter() { g_enabled = false; }

} // namespace kn
