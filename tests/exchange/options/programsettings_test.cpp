// The program settings pages' rules: number ranges and the load rules for
// stored bad values, the WAV check, the day colours of the sample month and
// the system page's time zone.
#include "exchange/options/programsettings.h"

#include "core/settings/drawerlook.h"
#include "platform/daynumber.h"

#include <gtest/gtest.h>

using namespace kn;

// Each row puts a raw value straight into the settings record and reads it back through
// programNumberShown, so the rules are tested on the way from storage to the page. Setting values
// from the page is covered by the next test.
TEST(ProgramSettings, StoredBadValuesTakeTheLoadRulesThenTheRanges)
{
    struct Case {
        ProgramNumber n;
        // Writes the field directly and not through setProgramNumber, which would bring the value
        // into range before the load rule could see it.
        std::function<void(RegistrySettings&)> store;
        double shown;
    };
    // The rows separate two steps. A load rule can replace a bad value outright: -3 or 0 days to
    // purge shows 120, and mouse wheel 21 shows 1, not the nearest allowed 20. A range only cuts:
    // 5000 days shows 999 and time step 90 shows 60.
    const Case cases[] = {
        {ProgramNumber::DaysToPurge, [](RegistrySettings& r) { r.daysToPurge = -3; }, 120},
        {ProgramNumber::DaysToPurge, [](RegistrySettings& r) { r.daysToPurge = 0; }, 120},
        {ProgramNumber::DaysToPurge, [](RegistrySettings& r) { r.daysToPurge = 5000; }, 999},
        {ProgramNumber::FutureDays, [](RegistrySettings& r) { r.futureDays = 0; }, 1},
        {ProgramNumber::FutureDays, [](RegistrySettings& r) { r.futureDays = 32767; }, 32767},
        {ProgramNumber::MouseWheel, [](RegistrySettings& r) { r.mouseWheel = 21; }, 1},
        {ProgramNumber::MouseWheel, [](RegistrySettings& r) { r.mouseWheel = 0; }, 1},
        {ProgramNumber::MouseWheel, [](RegistrySettings& r) { r.mouseWheel = 20; }, 20},
        {ProgramNumber::SmtpPort, [](RegistrySettings& r) { r.myEmailPort = 0; }, 25},
        {ProgramNumber::SmtpPort, [](RegistrySettings& r) { r.myEmailPort = 65535; }, 65535},
        {ProgramNumber::TimeStep, [](RegistrySettings& r) { r.timeStep = 0; }, 1},
        {ProgramNumber::TimeStep, [](RegistrySettings& r) { r.timeStep = 90; }, 60},
        {ProgramNumber::ExtraLineHeight, [](RegistrySettings& r) { r.extraLineHeight = 12; }, 9},
        {ProgramNumber::ListFontSize, [](RegistrySettings& r) { r.lNoteFontSize = 30; }, 14},
        {ProgramNumber::SunLat, [](RegistrySettings& r) { r.sunLat = QStringLiteral("75.5"); }, 60},
        {ProgramNumber::SunLat, [](RegistrySettings& r) { r.sunLat = QStringLiteral("north"); }, 0},
        {ProgramNumber::SunLong, [](RegistrySettings& r) { r.sunLong = -200; }, -180},
        {ProgramNumber::Utc, [](RegistrySettings& r) { r.utc = 30; }, 24},
        {ProgramNumber::SunOffset, [](RegistrySettings& r) { r.sunOffset = 5; }, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each row keeps one bad value from reaching the next row.
        RegistrySettings r;
        c.store(r);
        // The control's name is added to a failure because several rows share one ProgramNumber
        // and the loop gives no other hint.
        EXPECT_EQ(programNumberShown(c.n, r), c.shown) << programNumberSpec(c.n).control;
    }
}

TEST(ProgramSettings, StoringKeepsValuesInRangeAndTheLatitudeAsText)
{
    RegistrySettings r;
    setProgramNumber(ProgramNumber::DaysToPurge, r, 1000);
    // Setting and showing differ at the low end: -1 is stored as 0 here, while a stored 0 is shown
    // as 1 in the table above.
    setProgramNumber(ProgramNumber::FutureDays, r, -1);
    setProgramNumber(ProgramNumber::SmtpPort, r, 70000);
    setProgramNumber(ProgramNumber::Utc, r, -5.5);
    EXPECT_EQ(r.daysToPurge, 999);
    EXPECT_EQ(r.futureDays, 0);
    EXPECT_EQ(r.myEmailPort, 65535);
    EXPECT_DOUBLE_EQ(r.utc, -5.5);

    // The latitude is kept as text. Setting the number it already holds must leave the text alone,
    // while a new number is written with six decimals, so -33.868 becomes "-33.868000".
    r.sunLat = QStringLiteral("48.8584");
    setProgramNumber(ProgramNumber::SunLat, r, 48.8584);
    EXPECT_EQ(r.sunLat, QStringLiteral("48.8584"));   // unchanged value, unchanged text
    setProgramNumber(ProgramNumber::SunLat, r, -33.868);
    EXPECT_EQ(r.sunLat, QStringLiteral("-33.868000"));

    // Empty text means the default port 25, but a typed 0 is a number below the range and becomes
    // 1.
    EXPECT_EQ(smtpPortFromText(QString()), 25);
    EXPECT_EQ(smtpPortFromText(QStringLiteral("0")), 1);
    EXPECT_EQ(smtpPortFromText(QStringLiteral("587")), 587);
    EXPECT_EQ(smtpPortFromText(QStringLiteral("999999")), 65535);
}

TEST(ProgramSettings, OnlyWavSoundFilesAreTaken)
{
    EXPECT_TRUE(isWavFileName(QStringLiteral("/home/u/ring.wav")));
    // The ending is matched without regard to case, and the blank after it does not count.
    EXPECT_TRUE(isWavFileName(QStringLiteral("./themes/Chime.WAV ")));
    EXPECT_FALSE(isWavFileName(QStringLiteral("song.mp3")));
    // Shorter than the ending itself, so a check that compares the last characters must cope with
    // too little text.
    EXPECT_FALSE(isWavFileName(QStringLiteral("av")));
    // The value in use before the choice: a file of another type falls back to it, whereas a blank
    // choice replaces it with nothing.
    const QString before = QStringLiteral("./themes/bell.wav");
    EXPECT_EQ(acceptedSoundFile(QStringLiteral("tune.ogg"), before), before);
    EXPECT_EQ(acceptedSoundFile(QStringLiteral("/tmp/new.Wav"), before), QStringLiteral("/tmp/new.Wav"));
    EXPECT_EQ(acceptedSoundFile(QStringLiteral("  "), before), QString());   // blank: no sound
}

TEST(ProgramSettings, TheSampleMonthTakesTheDayColours)
{
    RegistrySettings r;
    // The switch is on before the call, so the colours checked below are the defaults and not
    // whatever the record started with.
    r.useDefaultDays = 1;
    applyDefaultDayColours(r);
    // The documented defaults.
    EXPECT_EQ(r.sunColor, 13731708);
    EXPECT_EQ(r.satColor, 13731708);
    EXPECT_EQ(r.monColor, 6166272);
    EXPECT_EQ(r.friColor, 6166272);
    EXPECT_EQ(r.todayColor, 255);
    EXPECT_EQ(r.currentDayColor, 16768477);
    EXPECT_EQ(r.notColor, 11048051);

    // Gives Sunday a colour of its own, so the loop can tell that column 0 reads sunColor.
    r.sunColor = 0x00FF00;
    const auto& days = sampleMonth();
    // An assertion that stops the test, since the fixed indexes and back() below rely on six full
    // weeks of seven days.
    ASSERT_EQ(days.size(), 42u);
    EXPECT_EQ(sampleMonthCaption(), QStringLiteral("August 10, 2007"));
    // 1 August 2007 was a Wednesday: the grid starts on Sunday 29 July.
    EXPECT_EQ(days[0].day, 29);
    EXPECT_FALSE(days[0].inMonth);
    // Cells 0 to 2 are 29, 30 and 31 July, so index 3 is the first day in the month.
    EXPECT_EQ(days[3].day, 1);
    EXPECT_TRUE(days[3].inMonth);
    int todays = 0;
    for (const SampleDay& d : days) {
        // Today is tested first because 10 August is also an ordinary Friday of the month; its own
        // colour has to win over the weekday's.
        if (d.today) {
            ++todays;
            EXPECT_EQ(d.day, 10);
            EXPECT_EQ(d.column, 5);   // a Friday
            EXPECT_EQ(sampleDayColour(r, d), r.todayColor);
        } else if (!d.inMonth) {
            EXPECT_EQ(sampleDayColour(r, d), r.notColor);
        } else if (d.column == 0) {
            EXPECT_EQ(sampleDayColour(r, d), 0x00FF00);
        } else {
            EXPECT_EQ(sampleDayColour(r, d), weekdayColour(r, d.column));
        }
    }
    EXPECT_EQ(todays, 1);
    // Three July days, 31 August days and 8 September days fill the 42 cells.
    EXPECT_EQ(days.back().day, 8);   // Saturday 8 September
}

TEST(ProgramSettings, TheSystemTimeZoneCountsAcrossMidnight)
{
    // The zone is local time minus GMT with the dates counted in. 01:00 on the 14th against 19:30
    // on the 13th is 5.5 hours, not -18.5.
    struct Case {
        QDate localDate;
        QTime localTime;
        QDate gmtDate;
        QTime gmtTime;
        double zone;
    };
    // Two neighbouring days are enough to put midnight on either side of Greenwich.
    const QDate d13(2024, 3, 13), d14(2024, 3, 14);
    const Case cases[] = {
        {d13, QTime(9, 0), d13, QTime(9, 0), 0},
        {d14, QTime(1, 0), d13, QTime(19, 30), 5.5},     // east of Greenwich, past midnight
        {d13, QTime(19, 0), d14, QTime(0, 0), -5},       // west, GMT already tomorrow
        {d13, QTime(10, 0), d13, QTime(0, 15), 9.8},     // rounded to a tenth
    };
    for (const Case& c : cases) {
        // In the last row 10:00 minus 0:15 is 9.75 hours, which is expected as 9.8.
        const SunPageValues v = sunPageValues(c.localDate, c.localTime, c.gmtDate, c.gmtTime);
        EXPECT_DOUBLE_EQ(v.zoneHours, c.zone) << c.localTime.toString().toStdString();
        EXPECT_EQ(v.localDate, dayNumberFromDate(c.localDate));
        EXPECT_EQ(v.gmtDate, dayNumberFromDate(c.gmtDate));
    }
}
