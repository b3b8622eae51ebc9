// The capital-flow tab's controller and view: paging by the oldest time, the live value from
// the market socket's room, the room's order on a symbol change, and the member and
// non-member screens, against quvio-sim.
#include "../market/marketfixture.h"

#include "app/account/userinfomag.h"
#include "app/detail/capitalflowview.h"
#include "app/detail/listtab.h"
#include "app/market/domains.h"
#include "app/market/socketfactory.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"
#include "webpane/webviewpanel.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace app;
using namespace app::detail;

namespace {

// Stands in for the symbol configuration the tab is opened with. A null code leaves target_code
// out of the map, which is the case of a variety without capital flow. A null target would leave
// out target but still give an origin of ".GOODS".
QVariantMap capitalConfig(const char* target, const char* code)
{
    QVariantMap m{{QStringLiteral("origin"), QString::fromLatin1(target) + QStringLiteral(".GOODS")}};
    if (target)
        m.insert(QStringLiteral("target"), QString::fromLatin1(target));
    if (code)
        m.insert(QStringLiteral("target_code"), QString::fromLatin1(code));
    return m;
}

// Goes through fromJson rather than setting fields, so a test value is read the way a JSON value
// is and its milliseconds are derived from the time: 1760000000 seconds give 1760000000000. The
// default flow of 1e6 is an inflow.
CapitalFlowItemMo valueAt(qint64 seconds, double flow = 1e6)
{
    return CapitalFlowItemMo::fromJson({{"money_flow", flow}, {"time", seconds}, {"mkt_status", "交易中"}});
}

// A controller on held requests and a recording socket.
struct HeldMag {
    // Requests are stored instead of answered, so a test decides when and in which order they
    // succeed or fail by calling done or fail on an entry of asks. Both run on the spot, with no
    // event loop, and the controller's state can be checked on the next line.
    struct Ask {
        QString symbol;
        qint64 time;
        std::function<void(QList<CapitalFlowItemMo>)> done;
        std::function<void(std::exception_ptr)> fail;
    };
    HeldMag()
    {
        CapitalMag::Socket s;
        // The callback runs at once, as with a socket that is already open, and is kept so that a
        // test can call onOpen again to play a reconnect.
        s.addOnOpen = [this](const void*, std::function<void()> f) {
            onOpen = std::move(f);
            onOpen();
        };
        s.addOnBroadcast = [this](const void*, std::function<void(int, const QString&)> f) { onBroadcast = std::move(f); };
        // A command is noted as target, colon, flag: XAUUSD:1 is a join and XAUUSD:0 a leave.
        s.requestRoom = [this](const QString& t, int flag) { rooms << t + QLatin1Char(':') + QString::number(flag); };
        s.removeOnOpen = [](const void*) {};
        s.removeOnBroadcast = [](const void*) {};
        // The context object is ignored, so an answer reaches the controller even when its list
        // has been replaced; dropping a stale page is then the controller's own work.
        mag = std::make_unique<CapitalMag>(
            [this](const QString& symbol, qint64 time, QObject*, auto done, auto fail) { asks.push_back({symbol, time, done, fail}); },
            std::move(s));
    }
    // Values run from newest to oldest, 300 seconds apart, the order the controller expects of a
    // page. page(20, 1760000000) ends at 1760000000 - 5700 = 1759994300.
    static QList<CapitalFlowItemMo> page(int n, qint64 newest)
    {
        QList<CapitalFlowItemMo> out;
        for (int i = 0; i < n; ++i)
            out << valueAt(newest - 300 * i);
        return out;
    }
    std::vector<Ask> asks;
    QStringList rooms;
    std::function<void()> onOpen;
    std::function<void(int, const QString&)> onBroadcast;
    // Declared last and so destroyed first: the callbacks given to the controller capture this and
    // write to asks and rooms, which must outlive it.
    std::unique_ptr<CapitalMag> mag;
};

} // namespace

// Runs one controller per row through first page, further page and end of list. A full page is 20
// values, and a shorter one means nothing older is left.
TEST(CapitalMagPaging, PagesEndOnAShortPageAndAskBeforeTheOldest)
{
    struct Row {
        const char* name;
        int firstPage;
        bool oldestHasTime;
        bool more;
        qint64 nextTime; // -1: no further request
    };
    const qint64 newest = 1'760'000'000;
    // The next request asks for one second before the oldest value, so that value isn't sent
    // twice: 1760000000 - 300 * 19 - 1 = 1759994299.
    const Row rows[] = {
        {"a page of 20 keeps paging", 20, true, true, newest - 300 * 19 - 1},
        {"a page of 19 ends it", 19, true, false, -1},
        {"an oldest value without a time asks for 0", 20, false, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HeldMag h;
        h.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
        ASSERT_EQ(h.asks.size(), 1u);
        EXPECT_EQ(h.asks[0].symbol, QStringLiteral("XAUUSD"));
        // The largest signed 32-bit number serves as a time later than the values, so the first
        // page starts at the newest.
        EXPECT_EQ(h.asks[0].time, 2147483647);
        EXPECT_TRUE(h.mag->loading());
        EXPECT_TRUE(h.rooms.isEmpty()) << "the room waits for the first page";
        QList<CapitalFlowItemMo> first = HeldMag::page(r.firstPage, newest);
        // Paging depends on the count alone, so 20 values whose last has no time still leave more
        // to load.
        if (!r.oldestHasTime)
            first.last().time.reset();
        h.asks[0].done(first);
        EXPECT_TRUE(h.mag->loaded());
        EXPECT_EQ(h.mag->hasMore(), r.more);
        EXPECT_EQ(h.rooms, QStringList{QStringLiteral("XAUUSD:1")});
        ASSERT_TRUE(h.mag->latestItem());
        EXPECT_EQ(h.mag->latestItem()->time, newest) << "the newest value fills the header";
        h.mag->loadMore();
        if (r.nextTime < 0) {
            EXPECT_EQ(h.asks.size(), 1u);
            continue;
        }
        ASSERT_EQ(h.asks.size(), 2u);
        EXPECT_EQ(h.asks[1].time, r.nextTime);
        h.mag->loadMore();
        EXPECT_EQ(h.asks.size(), 2u) << "one further page at a time";
        // The second page goes on at the next slot, 6000 seconds below the newest, and its 5
        // values both add to the list, 20 + 5 = 25, and end the paging.
        h.asks[1].done(HeldMag::page(5, newest - 300 * 20));
        EXPECT_EQ(h.mag->items().size(), r.firstPage + 5);
        EXPECT_FALSE(h.mag->hasMore());
    }
}

// Answers are taken only if they belong to the latest start of the list. The requests by index: 0
// gold's first page, 1 gold's further page, 2 gold's refresh, 3 silver's first page; 1 and 2 are
// answered after they have been replaced.
TEST(CapitalMagPaging, PagesOfAnOlderStartAreDropped)
{
    HeldMag h;
    h.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    h.asks[0].done(HeldMag::page(20, 1'760'000'000));
    h.mag->loadMore();
    ASSERT_EQ(h.asks.size(), 2u);
    // A refresh while the older page is under way, then a new symbol while the refresh is.
    h.mag->loadFirstPage();
    ASSERT_EQ(h.asks.size(), 3u);
    h.asks[1].done(HeldMag::page(20, 1'750'000'000));
    EXPECT_EQ(h.mag->items().size(), 20) << "the further page of the replaced list";
    // A new symbol empties the list and the header value and leaves gold's room before silver has
    // answered.
    h.mag->initialize(capitalConfig("XAGUSD", "XAGUSD"));
    ASSERT_EQ(h.asks.size(), 4u);
    h.asks[2].done(HeldMag::page(20, 1'740'000'000));
    EXPECT_TRUE(h.mag->items().isEmpty()) << "gold's refresh over silver's list";
    EXPECT_FALSE(h.mag->latestItem());
    // Silver's join is still missing here, as a dropped gold page must not count as silver's first
    // page.
    EXPECT_EQ(h.rooms, (QStringList{QStringLiteral("XAUUSD:1"), QStringLiteral("XAUUSD:0")}));
    h.asks[3].done(HeldMag::page(3, 1'730'000'000));
    EXPECT_EQ(h.mag->items().size(), 3);
    EXPECT_EQ(h.rooms.last(), QStringLiteral("XAGUSD:1"));
}

TEST(CapitalMagPaging, NoFurtherPageGoesOutWhileARefreshIsUnderWay)
{
    HeldMag h;
    h.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    h.asks[0].done(HeldMag::page(20, 1'760'000'000));
    h.mag->loadFirstPage();
    ASSERT_EQ(h.asks.size(), 2u);
    bool refused = false;
    // The callback runs although no request goes out, so a caller waiting for the end of loading
    // isn't left hanging.
    h.mag->loadMore([&] { refused = true; });
    EXPECT_TRUE(refused);
    EXPECT_EQ(h.asks.size(), 2u) << "a page after the old list's oldest would land under the new first page";
    EXPECT_FALSE(h.mag->loadingMore());

    h.asks[1].done(HeldMag::page(20, 1'770'000'000));
    h.mag->loadMore();
    ASSERT_EQ(h.asks.size(), 3u);
    EXPECT_EQ(h.asks[2].time, 1'770'000'000 - 300 * 19 - 1) << "after the refreshed list's oldest";
    EXPECT_TRUE(h.mag->loadingMore());
}

// A refresh replaces the list when its answer arrives and not when it is sent, so a failure leaves
// the 20 values, hasMore() and the oldest time as they were.
TEST(CapitalMagPaging, AFailedRefreshKeepsTheListAndItsPlace)
{
    HeldMag h;
    h.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    h.asks[0].done(HeldMag::page(20, 1'760'000'000));
    h.mag->loadFirstPage();
    h.asks[1].fail(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(h.mag->items().size(), 20);
    EXPECT_TRUE(h.mag->hasMore());
    h.mag->loadMore();
    ASSERT_EQ(h.asks.size(), 3u);
    EXPECT_EQ(h.asks[2].time, 1'760'000'000 - 300 * 19 - 1);
}

TEST(CapitalMagPaging, WithoutATargetCodeNothingIsAskedAndPushesOnlyMoveTheHeader)
{
    HeldMag h;
    h.mag->initialize(capitalConfig("XAUUSD", nullptr));
    EXPECT_TRUE(h.asks.empty());
    EXPECT_EQ(h.mag->errorText(), QStringLiteral("当前品种未配置资金流向"));
    EXPECT_FALSE(h.mag->hasMore());
    EXPECT_EQ(h.rooms, QStringList{QStringLiteral("XAUUSD:1")}) << "the room still runs with a target";

    HeldMag g;
    g.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    g.asks[0].done(HeldMag::page(20, 1'760'000'000));
    struct Row {
        const char* name;
        int type;
        const char* payload;
        std::optional<double> latest; // none: unchanged
    };
    // Rows run in order on the same controller, so after the first one the header stays at -500.
    // In the last row the flow of 9 can be read but the status is a number, and the whole value is
    // dropped instead of half of it being taken.
    const Row rows[] = {
        {"a value", 5002, R"({"money_flow": -500, "time": 1760000100})", -500},
        {"another broadcast type", 1, R"({"money_flow": 7})", std::nullopt},
        {"not an object", 5002, "[1]", std::nullopt},
        {"not JSON", 5002, "<x>", std::nullopt},
        {"unreadable status", 5002, R"({"money_flow": 9, "mkt_status": 3})", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const double before = g.mag->latestItem()->moneyFlow;
        g.onBroadcast(r.type, QString::fromUtf8(r.payload));
        EXPECT_DOUBLE_EQ(g.mag->latestItem()->moneyFlow, r.latest.value_or(before));
        EXPECT_EQ(g.mag->items().size(), 20) << "the list stays";
    }
    // A reopened socket: already in the room, nothing more is sent.
    g.onOpen();
    EXPECT_EQ(g.rooms, QStringList{QStringLiteral("XAUUSD:1")});
}

// Day headers and row times are worked out with the fixed Beijing offset. If the machine's zone
// were used, the same values would get a different day or hour under UTC and New York.
TEST(CapitalMagRows, DaysAndTimesFollowTheBeijingClockInEveryMachineZone)
{
    // 01:00 in Beijing is still the day before in UTC and New York.
    const QTimeZone beijing(8 * 3600);
    const QDateTime at(QDate(2026, 3, 10), QTime(1, 0), beijing);
    for (const char* tz : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        SCOPED_TRACE(tz);
        testkit::ScopedTimeZone zone(tz);
        HeldMag h;
        h.mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
        const qint64 today = at.toSecsSinceEpoch();
        const qint64 yesterday = at.addDays(-1).toSecsSinceEpoch();
        // A header is made where the Beijing day differs from the row before, not once per day.
        // The third value is a day older than its neighbours, so today's header has to appear
        // twice.
        h.asks[0].done({valueAt(today), valueAt(today - 60), valueAt(yesterday), valueAt(today - 120)});
        const auto rows = h.mag->buildListEntries();
        QStringList shape;
        for (const auto& e : rows)
            shape << (e.isHeader ? CapitalFlowView::dateLine(e.day, QDate(2026, 3, 10)) : QStringLiteral("v"));
        EXPECT_EQ(shape, (QStringList{"03月10日 今天", "v", "v", "03月09日", "v", "03月10日 今天", "v"}));
        EXPECT_EQ(rows[0].day, QDateTime(QDate(2026, 3, 10), QTime(0, 0), beijing).toMSecsSinceEpoch());
        EXPECT_EQ(CapitalFlowView::timeText(at.toMSecsSinceEpoch() + 5000), QStringLiteral("01:00:05"));
    }
}

TEST(CapitalFlowViewButtons, RefreshAndBackToTopLieOverNoRow)
{
    // The amounts stand right-aligned at the rows' right end, where the bottom-right buttons
    // are: a row under a button loses its amount, at rest and scrolled to the end alike.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":2,"vip_info":{"ucenter_vip":{"is_vip":1}}})"), {}, false));
    // The user record is a singleton, so the member must be cleared even when an ASSERT leaves the
    // test early; a destructor does that.
    struct SignOut {
        ~SignOut() { UserInfoMag::instance().clearnUserInfo(); }
    } signOut;
    for (const QSize size : {QSize(414, 440), QSize(640, 520)}) {
        SCOPED_TRACE(size.width());
        // Declared before root, so the view, which is given a plain pointer to the controller, is
        // destroyed first.
        HeldMag h;
        QWidget root;
        root.resize(size);
        auto* box = new QVBoxLayout(&root);
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new CapitalFlowView(capitalConfig("XAUUSD", "XAUUSD"), &root, h.mag.get());
        box->addWidget(view);
        root.show();
        WAIT_UNTIL(!h.asks.empty());
        h.asks[0].done(HeldMag::page(20, QDateTime::currentSecsSinceEpoch()));
        // 20 values and at least one day header make more than 20 entries. The values span 95
        // minutes up to now, so there are two headers when midnight in Beijing falls between them.
        WAIT_UNTIL(view->frame() && view->frame()->list()->isVisible() && view->entries().size() > 20);
        InfiniteListView* list = view->frame()->list();
        QScrollBar* bar = list->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 300) << "a list that scrolls past the top button's mark";
        // Which of the two buttons shows depends on the scroll position, so top, middle and end
        // are tried and hidden buttons are skipped.
        for (const int at : {0, bar->maximum() / 2, bar->maximum()}) {
            SCOPED_TRACE(at);
            bar->setValue(at);
            WAIT_UNTIL(view->frame()->refreshButton()->isVisible() || view->frame()->topButton()->isVisible());
            for (QToolButton* b : {view->frame()->refreshButton(), view->frame()->topButton()}) {
                if (!b->isVisible())
                    continue;
                // Both in the frame's coordinates: the buttons are not in the list.
                const QRect button(b->mapTo(view->frame(), QPoint(0, 0)), b->size());
                for (int i = 0; i < view->entries().size(); ++i) {
                    // Rows are looked up by their index as text. Clipping to the viewport turns a
                    // row that is scrolled out of sight into an empty rectangle, which intersects
                    // nothing, so just the visible part of a row counts.
                    const QRect row = list->rowRect(QString::number(i)) & list->viewport()->rect();
                    const QRect shown(list->viewport()->mapTo(view->frame(), row.topLeft()), row.size());
                    EXPECT_FALSE(shown.intersects(button)) << "row " << i << " under " << (b->toolTip().isEmpty() ? "the top button" : "刷新");
                }
            }
        }
    }
}

namespace {

// Runs the controller and view against a simulator started for each test. Environment variables
// point the services to it, makeMag() puts the controller on the real request and socket, and the
// sent list and the simulator's roomCommands give the client's and the server's view of one
// exchange.
class CapitalFlowSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.marketFeed().setTiming({40, 300, 0, 0});
        ASSERT_TRUE(sim.start());
        // The addresses are read once the simulator is running, and Domains::refresh() comes last
        // so that the new variables take effect.
        qputenv("QUVIO_MARKET_CAPITALFLOW_URL", sim.httpBase().toUtf8());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_WEB_URL", sim.httpBase().toUtf8());
        Domains::refresh();
    }
    void TearDown() override
    {
        // The controller goes first. Its callbacks write to magRoomCommands and sent, which are
        // declared after mag and would otherwise be destroyed before it.
        mag.reset();
        UserInfoMag::instance().clearnUserInfo();
        qunsetenv("QUVIO_MARKET_CAPITALFLOW_URL");
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_WEB_URL");
        Domains::refresh();
        SkinMgr::setSkinIndex(0);
    }
    void connectSocket()
    {
        const int logins = sim.marketFeed().loginCount;
        SocketFactory::instance().init();
        WAIT_UNTIL_MS(sim.marketFeed().loginCount > logins, 8000);
    }
    // A controller on the real request and socket that counts its own room commands and
    // notes, in the order it made them, what it sent: the socket and the page request go out
    // on two connections, so the server may read them in either order.
    void makeMag()
    {
        CapitalMag::Socket s;
        s.addOnOpen = [](const void* o, std::function<void()> f) { SocketFactory::instance().addOnMarketOpenCallbackImmediately(o, std::move(f)); };
        s.addOnBroadcast = [](const void* o, std::function<void(int, const QString&)> f) {
            SocketFactory::instance().addOnBroadcastEventCallback(o, std::move(f));
        };
        // Counts just what passes through the controller. A join the socket repeats by itself
        // after a drop doesn't come this way, and the counter stays put.
        s.requestRoom = [this](const QString& t, int flag) {
            ++magRoomCommands;
            sent << QStringLiteral("room %1 %2").arg(t).arg(flag);
            SocketFactory::instance().requestDanmakuStockRoom(t, flag);
        };
        s.removeOnOpen = [](const void* o) { SocketFactory::instance().removeOnMarketOpenCallback(o); };
        s.removeOnBroadcast = [](const void* o) { SocketFactory::instance().removeOnBroadcastEventCallback(o); };
        auto fetch = [this](const QString& symbol, qint64 time, QObject* context, auto done, auto fail) {
            sent << QStringLiteral("page ") + symbol;
            CapitalFlowRepository::fetchCapitalFlowList(symbol, time, context, std::move(done), std::move(fail));
        };
        mag = std::make_unique<CapitalMag>(fetch, std::move(s));
    }
    QList<sim::HttpCall> vpmCalls() { return sim.routes().calls(QString::fromLatin1(sim::MarketRestService::kVpmPath)); }
    // The non-member is a user with an id but no vip_info, so the tests cover a signed-in user
    // without membership.
    void signInVip(bool vip)
    {
        ASSERT_TRUE(UserInfoMag::instance().fromJson(
            ordered_json::parse(vip ? R"({"id":2,"vip_info":{"ucenter_vip":{"is_vip":1}}})" : R"({"id":1})"), {}, false));
        ASSERT_EQ(UserInfoMag::instance().isVipUser(), vip);
    }

    markettest::ScopedMarketState market;
    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
    std::unique_ptr<CapitalMag> mag;
    int magRoomCommands = 0;
    QStringList sent;
};

} // namespace

TEST_F(CapitalFlowSim, PagesTheSeriesAndThePushMovesOnlyTheHeader)
{
    connectSocket();
    makeMag();
    mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    WAIT_UNTIL(mag->loaded() && mag->inRoom());
    auto calls = vpmCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("symbol")), QStringLiteral("XAUUSD"));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("time")), QStringLiteral("2147483647"));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("count")), QStringLiteral("20"));
    EXPECT_EQ(calls[0].header("x-version"), Domains::capitalFlow.version.toUtf8());
    ASSERT_EQ(mag->items().size(), 20);
    EXPECT_TRUE(mag->hasMore());
    const qint64 oldest = *mag->items().last().time;
    mag->loadMore();
    WAIT_UNTIL(mag->items().size() == 40);
    EXPECT_EQ(vpmCalls()[1].query.queryItemValue(QStringLiteral("time")), QString::number(oldest - 1));
    EXPECT_LT(*mag->items()[20].time, oldest);

    // inRoom() is the client's side. The push waits until the simulator lists the room, or it
    // might be sent before the join has arrived.
    WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAUUSD")});
    const QList<CapitalFlowItemMo> before = mag->items();
    // The push has no time and a large negative flow: it must replace the header value while the
    // first list value stays as it was.
    sim.marketFeed().pushCapitalFlow(QStringLiteral("XAUUSD"), {{"money_flow", -123456789.0}, {"mkt_status", "休市中"}});
    WAIT_UNTIL(mag->latestItem() && mag->latestItem()->moneyFlow == -123456789.0);
    EXPECT_EQ(mag->latestItem()->mktStatus, QStringLiteral("休市中"));
    EXPECT_EQ(mag->items().size(), before.size());
    EXPECT_EQ(mag->items().first().toJson(), before.first().toJson());
}

TEST_F(CapitalFlowSim, ASymbolChangeLeavesThenLoadsThenJoinsAndADropRejoinsByItself)
{
    connectSocket();
    makeMag();
    mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAUUSD")});
    sim.marketFeed().roomCommands.clear();
    sim.routes().clearCalls(QString::fromLatin1(sim::MarketRestService::kVpmPath));
    sent.clear();

    mag->initialize(capitalConfig("XAGUSD", "XAGUSD"));
    WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAGUSD")});
    EXPECT_EQ(sent, (QStringList{"room XAUUSD 0", "page XAGUSD", "room XAGUSD 1"}))
        << "the leave before the new first page, the join after it";
    const auto& commands = sim.marketFeed().roomCommands;
    ASSERT_EQ(commands.size(), 2);
    const QList<sim::HttpCall> vpm = vpmCalls();
    ASSERT_EQ(vpm.size(), 1);
    EXPECT_EQ(commands[0].target, QStringLiteral("XAUUSD"));
    EXPECT_EQ(commands[0].flag, 0);
    EXPECT_EQ(commands[1].target, QStringLiteral("XAGUSD"));
    EXPECT_EQ(commands[1].flag, 1);
    // The join is sent after the page has been answered, so its stamp is later even though the two
    // use separate connections. The leave and the page request have no such link, and their order
    // is checked on the client's list instead.
    EXPECT_GT(commands[1].stamp, vpm[0].stamp) << "the join after it";
    EXPECT_EQ(vpmCalls().last().query.queryItemValue(QStringLiteral("symbol")), QStringLiteral("XAGUSD"));

    const int own = magRoomCommands;
    const int logins = sim.marketFeed().loginCount;
    sim.marketFeed().dropConnections();
    // The room list may still show the old state right after the drop, so a new login is required
    // as well.
    WAIT_UNTIL_MS(sim.marketFeed().loginCount > logins && sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAGUSD")}, 15000);
    EXPECT_EQ(magRoomCommands, own) << "the socket joined again by itself";
    EXPECT_TRUE(mag->inRoom());
}

TEST_F(CapitalFlowSim, AFailedFirstPageShowsItsText)
{
    // The error comes from the server with its own message, boom, but the tab shows a fixed text.
    // loaded() turns true on failure too, which ends the waiting state.
    sim::MarketRestService::Behaviour b;
    b.status = 500;
    b.message = QStringLiteral("boom");
    sim.marketRest().behaviours.insert(QStringLiteral("/qry_vpm_data"), b);
    makeMag();
    mag->initialize(capitalConfig("XAUUSD", "XAUUSD"));
    WAIT_UNTIL(mag->loaded());
    EXPECT_EQ(mag->errorText(), QStringLiteral("资金流向数据加载失败"));
    EXPECT_TRUE(mag->items().isEmpty());
}

// One controller serves four passes, two skins by two widths, each with a fresh view. A pass
// starts as a member and ends as a non-member, so membership has to be set again at the top.
TEST_F(CapitalFlowSim, MembersSeeTheSeriesOthersTheIntroduction)
{
    connectSocket();
    makeMag();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {414, 1280}) {
            signInVip(true);
            sim.marketFeed().roomCommands.clear();
            QWidget root;
            root.resize(width, 640);
            auto* box = new QVBoxLayout(&root);
            box->setContentsMargins(0, 0, 0, 0);
            auto* view = new CapitalFlowView(capitalConfig("XAUUSD", "XAUUSD"), &root, mag.get());
            box->addWidget(view);
            root.show();
            WAIT_UNTIL(mag->loaded() && view->entries().size() > 20 && mag->inRoom());
            // The controller may still carry state from the pass before, so its own inRoom()
            // doesn't prove a new join. With the commands cleared above, the simulator's last one
            // must be a join with flag 1.
            WAIT_UNTIL(!sim.marketFeed().roomCommands.isEmpty() && sim.marketFeed().roomCommands.last().flag == 1
                       && sim.marketFeed().joinedRooms().contains(QStringLiteral("XAUUSD")));
            ASSERT_TRUE(view->header());
            ASSERT_TRUE(view->frame());
            EXPECT_FALSE(view->introPanel());
            EXPECT_TRUE(view->entries()[0].isHeader);
            EXPECT_TRUE(CapitalFlowView::dateLine(view->entries()[0].day, corekit::TimeZoneData::beijingNow().date()).endsWith(QStringLiteral(" 今天")));
            EXPECT_TRUE(view->frame()->list()->isVisible());
            // "刷新" stands in the top button's place at the bottom right while that is hidden.
            QToolButton* refresh = view->frame()->refreshButton();
            EXPECT_TRUE(refresh->isVisible());
            EXPECT_GT(refresh->mapTo(view->frame(), QPoint(0, 0)).y(), view->frame()->height() / 2);
            sim.marketFeed().pushCapitalFlow(QStringLiteral("XAUUSD"), {{"money_flow", 123456789.0}});
            WAIT_UNTIL(view->header()->flowText() == QStringLiteral("当日流入 1.23亿美元"));
            QTest::qWait(30);
            const QImage img = testkit::grabSnapshot(&root, QStringLiteral("detail_capitalflow_%1_%2").arg(sk).arg(width));
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, CapitalFlowHeader::kHeight, std::min(width, 414), 300)));
            // The header's inflow red, and rows in both flow colours.
            EXPECT_GT(testkit::pixelsNear(img, QColor::fromRgba(CapitalFlowFormatter::kInflow), 40, QRect(0, 0, width, CapitalFlowHeader::kHeight)), 40);
            // The two colours are counted together, so the check doesn't depend on how the rows
            // divide between inflow and outflow.
            EXPECT_GT(testkit::pixelsNear(img, QColor::fromRgba(CapitalFlowFormatter::kInflow), 40) +
                          testkit::pixelsNear(img, QColor::fromRgba(CapitalFlowFormatter::kOutflow), 40),
                      300);

            // Signing out builds the introduction in its place.
            signInVip(false);
            WAIT_UNTIL(view->introPanel());
            EXPECT_FALSE(view->frame());
            EXPECT_EQ(view->introPanel()->currentUrl(),
                      sim.httpBase() + QStringLiteral("/activities/2025/indicator_intro/index.html?type=capital_flow"));
            if (width == 414) {
                QTest::qWait(30);
                const QImage intro = testkit::grabSnapshot(&root, QStringLiteral("detail_capitalflow_intro_") + sk);
                EXPECT_TRUE(testkit::hasGround(intro, SkinMgr::surface()));
            }
        }
    }
}

TEST_F(CapitalFlowSim, AVarietyWithoutATargetCodeSaysSoAndAsksNothing)
{
    makeMag();
    signInVip(true);
    QWidget root;
    root.resize(414, 640);
    auto* box = new QVBoxLayout(&root);
    box->setContentsMargins(0, 0, 0, 0);
    auto* view = new CapitalFlowView(capitalConfig("XAUUSD", nullptr), &root, mag.get());
    box->addWidget(view);
    root.show();
    // loaded() turns true without a request, or the view would wait for a page that isn't coming.
    WAIT_UNTIL(mag->loaded());
    ASSERT_TRUE(view->frame());
    EXPECT_TRUE(view->frame()->errorLabel()->isVisible());
    EXPECT_EQ(view->frame()->errorLabel()->text(), QStringLiteral("当前品种未配置资金流向"));
    EXPECT_TRUE(vpmCalls().isEmpty());
    EXPECT_TRUE(view->header()->flowText().isEmpty()) << "no value, no header";
}

TEST_F(CapitalFlowSim, AKeptViewShownAgainTakesTheSharedControllerBackToItsSymbol)
{
    // The chart host keeps one view per symbol over one controller: gold, then silver, then
    // gold again must show gold's series and hold gold's room.
    connectSocket();
    makeMag();
    signInVip(true);
    QWidget root;
    root.resize(414, 640);
    auto* box = new QVBoxLayout(&root);
    box->setContentsMargins(0, 0, 0, 0);
    auto* gold = new CapitalFlowView(capitalConfig("XAUUSD", "XAUUSD"), &root, mag.get());
    box->addWidget(gold);
    root.show();
    WAIT_UNTIL(mag->loaded() && mag->inRoom() && gold->entries().size() > 20);
    WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAUUSD")});

    gold->hide();
    auto* silver = new CapitalFlowView(capitalConfig("XAGUSD", "XAGUSD"), &root, mag.get());
    box->addWidget(silver);
    silver->show();
    WAIT_UNTIL(mag->target() == QStringLiteral("XAGUSD") && mag->loaded() && mag->inRoom());
    WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{QStringLiteral("XAGUSD")});
    EXPECT_TRUE(silver->entries().isEmpty()) << "the simulator has no silver series";

    struct Step {
        const char* name;
        CapitalFlowView* hide;
        CapitalFlowView* show;
        const char* symbol;
        bool asks; // a new first page for the shown view
    };
    // A null hide means the shown view itself is hidden and shown again. In that row the
    // controller is still on gold, so the list is kept and no request may go out.
    const Step steps[] = {
        {"back to the kept gold view", silver, gold, "XAUUSD", true},
        {"gold shown again while it holds the controller", nullptr, gold, "XAUUSD", false},
        {"the kept silver view", gold, silver, "XAGUSD", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const QString symbol = QString::fromLatin1(s.symbol);
        const auto asksBefore = vpmCalls().size();
        if (s.hide)
            s.hide->hide();
        else
            s.show->hide();
        s.show->show();
        WAIT_UNTIL(mag->target() == symbol && mag->loaded() && mag->inRoom());
        WAIT_UNTIL(sim.marketFeed().joinedRooms() == QStringList{symbol});
        if (!s.asks) {
            // A request that must not happen can't be waited for, so there is a short pause in
            // which a wrong one would reach the simulator.
            QTest::qWait(50);
            EXPECT_EQ(vpmCalls().size(), asksBefore) << "nothing asked again";
            continue;
        }
        WAIT_UNTIL(vpmCalls().size() == asksBefore + 1);
        EXPECT_EQ(vpmCalls().last().query.queryItemValue(QStringLiteral("symbol")), symbol);
        if (symbol == QLatin1String("XAUUSD")) {
            WAIT_UNTIL(s.show->entries().size() > 20);
            EXPECT_TRUE(s.show->entries()[0].isHeader);
        } else {
            EXPECT_TRUE(s.show->entries().isEmpty());
        }
    }
}
