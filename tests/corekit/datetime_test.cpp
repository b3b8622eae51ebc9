/*
 * Checks conversions between Beijing wall-clock text, UTC instants and local display. Beijing is a
 * fixed UTC+8 here, so the result of parsing must not depend on the machine's zone. The tests
 * therefore switch the process's time zone for their own scope, and pin the clock where the
 * current time matters.
 */
#include "corekit/datetimeutil.h"
#include "corekit/timezonedata.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace corekit;
using corekit_test::ScopedClock;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

struct BeijingCase {
    const char* name;
    const char* text;
    QDateTime expected;
};
void PrintTo(const BeijingCase& c, std::ostream* os) { *os << c.name; }

class BeiJingTimeToUtcTest : public ::testing::TestWithParam<BeijingCase> {};

// Each text is converted under three local zones, ahead of, behind and equal to UTC, and must give
// one instant.
TEST_P(BeiJingTimeToUtcTest, ConvertsTheWallClockWhateverTheLocalZone)
{
    for (const char* tz : {"Asia/Shanghai", "America/New_York", "UTC"}) {
        testkit::ScopedTimeZone zone(tz);
        const QDateTime got = TimeZoneData::beiJingTimeToUtc(QString::fromLatin1(GetParam().text));
        EXPECT_EQ(got, GetParam().expected) << tz << " " << got.toString(Qt::ISODateWithMs).toStdString();
        // QDateTime equality compares instants, so a local-time result would pass the check above;
        // the spec needs its own.
        EXPECT_EQ(got.timeSpec(), Qt::UTC);
    }
}

// Eight hours come off the text: 05:00 on 1 March 2024 is 21:00 on the day before, 29 February in
// a leap year. A fraction of .750 is cut, not rounded.
INSTANTIATE_TEST_SUITE_P(
    BeijingTime, BeiJingTimeToUtcTest,
    ::testing::Values(BeijingCase{"Plain", "2024-03-01 08:00:00", utc(2024, 3, 1, 0, 0, 0)},
                      BeijingCase{"AcrossLeapDay", "2024-03-01 05:00:00", utc(2024, 2, 29, 21, 0, 0)},
                      BeijingCase{"MillisecondsDropped", "2024-03-01 08:00:00.750", utc(2024, 3, 1, 0, 0, 0)},
                      BeijingCase{"IsoWithT", "2024-01-01T03:30:00", utc(2023, 12, 31, 19, 30, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The last text has the right shape but impossible values, and falls back to the clock like the
// others.
TEST(BeijingTime, UnparsableTextGivesTheCurrentUtcTime)
{
    ScopedClock clock(utc(2024, 5, 6, 7, 8, 9).toLocalTime());
    for (const char* text : {"", "yesterday", "2024-13-45 99:00:00"})
        EXPECT_EQ(TimeZoneData::beiJingTimeToUtc(QString::fromLatin1(text)), utc(2024, 5, 6, 7, 8, 9)) << text;
}

TEST(BeijingTime, DisplayOffsetAndFormatting)
{
    testkit::ScopedTimeZone zone("America/New_York");
    TimeZoneData data;
    const qint64 secs = utc(2024, 3, 1, 0, 30, 15).toSecsSinceEpoch();
    EXPECT_EQ(data.getTimeZone(secs), utc(2024, 3, 1, 0, 30, 15)) << "offset 0 before updateTimeZone";
    data.updateTimeZone();
    // 28800 seconds is 8 hours. From then on getTimeZone returns a shifted time still marked as
    // UTC: 00:30:15 reads 08:30:15, whatever the local zone.
    EXPECT_EQ(data.displayOffset(), 28800);
    EXPECT_EQ(data.formatTime(utc(2024, 3, 1, 0, 30, 15, 999)), QStringLiteral("08:30:15"));
    EXPECT_EQ(data.getTimeZone(secs), utc(2024, 3, 1, 8, 30, 15));
    EXPECT_EQ(TimeZoneData::vtUtcTimeZone[0], -10);
    EXPECT_EQ(TimeZoneData::vtUtcTimeZone[62], 5.75);
    EXPECT_EQ(TimeZoneData::vtUtcTimeZone[82], 12.75);
}

struct ZoneCase {
    const char* name;
    const char* tz;
    qint64 differenceMs;
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class TimeZoneDifferenceTest : public ::testing::TestWithParam<ZoneCase> {};

// For Kolkata, 5.5 - 8 is -2.5 hours, or -9000000 ms. West of Beijing the result is negative.
TEST_P(TimeZoneDifferenceTest, IsTheLocalOffsetMinusEightHours)
{
    testkit::ScopedTimeZone zone(GetParam().tz);
    ScopedClock clock(QDateTime::fromMSecsSinceEpoch(utc(2024, 1, 15, 12, 0, 0).toMSecsSinceEpoch()));
    EXPECT_EQ(DateTimeUtil::timeZoneDifference(), GetParam().differenceMs);
    // The same instant for a Beijing text on every machine.
    EXPECT_EQ(DateTimeUtil::formatToMs(QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("2024-03-01 08:00:00")),
              utc(2024, 3, 1, 0, 0, 0).toMSecsSinceEpoch());
}

// Etc zone names have their sign reversed, so Etc/GMT-2 is two hours ahead of UTC.
INSTANTIATE_TEST_SUITE_P(BeijingTime, TimeZoneDifferenceTest,
                         ::testing::Values(ZoneCase{"Beijing", "Asia/Shanghai", 0},
                                           ZoneCase{"UtcPlus2", "Etc/GMT-2", -21600000},
                                           ZoneCase{"Kolkata", "Asia/Kolkata", -9000000},
                                           ZoneCase{"Utc", "UTC", -28800000}),
                         [](const auto& info) { return std::string(info.param.name); });

// 9:30 in Beijing is 01:30 UTC and 02:30 at UTC+1. An instant of -1 means none was given, so the
// text is used. With neither, or with a blank or unparsable text or a blank pattern, the result is
// empty.
TEST(DateTimeUtil, FormatToStrFromTextOrInstant)
{
    testkit::ScopedTimeZone zone("Etc/GMT-1"); // UTC+1
    const QString out = QStringLiteral("HH:mm");
    EXPECT_EQ(DateTimeUtil::formatToStr(out, QStringLiteral("H:mm"), -1, QStringLiteral("9:30")), QStringLiteral("02:30"));
    EXPECT_EQ(DateTimeUtil::formatToStr(QStringLiteral("yyyy-MM-dd HH:mm"), {}, utc(2024, 3, 1, 0, 0, 0).toMSecsSinceEpoch()),
              QStringLiteral("2024-03-01 01:00"));
    EXPECT_EQ(DateTimeUtil::formatToStr(out), QString());
    EXPECT_EQ(DateTimeUtil::formatToStr(out, QStringLiteral("yyyy-MM-dd HH:mm:ss"), -1, QStringLiteral("  ")), QString());
    EXPECT_EQ(DateTimeUtil::formatToStr(out, QStringLiteral(" "), -1, QStringLiteral("9:30")), QString());
    EXPECT_EQ(DateTimeUtil::formatToStr(out, QStringLiteral("yyyy-MM-dd HH:mm:ss"), -1, QStringLiteral("not a time")), QString());
}

TEST(DateTimeUtil, CurrentTimeFollowsTheClock)
{
    ScopedClock clock(utc(2024, 3, 1, 0, 0, 0));
    EXPECT_EQ(DateTimeUtil::currentTimeMillis(), utc(2024, 3, 1, 0, 0, 0).toMSecsSinceEpoch());
}

} // namespace
