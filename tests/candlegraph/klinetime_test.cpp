/*
 * Checks how trading sessions are cut into bars and how a clock time or a timestamp finds its bar.
 * A call to init builds the series for a single bar length and the lookups read them, so the tests
 * call it first, and asking for another length gives -1. Bar times are seconds since midnight,
 * while getKlineTime works on full timestamps, for which the fixture fixes the time zone. The
 * expected series come from hand-written lists and from a slow count of every trading second that
 * shares only the parsing of session texts with the class under test.
 */
#include "chartfixture.h"

#include "candlegraph/util/klinetimeutil.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::bj;
using charttest::hm;

namespace {

using Bars = std::vector<std::pair<int, int>>;

// Plain pairs let the expected series be written as nested braces.
Bars pairs(const std::vector<BarTime>& bars)
{
    Bars out;
    for (const auto& b : bars)
        out.push_back({b.openTime, b.closeTime});
    return out;
}

// The rule as stated: every trading second counted one by one.
std::vector<BarTime> secondBySecond(const std::vector<TradePeriod>& sessions, int minutes)
{
    std::vector<BarTime> bars;
    const int length = minutes * 60;
    // The count, the open flag and the bar live outside the session loop, so a bar left unfinished
    // at a break goes on in the next session. With 60 minutes, a bar opened at 10:00 gets 15
    // minutes before a break at 10:15 and, resuming at 10:30, closes at 11:15.
    int n = 0;
    bool open = false;
    BarTime bar;
    int lastEnd = -1;
    for (const auto& s : sessions) {
        const int a = KlineTimeUtil::stringTimeToSeconds(s.startText);
        const int b = KlineTimeUtil::stringTimeToSeconds(s.endText);
        // A session with an unreadable time is left out, and a bar already open carries on in the
        // next one.
        if (a == -1 || b == -1)
            continue;
        std::vector<int> seconds;
        // An end before the start means the session runs past midnight: 21:00 to 01:00 gives 75600
        // to 86399, then 0 to 3599. Equal times also take the second branch and give a full day of
        // 86400 seconds.
        if (a < b) {
            for (int x = a; x < b; ++x)
                seconds.push_back(x);
        } else {
            for (int x = a; x < 86400; ++x)
                seconds.push_back(x);
            for (int x = 0; x < b; ++x)
                seconds.push_back(x);
        }
        for (int x : seconds) {
            if (!open) {
                bar = BarTime{x, -1};
                open = true;
            }
            if (++n % length == 0) {
                // The close is the second after the last one counted, so a bar that fills up at
                // midnight closes at 86400 and not at 0.
                bar.closeTime = x + 1;
                bars.push_back(bar);
                open = false;
            }
        }
        lastEnd = b;
    }
    // Whatever is left when the sessions run out becomes a shorter last bar, closed at the end of
    // the last valid session.
    if (open) {
        bar.closeTime = lastEnd;
        bars.push_back(bar);
    }
    return bars;
}

class KlineTimeTest : public ::testing::Test {
protected:
    // Declared before util, so the zone is already set when util is constructed.
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    KlineTimeUtil util;
};

} // namespace

TEST_F(KlineTimeTest, BarsRunAcrossSessionBreaks)
{
    util.init(60);
    const auto& rb = util.productSeries()[QStringLiteral("rb")].at(BarType::minute).at(60);
    EXPECT_EQ(pairs(rb), (Bars{{75600, 79200}, {79200, 82800}, {32400, 36000}, {36000, 40500}, {40500, 51300},
                               {51300, 54000}}));
    // 10:20 falls in the morning break, yet it belongs to the bar that runs across it.
    EXPECT_EQ(util.getBarTime(hm(10, 20), QStringLiteral("rb2410.SHF"), 60, BarType::minute), (BarTime{36000, 40500}));
    EXPECT_EQ(BarTime(36000, 40500).toString(), QStringLiteral("BarTime(openTime: 36000, closeTime: 40500)"));
    EXPECT_EQ(toString(BarType::minute), QStringLiteral("BarType.minute"));

    // Exchange bars win over the product's: ag on GFEX counts from 09:00, on SHF from 21:00.
    EXPECT_EQ(util.getBarTime(hm(9, 10), QStringLiteral("ag2412.GFEX"), 60, BarType::minute), (BarTime{32400, 36000}));
    // This bar takes 30 minutes from 02:00 at night and its other 30 from 09:00, hence the close
    // at 09:30 (34200).
    EXPECT_EQ(util.getBarTime(hm(9, 10), QStringLiteral("ag2412.SHF"), 60, BarType::minute), (BarTime{7200, 34200}));

    util.init(120);
    EXPECT_EQ(pairs(util.productSeries()[QStringLiteral("au")].at(BarType::minute).at(120)),
              (Bars{{75600, 82800}, {82800, 3600}, {3600, 34200}, {34200, 49500}, {49500, 54000}}));
    util.init(1440);
    // Open and close are equal because the session lasts the full 24 hours.
    EXPECT_EQ(pairs(util.exchangeSeries()[QStringLiteral("BANK")].at(BarType::minute).at(1440)), (Bars{{21600, 21600}}));
    EXPECT_EQ(pairs(util.productSeries()[QStringLiteral("rb")].at(BarType::minute).at(1440)), (Bars{{75600, 54000}}));
}

TEST_F(KlineTimeTest, SeriesMatchTheSecondBySecondCount)
{
    // 7 minutes does not divide the sessions evenly: 345 minutes for rb make 49 bars and a rest of
    // 2. 2880 is longer than any day, so the rest is the only bar.
    for (int minutes : {1, 5, 7, 60, 120, 240, 1440, 2880}) {
        util.init(minutes);
        for (auto it = util.productSessions().cbegin(); it != util.productSessions().cend(); ++it)
            EXPECT_EQ(util.productSeries()[it.key()].at(BarType::minute).at(minutes), secondBySecond(it.value(), minutes))
                << it.key().toStdString() << " " << minutes;
        for (auto it = util.exchangeSessions().cbegin(); it != util.exchangeSessions().cend(); ++it)
            EXPECT_EQ(util.exchangeSeries()[it.key()].at(BarType::minute).at(minutes), secondBySecond(it.value(), minutes))
                << it.key().toStdString() << " " << minutes;
    }
    // Without the counts, empty session tables would let the loops above pass with nothing
    // compared.
    EXPECT_EQ(util.productSessions().size(), 35);
    EXPECT_EQ(util.exchangeSessions().size(), 6);
}

TEST_F(KlineTimeTest, LookupsAuctionsAndTheCloseBar)
{
    util.init(5);
    // A bar of {-1, -1} stands for no bar. Auction times lie before the session opens and map to
    // its first bar, such as 20:57 to 21:00-21:05.
    struct Case { const char* name; int clock; const char* symbol; BarTime bar; };
    const Case cases[] = {
        {"exactly at the day's end", hm(15, 0), "rb2410.SHF", {53700, 54000}},
        {"evening auction", hm(20, 57), "rb2410.SHF", {75600, 75900}},
        {"morning auction", hm(8, 56), "cu2412.SHF", {32400, 32700}},
        {"no auction window there", hm(20, 57), "rb2410.XX", {-1, -1}},
        {"no dot: the product bars", hm(21, 1), "rb2410", {75600, 75900}},
        {"an exchange without that bar: the product bars", hm(21, 1), "rb2410.GFEX", {75600, 75900}},
        {"a break", hm(18, 0), "rb2410.SHF", {-1, -1}},
        {"stock auction", hm(9, 26), "600000.SH", {34200, 34500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util.getBarTime(c.clock, QString::fromLatin1(c.symbol), 5, BarType::minute), c.bar) << c.name;
    EXPECT_EQ(util.getCallMatchTime(hm(9, 29), QStringLiteral("CF")), (CallMatchTime{33900, 34200}));
    // The window runs from 09:25 to 09:30 with its end left out, so 09:30 finds nothing.
    EXPECT_EQ(util.getCallMatchTime(hm(9, 30), QStringLiteral("CF")), (CallMatchTime{-1, -1}));
    EXPECT_EQ(util.getBarTime(hm(21, 1), QStringLiteral("rb2410.SHF"), 60, BarType::minute), (BarTime{-1, -1}))
        << "only the length of the last init";

    EXPECT_EQ(KlineTimeUtil::stringTimeToSeconds(QStringLiteral("09:00:00")), 32400);
    // The last text has the right length and colons, and -1 would pass a plain integer conversion,
    // so the digits themselves have to be checked.
    for (const char* bad : {"9:00:00", "09-00-00", "09:0a:00", "09:00:-1"})
        EXPECT_EQ(KlineTimeUtil::stringTimeToSeconds(QString::fromLatin1(bad)), -1) << bad;

    util.init(0);
    EXPECT_TRUE(util.productSeries().isEmpty());
}

TEST_F(KlineTimeTest, BarClosesRollOverWeekends)
{
    // Close is the expected end of the bar holding time, or -1 in a gap. On Friday at 23:30 the 2
    // h bar ends at 01:00 on Monday the 10th, but at 00:30 on Saturday the same bar still ends
    // that Saturday at 01:00.
    struct Case { const char* name; int minutes; const char* symbol; qint64 time; qint64 close; };
    // 4 June 2024 is a Tuesday.
    const Case cases[] = {
        {"au 2 h, Tuesday night", 120, "au2412.SHF", bj(2024, 6, 4, 23, 30), bj(2024, 6, 5, 1, 0)},
        {"au 2 h, Friday night", 120, "au2412.SHF", bj(2024, 6, 7, 23, 30), bj(2024, 6, 10, 1, 0)},
        {"au 2 h, Saturday after midnight", 120, "au2412.SHF", bj(2024, 6, 8, 0, 30), bj(2024, 6, 8, 1, 0)},
        {"rb 1 h, Saturday morning", 60, "rb2410.SHF", bj(2024, 6, 8, 10, 0), bj(2024, 6, 10, 11, 15)},
        {"rb 1 h, Saturday night gap", 60, "rb2410.SHF", bj(2024, 6, 8, 1, 30), -1},
        {"rb 1 day, Tuesday evening", 1440, "rb2410.SHF", bj(2024, 6, 4, 22, 0), bj(2024, 6, 6, 15, 0)},
        {"rb 1 day, Wednesday morning", 1440, "rb2410.SHF", bj(2024, 6, 5, 10, 0), bj(2024, 6, 5, 15, 0)},
        {"rb 1 day, Wednesday afternoon gap", 1440, "rb2410.SHF", bj(2024, 6, 5, 18, 0), -1},
        {"seconds are cut to the minute", 5, "rb2410.SHF", bj(2024, 6, 4, 9, 4, 59), bj(2024, 6, 4, 9, 5)},
    };
    for (const Case& c : cases) {
        // The cases mix bar lengths and the series hold one at a time, so they are rebuilt per
        // case.
        util.init(c.minutes);
        EXPECT_EQ(util.getKlineTime(c.time, QString::fromLatin1(c.symbol), c.minutes).barCloseTime, c.close) << c.name;
    }
    util.init(60);
    EXPECT_EQ(util.getKlineTime(bj(2024, 6, 4, 10, 0), QStringLiteral("rb2410.SHF"), 5).barCloseTime, -1);
}
