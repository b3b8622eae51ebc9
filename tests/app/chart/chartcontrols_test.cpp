// The chart module's centre dialog, switches and check-box rows.
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/head/chartswitch.h"
#include "uikit/skinmgr.h"
#include "testenv.h"

#include <QLabel>
#include <QScreen>
#include <QVariantAnimation>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;

namespace {

// Each test gets its own 800 by 600 window, exposed on screen, as the parent of the dialogs: the
// centring, the simulated clicks and the screen grab work on a window that is really shown.
class CenterDialogTest : public ::testing::Test {
protected:
    CenterDialogTest()
    {
        window.resize(800, 600);
        window.show();
        // EXPECT and not ASSERT: a fatal gtest assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A null point means the centre of the widget. QPoint(0, 0) counts as null in Qt, so the top
    // left pixel itself cannot be asked for. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void click(QWidget* w, QPoint at = {})
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    QWidget window;
};

} // namespace

TEST_F(CenterDialogTest, DefaultsAndTheTwoButtons)
{
    // The counters stand before the dialog, so they outlive the callbacks that hold references to
    // them.
    int positive = 0, closed = 0;
    CenterTipsDialog::Options o;
    o.onPositiveCall = [&] { ++positive; };
    CenterTipsDialog d(&window, QStringLiteral("是否清除当前所有画线"), o);
    EXPECT_EQ(d.options().title, QStringLiteral("温馨提示"));
    EXPECT_EQ(d.options().positive, QStringLiteral("确定"));
    ASSERT_TRUE(d.show([&] { ++closed; }));
    EXPECT_FALSE(d.show()) << "one dialog object is shown once";
    // Lets the event loop run, so the layouts have settled before any geometry is read.
    QTest::qWait(20);
    CenterDialogPage* page = d.page();
    ASSERT_NE(page, nullptr);
    // With 414 px in an 800 px window the left edge is at (800 - 414) / 2 = 193 and QRect's
    // inclusive right edge at 606. The centre is (193 + 606) / 2 = 399 in integers, hence the 400
    // - 1 below.
    EXPECT_EQ(page->width(), 414);
    // Centred in the window.
    EXPECT_EQ(page->geometry().center().x(), 400 - 1);
    auto* title = page->findChild<QLabel*>(QStringLiteral("centerTipsTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("温馨提示"));
    ASSERT_NE(d.negativeButton(), nullptr);
    EXPECT_EQ(static_cast<ChartTextButton*>(d.negativeButton())->text(), QStringLiteral("取消"));
    // The two buttons share the row with 12 px between them.
    EXPECT_EQ(d.positiveButton()->geometry().left() - d.negativeButton()->geometry().right() - 1, 12);
    // In the gap above, right() is the last pixel inside a button: one over 0..99 and the next
    // from 112 give 112 - 99 - 1 = 12.
    EXPECT_EQ(d.positiveButton()->width(), d.negativeButton()->width());

    // Cancel runs the closing callback alone, and within the click itself: the event loop does not
    // turn before the counts are read.
    click(d.negativeButton());
    EXPECT_EQ(positive, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(d.isShowing());
}

// Both callbacks have run when the click returns, while the layer still fades. The route therefore
// outlives the logical close, and isShowing() and route() answer different questions.
TEST_F(CenterDialogTest, PositiveCallsOnceThenCloses)
{
    int positive = 0, closed = 0;
    CenterTipsDialog::Options o;
    o.onPositiveCall = [&] { ++positive; };
    CenterTipsDialog d(&window, QStringLiteral("text"), o);
    d.show([&] { ++closed; });
    click(d.positiveButton());
    EXPECT_EQ(positive, 1);
    EXPECT_EQ(closed, 1);
    // The fading layer takes no more clicks, and then goes.
    EXPECT_TRUE(d.route()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // route() is asked again at every poll, because it turns null once the layer is gone; a
    // pointer kept from before the wait would dangle. The 2 s are an upper bound, not the length
    // of the fade.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.route() == nullptr; }, 2000));
}

TEST_F(CenterDialogTest, CloseIconAndBarrierNeverConfirm)
{
    // Way 0 is the close icon; way 1 clicks the route at (5, 5), clear of the card, which begins
    // at x = 193. Each round makes its own dialog, since one object is shown once.
    for (int way : {0, 1}) {
        int positive = 0, closed = 0;
        CenterTipsDialog::Options o;
        o.onPositiveCall = [&] { ++positive; };
        CenterTipsDialog d(&window, QStringLiteral("text"), o);
        d.show([&] { ++closed; });
        if (way == 0)
            click(d.page()->closeButton());
        else
            click(d.route(), QPoint(5, 5));
        EXPECT_EQ(positive, 0) << way;
        EXPECT_EQ(closed, 1) << way;
    }
}

TEST_F(CenterDialogTest, WithoutNegativeOneButtonSpansTheRow)
{
    CenterTipsDialog::Options o;
    o.hideNegativeButton = true;
    o.vipStyle = true;
    o.title = QStringLiteral("温馨提示");
    o.positive = QStringLiteral("立即开通");
    CenterTipsDialog d(&window, QStringLiteral("此为VIP专属功能"), o);
    d.show();
    QTest::qWait(20);
    // The hidden button is not made at all, so negativeButton() has to be checked for null before
    // use.
    EXPECT_EQ(d.negativeButton(), nullptr);
    QWidget* body = d.page()->body();
    // 16 px margins either side: the one button is the body's width less 32.
    EXPECT_EQ(d.positiveButton()->width(), body->width() - 32);
    // No callback: the button only closes.
    click(d.positiveButton());
    EXPECT_FALSE(d.isShowing());
}

// What is on screen once the fade is done: the barrier dims the whole window, not only the
// parts that happened to repaint since the dialog came up.
TEST_F(CenterDialogTest, TheBarrierDimsTheWindowOnceFadedIn)
{
    // A white ground, lightness 255, leaves the barrier as the one thing that can darken the
    // corner measured below.
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.update();
    QTest::qWait(20);
    CenterTipsDialog d(&window, QStringLiteral("text"));
    ASSERT_TRUE(d.show());
    auto* fade = d.route()->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    // Waiting for the animation's own state keeps the test independent of how long the fade takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fade->state() == QAbstractAnimation::Stopped; }, 2000));
    QTest::qWait(20);
    // Takes the pixels as they stand on screen. QWidget::grab() would render the widgets afresh
    // and so hide a region that was never repainted.
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    // A corner far from the card.
    const QColor corner = shown.pixelColor(10, 10);
    // An undimmed corner would stay near 255; the bound of 230 asks for clear dimming without
    // fixing the barrier's exact opacity.
    EXPECT_LT(corner.lightness(), 230) << corner.name().toStdString();
    d.dismiss();
}

// Without a window the dialog is refused rather than shown on its own: show() gives false and
// open() a null pointer, which its callers must expect.
TEST_F(CenterDialogTest, WithoutAWindowNothingShows)
{
    CenterTipsDialog d(nullptr, QStringLiteral("x"));
    EXPECT_FALSE(d.show());
    EXPECT_EQ(CenterTipsDialog::open(nullptr, QStringLiteral("x")), nullptr);
}

// ---- switches ----

TEST(QuvioSwitchTest, StartsOnAtTheRightWithoutAnimating)
{
    QuvioSwitch on(true, {});
    // The switch has its size from construction, as it is neither shown nor laid out here.
    EXPECT_EQ(on.size(), QSize(44, 24));
    EXPECT_FALSE(on.isAnimating());
    EXPECT_DOUBLE_EQ(on.animationValue(), 1.0);
    // The thumb keeps 2 px from either end: its right edge is at 42 when on, its left edge at 2
    // when off.
    EXPECT_DOUBLE_EQ(on.thumbRect().right(), 44 - 2);
    QuvioSwitch off(false, {});
    EXPECT_DOUBLE_EQ(off.thumbRect().left(), 2);
}

TEST(QuvioSwitchTest, ATapCallsOnceAndSlides)
{
    QList<bool> calls;
    QuvioSwitch s(false, [&](bool v) { calls << v; });
    s.show();
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(10, 10));
    // The callback has the new value at the tap, while the thumb is still on its way; isChecked()
    // is read after the slide.
    EXPECT_EQ(calls, QList<bool>{true});
    EXPECT_TRUE(s.isAnimating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(s.animationValue(), 1.0);
    EXPECT_TRUE(s.isChecked());
}

TEST(QuvioSwitchTest, RebuildsMoveTheThumbWithoutTheCallback)
{
    int calls = 0;
    QuvioSwitch s(false, [&](bool) { ++calls; });
    // The same value: still and silent.
    s.setChecked(false);
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ(s.animationValue(), 0.0);
    // A different value: a jump to the other end, silent.
    s.setChecked(true);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(s.isAnimating());
    EXPECT_DOUBLE_EQ(s.animationValue(), 1.0);
    // While sliding the thumb is not pulled to the rebuilt end.
    s.tap();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(s.isAnimating());
    // The tap has just turned the switch away from true, and here the owner rebuilds it with the
    // value from before the tap. The slide must run on and the callback stay silent.
    s.setChecked(true);
    EXPECT_TRUE(s.isAnimating());
    EXPECT_EQ(calls, 1);
}

TEST(AdvancedSwitchTest, AnOwnerChangeMovesItAndCallsTheHook)
{
    // The notifier holds the value and the switch follows it: the test never taps, it only sets
    // the notifier.
    BoolNotifier n(false);
    QList<bool> hook;
    AdvancedSwitch::Options o;
    o.activeColor = Qt::blue;
    o.inactiveColor = Qt::gray;
    o.onChanged = [&](bool v) { hook << v; };
    AdvancedSwitch s(&n, o);
    EXPECT_EQ(s.trackColor(), QColor(Qt::gray));
    // The offset is counted from the middle of the track: -10 is fully off, 10 fully on.
    EXPECT_DOUBLE_EQ(s.slideOffset(), -10);
    n.setValue(true);
    EXPECT_EQ(hook, QList<bool>{true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(s.slideOffset(), 10);
    EXPECT_EQ(s.trackColor(), QColor(Qt::blue));
    // A new notifier: the old one no longer moves it.
    BoolNotifier other(true);
    AdvancedSwitch::Options o2 = o;
    o2.initialValue = false;
    s.updateWidget(&other, o2);
    n.setValue(false);
    // Still one entry, so neither the change of notifier nor the old notifier's new value reached
    // the hook.
    EXPECT_EQ(hook.size(), 1);
}

// A tap only reports to the owner. The row flips nothing by itself, so an owner that refuses the
// change need not undo anything.
TEST(CheckBoxRow, AnOwnerThatIgnoresTheTapLeavesTheRow)
{
    CheckBoxItemMo item{QStringLiteral("周期均线"), false};
    int taps = 0;
    CheckBoxItemWidget row(item, [&](CheckBoxItemMo&, CheckBoxItemWidget*) { ++taps; }, Qt::gray);
    row.resize(200, 36);
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 18));
    EXPECT_EQ(taps, 1);
    // repaint() paints at once, where update() would wait for the event loop, so shownOn() is read
    // after a finished frame.
    row.repaint();
    EXPECT_FALSE(item.on);
    EXPECT_FALSE(row.shownOn());

    // An owner that flips and refreshes shows the check.
    CheckBoxItemWidget flipping(item, [](CheckBoxItemMo& it, CheckBoxItemWidget* w) {
        it.on = !it.on;
        w->refresh();
    }, Qt::gray);
    flipping.resize(200, 36);
    flipping.show();
    flipping.tap();
    flipping.repaint();
    EXPECT_TRUE(flipping.shownOn());
    EXPECT_EQ(flipping.iconPath(), QStringLiteral("assets/svg/checkbox03.svg"));
}
