/*
 * Tests the CSV reader and the trading-time rules without a network. Session texts are parsed into
 * per-market lists of clock times, summer-time rules decide which seasonal sessions are in force,
 * and from both come the answers about trading moments, the opening of the trading day and the
 * start of a bar. Most tests fill the tables by hand with parseTime or parseOcTime, the others
 * load the shipped ones with init. Times are Unix seconds, session clocks are seconds since
 * midnight, and 0 stands for no answer.
 */
#include "chartfixture.h"

#include "candlegraph/util/csvreader.h"
#include "candlegraph/util/tradetimeutil.h"

#include "corekit/sputil.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace candlegraph;
using charttest::bj;
using charttest::hm;
using charttest::RecordedErrors;

namespace {

// Reduces sessions to start and end so that whole lists can be compared; the seasonal flags are
// lost and need checks of their own.
std::vector<std::pair<qint64, qint64>> spans(const std::vector<TimePeriod>& list)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const auto& p : list)
        out.push_back({p.startTime, p.endTime});
    return out;
}

// Dates and weekdays follow the machine; session clocks are Beijing seconds.
class TradeTimeTest : public ::testing::Test {
protected:
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    TradeTimeUtil util;
};

} // namespace

TEST(CsvReader, QuotesNumbersAndLineEnds)
{
    // The blank line makes no row, so three rows come out of four lines. In the second row a comma
    // inside quotes does not split the field, and a doubled quote stands for one.
    const auto rows = parseCsv(QStringLiteral("a,b\r\n007,\"0 7\",1.50,\"x,\"\"y\"\"\"\n\nlast"));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[1].size(), 4u);
    EXPECT_TRUE(rows[1][0].isInteger());
    EXPECT_EQ(rows[1][0].asText(), QStringLiteral("7")) << "leading zeros are lost";
    EXPECT_TRUE(rows[1][1].isText());
    EXPECT_EQ(rows[1][2].asText(), QStringLiteral("1.5"));
    EXPECT_EQ(rows[1][3].text, QStringLiteral("x,\"y\""));
    EXPECT_EQ(rows[0][1].text, QStringLiteral("b")) << "the carriage return is dropped";
    EXPECT_EQ(rows[2][0].text, QStringLiteral("last"));
}

TEST_F(TradeTimeTest, SessionsTextsAndTheirOrders)
{
    // The same text goes through both parsers. parseTime moves the night session to the front and
    // sorts the day sessions, because a trading day begins the evening before; parseOcTime keeps
    // the order of the text.
    util.parseTime(QStringLiteral("13:30-15:00|21:00-23:00|09:00-10:15"), QStringLiteral("K"));
    util.parseOcTime(QStringLiteral("13:30-15:00|21:00-23:00|09:00-10:15"), QStringLiteral("K"));
    using S = std::vector<std::pair<qint64, qint64>>;
    EXPECT_EQ(spans(util.timeData()[QStringLiteral("K")]),
              (S{{hm(21, 0), hm(23, 0)}, {hm(9, 0), hm(10, 15)}, {hm(13, 30), hm(15, 0)}}));
    EXPECT_EQ(spans(util.ocTimeData()[QStringLiteral("K")]),
              (S{{hm(13, 30), hm(15, 0)}, {hm(21, 0), hm(23, 0)}, {hm(9, 0), hm(10, 15)}}));

    struct Case { const char* text; S stored; };
    // A piece that cannot be read ends the parsing: what came before it stays and what follows is
    // not reached, so "10:30" also costs the 13:30 session. A third time in a piece does no harm
    // if it is readable, as 12:00 is, but "xx" spoils its piece. Spaces are ignored.
    for (const Case& c : {Case{"09:00-10:15|10:30|13:30-15:00", {{hm(9, 0), hm(10, 15)}}},
                          Case{" 09 : 00 - 10:15 |x-11:00", {{hm(9, 0), hm(10, 15)}}},
                          Case{"09:00-10:15-xx", {}},
                          Case{"09:00-10:15-12:00|13:00-14:00", {{hm(9, 0), hm(10, 15)}, {hm(13, 0), hm(14, 0)}}},
                          Case{"-10:00", {}},
                          Case{"9:1:2:3-10:00", {}}}) {
        TradeTimeUtil fresh;
        fresh.parseOcTime(QString::fromLatin1(c.text), QStringLiteral("K"));
        EXPECT_EQ(spans(fresh.ocTimeData()[QStringLiteral("K")]), c.stored) << c.text;
    }

    TradeTimeUtil seasons;
    // The DST prefix marks a summer session and X a winter one; without a prefix the session holds
    // all year.
    seasons.parseOcTime(QStringLiteral("DST:21:30-DST:04:00|X:22:30-X:05:00|09:00-10:00"), QStringLiteral("K"));
    const auto& list = seasons.ocTimeData()[QStringLiteral("K")];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].isSeasonal && list[0].isDst);
    EXPECT_TRUE(list[1].isSeasonal && !list[1].isDst);
    EXPECT_FALSE(list[2].isSeasonal);
    // 21:30 is 21.5 * 3600 = 77400 and 04:00 is 14400. An end smaller than the start means that
    // the session runs over midnight.
    EXPECT_EQ(list[0].toString(), QStringLiteral("TimePeriod{startTime: 77400, endTime: 14400}"));
}

TEST_F(TradeTimeTest, ShippedTablesAndTheSeasonFilter)
{
    util.init();
    EXPECT_TRUE(util.dstConf().contains(QStringLiteral("GOODS")));
    EXPECT_EQ(util.futuConf()[QStringLiteral("au")].contractCode, QStringLiteral("au2412"));
    EXPECT_TRUE(util.timeData().contains(QStringLiteral("SHF.au")));
    EXPECT_TRUE(util.timeData().contains(QStringLiteral("Gold.CBF")));

    // The key names the market first and then the beginning of the code, so this entry serves
    // TSLA.GOODS, while XAUUSD.GOODS keeps its shipped sessions. It comes after init because the
    // season filter needs the summer-time rules.
    util.parseTime(QStringLiteral("DST:21:30-DST:04:00|X:22:30-X:05:00|09:00-10:00"), QStringLiteral("GOODS.TS"));
    using S = std::vector<std::pair<qint64, qint64>>;
    const qint64 summer = bj(2024, 6, 4, 12, 0);
    const qint64 winter = bj(2024, 1, 9, 12, 0);
    EXPECT_EQ(spans(util.getTimePeriods(QStringLiteral("TSLA.GOODS"), summer)),
              (S{{hm(21, 30), hm(4, 0)}, {hm(9, 0), hm(10, 0)}}));
    EXPECT_EQ(spans(util.getTimePeriods(QStringLiteral("TSLA.GOODS"), winter)),
              (S{{hm(22, 30), hm(5, 0)}, {hm(9, 0), hm(10, 0)}}));
    // The winter session is the summer one moved an hour later, 07:00-06:00 instead of
    // 06:00-05:00.
    EXPECT_EQ(spans(util.getTimePeriods(QStringLiteral("XAUUSD.GOODS"), summer)), (S{{hm(6, 0), hm(5, 0)}}));
    EXPECT_EQ(spans(util.getTimePeriods(QStringLiteral("XAUUSD.GOODS"), winter)), (S{{hm(7, 0), hm(6, 0)}}));
    EXPECT_TRUE(util.getTimePeriods(QStringLiteral("X.NOWHERE"), summer).empty());
}

TEST_F(TradeTimeTest, RepeatedStartUpsGiveTheSameTables)
{
    util.init();
    const auto first = spans(util.getOpenCloseTimePeriods(QStringLiteral("rb2410.DCE"), bj(2024, 6, 4, 10, 0)));
    ASSERT_EQ(first.size(), 4u) << "the futures sessions of rb";
    // This has to be a copy: a reference would follow the table through the next two calls and be
    // compared with itself.
    const auto dataBefore = util.ocTimeData();
    util.init();
    util.init();
    // A start-up that appended to the lists would show here as eight sessions instead of four.
    EXPECT_EQ(spans(util.getOpenCloseTimePeriods(QStringLiteral("rb2410.DCE"), bj(2024, 6, 4, 10, 0))), first);
    EXPECT_EQ(util.ocTimeData().size(), dataBefore.size());
    for (auto it = dataBefore.cbegin(); it != dataBefore.cend(); ++it)
        EXPECT_EQ(util.ocTimeData()[it.key()], it.value()) << it.key().toStdString();
}

TEST_F(TradeTimeTest, FuturesLetters)
{
    util.init();
    struct Case { const char* symbol; const char* letters; };
    // The contract month plays no part, so CL2412 and CL2501 give the same letters. Three digits
    // are enough for CZC but not for NYMEX, and a code without digits or a symbol with a second
    // dot gives nothing.
    for (const Case& c : {Case{"CL2412.NYMEX", "CL"}, Case{"CL2501.NYMEX", "CL"}, Case{"CL241.NYMEX", ""},
                          Case{"IF.CF", ""}, Case{"rb2410.DCE.X", ""}, Case{"SR401.CZC", "SR"}, Case{"zz2401.X", ""}})
        EXPECT_EQ(util.extraFutuLetters(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.letters)) << c.symbol;
}

TEST(DaylightSavingTime, RuleEdgesAndMendedShapes)
{
    // The fields are the standard offset in hours, then month, week, weekday (0 is Sunday) and
    // hour of the start, and the same four for the end. Both hours are read in standard time:
    // 02:00 at -5 is 07:00 UTC.
    const DstConf newYork{-5, 3, 2, 0, 2, 11, 1, 0, 2};
    const DstConf london{0, 3, 5, 0, 1, 10, 5, 0, 1};
    const DstConf sydney{10, 10, 1, 0, 2, 4, 1, 0, 3};
    auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
    };
    struct Case { const char* name; DstConf rule; qint64 time; bool summer; };
    // Both edges belong to the season, so it ends one second after the end itself. For Sydney,
    // 02:00 on Sunday 6 October at +10 is 16:00 UTC on Saturday 5 October, and the season is
    // whatever does not lie between the April end and the October start.
    const Case cases[] = {
        // Second Sunday of March and first Sunday of November 2024, 02:00 New York standard time.
        {"before the start", newYork, utc(2024, 3, 10, 6, 59, 59), false},
        {"the start itself", newYork, utc(2024, 3, 10, 7, 0), true},
        {"the end itself", newYork, utc(2024, 11, 3, 7, 0), true},
        {"after the end", newYork, utc(2024, 11, 3, 7, 0, 1), false},
        {"January", newYork, utc(2024, 1, 15, 12, 0), false},
        // Week 5 is the month's last Sunday: 27 October 2024 (October has four Sundays).
        {"last Sunday of October, before", london, utc(2024, 10, 27, 0, 59), true},
        {"last Sunday of October, after", london, utc(2024, 10, 27, 1, 1), false},
        {"days after the last Sunday", london, utc(2024, 10, 30, 12, 0), false},
        {"last Sunday of March 2024", london, utc(2024, 3, 31, 1, 0), true},
        {"the day before", london, utc(2024, 3, 30, 12, 0), false},
        // A season across the new year.
        {"southern January", sydney, utc(2024, 1, 15, 0, 0), true},
        {"southern June", sydney, utc(2024, 6, 15, 0, 0), false},
        {"southern December", sydney, utc(2024, 12, 15, 0, 0), true},
        {"southern start", sydney, utc(2024, 10, 5, 16, 0), true},
        {"southern before the start", sydney, utc(2024, 10, 5, 15, 59), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TradeTimeUtil::daylightSavingTime(c.time, c.rule), c.summer) << c.name;
    // The season of the last year asked is kept: asked again, backwards, with another rule
    // or another year between, every answer stays the same.
    const DstConf other{-5, 4, 1, 0, 2, 9, 1, 0, 2};
    // Each round disturbs the kept season in another way. Adding 366 days moves every case into
    // 2025, and the other rule differs from all three above, so a memo that forgot to compare the
    // year or the rule would give itself away.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        EXPECT_EQ(TradeTimeUtil::daylightSavingTime(it->time, it->rule), it->summer) << "backwards " << it->name;
        (void)TradeTimeUtil::daylightSavingTime(it->time + 366 * 86400, it->rule);
        EXPECT_EQ(TradeTimeUtil::daylightSavingTime(it->time, it->rule), it->summer) << "after next year " << it->name;
        (void)TradeTimeUtil::daylightSavingTime(it->time, other);
        EXPECT_EQ(TradeTimeUtil::daylightSavingTime(it->time, it->rule), it->summer) << "after a rule " << it->name;
    }
    // Across the year's end, second by second, with the southern season running over it.
    const qint64 newYear = utc(2025, 1, 1, 0, 0) - 10 * 3600;
    for (qint64 t = newYear - 2; t <= newYear + 2; ++t)
        EXPECT_TRUE(TradeTimeUtil::daylightSavingTime(t, sydney)) << t;
    EXPECT_FALSE(TradeTimeUtil::daylightSavingTime(newYear - 3600, newYork));
}

TEST_F(TradeTimeTest, TradingMomentsOfTheFixedSymbols)
{
    // Neither init nor a parser runs here, so the tables are empty and these answers come from
    // rules fixed in the code.
    struct Case { const char* symbol; qint64 time; bool trading; };
    // 3 June 2024 is a Monday.
    const Case cases[] = {
        {"X.RCT", bj(2024, 6, 9, 3, 0), true},
        {"EURUSD.FX$", bj(2024, 6, 9, 3, 0), true},
        {"USOIL.GOODS", bj(2024, 6, 3, 6, 59), false},
        {"USOIL.GOODS", bj(2024, 6, 3, 7, 0), true},
        {"NGAS.GOODS", bj(2024, 6, 4, 6, 55), false},
        {"NGAS.GOODS", bj(2024, 6, 5, 6, 50), true},
        {"COPPER.GOODS", bj(2024, 6, 6, 6, 55), true},
        {"COPPER.GOODS", bj(2024, 6, 8, 6, 50), true},
        {"COPPER.GOODS", bj(2024, 6, 8, 6, 51), false},
        {"COPPER.GOODS", bj(2024, 6, 9, 12, 0), false},
        {"X.ABC", bj(2024, 6, 3, 7, 59), false},
        {"X.ABC", bj(2024, 6, 3, 8, 0), true},
        {"X.ABC", bj(2024, 6, 8, 4, 0), true},
        {"X.ABC", bj(2024, 6, 8, 4, 1), false},
        {"X.ABC", bj(2024, 6, 9, 12, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util.isInFirstTradePeriod(QString::fromLatin1(c.symbol), c.time), c.trading)
            << c.symbol << " " << QDateTime::fromSecsSinceEpoch(c.time).toString().toStdString();
}

TEST_F(TradeTimeTest, WhenTheTradingDayOpened)
{
    util.parseTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
    util.parseTime(QStringLiteral("09:30-11:30|13:00-15:00"), QStringLiteral("SH"));
    // An end before the start makes one session of 23 hours over midnight.
    util.parseTime(QStringLiteral("06:00-05:00"), QStringLiteral("BANKX"));
    struct Case { const char* name; const char* symbol; qint64 time; qint64 open; };
    // With a night session the day opens the evening before, so Tuesday 14:00 belongs to Monday
    // 21:00, but Tuesday 22:00 already to the next trading day. After the close or at the weekend
    // the last opening counts. On Monday at 04:00 the BANKX week has not begun, so the answer goes
    // back to Friday 31 May.
    const Case cases[] = {
        {"Tuesday afternoon", "rb2410.SHF", bj(2024, 6, 4, 14, 0), bj(2024, 6, 3, 21, 0)},
        {"Tuesday evening", "rb2410.SHF", bj(2024, 6, 4, 22, 0), bj(2024, 6, 4, 21, 0)},
        {"Monday morning", "rb2410.SHF", bj(2024, 6, 3, 10, 0), bj(2024, 6, 2, 21, 0)},
        {"in a session", "600000.SH", bj(2024, 6, 4, 10, 0), bj(2024, 6, 4, 9, 30)},
        {"after the close", "600000.SH", bj(2024, 6, 4, 20, 0), bj(2024, 6, 4, 9, 30)},
        {"Saturday", "600000.SH", bj(2024, 6, 8, 12, 0), bj(2024, 6, 7, 9, 30)},
        {"over midnight, after the open", "X.BANKX", bj(2024, 6, 4, 7, 0), bj(2024, 6, 4, 6, 0)},
        {"over midnight, before the close", "X.BANKX", bj(2024, 6, 4, 4, 0), bj(2024, 6, 3, 6, 0)},
        {"Monday before the week's open", "X.BANKX", bj(2024, 6, 3, 4, 0), bj(2024, 5, 31, 6, 0)},
        {"no table", "X.NOWHERE", bj(2024, 6, 4, 10, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util.preFirstOpenTime(QString::fromLatin1(c.symbol), c.time), c.open) << c.name;
}

TEST_F(TradeTimeTest, BarStartsFromTheDayOpen)
{
    util.parseTime(QStringLiteral("09:30-11:30|13:00-15:00"), QStringLiteral("SH"));
    const qint64 t = bj(2024, 6, 4, 10, 7, 30);
    struct Case { int minutes; qint64 start; };
    // Bars are counted from the 09:30 open, not from midnight. 10:07:30 is 37.5 minutes in, so
    // seven full bars of 5 minutes have passed and the bar starts 35 minutes after the open, at
    // 10:05. Lengths of 90 and 120 are still in their first bar. Zero, negative and oversized
    // lengths give 0.
    for (const Case& c : {Case{5, bj(2024, 6, 4, 10, 5)}, Case{1, bj(2024, 6, 4, 10, 7)},
                          Case{120, bj(2024, 6, 4, 9, 30)}, Case{90, bj(2024, 6, 4, 9, 30)}, Case{0, 0},
                          Case{86400, 0}, Case{-5, 0}})
        EXPECT_EQ(util.getKlineTime(QStringLiteral("600000.SH"), t, c.minutes), c.start) << c.minutes;
    EXPECT_EQ(util.getKlineTime(QStringLiteral("X.NOWHERE"), t, 5), 0);

    // Only a summer session and no summer rule: 500 hours back without a trading moment,
    // and no session in force there either.
    util.parseTime(QStringLiteral("DST:09:00-DST:10:00"), QStringLiteral("NEVER.X"));
    EXPECT_EQ(util.preFirstOpenTime(QStringLiteral("NEVER.X"), bj(2024, 6, 9, 12, 0)), 0);
    EXPECT_EQ(util.getKlineTime(QStringLiteral("NEVER.X"), bj(2024, 6, 9, 12, 0), 5), 0);
}

// A run's memo of day opens must answer as each lone question does, whatever order the
// questions come in: across weekends, over a summer-time change with seasonal sessions over
// midnight, and where the step back gives up after 500 hours.
TEST_F(TradeTimeTest, DayOpensThroughAMemoAnswerAsLoneQuestions)
{
    util.parseTime(QStringLiteral("09:30-11:30|13:00-15:00"), QStringLiteral("SH"));
    util.parseTime(QStringLiteral("DST:06:00-DST:05:00|X:07:00-X:06:00"), QStringLiteral("GOODS"));
    util.parseTime(QStringLiteral("DST:06:00-DST:05:00"), QStringLiteral("FFE")); // summer only
    util.parseTime(QStringLiteral("09:00-09:20|13:00-13:10|21:00-21:05"), QStringLiteral("SHORT"));
    util.init(); // the shipped summer-time rules; the sessions above stay the only ones
    // Without a rule for FFE its summer-only sessions would never be in force, and the case that
    // has to reach the summer could not.
    ASSERT_TRUE(util.dstConf().contains(QStringLiteral("FFE")));
    // The step is in seconds: 16 days at 7 minutes make 3292 moments. The extra 13 seconds let the
    // times drift across the minute.
    struct Case { const char* symbol; qint64 from; int days; int step; };
    const Case cases[] = {
        {"600000.SH", bj(2025, 3, 3, 0, 0), 16, 7 * 60},
        {"XAUUSD.GOODS", bj(2025, 3, 1, 0, 0), 16, 7 * 60}, // the season begins on 9 March
        {"XAUUSD.GOODS", bj(2025, 3, 7, 0, 0), 4, 60},      // every minute: one slot each
        {"X.FFE", bj(2025, 11, 20, 0, 0), 4, 60},            // winter: 500 hours back reach summer, then not
        {"600000.SH", bj(2025, 3, 3, 0, 0), 3, 7 * 60 + 13}, // seconds off the minute share slots
        {"X.SHORT", bj(2025, 3, 3, 0, 0), 10, 7 * 60 + 13},  // sessions shorter than the hour steps
    };
    for (const Case& c : cases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        // The tables are looked up once for the symbol; the static overloads below then work from
        // this result and the memo alone.
        const TradeTimeUtil::SymbolSessions sessions = util.sessionsOf(symbol);
        ASSERT_NE(sessions.timeList, nullptr) << c.symbol;
        std::vector<qint64> times;
        for (qint64 t = c.from; t < c.from + qint64(c.days) * 86400; t += c.step)
            times.push_back(t);
        // Newest first as a history is walked, then shuffled.
        std::reverse(times.begin(), times.end());
        for (const bool shuffled : {false, true}) {
            // The fixed seed gives the same shuffle on every run, so a failure can be repeated.
            if (shuffled)
                std::shuffle(times.begin(), times.end(), std::mt19937(11));
            // Each order gets a new memo, or the shuffled round would find the answers left by the
            // first.
            TradeTimeUtil::OpenMemo memo;
            int capped = 0;
            for (const qint64 t : times) {
                const qint64 lone = util.preFirstOpenTime(symbol, t);
                // A lone answer of 0 means that the step back gave up.
                capped += lone == 0;
                ASSERT_EQ(TradeTimeUtil::preFirstOpenTime(sessions, t, &memo), lone)
                    << c.symbol << " " << QDateTime::fromSecsSinceEpoch(t).toString().toStdString();
                // The bar start goes through the same memo, so both uses have to agree on what it
                // holds.
                ASSERT_EQ(TradeTimeUtil::getKlineTime(sessions, t, 5, &memo), util.getKlineTime(symbol, t, 5)) << c.symbol;
            }
            // 500 hours are 20 days and 20 hours: from midnight of 20 November the search gets
            // back to 30 October, 04:00, and later moments reach less far. Both outcomes must
            // occur, or the case would not test the limit.
            if (QByteArray(c.symbol) == "X.FFE") {
                EXPECT_GT(capped, 0) << "some moments are past the 500 hours";
                EXPECT_LT(capped, int(times.size())) << "some reach the summer";
            }
        }
    }
}

TEST_F(TradeTimeTest, TodaysOpenAndCloseOnLocalDates)
{
    // The first start and the last end make the pair, so the order of this text matters: 21:00
    // falls on the evening before and 15:00 on the day asked about.
    util.parseOcTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
    const TimePeriod oc = util.getOpenCloseTime(QStringLiteral("rb2410.SHF"), bj(2024, 6, 4, 10, 0));
    EXPECT_EQ(oc.startTime, bj(2024, 6, 3, 21, 0));
    EXPECT_EQ(oc.endTime, bj(2024, 6, 4, 15, 0));
    const TimePeriod none = util.getOpenCloseTime(QStringLiteral("X.NOWHERE"), bj(2024, 6, 4, 10, 0));
    EXPECT_EQ(none.startTime, 0);
    EXPECT_EQ(none.endTime, 0);

    // On a machine in another zone the clock times land on that zone's dates.
    testkit::ScopedTimeZone utcZone("UTC");
    const TimePeriod utc = util.getOpenCloseTime(QStringLiteral("rb2410.SHF"), bj(2024, 6, 4, 10, 0));
    EXPECT_EQ(utc.startTime, QDateTime(QDate(2024, 6, 3), QTime(21, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(utc.endTime, QDateTime(QDate(2024, 6, 4), QTime(15, 0), Qt::UTC).toSecsSinceEpoch());
}

TEST_F(TradeTimeTest, AFailingRuleRowStopsTheStartUp)
{
    testkit::ScopedTestDirs dirs;
    corekit::SpUtil prefs(dirs.supportDir());
    util.setPreferences(&prefs);
    // A rule row needs its key and nine numbers. BAD has only two, so reading stops there: GOODS
    // before it is kept and LME after it is not reached.
    ASSERT_TRUE(prefs.setString(QStringLiteral("spDstRule"),
                                QStringLiteral("key,a,b,c,d,e,f,g,h,i\nGOODS,-5,3,2,0,2,11,1,0,2\nBAD,-5,3\nLME,0,3,5,0,1,10,5,0,1\n")));
    RecordedErrors errors;
    util.init();
    EXPECT_TRUE(util.dstConf().contains(QStringLiteral("GOODS")));
    EXPECT_FALSE(util.dstConf().contains(QStringLiteral("LME")));
    // The start-up loads the futures table, the rules and the sessions in this order, so a failure
    // in the rules leaves only the sessions empty.
    EXPECT_TRUE(util.timeData().isEmpty()) << "the session table waits for the next start";
    EXPECT_FALSE(util.futuConf().isEmpty()) << "the futures table came first";
    EXPECT_EQ(errors.records.size(), 1u);

    // A stored copy of another kind reads as the asset text.
    TradeTimeUtil other;
    // A separate directory keeps the broken rule row above out of this start-up.
    corekit::SpUtil prefs2(dirs.root());
    ASSERT_TRUE(prefs2.setInt(QStringLiteral("spTradeTime"), 5));
    other.setPreferences(&prefs2);
    other.init();
    EXPECT_TRUE(other.timeData().contains(QStringLiteral("SHF.au")));
}
