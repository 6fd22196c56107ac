/*
 * Checks that writeTrace passes a line to the sink only while tracing is on, with the tag and the
 * name in brackets before the text.
 */
#include "platform/trace.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
QStringList g_lines;
void collect(const QString& line) { g_lines << line; }
} // namespace

TEST(Trace, WritesOnlyWhenSwitchedOn)
{
    g_lines.clear();
    kn::setTraceSink(&collect);
    kn::setTraceEnabled(false);
    kn::writeTrace(QStringLiteral("Proc"), QStringLiteral("hidden"));
    kn::setTraceEnabled(true);
    kn::writeTrace(QStringLiteral("AfterMainCodeStatement"), QStringLiteral("Drive Type is 3"));
    kn::setTraceEnabled(false);
    // Reset before the asserts, because a failing ASSERT_EQ leaves the test at once.
    kn::setTraceSink(nullptr);
    ASSERT_EQ(g_lines.size(), 1);
    EXPECT_EQ(g_lines.front(), QStringLiteral("[KND] [AfterMainCodeStatement] Drive Type is 3"));
}
