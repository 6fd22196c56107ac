#include "platform/crashreport.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

TEST(CrashReport, FatalSignalWritesTheReportAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must see the same temporary folder
    ktest::TempDataDir dir;
    const QString log = dir.file(QStringLiteral("GPFReport.log"));
    EXPECT_EXIT(
        {
            kn::installCrashReporter({log, QStringLiteral("Kestrelon GPF detected"), QStringLiteral("Kestrelon 1.80"),
                                      QStringLiteral("host"), QStringLiteral("user")});
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "Kestrelon GPF detected");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray report = f.readAll();
    EXPECT_TRUE(report.contains("Subject: Kestrelon GPF detected"));
    EXPECT_TRUE(report.contains("Version: Kestrelon 1.80"));
    EXPECT_TRUE(report.contains("Computer: host"));
    EXPECT_TRUE(report.contains("Signal: SIGSEGV"));
    EXPECT_TRUE(report.contains("Backtrace:"));
}
