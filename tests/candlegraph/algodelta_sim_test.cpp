/*
 * Runs the delta step of a chart against a simulated HTTP server and checks when it asks, what it
 * stores and when it repaints. The fixture fixes the clock, starts the server and installs a
 * static fetcher that turns the step's request body into a POST. A computation thus goes from the
 * controller through DeltaAlgorithm and the fetcher to the server, and the reply comes back
 * through the event loop into the DataHolder, so tests wait in the event loop before they read the
 * lists. The last test needs no server and covers the JSON form of the records.
 */
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/deltaalgorithm.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/candle/deltadatamo.h"

#include "corekit/clock.h"
#include "corekit/net/net.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace candlegraph;

namespace {

const QString kAppId = QStringLiteral("SimMarketAppId16");

// A gold chart on 15-minute bars with the delta marks selected, against quvio-sim.
class Delta : public ::testing::Test {
protected:
    // The fetcher goes in before any bars are set, since setData already runs the delta step and
    // would send its request through whatever fetcher is installed.
    void SetUp() override
    {
        // A multiple of 900 seconds, so the fixed time is itself a 15-minute bar time; it moves
        // only when a test advances it.
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'717'466'400));
        ASSERT_TRUE(server.start());
        // Server and fetcher start with the same id; the refused-id case changes only the
        // fetcher's side.
        server.delta().appId = kAppId;
        // The app's fetcher goes by the market family's row; this one sends what the
        // simulator's route needs, with the application id a case may change.
        DeltaAlgorithm::setFetcher([this](QObject* context, const ordered_json& body,
                                          std::function<void(const ordered_json&)> done,
                                          std::function<void(const std::exception_ptr&)> failed) {
            corekit::NetRequest r = corekit::Net::instance().post(server.httpBase() + QLatin1String(DeltaAlgorithm::kPath));
            r.addHeaders(QStringLiteral("x-version"), QStringLiteral("1.0.0")).addHeaders(QStringLiteral("x-app-id"), appId);
            // Body keys become request parameters one by one; the limit of 20 reaches the server
            // as the text "20", which the request test compares.
            for (auto it = body.begin(); it != body.end(); ++it)
                r.addParams(corekit::fromStd(it.key()), *it);
            r.execute(
                context, [done](const corekit::NetResponse& res) { done(res.data); },
                [failed](const corekit::NetError& e) { failed(std::make_exception_ptr(e)); });
        });
        controller.bind(&view);
        h().fullCode = QStringLiteral("XAUUSD.GOODS");
        h().setPeriod(14);
        algotest::selectMain(controller, {&MainIndicatorEnum::delta});
    }
    void TearDown() override
    {
        // The fetcher is static and captures this fixture, so it must not stay installed once the
        // fixture is destroyed.
        DeltaAlgorithm::setFetcher({});
        corekit::Clock::setSource({});
    }
    DataHolder& h() { return controller.dataHolder(); }
    // Counts from the start of the test, the request sent by the first setData included.
    int requests() { return int(server.routes().calls(QString::fromLatin1(sim::DeltaService::kRoute)).size()); }
    // Runs the delta step and waits until its reply has been taken (applied or dropped).
    void fetchAndWait(const std::function<void()>& meanwhile = {})
    {
        bool finished = false;
        // Without the flag the step sends nothing while the last fetch is recent; with it, the
        // step asks at once even though the clock stands still.
        h().isDeltaRequested = true;
        // The algorithm object is a temporary that is gone before the reply arrives, so the reply
        // has to be handled without it.
        DeltaAlgorithm(&controller, &h()).calculate([&] { finished = true; });
        // Runs with the request started and its reply not yet taken, since replies are delivered
        // by the event loop that the wait below turns.
        if (meanwhile)
            meanwhile();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    }
    static ordered_json item(const char* type, qint64 time) { return {{"alert_type", type}, {"kline_time", time}}; }

    // Members are destroyed in reverse order: the controller goes first, while the view it is
    // bound to and the server are still there.
    charttest::RecordedErrors errors;
    sim::SimServer server;
    // Read by the fetcher at the moment of sending, so a change applies from the next request on.
    QString appId = kAppId;
    charttest::FakeChartView view;
    KLineChartController controller;
};

TEST_F(Delta, OffTheGoldFifteenMinuteChartNothingIsAskedAndResetClears)
{
    h().setPeriod(2);
    // Leftovers are planted first, so the empty containers and the zero fetch time afterwards
    // prove that the step cleared them.
    h().deltaItems.push_back(std::make_shared<DeltaItemMo>());
    h().deltaItemByTime[60] = h().deltaItems.back();
    h().deltaFetchTime = 123;
    controller.setData(algotest::walk(30, 1));
    // Gives a request sent by mistake time to reach the server; counting at once could miss it.
    QTest::qWait(50);
    EXPECT_EQ(requests(), 0);
    EXPECT_TRUE(h().deltaItems.empty());
    EXPECT_TRUE(h().deltaItemByTime.empty());
    EXPECT_EQ(h().deltaFetchTime, 0);

    // The symbol test is exact.
    h().setPeriod(14);
    h().fullCode = QStringLiteral("xauusd.goods");
    controller.computeData();
    QTest::qWait(50);
    EXPECT_EQ(requests(), 0);
}

TEST_F(Delta, FetchOnceThenRepaintFromTheStoredAlertsUntilAskedAgain)
{
    // No fetch has been made yet, so this first pass asks without the flag.
    controller.setData(algotest::walk(30, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h().deltaItems.empty(); }, 10000));
    ASSERT_EQ(requests(), 1);
    const sim::HttpCall call = server.routes().calls(QString::fromLatin1(sim::DeltaService::kRoute))[0];
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.path, QStringLiteral("/historyData/getDelta"));
    EXPECT_EQ(call.json(), (ordered_json{{"limit", "20"}}));
    EXPECT_EQ(h().deltaItems.size(), 20u);
    // As many map entries as list items means the simulator's default alerts have distinct times.
    EXPECT_EQ(h().deltaItemByTime.size(), 20u);
    EXPECT_EQ(h().deltaFetchTime, corekit::Clock::nowMs());
    EXPECT_FALSE(h().isDeltaRequested);
    for (const auto& item : h().deltaItems)
        EXPECT_EQ(*item->klineTime % 900, 0) << "alerts stand on 15-minute bar times";

    // A minute later: no request, a repaint from what is stored.
    corekit::Clock::advanceMs(60'000);
    const int repaints = view.klineRebuilds;
    controller.computeData();
    // Read straight after computeData, with no event loop in between, so the repaint from stored
    // alerts waits for nothing.
    EXPECT_EQ(view.klineRebuilds, repaints + 1);
    QTest::qWait(50);
    EXPECT_EQ(requests(), 1);

    // The chart asks five minutes later: one request.
    corekit::Clock::advanceMs(5 * 60'000);
    // Six minutes after the first fetch the alerts are not due yet, kRefetchMs being far longer,
    // so this request comes from the asking alone.
    controller.fetchDelta();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 2; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(requests(), 2);

    // 9 999 minutes after the last fetch the recomputation fetches by itself.
    corekit::Clock::advanceMs(DeltaAlgorithm::kRefetchMs);
    // The second request stored its own time, so exactly kRefetchMs has passed: the limit itself
    // already counts as due.
    controller.computeData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 3; }, 10000));
}

TEST_F(Delta, RepliesReplaceTheListAndFillTheMap)
{
    // The request this starts is not waited for; fetchAndWait sends a newer one, and a late reply
    // to the older request is dropped.
    controller.setData(algotest::walk(30, 1));
    // One bar before the fixed clock: 1'717'466'400 - 900.
    const qint64 t = 1'717'465'500;
    server.delta().items = ordered_json::array({item("TOP", t), item("BOTTOM", t), item("TOP", t - 900)});
    fetchAndWait();
    // The list keeps both items of time t, three in all, while the map has one entry per time.
    ASSERT_EQ(h().deltaItems.size(), 3u);
    EXPECT_EQ(h().deltaItemByTime.at(t)->alertType, QStringLiteral("BOTTOM")) << "the later item wins";
    EXPECT_EQ(h().deltaItemByTime.at(t - 900)->alertType, QStringLiteral("TOP"));

    // Without the list: no alerts, the map as it was.
    const auto map = h().deltaItemByTime;
    server.delta().omitListNext = true;
    const int repaints = view.klineRebuilds;
    fetchAndWait();
    EXPECT_TRUE(h().deltaItems.empty());
    EXPECT_EQ(h().deltaItemByTime, map);
    EXPECT_EQ(view.klineRebuilds, repaints + 1);
}

TEST_F(Delta, AFailedFetchKeepsTheAlertsAndIsRecordedOnce)
{
    controller.setData(algotest::walk(30, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h().deltaItems.empty(); }, 10000));
    // Copies the pointers, so the comparison below proves that the very same alert objects stay,
    // not equal new ones.
    const auto items = h().deltaItems;
    struct Row { const char* name; std::function<void()> arrange; };
    // The first two rows break one reply through the simulator; the third lasts until appId is put
    // back at the end of the round.
    const Row rows[] = {
        {"HTTP 500", [&] { server.routes().failNext(QString::fromLatin1(sim::DeltaService::kRoute)); }},
        {"an item of the wrong type", [&] { server.delta().mistypeNext = true; }},
        {"a refused application id", [&] { appId = QStringLiteral("SomebodyElse0000"); }},
    };
    for (const Row& r : rows) {
        errors.records.clear();
        r.arrange();
        const int repaints = view.klineRebuilds;
        // The wait can end only because a failed fetch calls its completion too.
        fetchAndWait();
        EXPECT_EQ(errors.records.size(), 1u) << r.name;
        EXPECT_EQ(h().deltaItems, items) << r.name;
        EXPECT_EQ(view.klineRebuilds, repaints) << r.name << ": nothing new to paint";
        appId = kAppId;
    }
    // The fetch time was stored when the request went out: no retry before it is due.
    const int before = requests();
    controller.computeData();
    QTest::qWait(50);
    EXPECT_EQ(requests(), before);
}

TEST_F(Delta, ALateReplyForAChartThatMovedOnIsDropped)
{
    controller.setData(algotest::walk(30, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h().deltaItems.empty(); }, 10000));
    struct Row { const char* name; std::function<void()> moveOn; };
    const Row rows[] = {
        {"another symbol", [&] { h().fullCode = QStringLiteral("EURUSD.FX"); }},
        {"another period", [&] { h().setPeriod(2); }},
    };
    for (const Row& r : rows) {
        // These put back the delta chart that the round before left; otherwise the step would
        // clear instead of asking.
        h().fullCode = QStringLiteral("XAUUSD.GOODS");
        h().setPeriod(14);
        // The delay holds the reply back until the chart has moved on and its pass has cleared the
        // alerts.
        server.routes().delayNext(QString::fromLatin1(sim::DeltaService::kRoute), 200);
        // Taken before the clearing pass, so that pass may not rebuild the view either.
        const int repaints = view.klineRebuilds;
        fetchAndWait([&] {
            r.moveOn();
            controller.computeData(); // leaves the delta chart: clears
        });
        EXPECT_TRUE(h().deltaItems.empty()) << r.name;
        EXPECT_TRUE(h().deltaItemByTime.empty()) << r.name;
        EXPECT_EQ(h().deltaFetchTime, 0) << r.name;
        EXPECT_EQ(view.klineRebuilds, repaints) << r.name << ": the dropped reply paints nothing";
    }

    // Back on gold: a newer request replaces one still out, whose reply is dropped.
    h().fullCode = QStringLiteral("XAUUSD.GOODS");
    h().setPeriod(14);
    const qint64 t = 1'717'465'500;
    server.delta().items = ordered_json::array({item("TOP", t)});
    server.routes().delayNext(QString::fromLatin1(sim::DeltaService::kRoute), 300);
    bool first = false;
    h().isDeltaRequested = true;
    DeltaAlgorithm(&controller, &h()).calculate([&] { first = true; });
    // Request four: one from setData, one from each of the two rounds, and this one. Waiting for
    // it makes the delay fall on it and not on the next request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 4; }, 10000));
    server.delta().items = ordered_json::array({item("BOTTOM", t)});
    fetchAndWait(); // same clock time: the newer request still wins
    // A dropped reply still completes its calculation; waiting for that means the older reply has
    // come in before the map is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first; }, 10000));
    EXPECT_EQ(h().deltaItemByTime.at(t)->alertType, QStringLiteral("BOTTOM"));
}

TEST(DeltaRecords, JsonRoundTripAndStrictTypes)
{
    const ordered_json j = ordered_json::parse(
        R"({"start_time":1,"end_time":null,"last_time":3,"data":[{"alert_type":"TOP","kline_time":900},{"alert_type":null,"kline_time":null}]})");
    const DeltaDataMo mo = DeltaDataMo::fromJson(j);
    ASSERT_TRUE(mo.data);
    ASSERT_EQ(mo.data->size(), 2u);
    EXPECT_EQ((*mo.data)[0]->alertType, QStringLiteral("TOP"));
    // A null in the JSON becomes an unset value and is written back as null.
    EXPECT_FALSE((*mo.data)[1]->klineTime);
    EXPECT_EQ(mo.toJson(), j);
    // Absent data stays unset, and its key is left out on writing, while the three times are
    // written as null.
    EXPECT_FALSE(DeltaDataMo::fromJson(ordered_json::object()).data);
    EXPECT_EQ(DeltaDataMo::fromJson(ordered_json::object()).toJson().dump(),
              R"({"start_time":null,"end_time":null,"last_time":null})");

    // One wrong type per row: a fraction for a whole number, an object for the list, a number for
    // an item, text for a time, a number for the alert type. The JSON library's own exceptions do
    // not derive from std::invalid_argument, so letting them through would fail here.
    for (const char* bad : {R"({"start_time":1.5})", R"({"data":{}})", R"({"data":[1]})",
                            R"({"data":[{"kline_time":"900"}]})", R"({"data":[{"alert_type":5}]})"})
        EXPECT_THROW((void)DeltaDataMo::fromJson(ordered_json::parse(bad)), std::invalid_argument) << bad;
}

} // namespace
