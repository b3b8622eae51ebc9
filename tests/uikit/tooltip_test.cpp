/*
 * Tests tooltips in two parts. Placement is a plain calculation checked against a table of target
 * points, alignments and results. Behaviour is driven by simulated mouse moves and presses on a
 * real window: entering a control starts a timer that shows its box, leaving starts a countdown
 * that removes it, and a press anywhere removes it at once. Open tooltips share one list and one
 * application-wide watch, which is why several tests look at tips other than the one under the
 * pointer. Timers need the event loop, so checks made before a wait see the state that the event
 * itself left.
 */
#include "waituntil.h"
#include "uikit/myglobal.h"
#include "uikit/mytooltip.h"
#include "testenv.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace app;

namespace {

// ---- placement -----------------------------------------------------------------------

struct PlaceRow {
    const char* name;
    Qt::Alignment alignment;
    // The point the box is placed around, in overlay coordinates; the next field is the expected
    // top left corner of the box.
    QPointF target;
    QPoint expected;
};
void PrintTo(const PlaceRow& c, std::ostream* os) { *os << c.name; }

// Box 60 x 24 in an overlay 400 high.
const PlaceRow kPlaceRows[] = {
    {"bottomCentre", Qt::AlignBottom | Qt::AlignHCenter, {100, 100}, {70, 116}},
    {"bottomFlipsAboveNearTheEdge", Qt::AlignBottom | Qt::AlignHCenter, {100, 370}, {70, 336}},
    {"bottomJustFits", Qt::AlignBottom | Qt::AlignHCenter, {100, 360}, {70, 376}},
    {"topCentre", Qt::AlignTop | Qt::AlignHCenter, {100, 100}, {70, 64}},
    {"topNeverAboveItsHeight", Qt::AlignTop | Qt::AlignHCenter, {100, 30}, {70, 24}},
    {"centre", Qt::AlignCenter, {100, 100}, {70, 88}},
    {"leftEndsAtTarget", Qt::AlignLeft | Qt::AlignVCenter, {100, 100}, {40, 88}},
    {"rightStartsAtTarget", Qt::AlignRight | Qt::AlignVCenter, {100, 100}, {100, 88}},
    {"noHorizontalClamp", Qt::AlignLeft | Qt::AlignBottom, {10, 100}, {-50, 116}},
};

class TooltipPlacement : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(TooltipPlacement, FollowsTheAlignmentRules)
{
    const PlaceRow& r = GetParam();
    // Below the target the gap is 16, so y 100 gives 116. A target at 360 ends at 360 + 16 + 24 =
    // 400 and just fits; at 370 it would end at 410, so the box flips to 370 - 24 - 10 = 336.
    // Above the target the gap is 12, and y 30 would give -6, which is held at 24. Horizontally
    // nothing is clamped: 10 - 60 = -50 stands.
    EXPECT_EQ(MyToolTip::placeBox(r.target, QSize(60, 24), 400, r.alignment), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, TooltipPlacement, ::testing::ValuesIn(kPlaceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- behaviour -----------------------------------------------------------------------

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        window.setAutoFillBackground(true);
        window.show();
        // Waits until the window is on screen, so the pointer moves that follow reach a window
        // that can take them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer in a corner away from the tips, so that the first hover in a test is a
        // real entry.
        QTest::mouseMove(&window, QPoint(390, 290));
    }
    // Builds a tip with the app's common look, placed by hand at a known rectangle, so the tests
    // can work out the box position from its centre.
    MyToolTip* makeTip(const QString& msg, QRect geometry, QWidget* parent = nullptr)
    {
        auto* label = new QLabel(QStringLiteral("icon"));
        auto* tip = MyGlobal::getCommonTooltip(msg, label, Qt::AlignBottom | Qt::AlignHCenter, parent ? parent : &window);
        tip->setGeometry(geometry);
        tip->show();
        return tip;
    }
    // QPoint(0, 0) counts as null, so the default argument and an explicit origin both mean the
    // centre of the widget.
    static void hover(QWidget* w, QPoint p = {}) { QTest::mouseMove(w, p.isNull() ? w->rect().center() : p); }
    void moveTo(QPoint inWindow) { QTest::mouseMove(&window, inWindow); }
    QWidget window;
};

TEST_F(TooltipTest, HoverShowsOnTheNextTurnAndLeavingRemovesAfter100ms)
{
    MyToolTip* tip = makeTip(QStringLiteral("最小化"), QRect(100, 100, 60, 20));
    hover(tip);
    EXPECT_FALSE(tip->isBoxVisible()); // the show timer has not run yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    // Bottom centre: 16 below the centre of the control.
    EXPECT_EQ(tip->boxGeometry().top(), 110 + 16);
    // A box of even width w centred on x = 130 runs from 130 - w / 2 to 129 + w / 2, and
    // QRect::center() rounds the middle down to 129.
    EXPECT_EQ(tip->boxGeometry().center().x(), 129);
    EXPECT_GE(tip->boxGeometry().height(), 24);
    testkit::saveSnapshot(&window, QStringLiteral("tooltip_hover"));

    moveTo(QPoint(300, 20));
    // Leaving only starts the countdown: the box stays until its 100 ms have passed.
    EXPECT_TRUE(tip->isBoxVisible());
    EXPECT_EQ(tip->pendingDismissMs(), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->hasEntry(); }, 5000));
    EXPECT_TRUE(MyToolTip::openedTooltips().isEmpty());
}

TEST_F(TooltipTest, MovingOntoTheBoxKeepsItAndLeavingTheBoxRemovesIt)
{
    MyToolTip* tip = makeTip(QStringLiteral("置顶"), QRect(100, 100, 60, 20));
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    const QPoint onBox = tip->boxGeometry().center();
    moveTo(onBox);
    bool stays = false;
    // 300 ms is three times the normal countdown, so a dismissal that was not cancelled would have
    // happened by then. A pending time of -1 means that no countdown is running.
    ASSERT_TRUE(testkit::passTimersOf(300, [&] { stays = tip->isBoxVisible() && tip->pendingDismissMs() == -1; }));
    EXPECT_TRUE(stays);
    EXPECT_TRUE(tip->isBoxVisible());
    EXPECT_EQ(tip->pendingDismissMs(), -1);
    moveTo(QPoint(380, 20));
    EXPECT_EQ(tip->pendingDismissMs(), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->hasEntry(); }, 5000));
}

TEST_F(TooltipTest, TapShowsAndTheBoxStays1500msAfterTheNextRelease)
{
    MyToolTip* tip = makeTip(QStringLiteral("复制"), QRect(100, 100, 60, 20));
    hover(tip);
    // The tap is what changes the countdown: leaving the control afterwards gives 1500 ms where a
    // plain hover gives 100.
    QTest::mouseClick(tip, Qt::LeftButton, {}, tip->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    moveTo(QPoint(300, 250));
    EXPECT_EQ(tip->pendingDismissMs(), 1500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->hasEntry(); }, 4000));
}

TEST_F(TooltipTest, PointerDownAnywhereRemovesTheBoxAtOnce)
{
    auto* other = new QPushButton(QStringLiteral("other"), &window);
    other->setGeometry(250, 200, 80, 30);
    other->show();
    MyToolTip* tip = makeTip(QStringLiteral("关闭"), QRect(100, 100, 60, 20));
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    QTest::mousePress(other, Qt::LeftButton);
    // Checked straight after the press, with no event loop turn and before the release, so the
    // removal has to happen within the press itself.
    EXPECT_FALSE(tip->hasEntry());
    QTest::mouseRelease(other, Qt::LeftButton);
}

TEST_F(TooltipTest, PressesOnTheBoxReachWhatLiesBelow)
{
    auto* below = new QPushButton(QStringLiteral("below"), &window);
    // The button spans y 124 to 153 and the box starts at 126, so the middle of the box lies over
    // the button; the assertion on onBox makes sure of it.
    below->setGeometry(80, 124, 120, 30);
    below->show();
    MyToolTip* tip = makeTip(QStringLiteral("一个很长的提示文字"), QRect(100, 100, 60, 20));
    tip->raise();
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    const QPoint onBox = tip->boxGeometry().center();
    ASSERT_TRUE(below->geometry().contains(onBox));
    // Through the window system, as a real click: the widget under the point gets it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onBox);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TooltipTest, NestedInnerConcealsOuterAndOuterComesBack)
{
    auto* outerChild = new QWidget;
    auto* outer = MyGlobal::getCommonTooltip(QStringLiteral("外层"), outerChild, Qt::AlignBottom | Qt::AlignHCenter, &window);
    outer->setGeometry(50, 50, 200, 100);
    outer->show();
    auto* innerLabel = new QLabel(QStringLiteral("in"));
    // The inner tip is a child of the outer tip's content, so a pointer over the inner control is
    // inside both at once.
    auto* inner = MyGlobal::getCommonTooltip(QStringLiteral("内层"), innerLabel, Qt::AlignBottom | Qt::AlignHCenter, outerChild);
    inner->setGeometry(10, 10, 40, 20);
    inner->show();

    // Inside the outer control, which spans x 50 to 249 and y 50 to 149, but clear of the small
    // inner one near its top left.
    moveTo(QPoint(200, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outer->isBoxVisible(); }, 5000));
    moveTo(QPoint(80, 70)); // into the inner control
    ASSERT_TRUE(QTest::qWaitFor([&] { return inner->isBoxVisible(); }, 5000));
    // A concealed tooltip keeps its entry and only its box is hidden, so it can come back without
    // a new hover.
    EXPECT_TRUE(outer->isConcealed());
    EXPECT_FALSE(outer->isBoxVisible());
    testkit::saveSnapshot(&window, QStringLiteral("tooltip_nested_inner"));

    moveTo(QPoint(200, 120)); // back onto the outer control only
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inner->hasEntry(); }, 5000));
    EXPECT_TRUE(outer->isBoxVisible());
    // The inner tip must have left the shared list, with the outer one as its only member.
    EXPECT_EQ(MyToolTip::openedTooltips(), QList<MyToolTip*>{outer});
}

TEST_F(TooltipTest, DisposingTheVisibleTooltipRevealsTheConcealedOne)
{
    auto* outerChild = new QWidget;
    auto* outer = MyGlobal::getCommonTooltip(QStringLiteral("外层"), outerChild, Qt::AlignBottom | Qt::AlignHCenter, &window);
    outer->setGeometry(50, 50, 200, 100);
    outer->show();
    auto* inner = MyGlobal::getCommonTooltip(QStringLiteral("内层"), new QLabel(QStringLiteral("in")),
                                             Qt::AlignBottom | Qt::AlignHCenter, outerChild);
    inner->setGeometry(10, 10, 40, 20);
    inner->show();
    moveTo(QPoint(200, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outer->isBoxVisible(); }, 5000));
    moveTo(QPoint(80, 70));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inner->isBoxVisible(); }, 5000));
    // Deleted while its box is open. The outer box has to come back within the destructor call, as
    // no events are processed before the next check.
    delete inner;
    EXPECT_TRUE(outer->isBoxVisible());
    EXPECT_FALSE(outer->isConcealed());
}

TEST_F(TooltipTest, ATooltipBeingDismissedIsNotConcealedByANewOne)
{
    MyToolTip* a = makeTip(QStringLiteral("甲"), QRect(20, 20, 60, 20));
    MyToolTip* b = makeTip(QStringLiteral("乙"), QRect(200, 20, 60, 20));
    hover(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->isBoxVisible(); }, 5000));
    moveTo(QPoint(230, 30)); // leave a, enter b
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->isBoxVisible(); }, 5000));
    // Whether a is still there depends on timing: its 100 ms countdown and b's show timer run side
    // by side. If it remains, it must be fading out in plain sight, since concealing it would let
    // it return later.
    if (a->hasEntry()) {
        EXPECT_FALSE(a->isConcealed());
        EXPECT_TRUE(a->isBoxVisible());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a->hasEntry(); }, 5000));
    EXPECT_TRUE(b->isBoxVisible());
}

TEST_F(TooltipTest, OnlyOneBoxIsVisibleAtATime)
{
    MyToolTip* a = makeTip(QStringLiteral("甲"), QRect(20, 20, 60, 20));
    MyToolTip* b = makeTip(QStringLiteral("乙"), QRect(200, 20, 60, 20));
    hover(a);
    // The tap gives a the long 1500 ms countdown, so its early disappearance below comes from the
    // press on b and not from time running out.
    QTest::mouseClick(a, Qt::LeftButton, {}, a->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->isBoxVisible(); }, 5000));
    hover(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->isBoxVisible(); }, 5000));
    // The press on b removed a at once; the visible count never exceeds one.
    EXPECT_FALSE(a->hasEntry());
    int visible = 0;
    for (MyToolTip* t : MyToolTip::openedTooltips())
        visible += t->isBoxVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
}

// Closed tooltips put nothing in the app's event path; the shared watch is there only
// while a box is, whichever way the box goes.
TEST_F(TooltipTest, TheAppIsWatchedOnlyWhileABoxIsOpen)
{
    // Fifty narrow tips, 6 px wide in steps of 7, run from x 10 to 358 without overlapping, and
    // none lies under the parked pointer.
    QList<MyToolTip*> tips;
    for (int i = 0; i < 50; ++i)
        tips << makeTip(QStringLiteral("提示%1").arg(i), QRect(10 + 7 * i, 200, 6, 20));
    EXPECT_FALSE(MyToolTip::watchesApplication());

    MyToolTip* tip = makeTip(QStringLiteral("置顶"), QRect(100, 100, 60, 20));
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    EXPECT_TRUE(MyToolTip::watchesApplication());
    moveTo(QPoint(380, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->hasEntry(); }, 5000));
    EXPECT_FALSE(MyToolTip::watchesApplication());

    // Removed by a press anywhere, through the watch's own filter call.
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    // Sent to the window rather than to the tip, so it is the application-wide watch that has to
    // notice it. That watch then removes itself from inside its own call.
    QTest::mousePress(&window, Qt::LeftButton, {}, tip->mapTo(&window, tip->rect().center()));
    EXPECT_FALSE(tip->hasEntry());
    EXPECT_FALSE(MyToolTip::watchesApplication());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, tip->mapTo(&window, tip->rect().center()));
    // The pointer has to leave the control first, or the next hover would not be a fresh entry.
    moveTo(QPoint(380, 20));

    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    // The third way for a box to go: the destructor must also end the watch when it takes the last
    // open box with it.
    delete tip;
    EXPECT_FALSE(MyToolTip::watchesApplication());
    qDeleteAll(tips);
}

TEST_F(TooltipTest, EmptyMessageShowsTheChildAlone)
{
    MyToolTip* tip = makeTip(QString(), QRect(100, 100, 60, 20));
    hover(tip);
    QTest::mouseClick(tip, Qt::LeftButton, {}, tip->rect().center());
    // Gives a show timer time to fire, had the hover or the tap started one, before checking that
    // nothing opened.
    QTest::qWait(50);
    EXPECT_FALSE(tip->hasEntry());
    EXPECT_TRUE(MyToolTip::openedTooltips().isEmpty());
}

TEST_F(TooltipTest, BottomAlignedBoxFlipsAboveNearTheWindowBottom)
{
    MyToolTip* tip = makeTip(QStringLiteral("底部"), QRect(100, 270, 60, 20));
    hover(tip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isBoxVisible(); }, 5000));
    const QRect box = tip->boxGeometry();
    // The control's centre is at y 280. Below it a box of at least 24 px would end at 320 or more,
    // past the window's 300, so it goes above with the 10 px gap used when flipping.
    EXPECT_EQ(box.top(), 280 - box.height() - 10);
    testkit::saveSnapshot(&window, QStringLiteral("tooltip_flipped"));
}

TEST_F(TooltipTest, CommonTooltipLook)
{
    const TooltipStyle st = MyGlobal::commonTooltipStyle();
    EXPECT_EQ(st.fill.rgba(), 0xFF2A2E39u);
    EXPECT_EQ(st.radius, 2);
    // Must stop the test on failure, because the lines below read through the optional.
    ASSERT_TRUE(st.shadow.has_value());
    EXPECT_EQ(st.shadow->color.rgba(), 0x4D000000u);
    EXPECT_EQ(st.shadow->offset, QPointF(0, 4));
    EXPECT_EQ(st.shadow->blur, 16);
    EXPECT_EQ(st.minHeight, 24);
    EXPECT_EQ(st.paddingH, 8);
    EXPECT_EQ(st.fontPx, 10);
    EXPECT_EQ(st.textColor, QColor(Qt::white));
}

} // namespace
