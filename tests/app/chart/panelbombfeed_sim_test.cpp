// A chart cell's capital-bomb feed against quvio-sim: both REST calls and the volume-tick
// request for a VIP with "资金炸弹", pushed bombs and ticks reaching the chart controller,
// and nothing left behind after disposal.
#include "waituntil.h"
#include "bombfeedfixture.h"

#include "app/market/servertimeutil.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/enum/indicatorenums.h"
#include "support/fakesession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace app;
using namespace app::chart;
using namespace bombtest;

namespace {

int post(const QString& url, const ordered_json& body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* r = nam.post(req, corekit::dumpJson(body));
    if (!QTest::qWaitFor([r] { return r->isFinished(); }, 5000))
        return -1;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r->deleteLater();
    return status;
}

class BombFeedSim : public FeedFixture {
protected:
    void SetUp() override
    {
        session.setUserId(QStringLiteral("1001"));
        session.setToken(QStringLiteral("tok-1001"));
        session.setVip(true);
        session.setQuoteFrequencyMs(0);
        sim.marketFeed().setTiming({40, 300});
        FeedFixture::SetUp();
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_MARKET_WS_URL");
        FeedFixture::TearDown();
    }
    testsupport::FakeSession session;
};

} // namespace

TEST_F(BombFeedSim, VipCellFetchesSubscribesAndTakesPushesUntilDisposed)
{
    SocketFactory& factory = SocketFactory::instance();
    factory.init();
    WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    signIn(true);

    AbsSocketManager& socket = factory.manager();
    const int broadcastsBefore = socket.broadcastCallbackCount();
    const int ticksBefore = socket.volTickCallbackCount();

    candlegraph::KLineChartController controller;
    ControllerBombSink sink(&controller);
    auto feed = std::make_unique<PanelBombFeed>(QStringLiteral("layout_col_0"), sink, users);
    setUpCell(*feed, kGold);

    // Both REST calls on the indicator service, then the tick request for the futures code.
    WAIT_UNTIL(callsTo(kLatestPath) == 1 && callsTo(kHistoryPath) == 1);
    EXPECT_EQ(sim.routes().calls(kLatestPath).front().query.queryItemValue(QStringLiteral("code")),
              QStringLiteral("XAUUSD"));
    const QUrlQuery history = sim.routes().calls(kHistoryPath).front().query;
    EXPECT_TRUE(history.hasQueryItem(QStringLiteral("start")) && history.hasQueryItem(QStringLiteral("end")));
    WAIT_UNTIL(sim.marketFeed().volTickRequests.contains(QStringList{QStringLiteral("GC.FFE")}));
    const candlegraph::DataHolder& chart = controller.dataHolder();
    WAIT_UNTIL(chart.bombs.size() == 3 && !chart.transactions.empty());
    EXPECT_EQ(chart.bombs, feed->bombList());
    EXPECT_TRUE(chart.bombThresholdConfig.has_value());
    const auto& panes = *chart.secondaryIndicators;
    EXPECT_NE(std::find(panes.begin(), panes.end(), &candlegraph::SecondaryIndicatorEnum::bomb), panes.end())
        << "the capital-bomb pane is shown";

    // A pushed capital bomb of a new minute joins the chart's list, newest first.
    const qint64 newest = chart.bombs.front()->time + 600;
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/market/bomb"),
                   {{"code", "XAUUSD"}, {"data", {record(newest, 30, 10, 1500)}}}),
              200);
    WAIT_UNTIL(!chart.bombs.empty() && chart.bombs.front()->time == newest);
    EXPECT_DOUBLE_EQ(chart.bombs.front()->mulPer, 0.75);

    // A pushed tick two minutes ahead of the newest record lands a minute before itself.
    const qint64 tickTime = chart.transactions.front()->time + 180;
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/market/voltick"),
                   {{"code", "GC.FFE"}, {"timestamp", tickTime}, {"close", 2650.0}, {"volume", 77}, {"bid", 50}, {"ask", 27}}),
              200);
    WAIT_UNTIL(chart.transactions.front()->time == tickTime - 60);
    EXPECT_EQ(chart.transactions.front()->volume, 77);
    EXPECT_NEAR(double(chart.transactions.front()->amount), 77.0 * 2650 * 100, 1.0);

    // The simulator's own broadcasts, of the current minute, take the same road.
    sim.marketFeed().setTiming({40, 300, 50});
    WAIT_UNTIL(chart.bombs.front()->time > newest);
    sim.marketFeed().setTiming({40, 300, 0});
    QTest::qWait(100);

    // Gone: no callback left in the socket facade, and later pushes change nothing.
    feed->dispose();
    EXPECT_EQ(socket.broadcastCallbackCount(), broadcastsBefore);
    EXPECT_EQ(socket.volTickCallbackCount(), ticksBefore);
    EXPECT_FALSE(socket.hasVolTickCallback(QStringLiteral("panel_bomb_layout_col_0")));
    const size_t bombs = chart.bombs.size();
    const size_t transactions = chart.transactions.size();
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/market/bomb"),
                   {{"code", "XAUUSD"}, {"data", {record(newest + 600, 1, 1)}}}),
              200);
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/market/voltick"), {{"code", "GC.FFE"}, {"timestamp", tickTime + 600}}),
              200);
    PASS_TIMERS_OF(300);
    EXPECT_EQ(chart.bombs.size(), bombs);
    EXPECT_EQ(chart.transactions.size(), transactions);
    feed.reset();
    EXPECT_EQ(socket.broadcastCallbackCount(), broadcastsBefore);
}
