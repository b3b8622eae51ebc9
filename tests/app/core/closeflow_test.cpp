/*
 * Drives the close, hide, restore and quit paths of a tray service against a fake platform, then
 * the switch between wide and narrow window modes. The fixture joins a real QWidget, the tray and
 * a fake sub-window service; tests steer them by writing settings to local storage and by clicking
 * the fake icon or its menu. Outcomes are read from counters, window visibility and the taskbar
 * flag kept by the fake. Storage, neighbours and the notification center are shared by the
 * process, so observers and registrations have to be taken back when a test ends.
 */
#include "app/core/neighbours.h"
#include "app/core/trayservice.h"
#include "app/core/windowutil.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "platform/fake/fakeplatform.h"
#include "testenv.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using corekit::LocalStorageUtil;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {
// The news list drives all three queries, so a test opens a floating window by filling the list
// and closes it by emptying it. Kinds other than "news" always come back as absent.
struct FakeSubWindows : app::SubWindowService {
    QList<qint64> news;
    qint64 broughtToFront = -1;
    bool hasWindowOfKind(const QString& k) const override { return k == "news" && !news.isEmpty(); }
    QList<qint64> windowIdsOfKind(const QString& k) const override { return k == "news" ? news : QList<qint64>{}; }
    QList<qint64> getAllWindowIds() const override { return news; }
    void bringSubWindowToFront(qint64 id) override { broughtToFront = id; }
};

class CloseFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage comes first because the tests keep their settings in it, and the tray gets its
        // window and quit handler before init().
        LocalStorageUtil::init(dirs.supportDir());
        subWindows = std::make_shared<FakeSubWindows>();
        app::Neighbours::setSubWindows(subWindows);
        tray.setMainWindow(&window);
        tray.setQuitHandler([this] { ++quits; });
        tray.init();
        window.show();
        destroyPosts = 0;
        observer = NotifyCenter::instance().addObserver(NotifyKey::strWindowDestroy,
                                                        [this](const QVariant&) { ++destroyPosts; });
    }
    void TearDown() override
    {
        // The callback captures the fixture, so it has to leave the shared center before the
        // fixture dies; a later post would otherwise count into a dead object.
        NotifyCenter::instance().removeCallback(observer);
        app::Neighbours::resetAll();
    }
    // With asking off, closing follows the stored exit_close_action instead of posting the
    // question.
    void setAsking(bool on) { LocalStorageUtil::setData("exit_ask_each_close_enabled", on); }

    // Declaration order matters: fakes is built from dirs.root(), and the tray, declared after the
    // window it points to, is destroyed before it.
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes{dirs.root()};
    std::shared_ptr<FakeSubWindows> subWindows;
    QWidget window;
    app::TrayService tray;
    int quits = 0;
    int destroyPosts = 0;
    int observer = 0;
};
} // namespace

TEST_F(CloseFlow, NoSettingsAsksThroughTheHomePage)
{
    // With nothing stored, closing only posts the notification; the window stays up until whoever
    // observes it decides.
    tray.closeWindow();
    EXPECT_EQ(destroyPosts, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(quits, 0);
}

TEST_F(CloseFlow, RememberedChoiceTable)
{
    struct Row { qint64 action; bool newsOpen; bool hidden; bool skipTaskbar; int quits; };
    const Row rows[] = {
        {2, true, true, true, 0},   // keep floating windows: hidden completely
        {1, false, true, false, 0}, // to the tray
        {7, false, false, false, 1},// never stored: full exit
        {0, false, false, false, 1},
    };
    setAsking(false);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        window.show();
        quits = 0;
        // Only whether the list is empty matters for the choice; 42 is just an id to recognise.
        subWindows->news = r.newsOpen ? QList<qint64>{42} : QList<qint64>{};
        // The fake keeps its flag between rows. The first row sets it, and the second would fail
        // on that leftover without this reset.
        fakes.windows->states[&window].skipTaskbar = false;
        LocalStorageUtil::setData("exit_close_action", r.action);
        tray.closeWindow();
        // Quitting also takes the window away, so a row with hidden = false and quits = 1 still
        // expects it to be invisible.
        EXPECT_EQ(!window.isVisible(), r.hidden || r.quits > 0);
        EXPECT_EQ(fakes.windows->states[&window].skipTaskbar, r.skipTaskbar);
        EXPECT_EQ(quits, r.quits);
        // The counter is not reset per row, so zero here shows that no row so far has asked.
        EXPECT_EQ(destroyPosts, 0);
    }
}

TEST_F(CloseFlow, TrayClickBringsFloatingWindowWhileHiddenCompletely)
{
    setAsking(false);
    LocalStorageUtil::setData("exit_close_action", 2);
    subWindows->news = {42};
    tray.closeWindow();
    // The click below goes to the floating window only in this state, so the test stops here if
    // the state was not reached.
    ASSERT_TRUE(tray.isHiddenWithSubWindows());
    fakes.trayIcon->click();
    EXPECT_EQ(subWindows->broughtToFront, 42);
    EXPECT_FALSE(window.isVisible());
    fakes.trayIcon->trigger("show");
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.isHiddenWithSubWindows());
}

// Every tray road gives the window back from wherever the user left it: minimised, hidden to
// the tray, hidden completely (its float window closed since), or minimised and then hidden.
TEST_F(CloseFlow, EveryTrayRoadBringsTheWindowBackInFrontAndActive)
{
    enum class Start { Minimised, HiddenToTray, HiddenCompletely, MinimisedThenHidden };
    // The last member is how many times the road must post the close question: 1 for exit, since
    // asking is on without a setting, and 0 for the two that only show.
    struct Road { const char* name; std::function<void()> take; int asks; };
    const Road roads[] = {
        {"click", [this] { fakes.trayIcon->click(); }, 0},
        {"menu show", [this] { fakes.trayIcon->trigger("show"); }, 0},
        {"menu exit while asking", [this] { fakes.trayIcon->trigger("exit"); }, 1},
    };
    // It holds the activation before each road, so the window can become active again only if the
    // road itself activates it.
    QWidget other; // the window the user was in meanwhile
    other.resize(200, 100);
    other.show();
    for (const Start start : {Start::Minimised, Start::HiddenToTray, Start::HiddenCompletely, Start::MinimisedThenHidden}) {
        for (const Road& road : roads) {
            SCOPED_TRACE(testing::Message() << "start " << int(start) << ", road " << road.name);
            // Undoes the previous round, so each of the 4 x 3 = 12 combinations begins from a
            // shown window.
            tray.showMainWindow();
            if (start == Start::Minimised || start == Start::MinimisedThenHidden)
                fakes.windows->minimize(&window);
            if (start == Start::HiddenToTray || start == Start::MinimisedThenHidden)
                tray.noSubWindowHideMainWinToTray();
            if (start == Start::HiddenCompletely) {
                // The news window has to be open while hiding to reach the completely hidden
                // state. Clearing the list afterwards leaves a click nothing to bring forward, so
                // it must return the main window.
                subWindows->news = {42};
                tray.hideMainWinToTray();
                subWindows->news.clear();
            }
            other.activateWindow();
            // Activation arrives through the event loop. Without waiting, the main window might
            // still be active and the check after the road would prove nothing.
            QTRY_COMPARE(QApplication::activeWindow(), &other);
            destroyPosts = 0;

            road.take();
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(fakes.windows->isMinimized(&window));
            EXPECT_FALSE(fakes.windows->skipsTaskbar(&window));
            EXPECT_FALSE(tray.isHiddenWithSubWindows());
            QTRY_COMPARE(QApplication::activeWindow(), &window);
            EXPECT_EQ(destroyPosts, road.asks);
            EXPECT_EQ(quits, 0);
        }
    }
}

TEST_F(CloseFlow, TrayExitWithAskingOffExitsAtOnceAndHidingCopiesVoiceSetting)
{
    EXPECT_EQ(fakes.trayIcon->menu.size(), 2);
    EXPECT_EQ(fakes.trayIcon->menu[1].label, QStringLiteral("退出"));
    LocalStorageUtil::setData("appVoicePlay", true);
    tray.noSubWindowHideMainWinToTray();
    EXPECT_EQ(LocalStorageUtil::getBool("appVoicePlay"), false); // "voiceBackground" absent
    // Shown again, the broadcast may read in the foreground.
    fakes.trayIcon->trigger("show");
    EXPECT_EQ(LocalStorageUtil::getBool("appVoicePlay"), true);
    // No news window is open, yet this second way of hiding must switch the voice setting off just
    // as the first one did.
    tray.hideMainWinToTray();
    EXPECT_EQ(LocalStorageUtil::getBool("appVoicePlay"), false);
    tray.onTrayIconMouseDown(); // no news window to bring forward: the main window comes back
    EXPECT_EQ(LocalStorageUtil::getBool("appVoicePlay"), true);

    setAsking(false);
    fakes.trayIcon->trigger("exit");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(fakes.trayIcon->visible);
}

TEST_F(CloseFlow, TrayExitWhileAskingShowsTheWindowAndAsks)
{
    // Hidden first, so that the visibility check shows that exit brought the window back before
    // asking.
    window.hide();
    fakes.trayIcon->trigger("exit");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(destroyPosts, 1);
    EXPECT_EQ(quits, 0);
}

namespace {
// Events are kept in order of arrival, so a test can read the first switch with events[0] and the
// latest with back().
struct RecordingUsage : app::UsageService {
    std::vector<ordered_json> events;
    void addEventData(const ordered_json& r) override { events.push_back(r); }
};
} // namespace

TEST(WindowUtilModes, DragToNarrowSwitchesOnceAndWideReturnsToRememberedWidth)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes{dirs.root()};
    LocalStorageUtil::init(dirs.supportDir());
    auto usage = std::make_shared<RecordingUsage>();
    app::Neighbours::setUsage(usage);
    QList<QVariant> changeWindows;
    int removeOverlay = 0;
    const int a = NotifyCenter::instance().addObserver(NotifyKey::strChangeWindows,
                                                       [&](const QVariant& v) { changeWindows << v; });
    const int b = NotifyCenter::instance().addObserver(NotifyKey::strRemoveOverlay, [&](const QVariant&) { ++removeOverlay; });

    QWidget window;
    window.setGeometry(100, 100, 1000, 700);
    window.show();
    auto ops = std::make_shared<app::WindowUtilDesktopOpsImpl>(&window);
    // Shortens the pause after the last resize that must pass before the frame is saved.
    ops->setSettleDelayMs(50);
    app::registerWindowUtilDesktopOps(ops);
    app::WindowUtil& util = app::WindowUtil::instance();
    util.init();
    ASSERT_FALSE(util.isMiniWindow());

    // Four steps stand for one drag. The mode flips somewhere on the way from 1000 to 700, and the
    // remaining steps must not post the change again.
    for (int w : {950, 850, 760, 700})
        window.resize(w, 700);
    QTRY_COMPARE(changeWindows.size(), 1);
    EXPECT_EQ(changeWindows[0], QVariant(true));
    EXPECT_EQ(removeOverlay, 1);
    EXPECT_EQ(window.width(), 700); // no resize by the switch itself
    ASSERT_EQ(usage->events.size(), 1u);
    EXPECT_EQ(usage->events[0]["opo"], "切换到窄窗口");
    EXPECT_EQ(usage->events[0]["opp"], R"({"from":"max","to":"mini"})");
    // After the resize settles the frame is saved and the wide size is remembered.
    QTRY_VERIFY(LocalStorageUtil::getMap("last_window_bounds").has_value());
    // The drag also passed 950 and 850, but the remembered width is the 1000 from before it began.
    QTRY_COMPARE(util.currentSize().width(), 1000);

    util.setMaxWindow();
    EXPECT_EQ(window.width(), 1000);
    EXPECT_FALSE(util.isMiniWindow());
    EXPECT_EQ(LocalStorageUtil::getBool("strMiniWindowType"), false);

    // Asked for directly, narrow mode does resize: 700 becomes 500 and the height stays. The drag
    // above left the width where the user put it.
    util.setMiniWindow();
    EXPECT_EQ(window.width(), 500);
    EXPECT_EQ(window.height(), 700);

    // A second switch within a second reports 0 seconds.
    EXPECT_EQ(usage->events.back()["pt"], 0);

    // Both callbacks capture locals by reference, and the registered ops hold a pointer to the
    // window on this stack, so all are withdrawn before the scope ends.
    NotifyCenter::instance().removeCallback(a);
    NotifyCenter::instance().removeCallback(b);
    app::registerWindowUtilDesktopOps(nullptr);
    app::Neighbours::resetAll();
}

TEST(WindowUtilModes, FramesAreSavedAtLeast500x600AndNoOpSeamYieldsNothing)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes{dirs.root()};
    LocalStorageUtil::init(dirs.supportDir());
    EXPECT_FALSE(app::WindowUtil::instance().loadWindowBounds().has_value());

    QWidget window;
    // Lets the widget really be 450 x 550, so that the saved 500 x 600 can only come from the
    // lower bounds applied when saving.
    window.setMinimumSize(1, 1);
    window.setGeometry(10, 20, 450, 550);
    app::WindowUtilDesktopOpsImpl ops(&window);
    ops.saveWindowBounds();
    const auto saved = ops.loadWindowBounds();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), QSizeF(500, 600));
    // Integers without a fraction read as doubles; a member missing gives nothing.
    LocalStorageUtil::setData("last_window_bounds", ordered_json{{"x", 1}, {"y", 2}, {"width", 900}, {"height", 700}});
    EXPECT_EQ(ops.loadWindowBounds(), QRectF(1, 2, 900, 700));
    LocalStorageUtil::setData("last_window_bounds", ordered_json{{"x", 1}});
    EXPECT_FALSE(ops.loadWindowBounds().has_value());
}
