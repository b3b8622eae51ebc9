// The chart head against quvio-sim's market socket: spot gold is subscribed with the
// offshore-yuan rate, and in yuan per gram the price is the gold quote at that rate.
#include "app/chart/chartheadquote.h"
#include "app/chart/chartheadwidget.h"
#include "app/chart/focusquotecontroller.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "sim/marketfeed.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

#define WAIT_UNTIL(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << "waited for: " #cond

using namespace app;
using namespace app::chart;

TEST(ChartHeadSim, GoldIsQuotedWithTheRateAndConvertsAtIt)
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
    QuoteSubscriptionManager::instance().setQuotationTabActive(true);
    SocketFactory::instance().init();
    WAIT_UNTIL(sim.marketFeed().loginCount >= 1);

    MarketCategoryMo gold;
    gold.cn = QStringLiteral("现货黄金");
    gold.code = QStringLiteral("XAUUSD");
    gold.exchange = QStringLiteral("GOODS");
    gold.decimal = 2;
    {
        ChartHeadWidget::Args a;
        a.symbol = gold;
        ChartHeadWidget head(a);
        head.setEnableRmbPrice(true);
        FocusQuoteController* c = head.quoteController();
        WAIT_UNTIL(c->primaryQuote() && c->secondaryQuote());
        const double rate = c->secondaryQuote()->price;
        EXPECT_GT(rate, 7.0);
        EXPECT_LT(rate, 7.4);
        const ChartHeadQuoteView& v = head.quoteDisplay()->view();
        EXPECT_TRUE(v.converting);
        EXPECT_EQ(v.price, QString::number(c->primaryQuote()->price / 31.1035 * c->secondaryQuote()->price, 'f', 2));
        head.setEnableRmbPrice(false);
        EXPECT_EQ(head.quoteDisplay()->view().price, QString::number(c->primaryQuote()->price, 'f', 2));
    }
    QuoteSubscriptionManager::instance().setQuotationTabActive(false);
    qunsetenv("QUVIO_MARKET_WS_URL");
}
