/*
 * Tests the short messages shown over the root window. Toasts are made through MyGlobal, or
 * through corekit's ToastSink once MyGlobal has installed itself there, and are then inspected for
 * text, style, position, lifetime and painted colour. A table describes the look of each kind, and
 * separate tests cover stacking, the action toast's buttons, resizing and skin switches. The root
 * window, the sink and the skin are global, so the fixture sets up what it needs and undoes all
 * three afterwards.
 */
#include "waituntil.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"
#include "corekit/toastsink.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Gives each test an 800 x 600 window registered as the root. The expected positions below are
// worked out from that size.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinMgr::setSkinIndex(0);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(0xF7, 0xF7, 0xF7));
        window.setPalette(pal);
        window.resize(800, 600);
        window.show();
        MyGlobal::setRootWindow(&window);
    }
    void TearDown() override
    {
        // Toasts go first, while the root window is still registered. The root is then cleared
        // because the window is a member and dies with the fixture.
        MyGlobal::removeAllToasts();
        MyGlobal::setRootWindow(nullptr);
        // An empty sink replaces the one a test may have installed, so it does not carry over into
        // later tests.
        corekit::ToastSink::install({});
        SkinMgr::setSkinIndex(0);
    }
    QList<Toast*> toasts() const { return Toast::toastsIn(&window); }
    // Full opacity marks the end of the fade-in. The helper returns void because ASSERT_TRUE
    // contains a plain return, so a failure leaves only this helper and not the calling test.
    static void waitShown(Toast* t) { ASSERT_TRUE(QTest::qWaitFor([&] { return t->opacity() == 1.0; }, 3000)); }
    QWidget window;
};

// One kind of toast: the call that shows it and the look expected. For tint and shadow only their
// presence is compared, not their values.
struct KindRow {
    const char* name;
    std::function<Toast*()> show;
    QString text;
    qreal radius;
    int durationMs;
    int fontWeight;
    QString icon;
    bool tinted;
    bool shadow;
    bool takesInput;
};

const std::vector<KindRow>& kindRows()
{
    static const std::vector<KindRow> rows = {
        {"error", [] { return MyGlobal::showError(QStringLiteral("行情服务连接超时")); }, QStringLiteral("行情服务连接超时"), 8, 2000, 400, {}, false, false, false},
        {"info", [] { return MyGlobal::showInfo(QStringLiteral("已成功复制快讯")); }, QStringLiteral("已成功复制快讯"), 2, 2000, 400, {}, false, false, false},
        {"warning", [] { return MyGlobal::showWarning(); }, QStringLiteral("网络连接不可用"), 8, 2000, 400, {}, false, false, false},
        {"message_ok", [] { return MyGlobal::showMessageToast(QStringLiteral("保存成功")); }, QStringLiteral("保存成功"), 2, 2000, 600, QStringLiteral("assets/svg/success_icon.svg"), false, true, false},
        {"message_fail", [] { return MyGlobal::showMessageToast(QStringLiteral("保存失败"), true); }, QStringLiteral("保存失败"), 2, 2000, 600, QStringLiteral("assets/svg/fail_tips.svg"), true, true, false},
        {"action", [] { return MyGlobal::showActionToast(QStringLiteral("已加入书签"), [] {}); }, QStringLiteral("已加入书签"), 6, 3000, 600, {}, false, true, true},
    };
    return rows;
}

TEST_F(ToastTest, EveryKindSitsAtTheBottomCentreWithItsLookAndDuration)
{
    for (const KindRow& row : kindRows()) {
        SCOPED_TRACE(row.name);
        Toast* t = row.show();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text(), row.text);
        EXPECT_EQ(t->style().radius, row.radius);
        EXPECT_EQ(t->style().durationMs, row.durationMs);
        EXPECT_EQ(t->style().fontPx, 15);
        EXPECT_EQ(t->style().fontWeight, row.fontWeight);
        EXPECT_EQ(t->style().iconPath, row.icon);
        EXPECT_EQ(t->style().iconTint.has_value(), row.tinted);
        EXPECT_EQ(t->style().shadow.has_value(), row.shadow);
        // The attribute means that mouse events pass through, hence the negation: only the action
        // toast, with its buttons, may catch them.
        EXPECT_EQ(!t->testAttribute(Qt::WA_TransparentForMouseEvents), row.takesInput);
        const QRect box = t->boxRect();
        // QRect::bottom() is top + height - 1, so 1 is added to get the true lower edge, 30 px
        // above the window's end at 570.
        EXPECT_EQ(box.bottom() + 1, 600 - 30);
        // QRect::center() rounds to whole pixels, so the centre may be one off depending on the
        // box's width.
        EXPECT_LE(std::abs(box.center().x() - 400), 1);
        waitShown(t);
        for (const char* skin : {"light", "dark"}) {
            SkinMgr::setSkinIndex(QByteArray(skin) == "dark" ? 1 : 0);
            testkit::saveSnapshot(&window, QStringLiteral("toast_%1_%2").arg(row.name, skin));
        }
        SkinMgr::setSkinIndex(0);
        // Clearing here keeps each row on its own, so one kind's toast is not still standing in
        // the next kind's snapshot.
        MyGlobal::removeAllToasts();
        QCoreApplication::processEvents();
    }
}

TEST_F(ToastTest, StaysForItsDurationThenGoes)
{
    Toast* info = MyGlobal::showInfo(QStringLiteral("a"));
    // The toast deletes itself when its time is up. The QPointer then turns null, which is how the
    // end is noticed without touching a dead object.
    QPointer<Toast> guard(info);
    // The fade-out timer cannot fire before duration - 250 ms.
    bool early = false;
    // For an info toast of 2000 ms the fade-out starts no earlier than 1750 ms, so at 1500 ms it
    // must still be visible.
    ASSERT_TRUE(testkit::passTimersOf(1500, [&] { early = guard && guard->isVisible(); }));
    EXPECT_TRUE(early);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard; }, 4000));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ToastTest, NewToastKeepsOthersButActionToastClearsThem)
{
    MyGlobal::showInfo(QStringLiteral("one"));
    MyGlobal::showError(QStringLiteral("two"));
    EXPECT_EQ(toasts().size(), 2);
    // The two plain toasts stood side by side, but showing an action toast removes them and leaves
    // itself alone.
    Toast* action = MyGlobal::showActionToast(QStringLiteral("three"), [] {});
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), action);
}

TEST_F(ToastTest, ActionToastButtons)
{
    int secondary = 0;
    // The second button needs both a callback and a label. This call lacks the label and the next
    // lacks the callback, so each shows just the main button; with both given, the second button
    // comes first.
    Toast* onlyMain = MyGlobal::showActionToast(QStringLiteral("x"), [] {}, [&] { ++secondary; }, QString());
    EXPECT_EQ(onlyMain->buttonLabels(), QStringList{QStringLiteral("查看所有书签")});
    Toast* noCallback = MyGlobal::showActionToast(QStringLiteral("x"), [] {}, {}, QStringLiteral("撤销"));
    EXPECT_EQ(noCallback->buttonLabels(), QStringList{QStringLiteral("查看所有书签")});
    Toast* both = MyGlobal::showActionToast(QStringLiteral("x"), [] {}, [&] { ++secondary; }, QStringLiteral("撤销"));
    EXPECT_EQ(both->buttonLabels(), (QStringList{QStringLiteral("撤销"), QStringLiteral("查看所有书签")}));
}

TEST_F(ToastTest, PressingAnActionButtonRemovesEveryToastThenRunsTheAction)
{
    int actions = 0;
    // Starts at -1 so that an action that was not called cannot pass for one that found no toasts.
    int toastsWhenCalled = -1;
    Toast* t = MyGlobal::showActionToast(QStringLiteral("已加入书签"), [&] {
        ++actions;
        toastsWhenCalled = static_cast<int>(toasts().size());
    });
    // Added after the action toast, so the check for 0 proves that pressing the button clears
    // newer toasts as well as its own, and does so before the action runs.
    MyGlobal::showInfo(QStringLiteral("later"));
    waitShown(t);
    QAbstractButton* button = nullptr;
    for (auto* b : t->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("查看所有书签"))
            button = b;
    ASSERT_NE(button, nullptr);
    // A real click: the action toast takes pointer input.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(toastsWhenCalled, 0);
}

TEST_F(ToastTest, ActionToastTextStopsAtTwoLines)
{
    // Seven characters repeated 40 times make 280, about 4200 px at 15 px each, so the whole text
    // would need six lines even at the full 760 px.
    const QString longText = QString(QStringLiteral("很长的书签标题")).repeated(40);
    Toast* t = MyGlobal::showActionToast(longText, [] {});
    // The box keeps 20 px free on each side of the 800 px window.
    EXPECT_LE(t->boxRect().width(), 800 - 40);
    // Two lines of 15 px text plus padding, far less than the whole text would need.
    EXPECT_LT(t->boxRect().height(), 80);
    EXPECT_GE(t->boxRect().left(), 20);
    waitShown(t);
    testkit::saveSnapshot(&window, QStringLiteral("toast_action_long"));
}

TEST_F(ToastTest, SkinSwitchRepaintsAShownToast)
{
    Toast* t = MyGlobal::showInfo(QStringLiteral("skin"));
    waitShown(t);
    // A point 4 px in from the left edge at half height lies within the box and clear of its
    // rounded corners.
    const QPoint probe = t->boxRect().topLeft() + QPoint(4, t->boxRect().height() / 2);
    // Over the fixture's 0xF7 ground, an 80 % black box reads about 0.2 x 247 = 49, and the 90 %
    // white box of the dark skin about 254, so the limits 80 and 200 leave room on both sides.
    const QColor lightPixel = window.grab().toImage().pixelColor(probe);
    SkinMgr::setSkinIndex(1);
    const QColor darkPixel = window.grab().toImage().pixelColor(probe);
    EXPECT_LT(lightPixel.lightness(), 80);  // 80 % black box
    EXPECT_GT(darkPixel.lightness(), 200);  // 90 % white box
}

TEST_F(ToastTest, ToastSinkRoutesLowerLayerToasts)
{
    MyGlobal::installToastSink();
    corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("没有权限"));
    // The text passed with a warning is dropped: the toast must show the fixed network message
    // instead.
    corekit::ToastSink::show(corekit::ToastKind::Warning, QStringLiteral("ignored"));
    corekit::ToastSink::show(corekit::ToastKind::Success, QStringLiteral("ok"));
    const auto shown = toasts();
    // An assertion rather than an expectation, because the lines below index three entries. They
    // come in the order in which they were shown.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("没有权限"));
    EXPECT_EQ(shown[0]->style().radius, 8);
    EXPECT_EQ(shown[1]->text(), QStringLiteral("网络连接不可用"));
    EXPECT_EQ(shown[2]->style().iconPath, QStringLiteral("assets/svg/success_icon.svg"));
}

TEST_F(ToastTest, ToastFollowsWindowResize)
{
    Toast* t = MyGlobal::showInfo(QStringLiteral("resize"));
    // The new size moves the lower edge to 670 and the centre to 500. No event loop turn follows,
    // so the toast has to move during the resize itself.
    window.resize(1000, 700);
    EXPECT_EQ(t->boxRect().bottom() + 1, 700 - 30);
    EXPECT_LE(std::abs(t->boxRect().center().x() - 500), 1);
}

TEST(ToastWithoutWindow, IsOnlyLogged)
{
    MyGlobal::setRootWindow(nullptr);
    // The test holds only if nothing is visible in the process, so a window left open elsewhere
    // stops it here.
    for (QWidget* w : QApplication::topLevelWidgets())
        ASSERT_FALSE(w->isVisible());
    // Without a window there is nothing to show on, and callers get a null pointer back.
    EXPECT_EQ(MyGlobal::showInfo(QStringLiteral("nowhere")), nullptr);
}

} // namespace
