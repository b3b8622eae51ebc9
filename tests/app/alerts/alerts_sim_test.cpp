// The alert managers end to end against quvio-sim's alert book on the market socket.
#include "../market/marketfixture.h"
#include "alertsfixture.h"
#include "app/alerts/indexwarnservices.h"
#include "app/market/marketseams.h"
#include "sim/simserver.h"

using namespace app;
using namespace alertstest;

namespace {

const QString kCode = QStringLiteral("XAUUSD.GOODS");

// Joins the real managers and the market socket to a simulator in the same process. The seams pass
// warn messages from the socket to the price manager and tell both managers when the market
// connection is open, which makes them ask for their lists.
class AlertsSim : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        MarketSocketLog::resetForTests();
        sim.marketFeed().setTiming({40, 300, 0});
        ASSERT_TRUE(sim.start());
        // Read after start() and set before connectSocket(), so the socket connects to this
        // simulator.
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        // Keeps a copy of the seams. useManagers replaces two of them with lambdas that hold this
        // fixture, so TearDown has to put the copy back.
        m_seams = MarketSeams::current();
        useManagers();
    }
    void TearDown() override
    {
        MarketSeams::current() = m_seams;
        qunsetenv("QUVIO_MARKET_WS_URL");
        AlertsTest::TearDown();
    }
    // Fresh managers of the signed-in user, as after an app start.
    void useManagers()
    {
        index = std::make_unique<IndexWarnMag>();
        // The price manager is built from the index manager, so the index manager has to exist
        // first.
        price = std::make_unique<PriceWarnMag>(*index);
        // The lambdas reach the managers through the fixture's members, so they always call the
        // current pair, even after useManagers has replaced it.
        MarketSeams::current().warnOperation = [this](corekit::ByteBuffer& r) { price->handleWarnOperationMessage(r); };
        MarketSeams::current().marketOpened = [this] {
            price->onMarketOpened();
            index->onMarketOpened();
        };
    }
    void connectSocket()
    {
        // Counted before init() so that the wait is for one new login. This lets a test connect a
        // second time, as a restart does, without taking the first login for the second.
        const int logins = sim.marketFeed().loginCount;
        SocketFactory::instance().init();
        WAIT_UNTIL_MS(sim.marketFeed().loginCount == logins + 1, 8000);
    }
    // A MA(5) alert of user 42 on the minute bars, its value a little above the line now; the line.
    double seedMovingAverageAlert()
    {
        sim.marketFeed().stepSeries(kCode, 1);
        const auto bars = sim.marketFeed().barsOf(kCode, 1);
        EXPECT_GE(bars.size(), 5);
        double sum = 0;
        // Starts at the fifth bar from the end. The clamp to 0 matters when there are fewer than
        // five bars, because the expectation above records a failure but does not stop the
        // function.
        for (qsizetype i = std::max<qsizetype>(0, bars.size() - 5); i < bars.size(); ++i)
            sum += bars[i].close / 1e6;
        const double ma = sum / 5;
        sim::AlertService::IndexAlert alert;
        alert.userId = 42;
        alert.code = kCode;
        alert.timeType = 1;
        alert.indexType = 1;
        alert.settings = {5};
        // Puts the value 1 % above the average: with the line at 2000 the alert waits for 2020.
        alert.cmps = {{1, warnScale(ma * 1.01)}};
        sim.alerts().seedIndex(alert);
        return ma;
    }
    // Counts the requests the book has received with this sub-operation; 1 is the request for the
    // price alert list.
    [[nodiscard]] int requestsOf(int subOp)
    {
        int n = 0;
        for (const auto& r : sim.alerts().requests)
            n += r.subOp == subOp ? 1 : 0;
        return n;
    }

    markettest::ScopedMarketState market;
    sim::SimServer sim;
    // Declared before the price manager, so the price manager, which was built from it, is
    // destroyed first.
    std::unique_ptr<IndexWarnMag> index;
    std::unique_ptr<PriceWarnMag> price;

private:
    MarketSeams m_seams;
};

} // namespace

TEST_F(AlertsSim, TheBooksIdReplacesTheOptimisticRecordAndARestartFindsIt)
{
    connectSocket();
    WAIT_UNTIL(requestsOf(1) == 1 && requestsOf(11) == 1); // asked for after the login
    const double now = sim.marketFeed().priceOf(kCode) / 1e6;
    // Twice the current price is far out of reach, so the alert cannot fire by itself during the
    // test.
    ASSERT_TRUE(price->setPriceWarn(kCode, true, now * 2, false, 0));
    ASSERT_EQ(price->getAllWarns().size(), 1);
    // Right after the call the record exists only on this side and carries the id 0.
    EXPECT_EQ(price->getAllWarns()[0].warnID, 0);
    // The size is part of the condition: the book's record has to take the place of the one with
    // id 0, not stand next to it.
    WAIT_UNTIL(price->getAllWarns().size() == 1 && price->getAllWarns()[0].warnID != 0);
    ASSERT_EQ(sim.alerts().priceAlerts().size(), 1);
    EXPECT_EQ(price->getAllWarns()[0].warnID, sim.alerts().priceAlerts()[0].warnId);
    EXPECT_TRUE(toasts().contains(QStringLiteral("添加预警成功")));

    // A new start of the app: fresh managers hear the list after the login.
    useManagers();
    connectSocket();
    WAIT_UNTIL(price->getAllWarns().size() == 1);
    EXPECT_EQ(price->getAllWarns()[0].warnMore, warnScale(now * 2));
}

TEST_F(AlertsSim, ACrossFiresOncePushesTheDialogAndMarksTheAlert)
{
    const double now = sim.marketFeed().priceOf(kCode) / 1e6;
    sim::AlertService::PriceAlert seeded;
    seeded.userId = 42;
    seeded.code = kCode;
    seeded.more = warnScale(now * 1.5);
    // Seeded before the connection, so the list requested after the login already holds the alert.
    const quint32 id = sim.alerts().seedPrice(seeded);
    connectSocket();
    WAIT_UNTIL(price->getAllWarns().size() == 1);

    // Makes the simulated price cross the bound on its next step, so the test does not depend on
    // the random walk getting there.
    sim.alerts().crossNext(kCode);
    WAIT_UNTIL(sim.alerts().pricePushes == 1);
    WAIT_UNTIL(!dialogs().isEmpty());
    EXPECT_EQ(textsOf(dialogs().first()).value(0), QStringLiteral("预警已触发"));
    EXPECT_TRUE(textsOf(dialogs().first()).value(1).endsWith(QStringLiteral("预警价格：") + QString::number(warnUnscale(seeded.more), 'f', 2)));
    // The manager learns of the trigger from the push and marks its own record; state 1 means
    // fired.
    WAIT_UNTIL(price->findWarnByID(id) && price->findWarnByID(id)->state == 1);
    EXPECT_EQ(sim.alerts().priceAlerts()[0].state, 1);

    const int steps = sim.marketFeed().walkSteps;
    sim.alerts().crossNext(kCode);
    // Two further price steps give a second trigger time to show up. Checking the count right
    // after crossNext would prove nothing.
    WAIT_UNTIL(sim.marketFeed().walkSteps >= steps + 2);
    EXPECT_EQ(sim.alerts().pricePushes, 1) << "a fired alert never fires again";
    ASSERT_EQ(price->getAllWarns().size(), 1) << "and stays listed";

    // The clean-up deletes it; the batch's end brings the empty list.
    price->deleteInvalidWarns();
    WAIT_UNTIL(price->getAllWarns().isEmpty());
    EXPECT_TRUE(sim.alerts().priceAlerts().isEmpty());
}

TEST_F(AlertsSim, AChangedAlertReplacesTheOldOneInTheBook)
{
    // A fired upper alert below the price, moved well above it.
    const double now = sim.marketFeed().priceOf(kCode) / 1e6;
    // Rounded down to a whole number so that the scaled value is exact and can be compared with
    // ==. A price of 2000.7 gives 3001 here and 1960 for the old bound below.
    const double raised = std::floor(now * 1.5);
    sim::AlertService::PriceAlert seeded;
    seeded.userId = 42;
    seeded.code = kCode;
    seeded.more = warnScale(std::floor(now * 0.98));
    seeded.state = 1;
    const quint32 id = sim.alerts().seedPrice(seeded);
    connectSocket();
    WAIT_UNTIL(price->findWarnByID(id).has_value());
    // The record passed in still has its id, which tells the book which alert to replace. The new
    // bound is 3001 in the example above.
    ASSERT_TRUE(price->changePriceWarn(*price->findWarnByID(id), true, raised, false, 0));
    WAIT_UNTIL(toasts().contains(QStringLiteral("添加预警成功")));
    WAIT_UNTIL(requestsOf(1) >= 2); // the list asked for after the set
    WAIT_UNTIL(price->getAllWarns().size() == 1 && price->getAllWarns()[0].warnMore == warnScale(raised));
    ASSERT_EQ(sim.alerts().priceAlerts().size(), 1);
    // Same id and still a single alert: the change took over the old entry instead of adding one.
    EXPECT_EQ(sim.alerts().priceAlerts()[0].warnId, id);
    EXPECT_EQ(sim.alerts().priceAlerts()[0].more, warnScale(raised));
    EXPECT_EQ(sim.alerts().priceAlerts()[0].state, 0) << "it watches again";
}

TEST_F(AlertsSim, ARefusedSetLeavesNoRecord)
{
    connectSocket();
    // Must be set before the request goes out, since it applies to the next set the book handles.
    sim.alerts().setNextSetResult(0);
    // Returns true although the book will refuse: the result only says that the request was
    // accepted on this side. The record added in advance has to disappear again once the refusal
    // arrives.
    ASSERT_TRUE(price->setPriceWarn(kCode, false, 0, true, 1));
    WAIT_UNTIL(toasts().contains(QStringLiteral("添加预警失败")));
    WAIT_UNTIL(price->getAllWarns().isEmpty());
    EXPECT_TRUE(sim.alerts().priceAlerts().isEmpty());
}

TEST_F(AlertsSim, AnotherUsersIdIsRefused)
{
    sim::AlertService::PriceAlert theirs;
    // The alert belongs to user 43, while the signed-in user is 42.
    theirs.userId = 43;
    theirs.code = kCode;
    theirs.less = 1;
    const quint32 id = sim.alerts().seedPrice(theirs);
    connectSocket();
    price->requestGetWarnList(43);
    STWarn w = priceWarn(0, 0, kWarnNoUpperBound, 1000000);
    w.userID = 43;
    price->requestSetWarn(w);
    price->requestDeleteWarn(priceWarn(id));
    // Six requests: two lists after the login, the three sent above, and the list that follows the
    // refused set.
    WAIT_UNTIL(sim.alerts().requests.size() >= 6); // and the list asked for after the refused set
    int refused = 0;
    for (const auto& r : sim.alerts().requests)
        refused += r.refused ? 1 : 0;
    // The list, the set and the delete are each refused; the requests made for user 42 are not.
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(sim.alerts().priceAlerts().size(), 1) << "neither replaced nor deleted";
    // A later answer on the same socket: every refusal before it has been handled.
    sim::AlertService::IndexAlert ours;
    ours.userId = 42;
    ours.code = kCode;
    ours.cmps = {{0, 0}}; // compares nothing, so it never fires
    sim.alerts().seedIndex(ours);
    // Requests on one socket are answered in order, so once this list has arrived the earlier
    // refusals have been dealt with and an empty price list means something.
    index->requestGetWarnIndexList(42);
    WAIT_UNTIL(index->indexWarnList().size() == 1);
    EXPECT_TRUE(price->getAllWarns().isEmpty());
}

TEST_F(AlertsSim, AnIndicatorAlertIsStoredAndItsTriggerShowsTheDialog)
{
    connectSocket();
    const MarketCategoryMo gold({QStringLiteral("黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    // nullopt stands for a new alert. Of the three comparisons only the second is active, with the
    // value 80.
    ASSERT_TRUE(KdjWarnService::save(std::nullopt, gold, 5, {9, 3, 3}, {{{0, 0}, {1, 80}, {0, 0}}}));
    WAIT_UNTIL(index->indexWarnList().size() == 1);
    const STIndexWarn stored = index->indexWarnList()[0];
    EXPECT_NE(stored.iWarnID, 0);
    // Values are stored in millionths, so 80 becomes 80000000, and the active comparison keeps its
    // place at index 1.
    EXPECT_EQ(stored.vtCmp[1].iValue, 80000000);
    // Sends the trigger straight from the book, so no KDJ line has to be moved over its value. The
    // id comes from the stored record, because the manager uses it to find the alert.
    ASSERT_TRUE(sim.alerts().pushIndexTrigger(quint32(stored.iWarnID), 1, 80000000, 81234567));
    WAIT_UNTIL(!dialogs().isEmpty());
    EXPECT_EQ(textsOf(dialogs().first()).value(0), QStringLiteral("指标KDJ已触发"));
    EXPECT_EQ(index->indexWarnList()[0].iState, 1);
}

TEST_F(AlertsSim, AMovingAverageCrossingItsValueFiresOnce)
{
    connectSocket();
    const double ma = seedMovingAverageAlert();
    int steps = sim.marketFeed().walkSteps;
    // Lets the book see the line below its value first; a crossing needs an earlier side to be
    // compared with.
    WAIT_UNTIL(sim.marketFeed().walkSteps >= steps + 2);
    EXPECT_EQ(sim.alerts().indexPushes, 0);
    // The live price jumps 20 %: the line moves over its value.
    sim.marketFeed().priceShift.insert(kCode, qint64(ma * 0.2 * 1e6));
    // Even if only the newest of the five closes took the 20 % jump, the average would rise by
    // about 4 %, well past the 1 % gap to the alert's value.
    WAIT_UNTIL(sim.alerts().indexPushes == 1);
    WAIT_UNTIL(index->indexWarnList().size() == 1 && index->indexWarnList()[0].iState == 1);
    steps = sim.marketFeed().walkSteps;
    // The line stays above its value during these steps, so a count that is still 1 shows that
    // being above does not fire again.
    WAIT_UNTIL(sim.marketFeed().walkSteps >= steps + 2);
    EXPECT_EQ(sim.alerts().indexPushes, 1);
    sim.marketFeed().priceShift.remove(kCode);
}

TEST_F(AlertsSim, TheIndexWatchOffHoldsACrossingUntilItIsBackOn)
{
    connectSocket();
    const double ma = seedMovingAverageAlert();
    int steps = sim.marketFeed().walkSteps;
    // These steps run with the watch still on, so the book has recorded the side below the value
    // before the watch is turned off.
    WAIT_UNTIL(sim.marketFeed().walkSteps >= steps + 2);
    ASSERT_EQ(sim.alerts().indexPushes, 0);
    sim.alerts().setIndexWatch(false);
    sim.marketFeed().priceShift.insert(kCode, qint64(ma * 0.2 * 1e6));
    steps = sim.marketFeed().walkSteps;
    // The line has moved over its value by now, and four steps pass without a push because the
    // watch is off.
    WAIT_UNTIL(sim.marketFeed().walkSteps >= steps + 4);
    EXPECT_EQ(sim.alerts().indexPushes, 0);
    EXPECT_EQ(sim.alerts().indexAlerts().value(0).state, 0);
    // Back on, the line is compared with the side it was last seen on: it crossed meanwhile.
    sim.alerts().setIndexWatch(true);
    WAIT_UNTIL(sim.alerts().indexPushes == 1);
    WAIT_UNTIL(index->indexWarnList().size() == 1 && index->indexWarnList()[0].iState == 1);
    sim.marketFeed().priceShift.remove(kCode);
}

TEST_F(AlertsSim, TheDriftBringsTheQuoteToTheBound)
{
    sim.alerts().driftMs = 800;
    sim.alerts().setDrift(true);
    const double now = sim.marketFeed().priceOf(kCode) / 1e6;
    sim::AlertService::PriceAlert seeded;
    seeded.userId = 42;
    seeded.code = kCode;
    // The bound lies 10 % under the current price, so the quote has to be drawn there before the
    // alert can fire.
    seeded.less = warnScale(now * 0.9);
    sim.alerts().seedPrice(seeded);
    connectSocket();
    // Given more time than the other waits, since the drift itself takes part of it.
    WAIT_UNTIL_MS(sim.alerts().pricePushes == 1, 6000);
    EXPECT_LT(sim.marketFeed().priceShift.value(kCode), 0) << "moved down to the lower bound";
    WAIT_UNTIL(!dialogs().isEmpty());
}
