// Periods and tabs, the segment rules of the client-side periods, the large-period grouping
// and the contract-year rules.
#include "app/market/onklinelpsimplecallback.h"
#include "app/market/onklinesimplecallback.h"
#include "app/market/period.h"
#include "klinefixture.h"

using namespace app;
using klinetest::at;
using klinetest::bar;

namespace {

// Makes a listener for tests that only call its rule functions. The callbacks accept everything
// and keep nothing, and one lambda serves for both page callbacks.
OnKLineSimpleCallback listener(const QString& code, int period)
{
    auto no = [](const QString&, int, qint64, const QList<KLineMo>&) { return true; };
    return OnKLineSimpleCallback(
        code, [] { return true; }, [](const QString&, int, const KLineMo&) { return true; }, no, no, period);
}

} // namespace

TEST(Periods, LargerPeriodTable)
{
    // Each pair is a period and its next larger one, so steps can be chained: 1 leads to 2 and 2
    // to 14. A period that maps to itself, such as 5, has no larger one.
    const QList<QPair<int, int>> table{{1, 2},   {2, 14},  {3, 16},  {4, 16},  {13, 3},  {14, 3}, {16, 19},
                                       {18, 21}, {19, 21}, {20, 5},  {21, 5},  {5, 5},   {6, 6},  {9, 9},
                                       {22, 22}, {220, 220}};
    for (const auto& [period, large] : table)
        EXPECT_EQ(Period::toLargePeriod(period), large) << period;
}

TEST(Periods, TabsAreSeventeenInTabOrderAndIndependent)
{
    // Two separate calls, so that changing one list below can show whether the other shares its
    // state.
    QList<TabMo> a = PeriodEnum::toTabs();
    const QList<TabMo> b = PeriodEnum::toTabs();
    ASSERT_EQ(a.size(), 17);
    QList<int> codes;
    for (const TabMo& t : a)
        codes << t.period.type();
    EXPECT_EQ(codes, (QList<int>{22, 1, 2, 4, 5, 3, 18, 13, 14, 16, 19, 20, 21, 6, 7, 8, 9}));
    EXPECT_EQ(a.front().name, QStringLiteral("分时"));
    EXPECT_EQ(a.back().period.toString(), QStringLiteral("PeriodEnum.pYear"));
    // Only the first list is changed. The loop then shows that selection counts neither for
    // equality nor for the hash, and that the tab in the second list is still unselected.
    a[3].isSelected = true;
    for (int i = 0; i < 17; ++i) {
        EXPECT_TRUE(a[i] == b[i]);
        EXPECT_TRUE(a[i].equals(b[i]));
        EXPECT_EQ(qHash(a[i]), qHash(b[i]));
        EXPECT_FALSE(b[i].isSelected);
    }
    // 220 is accepted by toLargePeriod but is no member of the enum, so the lookup has to return
    // nothing.
    EXPECT_FALSE(PeriodEnum::ofType(220).has_value());
}

TEST(Periods, TabEquality)
{
    struct OtherTab : AbsTabMo {
        bool equals(const AbsTabMo&) const override { return false; }
    };
    const TabMo one(QStringLiteral("1分"), PeriodEnum::pMinute);
    EXPECT_FALSE(one == TabMo(QStringLiteral("1分"), PeriodEnum::p5Minute)); // same label, other member
    EXPECT_FALSE(one == TabMo(QStringLiteral("一分"), PeriodEnum::pMinute));
    EXPECT_TRUE(one == TabMo(QStringLiteral("1分"), PeriodEnum::pMinute, true));
    EXPECT_FALSE(one.equals(OtherTab{}));
}

TEST(Periods, MainBodyDataAndEvents)
{
    KLineMainBodyData a;
    a.mainChartBodySize = QSizeF(300, 200);
    a.newestPrice = 1.5;
    KLineMainBodyData b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    // One unit more in height is enough to make the two unequal.
    b.mainChartBodySize = QSizeF(300, 201);
    EXPECT_FALSE(a == b);
    // Whole numbers keep one decimal, so 300 is printed as 300.0.
    EXPECT_EQ(a.toString(), QStringLiteral("KLineMainBodyData{mainChartBodyRawTop: 0.0, mainChartBodySize: Size(300.0, "
                                           "200.0), mainChartHighest: 0.0, mainChartLowest: 0.0, newestPrice: 1.5, "
                                           "longPressPrice: 0.0}"));
}

TEST(Segments, CalendarRuleWithoutSessionTables)
{
    testkit::ScopedTestDirs dirs; // listeners tidy the cache folder
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    struct Case {
        int period;
        const char* time;
        const char* segment;
    };
    // A segment is named by its start, counted from local midnight. With period 21, 13:30 falls
    // into the half day from 12:00 and 11:59 into the one from 00:00; with period 20, 23:59 falls
    // into the eight hours from 16:00. Period 2 is not grouped here, so 10:03 comes back as it is.
    const Case cases[] = {
        {14, "2025-03-04 10:00", "2025-03-04 10:00"}, {14, "2025-03-04 10:05", "2025-03-04 10:00"},
        {14, "2025-03-04 10:10", "2025-03-04 10:00"}, {14, "2025-03-04 10:15", "2025-03-04 10:15"},
        {13, "2025-03-04 10:19", "2025-03-04 10:10"}, {16, "2025-03-04 13:30", "2025-03-04 12:00"},
        {18, "2025-03-04 13:30", "2025-03-04 12:00"}, {21, "2025-03-04 13:30", "2025-03-04 12:00"},
        {21, "2025-03-04 11:59", "2025-03-04 00:00"}, {20, "2025-03-04 23:59", "2025-03-04 16:00"},
        {2, "2025-03-04 10:03", "2025-03-04 10:03"},
    };
    // On an exchange no session table names: the process's tables, loaded by whichever test
    // started the market socket first, then know nothing of it either.
    const OnKLineSimpleCallback untabled = listener(QStringLiteral("XAUUSD.NOTABLE"), 14);
    // The time goes in as milliseconds and the segment comes back in seconds. The period argument
    // decides, not the 14 the listener was made with.
    for (const Case& c : cases)
        EXPECT_EQ(untabled.getSegmentTime(at(c.time) * 1000, c.period), at(c.segment)) << c.period << " " << c.time;
}

TEST(Segments, DomesticAndAShareExchangesUseTheSessionTables)
{
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    // 15-minute bars of the session tables are named by their close; the calendar by start.
    const qint64 t = at("2025-03-04 10:05") * 1000;
    // 10:05 lies in the bar from 10:00 to 10:15, and the session table names it by its end. The
    // calendar rule gives 10:00 for the same moment, as the check for gold shows.
    EXPECT_EQ(listener(QStringLiteral("rb2505.SHF"), 14).getSegmentTime(t, 14), at("2025-03-04 10:15"));
    EXPECT_EQ(listener(QStringLiteral("600000.SH"), 14).getSegmentTime(t, 14), at("2025-03-04 10:15"));
    // The exchange suffix is matched without regard to case.
    EXPECT_EQ(listener(QStringLiteral("600000.sh"), 14).getSegmentTime(t, 14), at("2025-03-04 10:15"));
    EXPECT_EQ(listener(QStringLiteral("XAUUSD.GOODS"), 14).getSegmentTime(t, 14), at("2025-03-04 10:00"));
    // Outside every session the calendar decides.
    EXPECT_EQ(listener(QStringLiteral("rb2505.SHF"), 14).getSegmentTime(at("2025-03-04 04:05") * 1000, 14),
              at("2025-03-04 04:00"));
    // The first check in this test shows SHF using the session tables, so the choice of tables
    // can't rest on this function alone.
    EXPECT_FALSE(OnKLineSimpleCallback::isDomesticFuture(QStringLiteral("rb2505.SHF")));
    EXPECT_TRUE(OnKLineSimpleCallback::isDomesticFuture(QStringLiteral("rb2505.dce")));
}

TEST(Segments, MergeAndGroupingWalk)
{
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    const OnKLineSimpleCallback gold = listener(QStringLiteral("XAUUSD.GOODS"), 14);
    // Newest first: 10:15 starts the next segment.
    const QList<KLineMo> bars{bar(at("2025-03-04 10:15"), 5, 6, 1), bar(at("2025-03-04 10:10"), 3, 4, 30, 9, 1),
                              bar(at("2025-03-04 10:05"), 2, 3, 20), bar(at("2025-03-04 10:00"), 1, 2, 10)};
    QList<QList<KLineMo>> offered;
    // The walk goes from newest to oldest and closes a group when the segment changes. Each closed
    // group is passed to the callback with its base bars unmerged.
    const QList<KLineMo> merged = gold.groupSegments(bars, 14, [&](const QList<KLineMo>& g) { offered << g; });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].time, at("2025-03-04 10:15"));
    EXPECT_EQ(merged[1].time, at("2025-03-04 10:00"));
    // The open comes from the oldest bar of the segment and the close from its newest, 10:10.
    // Taking them in list order would swap the two.
    EXPECT_EQ(merged[1].open, 1);
    EXPECT_EQ(merged[1].close, 4);
    EXPECT_EQ(merged[1].high, 9);
    // The low comes from the 10:00 bar, where bar() derives it as 1 - 1 = 0.
    EXPECT_EQ(merged[1].low, 0);
    // 30 + 20 + 10 = 60; the bar at 10:15 is not counted.
    EXPECT_EQ(merged[1].volume, 60);
    ASSERT_EQ(offered.size(), 1); // the last group is not offered
    EXPECT_EQ(offered[0].size(), 1);

    // One segment only: one bar, nothing offered unless asked for.
    offered.clear();
    // Leaving out the 10:15 bar puts all the rest in one segment, which is then also the last
    // group.
    EXPECT_EQ(gold.groupSegments(bars.mid(1), 14, [&](const QList<KLineMo>& g) { offered << g; }).size(), 1);
    EXPECT_TRUE(offered.isEmpty());
    // The final argument asks for the last group as well, so the single segment is now offered.
    EXPECT_EQ(gold.groupSegments(bars.mid(1), 14, [&](const QList<KLineMo>& g) { offered << g; }, true).size(), 1);
    EXPECT_EQ(offered.size(), 1);

    // An empty group gives a bar of zeros, so callers have to tell it by its time of 0.
    const KLineMo empty = gold.mergeSegment({}, 14);
    EXPECT_EQ(empty.time, 0);
    EXPECT_EQ(empty.volume, 0);
    // Volumes from files cannot overflow the sum.
    const KLineMo huge = gold.mergeSegment({bar(at("2025-03-04 10:05"), 1, 1, std::numeric_limits<qint64>::max()),
                                            bar(at("2025-03-04 10:00"), 1, 1, 5)}, 14);
    // The sum stops at the largest value. Adding the 5 would be signed overflow, which is
    // undefined.
    EXPECT_EQ(huge.volume, std::numeric_limits<qint64>::max());
}

TEST(LargePeriod, GroupsTheHeldBars)
{
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    QList<QList<KLineMo>> delivered;
    auto make = [&](int period) {
        return std::make_unique<OnKLineLpSimpleCallback>(
            QStringLiteral("XAUUSD.GOODS"), [] { return true; },
            [&](const QString&, int, qint64 ts, const QList<KLineMo>& bars) {
                // The timestamp is 0 on each delivery, since the listener hands on its whole
                // grouped list and not a page before some time.
                EXPECT_EQ(ts, 0);
                delivered << bars;
                return true;
            },
            period);
    };
    auto minute = make(1);
    // 10:00 .. 10:09, fed as live bars: every new bar hands the whole list on.
    for (int m = 0; m < 10; ++m) {
        // Times are in seconds, so each step of 60 is one minute.
        const qint64 t = at("2025-03-04 10:00") + m * 60;
        if (m == 0) {
            // The first bar comes with a page; later ones are newer than the head.
            minute->insertCandles(bar(t, 1, 1));
        } else {
            minute->onKLineQuote(QStringLiteral("XAUUSD.GOODS"), 1, bar(t, 1 + m, 2 + m, 1));
        }
    }
    ASSERT_FALSE(delivered.isEmpty());
    const QList<KLineMo> five = delivered.back();
    ASSERT_EQ(five.size(), 2);
    EXPECT_EQ(five[0].time, at("2025-03-04 10:05"));
    EXPECT_EQ(five[1].time, at("2025-03-04 10:00"));
    // The bars from 10:05 to 10:09 have a volume of 1 each. The 10:00 bar came with the default
    // volume of 10, so the older group would give 14 instead.
    EXPECT_EQ(five[0].volume, 5);

    delivered.clear();
    auto split = make(1);
    split->insertCandles(bar(at("2025-03-04 10:34"), 1, 1));
    // One minute apart but on both sides of a five-minute boundary: 10:34 belongs to 10:30, 10:35
    // starts its own group.
    split->insertCandles(bar(at("2025-03-04 10:35"), 1, 1));
    EXPECT_EQ(delivered.back().size(), 2);

    // Exactly a week apart with nothing between them: still two bars.
    delivered.clear();
    auto week = make(1);
    week->insertCandles(bar(at("2025-03-04 10:01"), 1, 1));
    // Both times fall on a Tuesday in the five minutes from 10:00. Grouping by weekday or time of
    // day alone would merge them, so the date has to count.
    week->insertCandles(bar(at("2025-03-11 10:02"), 1, 1));
    EXPECT_EQ(delivered.back().size(), 2);

    // A day chart has no larger period: an empty list, still delivered.
    delivered.clear();
    // Period 5 maps to itself in the table of larger periods, so there is nothing to group into.
    auto day = make(5);
    day->insertCandles(bar(at("2025-03-04 00:00"), 1, 1));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_TRUE(delivered[0].isEmpty());
}

TEST(ContractYears, LastYearAndSameCode)
{
    // A four-digit contract counts its first two digits down, from 25 to 24. With three digits
    // only the first is the year, and it wraps: 501 gives 401 and 001 gives 901. Codes that don't
    // fit either form come back unchanged.
    const QList<QPair<const char*, const char*>> table{{"rb2501.DCE", "rb2401.DCE"},
                                                       {"SR501.CZC", "SR401.CZC"},
                                                       {"SR001.CZC", "SR901.CZC"},
                                                       {"XAUUSD.GOODS", "XAUUSD.GOODS"},
                                                       {"ab1.DCE", "ab1.DCE"}};
    for (const auto& [from, to] : table)
        EXPECT_EQ(OnKLineSimpleCallback::getLastYearFullCode(QString::fromLatin1(from)), QString::fromLatin1(to)) << from;
    // Codes one year apart count as the same. The two checks below show that month and exchange
    // still have to agree.
    EXPECT_TRUE(OnKLineSimpleCallback::isSameCode(QStringLiteral("rb2501.DCE"), QStringLiteral("rb2401.DCE")));
    EXPECT_FALSE(OnKLineSimpleCallback::isSameCode(QStringLiteral("rb2501.DCE"), QStringLiteral("rb2502.DCE")));
    EXPECT_FALSE(OnKLineSimpleCallback::isSameCode(QStringLiteral("rb2501.DCE"), QStringLiteral("rb2401.CZC")));
    // A code too short to hold a year and month gives an empty result, which callers have to
    // expect.
    EXPECT_TRUE(OnKLineSimpleCallback::getCurYearCodeData(QStringLiteral("rb2")).isEmpty());
}
