/*
 * Checks the market helpers that live in memory, with no server: a bounded quote store, a ticking
 * clock, session arithmetic, and the holders of trade states and trend series. The quote store and
 * the clock are built anew by their tests; the rest are singletons, so the tests take back the
 * tables and listeners they lend them. Ticks and load callbacks need the Qt event loop, which the
 * waits keep running.
 */
#include "app/market/markettimeutil.h"
#include "app/market/quotecachemanager.h"
#include "app/market/servertimeutil.h"
#include "app/market/tradestatuscache.h"
#include "app/market/trendmanager.h"
#include "candlegraph/util/tradetimeutil.h"
#include "corekit/clock.h"
#include "marketfixture.h"

#include <QDateTime>
#include <QTest>

using namespace app;

namespace {
QuoteMo quoteOf(const QString& code, double price)
{
    QuoteMo q;
    q.fullCode = code;
    q.price = price;
    return q;
}
} // namespace

TEST(QuoteCache, KeepsFiveHundredCodesAndForgetsTheLeastRecentlyUsed)
{
    QuoteCacheManager cache;
    // Fills the store to its limit with C0 as the oldest. After the read of C0 and the new store
    // of C2, the order from the oldest is C1, C3, C4 and so on, so "new1" pushes out C1 and "new2"
    // pushes out C3.
    for (int i = 0; i < 500; ++i)
        cache.updateCache(QStringLiteral("C%1").arg(i), quoteOf(QStringLiteral("C%1").arg(i), i));
    EXPECT_EQ(cache.size(), 500);
    // C0 is read (protected); C1 only in a batch (not protected); C2 stored again (protected).
    EXPECT_EQ(cache.getCache(QStringLiteral("C0"))->price, 0);
    // A code given twice counts once, and unknown or empty codes are left out of the result.
    EXPECT_EQ(cache.getBatchCache({QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("none"), QString()}).size(), 1);
    cache.updateCache(QStringLiteral("C2"), quoteOf(QStringLiteral("C2"), 2.5));
    EXPECT_EQ(cache.size(), 500) << "storing a cached code evicts nothing";

    cache.updateCache(QStringLiteral("new1"), quoteOf(QStringLiteral("new1"), 1));
    cache.updateCache(QStringLiteral("new2"), quoteOf(QStringLiteral("new2"), 1));
    EXPECT_FALSE(cache.getCache(QStringLiteral("C1"))) << "a batch read does not protect";
    EXPECT_FALSE(cache.getCache(QStringLiteral("C3")));
    EXPECT_TRUE(cache.getCache(QStringLiteral("C0")));
    EXPECT_EQ(cache.getCache(QStringLiteral("C2"))->price, 2.5);
    EXPECT_EQ(cache.size(), 500);

    cache.updateCache(QString(), quoteOf(QString(), 1));
    EXPECT_FALSE(cache.getCache(QString()));
    EXPECT_TRUE(cache.getBatchCache({QStringLiteral("x"), QStringLiteral("y")}).isEmpty());
}

TEST(ServerClock, SetTimeThenTicksAndAFallbackForCutOffValues)
{
    // A tick comes every 20 ms but adds a whole second to the time.
    ServerTimeUtil clock(20);
    QList<qint64> heard;
    int owner = 0;
    clock.addTimeChangedListener(&owner, [&](qint64 t) { heard << t; });
    // Setting the time informs the listeners at once, so 1000 is heard first and three ticks bring
    // 1001 to 1003.
    clock.setTime(1000);
    WAIT_UNTIL(heard.size() == 4);
    clock.removeTimeChangedListener(&owner);
    EXPECT_EQ(heard, (QList<qint64>{1000, 1001, 1002, 1003}));
    EXPECT_GE(clock.currentTime(), 1003);

    clock.setTime(2000);
    clock.setTime(3000);
    EXPECT_TRUE(clock.isTicking());
    const qint64 at = clock.currentTime();
    QTest::qWait(55);
    // One 20 ms timer ticks about twice in 55 ms; two timers would tick about four times and pass
    // the limit of 3.
    EXPECT_LE(clock.currentTime() - at, 3) << "two settings leave one ticking timer";

    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    clock.setTime(0);
    // Zero and negative values are not taken as times: the clock falls back to the local one plus
    // 28801 s, which is 8 * 3600 + 1.
    EXPECT_EQ(clock.currentTime(), 1700000000 + 28801);
    clock.setTime(-1);
    EXPECT_EQ(clock.currentTime(), 1700000000 + 28801);
    corekit::Clock::setSource({});
}

TEST(MarketTimes, DayLengthAndOpenCloseFromTheSessionTables)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    candlegraph::TradeTimeUtil tables;
    tables.parseOcTime(QStringLiteral("09:00-11:30|13:30-15:00"), QStringLiteral("AU.SHF"));
    tables.parseOcTime(QStringLiteral("21:00-02:30"), QStringLiteral("NIGHT.SHF"));
    tables.parseOcTime(QStringLiteral("00:00-00:00"), QStringLiteral("ALLDAY.X"));
    MarketTimeUtil& t = MarketTimeUtil::instance();
    t.setTables(&tables);

    // The sessions are added up in minutes: 150 + 90 = 240. The night session runs past midnight,
    // 180 + 150 = 330; equal start and end mean a full day of 1440, and a code without a table
    // gets 300.
    EXPECT_EQ(t.getTimeSharOneDayNum(QStringLiteral("AU.SHF")), 240);
    EXPECT_EQ(t.getTimeSharOneDayNum(QStringLiteral("NIGHT.SHF")), 330);
    EXPECT_EQ(t.getTimeSharOneDayNum(QStringLiteral("ALLDAY.X")), 1440);
    EXPECT_EQ(t.getTimeSharOneDayNum(QStringLiteral("NONE.X")), 300);
    const auto be = t.getBETime(QStringLiteral("AU.SHF"));
    ASSERT_TRUE(be);
    // The begin of the first session and the end of the last; the midday break does not show.
    EXPECT_EQ(be->toString(), QStringLiteral("BETimeMo{begin: 09:00, end: 15:00}"));
    EXPECT_FALSE(t.getBETime(QStringLiteral("NONE.X")));

    bool loaded = false;
    QObject context;
    t.init(&context, [&] { loaded = true; });
    WAIT_UNTIL(loaded);
    // The singleton holds only a pointer to the local tables, so it has to be cleared before they
    // go.
    t.setTables(nullptr);
}

TEST(TradeStatusAndTrends, EmptyCodesAreNotStoredAndEveryListenerHearsEverySeries)
{
    TradeStatusCache& cache = TradeStatusCache::instance();
    cache.put(QString(), 5);
    EXPECT_FALSE(cache.get(QString()));
    cache.put(QStringLiteral("AU.SHF"), 2);
    EXPECT_EQ(cache.get(QStringLiteral("AU.SHF")), 2);
    EXPECT_FALSE(cache.get(QStringLiteral("unknown")));

    QStringList heard;
    TrendManager& trends = TrendManager::instance();
    // The first argument identifies the listener and does not filter by code: both hear "AU".
    trends.addListener(QStringLiteral("a"), [&](const TrendDataMo& d) { heard << "a:" + d.code; });
    trends.addListener(QStringLiteral("b"), [&](const TrendDataMo& d) { heard << "b:" + d.code; });
    trends.addListener(QStringLiteral("a"), [&](const TrendDataMo& d) { heard << "a2:" + d.code; });
    trends.onGetData(QStringLiteral("AU"), 2.5, {1, 2});
    EXPECT_EQ(heard, (QStringList{"a2:AU", "b:AU"})) << "a replaced listener keeps its place";
    // The callbacks refer to the local `heard`, so they must not stay in the singleton after this
    // test.
    trends.removeListener(QStringLiteral("a"));
    trends.removeListener(QStringLiteral("b"));
}
