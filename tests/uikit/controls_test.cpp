/*
 * Drives the popup, dialog, overlay, side panel, selection, image, star and banner widgets with
 * synthesized Qt events, then checks their geometry, callbacks and painted pixels. Pure placement
 * functions are tested from tables of rows without a window; the other popups and panels are
 * opened over a shown QWidget. Closing often finishes in the event loop, so tests hold a QPointer
 * and wait for it to clear. Skin index, image loader, clock, tracker sink and profile source are
 * process-wide, so tests that change them set them back at their end, or later tests would inherit
 * them.
 */
#include "uikit/boxshadow.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/basestate.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/sidepanels.h"
#include "uikit/widgets/popup.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/selection.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/statusviews.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"
#include "sim/simserver.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QTimer>
#include <QCheckBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <cmath>

using namespace app;
using corekit::NotifyKey;

namespace {

// ---- anchored popup ------------------------------------------------------------------

struct PopRow {
    const char* name;
    PopPosition position;
    QPoint topLeft;
};
// GoogleTest calls this to print the parameter of a failing case; without it a plain struct is
// dumped as raw bytes. It is found by argument-dependent lookup, so it has to stay in the
// namespace of the row type.
void PrintTo(const PopRow& r, std::ostream* os) { *os << r.name; }

class PopupGeometry : public ::testing::TestWithParam<PopRow> {};

TEST_P(PopupGeometry, SixPositionsAroundTheAnchor)
{
    const QRect r = Popup::getRect(QRect(100, 200, 40, 20), QSize(120, 60), GetParam().position);
    EXPECT_EQ(r.topLeft(), GetParam().topLeft);
    EXPECT_EQ(r.size(), QSize(120, 60));
}

// With the anchor's centre at (120, 210), top and bottom start at x = 120 - 120 / 2 = 60, and left
// and right at y = 210 - 60 / 2 = 180. bottomRight lines up the right edges: 140 - 120 = 20. The
// left row ends at x = 100 - 120 = -20, so a negative position is kept.
INSTANTIATE_TEST_SUITE_P(Anchor100x200, PopupGeometry,
                         ::testing::Values(PopRow{"top", PopPosition::top, {60, 140}}, PopRow{"bottom", PopPosition::bottom, {60, 220}},
                                           PopRow{"bottomLeft", PopPosition::bottomLeft, {100, 220}},
                                           PopRow{"bottomRight", PopPosition::bottomRight, {20, 220}},
                                           PopRow{"left", PopPosition::left, {-20, 180}}, PopRow{"right", PopPosition::right, {140, 180}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offsets move the placed rectangle; the anchor here is (100, 200) 40 x 20, so its centre
// is (120, 210) and its edges 100 / 140 / 200 / 220. Nothing is clamped.
struct OffsetRow {
    const char* name;
    PopPosition position;
    // The vertical offset comes first here, in the order Popup::show takes them, while
    // LayoutDelegate takes the horizontal one first. Both are doubles, so a swap would compile
    // silently and show only as wrong geometry.
    double offsetY, offsetX;
    QRectF expected;
};
void PrintTo(const OffsetRow& r, std::ostream* os) { *os << r.name; }

class PopupOffsets : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(PopupOffsets, MoveTheRectangleAfterPlacing)
{
    const OffsetRow& row = GetParam();
    const QRectF r = LayoutDelegate{QRectF(100, 200, 40, 20), row.position, row.offsetX, row.offsetY}.getRect(120, 60);
    EXPECT_EQ(r, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Anchor100x200, PopupOffsets,
    ::testing::Values(
        // top edge 5 below the anchor, centre 50 left of the anchor's centre (120 - 50 = 70).
        OffsetRow{"bottom", PopPosition::bottom, 5, -50, QRectF(10, 225, 120, 60)},
        // bottom edge 100 below the anchor's top (200 + 100 = 300).
        OffsetRow{"top", PopPosition::top, 100, 0, QRectF(60, 240, 120, 60)},
        // right edge 14.5 right of the anchor's (140 + 14.5).
        OffsetRow{"bottomAlignRight", PopPosition::bottomAlignRight, 0, 14.5, QRectF(34.5, 220, 120, 60)},
        OffsetRow{"bottomAlignLeft", PopPosition::bottomAlignLeft, 0, 0, QRectF(100, 220, 120, 60)},
        // far off the overlay: kept where the rule puts it.
        OffsetRow{"leftFarOff", PopPosition::left, 0, -5000, QRectF(-5020, 180, 120, 60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Popup, ShowAppliesTheOffsets)
{
    QWidget window;
    window.resize(400, 400);
    window.show();
    auto* anchor = new QLabel(QStringLiteral("a"), &window);
    anchor->setGeometry(100, 200, 40, 20);
    auto* content = new QLabel(QStringLiteral("content"));
    content->setFixedSize(120, 60);
    // Same numbers as the "bottom" offset row, but through a real popup: x = 120 - 60 - 50 = 10
    // and y = 220 + 5 = 225. This ties the argument order of show to the rule tested above.
    QPointer<Popup> popup = Popup::show(content, anchor, PopPosition::bottom, 5, -50);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->content()->geometry(), QRect(10, 225, 120, 60));
    // The test ends the popup itself: it is taken out first and deleted after, while the window
    // and anchor it was opened on still exist.
    popup->takeOut();
    delete popup;
}

TEST(Popup, AClickOnTheLayerClosesIt)
{
    QWidget window;
    window.resize(400, 400);
    window.show();
    auto* anchor = new QLabel(QStringLiteral("a"), &window);
    anchor->setGeometry(100, 200, 40, 20);
    QPointer<Popup> popup = Popup::show(new QLabel(QStringLiteral("content")), anchor, PopPosition::bottom);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->content()->geometry().top(), 220);
    // The click goes to the native window, not to a widget, so Qt's own hit testing picks the
    // receiver as it would for a user. (5, 5) lies well above the content, which starts at y =
    // 220.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // Closing may already have deleted the popup or only taken it out. The QPointer turns null on
    // deletion, so the check holds in both states and never touches a dead object.
    EXPECT_TRUE(!popup || !popup->isInserted());
}

// ---- popup panel ---------------------------------------------------------------------

struct PanelRow {
    const char* name;
    QSize panel;
    std::optional<QPointF> offset;
    QPoint expected;
};
void PrintTo(const PanelRow& c, std::ostream* os) { *os << c.name; }

class PanelPlacement : public ::testing::TestWithParam<PanelRow> {};

TEST_P(PanelPlacement, CentredAndClampedBelowTheWindowBar)
{
    const PanelRow& r = GetParam();
    EXPECT_EQ(CommonPopupPanel::placeCentred(QSize(1280, 720), r.panel, r.offset), r.expected);
}

// Centring gives x = (1280 - 414) / 2 = 433 and y = (720 - 300) / 2 = 210. An offset of -500 would
// give -67 and stops at 0. The 700 high panel would start at y = 10 and is pushed to 54, although
// its bottom then reaches 754, past the window: the upper limit wins.
INSTANTIATE_TEST_SUITE_P(Area1280x720, PanelPlacement,
                         ::testing::Values(PanelRow{"centred", {414, 300}, std::nullopt, {433, 210}},
                                           PanelRow{"offsetPastLeftEdge", {414, 300}, QPointF(-500, 0), {0, 210}},
                                           PanelRow{"tallStaysBelowBar", {414, 700}, std::nullopt, {433, 54}},
                                           PanelRow{"offsetUpStopsAt54", {414, 300}, QPointF(0, -400), {433, 54}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DragRow {
    const char* name;
    QPointF wanted;
    QPoint expected;
};
void PrintTo(const DragRow& c, std::ostream* os) { *os << c.name; }

class PanelDrag : public ::testing::TestWithParam<DragRow> {};

TEST_P(PanelDrag, StaysInsideTheWindow)
{
    EXPECT_EQ(CommonPopupPanel::clampDrag(GetParam().wanted, QSize(1280, 720), QSize(414, 300)), GetParam().expected);
}

// The allowed top-left corner runs from 0 to 1280 - 414 = 866 across and from 54 to 720 - 300 =
// 420 down. Each axis is limited on its own, so x = 1000 becomes 866 while y = 100 is left alone.
INSTANTIATE_TEST_SUITE_P(Area1280x720, PanelDrag,
                         ::testing::Values(DragRow{"aboveBar", {100, 10}, {100, 54}}, DragRow{"pastLeft", {-50, 100}, {0, 100}},
                                           DragRow{"pastRight", {1000, 100}, {866, 100}}, DragRow{"pastBottom", {100, 600}, {100, 420}},
                                           DragRow{"inside", {200, 300}, {200, 300}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PopupPanel, OpensCentredDragsWithClampAndAllCloseOnRequest)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    int closed = 0;
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("设置");
    o.fWidth = 414;
    auto* body = new QLabel(QStringLiteral("body"));
    body->setFixedHeight(200);
    QPointer<CommonPopupPanel> a = CommonPopupPanel::push(&window, body, o, [&] { ++closed; });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->panelRect().x(), 433);
    EXPECT_EQ(a->panelRect().width(), 414);
    // The panel is grabbed 10 pixels in from its corner, and that distance is kept while dragging.
    // Moving the pointer to (10, 0) therefore asks for the corner (0, -10), which the clamp turns
    // into (0, 54).
    a->dragStart(a->panelRect().topLeft() + QPoint(10, 10));
    a->dragUpdate(QPoint(10, 0));
    EXPECT_EQ(a->panelRect().topLeft(), QPoint(0, 54));
    a->dragEnd();
    testkit::saveSnapshot(&window, QStringLiteral("popup_panel"));

    QPointer<CommonPopupPanel> b = CommonPopupPanel::push(&window, new QLabel(QStringLiteral("b")), o, [&] { ++closed; });
    // Counted with both panels open, because each holds one subscription to the close-all key. The
    // difference of 2 after the post shows that both were dropped during the post itself, before
    // any event loop turn, whatever other observers the shared centre has.
    const int before = corekit::NotifyCenter::instance().observerCount(NotifyKey::ON_CLOSE_ALL_PANEL);
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_CLOSE_ALL_PANEL);
    EXPECT_TRUE(!a || !a->isInserted());
    EXPECT_TRUE(!b || !b->isInserted());
    EXPECT_EQ(corekit::NotifyCenter::instance().observerCount(NotifyKey::ON_CLOSE_ALL_PANEL), before - 2);
    // The panels leave the overlay at once but are deleted later by the event loop, so the close
    // callbacks are counted only after both pointers have cleared. The second post then has to
    // find no one to close: the count stays at 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a && !b; }, 2000));
    EXPECT_EQ(closed, 2);
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_CLOSE_ALL_PANEL);
    EXPECT_EQ(closed, 2);
}

TEST(PopupPanel, NotDismissibleIgnoresTapsBesideIt)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    CommonPopupPanel::Options o;
    // Turning this off blocks only the tap on the area around the panel. The close button, looked
    // up by its object name, still has to work, or the user would have no way out.
    o.isDimissible = false;
    QPointer<CommonPopupPanel> p = CommonPopupPanel::push(&window, new QLabel(QStringLiteral("x")), o);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 700));
    EXPECT_TRUE(p->isInserted());
    auto* close = p->findChild<QWidget*>(QStringLiteral("panelClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_TRUE(!p || !p->isInserted());
}

// The panel on a page of its own colour (white in the light skin): its shadow gives it the
// edge; the blur is painted inside the panel's widget, on every side.
class PopupPanelShadow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SkinMgr::setSkinIndex(GetParam()); }
    // The skin index is global, so it goes back to 0 even when an assertion ends the test body
    // early; tests that assume the light skin run in the same process.
    void TearDown() override { SkinMgr::setSkinIndex(0); }
};

TEST_P(PopupPanelShadow, EdgesAPageOfThePanelsColourAndIsBlurredOnce)
{
    QWidget window;
    window.resize(900, 600);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::popUpColor());
    window.setPalette(pal);
    window.show();
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("设置");
    o.fWidth = 414;
    auto* body = new QLabel(QStringLiteral("body"));
    body->setFixedHeight(200);
    QPointer<CommonPopupPanel> panel = CommonPopupPanel::push(&window, body, o);
    ASSERT_TRUE(panel);
    const QRect box = panel->panelRect();
    EXPECT_EQ(box.width(), 414);
    const QImage shot(testkit::saveSnapshot(&window, QStringLiteral("popup_panel_shadow_") + (GetParam() ? "dark" : "light")));
    const QColor page = shot.pixelColor(5, 590);
    // Guards the comparisons below. The sample at (5, 590) is far from the panel, which starts at
    // x = (900 - 414) / 2 = 243; were the page not in the panel's colour here, a difference at the
    // edge would prove nothing about the shadow.
    ASSERT_EQ(page, SkinMgr::popUpColor());
    const int cx = box.center().x(), cy = box.center().y();
    struct Edge { const char* side; QPoint outside; };
    // QRect::right() and bottom() name the last pixel inside, so adding 1 gives the first one
    // outside. With left = 243 and width 414, right() is 656 and the sample is taken at 657; on
    // the left and top the first outside pixel is at minus 1.
    const QList<Edge> edges{{"left", {box.left() - 1, cy}}, {"right", {box.right() + 1, cy}},
                            {"top", {cx, box.top() - 1}}, {"bottom", {cx, box.bottom() + 1}}};
    for (const Edge& e : edges) {
        const QColor c = shot.pixelColor(e.outside);
        // onSurfaceLow is black in the light skin, white in the dark one.
        if (SkinMgr::isDark())
            EXPECT_GT(c.lightness(), page.lightness()) << e.side;
        else
            EXPECT_LT(c.lightness(), page.lightness()) << e.side;
    }
    EXPECT_EQ(shot.pixelColor(box.left() - 12, cy), page) << "the blur ends a few pixels out";

    // A drag repaints from the shadow already blurred.
    const int blurred = boxShadowRenders();
    panel->dragStart(box.topLeft() + QPoint(10, 10));
    panel->dragUpdate(box.topLeft() + QPoint(70, 40));
    panel->dragEnd();
    EXPECT_EQ(panel->panelRect().topLeft(), box.topLeft() + QPoint(60, 30));
    (void)window.grab();
    EXPECT_EQ(boxShadowRenders(), blurred);
    panel->hidePanel();
}

INSTANTIATE_TEST_SUITE_P(Skins, PopupPanelShadow, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

// ---- resizable row -------------------------------------------------------------------

TEST(ResizablePanelRow, LeftWidthStaysWithin440And600)
{
    int builds = 0;
    // Both sides share one builder, so the expected count is 2, one call for each panel. The count
    // is checked again after every kind of change because a rebuilt panel would lose whatever
    // state its widgets hold.
    auto builder = [&](int) { ++builds; return new QWidget; };
    ResizablePanelRow row(builder, builder);
    row.resize(1200, 400);
    EXPECT_EQ(row.leftWidth(), 440);
    EXPECT_EQ(builds, 2);
    row.dragBy(-500);
    EXPECT_EQ(row.leftWidth(), 440);
    // The drag starts from the clamped width and not from the sum of all movements. Had the
    // earlier -500 been remembered, the width would be 440 - 500 + 500 = 440; instead it is 440 +
    // 500 = 940, cut to 600. The right panel begins at 606, which leaves 6 pixels for the divider.
    row.dragBy(500);
    EXPECT_EQ(row.leftWidth(), 600);
    EXPECT_EQ(row.rightPanel()->geometry().left(), 606);
    EXPECT_EQ(builds, 2); // width changes never rebuild the panels
    // Again the excess of the previous drag is forgotten: 600 - 30 = 570, with no dead zone to
    // drag back through first.
    row.dragBy(-30);
    EXPECT_EQ(row.leftWidth(), 570);

    // Full screen keeps both panels (and what they hold); the left one only leaves the stage.
    QWidget* left = row.leftPanel();
    row.setFullscreen(true);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(row.leftPanel(), left);
    // The row itself is never shown, so isVisible() would be false for each child in both modes.
    // isVisibleTo asks whether the child would appear if the row did, which is what full screen
    // changes.
    EXPECT_FALSE(row.leftPanel()->isVisibleTo(&row));
    EXPECT_FALSE(row.divider()->isVisibleTo(&row));
    EXPECT_EQ(row.rightPanel()->geometry(), QRect(0, 0, 1200, 400));
    row.setFullscreen(false);
    EXPECT_TRUE(row.leftPanel()->isVisibleTo(&row));
    // Leaving full screen brings back the dragged width, not the initial 440, and the right panel
    // starts at 570 + 6 = 576 again.
    EXPECT_EQ(row.leftPanel()->width(), 570);
    EXPECT_EQ(row.rightPanel()->geometry().left(), 576);
}

// ---- dialogs -------------------------------------------------------------------------

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage is set up before a dialog can write to it. Rows that expect no stored value
        // depend on starting without one: a false left by an earlier row would make them fail.
        corekit::LocalStorageUtil::init(dirs.supportDir());
        window.resize(1000, 700);
        window.show();
        postsId = corekit::NotifyCenter::instance().addObserver(NotifyKey::askEachClose, [this](const QVariant&) { ++posts; });
    }
    // The observer captures this, while the notification centre is a singleton that outlives the
    // fixture. Left registered, it would count into a destroyed object at the next post.
    void TearDown() override { corekit::NotifyCenter::instance().removeCallback(postsId); }
    // Declared before the window and so destroyed after it: the directories are still there while
    // the window and its children go.
    testkit::ScopedTestDirs dirs;
    QWidget window;
    int posts = 0;
    int postsId = 0;
};

// One user action on the dialog each. tickLabel calls the label's handler directly, while tickBox
// sends a real click to the box; the two have to lead to the same state.
enum class Step { tickBox, tickLabel, confirm, cancel, outside, escape };

struct RememberRow {
    const char* name;
    std::vector<Step> steps;
    ConfirmDialogWithRememberResult expected;
    // True when the row must leave false under the ask-on-close key and cause exactly one
    // askEachClose notification. When it is false, neither may happen.
    bool writesAskFalse;
};
void PrintTo(const RememberRow& c, std::ostream* os) { *os << c.name; }

// DialogTest already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class RememberDialog : public DialogTest, public ::testing::WithParamInterface<RememberRow> {};

// Plays the row's steps on a fresh dialog and requires exactly one result. Both buttons count as
// decisions here, since one minimises and the other quits, so a ticked cancel is stored just like
// a ticked confirm. Leaving by Escape or by a click outside decides nothing: the tick is discarded
// and reported as false.
TEST_P(RememberDialog, StoresOnlyADecisionMadeWithTheBoxTicked)
{
    const RememberRow& r = GetParam();
    std::optional<ConfirmDialogWithRememberResult> got;
    int calls = 0;
    OverlayDialog* d = DialogUtils::showConfirmDialogWithRemember(QStringLiteral("最小化到托盘"), QStringLiteral("要关闭Quvio吗?"), &window,
                                                                  [&](auto res) { got = res; ++calls; });
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->remember()); // unticked at every opening
    for (Step s : r.steps) {
        switch (s) {
        case Step::tickBox: QTest::mouseClick(d->rememberBox(), Qt::LeftButton, {}, d->rememberBox()->rect().center()); break;
        case Step::tickLabel: d->tapRememberLabel(); break;
        case Step::confirm: d->button(QStringLiteral("最小化到托盘"))->click(); break;
        case Step::cancel: d->button(QStringLiteral("关闭程序"))->click(); break;
        case Step::outside: QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); break;
        case Step::escape: QTest::keyClick(d, Qt::Key_Escape); break;
        }
    }
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, r.expected);
    // getData gives null for a key with no value, which separates "nothing was written" from a
    // stored false. A check for falsehood alone would mix the two up.
    const ordered_json stored = corekit::LocalStorageUtil::getData(QStringLiteral("exit_ask_each_close_enabled"));
    if (r.writesAskFalse) {
        EXPECT_EQ(stored, ordered_json(false));
        EXPECT_EQ(posts, 1);
    } else {
        EXPECT_TRUE(stored.is_null()) << stored.dump();
        EXPECT_EQ(posts, 0);
    }
}

// For example, tickThenOutside ticks the box and clicks at (5, 5): the result is dismiss with
// remember false, the key stays null and posts stays 0. tickUntickConfirm shows that the state of
// the box at the moment of the decision counts, not whether it was ever ticked.
INSTANTIATE_TEST_SUITE_P(
    Cases, RememberDialog,
    ::testing::Values(RememberRow{"tickThenConfirm", {Step::tickBox, Step::confirm}, {DialogResult::confirm, true}, true},
                      RememberRow{"tickThenCancel", {Step::tickBox, Step::cancel}, {DialogResult::cancel, true}, true},
                      RememberRow{"labelThenConfirm", {Step::tickLabel, Step::confirm}, {DialogResult::confirm, true}, true},
                      RememberRow{"tickThenOutside", {Step::tickBox, Step::outside}, {DialogResult::dismiss, false}, false},
                      RememberRow{"tickThenEscape", {Step::tickBox, Step::escape}, {DialogResult::dismiss, false}, false},
                      RememberRow{"tickUntickConfirm", {Step::tickBox, Step::tickBox, Step::confirm}, {DialogResult::confirm, false}, false},
                      RememberRow{"plainConfirm", {Step::confirm}, {DialogResult::confirm, false}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ConfirmDialogBarrierRules)
{
    std::vector<std::optional<DialogResult>> results;
    DialogUtils::ConfirmOptions locked;
    // With a locked barrier, neither the click outside nor Escape may produce a result or remove
    // the dialog. The cancel button then delivers the first entry, which shows that the ignored
    // attempts left nothing queued.
    locked.barrierDismissible = false;
    OverlayDialog* d = DialogUtils::showConfirmDialog(QStringLiteral("确定删除?"), &window, QStringLiteral("提示"), locked,
                                                      [&](auto r) { results.push_back(r); });
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(d->isInserted());
    d->button(QStringLiteral("取消"))->click();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], DialogResult::cancel);

    // Left otherwise at its defaults, so the same click at (5, 5) that was ignored above now
    // closes the dialog and reports dismiss.
    DialogUtils::ConfirmOptions open;
    open.dialogWidth = 414;
    d = DialogUtils::showConfirmDialog(QString(QStringLiteral("很长的说明文字")).repeated(20), &window, QStringLiteral("提示"), open,
                                       [&](auto r) { results.push_back(r); });
    // The text is repeated 20 times to be wider than one line, so the label has to wrap to stay
    // within 414. The index picks the second label found in the card; a label added ahead of it
    // would shift the check to another one.
    EXPECT_LE(d->card()->findChildren<QLabel*>().at(1)->width(), 414);
    testkit::saveSnapshot(&window, QStringLiteral("dialog_confirm_light"));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], DialogResult::dismiss);
    EXPECT_EQ(toString(DialogResult::dismiss), QStringLiteral("DialogResult.dismiss"));
}

TEST_F(DialogTest, DialogDestroyedWithoutAnActionCompletesWithNothing)
{
    int calls = 0;
    // Preset to a real result, so that an empty value at the end can only have come from the
    // callback. The callback runs inside the delete: the count is checked with no event loop turn
    // between.
    std::optional<DialogResult> got = DialogResult::confirm;
    OverlayDialog* d = DialogUtils::showConfirmDialog(QStringLiteral("m"), &window, QStringLiteral("t"), {}, [&](auto r) { got = r; ++calls; });
    delete d;
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got.has_value());
}

TEST_F(DialogTest, AContentDialogClosesOnEscapeAndATapOutsideButNotOnATapOnItsContent)
{
    enum class Act { tapContent, tapOutside, escapeInContent };
    const struct {
        const char* name;
        Act act;
        bool closes;
    } rows[] = {{"tap on the content", Act::tapContent, false},
                {"tap outside", Act::tapOutside, true},
                {"Escape while the content has the keys", Act::escapeInContent, true}};
    for (const auto& r : rows) {
        int done = 0;
        auto* content = new QLabel(QStringLiteral("卡片"));
        content->setFixedSize(300, 200);
        // A new dialog for each row, so that one row's outcome cannot affect the next. The tap on
        // the content lands at (150, 100), the middle of its 300 x 200; the Escape row sends the
        // key to the content itself, from where it has to reach the dialog.
        QPointer<OverlayDialog> d = DialogUtils::showContentDialog(&window, content, QColor(0, 0, 0, 153), [&] { ++done; });
        ASSERT_TRUE(d) << r.name;
        QTest::qWait(10);
        switch (r.act) {
        case Act::tapContent:
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, content->mapTo(&window, QPoint(150, 100)));
            break;
        case Act::tapOutside: QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); break;
        case Act::escapeInContent: QTest::keyClick(content, Qt::Key_Escape); break;
        }
        // Deletion after a close is left to the event loop. Without this short wait d could still
        // be set although the dialog had already accepted the close.
        QTest::qWait(10);
        EXPECT_EQ(d.isNull(), r.closes) << r.name;
        EXPECT_EQ(done, r.closes ? 1 : 0) << r.name;
        // Only the row that taps the content leaves a dialog behind. It has to go while done,
        // which its callback refers to, still exists; in the other rows the pointer is null and
        // the delete does nothing.
        delete d.data();
    }
}

// A panel slid in over a dialog and closed again (a comment written in it) leaves the keys
// with the dialog: Escape then closes the dialog instead of going nowhere, and the next tap
// on the window is not spent on a barrier the user thought was gone.
TEST_F(DialogTest, EscapeReachesADialogAgainOnceAPanelOverItHasClosed)
{
    // Qt gives a widget keyboard focus only in the active window, so without this the hasFocus()
    // wait below could not succeed.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* search = new QLineEdit(&window); // the window's own content takes keys too
    search->setGeometry(10, 10, 200, 30);
    search->show();
    int done = 0;
    auto* content = new QLabel(QStringLiteral("卡片"));
    content->setFixedSize(300, 200);
    QPointer<OverlayDialog> d = DialogUtils::showContentDialog(&window, content, QColor(0, 0, 0, 153), [&] { ++done; });
    ASSERT_TRUE(d);
    auto* input = new QLineEdit;
    QPointer<RightSlidePopupPanel> panel = RightSlidePopupPanel::push(&window, input, nullptr, 414);
    ASSERT_TRUE(panel);
    // Moves the keys into the panel first, so that closing it destroys the widget holding the
    // focus. This is the situation in which the focus needs a new owner, and the line edit in the
    // window would be a wrong one.
    input->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 2000));
    panel->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 2000));
    // A real key press goes to whichever widget has the focus, so the test asks for it instead of
    // addressing the dialog. Sending Escape straight to the dialog would pass even if the focus
    // had been lost. The window stands in when nothing has it.
    QWidget* keys = QApplication::focusWidget();
    QTest::keyClick(keys ? keys : &window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 500));
    EXPECT_EQ(done, 1);
    delete d.data();
    delete search;
}

TEST_F(DialogTest, AnEntryInsertedLaterStaysAboveOneInsertedEarlierWhenContentArrives)
{
    QPointer<OverlayDialog> below = DialogUtils::showContentDialog(&window, new QLabel(QStringLiteral("下层")), QColor(0, 0, 0, 153));
    QTest::qWait(10);
    std::optional<DialogResult> got;
    QPointer<OverlayDialog> above = DialogUtils::showConfirmDialog(QStringLiteral("m"), &window, QStringLiteral("t"), {},
                                                                   [&](auto r) { got = r; });
    auto* content = new QWidget(&window); // the window's own content, added while both are up
    content->setGeometry(window.rect());
    content->show();
    QTest::qWait(20);
    // For sibling widgets the order of children() is the stacking order, last on top. The content
    // was created last and would cover both dialogs unless the overlay put its entries back above
    // it; the expected order is content, below, above.
    const QObjectList order = window.children();
    EXPECT_LT(order.indexOf(content), order.indexOf(below.data()));
    EXPECT_LT(order.indexOf(below.data()), order.indexOf(above.data()));
    QAbstractButton* confirm = above->button(QStringLiteral("确定"));
    const QPoint at = confirm->mapTo(&window, confirm->rect().center());
    // Checks by hit testing what the order only implies: the topmost widget at the button's centre
    // is the button. The click then travels through the native window and has to find it the same
    // way.
    EXPECT_EQ(window.childAt(at), confirm);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::qWait(10);
    EXPECT_EQ(got, DialogResult::confirm);
    EXPECT_TRUE(below) << "the lower dialog stays";
    delete below.data();
    delete content;
}

// ---- state base ----------------------------------------------------------------------

TEST(BaseState, DropsEverySubscriptionWhenDestroyed)
{
    // A centre of its own rather than the singleton, so observer counts start at 0. It is declared
    // outside the block and outlives the state, whose destructor has to unsubscribe from it.
    corekit::NotifyCenter center;
    int calls = 0;
    {
        BaseState state(center);
        state.addNotify(NotifyKey::strLoginSucces, [&](const QVariant&) { ++calls; });
        // The same key may be subscribed twice; both callbacks are kept, giving three ids in all.
        // One post of the login key therefore makes two calls, and the resize observer stays
        // silent.
        state.addNotify(NotifyKey::strLoginSucces, [&](const QVariant&) { ++calls; });
        state.addNotify(NotifyKey::strOnWinResized, [&](const QVariant&) { ++calls; });
        EXPECT_EQ(state.notifyIds().size(), 3u);
        center.postNotification(NotifyKey::strLoginSucces);
        EXPECT_EQ(calls, 2);
    }
    center.postNotification(NotifyKey::strLoginSucces);
    center.postNotification(NotifyKey::strOnWinResized);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(NotifyKey::strLoginSucces), 0);
    EXPECT_EQ(center.observerCount(NotifyKey::strOnWinResized), 0);
}

// ---- selection, images, tracker ------------------------------------------------------

// Each change of look (selecting, deselecting, the pointer coming or going) moves the box's
// fill and border from the old look to the new one over 200 ms.
TEST(SelectableItem, BoxMovesBetweenLooksOver200ms)
{
    // In Qt 6 the enter handler takes a QEnterEvent with positions, and QWidget casts an event of
    // type Enter to that class. A plain QEvent is enough only for Leave.
    const auto send = [](SelectableItem& item, QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&item, &e);
        } else {
            QEvent e(QEvent::Leave);
            QCoreApplication::sendEvent(&item, &e);
        }
    };
    struct Case {
        const char* what;
        bool selected, hovered; // before the change
        std::function<void(SelectableItem&)> change;
    };
    const QList<Case> cases{
        {"selecting", false, false, [](SelectableItem& i) { i.setSelected(true); }},
        {"deselecting", true, false, [](SelectableItem& i) { i.setSelected(false); }},
        {"pointer enters", false, false, [&](SelectableItem& i) { send(i, QEvent::Enter); }},
        {"pointer leaves", false, true, [&](SelectableItem& i) { send(i, QEvent::Leave); }},
    };
    // Allows a difference of 2 in each channel, since interpolation, the integer halves computed
    // by mid and painting with alpha may each round differently.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2 &&
               std::abs(a.alpha() - b.alpha()) <= 2;
    };
    const auto mid = [](const QColor& a, const QColor& b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2, (a.alpha() + b.alpha()) / 2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectableItem item(QStringLiteral("选项"), c.selected, [](bool) {});
        item.resize(200, 45);
        // For the leave case the pointer is brought in and the resulting animation run to its end.
        // Otherwise the item would still be on its way to the hover look when it is told to leave,
        // and the starting colours would not be the ones compared with.
        if (c.hovered) {
            send(item, QEvent::Enter);
            item.lookAnimation()->setCurrentTime(SelectableItem::kLookMs);
        }
        // fillColor and borderColor give the look the item is heading for and switch as soon as
        // the state changes; shownFill and shownBorder give what is painted now. Reading the first
        // pair before and after the change yields both ends of the animation.
        const QColor fromFill = item.fillColor(), fromBorder = item.borderColor();
        c.change(item);
        const QColor toFill = item.fillColor(), toBorder = item.borderColor();
        // If both looks were equal, every comparison below would pass without any animation taking
        // place.
        ASSERT_FALSE(fromFill == toFill && fromBorder == toBorder) << "the case changes the look";
        QVariantAnimation* look = item.lookAnimation();
        ASSERT_EQ(look->state(), QAbstractAnimation::Running);

        // Time is set by hand instead of waited for, so the samples at 0, 100 and 200 ms are
        // exact. At 0 the item has to look as before, which rules out a jump to the new look on
        // the first frame.
        look->setCurrentTime(0);
        EXPECT_EQ(item.shownFill(), fromFill);
        EXPECT_EQ(item.shownBorder(), fromBorder);
        EXPECT_TRUE(near(item.grab().toImage().pixelColor(40, 4), fromFill)) << "painted as it was";

        look->setCurrentTime(100);
        EXPECT_TRUE(near(item.shownFill(), mid(fromFill, toFill)));
        EXPECT_TRUE(near(item.shownBorder(), mid(fromBorder, toBorder)));
        EXPECT_TRUE(near(item.grab().toImage().pixelColor(40, 4), mid(fromFill, toFill))) << "painted half way";

        // An animation stops by itself on reaching its full duration, so Stopped here means that
        // it lasts no longer than 200 ms. Together with the half-way colours at 100 ms this pins
        // down the length.
        look->setCurrentTime(200);
        EXPECT_EQ(look->state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(item.shownFill(), toFill);
        EXPECT_EQ(item.shownBorder(), toBorder);
        EXPECT_TRUE(near(item.grab().toImage().pixelColor(40, 4), toFill));
    }
}

TEST(SelectableItem, DebounceReportsOneChangeIn300ms)
{
    for (bool debounce : {true, false}) {
        std::vector<bool> changes;
        SelectableItem item(QStringLiteral("选项"), false, [&](bool v) { changes.push_back(v); }, debounce);
        item.resize(200, 45);
        QTest::mouseClick(&item, Qt::LeftButton);
        QTest::mouseClick(&item, Qt::LeftButton);
        // Two clicks in quick succession give one report with debounce and two without. Both of
        // the latter are true: a click asks for the opposite of the current selection, and the
        // item stays unselected until its owner calls setSelected.
        EXPECT_EQ(changes, (debounce ? std::vector<bool>{true} : std::vector<bool>{true, true}));
    }
    SelectableItem custom(QStringLiteral("x"), true, [](bool) {}, false, QStringLiteral("assets/svg/copy.svg"));
    EXPECT_EQ(custom.iconAsset(), QStringLiteral("assets/svg/copy.svg"));
    // The last argument turns on the radio look, which takes precedence over a custom icon: the
    // same asset path is passed as above, yet the radio asset is used.
    SelectableItem radio(QStringLiteral("x"), true, [](bool) {}, false, QStringLiteral("assets/svg/copy.svg"), true);
    EXPECT_EQ(radio.iconAsset(), QStringLiteral("assets/svg/checkbox03.svg"));
}

TEST(MyCachedNetworkImage, LoaderFailureShowsTheErrorImageAndCallsBack)
{
    // Replaces the network with a local answer chosen by the path's ending: .png yields a small
    // red picture, anything else a failure with no bytes. The zero timer answers in a later event
    // loop turn, so Loading can be observed, and passing ctx drops the answer if that object is
    // gone by then.
    MyCachedNetworkImage::setLoader([](const QUrl& url, QObject* ctx, auto done) {
        QTimer::singleShot(0, ctx, [done, ok = url.path().endsWith(".png")] {
            QImage img(4, 4, QImage::Format_ARGB32);
            img.fill(Qt::red);
            QByteArray bytes;
            QBuffer buf(&bytes);
            img.save(&buf, "PNG");
            done(ok, ok ? bytes : QByteArray());
        });
    });
    int errors = 0;
    NetworkImageOptions o;
    o.errorCallback = [&] { ++errors; };
    MyCachedNetworkImage empty(QString(), o);
    // An empty address is an error straight from the constructor, with no request. It does not run
    // the callback: all three images share the counter, and it ends at 1 for the failed .jpg
    // alone.
    EXPECT_EQ(empty.state(), MyCachedNetworkImage::State::Error);
    MyCachedNetworkImage bad(QStringLiteral("http://127.0.0.1:9/a.jpg"), o);
    MyCachedNetworkImage good(QStringLiteral("http://127.0.0.1:9/a.png"), o);
    EXPECT_EQ(bad.state(), MyCachedNetworkImage::State::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bad.state() != MyCachedNetworkImage::State::Loading && good.state() != MyCachedNetworkImage::State::Loading; }, 3000));
    EXPECT_EQ(bad.state(), MyCachedNetworkImage::State::Error);
    EXPECT_EQ(good.state(), MyCachedNetworkImage::State::Loaded);
    EXPECT_EQ(errors, 1);
    SkinMgr::setSkinIndex(1);
    // The placeholder is chosen from the skin at the time of asking. The image was built under
    // skin 0 and still names the dark asset after the switch.
    EXPECT_EQ(bad.errorAsset(), QStringLiteral("assets/image/dark_default.png"));
    SkinMgr::setSkinIndex(0);
    // An empty function brings back the default loader, which the following test depends on.
    MyCachedNetworkImage::setLoader({});
}

// The default loader against the simulator: the feed's thumbnails live under a "/mini"
// address and come typed application/octet-stream, as the file service sends them.
TEST(MyCachedNetworkImage, TheDefaultLoaderShowsThePicturesTheFileServiceSends)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    struct Row {
        const char* name;
        QString path;
        MyCachedNetworkImage::State state;
    };
    const Row rows[] = {
        {"thumbnail", QStringLiteral("/files/flash/pic2.png/mini"), MyCachedNetworkImage::State::Loaded},
        {"full_size", QStringLiteral("/files/flash/pic2.png"), MyCachedNetworkImage::State::Loaded},
        {"headline", QStringLiteral("/files/headlines/web-2.png"), MyCachedNetworkImage::State::Loaded},
        {"missing", QStringLiteral("/files/flash/none.png/mini"), MyCachedNetworkImage::State::Error},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int errors = 0;
        NetworkImageOptions o;
        o.errorCallback = [&] { ++errors; };
        // Each row must leave Loading, by success or by failure. The error callback has to run
        // exactly once for the missing picture and not at all for the three that load.
        MyCachedNetworkImage image(server.httpBase() + r.path, o);
        ASSERT_TRUE(QTest::qWaitFor([&] { return image.state() != MyCachedNetworkImage::State::Loading; }, 10000));
        EXPECT_EQ(image.state(), r.state);
        EXPECT_EQ(errors, r.state == MyCachedNetworkImage::State::Error ? 1 : 0);
    }
    // A feed builds the rows of an item twice, once to measure them: the measuring images go
    // while their downloads are under way, and the shown ones still get their pictures.
    server.routes().setDelay(QStringLiteral("/files/"), 150);
    std::vector<std::unique_ptr<MyCachedNetworkImage>> shown, measuring;
    int measuringErrors = 0, measuringStates = 0; // error callbacks and error states
    NetworkImageOptions counted;
    counted.errorCallback = [&] { ++measuringErrors; };
    // The four rows above already made calls under this prefix, so only the increase counts. Eight
    // pairs of images make 16 requests, one for each image even though all share one address.
    const qsizetype before = server.routes().calls(QStringLiteral("/files/")).size();
    for (int i = 0; i < 8; ++i) {
        measuring.push_back(std::make_unique<MyCachedNetworkImage>(server.httpBase() + rows[0].path, counted));
        QObject::connect(measuring.back().get(), &MyCachedNetworkImage::stateChanged, [&](MyCachedNetworkImage::State st) {
            measuringStates += st == MyCachedNetworkImage::State::Error ? 1 : 0;
        });
        shown.push_back(std::make_unique<MyCachedNetworkImage>(server.httpBase() + rows[0].path));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.routes().calls(QStringLiteral("/files/")).size() >= before + 16; }, 10000));
    // All requests have reached the server but their answers are still delayed. Destroying these
    // eight images must end their downloads quietly, with neither an error callback nor an error
    // state, and must not disturb the eight others asking for the same address.
    measuring.clear();
    EXPECT_EQ(measuringErrors, 0) << "an image that went reports no failure";
    EXPECT_EQ(measuringStates, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::ranges::none_of(shown, [](const auto& m) { return m->state() == MyCachedNetworkImage::State::Loading; });
    }, 10000));
    for (const auto& m : shown)
        EXPECT_EQ(m->state(), MyCachedNetworkImage::State::Loaded);
}

TEST(IconStar, LitStarsTurnRedFromThree)
{
    IconStar two(2), three(3), none(0);
    // A star is lit when its index is below the count. With two stars, index 0 is lit and keeps
    // the image's own colours, so it has no tint, while index 2 is unlit and takes the skin's text
    // colour. With three, index 2 is lit and gets the red.
    EXPECT_FALSE(two.tintOf(0).has_value());
    EXPECT_EQ(two.tintOf(2), SkinMgr::onSurface());
    EXPECT_EQ(three.tintOf(2)->rgba(), 0xFFE14454u);
    EXPECT_FALSE(none.isLit(0));
}

// The stars are painted from their images tinted for the skin in force, whichever skin's
// stars were painted before.
TEST(IconStar, EachSkinPaintsTheStarImagesInItsOwnTint)
{
    // The return to skin 0 matters: it would show a tinted star kept from skin 1 and wrongly used
    // again.
    for (const int skin : {0, 1, 0}) {
        SkinMgr::setSkinIndex(skin);
        for (const int count : {0, 2, 3, 5}) {
            SCOPED_TRACE(std::to_string(skin) + " " + std::to_string(count));
            IconStar stars(count);
            stars.resize(60, 12);
            QImage shown(stars.size(), QImage::Format_ARGB32_Premultiplied), expected(shown.size(), shown.format());
            shown.fill(Qt::white);
            expected.fill(Qt::white);
            // Empty render flags leave out the default drawing of the window background, so the
            // white fill stays behind the stars and both images start from the same base.
            stars.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            for (int i = 0; i < 5; ++i) {
                QImage img(i < count ? QStringLiteral(":/assets/image/star02.png") : QStringLiteral(":/assets/image/star01.png"));
                ASSERT_FALSE(img.isNull());
                img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // SourceIn replaces the colour of each pixel but keeps the image's alpha, so the
                // star's shape and soft edges survive the tint. Without a tint the image is drawn
                // with its own colours.
                if (const auto tint = stars.tintOf(i)) {
                    QPainter ip(&img);
                    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    ip.fillRect(img.rect(), *tint);
                }
                // The 60 pixel width is divided into five squares of 12; the fourth star, i = 3,
                // covers x = 36 to 47. Scaling has to use the same smooth transform as the widget,
                // since the images are compared pixel for pixel.
                p.drawImage(QRect(i * 12, 0, 12, 12), img);
            }
            p.end();
            EXPECT_EQ(shown, expected);
        }
    }
    SkinMgr::setSkinIndex(0);
}

TEST(PageStayTracker, ReportsWholeSecondsOfActiveTime)
{
    std::vector<std::pair<QString, qint64>> events;
    PageStayTracker::setSink([&](const QString& p, qint64 s) { events.emplace_back(p, s); });
    // A fixed clock moves only when told to, so the measured stays do not depend on how fast the
    // test runs.
    corekit::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    {
        PageStayTracker feed(QStringLiteral("快讯"), true);
        PageStayTracker quotes(QStringLiteral("行情"), false);
        corekit::Clock::advanceMs(2900);
        // Leaving the active state reports at once: 2900 ms becomes 2 whole seconds, rounded down.
        // The order of the events confirms it, because at the end of the block quotes is destroyed
        // before feed and would otherwise come first.
        feed.setActive(false);
        quotes.setActive(true);
        // quotes is still active when the block ends and is reported by its destructor. Its 500 ms
        // round down to 0 and are sent all the same, whereas idle, never active, sends nothing.
        corekit::Clock::advanceMs(500);
        PageStayTracker idle(QStringLiteral("日历"), false);
    }
    // Done after the block, so the last stay is still measured on the fixed clock. The sink is
    // cleared as well because it refers to the local events list.
    corekit::Clock::setSource({});
    PageStayTracker::setSink({});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(QStringLiteral("快讯"), qint64(2)));
    EXPECT_EQ(events[1], std::make_pair(QStringLiteral("行情"), qint64(0)));
}

} // namespace

// ---- modal overlay -------------------------------------------------------------------

#include "uikit/widgets/modaloverlay.h"

namespace {

TEST(ModalOverlay, SlotsReplaceTheirOwnEntryOnly)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    int closes = 0;
    ModalOverlay::hide(); // an empty slot: nothing
    ModalOverlay::hideAll();
    ModalOverlay::show(new QLabel(QStringLiteral("one")), &window, [&] { ++closes; });
    QPointer<OverlayEntry> first = ModalOverlay::general();
    // Both entries use the same counter. Its final value of 1 leaves room for only one call over
    // the replacement and the click on the close button together.
    ModalOverlay::show(new QLabel(QStringLiteral("two")), &window, [&] { ++closes; });
    EXPECT_TRUE(!first || !first->isInserted());
    ASSERT_NE(ModalOverlay::general(), nullptr);
    ModalOverlay::showVerify(new QLabel(QStringLiteral("verify")), &window, 520);
    // The verify overlay has a slot of its own, so hiding it must leave the general entry in place
    // and inserted.
    ModalOverlay::hideVerify();
    EXPECT_NE(ModalOverlay::general(), nullptr);
    EXPECT_TRUE(ModalOverlay::general()->isInserted());
    auto* close = ModalOverlay::general()->findChild<QWidget*>(QStringLiteral("overlayClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ModalOverlay::general(), nullptr);
}

TEST(ModalOverlay, ProfileBarrierSwallowsTheOpeningClickThenCloses)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ModalOverlay::setProfileSource([] { return ModalOverlay::ProfileInfo{QStringLiteral("小明"), QStringLiteral("10086")}; });
    ModalOverlay::showProfile(&window, window.mapToGlobal(QPoint(100, 200)), QSize(28, 28));
    // The avatar is 28 x 28 at (100, 200), passed in global coordinates, while the card's
    // rectangle comes back in window coordinates. It overlaps the avatar's right edge by 8, x =
    // 120, and starts 47 above the avatar's top, y = 153.
    EXPECT_EQ(ModalOverlay::profileCardRect(), QRect(100 + 28 - 8, 200 - 47, 200, 109));
    testkit::saveSnapshot(&window, QStringLiteral("modal_profile"));
    // A press before arming (no pointer-up yet, within 500 ms) is swallowed.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    ASSERT_NE(ModalOverlay::profile(), nullptr);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600)); // arms
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
    ModalOverlay::setProfileSource({});
}

TEST(ModalOverlay, TheClosingClickReachesNothingBelowAndEscapeOrAMenuCloseTheCard)
{
    QWidget window;
    window.resize(1000, 700);
    auto* below = new QPushButton(QStringLiteral("tab"), &window);
    // Spans x 760 to 839 and y 580 to 619, so the clicks at (800, 600) would hit this button if
    // the barrier let them through.
    below->setGeometry(760, 580, 80, 40);
    int presses = 0, clicks = 0;
    QObject::connect(below, &QPushButton::pressed, [&] { ++presses; });
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ModalOverlay::setProfileSource([] { return ModalOverlay::ProfileInfo{QStringLiteral("小明"), QStringLiteral("10086")}; });
    auto open = [&] {
        ModalOverlay::showProfile(&window, window.mapToGlobal(QPoint(100, 200)), QSize(28, 28));
        // The opening click's press is swallowed; its release arms the barrier.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    };

    open();
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    auto* barrier = qobject_cast<ProfileDismissBarrier*>(ModalOverlay::profile());
    ASSERT_TRUE(barrier);
    // Closing takes two stages: the press hides the card, but the barrier stays until the release.
    // If it went with the press, the release would land on the control below.
    EXPECT_TRUE(barrier->closing());
    EXPECT_FALSE(barrier->card()->isVisible()) << "the card goes with the press";
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
    // Delivers whatever is still queued before the counters are read, so that a late event to the
    // button would be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(clicks, 0) << "the release of the closing click stays with the barrier";
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(800, 600));
    EXPECT_EQ(clicks, 1) << "with the card gone the control takes clicks again";

    open();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    EXPECT_EQ(ModalOverlay::profile(), nullptr);

    open();
    QMenu menu;
    menu.addAction(QStringLiteral("退出"));
    menu.popup(QPoint(10, 10));
    // Opening a menu closes the card without any click on the barrier. The check polls, as this
    // may take a few event loop turns.
    QTRY_VERIFY(ModalOverlay::profile() == nullptr);
    menu.close();
    ModalOverlay::setProfileSource({});
}

// The card's pointer triangle, on the left edge in the normal window and on top in the mini
// window, in the card's colour in either skin.
struct PointerRow {
    int skin;
    bool mini;
    const char* name;
};
void PrintTo(const PointerRow& row, std::ostream* os) { *os << row.name; }

class ProfilePointerTest : public ::testing::TestWithParam<PointerRow> {
protected:
    void SetUp() override { SkinMgr::setSkinIndex(GetParam().skin); }
    void TearDown() override
    {
        // Closes the card while its sources are still installed, then clears them and the skin.
        // These are all static settings that would otherwise carry over into the next row.
        ModalOverlay::hideProfile();
        ModalOverlay::setMiniWindowQuery({});
        ModalOverlay::setProfileSource({});
        SkinMgr::setSkinIndex(0);
    }
};

TEST_P(ProfilePointerTest, PointsFromTheCardToTheAvatar)
{
    const PointerRow& row = GetParam();
    // The flag is captured by value because the query stays installed until TearDown, when the
    // test body's locals are gone.
    ModalOverlay::setMiniWindowQuery([mini = row.mini] { return mini; });
    ModalOverlay::setProfileSource([] { return ModalOverlay::ProfileInfo{QStringLiteral("小明"), QStringLiteral("10086")}; });
    QWidget window;
    window.resize(1000, 700);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::background());
    window.setPalette(pal);
    window.show();
    ModalOverlay::showProfile(&window, window.mapToGlobal(QPoint(100, 200)), QSize(28, 28));
    const QRect card = ModalOverlay::profileCardRect();
    ASSERT_EQ(card, QRect(120, 153, 200, 109));
    // The left pointer works out as x = 112, y = 153 + 109 - 27.5 - 14 = 220.5, 8 x 14. The one on
    // top is the same triangle turned, so 14 x 8 at (213, 145), centred on x = 220.
    const QRectF left(112, 153 + 109 - 27.5 - 14, 8, 14); // 8 outside, its bottom 27.5 above the card's
    const QRectF top(120 + 100 - 7, 153 - 8, 14, 8);      // turned: centred, 8 above the top edge
    EXPECT_EQ(ModalOverlay::profilePointerRect(card, row.mini), row.mini ? top : left);

    const QImage shot(testkit::saveSnapshot(&window, QStringLiteral("modal_profile_") + QString::fromLatin1(row.name)));
    const QColor triangle = SkinMgr::isDark() ? QColor(0x33, 0x33, 0x33) : QColor(Qt::white);
    // The triangle's colour must differ from the page, or the pixel checks below could not tell it
    // apart from an empty background.
    ASSERT_NE(SkinMgr::background(), triangle);
    // Near the base, where the triangle is widest; the spot of the other layout shows none.
    const QPoint onLeft(card.left() - 2, int(left.center().y()));
    const QPoint onTop(int(top.center().x()), card.top() - 2);
    EXPECT_EQ(shot.pixelColor(row.mini ? onTop : onLeft), triangle);
    EXPECT_NE(shot.pixelColor(row.mini ? onLeft : onTop), triangle);
    // Its tip: the pixels just beyond it are not the triangle's.
    EXPECT_NE(shot.pixelColor(row.mini ? QPoint(int(top.center().x()), card.top() - 10) : QPoint(card.left() - 10, int(left.center().y()))),
              triangle);
}

INSTANTIATE_TEST_SUITE_P(SkinsAndLayouts, ProfilePointerTest,
                         ::testing::Values(PointerRow{0, false, "light_normal"}, PointerRow{0, true, "light_mini"},
                                           PointerRow{1, false, "dark_normal"}, PointerRow{1, true, "dark_mini"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// ---- side panels ---------------------------------------------------------------------

#include "uikit/widgets/sidepanels.h"

namespace {

TEST(SidePanel, OneAtATimeAndClosesOnceOnATapOutside)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    int opens = 0, closes = 0;
    SidePanel::Options o;
    o.animationDurationMs = 100;
    o.onOpen = [&] { ++opens; };
    o.onClose = [&] { ++closes; };
    SidePanel::close(); // none shown: nothing
    SidePanel::show(new QLabel(QStringLiteral("more")), &window, 90, -4, 320, 820, o);
    // While a panel is up, another show is not a new opening: onOpen has run once after both
    // calls, not twice.
    SidePanel::show(new QLabel(QStringLiteral("second")), &window, 90, -4, 320, 820, o);
    EXPECT_EQ(opens, 1);
    // The panel grows as it opens, so its position and the clicks are only meaningful once the
    // height has reached its final 320. It then covers y = 55 to 374 from x = 90, which puts (200,
    // 200) inside it and (50, 600) outside.
    ASSERT_TRUE(QTest::qWaitFor([] { return SidePanel::panelRect().height() == 320; }, 3000));
    EXPECT_EQ(SidePanel::panelRect().topLeft(), QPoint(90, 55));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 200)); // inside
    EXPECT_TRUE(SidePanel::isShown());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 600)); // outside
    // Asks again for a close that the tap outside has already started. onClose must still run only
    // once, which is checked after the panel has gone.
    SidePanel::close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !SidePanel::isShown(); }, 3000));
    EXPECT_EQ(closes, 1);
}

TEST(RightSlidePopupPanel, SlidesInAtItsWidthAndZeroWidthIsOne)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QPointer<RightSlidePopupPanel> p = RightSlidePopupPanel::push(&window, new QLabel(QStringLiteral("书签")),
                                                                  RightSlidePopupPanel::title(QStringLiteral("我的书签")), 414);
    // The panel slides in from the right, so the test waits for its resting place, x = 1000 - 414
    // = 586, where its right edge meets the window's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->panelRect().x() == 1000 - 414; }, 3000));
    EXPECT_EQ(p->panelRect().height(), 700);
    EXPECT_TRUE(p->showLine());
    testkit::saveSnapshot(&window, QStringLiteral("right_slide_panel"));
    p->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p; }, 3000));
    // Content and title may both be null, and a width of 0 is raised to 1, so the panel never has
    // an empty width.
    QPointer<RightSlidePopupPanel> thin = RightSlidePopupPanel::push(&window, nullptr, nullptr, 0);
    EXPECT_EQ(thin->panelWidth(), 1);
}

} // namespace

#include "uikit/widgets/networkbanner.h"

namespace {

TEST(NetworkStatusBanner, ShowsOnlyWhileOffline)
{
    int reconnects = 0;
    NetworkStatusBanner banner([&] { ++reconnects; });
    banner.resize(600, 36);
    banner.show();
    // The banner starts as online and collapses to height 0 despite the 36 just asked for. Its
    // height follows the connection state: 36 while offline, 0 again as soon as the connection is
    // back.
    EXPECT_EQ(banner.height(), 0);
    banner.setOnline(false);
    EXPECT_EQ(banner.height(), 36);
    testkit::saveSnapshot(&banner, QStringLiteral("network_banner"));
    auto* chip = banner.findChild<QWidget*>(QStringLiteral("reconnect"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    EXPECT_EQ(reconnects, 1);
    banner.setOnline(true);
    EXPECT_EQ(banner.height(), 0);
}

} // namespace
