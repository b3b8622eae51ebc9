// The chart head against quvio-sim's market socket: spot gold is subscribed with the
// offshore-yuan rate, and in yuan per gram the price is the gold quote at that rate; a symbol
// whose price ticks is trading, and stays so while the subscriptions change around it.
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/chart/head/chartheadquote.h"
#include "app/chart/head/chartheadwidget.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "sim/marketfeed.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "waituntil.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>


using namespace app;
using namespace app::chart;

namespace {

class ChartHeadSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.setUserId(QStringLiteral("7"));
        session.setToken(QStringLiteral("tk"));
        session.setQuoteFrequencyMs(0);
        MarketSocketLog::resetForTests();
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        QuoteSubscriptionManager::instance().setQuotationTabActive(true);
        SocketFactory::instance().init();
        WAIT_UNTIL(sim.marketFeed().loginCount >= 1);
        gold.cn = QStringLiteral("现货黄金");
        gold.code = QStringLiteral("XAUUSD");
        gold.exchange = QStringLiteral("GOODS");
        gold.decimal = 2;
    }
    void TearDown() override
    {
        QuoteSubscriptionManager::instance().setQuotationTabActive(false);
        qunsetenv("QUVIO_MARKET_WS_URL");
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    MarketCategoryMo gold;
};

} // namespace

TEST_F(ChartHeadSim, GoldIsQuotedWithTheRateAndConvertsAtIt)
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

TEST_F(ChartHeadSim, ATickingSymbolIsTradingWhateverIsSubscribedBesideIt)
{
    sim.marketFeed().setTiming({50, 300000, 0});
    ChartHeadWidget::Args a;
    a.symbol = gold;
    ChartHeadWidget head(a);
    FocusQuoteController* c = head.quoteController();
    WAIT_UNTIL(c->tradeState() != FocusQuoteController::kUnknownTradeState);
    QList<int> states{c->tradeState()};
    QObject::connect(c, &FocusQuoteController::tradeStateChanged, &head, [&] { states << c->tradeState(); });
    QSet<double> prices;
    QObject::connect(c, &FocusQuoteController::primaryQuoteChanged, &head, [&] {
        if (c->primaryQuote())
            prices << c->primaryQuote()->price;
    });

    // The board's rows come and go: every change is a new subscription and a new answer with
    // the trade state of every code.
    const QStringList rows[] = {{QStringLiteral("XAGUSD.GOODS")},
                                {QStringLiteral("USOIL.GOODS"), QStringLiteral("XAUUSD.GOODS")},
                                {}};
    const int asked = int(sim.market().receivedWithCode(10003).size());
    for (const QStringList& r : rows) {
        QuoteSubscriptionManager::instance().updateHolder(QStringLiteral("board"), r);
        PASS_TIMERS_OF(QuoteSubscriptionManager::kFlushDelayMs); // flushed on its own, not merged with the next
    }
    QuoteSubscriptionManager::instance().removeHolder(QStringLiteral("board"));
    WAIT_UNTIL(int(sim.market().receivedWithCode(10003).size()) >= asked + 3);
    QTRY_VERIFY(prices.size() >= 3);

    EXPECT_GE(prices.size(), 3) << "the price ticks";
    EXPECT_EQ(states, QList<int>{0}) << "one state, trading, and no other";
    EXPECT_EQ(head.headerInfo()->badgeText(), QStringLiteral("交易中"));
}
