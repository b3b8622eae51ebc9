// The capital-bomb feed of one chart cell: the push gate, the REST road with its transaction
// window, the merge of pushed bombs, the volume-tick road and disposal.
#include "waituntil.h"
#include "bombfeedfixture.h"

#include "corekit/console.h"

#include <QTest>

using namespace app;
using namespace app::chart;
using namespace bombtest;
using candlegraph::BombList;

namespace {

// Seconds since the epoch, 20 s past a whole minute. The transaction window test freezes the clock
// here so that the start and end it expects can be worked out exactly.
constexpr qint64 kNow = 1'700'000'000;
// A multiple of 60, and 9,980 s before kNow. A record made from a tick is dated one minute before
// the tick, so a base on the minute lets the tests compare exact times such as kBase + 60.
constexpr qint64 kBase = 1'699'990'020; // a whole minute before kNow

// Scripts the simulated REST service per path, then lets a PanelBombFeed run against it. A
// RecordingSink notes what the feed tells the chart; entries such as "bombs:1" or "txList:6" carry
// the length of the list that was handed over.
class BombFeed : public FeedFixture {
protected:
    // Sets what the path replies from now on, for any code asked for. waitMs holds the reply back,
    // which gives a test time to dispose the feed or change its symbol while the request is in
    // flight.
    void answer(const QString& path, const ordered_json& data, int waitMs = 0)
    {
        sim::MarketRestService::Behaviour b;
        b.data = data;
        b.waitMs = waitMs;
        sim.marketRest().behaviours.insert(path, b);
    }
    // The failure stays in force until answer() is called for the same path, so a test that needs
    // this path to work again must say so.
    void fail(const QString& path)
    {
        sim::MarketRestService::Behaviour b;
        b.status = 500;
        b.message = QStringLiteral("服务异常");
        sim.marketRest().behaviours.insert(path, b);
    }
    // Both lists filled over REST for a VIP on gold: bombs [kBase], transactions [first].
    void fill(PanelBombFeed& feed, RecordingSink& sink, qint64 first = kBase)
    {
        // Both replies are scripted before setUpCell, because setting up the cell is enough to
        // start the requests.
        answer(kLatestPath, ordered_json::array({record(kBase, 3, 1)}));
        // The config value is JSON text inside a string, not a nested object; only data is a real
        // array.
        answer(kHistoryPath, {{"config", R"({"bomb":[]})"}, {"data", ordered_json::array({record(first, 3, 1)})}});
        setUpCell(feed, kGold);
        // Setting up the cell already plans a fetch, and this call must merge with it: the REST
        // test counts two bomb requests in total after fill() and one refetch.
        feed.scheduleSyncBombDataHost();
        // The transactions come last, so both lists are filled once this entry appears. The user
        // must already be signed in as a VIP, or no request goes out. A sink that still holds the
        // entry from an earlier fill would end the wait at once.
        WAIT_UNTIL(sink.calls.contains(QStringLiteral("txData:1")));
    }
};

} // namespace

TEST_F(BombFeed, KeysAndCodes)
{
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("layout_col_2"), sink, users);
    EXPECT_EQ(feed.socketKey(), QStringLiteral("panel_bomb_layout_col_2"));
    // A bomb code alone does not make a bomb symbol: EURUSD.FXCM still gives EURUSD, but it has no
    // tick code and isBombSymbol refuses it.
    struct Row { const char* spot; const char* tick; const char* bombCode; bool bomb; };
    const Row rows[] = {
        {"XAUUSD.GOODS", "GC.FFE", "XAUUSD", true},
        {"XAGUSD.GOODS", "SI.FFE", "XAGUSD", true},
        {"USOIL.GOODS", "CL.FFE", "USOIL", true},
        {"EURUSD.FXCM", "", "EURUSD", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.spot);
        EXPECT_EQ(PanelBombFeed::volTickCodeOf(QString::fromLatin1(r.spot)), QString::fromLatin1(r.tick));
        EXPECT_EQ(PanelBombFeed::bombCodeOf(QString::fromLatin1(r.spot)), QString::fromLatin1(r.bombCode));
        EXPECT_EQ(PanelBombFeed::isBombSymbol(QString::fromLatin1(r.spot)), r.bomb);
        // The way back from tick code to spot code exists only for bomb symbols, since the others
        // have an empty tick code.
        if (r.bomb) {
            EXPECT_EQ(PanelBombFeed::symbolOfVolTick(QString::fromLatin1(r.tick)), QString::fromLatin1(r.spot));
        }
    }
    EXPECT_EQ(PanelBombFeed::symbolOfVolTick(QStringLiteral("AU.SHF")), QString());
}

// Calls handleBombList directly, with no REST reply or broadcast between, so only the merge itself
// is under test. Each case lays incoming over start and looks at the record at kBase.
TEST_F(BombFeed, MergeRecomputesSharesUpdatesKnownTimesAndKeepsNewestFirst)
{
    struct Case {
        const char* name;
        BombList start;
        BombList incoming;
        QList<qint64> times;
        // Of the record at kBase after the merge: volume and shares.
        qint64 volume;
        double mulPer;
        double shortPer;
    };
    // The shares are each side's turnover over the sum of both. Turnovers 3 and 1 give 3 / 4 =
    // 0.75 and 0.25; the update with 1 and 4 gives 1 / 5 = 0.2 and 0.8, and also brings volume 99.
    // Turnovers of 0 and 0 would divide by zero, so both shares are 0 by rule.
    const Case cases[] = {
        {"zero turnovers give 0 and 0", {}, {bomb(kBase, 0, 0)}, {kBase}, 10, 0.0, 0.0},
        {"shares from the turnovers, not the sent shares", {}, {bomb(kBase, 3, 1)}, {kBase}, 10, 0.75, 0.25},
        {"a known time updates in place", {bomb(kBase + 60, 1, 1), bomb(kBase, 1, 1)}, {bomb(kBase, 1, 4, 99)},
         {kBase + 60, kBase}, 99, 0.2, 0.8},
        {"older and newer records land in time order", {bomb(kBase, 1, 1)},
         {bomb(kBase - 120, 1, 1), bomb(kBase + 120, 1, 1), bomb(kBase - 60, 1, 1)},
         {kBase + 120, kBase, kBase - 60, kBase - 120}, 10, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        PanelBombFeed feed(QStringLiteral("m"), sink, users);
        feed.handleBombList(c.start);
        const auto before = std::find_if(feed.bombList().begin(), feed.bombList().end(),
                                         [](const auto& b) { return b->time == kBase; });
        // Copies the pointer out before the second merge, which may move the list's elements and
        // leave the iterator dangling. It is null in the cases that start without a record at
        // kBase.
        const candlegraph::BombPtr keptBefore = before == feed.bombList().end() ? nullptr : *before;
        // The lists hold pointers, so a merge that worked on the incoming record itself would
        // change the caller's data. The share is noted here to prove that it does not.
        const double sentMulPer = c.incoming.front()->mulPer;
        feed.handleBombList(c.incoming);
        EXPECT_EQ(timesOf(feed.bombList()), c.times);
        EXPECT_EQ(timesOf(sink.bombs), c.times);
        const auto at = std::find_if(feed.bombList().begin(), feed.bombList().end(), [](const auto& b) { return b->time == kBase; });
        // Stops the test before the iterator is dereferenced if the record is missing.
        ASSERT_NE(at, feed.bombList().end());
        EXPECT_EQ((*at)->volume, c.volume);
        EXPECT_DOUBLE_EQ((*at)->mulPer, c.mulPer);
        EXPECT_DOUBLE_EQ((*at)->shortPer, c.shortPer);
        if (keptBefore) {
            EXPECT_EQ(at->get(), keptBefore.get()) << "the record the chart holds is updated, not replaced";
        }
        EXPECT_DOUBLE_EQ(c.incoming.front()->mulPer, sentMulPer) << "the caller's record is not changed";
    }
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("m"), sink, users);
    feed.handleBombList({});
    EXPECT_TRUE(sink.calls.isEmpty()) << "an empty list changes nothing";
}

TEST_F(BombFeed, TransactionWindowFollowsTheLastBombRecord)
{
    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(kNow));
    signIn(true);
    struct Case {
        const char* name;
        ordered_json bombs;
        QString query;
    };
    // Records come newest first, so the last one is the oldest and sets the start. In the first
    // case that is 1,700,000,000 - 3,600 - 900 = 1,699,995,500, with the end at 1,700,000,900. In
    // the third the start is kNow + 1,800 - 900, exactly the end, so the equal case already counts
    // as no window.
    const Case cases[] = {
        {"from the last record - 900 to now + 900",
         ordered_json::array({record(kNow - 60, 1, 1), record(kNow - 3600, 1, 1)}),
         QStringLiteral("code=XAUUSD&start=%1&end=%2").arg(kNow - 3600 - 900).arg(kNow + 900)},
        {"an empty bomb list sends only the code", ordered_json::array(), QStringLiteral("code=XAUUSD")},
        {"a start not below the end sends only the code", ordered_json::array({record(kNow + 1800, 1, 1)}),
         QStringLiteral("code=XAUUSD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case waits for a count of exactly one, so the calls of the case before must be
        // gone.
        sim.routes().clearCalls(sim::MarketRestService::servedRoutes());
        answer(kLatestPath, c.bombs);
        RecordingSink sink;
        PanelBombFeed feed(QStringLiteral("w"), sink, users);
        setUpCell(feed, kGold);
        // The transaction request follows the bomb reply because its window depends on that list;
        // once it is there, the bomb request can be read too.
        WAIT_UNTIL(callsTo(kHistoryPath) == 1);
        EXPECT_EQ(sim.routes().calls(kHistoryPath).front().query.toString(), c.query);
        const QUrlQuery latest = sim.routes().calls(kLatestPath).front().query;
        EXPECT_EQ(latest.queryItemValue(QStringLiteral("code")), QStringLiteral("XAUUSD"));
        // The bomb request ends at now + 900 in every case; only the transaction request depends
        // on the records.
        EXPECT_EQ(latest.queryItemValue(QStringLiteral("end_time")), QString::number(kNow + 900));
    }
}

TEST_F(BombFeed, RestRoadHandsBothListsToTheChartAndAsksForTheTicks)
{
    signIn(true);
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("r"), sink, users);
    fill(feed, sink);
    // The order counts: the pane is switched on first, then the bombs arrive, then the
    // transactions whose window they set.
    EXPECT_EQ(sink.calls, (QStringList{"pane:on", "bombs:1", "txData:1"}));
    EXPECT_EQ(timesOf(feed.bombList()), (QList<qint64>{kBase}));
    EXPECT_EQ(timesOf(feed.transactionList()), (QList<qint64>{kBase}));

    // A failed refetch is logged and keeps both lists.
    corekit::ConsoleRecorder console;
    fail(kLatestPath);
    feed.syncBombDataHost();
    // The simulator counts a request before the feed has seen the failed reply, so the log line is
    // awaited as well as the call.
    WAIT_UNTIL(callsTo(kLatestPath) == 2 && console.lines().join(QLatin1Char('\n')).contains(QStringLiteral("capital bombs of XAUUSD failed")));
    // The bomb list must succeed again, or the sync would not get as far as the transaction
    // request that is meant to fail now.
    answer(kLatestPath, ordered_json::array({record(kBase, 3, 1)}));
    fail(kHistoryPath);
    feed.syncBombDataHost();
    WAIT_UNTIL(console.lines().join(QLatin1Char('\n')).contains(QStringLiteral("transactions of XAUUSD failed")));
    EXPECT_EQ(timesOf(feed.bombList()), (QList<qint64>{kBase}));
    EXPECT_EQ(timesOf(feed.transactionList()), (QList<qint64>{kBase}));

    // Leaving the bomb symbols empties both lists and removes the pane.
    sink.calls.clear();
    feed.setSymbol(QStringLiteral("EURUSD.FXCM"));
    // The symbol change is worked off later, not inside setSymbol, so the test waits for the first
    // call to the sink.
    WAIT_UNTIL(!sink.calls.isEmpty());
    // Exactly one entry: the emptied lists are not announced with calls of their own.
    EXPECT_EQ(sink.calls, (QStringList{"pane:off"}));
    EXPECT_TRUE(feed.bombList().empty());
    EXPECT_TRUE(feed.transactionList().empty());
}

TEST_F(BombFeed, ClosedGateRequestsNothingAndDropsEveryPush)
{
    struct Case {
        const char* name;
        int user; // 0 signed out, 1 plain member, 2 VIP
        QString symbol;
        QStringList indicators;
        QStringList sinkCalls;
    };
    // The pane follows the symbol and the selected indicators, not the membership, so a signed-out
    // user still gets "pane:on". Without the indicator selected the sink hears nothing at all.
    const Case cases[] = {
        {"signed out", 0, kGold, {kBombName}, {"pane:on"}},
        {"no VIP or plus membership", 1, kGold, {kBombName}, {"pane:on"}},
        {"capital bomb not selected", 2, kGold, {QStringLiteral("MACD")}, {}},
        {"not a bomb symbol", 2, QStringLiteral("EURUSD.FXCM"), {kBombName}, {"pane:off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.user == 0)
            users.cleanAccount();
        else
            signIn(c.user == 2);
        sim.routes().clearCalls(sim::MarketRestService::servedRoutes());
        RecordingSink sink;
        PanelBombFeed feed(QStringLiteral("g"), sink, users);
        setUpCell(feed, c.symbol, c.indicators);
        // There is no event to wait for when nothing should happen, so this gives a planned sync
        // time to go out if the gate let it.
        QTest::qWait(150);
        EXPECT_EQ(callsTo(kLatestPath) + callsTo(kHistoryPath), 0);
        EXPECT_FALSE(feed.shouldReceiveBombPush());
        // Pushes of every kind are dropped (the chart's own trigger is not a push).
        deliverBroadcast(1, QString::fromUtf8(corekit::dumpJson({{"code", "XAUUSD"}, {"data", {record(kBase, 1, 1)}}})));
        deliverSnapshot({{QStringLiteral("GC.FFE"), kBase + 60}});
        deliverUpdate({QStringLiteral("GC.FFE"), kBase + 120});
        EXPECT_EQ(sink.calls, c.sinkCalls);
        EXPECT_TRUE(feed.bombList().empty());
    }

    // A member who signs out: the lists stay, but pushes no longer pass.
    signIn(true);
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("g"), sink, users);
    fill(feed, sink);
    // The lists were filled while the gate was open; from here on only the gate can keep the two
    // pushes out.
    users.cleanAccount();
    sink.calls.clear();
    deliverBroadcast(1, QString::fromUtf8(corekit::dumpJson({{"code", "XAUUSD"}, {"data", {record(kBase + 60, 1, 1)}}})));
    deliverUpdate({QStringLiteral("GC.FFE"), kBase + 120});
    QTest::qWait(50);
    // Signing out may itself reach the sink, so the test does not ask for silence. It rules out
    // the two entries that an accepted push would leave, each with a second record in its list.
    EXPECT_FALSE(sink.calls.contains(QStringLiteral("bombs:2")));
    EXPECT_FALSE(sink.calls.contains(QStringLiteral("txList:2")));
    EXPECT_EQ(timesOf(feed.bombList()), (QList<qint64>{kBase}));
}

TEST_F(BombFeed, BroadcastsOfOtherShapesOrCodesAreIgnored)
{
    signIn(true);
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("b"), sink, users);
    fill(feed, sink);
    struct Case {
        const char* name;
        int type;
        QString text;
        QList<qint64> times;
    };
    auto event = [](const ordered_json& j) { return QString::fromUtf8(corekit::dumpJson(j)); };
    const ordered_json one = ordered_json::array({record(kBase + 60, 1, 1)});
    // The cases share one feed and run in order. The ignored ones must leave [kBase], so the one
    // that adds a record has to stay last. Where data is sent it holds a valid record at kBase +
    // 60, which would show up if the message were wrongly accepted.
    const Case cases[] = {
        {"not JSON", 1, QStringLiteral("{oops"), {kBase}},
        {"not an object", 1, QStringLiteral("[1,2]"), {kBase}},
        {"no code", 1, event({{"data", one}}), {kBase}},
        {"another code", 1, event({{"code", "XAGUSD"}, {"data", one}}), {kBase}},
        {"the full code is not the bomb code", 1, event({{"code", "XAUUSD.GOODS"}, {"data", one}}), {kBase}},
        {"no data", 1, event({{"code", "XAUUSD"}}), {kBase}},
        {"another broadcast type", 2, event({{"code", "XAUUSD"}, {"data", one}}), {kBase}},
        {"a bad record is skipped, the good one kept", 1,
         event({{"code", "XAUUSD"}, {"data", {{{"time", "soon"}}, record(kBase + 60, 1, 1)}}}), {kBase + 60, kBase}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliverBroadcast(c.type, c.text);
        EXPECT_EQ(timesOf(feed.bombList()), c.times);
    }
}

TEST_F(BombFeed, FirstSnapshotKeepsTheFiveNewestAndOnlyExtendsTheList)
{
    signIn(true);
    RecordingSink sink;
    PanelBombFeed feed(QStringLiteral("s"), sink, users);
    // A snapshot while REST has given no transactions is ignored.
    answer(kLatestPath, ordered_json::array({record(kBase, 3, 1)}));
    answer(kHistoryPath, {{"config", R"({"bomb":[]})"}, {"data", ordered_json::array()}});
    setUpCell(feed, kGold);
    WAIT_UNTIL(sink.calls.contains(QStringLiteral("txData:0")));
    // Shows that the gate is open, so the snapshot below is ignored because of the empty list and
    // not because pushes are barred.
    ASSERT_TRUE(feed.shouldReceiveBombPush());
    deliverSnapshot({{QStringLiteral("GC.FFE"), kBase + 600}});
    EXPECT_TRUE(feed.transactionList().empty());
    EXPECT_FALSE(sink.calls.contains(QStringLiteral("txList:1")));
    fill(feed, sink);
    ASSERT_EQ(timesOf(feed.transactionList()), (QList<qint64>{kBase}));

    // Eight ticks, newest first; their records are a minute before them. Only the five
    // newest count, though all eight are newer than the list; other codes are not ours.
    QList<Tick> ticks;
    // k = 8 makes a tick at kBase + 540, recorded at kBase + 480; k = 4 gives kBase + 240, the
    // last of the five. The records for k = 3, 2 and 1 are left out, which leaves a gap before
    // kBase.
    for (int k = 8; k >= 1; --k)
        ticks << Tick{QStringLiteral("GC.FFE"), kBase + 60 * k + 60};
    // Later than all the others, so choosing the newest five before filtering by code would waste
    // a place on it.
    ticks << Tick{QStringLiteral("SI.FFE"), kBase + 6000};
    deliverSnapshot(ticks);
    EXPECT_EQ(timesOf(feed.transactionList()),
              (QList<qint64>{kBase + 480, kBase + 420, kBase + 360, kBase + 300, kBase + 240, kBase}));
    EXPECT_EQ(sink.calls.last(), QStringLiteral("txList:6"));

    // Against the first record: the same minute updates it, an older one is dropped.
    const auto first = feed.transactionList().front();
    // The first tick is recorded at kBase + 480, the minute of the front record, and updates it
    // with turnovers 1 and 3, a share of 1 / 4 = 0.25. The second would be recorded at kBase,
    // behind the front, and is dropped.
    deliverSnapshot({{QStringLiteral("GC.FFE"), kBase + 540, 10, 7, 1, 3}, {QStringLiteral("GC.FFE"), kBase + 60}});
    EXPECT_EQ(feed.transactionList().size(), 6u);
    EXPECT_EQ(feed.transactionList().front().get(), first.get());
    EXPECT_EQ(first->volume, 7);
    EXPECT_DOUBLE_EQ(first->mulPer, 0.25);

    // Updates: a newer minute goes in front, the same minute updates, an older one is dropped.
    deliverUpdate({QStringLiteral("GC.FFE"), kBase + 600, 10, 9});
    EXPECT_EQ(feed.transactionList().front()->time, kBase + 540);
    EXPECT_EQ(feed.transactionList().front()->volume, 9);
    deliverUpdate({QStringLiteral("GC.FFE"), kBase + 660, 10, 4, 0, 0});
    // Six records plus one for each of the two updates: the limit of five applies to a snapshot,
    // not to the length of the list.
    ASSERT_EQ(feed.transactionList().size(), 8u);
    EXPECT_EQ(feed.transactionList().front()->time, kBase + 600);
    EXPECT_DOUBLE_EQ(feed.transactionList().front()->mulPer, 0.0) << "no turnover gives shares of 0, not NaN";
    EXPECT_DOUBLE_EQ(feed.transactionList().front()->shortPer, 0.0);
    // This tick would be recorded at kBase - 60, far behind the front.
    deliverUpdate({QStringLiteral("GC.FFE"), kBase});
    EXPECT_EQ(feed.transactionList().size(), 8u);
}

TEST_F(BombFeed, TwoCellsOnOneSymbolBothDateATickAMinuteBeforeIt)
{
    signIn(true);
    RecordingSink a, b;
    PanelBombFeed left(QStringLiteral("layout_col_0"), a, users);
    PanelBombFeed right(QStringLiteral("layout_col_1"), b, users);
    fill(left, a);
    fill(right, b);
    ASSERT_NE(left.transactionList().front().get(), right.transactionList().front().get()) << "each cell keeps its own list";
    // Both cells hear the same delivery, so each must shift the time without touching what the
    // other reads. A shift made twice would date the tick at kBase + 120 as kBase instead of kBase
    // + 60. The older tick comes first here, yet both lists end newest first.
    deliverSnapshot({{QStringLiteral("GC.FFE"), kBase + 120}, {QStringLiteral("GC.FFE"), kBase + 180}});
    EXPECT_EQ(timesOf(left.transactionList()), (QList<qint64>{kBase + 120, kBase + 60, kBase}));
    EXPECT_EQ(timesOf(right.transactionList()), (QList<qint64>{kBase + 120, kBase + 60, kBase}));
    deliverUpdate({QStringLiteral("GC.FFE"), kBase + 240});
    EXPECT_EQ(left.transactionList().front()->time, kBase + 180);
    EXPECT_EQ(right.transactionList().front()->time, kBase + 180);
}

TEST_F(BombFeed, DisposalLeavesNoCallbackAndLateRepliesChangeNothing)
{
    signIn(true);
    AbsSocketManager& socket = SocketFactory::instance().manager();
    // Counted before the feed exists and compared as differences, so callbacks held by others do
    // not matter.
    const int broadcasts = socket.broadcastCallbackCount();
    const int ticks = socket.volTickCallbackCount();
    RecordingSink sink;
    {
        auto feed = std::make_unique<PanelBombFeed>(QStringLiteral("d"), sink, users);
        EXPECT_EQ(socket.broadcastCallbackCount(), broadcasts + 1);
        EXPECT_EQ(socket.volTickCallbackCount(), ticks + 1);
        EXPECT_TRUE(socket.hasVolTickCallback(QStringLiteral("panel_bomb_d")));

        // A slow bomb list still in flight when the cell goes.
        answer(kLatestPath, ordered_json::array({record(kBase, 1, 1)}), 300);
        setUpCell(*feed, kGold);
        // The request has arrived but its reply is held back for 300 ms, so the disposal falls
        // between the two.
        WAIT_UNTIL(callsTo(kLatestPath) == 1);
        feed->dispose();
        EXPECT_EQ(socket.broadcastCallbackCount(), broadcasts);
        EXPECT_EQ(socket.volTickCallbackCount(), ticks);
        // Twice the delay of the reply, so a late answer has had its chance to do harm.
        PASS_TIMERS_OF(600);
        EXPECT_EQ(sink.calls, (QStringList{"pane:on"}));
        EXPECT_TRUE(feed->bombList().empty());
        // Transactions are requested once the bomb reply is handled, so no call here means that
        // reply was dropped.
        EXPECT_EQ(callsTo(kHistoryPath), 0);
        // The feed object still lives until the end of the block; neither a direct request nor an
        // account change may wake it after dispose().
        feed->scheduleSyncBombDataHost();
        users.cleanAccount();
        QTest::qWait(50);
        EXPECT_EQ(sink.calls, (QStringList{"pane:on"}));
    }

    // A reply for a code the cell has left is dropped as well.
    signIn(true);
    sim.routes().clearCalls(sim::MarketRestService::servedRoutes());
    PanelBombFeed feed(QStringLiteral("d2"), sink, users);
    sink.calls.clear();
    setUpCell(feed, kGold);
    WAIT_UNTIL(callsTo(kLatestPath) == 1);
    feed.setSymbol(QStringLiteral("XAGUSD.GOODS"));
    // Replies are scripted by path, not by code, so a request for the new symbol would bring the
    // same record. Deselecting the indicator shuts the gate, and only the late gold reply could
    // still fill the list.
    feed.setSecondaryIndicators({});
    PASS_TIMERS_OF(600);
    EXPECT_TRUE(feed.bombList().empty());
    EXPECT_FALSE(sink.calls.contains(QStringLiteral("bombs:1")));
}

TEST_F(BombFeed, ASecondCellOnTheSameKeyDoesNotRemoveTheFirstsTickCallback)
{
    RecordingSink a, b;
    PanelBombFeed first(QStringLiteral("layout_col_0"), a, users);
    {
        // Both feeds build the same socket key from the same cell name. When the second goes, the
        // key must still have a callback, or the first cell would stop hearing ticks.
        PanelBombFeed second(QStringLiteral("layout_col_0"), b, users);
    }
    EXPECT_TRUE(SocketFactory::instance().manager().hasVolTickCallback(QStringLiteral("panel_bomb_layout_col_0")));
}
