#include "platform/crashreport.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {
std::time_t g_crashTime = 0;
std::time_t crashClock() { return g_crashTime; }
} // namespace

TEST(CrashReport, FatalSignalWritesTheReportAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must see the same temporary folder
    ktest::TempDataDir dir;
    const QString log = dir.file(QStringLiteral("GPFReport.log"));
    EXPECT_EXIT(
        {
            g_crashTime = 1000000000;   // what the clock said when the program started
            kn::installCrashReporter({log, QStringLiteral("Support <support@kestrelon.example>"),
                                      QStringLiteral("Kestrelon GPF detected"), QStringLiteral("Kestrelon 1.80"),
                                      QStringLiteral("host"), QStringLiteral("user"), crashClock});
            g_crashTime = 1781516096;   // the crash, much later
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "Kestrelon GPF detected.*send it to Support <support@kestrelon.example>");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray report = f.readAll();
    // Headed as the mail to the maker's support it is sent as.
    EXPECT_TRUE(report.startsWith("To: Support <support@kestrelon.example>\nSubject: Kestrelon GPF detected\n"
                                  "Date: 2026-06-15T09:34:56Z\n")) << report.constData();
    EXPECT_TRUE(report.contains("Version: Kestrelon 1.80"));
    EXPECT_TRUE(report.contains("Computer: host"));
    EXPECT_TRUE(report.contains("Signal: SIGSEGV"));
    EXPECT_TRUE(report.contains("Backtrace:"));
}

TEST(CrashReport, DatesAcrossLeapYearsAndCenturies)
{
    const std::pair<std::time_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},    // a century that is a leap year
        {4107542399, "2100-02-28T23:59:59Z"},   // one that is not
        {4107542400, "2100-03-01T00:00:00Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
    };
    for (const auto& [t, text] : cases) {
        char out[32];
        kn::crashDateText(t, out);
        EXPECT_STREQ(out, text) << t;
    }
}
