// The trend sparkline against quvio-sim's market socket: it asks for its series at once and
// on every refresh tick, draws the reply of its own code, and leaves nothing behind.
#include "app/quotes/trendchart.h"
#include "app/market/marketsocketlog.h"
#include "app/market/socketfactory.h"
#include "app/market/trendmanager.h"
#include "sim/marketsocketservice.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "waituntil.h"

#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>


using namespace app;

namespace {

// The code text of each 20002 request the simulator took.
QStringList trendRequests(sim::SimServer& s)
{
    QStringList out;
    for (const QByteArray& p : s.market().receivedWithCode(20002)) {
        if (p.size() < 4)
            continue;
        const int len = qFromLittleEndian<quint16>(p.constData() + 2);
        out << QString::fromUtf8(p.mid(4, len));
    }
    return out;
}

// The refresh timer under the test's hand: a tick is 600 s passing.
struct ManualTimers {
    QList<std::function<void()>> ticks;
    QList<std::weak_ptr<void>> handles;
    QList<int> intervals;
    TrendChartDeps deps()
    {
        TrendChartDeps d;
        d.startTimer = [this](int ms, QObject*, std::function<void()> tick) {
            intervals << ms;
            ticks << std::move(tick);
            auto h = std::make_shared<int>(0);
            handles << h;
            return std::shared_ptr<void>(h);
        };
        return d;
    }
};

} // namespace

TEST(TrendChartSim, RequestsAtStartAndEveryRefreshDrawsItsOwnAndCleansUp)
{
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    session.setUserId(QStringLiteral("7"));
    session.setToken(QStringLiteral("tk"));
    session.setQuoteFrequencyMs(0);
    MarketSocketLog::resetForTests();
    sim::SimServer sim;
    ASSERT_TRUE(sim.start());
    qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
    SocketFactory& factory = SocketFactory::instance();
    factory.init();
    WAIT_UNTIL(sim.marketFeed().loginCount >= 1);
    sim.market().clearReceived();

    const int listenersBefore = TrendManager::instance().listenerCount();
    const int quoteCallbacksBefore = factory.manager().quoteCallbackCount();
    ManualTimers timers;
    {
        TrendChartWidget gold(QStringLiteral("XAUUSD.GOODS"), 2, 40, 80, timers.deps());
        TrendChartWidget silver(QStringLiteral("XAGUSD.GOODS"), 3, 40, 80, timers.deps());
        EXPECT_EQ(timers.intervals, (QList<int>{600000, 600000}));
        WAIT_UNTIL(trendRequests(sim).size() == 2);
        EXPECT_EQ(trendRequests(sim), (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS"}));
        WAIT_UNTIL(gold.state()->data() && silver.state()->data());
        // Each keeps the reply of its own code, though both hear both.
        EXPECT_EQ(gold.state()->data()->code, QStringLiteral("XAUUSD.GOODS"));
        EXPECT_EQ(silver.state()->data()->code, QStringLiteral("XAGUSD.GOODS"));
        EXPECT_EQ(gold.state()->data()->values.size(), 240);
        EXPECT_GT(gold.state()->data()->referencePrice, 0);
        EXPECT_NE(gold.state()->data()->referencePrice, silver.state()->data()->referencePrice);
        EXPECT_TRUE(gold.state()->painter().paints());

        // 600 s later the gold line asks again, and only it.
        timers.ticks[0]();
        WAIT_UNTIL(trendRequests(sim).size() == 3);
        EXPECT_EQ(trendRequests(sim).last(), QStringLiteral("XAUUSD.GOODS"));
        EXPECT_EQ(TrendManager::instance().listenerCount(), listenersBefore + 2);
        EXPECT_EQ(factory.manager().quoteCallbackCount(), quoteCallbacksBefore + 2);
    }
    EXPECT_EQ(TrendManager::instance().listenerCount(), listenersBefore);
    EXPECT_EQ(factory.manager().quoteCallbackCount(), quoteCallbacksBefore);
    for (const auto& h : std::as_const(timers.handles))
        EXPECT_TRUE(h.expired());
    // A late reply after disposal reaches nobody and breaks nothing.
    QTest::qWait(100);
    qunsetenv("QUVIO_MARKET_WS_URL");
}
