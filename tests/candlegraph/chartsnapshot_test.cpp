// The chart rendered offscreen in both looks, for a person to look at: candles with their
// scales, the loading notice, the fail label, the long-press crosshair, a portrait day chart
// with its time-share button and the price axis outside.
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/gesture/klinegesturehandler.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "snapshotcheck.h"
#include "testenv.h"

#include <QFileInfo>
#include <QImage>
#include <QPolygonF>
#include <QTest>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::kLooks;
using charttest::Look;

namespace {

// Builds the one-minute candle config the tests in this file start from. The light look keeps the
// colours KLineConfigMo is constructed with; just the dark look overrides them here, so a new
// colour that matters on a dark ground has to be added to that branch.
std::shared_ptr<KLineConfigMo> shownChartConfig(bool dark)
{
    auto c = std::make_shared<KLineConfigMo>();
    c->mainChartType = MainChartTypeEnum::candle;
    c->period = 1;
    c->fullCode = QStringLiteral("XAUUSD.FXCM");
    c->autoChartHeight = true;
    c->showCountdown = true;
    c->isDarkMode = dark;
    if (dark) {
        // Both ground colours get the same dark value, so the picture has the same ground
        // whichever of the two a painter reads.
        c->bgColor = c->darkBgColor = QColor::fromRgba(0xFF15171Cu);
        // The top byte is the alpha and fromRgba keeps it: 0x1A is 26 of 255, white at about a
        // tenth, so the grid tints the ground instead of covering it.
        c->gridColor = QColor::fromRgba(0x1AFFFFFFu);
        c->subTextColor = QColor::fromRgba(0x80FFFFFFu);
        c->crossColor = QColor::fromRgba(0x99FFFFFFu);
        c->headerTextColor = QColor::fromRgba(0xCCFFFFFFu);
        c->extremeColor = QColor::fromRgba(0xFFA0A4AEu);
    }
    return c;
}

// A shown chart with its images loaded and its first frame painted.
struct ShownChart {
    // Declared before the widget, which holds a pointer to it: members are destroyed in reverse
    // order, so the widget goes first.
    KLineChartController controller;
    std::unique_ptr<KLineChartWidget> widget;

    // Brings a chart to the state a snapshot needs: data and size are in place before show, so the
    // first frame already has both. The config is shared with the caller, who can still read its
    // colours afterwards.
    ShownChart(std::shared_ptr<KLineConfigMo> c, const CandleList& bars, QSize size, bool waitForImages = true)
    {
        widget = std::make_unique<KLineChartWidget>(std::move(c), &controller);
        controller.setData(bars);
        widget->resize(size);
        // The widget counts as visible, so it is laid out and painted as usual, but no window
        // appears on the desktop.
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        if (waitForImages) {
            // Images arrive through the event loop after construction, and the logo stands for
            // them here. A timeout after 2000 ms is recorded as a failure but does not stop the
            // constructor, where a fatal assertion could not be used.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !controller.dataHolder().resourceHolder->logoImage.isNull(); }, 2000));
        }
        settle();
    }
    // Call this after a change and before a snapshot. The first wait lets queued work run,
    // flushFrame then deals with the frame, and the second wait leaves time for what that frame
    // queued, such as the overlay requests that arrive 10 ms after a paint.
    void settle()
    {
        QTest::qWait(30);
        widget->flushFrame();
        QTest::qWait(30);
    }
    DataHolder& holder() { return controller.dataHolder(); }
    QString snap(const QString& name)
    {
        const QString path = testkit::saveSnapshot(widget.get(), name);
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        // The file is in device pixels while the widget's size is logical: 960 by 420 at a ratio
        // of 2 must give 1920 by 840.
        EXPECT_EQ(QImage(path).size(), widget->size() * widget->devicePixelRatioF());
        return path;
    }
    // The retry region left of the oldest bar (100 wide, no id), in the widget's coordinates.
    std::optional<QRect> failLabelArea()
    {
        for (const auto& [region, callback] : holder().clickRegions) {
            // Regions with an id belong to named buttons such as viewTimeshare; the retry region
            // has none and is told from other nameless ones by its four corners and its width.
            if (!region->clickId.isEmpty() || region->points.size() != 4)
                continue;
            QRectF r = QPolygonF(region->points).boundingRect();
            // The region's points are relative to the body, but the snapshot shows the whole
            // widget, so the body's offset is added. toAlignedRect rounds outwards and so cuts off
            // no part of the label.
            if (qFuzzyCompare(r.width(), 100.0))
                return r.toAlignedRect().translated(widget->body()->mapTo(widget.get(), QPoint()));
        }
        return std::nullopt;
    }
};

// The look held by KLineGlobal is shared by the whole process, so it is saved before each test and
// put back after it. The fixed time zone makes the time labels come out the same on any machine.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override { m_dark = KLineGlobal::isDarkMode(); }
    void TearDown() override { KLineGlobal::setDarkMode(m_dark); }
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    bool m_dark = false;
};

} // namespace

TEST_F(Snapshots, CandlesWithScalesCountdownExtremesAndLogo)
{
    for (const Look& look : kLooks) {
        const CandleList bars = charttest::walk(600);
        // The newest bar is at the front. Setting the clock 15 seconds after its time, rather than
        // using the real one, makes the countdown independent of when the test runs.
        KLineGlobal::setServerTime(bars.front()->time + 15);
        ShownChart chart(shownChartConfig(look.dark), bars, {960, 420});
        EXPECT_TRUE(chart.widget->body()->isVisible());
        EXPECT_FALSE(chart.widget->loading()->isVisible());
        EXPECT_GT(chart.widget->body()->paintCount(), 0);
        EXPECT_GT(chart.holder().visibleCount, 100);
        chart.snap(QStringLiteral("chart_candles_") + QLatin1String(look.name));
    }
}

TEST_F(Snapshots, TheLoadingNotice)
{
    for (const Look& look : kLooks) {
        ShownChart chart(shownChartConfig(look.dark), charttest::walk(600), {960, 420});
        // The status is set on a chart that is already painted, so a rebuild and another settle
        // are needed before the notice can be seen.
        chart.holder().changeLoadMoreStatus(LoadStatusEnum::load);
        chart.controller.rebuild();
        chart.settle();
        EXPECT_TRUE(chart.widget->loading()->isVisible());
        EXPECT_FALSE(chart.widget->loading()->icon().isNull());
        chart.snap(QStringLiteral("chart_loading_") + QLatin1String(look.name));
    }
}

TEST_F(Snapshots, TheFailLabelBesideTheOldestBar)
{
    for (const Look& look : kLooks) {
        // Kept in a variable because the ground colour is compared with the snapshot further down.
        const auto config = shownChartConfig(look.dark);
        ShownChart chart(config, charttest::walk(60), {960, 420});
        chart.holder().changeLoadMoreStatus(LoadStatusEnum::fail);
        chart.controller.rebuild();
        chart.settle();
        const QString path = chart.snap(QStringLiteral("chart_fail_") + QLatin1String(look.name));
        SCOPED_TRACE(look.name);
        EXPECT_EQ(chart.holder().loadMoreStatus, LoadStatusEnum::fail);
        EXPECT_EQ(loadMoreText(chart.holder().loadMoreStatus), QStringLiteral("加载失败\n点击重试"));
        // Sixty bars leave room on the left: the label stands there, on the look's ground.
        const QImage shot(path);
        EXPECT_TRUE(testkit::hasGround(shot, look.dark ? config->darkBgColor : config->bgColor));
        const std::optional<QRect> label = chart.failLabelArea();
        // Fatal, since the lines below dereference the label.
        ASSERT_TRUE(label.has_value());
        EXPECT_GT(label->left(), 0);
        EXPECT_TRUE(testkit::readsOn(shot, *label, 3.0));
    }
}

TEST_F(Snapshots, TheLongPressCrosshairWithItsDateLabel)
{
    for (const Look& look : kLooks) {
        ShownChart chart(shownChartConfig(look.dark), charttest::walk(600), {960, 420});
        // The handler is called directly, so the test needs no synthetic mouse events and no wait
        // for a press to become a long one.
        chart.widget->body()->gestureHandler().onLongPressUpdate(TapEvent{{520, 160}});
        chart.settle();
        EXPECT_TRUE(chart.holder().longPressCandle);
        EXPECT_TRUE(chart.holder().crossValue.has_value());
        chart.snap(QStringLiteral("chart_crosshair_") + QLatin1String(look.name));
    }
}

TEST_F(Snapshots, APortraitDayChartWithTheTimeshareButton)
{
    for (const Look& look : kLooks) {
        auto c = shownChartConfig(look.dark);
        c->period = 5;
        c->showCountdown = false;
        // Taller than wide, which is what makes the orientation portrait below.
        ShownChart chart(c, charttest::walk(200), {420, 640});
        chart.holder().setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("09:30"), 240);
        chart.widget->body()->gestureHandler().onLongPressUpdate(TapEvent{{200, 200}});
        chart.settle();
        EXPECT_EQ(chart.holder().orientation, Orientation::portrait);
        // The button is found by its click region, not by its pixels; one region with the id is
        // enough.
        bool button = false;
        for (const auto& [r, cb] : chart.holder().clickRegions)
            button = button || r->clickId == QLatin1String("viewTimeshare");
        EXPECT_TRUE(button);
        chart.snap(QStringLiteral("chart_portrait_timeshare_") + QLatin1String(look.name));
    }
}

TEST_F(Snapshots, ThePriceAxisOutsideTheBars)
{
    for (const Look& look : kLooks) {
        auto c = shownChartConfig(look.dark);
        c->priceAxisInside = false;
        const CandleList bars = charttest::walk(600);
        KLineGlobal::setServerTime(bars.front()->time + 15);
        ShownChart chart(c, bars, {960, 420});
        // chartWidth covers the bars without the axis, so the axis must have taken more than 30 of
        // the 960 px.
        EXPECT_LT(chart.holder().chartWidth, 960 - 30);
        chart.snap(QStringLiteral("chart_axis_outside_") + QLatin1String(look.name));
    }
}

// With the price axis outside, the bars and their time labels sit left of it: at narrow
// widths the first label must still start inside the chart, not be cut at its left edge.
TEST_F(Snapshots, TheFirstTimeLabelIsWholeWithTheAxisOutside)
{
    for (const int width : {456, 600, 960}) {
        SCOPED_TRACE(width);
        auto c = shownChartConfig(false);
        c->priceAxisInside = false;
        const CandleList bars = charttest::walk(600);
        KLineGlobal::setServerTime(bars.front()->time + 15);
        ShownChart chart(c, bars, {width, 420});
        // One known pixel format for the comparisons below.
        const QImage shot = QImage(chart.snap(QStringLiteral("chart_axis_outside_at_%1").arg(width)))
                                .convertToFormat(QImage::Format_ARGB32);
        // The label band is the bottom 24 px; its first two columns hold nothing but ground.
        const QRgb ground = shot.pixel(0, shot.height() - 24);
        // The band's own top left pixel is the reference. At a height of 420 the rows are 396 to
        // 419, and a label cut at the left edge would leave ink in column 0 or 1.
        for (int y = shot.height() - 24; y < shot.height(); ++y)
            for (int x = 0; x < 2; ++x)
                ASSERT_EQ(shot.pixel(x, y), ground) << x << "," << y;
    }
}
