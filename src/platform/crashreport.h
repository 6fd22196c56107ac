#pragma once
// The crash reporter: a fatal signal writes "GPFReport.log" in the data
// directory, headed like the mail it is meant to become (To: the maker's
// support, subject, the time of the crash), then version, machine and user and
// the backtrace, and ends the process. It never starts the program again by itself.
#include <QString>

#include <ctime>

namespace kn {

struct CrashReportInfo {
    QString logPath;       // the report file
    QString recipient;     // "Support <address>": who the report is sent to
    QString subject;       // "Kestrelon GPF detected"
    QString version;
    QString machine;
    QString user;
    // Where the time of the crash comes from; must be async-signal-safe.
    // Empty: the system clock.
    std::time_t (*now)() = nullptr;
};

// "YYYY-MM-DDThh:mm:ssZ" (UTC) of t into out (at least 21 bytes), without
// the C library's time functions, so a signal handler may call it.
void crashDateText(std::time_t t, char* out);

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void installCrashReporter(const CrashReportInfo& info);
// Leaves the handlers in place but writes no report (close-down).
void disableCrashReporter();

} // namespace kn
