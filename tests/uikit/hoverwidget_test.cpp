#include "uikit/widgets/hoverwidgets.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// A parent that counts the presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
};

struct TapCase {
    const char* name;
    bool tapEnabled;
    Qt::MouseButton button;
    QPoint releaseAt;
    int taps;
    int pressesBehind; // presses that reach the parent
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class HoverWidgetTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(HoverWidgetTaps, ReportsTapsAndKeepsItsPresses)
{
    const TapCase& c = GetParam();
    PressCounter parent;
    parent.resize(200, 200);
    auto* w = new HoverWidget(&parent);
    w->setGeometry(10, 10, 50, 30);
    w->setTapEnabled(c.tapEnabled);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy taps(w, &HoverWidget::tapped);
    QTest::mousePress(w, c.button, {}, QPoint(5, 5));
    QTest::mouseRelease(w, c.button, {}, c.releaseAt);
    EXPECT_EQ(taps.count(), c.taps);
    EXPECT_EQ(parent.presses, c.pressesBehind);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoverWidgetTaps, ::testing::Values(
    TapCase{"left_click_inside", true, Qt::LeftButton, QPoint(20, 20), 1, 0},
    TapCase{"released_outside", true, Qt::LeftButton, QPoint(80, 20), 0, 0},
    TapCase{"right_button", true, Qt::RightButton, QPoint(20, 20), 0, 0},
    TapCase{"taps_off_lets_the_press_through", false, Qt::LeftButton, QPoint(20, 20), 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HoverWidget, CursorFollowsWhetherTapsAreTaken)
{
    QWidget parent; // a window always keeps a cursor of its own
    HoverWidget& w = *new HoverWidget(&parent);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor)); // a hover surface: no cursor of its own
    w.setTapEnabled(true);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    w.setDisabledCursor(Qt::ArrowCursor);
    w.setTapEnabled(false);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    w.setDisabledCursor(std::nullopt);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor));
    w.setTapCursor(std::nullopt);
    w.setTapEnabled(true); // taps without a hand, as a done item has
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor));
}

TEST(HoverWidget, HoverLightContainerSecondaryTapAndNoTapWithoutActions)
{
    QPoint secondary;
    int taps = 0;
    HoverLightContainer::Options o;
    o.onTap = [&] { ++taps; };
    o.onSecondaryTapUp = [&](QPoint p) { secondary = p; };
    HoverLightContainer box(nullptr, o);
    box.resize(40, 20);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(6, 7));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(secondary, box.mapToGlobal(QPoint(6, 7)));

    HoverLightContainer plain(nullptr, HoverLightContainer::Options{});
    EXPECT_FALSE(plain.isTapEnabled());
    EXPECT_FALSE(plain.testAttribute(Qt::WA_SetCursor));
}

TEST(HoverWidget, HoverLightContainerWithATooltipStillTaps)
{
    // The message wraps the content in a tooltip, which must not keep the tap to itself.
    int taps = 0;
    QWidget window;
    window.resize(200, 100);
    HoverLightContainer::Options o;
    o.message = QStringLiteral("独立窗口");
    o.onTap = [&] { ++taps; };
    auto* content = new QWidget;
    content->setFixedSize(24, 24);
    auto* box = new HoverLightContainer(content, o, &window);
    box->move(20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Through the window, so the press finds the widget under the pointer as a real one does.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, content->mapTo(&window, content->rect().center()));
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, box->mapTo(&window, QPoint(2, 2)));
    EXPECT_EQ(taps, 2);
}

} // namespace
