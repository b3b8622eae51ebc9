// The fluctuation tab: highlighting, times and dates, grouping under headers and the date
// bar, the paging against quvio-sim.
#include "../market/marketfixture.h"
#include "detailfixture.h"

#include "app/core/net/servicecall.h"
#include "app/detail/fluctuationview.h"
#include "app/chartdata/chartsession.h"
#include "app/market/domains.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"
#include "waituntil.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

using namespace app;
using namespace app::detail;
using namespace app::detail::fluctuation;

namespace {

// Range ends are exclusive, since the piece is cut with end minus start. Comparing the cut text
// instead of raw offsets keeps the rows in the test below readable, and an extra, missing or split
// range shows up as a different list.
QStringList litOf(const QString& text, const QStringList& keywords)
{
    QStringList out;
    for (const auto& r : highlightRanges(text, keywords))
        out << text.mid(r.start, r.end - r.start);
    return out;
}

// The text is the same for all these events because grouping and paging are judged by id and time
// alone. The time stays a raw string, so it can be malformed on purpose.
FluctuationItemMo eventAt(qint64 id, const QString& time)
{
    FluctuationItemMo e;
    e.id = id;
    e.text = QStringLiteral("x");
    e.time = time;
    return e;
}

} // namespace

// Each row pairs a text with the exact pieces that must light up. Touching and overlapping matches
// have to come back as one range: 黄金 covers [0,2) and the price [2,11), which gives a single
// [0,11). In "aaa" the keyword "aa" matches at 0 and again at 1, so the result is [0,3), which a
// search that skips past each hit would miss.
TEST(FluctuationText, Highlights)
{
    struct Row {
        const char* name;
        const char* text;
        QStringList keywords;
        QStringList lit;
    };
    const Row rows[] = {
        {"move number only", "金价日内涨1.25%", {}, {"1.25%"}},
        {"price with unit", "报3200 元/吨，继续走高", {}, {"3200 元/吨"}},
        {"keyword touching a price merges", "黄金2300美元/盎司", {"黄金"}, {"黄金2300美元/盎司"}},
        {"overlapping keywords", "aaa", {"aa"}, {"aaa"}},
        {"empty keyword ignored", "abc", {""}, {}},
        {"fall", "跌0.5%后反弹", {}, {"0.5%"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(litOf(QString::fromUtf8(r.text), r.keywords), r.lit) << r.name;

    // The direction is matched without regard to case in the SHORT check, and an event with no
    // direction yields no colour instead of a default one.
    EXPECT_EQ(directionColour(QStringLiteral("long")), QColor::fromRgba(kLongColour));
    EXPECT_EQ(directionColour(QStringLiteral("SHORT")), QColor::fromRgba(kShortColour));
    EXPECT_FALSE(directionColour(std::nullopt));
    // Spans cover the unlit text too: 日内涨, 1.25%, ，报 and 3200 元/吨 make four, with the lit ones at
    // odd positions. The size is asserted first because the next line indexes up to 3.
    const auto spans = highlightedSpans(QStringLiteral("日内涨1.25%，报3200 元/吨"), {});
    ASSERT_EQ(spans.size(), 4);
    EXPECT_TRUE(spans[1].highlighted && spans[3].highlighted && !spans[0].highlighted);
}

// The day of a bare clock time and the labels 今天 and 昨天 must come from Beijing's calendar,
// whatever zone the machine runs in. The loop repeats the same expectations under three local
// zones to prove it.
TEST(FluctuationTime, DatesAndClockTimesFollowBeijingDaysInEveryZone)
{
    // 02:00 on 10 March in Beijing is still 9 March in UTC and New York.
    const QDateTime now(QDate(2026, 3, 10), QTime(2, 0), QTimeZone(8 * 3600));
    for (const char* tz : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        // The zone has to be switched before anything is parsed or formatted in this pass, because
        // QDateTime values built without a zone take the local one.
        testkit::ScopedTimeZone zone(tz);
        // A bare clock time borrows its date from now as seen in Beijing. Under UTC, now is 18:00
        // on 9 March, so borrowing the local date would land one day early.
        const auto clock = parseTime(QStringLiteral("01:30"), now);
        ASSERT_TRUE(clock) << tz;
        // The expected value is built in the current local zone, so the result carries Beijing's
        // wall-clock digits as local time and is not converted to the Beijing instant.
        EXPECT_EQ(*clock, QDateTime(QDate(2026, 3, 10), QTime(1, 30, 0))) << tz;
        EXPECT_EQ(formatTime(*clock), QStringLiteral("01:30:00"));
        EXPECT_EQ(formatDate(*clock, now), QStringLiteral("03月10日 今天")) << tz;
        const auto yesterday = parseTime(QStringLiteral("2026-03-09 08:00:00"), now);
        ASSERT_TRUE(yesterday);
        EXPECT_EQ(formatDate(*yesterday, now), QStringLiteral("03月09日 昨天")) << tz;
        EXPECT_EQ(formatTime(*yesterday), QStringLiteral("08:00:00")) << "no zone: the server's wall-clock time";
        // 08:00 at +08:00 is midnight UTC on 1 March. In New York that instant is 19:00 on 28
        // February, so the date check below also fails if the local zone is used. Nine days back,
        // the label has no suffix.
        const auto zoned = parseTime(QStringLiteral("2026-03-01T08:00:00+08:00"), now);
        ASSERT_TRUE(zoned);
        EXPECT_EQ(formatTime(*zoned), QStringLiteral("00:00:00")) << "a zone is shown in UTC";
        EXPECT_EQ(formatDate(*zoned, now), QStringLiteral("03月01日"));
        EXPECT_FALSE(parseTime(QStringLiteral("not a time"), now));
        EXPECT_FALSE(parseTime(QString(), now));
    }
}

// Four events, given out of order and with one bad time, must become six rows: newest first, with
// a header before each day.
TEST(FluctuationGroupingTest, HeadersOffsetsAndTheDateBar)
{
    // The now below has no zone of its own, so it is 15:00 in Beijing only while this scope lives.
    testkit::ScopedTimeZone zone("Asia/Shanghai");
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    const QList<FluctuationItemMo> events{eventAt(1, "2026-03-09 10:00:00"), eventAt(2, "bad"), eventAt(3, "2026-03-10 11:00:00"),
                                          eventAt(4, "2026-03-10 12:00:00")};
    const FluctuationGrouping g = groupItemsByDate(events, std::nullopt, now);
    ASSERT_EQ(g.rows.size(), 6);
    EXPECT_EQ(g.rows[0].date, QStringLiteral("03月10日 今天"));
    EXPECT_EQ(g.rows[1].event->id, 4);
    EXPECT_EQ(g.rows[2].event->id, 3);
    EXPECT_EQ(g.rows[3].date, QStringLiteral("03月09日 昨天"));
    EXPECT_EQ(g.rows[5].event->id, 2) << "an unparsable time comes last, without a header";
    // A header takes 32 and an event 60: 0, then 32, 92 and 152 for the first day, 184 after
    // yesterday's header, and 244 for the event whose time can't be read.
    EXPECT_EQ(g.offsets, (QList<int>{0, 32, 92, 152, 184, 244}));
    EXPECT_EQ(g.stickyDate, QStringLiteral("03月10日 今天"));
    // The bar follows the row 16 past the top: yesterday's header lies at 152.
    EXPECT_EQ(stickyDateAt(g, 135, g.stickyDate), QStringLiteral("03月10日 今天"));
    EXPECT_EQ(stickyDateAt(g, 136, g.stickyDate), QStringLiteral("03月09日 昨天"));
    // An empty list must drop the date passed in from before, or the bar would go on naming a day
    // that has no rows.
    EXPECT_FALSE(groupItemsByDate({}, QStringLiteral("x"), now).stickyDate);
}

// Whether more pages exist is judged by the length of the raw array, not by how many events could
// be read from it. Twenty numbers give no events but still a full page, so a page of unreadable
// elements doesn't end the paging.
TEST(FluctuationEvents, ReplyReading)
{
    ordered_json twenty = ordered_json::array();
    for (int i = 0; i < 20; ++i)
        twenty.push_back(i);
    struct Row {
        const char* name;
        ordered_json body;
        int events;
        bool more;
    };
    const Row rows[] = {
        {"twenty non-objects", ordered_json{{"status", 200}, {"data", twenty}}, 0, true},
        {"data not an array", ordered_json{{"status", 200}, {"data", {{"a", 1}}}}, 0, false},
        {"a text body", ordered_json(R"({"status":200,"data":[{"id":1}]})"), 1, false},
    };
    for (const Row& r : rows) {
        const auto page = FluctuationRepository::eventsOf(ServiceCall::dataOf(ServiceFamily::Fluctuation, r.body));
        EXPECT_EQ(page.events.size(), r.events) << r.name;
        EXPECT_EQ(page.hasMore, r.more) << r.name;
    }
    EXPECT_FALSE(ServiceCall::accepts(ServiceFamily::Fluctuation, ordered_json{{"status", 500}, {"data", nullptr}}));
    EXPECT_FALSE(ServiceCall::accepts(ServiceFamily::Fluctuation, ordered_json())) << "no body";
}

namespace {

// Runs the view against a local simulator. SetUp must start the server before its address can be
// published, and the domains are refreshed after the variable changes so that the new address is
// picked up; TearDown refreshes again for the tests that follow.
class FluctuationSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_MSG_URL", sim.httpBase().toUtf8());
        Domains::refresh();
    }
    void TearDown() override
    {
        // The view goes first, while the simulator it talks to is still running and before the
        // address is taken away.
        host.reset();
        qunsetenv("QUVIO_MARKET_MSG_URL");
        Domains::refresh();
        SkinMgr::setSkinIndex(0);
    }
    // Builds a fresh host with a view for one symbol. With an empty fetch the view sends its own
    // requests, which the simulator records; a given fetch replaces them. Assigning host deletes
    // the previous widget tree, so a view returned by an earlier call must not be used afterwards.
    FluctuationView* open(const char* code, FluctuationView::EventsFetch fetch = {})
    {
        host = std::make_unique<QWidget>();
        auto session = std::make_shared<ChartSession>(QStringLiteral("fluct"), QString::fromLatin1(code));
        const QString c = QString::fromLatin1(code);
        // The scope is attached to the host before the view is created, so the view can find its
        // session and symbol. The code is split at the first dot: XAUUSD.GOODS gives XAUUSD and
        // GOODS.
        new ChartSessionScope(session, detailtest::symbolOf(c.section('.', 0, 0).toLatin1().constData(),
                                                            c.section('.', 1).toLatin1().constData()),
                              std::make_shared<ChartSessionHost>(), host.get());
        auto* box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto* v = new FluctuationView(host.get(), std::move(fetch));
        box->addWidget(v);
        host->resize(414, 640);
        host->show();
        return v;
    }
    // Returns the calls recorded so far, so a stored result has to be fetched again after new
    // requests.
    QList<sim::HttpCall> eventCalls() { return sim.routes().calls(QStringLiteral("/events")); }
    sim::SimServer sim;
    std::unique_ptr<QWidget> host;
};

} // namespace

// The simulator's 45 events arrive as 20, 20 and 5. Each further request sends the last id already
// held as max_id: 1026 after the first page, then 1006.
TEST_F(FluctuationSim, PagesByTheLastIdUntilAShortPage)
{
    FluctuationView* v = open("XAUUSD.GOODS");
    // A full page of 20 events plus at least one date header makes more than 20 rows.
    WAIT_UNTIL(v->grouping().rows.size() > 20);
    auto calls = eventCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls[0].query.hasQueryItem(QStringLiteral("max_id")));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_EQ(calls[0].header("x-token"), QByteArray()) << "signed out";
    EXPECT_EQ(calls[0].header("x-app-ver"), QByteArray("quvio_desktop_1.3.17"));
    EXPECT_EQ(calls[0].header("x-version"), Domains::marketMsg.version.toUtf8());
    EXPECT_EQ(v->lastId(), 1026);
    // The first load has made one call, so pass 0 waits for the second. The limit of 3 stops a
    // view that never ends its paging, and the count of 3 calls below then fails.
    for (int page = 0; page < 3 && v->hasMore(); ++page) {
        v->_loadMore();
        WAIT_UNTIL(eventCalls().size() == page + 2);
        // The wait above ends when the request reaches the simulator, not when its reply is
        // applied. The loop condition and the next _loadMore depend on that reply.
        QTest::qWait(100);
    }
    calls = eventCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1].query.queryItemValue(QStringLiteral("max_id")), QStringLiteral("1026"));
    EXPECT_EQ(calls[2].query.queryItemValue(QStringLiteral("max_id")), QStringLiteral("1006"));
    EXPECT_FALSE(v->hasMore()) << "a page of five ends paging";
    int events = 0;
    // Date headers share the list with events and their number depends on the data, so they are
    // left out of the sum.
    for (const auto& r : v->grouping().rows)
        events += r.type == FluctuationListItemType::event;
    EXPECT_EQ(events, 45);
    // The date itself changes with the day of the run, so just the suffix is compared.
    EXPECT_TRUE(v->grouping().rows[0].date.endsWith(QStringLiteral(" 今天")));
    EXPECT_TRUE(v->refreshButton()->isVisible()) << "more than 10 rows";
    // Scrolling down swaps the two buttons: the one for returning to the top replaces the refresh
    // button.
    v->list()->verticalScrollBar()->setValue(400);
    EXPECT_TRUE(v->topButton()->isVisible());
    EXPECT_FALSE(v->refreshButton()->isVisible());
}

TEST_F(FluctuationSim, AFailedFirstPageShowsTheErrorAndAStalePageIsDropped)
{
    // The behaviour must be in place before open, because the view asks for its first page on its
    // own.
    sim.detail().behaviours.insert(QStringLiteral("/events"), {QStringLiteral("status"), 500, 0, {}});
    FluctuationView* v = open("XAUUSD.GOODS");
    WAIT_UNTIL(v->error().has_value());
    EXPECT_EQ(*v->error(), QStringLiteral("加载异动数据失败，请稍后重试"));
    EXPECT_TRUE(v->retryButton()->isVisible());
    sim.detail().behaviours.clear();

    // A page held while a refresh starts is neither appended nor set.
    std::vector<std::function<void(FluctuationEventResponse)>> held;
    // The injected fetch answers nothing and keeps the done callbacks, which lets the test choose
    // the order of the replies. This call also destroys v.
    FluctuationView* w = open("XAUUSD.GOODS", [&held](const QString&, qint64, QObject*, auto done, auto) {
        held.push_back(std::move(done));
    });
    WAIT_UNTIL(held.size() == 1);
    w->_refresh();
    ASSERT_EQ(held.size(), 2u);
    FluctuationEventResponse one;
    one.events = {eventAt(7, QStringLiteral("09:30"))};
    // The newer request is answered first and the older one after it. If the late reply were
    // appended there would be more than two rows; if it replaced the list, the last id would be
    // 98.
    held[1](one);
    FluctuationEventResponse stale;
    stale.events = {eventAt(99, QStringLiteral("09:31")), eventAt(98, QStringLiteral("09:32"))};
    held[0](stale);
    EXPECT_EQ(w->grouping().rows.size(), 2) << "one header, one event";
    EXPECT_EQ(w->lastId(), 7);
}

TEST_F(FluctuationSim, AFailedRequestShowsTheFailureNotAnEmptyList)
{
    sim.detail().behaviours.insert(QStringLiteral("/events"), {QStringLiteral("http500"), 500, 0, {}});
    FluctuationView* v = open("XAUUSD.GOODS");
    // The second half ends the wait when a failure is mistaken for an empty last page. The
    // assertion below then reports that reason instead of a bare timeout.
    WAIT_UNTIL(v->error().has_value() || (!eventCalls().isEmpty() && !v->hasMore()));
    ASSERT_TRUE(v->error().has_value()) << "a failed request read as the end of the list";
    EXPECT_EQ(*v->error(), QStringLiteral("加载异动数据失败，请稍后重试"));
    EXPECT_TRUE(v->retryButton()->isVisible());
    // The fault has to be lifted before the click, or the retry would fail in the same way.
    sim.detail().behaviours.clear();
    v->retryButton()->click();
    WAIT_UNTIL(v->grouping().rows.size() > 20);
    EXPECT_FALSE(v->error().has_value());
}

TEST_F(FluctuationSim, Snapshots)
{
    for (int skin : {0, 1}) {
        // The skin is set before the view is opened, so the view is built in it.
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        FluctuationView* v = open("XAUUSD.GOODS");
        WAIT_UNTIL(v->grouping().rows.size() > 20);
        QTest::qWait(50);
        const QImage img = testkit::grabSnapshot(host.get(), QStringLiteral("detail_fluctuation_") + sk);
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
        EXPECT_TRUE(testkit::readsOn(img, QRect(0, 40, 380, 200)));
        // The two direction colours are added together because the visible events may lean either
        // way; one of them alone can supply the pixels.
        EXPECT_GT(testkit::pixelsNear(img, QColor::fromRgba(kLongColour), 40) + testkit::pixelsNear(img, QColor::fromRgba(kShortColour), 40), 30);
        EXPECT_TRUE(v->dateBar()->isVisible());
        // Opening the second symbol deletes the first view, so everything about v and its picture
        // has to be checked before this line.
        FluctuationView* none = open("USOIL.GOODS");
        WAIT_UNTIL(!none->hasMore() && !none->error()); // its empty first page has come
        WAIT_UNTIL(testkit::animationsSettled(host.get()));
        const QImage empty = testkit::grabSnapshot(host.get(), QStringLiteral("detail_fluctuation_empty_") + sk);
        EXPECT_TRUE(testkit::hasGround(empty, SkinMgr::surface()));
        // The rectangle is centred in the 414 by 640 host: 100 is left on both sides, and 280 to
        // 360 lies around the middle at 320, where the empty text is expected.
        EXPECT_TRUE(testkit::readsOn(empty, QRect(100, 280, 214, 80), 2.5));
    }
}
