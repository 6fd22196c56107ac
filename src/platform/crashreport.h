#pragma once
// The crash reporter: a fatal signal writes "GPFReport.log" in the data
// directory (subject, version, machine and user, backtrace) and ends the
// process. It never starts the program again by itself.
#include <QString>

namespace kn {

struct CrashReportInfo {
    QString logPath;       // the report file
    QString subject;       // "Kestrelon GPF detected"
    QString version;
    QString machine;
    QString user;
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void installCrashReporter(const CrashReportInfo& info);
// Leaves the handlers in place but writes no report (close-down).
void disableCrashReporter();

} // namespace kn
