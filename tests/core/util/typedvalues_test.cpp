// What a date, time or number field cannot take, and the words of its message.
#include "core/util/typedvalues.h"

#include "platform/daynumber.h"
#include "platform/picture.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// A fixed day keeps the example in the messages the same whenever the test runs.
const QDate kToday(2024, 3, 15);

TEST(TypedValues, DatesThatDoNotExistOrPrecedeTheCalendarAreRefused)
{
    // The example is today as the picture shows dates in the user's locale.
    const QString example = formatDate(dayNumberFromDate(kToday), u"D17b");
    // The empty text is taken only because the call below passes true as its last argument.
    // 31.02.2027 and 30 Feb 2027 are well formed but name no day, and 1 Mar 1700 is a real day
    // that lies too early.
    const struct {
        QString text;
        bool taken;
    } cases[] = {
        {example, true}, {QStringLiteral(" 15 Mar 2024 "), true}, {QString(), true}, {QStringLiteral("31.02.2027"), false},
        {QStringLiteral("30 Feb 2027"), false}, {QStringLiteral("1 Mar 1700"), false}, {QStringLiteral("abc"), false},
    };
    for (const auto& c : cases) {
        const auto r = dateRefusal(c.text, u"D17b", kToday, true);
        // No value means the text is taken, and value_or turns that into the empty string expected
        // here. A refusal must match the whole message, with the text quoted as typed.
        EXPECT_EQ(r.value_or(QString()), c.taken ? QString() : u'"' + c.text + QStringLiteral("\" is not a date.|Type a date like ") + example + u'.')
            << c.text.toStdString();
    }
    EXPECT_EQ(dateRefusal(QString(), u"D17b", kToday, false).value_or(QString()),
              QStringLiteral("A date is needed here.|Type a date like ") + example + u'.');
}

TEST(TypedValues, TimesPastTheDayAndNumbersOutsideTheirRangeAreRefused)
{
    // A lone "5" is a time, but a sign before or after it is refused.
    const struct {
        const char* text;
        bool taken;
    } times[] = {{"10:21 PM", true}, {"", true}, {"5", true}, {"22:21:00", true}, {" 25:61 ", false},
                 {"-5", false},       {"+5", false}, {"5-", false}, {"-10:30", false}};
    for (const auto& t : times)
        EXPECT_EQ(!timeRefusal(QString::fromLatin1(t.text)), t.taken) << t.text;
    // Unlike the date message, this one quotes the text without its outer blanks.
    EXPECT_EQ(timeRefusal(u" 25:61 ").value_or(QString()),
              QStringLiteral("\"25:61\" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM."));
    EXPECT_EQ(timeRefusal(u"-5").value_or(QString()),
              QStringLiteral("\"-5\" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM."));
    // Both ends of the range belong to it: 65535 is taken and 65536 is not. A comma between
    // thousands is allowed. 99999999999 exceeds 32 bits and must be refused, not wrapped into the
    // range.
    const struct {
        const char* text;
        bool taken;
    } numbers[] = {{"1", true}, {"65,535", true}, {"", true}, {" 25 ", true}, {"0", false},
                   {"-5", false}, {"65536", false}, {"99999999999", false}, {"12abc", false}};
    for (const auto& n : numbers)
        EXPECT_EQ(!wholeNumberRefusal(QString::fromLatin1(n.text), 1, 65535, true), n.taken) << n.text;
    EXPECT_EQ(wholeNumberRefusal(QStringLiteral("-5"), 1, 65535, true).value_or(QString()),
              QStringLiteral("\"-5\" is not a whole number from 1 to 65535."));
    EXPECT_EQ(wholeNumberRefusal(QString(), 0, 14, false).value_or(QString()),
              QStringLiteral("A whole number from 0 to 14 is needed here."));
}

} // namespace
