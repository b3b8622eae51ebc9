// The floating news windows: records, the main window's registry and channel end over the
// in-process engine pair, the float window's channel end, news list, geometry and view.
#include "waituntil.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/calendar/calendardatemodel.h"
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/core/trayservice.h"
#include "app/news/newsmag.h"
#include "app/newsview/newsitemviews.h"
#include "app/windows/maintosubchannel.h"
#include "app/windows/multiwindowmag.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowgeometry.h"
#include "app/windows/subwindowinitializer.h"
#include "app/windows/subwindownewshandoff.h"
#include "app/windows/subwindowrecords.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/fake/fakemultiwindow.h"
#include "platform/fake/fakeplatform.h"
#include "uikit/skinmgr.h"
#include "testenv.h"

#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using app::MultiWindowMag;
using app::SubNewsMag;
using corekit::LocalStorageUtil;
using platform::fake::FakeMultiWindowHub;
namespace rec = app::subwindowrecords;

namespace {

// Builds a record whose title and content are made from its id, so two items with one id differ
// only in what a test then changes. The list tests use action 1 for an add, 2 for an update and 3
// for a delete. The source time is fixed in UTC, which keeps the machine's clock and zone out of
// the results.
app::NewsModelPtr item(const QString& id, qint64 action = 1, qint64 important = 0)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->action = action;
    m->important = important;
    m->title = QStringLiteral("标题") + id;
    m->content = QStringLiteral("内容") + id;
    m->sourceTime = QDateTime(QDate(2026, 12, 17), QTime(8, 0), Qt::UTC);
    return m;
}

// Keeps the list's order, so comparing the result with an expected QStringList checks the order
// and duplicates as well as which items are there.
QStringList ids(const QList<app::NewsModelPtr>& list)
{
    QStringList out;
    for (const auto& n : list)
        out << n->id;
    return out;
}

// Counts occurrences in the log text still pending, which may hold lines from earlier steps. Tests
// therefore take the count before the action and compare the difference rather than an absolute
// number.
int logCount(const QString& text) { return int(corekit::LogUtils::pendingText().count(text)); }

// A window of the engine pair: its engine, its registry entry and its channel end.
class FloatWindows : public ::testing::Test {
protected:
    // Storage is initialised on the test's own directory before the first setData, and the main
    // engine exists before the MultiWindowMag that is given a plain pointer to it. NewsMag is a
    // singleton, so categories left by an earlier test are dropped here too.
    void SetUp() override
    {
        LocalStorageUtil::init(dirs.supportDir());
        corekit::CollectStorageUtil::init(dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        mainEngine = hub.makeMainEngine();
        mag = std::make_unique<MultiWindowMag>(mainEngine.get());
        app::NewsMag::instance().resetForTests();
    }
    // The order matters: the float window's channel end goes first, then the MultiWindowMag, and
    // the engine it points to after that. The rest are process-wide singletons and settings that
    // outlive the fixture. A clock left fixed, a main window left hidden or a dark skin would
    // change how the next test runs.
    void TearDown() override
    {
        subChannel.reset();
        mag.reset();
        mainEngine.reset();
        SubNewsMag::instance().resetForTests();
        app::SubWindowAppearance::instance().reset();
        app::TrayService::instance().showMainWindow();
        app::CollectDataMag::instance().setSubWindowEngine(false);
        app::NewsMag::instance().resetForTests();
        corekit::Clock::setSource({});
        app::SkinMgr::setSkinIndex(0);
    }

    // Turns the asynchronous creation into a plain call by running the event loop until the
    // callback answers. A nullopt result means the creation was refused; the EXPECT on the
    // answered flag keeps that apart from a callback that did not come within two seconds.
    std::optional<qint64> create(const std::optional<ordered_json>& news = std::nullopt,
                                 const std::optional<ordered_json>& state = std::nullopt)
    {
        bool answered = false;
        std::optional<qint64> id;
        mag->createSubWindowWithState(news, QPointF(10, 20), QSizeF(380, 160), state, &ctx,
                                      [&](std::optional<qint64> r) {
                                          answered = true;
                                          id = r;
                                      });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
        return id;
    }
    // Same waiting as create(), but no frame is passed in: the position and size come from the map
    // stored under sub_windows_state, so a test writes that map first.
    std::optional<qint64> restore()
    {
        bool answered = false;
        std::optional<qint64> id;
        mag->restoreSubWindow(std::nullopt, &ctx, [&](std::optional<qint64> r) {
            answered = true;
            id = r;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
        return id;
    }
    // The float window's end of window id, over its engine in the pair.
    app::SubToMainChannel& attachSub(qint64 id)
    {
        // The window must already have been created, since its engine is looked up in the hub by
        // id. A second call replaces the first channel end, and the returned reference is good
        // until subChannel is reset.
        subChannel = std::make_unique<app::SubToMainChannel>(id, hub.engine(id));
        return *subChannel;
    }
    // Counts messages of one method over the hub's whole call log. The hub is a fixture member and
    // starts empty for each test, but creating a window can add calls, so several tests take a
    // count first and compare with that.
    int callsOf(const QString& method) const
    {
        return int(std::count_if(hub.calls.begin(), hub.calls.end(), [&](const auto& c) { return c.method == method; }));
    }
    int closeEvents() const
    {
        int n = 0;
        // A record without a pn key reads as an empty string and adds 0; a matching one adds 1,
        // because the comparison is evaluated before the += and its bool converts to a number.
        for (const auto& r : app::CollectDataMag::instance().queue())
            n += r.value("pn", std::string()) == "关闭浮窗";
        return n;
    }
    // Gives a JSON null while nothing has been saved. On a null, contains() is false and [] yields
    // another null, so tests can poll it before the first save without an exception.
    static ordered_json state() { return LocalStorageUtil::getMap(QStringLiteral("sub_windows_state")).value_or(ordered_json()); }

    testkit::ScopedTestDirs dirs;
    // Declared after dirs because its initialiser calls dirs.root(); swapping the two would read a
    // directory object that is not constructed yet.
    platform::fake::FakePlatform fakePlatform{dirs.root()};
    // Comes before the engines and channel ends made from it. Members are destroyed in reverse
    // order, so the hub is still there when those go.
    FakeMultiWindowHub hub;
    std::unique_ptr<platform::MultiWindowEngine> mainEngine;
    std::unique_ptr<MultiWindowMag> mag;
    std::unique_ptr<app::SubToMainChannel> subChannel;
    QObject ctx;
};

} // namespace

// --- records ---

TEST(SubWindowRecords, CreationTextIsByteExactInKeyOrder)
{
    // Compares bytes, not parsed JSON, which pins the key order as well as the values. The item
    // travels as the base64 of its compact JSON: 11 bytes here, so 16 characters with one pad. A
    // state of nullopt leaves the windowState key out altogether instead of writing null.
    EXPECT_EQ(corekit::dumpJson(rec::creationArguments(true, ordered_json::parse(R"({"id":"n1"})"), std::nullopt)),
              QByteArray(R"({"windowId":null,"subWindowKind":"news","isPlusMember":true,"newsJson":"eyJpZCI6Im4xIn0="})"));
    const auto state = ordered_json::parse(R"({"opacity":0.5})");
    EXPECT_EQ(corekit::dumpJson(rec::creationArguments(false, ordered_json::object(), state)),
              QByteArray(R"({"windowId":null,"subWindowKind":"news","isPlusMember":false,"windowState":{"opacity":0.5}})"))
        << "an empty item gives no newsJson";
    // Non-ASCII titles go into the base64 as plain UTF-8. An escaped form would still be valid
    // JSON, but the decoded bytes would then not contain the title as typed here.
    const auto utf8 = rec::creationArguments(false, ordered_json::parse(R"({"title":"标题"})"), std::nullopt);
    EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(utf8["newsJson"].get<std::string>())).contains("标题"));
    // A null kind and an unknown one both fall back to news, so creation arguments with an odd
    // kind still parse.
    EXPECT_EQ(app::parseSubWindowKindWire(nullptr), app::SubWindowKind::news);
    EXPECT_EQ(app::parseSubWindowKindWire("web"), app::SubWindowKind::news);
}

// Merging starts from the stored map and overwrites a key when the report carries a usable value
// for it. A malformed or partial value leaves the old one standing and raises no error.
TEST(SubWindowRecords, MergeKeepsWhatAReportDoesNotCarryRight)
{
    const auto stored = ordered_json::parse(
        R"({"position":{"x":1.0,"y":2.0},"size":{"width":400.0,"height":200.0},"isAlwaysOnTop":true,"themeIndex":0,"timestamp":5})");
    struct Row {
        const char* name;
        const char* report;
        const char* key;
        const char* expected;
    };
    // Position is taken as a pair or not at all: {"x":10} without y leaves 1.0 and 2.0, while x 10
    // with y -3 replaces both. A theme index of 1.7 is cut to 1, the text "yes" does not count as
    // a flag, and a null size does not erase the stored one.
    for (const Row& r : {
             Row{"partial position", R"({"position":{"x":10}})", "position", R"({"x":1.0,"y":2.0})"},
             Row{"whole position as doubles", R"({"position":{"x":10,"y":-3}})", "position", R"({"x":10.0,"y":-3.0})"},
             Row{"theme truncated", R"({"themeIndex":1.7})", "themeIndex", "1"},
             Row{"flag of the wrong type", R"({"isAlwaysOnTop":"yes"})", "isAlwaysOnTop", "true"},
             Row{"size kept on null", R"({"size":null})", "size", R"({"width":400.0,"height":200.0})"},
             Row{"opacity as given", R"({"opacity":0.555})", "opacity", "0.555"},
         }) {
        const ordered_json merged = rec::mergeState(stored, ordered_json::parse(r.report), 99);
        EXPECT_EQ(merged[r.key], ordered_json::parse(r.expected)) << r.name;
        // The time passed in replaces the stored 5 in each row, including those whose reported
        // value was turned down.
        EXPECT_EQ(merged["timestamp"], 99) << r.name;
    }
}

// savedFrame answers nullopt and fills the error text. An empty state and one that lacks a size
// give different messages, so the log tells "nothing saved" from "saved but incomplete".
TEST(SubWindowRecords, SavedFramesAndTheTopRight)
{
    QString error;
    EXPECT_FALSE(rec::savedFrame(ordered_json::object(), &error));
    EXPECT_EQ(error, QStringLiteral("没有保存的子窗口状态，无法恢复"));
    EXPECT_FALSE(rec::savedFrame(ordered_json::parse(R"({"position":{"x":1,"y":2}})"), &error));
    EXPECT_EQ(error, QStringLiteral("保存的状态格式不正确"));
    // An empty position object is accepted and reads as 0, 0. The size of 200 by 100 is below the
    // minimum and is raised to 380 by 160.
    const auto small = rec::savedFrame(ordered_json::parse(R"({"position":{},"size":{"width":200,"height":100}})"), &error);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->position, QPointF(0, 0));
    EXPECT_EQ(small->size, QSizeF(380, 160));

    // The width passed in is unscaled: 1920 less the window's 380 and a margin of 50 is 1490,
    // times 1.5 is 2235. The top margin becomes 50 × 1.5 = 75 and the size 380 × 1.5 by 160 × 1.5,
    // that is 570 by 240.
    const auto tr = rec::topRightFrame(0, 0, 1920, 1.5);
    EXPECT_EQ(tr.position, QPointF(2235, 75));
    EXPECT_EQ(tr.size, QSizeF(570, 240));

    auto& look = app::SubWindowAppearance::instance();
    // Values outside 0 to 1 are clamped to the nearer end, not refused. The object is a singleton,
    // so the reset at the end keeps the 0.0 from reaching later tests.
    look.setBackgroundOpacity(1.4);
    EXPECT_EQ(look.backgroundOpacity(), 1.0);
    look.setBackgroundOpacity(-0.2);
    EXPECT_EQ(look.backgroundOpacity(), 0.0);
    look.reset();
}

// JSON comparison treats 1 and 1.0 as equal, so the round trip alone would not notice an integer
// turned into a double. The QVariant types are checked for that reason; the round trip then covers
// the nested list, null and map.
TEST(SubWindowRecords, WireValuesKeepIntegersApartFromDoubles)
{
    const auto j = ordered_json::parse(R"({"a":1,"b":1.0,"c":[true,"x",null],"d":{"e":-7}})");
    const QVariant v = rec::toWire(j);
    EXPECT_EQ(v.toMap().value("a").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(v.toMap().value("b").metaType().id(), QMetaType::Double);
    EXPECT_EQ(rec::fromWire(v), j);
}

// --- the registry ---

TEST_F(FloatWindows, CreateTitlesFramesShowsThenRegisters)
{
    // The callback answers after the title, frame and visibility have been set, so all three can
    // be read at once without another wait.
    const auto id = create(ordered_json::parse(R"({"id":"n1"})"));
    ASSERT_EQ(id, 1);
    const auto* w = hub.window(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->title, QStringLiteral("Quvio"));
    EXPECT_EQ(w->frame, QRectF(10, 20, 380, 160));
    EXPECT_TRUE(w->shown);
    EXPECT_TRUE(w->arguments.startsWith(QStringLiteral(R"({"windowId":null,"subWindowKind":"news")")));
    EXPECT_EQ(mag->windowIdsOfKind("news"), QList<qint64>{1});
    EXPECT_TRUE(mag->reachesWindowsOfKind("news"));
    // Checked straight after creation to show that the membership message is put off. The wait
    // that follows then sees it arrive exactly once.
    EXPECT_EQ(callsOf("userMembershipUpdated"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return callsOf("userMembershipUpdated") == 1; }, 2000)) << "800 ms after create";
}

// Fails one set-up step at a time. In each case the caller gets nullopt and the registry stays
// empty, although the engine had already made a window.
TEST_F(FloatWindows, AWindowWhoseSetUpFailsIsClosedAndNotRegistered)
{
    for (const char* step : {"setTitle", "setFrame", "show"}) {
        hub.failingStep = QString::fromLatin1(step);
        EXPECT_EQ(create(), std::nullopt) << step;
        EXPECT_TRUE(mag->getAllWindowIds().isEmpty()) << step;
    }
    hub.failingStep.clear();
    // Every one of them was closed, none left open where nothing could reach it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Failed windows use up ids too, so the three rounds are windows 1, 2 and 3. The closing
        // can come after the answer to the caller, hence the wait.
        return hub.window(1)->closed && hub.window(2)->closed && hub.window(3)->closed;
    }, 1000));
    // Here the engine itself makes no window. The callback must still answer, or create() would
    // run into its time limit.
    hub.failCreate = true;
    EXPECT_EQ(create(), std::nullopt);
}

// Walks through the saved states a start can meet: none at all, one without a frame, one too small
// and one too large. The first two open nothing; the others open a window with a corrected frame.
TEST_F(FloatWindows, RestoreNeedsASavedFrameAndLimitsItToTheScreen)
{
    const int none = logCount(QStringLiteral("没有保存的子窗口状态，无法恢复"));
    EXPECT_EQ(restore(), std::nullopt);
    EXPECT_EQ(logCount(QStringLiteral("没有保存的子窗口状态，无法恢复")), none + 1);
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"), ordered_json::parse(R"({"opacity":0.4})"));
    EXPECT_EQ(restore(), std::nullopt);

    // Too small grows to the minimum; the state goes along whole.
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"),
                              ordered_json::parse(R"({"position":{"x":100,"y":100},"size":{"width":200,"height":100}})"));
    // The minimum applies to the window's frame, while the saved map is passed on to the new
    // window inside its creation arguments.
    const auto first = restore();
    ASSERT_TRUE(first);
    EXPECT_EQ(hub.window(*first)->frame->size(), QSizeF(380, 160));
    EXPECT_TRUE(hub.window(*first)->arguments.contains(QStringLiteral("\"windowState\"")));

    // Larger than the work area and mostly off it: limited and clamped, not refused.
    const QRectF area = app::SubWindowPositionGuard::targetArea(app::SubWindowPositionGuard::workAreasPhysical())->rect;
    // Only the window's first 100 units would lie on the work area, and it is 500 wider than the
    // area. The size is limited first, to the area's width less 8 on each side; the position is
    // then clamped to left + 8 and top + 8. A height of 170 is above the minimum and passes
    // unchanged.
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"),
                              ordered_json{{"position", {{"x", area.right() - 100}, {"y", area.top()}}},
                                           {"size", {{"width", area.width() + 500}, {"height", 170}}}});
    const auto second = restore();
    ASSERT_TRUE(second) << "the saved state is not lost";
    const QRectF f = *hub.window(*second)->frame;
    EXPECT_EQ(f.size(), QSizeF(area.width() - 16, 170));
    EXPECT_EQ(f.topLeft(), QPointF(area.left() + 8, area.top() + 8));
}

// The pin goes to the restored window as a message some time after the restore, so the count is 0
// at first and 1 later.
TEST_F(FloatWindows, RestoredPinnedWindowIsPinnedASecondLater)
{
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"),
                              ordered_json::parse(R"({"position":{"x":100,"y":100},"size":{"width":380,"height":160},"isAlwaysOnTop":true})"));
    const auto id = restore();
    ASSERT_TRUE(id);
    EXPECT_EQ(callsOf("setAlwaysOnTop"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("setAlwaysOnTop") == 1; }, 2500));
    const auto it = std::find_if(hub.calls.begin(), hub.calls.end(), [](const auto& c) { return c.method == "setAlwaysOnTop"; });
    // ordered_json compares objects with their key order, so the expected text has to name
    // isAlwaysOnTop before windowId, just as the message does.
    EXPECT_EQ(rec::fromWire(it->arguments), ordered_json::parse(QStringLiteral(R"({"isAlwaysOnTop":true,"windowId":%1})").arg(*id).toStdString()));
}

TEST_F(FloatWindows, StayDurationIsTakenOnceAndNeverNegative)
{
    // The clock stands still at 1,000,000 ms while the window is created, so advancing it by 2500
    // gives a stay of exactly 2500.
    corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'000'000));
    const auto id = create();
    ASSERT_TRUE(id);
    corekit::Clock::advanceMs(2500);
    EXPECT_EQ(mag->consumeStayDurationMs(*id), 2500);
    // Asking takes the start time away. A close that is reported twice can therefore not count the
    // same stay twice.
    EXPECT_EQ(mag->consumeStayDurationMs(*id), std::nullopt);
    const auto other = create();
    // The second window was created at 1,002,500 and the clock now says 10, a difference of
    // -1,002,490, which is reported as 0.
    corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(10));
    EXPECT_EQ(mag->consumeStayDurationMs(*other), 0) << "a clock step back";
}

// The channel looks the id up before sending. An id that is not registered gives one log line from
// sendMessageToWindow, none from the other two calls, and nothing reaches the engine.
TEST_F(FloatWindows, UnknownWindowsAreNotSentTo)
{
    const int before = logCount(QStringLiteral("窗口 9 不存在"));
    mag->channel().sendMessageToWindow(9, QStringLiteral("bringToFront"), ordered_json::object());
    mag->bringSubWindowToFront(9);
    mag->setSubWindowSkipTaskbar(9);
    EXPECT_EQ(logCount(QStringLiteral("窗口 9 不存在")), before + 1);
    EXPECT_TRUE(hub.calls.isEmpty());
}

// --- the main window's channel end ---

TEST_F(FloatWindows, ACloseReportedTwiceIsHandledOnce)
{
    const auto id = create();
    ASSERT_TRUE(id);
    // The observer is added after the window was created, so the notification that creation may
    // post is not in the count.
    int changes = 0;
    const int observer = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strChangeSubWindows,
                                                                        [&](const QVariant&) { ++changes; });
    app::SubToMainChannel& sub = attachSub(*id);
    sub.notifySubWindowClose(*id, true, QPointF(5, 6), QSizeF(400, 200));
    subChannel.reset(); // the window's end goes with its engine
    hub.engine(*id)->close(*id); // then the engine's own notice
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("onWindowClose") == 1; }, 1000));
    // The wait above ends at the engine's notice. These extra 20 ms give a wrongly repeated
    // handling time to show up in the counts below.
    QTest::qWait(20);
    // The observer writes to the local variable changes, so it has to be gone before the test
    // returns.
    corekit::NotifyCenter::instance().removeCallback(observer);

    EXPECT_EQ(closeEvents(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(mag->getAllWindowIds().isEmpty());
    // The frame and the pin come from the window's own report. The engine's notice that follows
    // must not overwrite them with anything.
    EXPECT_EQ(state()["position"], ordered_json::parse(R"({"x":5.0,"y":6.0})"));
    EXPECT_EQ(state()["isAlwaysOnTop"], true);
}

TEST_F(FloatWindows, ClosingTheLastWindowOfAHiddenMainWindowShutsDownASecondLater)
{
    const auto id = create();
    ASSERT_TRUE(id);
    int shutdowns = 0;
    // Puts a counter in place of the real shutdown, which would otherwise end the test process.
    mag->channel().setShutdownAction([&] { ++shutdowns; });
    app::TrayService::instance().hideMainWinToTray();
    mag->channel().handleMessage(QStringLiteral("onWindowClose"), *id, *id);
    EXPECT_EQ(shutdowns, 0);
    // Starts at -1 so that a sampling callback that did not run cannot pass for "no shutdown yet".
    // It reads the count after 500 ms of timers, half way to the shutdown.
    int early = -1;
    ASSERT_TRUE(testkit::passTimersOf(500, [&] { early = shutdowns; }));
    EXPECT_EQ(early, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shutdowns == 1; }, 1500));

    // With the main window shown nothing else happens.
    app::TrayService::instance().showMainWindow();
    const auto again = create();
    // The arguments are null here and the window is given just by the sender id. With the main
    // window visible no shutdown may be scheduled, and the count stays at the 1 from before.
    mag->channel().handleMessage(QStringLiteral("onWindowClose"), nullptr, *again);
    EXPECT_FALSE(mag->channel().shutdownPending());
    EXPECT_EQ(shutdowns, 1);
    // Nothing is checked after this one: a close for id 0, which belongs to no window, just has to
    // return without throwing.
    mag->channel().handleMessage(QStringLiteral("onWindowClose"), 0, 0);
}

TEST_F(FloatWindows, PositionReportsLandInTheSavedState)
{
    const auto id = create();
    ASSERT_TRUE(id);
    app::SubToMainChannel& sub = attachSub(*id);
    // The three nullopts are values this report leaves out; only the extra map carries something.
    // The saved state is written after the message has crossed the engine pair, so the test polls
    // for it.
    sub.notifySubWindowPositionUpdate(*id, std::nullopt, std::nullopt, std::nullopt, {{"opacity", 0.555}});
    ASSERT_TRUE(QTest::qWaitFor([] { return state().contains("opacity"); }, 1000));
    EXPECT_EQ(state()["opacity"], 0.555);
    EXPECT_FALSE(state().contains("position")) << "a null position keeps none";
}

TEST_F(FloatWindows, LoginHandOffWaitsForItemsAndBroadcastsOnce)
{
    const auto id = create();
    ASSERT_TRUE(id);
    // A login alone has nothing to hand over while the main category is empty. The channel keeps a
    // retry pending, and the test fills the category before that retry runs.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strLoginSucces);
    // The post runs its observers at once: the handoff has looked, found nothing and waits.
    EXPECT_EQ(callsOf("newsHandoffUpdated"), 0) << "the main category is still empty";
    EXPECT_TRUE(mag->channel().handoffRetryPending());
    auto main = std::make_shared<app::NewsCategoryModel>(std::make_shared<std::vector<qint64>>(),
                                                         app::NewsMag::kInitialMainId,
                                                         QList<app::NewsModelPtr>{item("a"), item("b")},
                                                         app::NewsMag::kMainName);
    app::NewsMag::instance().setCurCategory(main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("newsHandoffUpdated") == 1; }, 2500));
    EXPECT_FALSE(mag->channel().handoffRetryPending()) << "nothing more is to come";
    EXPECT_EQ(callsOf("newsHandoffUpdated"), 1);
    // The message tells the window to look at the handoff file, so by the time it is seen the file
    // must hold both items in the feed's order.
    EXPECT_EQ(ids(app::SubWindowNewsHandoff::read()), (QStringList{"a", "b"}));
}

// A start whose channel list answered only on a retry opens the float window before the
// feed has its first page: the page is handed to the window when it comes, as a window
// opened after it would have had it; an older page later changes nothing there.
TEST_F(FloatWindows, AWindowOpenedBeforeTheFeedsFirstPageIsHandedIt)
{
    const auto id = create();
    ASSERT_TRUE(id);
    auto main = std::make_shared<app::NewsCategoryModel>(std::make_shared<std::vector<qint64>>(),
                                                         app::NewsMag::kInitialMainId, QList<app::NewsModelPtr>{},
                                                         app::NewsMag::kMainName);
    app::NewsMag::instance().setCurCategory(main);
    // The last page held two items and the list holds two, so this is the first page. Further down
    // the list has three and the last page one, which marks an older page.
    main->newsList = {item("a"), item("b")};
    main->lastPageCount = 2;
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHistoryNewsKey, QVariant::fromValue(main));
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("newsHandoffUpdated") == 1; }, 2000));
    EXPECT_EQ(ids(app::SubWindowNewsHandoff::read()), (QStringList{"a", "b"}));

    main->newsList.append(item("older"));
    main->lastPageCount = 1;
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHistoryNewsKey, QVariant::fromValue(main));
    EXPECT_EQ(callsOf("newsHandoffUpdated"), 1) << "a page further back is the window's own to page";
    EXPECT_FALSE(mag->channel().handoffRetryPending());
}

TEST_F(FloatWindows, AWebPageRequestWithoutAnAddressOpensNothing)
{
    // The real opener is replaced by a counter. An empty address and a missing one must both stop
    // before it is called.
    int opened = 0;
    app::OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString&) { ++opened; });
    mag->channel().handleMessage(QStringLiteral("launchQuvioWebView"),
                                 {{"strId", "1"}, {"strUrl", ""}, {"strTitle", "t"}, {"strPicUrl", ""}}, 1);
    mag->channel().handleMessage(QStringLiteral("launchQuvioWebView"), {{"strId", "1"}}, 1);
    EXPECT_EQ(opened, 0);
    // The opener refers to the local counter and is held by a singleton, so it is cleared before
    // the test ends.
    app::OpenWebViewMag::instance().setMiniWindowOpener({});
}

// --- the float window's channel end ---

TEST_F(FloatWindows, MembershipUpdatesReadTheirFlag)
{
    // No engine is given. The test calls handleMessage directly, so nothing needs to be sent or
    // received.
    app::SubToMainChannel sub(1, nullptr);
    struct Row {
        const char* name;
        ordered_json args;
        std::optional<bool> expected;
    };
    // A number counts as true when it is not 0, so 2 is true, and a bare bool is accepted in place
    // of a map. Text is not read as a flag, neither bare nor in a map, and leaves the membership
    // as it was.
    for (const Row& r : {Row{"zero", {{"isPlusMember", 0}}, false}, Row{"two", {{"isPlusMember", 2}}, true},
                         Row{"bool", true, true}, Row{"text", "yes", std::nullopt},
                         Row{"text in map", {{"isPlusMember", "yes"}}, std::nullopt}}) {
        // Starts from the opposite of the expected value, so a message that was ignored cannot
        // pass by chance. The text rows start at true and must stay there.
        app::UserInfoMag::instance().applySubEnginePlusMembership(!r.expected.value_or(false));
        const bool before = app::UserInfoMag::instance().isPlusMember();
        sub.handleMessage(QStringLiteral("userMembershipUpdated"), r.args, 0);
        EXPECT_EQ(app::UserInfoMag::instance().isPlusMember(), r.expected.value_or(before)) << r.name;
    }
    app::UserInfoMag::instance().clearnUserInfo();
}

// A float window is a process of its own: the main window's skin switch reaches it only
// over the channel, and lands in the saved state so a restored window opens in it.
TEST_F(FloatWindows, ASkinSwitchReachesOpenFloatWindowsAndTheirSavedState)
{
    // Sets a known skin before the window exists, which makes the later switch to 1 a real change
    // and therefore one broadcast.
    app::SkinMgr::setSkinIndex(0);
    const auto id = create();
    ASSERT_TRUE(id);
    attachSub(*id);
    const int before = callsOf("themeIndexUpdated");
    app::SkinMgr::setSkinIndex(1);
    ASSERT_EQ(callsOf("themeIndexUpdated"), before + 1);
    // Searches from the end for the newest message, because a theme message may also have gone out
    // earlier, before the count was taken.
    const auto it = std::find_if(hub.calls.rbegin(), hub.calls.rend(),
                                 [](const auto& c) { return c.method == QLatin1String("themeIndexUpdated"); });
    EXPECT_EQ(it->to, *id);
    EXPECT_EQ(rec::fromWire(it->arguments), (ordered_json{{"themeIndex", 1}}));
    // value() throws on a JSON null, and the state is null until something is saved. The guard
    // turns that, and a missing index, into -1 so that polling can go on.
    auto savedSkin = [] {
        const ordered_json s = state();
        return s.is_object() ? s.value("themeIndex", -1) : -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedSkin() == 1; }, 1000));

    app::SkinMgr::setSkinIndex(0);
    EXPECT_EQ(callsOf("themeIndexUpdated"), before + 2) << "back to light as well";
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedSkin() == 0; }, 1000));
}

// The broadcast goes to registered windows. With none open, switching the skin sends nothing and
// must not fail either.
TEST_F(FloatWindows, NoSkinBroadcastWithoutAFloatWindow)
{
    app::SkinMgr::setSkinIndex(1);
    EXPECT_EQ(callsOf("themeIndexUpdated"), 0);
}

TEST_F(FloatWindows, SkinUpdatesReadTheirIndex)
{
    app::SubToMainChannel sub(1, nullptr);
    struct Row {
        const char* name;
        ordered_json args;
        int expected;
    };
    // An expected -1 means the message is refused and the skin stays. 1.7 is cut to 1, but the
    // text "1" is not parsed, and 1e300 does not fit an int, so it has to be turned down before
    // any conversion.
    for (const Row& r : {Row{"dark", {{"themeIndex", 1}}, 1}, Row{"light", {{"themeIndex", 0}}, 0},
                         Row{"fraction truncates", {{"themeIndex", 1.7}}, 1}, Row{"text", {{"themeIndex", "1"}}, -1},
                         Row{"missing", ordered_json::object(), -1}, Row{"not a map", 1, -1},
                         Row{"huge", {{"themeIndex", 1e300}}, -1}}) {
        // The start differs from the index a row expects, so an ignored message shows. Refused
        // rows start at 1, where a fallback to 0 would be noticed.
        const int start = r.expected == 1 ? 0 : 1;
        app::SkinMgr::setSkinIndex(start);
        sub.handleMessage(QStringLiteral("themeIndexUpdated"), r.args, 0);
        EXPECT_EQ(app::SkinMgr::skinIndex(), r.expected < 0 ? start : r.expected) << r.name;
    }
}

// A drag sends many frame notices. Each one starts the quiet time again, so the main window gets
// one report with the final frame instead of one per step.
TEST_F(FloatWindows, FrameNoticesGiveOneReportAfterTheBurst)
{
    const auto id = create();
    ASSERT_TRUE(id);
    app::SubToMainChannel& sub = attachSub(*id);
    const int before = callsOf("onSubWindowPositionUpdate");
    QElapsedTimer sinceLast;
    // Ten notices 100 ms apart last longer than a single quiet time would, so a delay that was not
    // restarted would send its report inside this loop.
    for (int i = 0; i < 10; ++i) {
        sub.handleMessage(QStringLiteral("onWindowFrameChanged"),
                          {{"left", 100 + i}, {"top", 50}, {"width", 380}, {"height", 160}}, *id);
        sinceLast.start();
        QTest::qWait(100);
        EXPECT_EQ(callsOf("onSubWindowPositionUpdate"), before) << "still moving at " << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("onSubWindowPositionUpdate") == before + 1; }, 2000));
    // However slow the loop, the report waits out the quiet time after the last notice.
    EXPECT_GE(sinceLast.elapsed(), app::SubToMainChannel::kFrameReportDebounceMs - 20);
    ASSERT_TRUE(QTest::qWaitFor([] { return state().contains("position"); }, 1000));
    // The last notice had left = 100 + 9 and top = 50. The report must carry that one, not the
    // first of the burst.
    EXPECT_EQ(state()["position"], ordered_json::parse(R"({"x":109.0,"y":50.0})"));

    sub.handleMessage(QStringLiteral("onWindowFrameChanged"), {{"left", 1}}, 0);
    PASS_TIMERS_OF(700);
    EXPECT_EQ(callsOf("onSubWindowPositionUpdate"), before + 1) << "sender 0 gives none";
}

// Runs one item through its whole life in the window's list. The id decides which entry is meant
// and the action what happens to it, so the same object can be changed and sent again.
TEST_F(FloatWindows, BroadcastItemsAddUpdateAndDelete)
{
    app::SubToMainChannel sub(1, nullptr);
    auto a = item("a");
    sub.handleMessage(QStringLiteral("newsDataUpdatedKey"), a->toJson(), 0);
    a->title = QStringLiteral("改");
    a->action = 2;
    sub.handleMessage(QStringLiteral("newsDataUpdatedKey"), a->toJson(), 0);
    // The second message replaced the entry with the same id: still one item, now with the new
    // title.
    ASSERT_EQ(ids(SubNewsMag::instance().newsCache()), QStringList{"a"});
    EXPECT_EQ(SubNewsMag::instance().newsCache().first()->title, QStringLiteral("改"));
    a->action = 3;
    sub.handleMessage(QStringLiteral("newsDataUpdatedKey"), a->toJson(), 0);
    EXPECT_TRUE(SubNewsMag::instance().newsCache().isEmpty());
    // An argument that is not a map is dropped. This call only has to return without throwing.
    sub.handleMessage(QStringLiteral("newsDataUpdatedKey"), "not a map", 0);
}

// --- the float window's news list ---

TEST_F(FloatWindows, HandOffOverOlderItemsGivesTheFileInOrder)
{
    auto& news = SubNewsMag::instance();
    QList<app::NewsModelPtr> older;
    for (int i = 0; i < 10; ++i)
        older << item(QStringLiteral("old%1").arg(i));
    // Fills the list with ten items from earlier. After the handoff file's 30 are seeded the list
    // is exactly those 30 in file order, so none of the old ones may remain before, between or
    // after them.
    news.seedCacheNewestFirst(older);
    QList<app::NewsModelPtr> file;
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        file << item(QStringLiteral("f%1").arg(i));
        expected << QStringLiteral("f%1").arg(i);
    }
    // writeNow returns an error text, empty on success. A failed write stops the test here, since
    // the read below would otherwise give misleading results.
    ASSERT_EQ(app::SubWindowNewsHandoff::writeNow(file), QString());
    news.seedCacheNewestFirst(app::SubWindowNewsHandoff::read());
    EXPECT_EQ(ids(news.newsCache()), expected);

    news.resetForTests();
    news.seedCacheNewestFirst({item("x"), item("y"), item("x"), item("z")});
    EXPECT_EQ(ids(news.newsCache()), (QStringList{"x", "y", "z"})) << "a duplicate keeps its first place";
}

// With only-important on, two lists are kept and an item's place depends on its type, flag and
// star count. An update can move it from one to the other.
TEST_F(FloatWindows, TheImportantListFollowsOnlyImportant)
{
    auto& news = SubNewsMag::instance();
    app::SubWindowAppearance::instance().setOnlyPushImportant(true);
    auto image = item("img", 1, 1);
    image->newsType = app::NewsType::eImageType;
    news.addToCache(image);
    EXPECT_EQ(ids(news.allItems()), QStringList{"img"});
    EXPECT_TRUE(news.importantItems().isEmpty()) << "an image item is never important";

    // The important flag is 0, but three calendar stars are enough to enter the important list.
    // The update below has two, so the same id leaves it and stands at the front of the full list,
    // before img.
    auto cal = item("cal", 1, 0);
    app::CalendarDateModel three;
    three.iStarNum = 3;
    cal->calendarMol = three;
    news.addToCache(cal);
    EXPECT_EQ(ids(news.importantItems()), QStringList{"cal"});
    auto fallen = item("cal", 2, 0);
    app::CalendarDateModel two;
    two.iStarNum = 2;
    fallen->calendarMol = two;
    news.updateInCache(fallen);
    EXPECT_TRUE(news.importantItems().isEmpty());
    EXPECT_EQ(ids(news.allItems()), (QStringList{"cal", "img"}));

    news.updateInCache(item("new", 2, 1));
    EXPECT_EQ(ids(news.importantItems()), QStringList{"new"}) << "an important update enters the important list";
    // contains() compares shared pointers, so this asks whether that very object also sits in the
    // full list, not whether some item has the same id.
    EXPECT_FALSE(news.allItems().contains(news.importantItems().first()));
}

// A starting window can take its first items from the service, the handoff file or the single item
// in its creation arguments. The test sets up one source at a time, so whatever appears in the
// list shows which was read.
TEST_F(FloatWindows, StartSeedsFromTheRightSource)
{
    auto& news = SubNewsMag::instance();
    ASSERT_EQ(app::SubWindowNewsHandoff::writeNow({item("file")}), QString());

    // Only important reads the service, not the file (here the request fails: nothing).
    app::SubWindowAppearance::instance().setOnlyPushImportant(true);
    app::SubWindowInitializer::seedNews(ordered_json::object());
    EXPECT_TRUE(news.allItems().isEmpty());
    app::SubWindowAppearance::instance().setOnlyPushImportant(false);

    // With the file gone, the item in the arguments is the one source left. It is encoded as the
    // creation arguments encode it: compact JSON in base64.
    QFile::remove(app::SubWindowNewsHandoff::filePath());
    const auto one = item("given")->toJson();
    app::SubWindowInitializer::seedNews({{"newsJson", corekit::dumpJson(one).toBase64().toStdString()}});
    EXPECT_EQ(ids(news.newsCache()), QStringList{"given"});

    news.resetForTests();
    corekit::ConsoleRecorder console;
    // Text that does not decode to JSON must not stop the window from starting: the list stays
    // empty and the reason goes to the console.
    app::SubWindowInitializer::seedNews({{"newsJson", "%%% not base64"}});
    EXPECT_TRUE(news.newsCache().isEmpty());
    EXPECT_TRUE(console.lines().join('\n').contains(QStringLiteral("解析新闻 JSON 失败: "))) << console.lines().join('\n').toStdString();
}

// --- geometry ---

TEST(SubWindowPositionGuard, KeepsAWindowOnTheWorkArea)
{
    const std::vector<app::WorkArea> one{{QRectF(0, 0, 1920, 1040), true}};
    struct Row {
        const char* name;
        QPointF at;
        QSizeF size;
        QPointF expected;
    };
    // Off screen goes to the default place, x = 1920 - 380 - 50 = 1490 and y = 50. At 1800, 120 of
    // 380 show, about a third, and it stays. At 1860 just 60 show, so it is pulled in to 1920 -
    // 380 - 8 = 1532. A window of 2000 cannot fit and starts at 8. Width 0 takes the default rule
    // too: 1920 - 0 - 50 = 1870.
    for (const Row& r : {Row{"off screen", {-2000, 100}, {380, 160}, {1490, 50}},
                         Row{"a third visible", {1800, 100}, {380, 160}, {1800, 100}},
                         Row{"a sixth visible", {1860, 100}, {380, 160}, {1532, 100}},
                         Row{"wider than the area", {1728, 100}, {2000, 160}, {8, 100}},
                         Row{"no width", {500, 500}, {0, 160}, {1870, 50}}}) {
        EXPECT_EQ(app::SubWindowPositionGuard::ensureVisiblePosition(r.at, r.size, one), r.expected) << r.name;
    }
    const std::vector<app::WorkArea> two{{QRectF(0, 0, 1920, 1040), true}, {QRectF(1920, 0, 1920, 1040), false}};
    // From 1730 the first area holds 190 of the 380 units and the second the other 190.
    EXPECT_EQ(app::SubWindowPositionGuard::ensureVisiblePosition({1730, 100}, {380, 160}, two), QPointF(1730, 100))
        << "half on each monitor is visible enough";
}

// The backend's functions are optional. This one sets just move, so the window info falls back to
// 0, 0 with the default size, and the cursor to 0, 0.
TEST(WindowsWindowPlatformService, RoundsHalvesAwayFromZeroAndDefaults)
{
    QPointF moved(-1, -1);
    app::WindowsWindowPlatformService::Backend b;
    b.move = [&](QPointF p) { moved = p; };
    app::WindowsWindowPlatformService service(b);
    service.setWindowPosition({10.5, -3.5});
    EXPECT_EQ(moved, QPointF(11, -4));
    // A NaN coordinate cancels the whole move: the backend is not called, and moved keeps the 11,
    // -4 from before.
    service.setWindowPosition({qQNaN(), 0});
    EXPECT_EQ(moved, QPointF(11, -4));
    const auto info = service.getWindowInfo();
    EXPECT_EQ(info.position, QPointF(0, 0));
    EXPECT_EQ(info.size, QSizeF(380, 160));
    EXPECT_EQ(service.getCursorScreenPosition(), QPointF(0, 0));
}
