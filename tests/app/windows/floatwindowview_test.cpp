// The float window's edge collapse, resize handles, news view, gradients, menu and its
// pictures in both skins.
#include "waituntil.h"
#include "app/newsview/newsitem.h"
#include "app/newsview/newsitemviews.h"
#include "app/windows/aloneoverlaymenu.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowcollapse.h"
#include "app/windows/subwindowgradients.h"
#include "app/windows/subwindowpage.h"
#include "app/windows/subwindowrecords.h"
#include "app/windows/subwindowresizelayer.h"
#include "app/windows/subwindowtitlebar.h"
#include "corekit/localstorageutil.h"
#include "platform/fake/fakemultiwindow.h"
#include "platform/fake/fakeplatform.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using app::SkinMgr;
using app::SubCollapseDirection;
using app::SubWindowCollapseController;
using app::SubWindowResizeDir;
using app::SubWindowResizeLayer;
namespace grad = app::subwindowgradients;

namespace {

// Like a real flash item: the content is long enough to wrap in a 380-wide window, which the size
// tests need. The display time is the source time moved from UTC by eight hours, 08:00 to 16:00.
// The id ends both texts, so cards can be told apart in pictures.
app::NewsModelPtr card(const QString& id, qint64 action = 1, qint64 important = 0)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->action = action;
    m->important = important;
    m->title = QStringLiteral("标题 ") + id;
    m->content = QStringLiteral("美国12月标普全球制造业PMI初值录得51.8，预期52.1，前值52.2。") + id;
    m->sourceTime = QDateTime(QDate(2026, 12, 17), QTime(8, 0), Qt::UTC);
    m->time = QStringLiteral("2026-12-17 16:00:00");
    return m;
}

// One window on fake monitors: a frame the controller reads and moves, and a cursor.
struct CollapseRig {
    // Wires the controller to plain fields through hooks. A test sets frame, cursor or
    // menuShowing, calls a handler and reads frame again, with no real window involved. The hooks
    // capture this, so a rig must stay where it was built and not be copied or moved.
    explicit CollapseRig(QList<QRectF> monitors, QRectF frame) : monitors(std::move(monitors)), frame(frame)
    {
        SubWindowCollapseController::Hooks h;
        // The constructor's parameter is also called frame. this->frame picks the member, which
        // the controller goes on moving after the constructor has returned.
        h.frame = [this] { return app::SubWindowInfo{this->frame.topLeft(), this->frame.size()}; };
        h.move = [this](QPointF p) { this->frame.moveTopLeft(p); };
        h.cursor = [this] { return cursor; };
        h.menuShowing = [this] { return menuShowing; };
        // Answers from the rig's own monitor list through boundsFor, so the production rule for
        // outer and shared edges is exercised with made-up monitors.
        struct Platform : app::SubWindowCollapsePlatform {
            CollapseRig* rig;
            explicit Platform(CollapseRig* r) : rig(r) {}
            app::SubScreenBounds getScreenBounds(QPointF p, QSizeF s) const override
            {
                return boundsFor(QRectF(p, s), rig->monitors);
            }
        };
        // Created last, when the hooks and fields are ready, because from initialize() on the
        // controller may call them.
        controller = std::make_unique<SubWindowCollapseController>(std::move(h), std::make_unique<Platform>(this));
        controller->initialize();
    }
    // Returns at once when no animation is running. A caller must first be sure the movement has
    // begun, by waiting for isCollapsed() or for the exit check to have run.
    bool settle() { return QTest::qWaitFor([this] { return !controller->isAnimating(); }, 2000); }

    QList<QRectF> monitors;
    QRectF frame;
    // Empty means that no cursor position can be read, which is how most tests leave it.
    std::optional<QPointF> cursor;
    bool menuShowing = false;
    // Declared last so that it is destroyed first, while the fields its hooks refer to still
    // exist.
    std::unique_ptr<SubWindowCollapseController> controller;
};

const QRectF kMonitor(0, 0, 1920, 1080);

} // namespace

// --- edge collapse ---

TEST(SubWindowCollapse, TouchingAnOuterEdgeCollapsesAfterThePointerLeaves)
{
    struct Row {
        const char* name;
        QRectF frame;
        std::optional<QPointF> collapsed; // none: stays
    };
    // A collapsed window leaves a strip of 10: at the right 1920 - 10 = 1910, at the left 10 - 380
    // = -370, at the top 10 - 160 = -150. In the top left corner both edges touch and the left one
    // wins, so y stays 0. With its right side at 1910, ten short of the edge, the window is not
    // touching and stays.
    for (const Row& r : {Row{"right edge", {1540, 100, 380, 160}, QPointF(1910, 100)},
                         Row{"ten away", {1530, 100, 380, 160}, std::nullopt},
                         Row{"top left corner", {0, 0, 380, 160}, QPointF(-370, 0)},
                         Row{"top edge", {600, 0, 380, 160}, QPointF(600, -150)}}) {
        CollapseRig rig({kMonitor}, r.frame);
        rig.controller->handleMouseExit();
        // The two waits lie on either side of the 150 ms check: after 100 ms the frame must be
        // untouched, after 200 ms the check has run.
        QTest::qWait(100);
        EXPECT_EQ(rig.frame, r.frame) << r.name << ": nothing before 150 ms";
        QTest::qWait(100);
        ASSERT_TRUE(rig.settle()) << r.name;
        EXPECT_EQ(rig.frame.topLeft(), r.collapsed.value_or(r.frame.topLeft())) << r.name;
        EXPECT_EQ(rig.controller->isCollapsed(), r.collapsed.has_value()) << r.name;
    }
}

// Both windows touch the right edge of their own monitor. Collapsing at the shared edge would
// slide the window onto the neighbour instead of out of sight, so an edge counts when no other
// monitor lies behind it.
TEST(SubWindowCollapse, TheSharedEdgeOfTwoMonitorsNeverCollapses)
{
    const QList<QRectF> two{kMonitor, QRectF(1920, 0, 1920, 1080)};
    CollapseRig inner(two, QRectF(1540, 100, 380, 160));
    inner.controller->handleMouseExit();
    PASS_TIMERS_OF(500); // the exit check has run
    EXPECT_FALSE(inner.controller->isCollapsed());
    // 3460 + 380 = 3840 is the right end of the second monitor, where nothing follows. The strip
    // then starts at 3840 - 10 = 3830.
    CollapseRig outer(two, QRectF(3460, 100, 380, 160));
    outer.controller->handleMouseExit();
    // The collapse starts from a timer, so the test waits for the state first and for the end of
    // the animation after that; settle() alone could return before anything moved.
    QTRY_VERIFY(outer.controller->isCollapsed());
    ASSERT_TRUE(outer.settle());
    EXPECT_EQ(outer.frame.x(), 3830);
}

// The window touches the edge and the pointer has left, so it would collapse but for the
// menuShowing hook. Going to the menu takes the pointer out of the window, which must not pull the
// window from under it.
TEST(SubWindowCollapse, AnOpenMenuKeepsTheWindowOut)
{
    CollapseRig rig({kMonitor}, QRectF(1540, 100, 380, 160));
    rig.menuShowing = true;
    rig.controller->handleMouseExit();
    PASS_TIMERS_OF(400); // the exit check has run
    EXPECT_FALSE(rig.controller->isCollapsed());
}

// Goes round once: collapse, expand, collapse again. The second collapse comes without a
// handleMouseExit call, because a window that slides away can miss that event; the controller
// looks at the cursor itself.
TEST(SubWindowCollapse, TheStripComesBackUnderThePointerAndGoesWhenItLeaves)
{
    CollapseRig rig({kMonitor}, QRectF(1540, 100, 380, 160));
    rig.controller->handleMouseExit();
    QTRY_VERIFY(rig.controller->isCollapsed());
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.frame.x(), 1910);
    rig.cursor = QPointF(1915, 150); // over the strip
    rig.controller->handleMouseEnter();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.frame.x(), 1540);
    // Set after the expansion has finished, so the next cursor check finds the pointer outside the
    // frame. The 150 ms wait covers that check, and settle() covers the animation it starts.
    rig.cursor = QPointF(1000, 500); // gone by the 80 ms check
    QTest::qWait(150);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.frame.x(), 1910);
    EXPECT_TRUE(rig.controller->isCollapsed());
}

// 70 past the edge goes back flush with it, 1920 - 380 = 1540, while 50 past stays where it was
// dropped. The limit lies between the two.
TEST(SubWindowCollapse, ADropFarPastTheEdgeSnapsBack)
{
    for (const auto& [past, expected] : {std::pair{70.0, 1540.0}, std::pair{50.0, 1590.0}}) {
        CollapseRig rig({kMonitor}, QRectF(1540 + past, 100, 380, 160));
        // onWindowMove is the drag in progress and onWindowMoved its end, where the position is
        // judged. The frame is read straight after, so the snap is a direct move and not an
        // animation.
        rig.controller->onWindowMove();
        rig.controller->onWindowMoved();
        EXPECT_EQ(rig.frame.x(), expected) << past << " past the edge";
    }
}

// --- resize ---

TEST(SubWindowResize, RectsKeepTheOppositeEdgeAndTheMinimum)
{
    // The right edge is at 500 and the bottom at 300; the rows below hold on to these when the
    // left or top side is dragged.
    const QRectF start(100, 100, 400, 200);
    struct Row {
        const char* name;
        SubWindowResizeDir dir;
        QPointF delta;
        double scale;
        QRectF expected;
    };
    // Dragging w by 300 would leave a width of 100, so it becomes 380 and the left side stops at
    // 500 - 380 = 120. Dragging e keeps the left at 100. With scale 1.5 the minimum is 570 by 240,
    // so nw ends at 500 - 570 = -70 and 300 - 240 = 60, although -70 lies off the screen.
    for (const Row& r : {Row{"w past the minimum", SubWindowResizeDir::w, {300, 0}, 1.0, {120, 100, 380, 200}},
                         Row{"e past the minimum", SubWindowResizeDir::e, {-300, 0}, 1.0, {100, 100, 380, 200}},
                         Row{"se grows", SubWindowResizeDir::se, {50, 40}, 1.0, {100, 100, 450, 240}},
                         Row{"nw at scale 1.5", SubWindowResizeDir::nw, {900, 900}, 1.5, {-70, 60, 570, 240}}}) {
        const QRectF got = SubWindowResizeLayer::computeRawResizeRect(r.dir, QPointF(0, 0) + r.delta, start, QPointF(0, 0),
                                                                      380 * r.scale, 160 * r.scale);
        EXPECT_EQ(got, r.expected) << r.name;
    }
    // left holds the smoothed position of the step before and is updated by the call. The raw
    // rectangle jumps from 100 to 200, the result moves to 148, and the width takes up the
    // difference so that the right edge stays at 1000. top is empty because a w drag does not move
    // it.
    std::optional<double> left = 100;
    std::optional<double> top;
    const QRectF smoothed = SubWindowResizeLayer::applyPositionSmoothing(
        SubWindowResizeDir::w, QRectF(200, 0, 800, 160), QRectF(0, 0, 1000, 160), left, top, 380, 160);
    EXPECT_EQ(smoothed.left(), 148);
    EXPECT_EQ(smoothed.right(), 1000);
    EXPECT_EQ(*left, 148);

    const QList<SubWindowResizeLayer::Screen> screens{{QRectF(0, 0, 1920, 1040), 1.0, true},
                                                      {QRectF(1920, 0, 1280, 700), 1.5, false}};
    // The rectangle runs from 3000 to 3380 and the second screen ends at 3200, so it overlaps that
    // screen alone and gets 1.5.
    EXPECT_EQ(SubWindowResizeLayer::pickScaleFactorForPhysicalRect(QRectF(3000, 100, 380, 160), screens, 1.0), 1.5);
    // -900 to -520 is off both screens. The answer is the first screen's 1.0, not the 2.0 passed
    // in as the current scale.
    EXPECT_EQ(SubWindowResizeLayer::pickScaleFactorForPhysicalRect(QRectF(-900, 100, 380, 160), screens, 2.0), 1.0);
}

// Lets the test process act as float window 1. The hub records what the window sends to the main
// side, and the tests read those messages and the fake window's frame in place of a real second
// process.
class FloatWindowEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        main = hub.makeMainEngine();
        // The main engine creates window 1 through the hub, and its engine appears there some time
        // later, which is what the next line waits for. The id is not needed, so the callback is
        // empty.
        main->createWindow(QStringLiteral("{}"), &ctx, [](std::optional<qint64>, const QString&) {});
        ASSERT_TRUE(QTest::qWaitFor([this] { return hub.engine(1) != nullptr; }, 1000));
        // Given by hand, since no MultiWindowMag runs here to set it. The resize, drag and exit
        // tests take their expected numbers from this 400 by 200 at 100, 100.
        hub.window(1)->frame = QRectF(100, 100, 400, 200);
        // This process plays window 1's engine.
        fake.platform.setMultiWindows(std::make_unique<platform::fake::FakeMultiWindowEngine>(&hub, 1));
        // Takes no engine argument, so window 1's engine has to be in the fake platform before
        // this line.
        channel = std::make_unique<app::SubToMainChannel>(1);
    }
    // The menu is removed without its fade, since a menu still fading would carry over into the
    // next test. Sending the deferred deletes at the end destroys widgets released with
    // deleteLater() while the fixture's hub and platform still exist.
    void TearDown() override
    {
        channel.reset();
        app::AloneOverlayMenu::removeImmediately();
        app::SubNewsMag::instance().resetForTests();
        app::SubWindowAppearance::instance().reset();
        SkinMgr::setSkinIndex(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int reports() const
    {
        return int(std::count_if(hub.calls.begin(), hub.calls.end(),
                                 [](const auto& c) { return c.method == "onSubWindowPositionUpdate"; }));
    }
    // Walks the log from the back to the newest report. With none there it returns a JSON null, on
    // which further [] calls give null, so a missing report fails the comparison instead of
    // throwing.
    ordered_json lastReport() const
    {
        for (auto it = hub.calls.rbegin(); it != hub.calls.rend(); ++it)
            if (it->method == "onSubWindowPositionUpdate")
                return app::subwindowrecords::fromWire(it->arguments);
        return nullptr;
    }

    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake{dirs.root()};
    platform::fake::FakeMultiWindowHub hub;
    std::unique_ptr<platform::MultiWindowEngine> main;
    std::unique_ptr<app::SubToMainChannel> channel;
    QObject ctx;
};

// A resize belongs to the handle that began it. A second start while it runs is ignored, and an
// end without a running resize does nothing, so the main window hears of the new frame once.
TEST_F(FloatWindowEngineTest, ASecondStartIsIgnoredAndAnEndReportsOnce)
{
    SubWindowResizeLayer layer(1, 380, 160);
    // 500, 300 is the window's bottom right corner, where an se drag begins. Had the w start on
    // the next line been accepted, the top left corner would move with the pointer.
    layer.onResizeStart(SubWindowResizeDir::se, QPointF(500, 300));
    layer.onResizeStart(SubWindowResizeDir::w, QPointF(100, 150));
    ASSERT_TRUE(layer.isResizing());
    // The pointer went 50 to the right, but smoothing may hold back part of a step, so the test
    // asks for a width of at least 400 and not for 450.
    layer.onResizeUpdate(QPointF(550, 330));
    const QRectF f = *hub.window(1)->frame;
    EXPECT_EQ(f.topLeft(), QPointF(100, 100)) << "still the se gesture: the corner stays";
    EXPECT_GE(f.width(), 400);
    layer.onResizeEnd();
    layer.onResizeEnd(); // a cancel after the end
    ASSERT_TRUE(QTest::qWaitFor([this] { return reports() >= 1; }, 1000));
    // A second report from the second end would arrive in this time.
    QTest::qWait(20);
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(lastReport()["windowState"]["size"]["width"], f.width());
}

// Dragging the slider changes this window at once, with the value rounded: 0.555 becomes 0.56 and
// reads 56%. The main window is told on release, and it gets the unrounded 0.555.
TEST_F(FloatWindowEngineTest, TheSliderStoresTwoDecimalsAndReportsTheRawValue)
{
    app::SubWindowSettingsMenu menu(1, false, {});
    menu.slider()->setOpacityValue(0.555);
    EXPECT_DOUBLE_EQ(app::SubWindowAppearance::instance().backgroundOpacity(), 0.56);
    EXPECT_EQ(menu.percent()->text(), QStringLiteral("56%"));
    menu.onSliderReleased();
    ASSERT_TRUE(QTest::qWaitFor([this] { return reports() == 1; }, 1000));
    EXPECT_EQ(lastReport()["windowState"]["opacity"], 0.555);

    // Each switch is one key for the main window to store.
    menu.setCardColorMode(false);
    EXPECT_FALSE(app::SubWindowAppearance::instance().cardColorMode());
    EXPECT_EQ(lastReport()["windowState"]["cardColorMode"], false);
    // One click has three effects that must agree: the engine's window is pinned, the menu keeps
    // the new state for its text, and the main window gets the flag to store.
    menu.togglePin();
    EXPECT_TRUE(hub.window(1)->alwaysOnTop);
    EXPECT_TRUE(menu.pinned());
    EXPECT_EQ(lastReport()["windowState"]["isAlwaysOnTop"], true);
    menu.applyTheme(1);
    EXPECT_TRUE(SkinMgr::isDark());
    EXPECT_EQ(lastReport()["windowState"]["themeIndex"], 1);
}

// The colours are read from rendered pixels, because the hover fill is translucent and what counts
// is how it looks over the panel. The expected colour is computed from the same panel pixel.
TEST_F(FloatWindowEngineTest, SkinChipsLightUnderThePointerAndMoveTheirFillOver200Ms)
{
    app::SubWindowSettingsMenu menu(1, false, {});
    menu.resize(240, 480);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    auto* dark = menu.findChild<QWidget*>(QStringLiteral("subThemeDark"));
    ASSERT_TRUE(dark);
    // Both chips sit in this widget. Grabbing it instead of the chip gets the panel's background
    // behind a translucent fill as well.
    QWidget* segment = dark->parentWidget();
    // The fill in the chip's left quarter, clear of its icon, over the segment's own panel.
    auto fillOf = [&](QWidget* chip) {
        const QPoint at = chip->mapTo(segment, QPoint(chip->width() / 4, chip->height() / 2));
        // The point is in logical units and the grabbed image in device pixels, so it is scaled by
        // the device pixel ratio.
        return segment->grab().toImage().pixelColor(at * segment->devicePixelRatioF());
    };
    // Taken before any hover; the chip has no fill of its own yet, so this is the bare panel.
    const QColor panel = fillOf(dark);
    // Plain source-over mixing for each channel: with alpha near one half, the result lies half
    // way between the fill and the panel.
    auto blend = [&](const QColor& over) {
        const double a = over.alphaF();
        return QColor::fromRgbF(over.redF() * a + panel.redF() * (1 - a), over.greenF() * a + panel.greenF() * (1 - a),
                                over.blueF() * a + panel.blueF() * (1 - a));
    };
    // Sums the differences of the three channels and allows 6, enough for rounding in the drawing
    // but not for a missing fill.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
    };

    // The event is sent straight to the chip, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(dark, &enter);
    QColor half = SkinMgr::surface();
    half.setAlpha(128);
    const QColor lit = blend(half);
    // If the lit colour were as good as the panel's, the checks below would pass without any hover
    // drawing, so the test stops here in that case.
    ASSERT_FALSE(near(lit, panel)) << "the hover fill must show on the panel";
    EXPECT_FALSE(near(fillOf(dark), lit)) << "the fill moves, it does not jump";
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(fillOf(dark), lit); }, 1000));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dark, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(fillOf(dark), panel); }, 1000));

    // The selected chip keeps its highlight whether hovered or not.
    auto* light = menu.findChild<QWidget*>(QStringLiteral("subThemeLight"));
    // Compared with itself before and after the enter event, not with a fixed colour, as the
    // highlight's own look is no matter for this test.
    const QColor selected = fillOf(light);
    EXPECT_FALSE(near(selected, panel));
    QCoreApplication::sendEvent(light, &enter);
    EXPECT_TRUE(near(fillOf(light), selected));
}

// A drag works with differences in the cursor's screen position. From 1300, 120 to 1350, 90 is +50
// and -30, which takes the frame from 100, 100 to 150, 70 and leaves its size alone.
TEST_F(FloatWindowEngineTest, TheDragAreaMovesTheWindowAndADoubleClickCallsTheMainWindow)
{
    app::SubWindowPage page(1);
    page.resize(380, 160);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    app::SubWindowTitleBar* bar = page.titleBar();
    fake.windows->cursor = QPointF(1300, 120);
    bar->onDragStart();
    fake.windows->cursor = QPointF(1350, 90);
    bar->onDragUpdate();
    EXPECT_EQ(*hub.window(1)->frame, QRectF(150, 70, 400, 200));
    fake.windows->cursor = QPointF(0, 0); // an unreadable cursor skips the step
    bar->onDragUpdate();
    EXPECT_EQ(hub.window(1)->frame->topLeft(), QPointF(150, 70));
    bar->onDragEnd();

    auto shows = [this] {
        return std::count_if(hub.calls.begin(), hub.calls.end(), [](const auto& c) { return c.method == "showMainWindow"; });
    };
    // The name is a label on the bar but outside the drag area, so it shows that a double click is
    // not answered just anywhere on the bar.
    auto* name = bar->findChild<QLabel*>(QStringLiteral("subProductName"));
    ASSERT_TRUE(name);
    QTest::mouseDClick(name, Qt::LeftButton);
    EXPECT_EQ(shows(), 0) << "only the drag area answers a double click";
    QTest::mouseDClick(bar->dragArea(), Qt::LeftButton);
    EXPECT_EQ(shows(), 1);
}

// The report has to leave before the window goes, because closing ends the engine that sends it.
// Closing is therefore put off, and right after the call the message is in the log while the
// window is still open.
TEST_F(FloatWindowEngineTest, ExitReportsTheFrameThenClosesTheWindow)
{
    app::SubWindowPage page(1);
    page.titleBar()->exitFloatWindow();
    const auto close = std::find_if(hub.calls.begin(), hub.calls.end(), [](const auto& c) { return c.method == "onSubWindowClose"; });
    ASSERT_NE(close, hub.calls.end());
    // The fields are nested as in the position reports, and the numbers are the frame the fixture
    // gave the fake window.
    const ordered_json size = app::subwindowrecords::fromWire(close->arguments)["windowState"]["size"];
    EXPECT_EQ(size["width"], 400.0);
    EXPECT_EQ(size["height"], 200.0);
    EXPECT_FALSE(hub.window(1)->closed) << "100 ms later";
    EXPECT_TRUE(QTest::qWaitFor([this] { return hub.window(1)->closed; }, 1000));
}

TEST_F(FloatWindowEngineTest, OneNewRowIsHighlightedUntilSeen)
{
    auto& news = app::SubNewsMag::instance();
    // Seeded before the view is made, so both rows are there from the start and count as history,
    // with nothing highlighted.
    news.seedCacheNewestFirst({card("a"), card("b")});
    app::SubWindowNewsView view;
    EXPECT_TRUE(view.isHistoryRow(QStringLiteral("a")));
    EXPECT_FALSE(view.highlightedId());

    struct Step {
        const char* name;
        app::NewsModelPtr item;
        std::optional<QString> highlighted;
    };
    // The steps build on each other. n is new and lit; updating another row leaves it lit;
    // updating n itself puts it out. b was seen before, so adding it again lights nothing, and m
    // becomes the next one.
    for (const Step& s : {Step{"added unseen", card("n"), QStringLiteral("n")},
                          Step{"an update of another row keeps it", card("a", 2), QStringLiteral("n")},
                          Step{"an update of the newest", card("n", 2), std::nullopt},
                          Step{"a seen id added again", card("b"), std::nullopt},
                          Step{"another new", card("m"), QStringLiteral("m")}}) {
        // Action 2 takes the update path of the cache and any other value the add path, as this
        // test calls the cache directly and not through the channel.
        if (s.item->action == 2)
            news.updateInCache(s.item);
        else
            news.addToCache(s.item);
        EXPECT_EQ(view.highlightedId(), s.highlighted) << s.name;
    }
    EXPECT_FALSE(view.isHistoryRow(QStringLiteral("m")));
    // n lost its highlight steps ago and is history, while m, still lit, is not.
    EXPECT_TRUE(view.isHistoryRow(QStringLiteral("n")));
    auto noId = card(QString());
    // Without an id the source time stands in, written in UTC with milliseconds, so such rows can
    // still be told apart by their time.
    EXPECT_EQ(app::SubWindowNewsView::calcNewsId(*noId), QStringLiteral("2026-12-17T08:00:00.000Z"));
}

// The item is added after the page exists, which makes it the highlighted row. After the switch
// the cards appear in the new skin, and an item that had already come in must not look newly
// arrived again.
TEST_F(FloatWindowEngineTest, ASkinSwitchMakesEveryRowHistory)
{
    app::SubNewsMag::instance().seedCacheNewestFirst({card("a")});
    app::SubWindowPage page(1);
    page.resize(380, 160);
    app::SubNewsMag::instance().addToCache(card("n"));
    ASSERT_TRUE(page.newsView()->highlightedId());
    SkinMgr::setSkinIndex(1);
    EXPECT_FALSE(page.newsView()->highlightedId());
    EXPECT_TRUE(page.newsView()->isHistoryRow(QStringLiteral("n")));
}

// --- cards at the window's size ---

namespace {

// The kinds of card that carry a picture, with texts as long as the rows allow, and a plain one.
QList<app::NewsModelPtr> pictureCards()
{
    // The address is on the local machine, so no outside server is asked. Tests that need real
    // pixels install a loader first; the size tests do without one.
    const QString pic = QStringLiteral("http://127.0.0.1:9/p.png");
    auto withPicture = card("pc");
    withPicture->newsType = app::NewsType::eImageAndContenType;
    withPicture->picUrl = pic;
    auto article = card("ar");
    article->newsType = app::NewsType::eArticlType;
    article->picUrl = pic;
    article->tag = QStringLiteral("独家");
    article->title = QStringLiteral("美联储主席讲话前瞻：降息路径与资产负债表缩减节奏的再平衡");
    article->articl = QStringLiteral("市场普遍预期本次会议维持利率不变，但点阵图与经济预测或释放更多信号，黄金与美元走势分化。");
    auto image = card("im");
    image->newsType = app::NewsType::eImageType;
    image->advImageUrl = pic;
    auto group = card("gr");
    group->newsType = app::NewsType::eGroupArticlType;
    group->picUrl = pic;
    group->groupArticl = QStringLiteral("专题：美联储议息");
    group->articl = QStringLiteral("三大看点一文读懂");
    // Marked important as well, so the article layout is also covered with the VIP tag and short
    // texts.
    auto vipArticle = card("va", 1, 1);
    vipArticle->newsType = app::NewsType::eArticlType;
    vipArticle->picUrl = pic;
    vipArticle->tag = QStringLiteral("VIP");
    vipArticle->title = QStringLiteral("黄金短线急涨");
    vipArticle->articl = QStringLiteral("现货黄金日内涨超1%");
    auto remarkPictures = card("rp");
    // With no title, and the picture in a remark instead of picUrl, this card covers the layout in
    // which the picture comes from the remark list.
    remarkPictures->title.clear();
    app::RemarkModel pics;
    pics.eQuviozhuType = app::QuvioZhuType::eflashPis;
    pics.pics = {pic};
    remarkPictures->remarkList = QList<app::RemarkModel>{pics};
    // The tests use an item's index here to find its card in the view, so this order has to match
    // the order in which the list is seeded.
    return {withPicture, article, image, group, vipArticle, remarkPictures, card("tx")};
}

// A picture for every address: the float's thumbnails show what they draw, not their error look.
QByteArray picturePng()
{
    // 360 by 240 has the same 3:2 shape as a 180 by 120 thumbnail. The gradient makes a wrongly
    // cropped or stretched picture visible in the snapshots.
    QImage img(360, 240, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 360, 240);
    g.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    g.setColorAt(1, QColor(0xf5, 0xab, 0x22));
    p.fillRect(img.rect(), g);
    // Painting is ended before the image is encoded, so the saved bytes hold the finished
    // gradient.
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Calls done inside load() itself, with the same bytes whatever the address and with an empty
// second argument. Nothing is left running when a test ends.
class PictureLoader : public app::ImageBytesLoader {
public:
    void load(const QString&, QObject*, Done done) override { done(picturePng(), {}); }
};

// The view's cards made for its shown size, shown, laid out and within its scroll range.
bool cardsShown(app::SubWindowNewsView* view, int count)
{
    return QTest::qWaitFor([view, count] {
        const QList<QWidget*> cards = view->cards();
        if (cards.size() != count || !view->isSettled())
            return false;
        // A row's content is 24 narrower than the row. Until that holds for each card, the heights
        // still belong to some other width.
        const bool laidOut = std::all_of(cards.begin(), cards.end(), [](QWidget* c) {
            auto* row = c->findChild<app::NewsItem*>();
            return c->isVisible() && row && row->contentView()->width() == row->width() - 24;
        });
        // The scroll bar's maximum plus the viewport's height is the full content height. It must
        // reach the last card's bottom, or scrolling to a late card would stop short of it.
        return laidOut && view->verticalScrollBar()->maximum() + view->viewport()->height() >= cards.last()->geometry().bottom();
    }, 2000);
}

// Pixels of `w` that its ancestors cut away.
bool wholeInside(QWidget* w) { return w->visibleRegion().boundingRect() == w->rect(); }

} // namespace

// For a window of a given height, each card must fit whole into the space under the title bar once
// scrolled to, and pictures give way for that. Cards whose texts alone are too tall are the
// exception.
TEST_F(FloatWindowEngineTest, EveryCardIsWholeAtTheWindowsSize)
{
    const QList<app::NewsModelPtr> items = pictureCards();
    struct Height {
        const char* name;
        int height;
        bool partSizes;     // room for the pictures' own sizes
        QStringList tallText; // cards whose texts alone outgrow the room: they keep their pictures and scroll
    };
    // At 160 the group article is too tall by its text alone. At 240 the pictures may still be
    // smaller than their own size, and at 640 they must have it exactly.
    for (const Height& h : {Height{"default 160", int(app::SubWindowDefaultSize::height), false, {"gr"}},
                            Height{"240", 240, false, {}}, Height{"tall 640", 640, true, {}}}) {
        app::SubNewsMag::instance().seedCacheNewestFirst(items);
        app::SubWindowPage page(1);
        page.resize(app::SubWindowDefaultSize::width, h.height);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        app::SubWindowNewsView* view = page.newsView();
        ASSERT_TRUE(cardsShown(view, int(items.size())));
        const int room = view->viewport()->height();
        for (int i = 0; i < view->cards().size(); ++i) {
            QWidget* c = view->cards().at(i);
            const QString kind = items.at(i)->id;
            SCOPED_TRACE(std::string(h.name) + " card " + kind.toStdString());
            const bool tall = h.tallText.contains(kind);
            // Shrinking the picture could not make such a card fit, so it keeps scale 1.0 and the
            // user scrolls. The checks for being whole do not apply to it.
            if (tall) {
                EXPECT_GT(c->height(), room);
                EXPECT_EQ(view->pictureScaleOf(kind), 1.0);
                continue;
            }
            EXPECT_LE(c->height(), room) << "taller than the room under the title bar";
            // Brings the card's top to the top of the viewport. Widgets scrolled out of view have
            // a clipped visible region, so the checks below need this first.
            view->verticalScrollBar()->setValue(c->y());
            const QRect inView(c->mapTo(view->viewport(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(view->viewport()->rect().contains(inView)) << "bottom at " << inView.bottom() << " of " << room;
            for (QLabel* l : c->findChildren<QLabel*>()) {
                // Hidden and empty labels are left out: the first have no visible region and the
                // second nothing that could be cut.
                if (l->isVisible() && !l->text().isEmpty()) {
                    EXPECT_TRUE(wholeInside(l)) << "cut: " << l->objectName().toStdString() << " " << l->text().left(12).toStdString();
                }
            }
            if (auto* more = c->findChild<QWidget*>(QStringLiteral("articleMore"))) {
                EXPECT_TRUE(wholeInside(more)) << "查看更多 cut";
                EXPECT_GE(more->height(), 16);
            }
            // Two different widget classes draw pictures in the cards. Both are collected so that
            // one set of checks covers them.
            QList<QWidget*> pictures;
            for (auto* p : c->findChildren<app::ImageScalingWidget*>())
                pictures << p;
            for (auto* p : c->findChildren<app::MyCachedNetworkImage*>())
                pictures << p;
            for (QWidget* p : pictures) {
                EXPECT_TRUE(wholeInside(p)) << "picture cut " << p->visibleRegion().boundingRect().height() << " of " << p->height() ;
                // The full size depends on the kind of card: 90 by 55 for a group, 180 by 110 for
                // articles and 180 by 120 for the rest. It gives both the exact size in a tall
                // window and the aspect for smaller ones.
                const QSize own = kind == QLatin1String("gr")                                 ? QSize(90, 55)
                                  : (kind == QLatin1String("ar") || kind == QLatin1String("va")) ? QSize(180, 110)
                                                                                                : QSize(180, 120);
                if (h.partSizes) {
                    EXPECT_EQ(p->size(), own);
                } else {
                    EXPECT_LE(p->width(), own.width());
                    // A smaller picture keeps its aspect.
                    EXPECT_NEAR(p->width(), p->height() * double(own.width()) / own.height(), 1.0);
                }
            }
        }
        page.hide();
    }
}

// Follows one picture card through several heights in the same page, so the scale has to be worked
// out again on each resize and not just when the card is made.
TEST_F(FloatWindowEngineTest, AResizeFitsTheCardsToTheNewRoom)
{
    const QList<app::NewsModelPtr> items = pictureCards();
    app::SubNewsMag::instance().seedCacheNewestFirst(items);
    app::SubWindowPage page(1);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    app::SubWindowNewsView* view = page.newsView();
    const int image = int(std::find_if(items.begin(), items.end(), [](const auto& m) { return m->id == "im"; }) - items.begin());
    struct Step {
        const char* name;
        int height;
        bool ownSize;
    };
    // The third step must shrink the picture again after it had its full size. The last one, 620,
    // differs from 640 but still has room, so the full size must come back.
    for (const Step& step : {Step{"default", 160, false}, Step{"taller", 640, true}, Step{"back", 160, false},
                             Step{"a little lower still fits", 620, true}}) {
        SCOPED_TRACE(step.name);
        page.resize(app::SubWindowDefaultSize::width, step.height);
        ASSERT_TRUE(cardsShown(view, int(items.size())));
        QWidget* c = view->cards().at(image);
        auto* picture = c->findChild<app::MyCachedNetworkImage*>();
        ASSERT_TRUE(picture);
        EXPECT_LE(c->height(), view->viewport()->height());
        // Both sides are bools: the picture has exactly its own size where there is room, and any
        // other size where there is not. The scale checked below has to agree with that.
        EXPECT_EQ(picture->size() == QSize(180, 120), step.ownSize) << picture->width() << "x" << picture->height();
        EXPECT_EQ(view->pictureScaleOf(QStringLiteral("im")) == 1.0, step.ownSize);
    }
}

// --- gradients ---

TEST(SubWindowGradients, OpacityScalesTheCards)
{
    // Below 0.3 the factor stays at 0.74 and from there it rises evenly to 1.0. At 0.65, half way,
    // it is 0.74 + 0.26 / 2 = 0.87.
    for (const auto& [opacity, m] : {std::pair{0.2, 0.74}, std::pair{0.3, 0.74}, std::pair{0.65, 0.87}, std::pair{1.0, 1.0}})
        EXPECT_NEAR(grad::borderOpacityMultiplierFromBgOpacity(opacity), m, 1e-9) << opacity;
    // Just the alpha changes: 255 × 0.5 = 127.5, which rounds to 128, while the colour itself
    // stays.
    EXPECT_EQ(grad::applyOpacityFactor(QColor(10, 20, 30, 255), 0.5).alpha(), 128);
    EXPECT_EQ(grad::applyOpacityFactor(QColor(10, 20, 30, 255), 0.5).red(), 10);
    EXPECT_EQ(grad::pageBackground(true, 0.5).colors.first().alpha(), 128);

    // Both locked and important, and the locked style wins. The two cards after it show the other
    // outcomes.
    auto vipImportant = card("v", 1, 1);
    vipImportant->newsType = app::NewsType::eVpiLock;
    EXPECT_EQ(app::subWindowNewsCardStyleOf(*vipImportant), app::SubWindowNewsCardStyle::vip);
    EXPECT_EQ(app::subWindowNewsCardStyleOf(*card("i", 1, 1)), app::SubWindowNewsCardStyle::important);
    EXPECT_EQ(app::subWindowNewsCardStyleOf(*card("n")), app::SubWindowNewsCardStyle::normal);
}

TEST_F(FloatWindowEngineTest, TheHairlineShowsOnlyWhenNearlyTransparent)
{
    app::SubWindowPage page(1);
    for (const auto& [opacity, hairline] : {std::pair{0.05, true}, std::pair{0.06, false}, std::pair{0.0, true}}) {
        app::SubWindowAppearance::instance().setBackgroundOpacity(opacity);
        EXPECT_EQ(page.showsHairline(), hairline) << opacity;
    }
}

TEST(AloneOverlayMenuPlacement, FitsTheMenuIntoTheWindow)
{
    using M = app::AloneOverlayMenu;
    struct Row {
        const char* name;
        QSize overlay;
        QPoint requested;
        std::optional<int> height;
        QPoint at;
        int maxHeight;
    };
    // A margin of 8 is kept on all sides. In 160 the menu can be 160 - 16 = 144 high and must
    // start at 8; in 700, 30 + 480 still fits and it stays at 30. With no height given, three
    // entries of 48 and 16 of padding make 160. From 300, a width of 240 would pass the right
    // side, so x becomes 380 - 240 - 8 = 132.
    for (const Row& r : {Row{"a 160-high window", {380, 160}, {112, 30}, 480, {112, 8}, 144},
                         Row{"a 480-high window", {380, 480}, {112, 30}, 480, {112, 8}, 464},
                         Row{"room enough", {380, 700}, {112, 30}, 480, {112, 30}, 480},
                         Row{"off the left", {380, 700}, {-20, 30}, 480, {8, 30}, 480},
                         Row{"by its children", {380, 700}, {300, 30}, std::nullopt, {132, 30}, 3 * 48 + 16}}) {
        const auto p = M::calculatePosition(r.overlay, 240, r.requested, r.height, 3);
        EXPECT_EQ(p.topLeft, r.at) << r.name;
        EXPECT_EQ(p.maxHeight, r.maxHeight) << r.name;
    }
}

// Closing has two stages. isShown() turns false as soon as the fade starts, and isMenuShowing()
// when it is over. The exit callback runs after both, and the test reads the second flag inside
// it.
TEST(AloneOverlayMenuExit, LeavingTheWindowClosesTheMenuThenRunsItsExitOnce)
{
    QWidget window;
    window.resize(380, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int exits = 0;
    // Starts as true so that the later check fails if the callback did not set it.
    bool showingAtExit = true;
    app::AloneOverlayMenu::Extra extra;
    extra.menuHeight = 480;
    extra.onWindowExit = [&] {
        ++exits;
        showingAtExit = app::AloneOverlayMenu::isMenuShowing();
    };
    app::AloneOverlayMenu::show({new QLabel(QStringLiteral("x"))}, &window, QPoint(100, 30), 240, std::move(extra));
    ASSERT_TRUE(app::AloneOverlayMenu::isShown());
    // Sent to the window and not to the menu, because it is the window's edge the pointer crosses.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(app::AloneOverlayMenu::isShown()) << "closing";
    EXPECT_TRUE(app::AloneOverlayMenu::isMenuShowing()) << "until it has faded out";
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits == 1; }, 1000));
    EXPECT_FALSE(showingAtExit) << "the collapse check that follows is not held off by the fading menu";
    // Leaves time for a second call of the callback, which the count after it would show.
    PASS_TIMERS_OF(200);
    EXPECT_EQ(exits, 1);
}

// Escape goes to the widget with the keyboard focus, and that can be inside the menu or still in
// the window under it. The menu has to catch it on both paths.
TEST(AloneOverlayMenuKeys, EscapeClosesTheMenuFromAControlInItOrFromTheWindow)
{
    QWidget window;
    window.resize(380, 300);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 250, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keyboard focus takes effect in the active window, so setFocus() below depends on this.
    QApplication::setActiveWindow(&window);
    const struct {
        const char* name;
        bool focusInMenu;
    } rows[] = {{"a_control_in_the_menu", true}, {"the_window", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* inMenu = new QPushButton(QStringLiteral("in menu"));
        app::AloneOverlayMenu::show({inMenu}, &window, QPoint(300, 30), 180);
        ASSERT_TRUE(app::AloneOverlayMenu::isShown());
        // The two branches are pointers to different classes with no conversion between them.
        // Casting one to QWidget* gives the expression a type.
        QWidget* target = r.focusInMenu ? static_cast<QWidget*>(inMenu) : field;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(app::AloneOverlayMenu::isShown());
        // Waits for the fade to end so that the next round does not open its menu while this one
        // is still showing.
        QTRY_VERIFY(!app::AloneOverlayMenu::isMenuShowing());
    }
}

// Covers the look and the mouse handling in one run: the opening scale, the placement without a
// given height, the shadow, and a press next to the menu that does two things at once.
TEST(AloneOverlayMenuLook, GrowsFromItsCornerWithAShadowFitsOnScreenAndLetsTheOutsidePressThrough)
{
    QWidget window;
    window.resize(380, 300);
    // Placed at the lower left, clear of the menu, which ends up at the right. It tells whether an
    // outside press is swallowed or passed on.
    auto* below = new QPushButton(QStringLiteral("below"), &window);
    below->setGeometry(10, 250, 80, 30);
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Without a height, asked for near the right and bottom edges: moved back inside.
    QList<QWidget*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* row = new QLabel(QStringLiteral("entry %1").arg(i));
        row->setFixedHeight(48);
        rows << row;
    }
    // Asked for at 300, 200 with a width of 180, the menu would reach 480 across and 360 down in a
    // window of 380 by 300. It must be moved left and up until 8 remain at both sides.
    app::AloneOverlayMenu::show(rows, &window, QPoint(300, 200), 180);
    auto* menu = app::AloneOverlayMenu::current();
    ASSERT_TRUE(menu);
    // Read straight after show(), before the event loop has run, so the animation is still near
    // its start scale.
    EXPECT_LT(menu->currentScale(), 1.0);
    EXPECT_GE(menu->currentScale(), app::AloneOverlayMenu::kStartScale);
    const QRect box = menu->panel()->geometry();
    EXPECT_EQ(box.height(), 3 * 48 + 16) << "8 above and below the entries";
    EXPECT_LE(box.right(), window.width() - 8);
    EXPECT_LE(box.bottom(), window.height() - 8);
    // The pixel checks need the finished state, since a box still growing would have other edges
    // than the geometry read above.
    QTRY_COMPARE(menu->progress(), 1.0);
    EXPECT_DOUBLE_EQ(menu->currentScale(), 1.0);

    // The shadow below the box (black at 12 %, 2 down), no outline around it.
    const QImage shot = window.grab().toImage();
    // Three below the box's last row, inside the shadow. It is compared with a far corner, which
    // shows the plain window, so the test needs no fixed shade of grey.
    const QColor under = shot.pixelColor(box.center().x(), box.bottom() + 3);
    const QColor ground = shot.pixelColor(5, 5);
    EXPECT_LT(under.lightness(), ground.lightness()) << "a shadow under the box";
    // The topmost row of the box already has the pop-up colour. An outline would put its own
    // colour there.
    EXPECT_EQ(shot.pixelColor(box.center().x(), box.top()), app::SkinMgr::popUpColor()) << "no 1-px outline";

    // A press outside closes the menu and still reaches the button there.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 265));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(app::AloneOverlayMenu::isShown());
    QTRY_VERIFY(!app::AloneOverlayMenu::isMenuShowing());
}

// --- pictures ---

class FloatWindowSnapshots : public FloatWindowEngineTest {
protected:
    // Four cards that cover the three card styles: one important, one locked that is also marked
    // important, and two normal ones. The page test counts on there being four.
    void fill()
    {
        auto locked = card("vip", 1, 1);
        locked->newsType = app::NewsType::eVpiLock;
        locked->isVip = true;
        locked->vipTitle = QStringLiteral("VIP 专享快讯");
        app::SubNewsMag::instance().seedCacheNewestFirst({card("imp", 1, 1), locked, card("n1"), card("n2")});
    }
    // The extra 50 ms let the first layout and drawing finish before the grab. The page belongs to
    // the caller and stays shown afterwards, so its children can still be measured against the
    // image.
    QImage shoot(app::SubWindowPage& page, QSize size, const QString& name)
    {
        page.resize(size);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        return testkit::grabSnapshot(&page, name);
    }
};

TEST_F(FloatWindowSnapshots, PageInBothSkinsAtItsSizesAndOpacities)
{
    fill();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = skin ? QStringLiteral("dark") : QStringLiteral("light");
        struct Shot {
            const char* name;
            QSize size;
            double opacity;
            bool cardColor;
        };
        // Varies one thing at a time from the opaque 480 page: the height, the opacity in two
        // steps, and the card colours. Each result is taken in both skins under a name made from
        // the row and the skin.
        for (const Shot& shot : {Shot{"160", {380, 160}, 1.0, true}, Shot{"480", {380, 480}, 1.0, true},
                                 Shot{"480_half", {380, 480}, 0.5, true}, Shot{"480_clear", {380, 480}, 0.05, true},
                                 Shot{"480_nocards", {380, 480}, 1.0, false}}) {
            app::SubWindowAppearance::instance().setBackgroundOpacity(shot.opacity);
            app::SubWindowAppearance::instance().setCardColorMode(shot.cardColor);
            // Created after the appearance is set, so the page is drawn with these values from the
            // beginning, and anew for each shot.
            app::SubWindowPage page(1);
            const QImage img = shoot(page, shot.size, QStringLiteral("floatwindow_%1_%2").arg(QLatin1String(shot.name), s));
            // A grabbed image is in device pixels. Dividing by its ratio gives the logical size,
            // which must be the requested one; a larger result would mean the page refused to
            // shrink to it.
            EXPECT_EQ(img.size() / img.devicePixelRatio(), shot.size);
            ASSERT_TRUE(page.titleBar());
            EXPECT_EQ(page.titleBar()->height(), app::SubWindowTitleBar::kHeight);
            const int cards = int(page.newsView()->cards().size());
            EXPECT_EQ(cards, 4) << shot.name;
            // The product name reads on the bar.
            auto* name = page.titleBar()->findChild<QLabel*>(QStringLiteral("subProductName"));
            ASSERT_TRUE(name);
            EXPECT_EQ(name->text(), QStringLiteral("Quvio"));
            // The contrast is measured on the opaque pages alone, because a translucent bar
            // depends on whatever lies behind it.
            if (shot.opacity == 1.0) {
                const QRect bar(0, 0, shot.size.width(), app::SubWindowTitleBar::kHeight);
                EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&page, name), 3.0)) << shot.name << " " << s.toStdString();
                Q_UNUSED(bar)
            }
        }
    }
    app::SubWindowAppearance::instance().reset();
}

TEST_F(FloatWindowSnapshots, AHighlightedRowAndTheMenuInBothSkins)
{
    fill();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = skin ? QStringLiteral("dark") : QStringLiteral("light");
        app::SubWindowPage page(1);
        page.resize(380, 480);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Added after the page is built, which is what makes it the highlighted row. The id
        // contains the skin, so in the second round it is not one that is already in the list.
        app::SubNewsMag::instance().addToCache(card(QStringLiteral("new%1").arg(skin), 1, 1));
        EXPECT_TRUE(page.newsView()->highlightedId());
        QTest::qWait(150); // mid slide
        testkit::grabSnapshot(&page, QStringLiteral("floatwindow_highlight_%1").arg(s));

        // The small window limits the menu's height and the large one nearly holds it. Tying the
        // pin to the height covers both texts of the pin entry without doubling the pictures.
        for (const auto& [height, pinned] : {std::pair{160, false}, std::pair{480, true}}) {
            page.resize(380, height);
            QTest::qWait(30);
            // Set on the fake window before the menu opens, so that the pin entry can show the
            // window's current state.
            if (pinned)
                hub.window(1)->alwaysOnTop = true;
            page.titleBar()->showSettingsMenu();
            ASSERT_TRUE(app::AloneOverlayMenu::isShown());
            auto* menu = app::AloneOverlayMenu::current();
            QTRY_COMPARE(menu->progress(), 1.0); // opened
            const QImage img = testkit::grabSnapshot(&page, QStringLiteral("floatwindow_menu_%1_%2").arg(height).arg(s));
            EXPECT_EQ(menu->panel()->width(), app::SubWindowTitleBar::kMenuWidth);
            // The menu wants 480 and gets the window's height less 8 at the top and bottom: 144 in
            // the small window and 464 in the large one.
            EXPECT_EQ(menu->panel()->height(), std::min(480, height - 16));
            EXPECT_GE(menu->panel()->y(), 8);
            EXPECT_LE(menu->panel()->geometry().bottom(), height - 8);
            auto* pinText = menu->findChild<QLabel*>(QStringLiteral("subPinText"));
            ASSERT_TRUE(pinText);
            EXPECT_EQ(pinText->text(), pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶浮窗"));
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::popUpColor(), testkit::areaOf(&page, menu->panel())));
            // Removed without a fade so that the next menu opens over a clean page, and the pin is
            // taken back because the fake window is shared by the rounds.
            app::AloneOverlayMenu::removeImmediately();
            hub.window(1)->alwaysOnTop = false;
        }
    }
}

TEST_F(FloatWindowSnapshots, PictureCardsWholeAtTheDefaultSizeAndTallInBothSkins)
{
    // The cards use two ways of loading pictures, so both are replaced. With one alone, some
    // thumbnails would appear in their error look.
    app::ImageBytesLoader::install(std::make_unique<PictureLoader>());
    app::MyCachedNetworkImage::setLoader([](const QUrl&, QObject*, std::function<void(bool, QByteArray)> done) {
        done(true, picturePng());
    });
    const QList<app::NewsModelPtr> items = pictureCards();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = skin ? QStringLiteral("dark") : QStringLiteral("light");
        for (int height : {160, 480}) {
            app::SubNewsMag::instance().seedCacheNewestFirst(items);
            app::SubWindowPage page(1);
            page.resize(app::SubWindowDefaultSize::width, height);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            app::SubWindowNewsView* view = page.newsView();
            ASSERT_TRUE(cardsShown(view, int(items.size())));
            // At the default size one shot per kind, its card scrolled to the top; tall, the top.
            const QStringList kinds = height == 160 ? QStringList{"pc", "ar", "im", "va", "rp"} : QStringList{"pc"};
            for (const QString& kind : kinds) {
                const int i = int(std::find_if(items.begin(), items.end(), [&](const auto& m) { return m->id == kind; }) - items.begin());
                QWidget* c = view->cards().at(i);
                // Puts this card at the top of the view, so that the picture shows it whole and
                // the areas measured below lie inside the image.
                view->verticalScrollBar()->setValue(c->y());
                // A card without this image class passes at once. For the others the grab has to
                // wait until the picture is loaded, or it would show the placeholder.
                QTRY_VERIFY(c->findChildren<app::MyCachedNetworkImage*>().isEmpty()
                            || c->findChild<app::MyCachedNetworkImage*>()->state() == app::MyCachedNetworkImage::State::Loaded);
                const QImage img = testkit::grabSnapshot(&page, QStringLiteral("floatwindow_cards_%1_%2_%3").arg(kind).arg(height).arg(s));
                const QRect card = testkit::areaOf(&page, c);
                // QRect::bottom() is the last row inside the rectangle, so height - 1 is the
                // lowest a card may reach in the page.
                EXPECT_LE(card.bottom(), height - 1) << kind.toStdString();
                if (auto* more = c->findChild<QWidget*>(QStringLiteral("articleMore"))) {
                    EXPECT_LE(testkit::areaOf(&page, more).bottom(), height - 1);
                    EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&page, more), 2.0)) << kind.toStdString() << " " << s.toStdString();
                }
            }
        }
    }
    // Both loaders are global and would outlast the test, so they are cleared for whatever runs
    // after it.
    app::MyCachedNetworkImage::setLoader({});
    app::ImageBytesLoader::install(nullptr);
}
