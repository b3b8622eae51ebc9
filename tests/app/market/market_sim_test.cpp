// The market feed end to end against quvio-sim: login, quotes into the cache and the
// callbacks, K-lines and history lists, trends, the server clock, and a reconnect that
// replays everything after a dropped connection.
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/quotecachemanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/servertimeutil.h"
#include "app/market/socketfactory.h"
#include "app/market/trendmanager.h"
#include "marketfixture.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <QElapsedTimer>
#include <QTest>

using namespace app;

namespace {

class MarketFeedIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setMembershipCode(1);
        session.setVip(true);
        session.setQuoteFrequencyMs(0);
        sim.marketFeed().setTiming({40, 300});
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", QByteArray("http://files.test/files"));
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
};

} // namespace

TEST_F(MarketFeedIntegration, QuotesBarsAndTrendsArriveAndComeBackAfterADrop)
{
    SocketFactory& factory = SocketFactory::instance();
    const QString gold = QStringLiteral("XAUUSD.GOODS"), silver = QStringLiteral("XAGUSD.GOODS");
    // A listener registered before the socket starts still hears it.
    QHash<QString, int> quotes;
    int owner = 0;
    factory.addOnAdvancedQuoteCallback(&owner, [&](const QString& code, const QuoteMo&) { ++quotes[code]; });
    markettest::KLineRecorder bars;
    factory.addOnKLineCallback(&owner, &bars);
    QList<TrendDataMo> trends;
    TrendManager::instance().addListener(QStringLiteral("spark"), [&](const TrendDataMo& d) { trends << d; });

    QuoteSubscriptionManager& quoteSubs = QuoteSubscriptionManager::instance();
    quoteSubs.setQuotationTabActive(true);
    quoteSubs.updateHolder(QStringLiteral("board"), {gold, silver});
    auto chart = std::make_shared<KLineSubscriptionHolderKey>();
    KLineSubscriptionManager::instance().updateHolder(chart, {{gold, SocketFactory::periodToTimeType(14), 14}});

    factory.init();
    WAIT_UNTIL_MS(sim.marketFeed().loginCount == 1, 5000);
    EXPECT_EQ(sim.marketFeed().lastLogin.userId, 42);
    EXPECT_EQ(sim.marketFeed().lastLogin.token, QStringLiteral("tk"));
    EXPECT_EQ(sim.marketFeed().lastLogin.membershipCode, 1);

    // The subscriptions were flushed before the login and went nowhere; the replay after the
    // login brings them.
    WAIT_UNTIL_MS(quotes.value(gold) >= 3 && quotes.value(silver) >= 3, 5000);
    const auto cached = QuoteCacheManager::instance().getCache(gold);
    ASSERT_TRUE(cached);
    EXPECT_GT(cached->price, 0);
    WAIT_UNTIL_MS(!bars.first.isEmpty() && !bars.live.isEmpty() && !bars.histories.isEmpty(), 5000);
    EXPECT_EQ(bars.first.first(), gold + QStringLiteral(":2"));
    EXPECT_EQ(bars.firstBars.size(), 100);
    ASSERT_EQ(bars.files.size(), 2);
    EXPECT_TRUE(bars.files[0].url.startsWith(QStringLiteral("http://files.test/files/kline/XAUUSD.GOODS/2/b")));

    factory.requestTrend(gold);
    WAIT_UNTIL_MS(trends.size() == 1, 5000);
    EXPECT_EQ(trends[0].values.size(), 240);

    // 798 is answered with 799 and sets the server clock.
    WAIT_UNTIL_MS(sim.marketFeed().serverTimeAcks >= 2, 5000);
    EXPECT_GT(ServerTimeUtil::instance().currentTime(), 1700000000);

    // Drop the connection mid-stream: a new one no sooner than 2 s after the teardown, a new
    // login, and the replay brings the quotes, bars and trend back.
    const qsizetype quoteAsks = sim.market().receivedWithCode(10003).size();
    const qsizetype trendRequests = sim.market().receivedWithCode(20002).size();
    const qsizetype firstSeries = bars.first.size();
    QElapsedTimer sinceDrop;
    sim.marketFeed().dropConnections();
    sinceDrop.start();
    WAIT_UNTIL_MS(sim.marketFeed().loginCount == 2, 8000);
    EXPECT_GE(sinceDrop.elapsed(), 1990) << "the cooldown runs from the teardown";
    EXPECT_EQ(sim.market().connectionCount(), 2);
    WAIT_UNTIL(sim.market().receivedWithCode(10003).size() > quoteAsks);
    const QHash<QString, int> before = quotes;
    WAIT_UNTIL(quotes.value(gold) >= before.value(gold) + 2 && quotes.value(silver) >= before.value(silver) + 2);
    WAIT_UNTIL(bars.first.size() > firstSeries);
    WAIT_UNTIL(sim.market().receivedWithCode(20002).size() == trendRequests + 1);

    // A forced reconnect (sign-in, a new interval) logs in again with the identity then current.
    session.setUserId(QStringLiteral("43"));
    factory.reConnectMarketSocket();
    WAIT_UNTIL_MS(sim.marketFeed().loginCount == 3, 8000);
    EXPECT_EQ(sim.marketFeed().lastLogin.userId, 43);

    factory.removeOnAdvancedQuoteCallback(&owner);
    factory.removeOnKLineCallback(&owner);
    TrendManager::instance().removeListener(QStringLiteral("spark"));
}
