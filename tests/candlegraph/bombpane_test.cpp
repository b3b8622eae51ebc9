/*
 * Tests the bomb pane on two levels. BombChart drives the renderer without a widget and calls its
 * steps by hand, to check markers, thresholds, texts and keys. ShownBombChart runs a whole chart
 * offscreen, where the animated bomb and the lock overlay are child widgets of a layer over the
 * drawn pane; the picture and the frames load in the background, so its helpers wait for them.
 * Animations are held at chosen moments instead of being timed. Clock, time zone and dark mode are
 * shared by the whole process, so a test that changes them puts them back.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/secondary/bombchartrenderer.h"
#include "candlegraph/widget/bombanimations.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "corekit/clock.h"
#include "testenv.h"

#include <QFileInfo>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

// A bomb every 17 bars over the first 200, long and short turns alternating.
BombList bombPaneSpreadBombs(const CandleList& bars)
{
    BombList bombs;
    // Gives the indices 3, 20, 37 and so on up to 190, twelve bombs. The step is odd, so i is odd
    // and even by turns and the leading side changes with each bomb.
    for (size_t i = 3; i < 200; i += 17) {
        auto b = std::make_shared<BombMo>();
        // One second into the bar, so a bomb is found by the bar's time range and not by an equal
        // time.
        b->time = bars[i]->time + 1;
        b->mulOrderTur = i % 2 ? 3 : 1;
        b->shortOrderTur = i % 2 ? 1 : 3;
        bombs.push_back(b);
    }
    return bombs;
}

using Marker = SecondaryBombChartRenderer::Marker;

// A chart with 60 one-minute bars, bombs enabled and one threshold of 100 all day.
struct BombChart {
    // The order of these members matters: the pane is built from the controller and its data
    // holder, so the controller must be made first and destroyed last.
    KLineChartController controller;
    SecondaryBombChartRenderer pane{&controller, controller.dataHolder(), &SecondaryIndicatorEnum::bomb};
    CandleList bars = charttest::series(60, charttest::feed(2024, 3, 5, 10, 59));

    BombChart()
    {
        // One minute after the newest bar. The threshold in force depends on the hour of this
        // clock, so with the real time a result would hang on when the test runs.
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(charttest::bj(2024, 3, 5, 11, 0)));
        DataHolder& h = controller.dataHolder();
        h.bombEnabled = true;
        h.bombPeriodSeconds = 60;
        *h.secondaryIndicators = {&SecondaryIndicatorEnum::bomb};
        controller.setData(bars);
        h.visibleCount = 60;
    }
    // The fixed time is global; an empty source gives it up, so it does not leak into the next
    // test.
    ~BombChart() { corekit::Clock::setSource({}); }
    void transaction(qint64 volume, qint64 amount, qint64 longTur = 0, qint64 shortTur = 0)
    {
        auto t = std::make_shared<BombMo>();
        // Ten seconds into the newest bar. Against the threshold of 100 the volume reads as a
        // percentage: 85 gives a ratio of 0.85.
        t->time = bars.front()->time + 10;
        t->volume = volume;
        t->amount = amount;
        t->mulOrderTur = longTur;
        t->shortOrderTur = shortTur;
        TransactionListDataMo reply;
        reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
        reply.data = {t};
        EXPECT_TRUE(controller.setTransactionData(reply));
        // No widget drives this pane, so its steps are called here, onInit() with the sizes before
        // onComputeData().
        pane.onInit({600, 36}, {600, 36});
        pane.onComputeData({600, 36});
    }
};

// A 960 x 460 chart on screen (offscreen) with the bomb pane under the main pane, its
// newest transaction at volume / 100 of the threshold, in either look, locked or not.
struct ShownBombChart {
    std::shared_ptr<KLineConfigMo> config = std::make_shared<KLineConfigMo>();
    KLineChartController controller;
    // Declared after the controller it is given a pointer to, so it is destroyed first.
    std::unique_ptr<KLineChartWidget> widget;
    CandleList bars = charttest::walk(300);

    ShownBombChart(bool dark, qint64 volume, bool locked = false)
    {
        config->mainChartType = MainChartTypeEnum::candle;
        config->period = 1;
        config->fullCode = QStringLiteral("XAUUSD.GOODS");
        config->isDarkMode = dark;
        *config->secondaryIndicators = {&SecondaryIndicatorEnum::bomb, &SecondaryIndicatorEnum::volume};
        // The light look keeps the config's own colours; the dark one needs its set given here.
        if (dark) {
            config->bgColor = QColor::fromRgba(0xFF15171Cu);
            config->darkBgColor = QColor::fromRgba(0xFF22252Du);
            config->gridColor = QColor::fromRgba(0x1AFFFFFFu);
            config->subTextColor = QColor::fromRgba(0x80FFFFFFu);
            config->headerTextColor = QColor::fromRgba(0xCCFFFFFFu);
            config->bombMarkerColor = QColor::fromRgba(0x40FFFFFFu);
        }
        widget = std::make_unique<KLineChartWidget>(config, &controller);
        DataHolder& h = controller.dataHolder();
        h.bombEnabled = true;
        h.bombPeriodSeconds = 60;
        h.specialChartLocked = locked;
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(bars.front()->time));
        controller.setData(bars);
        controller.setBombData(bombPaneSpreadBombs(bars));
        newest(volume);
        widget->resize(960, 460);
        // To Qt the widget counts as shown, so layout, paint and show events run, but no window
        // appears.
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        // The bomb picture loads in the background. The rebuild after the wait has the pane drawn
        // with it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !h.resourceHolder->bombImage.isNull(); }, 2000));
        controller.rebuild();
    }
    // Can be called again while the chart is up, which lets a test take a running bomb away. The
    // amount stays the same; the volume decides the marker.
    void newest(qint64 volume)
    {
        auto t = std::make_shared<BombMo>();
        t->time = bars.front()->time + 10;
        t->volume = volume;
        t->amount = 123456789;
        TransactionListDataMo reply;
        reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
        reply.data = {t};
        controller.setTransactionData(reply);
        controller.rebuild();
    }
    ~ShownBombChart()
    {
        // The widget goes before the clock is given up, so it never runs on the real time.
        widget.reset();
        corekit::Clock::setSource({});
    }
    [[nodiscard]] TopLayoutWidget& layer() const { return *widget->topLayout(); }
    // The bomb's animation once its frames are in, or none.
    [[nodiscard]] Gif* bombGif() const
    {
        Gif* found = nullptr;
        const bool in = QTest::qWaitFor(
            [&] {
                // Direct children alone are searched, so a Gif inside another child of the layer
                // is not taken for the bomb. Two of them, or one still without frames, do not
                // count; after 2 seconds of that the result is null, which callers must check.
                const auto gifs = layer().findChildren<Gif*>(Qt::FindDirectChildrenOnly);
                found = gifs.size() == 1 && gifs.front()->frameCount() > 0 ? gifs.front() : nullptr;
                return found != nullptr;
            },
            2000);
        return in ? found : nullptr;
    }
    [[nodiscard]] BombLockOverlay* lockOverlay() const
    {
        if (!QTest::qWaitFor([&] { return layer().findChild<BombLockOverlay*>() != nullptr; }, 2000))
            return nullptr;
        return layer().findChild<BombLockOverlay*>();
    }
    // The bomb pane's strip of the chart as drawn now.
    [[nodiscard]] QImage paneStrip()
    {
        const StyleHolder& s = controller.styleHolder();
        const QImage all = widget->grab().toImage();
        // The pane starts at a fraction of a pixel, so the cut is widened to keep half-covered
        // rows: with a top of 300.15 and a height of 36 it takes 37 rows from row 300.
        const double top = s.mainChartRealHeight + 0.15;
        return all.copy(QRect(0, int(std::floor(top)), all.width(), int(std::ceil(s.bombChartHeight())) + 1));
    }
};

// Runs the controller to a value and stops it there.
void holdAt(GifController& ctrl, double value)
{
    // A controller that is already paused or stopped is just moved.
    if (ctrl.state() == QAbstractAnimation::Running)
        ctrl.pause();
    // Setting the time updates the value at once, so the frame can be checked on the next line:
    // 0.5 of an 800 ms run is 400 ms. A controller that replays its end does not stay: held at
    // 1.0, it jumps back and is running again.
    ctrl.setCurrentTime(int(std::lround(value * ctrl.duration())));
}

} // namespace

TEST(BombPane, NewestTransactionState)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    struct Case {
        qint64 volume;
        Marker marker;
        size_t gaugeColors;
    };
    // Yellow already warns below the threshold, here at 0.85. Above it, at 1.2, the marker is red
    // and the gauge gets a third colour.
    const Case cases[] = {{50, Marker::grey, 2}, {85, Marker::yellow, 2}, {120, Marker::red, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        BombChart chart;
        chart.transaction(c.volume, 123456789);
        EXPECT_DOUBLE_EQ(chart.pane.latestRatio, c.volume / 100.0);
        // nullptr asks for the state of the newest transaction instead of that of a selected bar.
        EXPECT_EQ(chart.pane.marker(nullptr), c.marker);
        EXPECT_EQ(chart.pane.gaugeColors().size(), c.gaugeColors);
    }
}

TEST(BombPane, AmountsSharesAndLockKey)
{
    // The larger unit starts above 100 million: 123456789 is 1.23 of it, while 1e8 itself is still
    // 10000.00 of the smaller one. 99999 is 9.9999 of the smaller one and rounds to 10.00.
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(123456789), QStringLiteral("1.23亿美元"));
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(99999), QStringLiteral("10.00万美元"));
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(1e8), QStringLiteral("10000.00万美元"));
    // 3 of 3 + 1 is 75 %. With no turns on either side there is no share to give, so the result is
    // empty and not 0.
    EXPECT_EQ(SecondaryBombChartRenderer::longPercent(3, 1), 75);
    EXPECT_EQ(SecondaryBombChartRenderer::longPercent(0, 0), std::nullopt);

    const bool dark = KLineGlobal::isDarkMode();
    KLineGlobal::setDarkMode(false);
    BombChart chart;
    chart.controller.styleHolder().autoChartHeight = true;
    *chart.controller.dataHolder().secondaryIndicators = {&SecondaryIndicatorEnum::bomb, &SecondaryIndicatorEnum::macd};
    // The ending "-2" comes with autoChartHeight on and two secondary indicators; the shown charts
    // below get a key without it.
    EXPECT_EQ(chart.pane.lockKey(1200), QStringLiteral("ic_kline_bomb_lock_1200-false-2"));
    KLineGlobal::setDarkMode(dark);
}

TEST(BombPane, ThresholdHoursAreTheMarketsInEveryZone)
{
    // 100 in trading hours, 1000 after: Beijing 11:00 and a transaction at 10:59 on the feed's
    // clock (a minute bar's own time) both fall in 9-15 wherever the machine is.
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        // Set before the chart is built, so its bars and its clock are made in this zone too, and
        // restored after the chart is gone.
        testkit::ScopedTimeZone tz{zone};
        BombChart chart;
        auto t = std::make_shared<BombMo>();
        t->time = chart.bars.front()->time;
        // 85 tells the two thresholds apart: it is 0.85 of 100, which is yellow, but 0.085 of
        // 1000, which would be grey.
        t->volume = 85;
        TransactionListDataMo reply;
        reply.config = QStringLiteral(R"({"bomb":[{"time":"9-15","threshold":100},{"time":"15-24","threshold":1000}]})");
        reply.data = {t};
        ASSERT_TRUE(chart.controller.setTransactionData(reply));
        chart.pane.onInit({600, 36}, {600, 36});
        chart.pane.onComputeData({600, 36});
        DataHolder& h = chart.controller.dataHolder();
        EXPECT_EQ(h.currentThreshold, 100);
        EXPECT_EQ(chart.pane.marker(nullptr), Marker::yellow);
        // Acts as a long press on the newest bar, which selectedCandle() then returns.
        h.longPressOffset = QPointF(100, 10);
        h.longPressCandle = chart.bars.front();
        EXPECT_EQ(chart.pane.marker(chart.pane.selectedCandle()), Marker::yellow);
    }
}

TEST(BombPane, SelectedBarWithBombsIsRed)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    BombChart chart;
    // Volume 10 is a ratio of 0.1 and grey by itself, so the red below comes from the bomb inside
    // the bar's minute.
    chart.transaction(10, 5000, 3, 1);
    DataHolder& h = chart.controller.dataHolder();
    auto bomb = std::make_shared<BombMo>();
    bomb->time = chart.bars.front()->time + 5;
    chart.controller.setBombData({bomb});
    h.longPressOffset = QPointF(100, 10);
    h.longPressCandle = chart.bars.front();
    EXPECT_EQ(chart.pane.selectedCandle(), chart.bars.front());
    EXPECT_EQ(chart.pane.marker(chart.pane.selectedCandle()), Marker::red);
    // This bar holds neither the bomb nor the transaction.
    h.longPressCandle = chart.bars[3];
    EXPECT_EQ(chart.pane.marker(chart.pane.selectedCandle()), Marker::grey);
}

TEST(BombPaneSnapshots, ThreeStates)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const bool wasDark = KLineGlobal::isDarkMode();
    for (const bool dark : {false, true}) {
        for (const qint64 volume : {50, 85, 120}) {
            auto c = std::make_shared<KLineConfigMo>();
            c->mainChartType = MainChartTypeEnum::candle;
            c->period = 1;
            c->fullCode = QStringLiteral("XAUUSD.GOODS");
            c->isDarkMode = dark;
            *c->secondaryIndicators = {&SecondaryIndicatorEnum::bomb, &SecondaryIndicatorEnum::volume};
            if (dark) {
                c->bgColor = c->darkBgColor = QColor::fromRgba(0xFF15171Cu);
                c->gridColor = QColor::fromRgba(0x1AFFFFFFu);
                c->subTextColor = QColor::fromRgba(0x80FFFFFFu);
                c->headerTextColor = QColor::fromRgba(0xCCFFFFFFu);
                c->bombMarkerColor = QColor::fromRgba(0x40FFFFFFu);
            }
            // Built anew for each look and volume, so no pass sees the state of the one before.
            // The widget comes second because it is given the controller and must go first.
            KLineChartController controller;
            KLineChartWidget widget(c, &controller);
            DataHolder& h = controller.dataHolder();
            h.bombEnabled = true;
            h.bombPeriodSeconds = 60;
            const CandleList bars = charttest::walk(300);
            corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(bars.front()->time));
            controller.setData(bars);
            controller.setBombData(bombPaneSpreadBombs(bars));
            auto t = std::make_shared<BombMo>();
            t->time = bars.front()->time + 10;
            t->volume = volume;
            t->amount = 123456789;
            TransactionListDataMo reply;
            reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
            reply.data = {t};
            controller.setTransactionData(reply);
            widget.resize(960, 460);
            widget.setAttribute(Qt::WA_DontShowOnScreen, true);
            widget.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !h.resourceHolder->bombImage.isNull(); }, 2000));
            controller.rebuild();
            // Lets the rebuild's events run, has the pending frame drawn by flushFrame(), then
            // leaves time for what that drawing sets off, such as the animated bomb's widget.
            QTest::qWait(30);
            widget.flushFrame();
            QTest::qWait(80);
            if (volume >= 85) { // the animated bomb shows once its frames are in
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        const Gif* gif = widget.topLayout()->findChild<Gif*>();
                        return gif && gif->frameCount() > 0;
                    },
                    2000));
            }
            const QString name = QStringLiteral("chart_bomb_%1_%2").arg(volume).arg(dark ? "dark" : "light");
            EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&widget, name)));
            corekit::Clock::setSource({});
        }
    }
    // The loop ends in the dark look, and the mode is global.
    KLineGlobal::setDarkMode(wasDark);
}

TEST(BombPaneAnimations, TheBombsFrameFollowsItsControllerWhileShown)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const bool wasDark = KLineGlobal::isDarkMode();
    struct Case {
        qint64 volume;
        const char* key;
        bool onTheLayersRedController;
    };
    const Case cases[] = {{85, "bombYellow_960-", false}, {120, "bombRed_960-", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ShownBombChart chart(false, c.volume);
        Gif* gif = chart.bombGif();
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(chart.layer().items().size(), 1);
        EXPECT_TRUE(chart.layer().items().front().key.startsWith(QLatin1String(c.key)));
        EXPECT_EQ(gif->size(), QSize(20, 20));
        GifController& ctrl = *gif->controller();
        // The red bomb runs on a controller that belongs to the layer, the yellow one on another.
        // That decides how each run ends when the bomb goes away, checked at the end of the loop.
        EXPECT_EQ(&ctrl == chart.layer().bombRedGifCtrl(), c.onTheLayersRedController);
        EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running);
        const int n = gif->frameCount();
        ASSERT_GE(n, 8);
        // Each frame lasts 100 ms.
        EXPECT_EQ(ctrl.duration(), n * 100);

        // A new frame repaints the bomb alone: its box is opaque, the chart under it is left be.
        EXPECT_TRUE(gif->testAttribute(Qt::WA_OpaquePaintEvent));
        // Lets paints still pending from the start run out, so the count is taken on a quiet
        // chart.
        QTest::qWait(50);
        const int bodyPaints = chart.widget->body()->paintCount();
        for (const double v : {0.0, 0.3, 0.5, 0.7}) {
            SCOPED_TRACE(v);
            holdAt(ctrl, v);
            // With 8 frames, 0.5 gives floor(3.5) = 3 and 0.7 gives floor(4.9) = 4; the last frame
            // comes up at 1 alone.
            EXPECT_EQ(gif->frameIndex(), int(std::floor((n - 1) * v)));
            // Time for a repaint to reach the body, if the new frame had asked for one.
            QTest::qWait(20);
        }
        EXPECT_EQ(chart.widget->body()->paintCount(), bodyPaints);

        // Hidden, the run waits; shown again, it goes on.
        ctrl.resume();
        // holdAt() had left the run paused. It was resumed just above, so the Paused found next is
        // due to hiding.
        chart.widget->hide();
        EXPECT_EQ(ctrl.state(), QAbstractAnimation::Paused);
        chart.widget->show();
        EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running);
        if (c.onTheLayersRedController) {
            // The end of the red bomb's run goes back to its last quarter, again and again.
            holdAt(ctrl, 1.0);
            // The jump back happens while the time is being set, so the controller is running
            // again by now. The tolerance allows for a few milliseconds of progress.
            EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running);
            EXPECT_NEAR(ctrl.value(), bombanimations::kRedReplayFrom, 0.01);
            EXPECT_EQ(gif->frameIndex(), Gif::frameFor(n, ctrl.value()));
        }
        // A quiet newest transaction takes the bomb away, and its run with it.
        const QPointer<GifController> run = &ctrl;
        // From here on ctrl must not be touched, as a controller may be deleted along with its
        // bomb; the QPointer turns null in that case. A ratio of 0.5 brings the grey marker, which
        // is drawn and has no animation.
        chart.newest(50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chart.layer().findChildren<Gif*>().isEmpty(); }, 2000));
        EXPECT_TRUE(chart.layer().items().isEmpty());
        EXPECT_TRUE(!run || run->state() == QAbstractAnimation::Stopped);
    }
    KLineGlobal::setDarkMode(wasDark);
}

TEST(BombPaneAnimations, TheLockOverlayFadesInWithTheLockOpacity)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const bool wasDark = KLineGlobal::isDarkMode();
    // Volume 50 keeps the animated bomb out of the layer, so the lock overlay is there on its own.
    ShownBombChart chart(false, 50, true);
    DataHolder& h = chart.controller.dataHolder();
    BombLockOverlay* lock = chart.lockOverlay();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(h.bombLockKey, QStringLiteral("ic_kline_bomb_lock_960-false"));
    // "加载中" until the animation has decoded.
    EXPECT_EQ(lock->contentOpacity(), 0.0);
    // The holder's value goes to 1 once the frames are in and sets off the fade. The overlay's own
    // opacity follows over the next 100 ms, so the two differ for a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bombLockOpacity.value() == 1.0; }, 2000));
    ASSERT_GT(lock->content()->frameCount(), 0);

    // Fading in over 100 ms, the content's opacity follows the fade.
    QVariantAnimation& fade = lock->fade();
    EXPECT_EQ(fade.duration(), BombLockOverlay::kFadeMs);
    // Paused, the fade moves by setCurrentTime() alone, and the passing of real time cannot shift
    // a value between two checks.
    fade.pause();
    for (const double at : {0.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(at);
        fade.setCurrentTime(int(at * fade.duration()));
        EXPECT_NEAR(lock->contentOpacity(), at, 0.01);
    }
    // Anything but 1 switches at once; 1 again fades from where it is.
    h.bombLockOpacity.setValue(0.0);
    EXPECT_EQ(lock->contentOpacity(), 0.0);
    EXPECT_NE(fade.state(), QAbstractAnimation::Running);
    h.bombLockOpacity.setValue(1.0);
    EXPECT_EQ(fade.state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade.startValue().toDouble(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock->contentOpacity() == 1.0; }, 1000));

    // The lock animation loops its frames between 0.8 and 0.98 after its first run.
    GifController& ctrl = *lock->content()->controller();
    // The overlay does not bring a controller of its own but uses the layer's.
    EXPECT_EQ(&ctrl, chart.layer().bombLockGifCtrl());
    EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running);
    // 0.99 lies past the turning point of 0.98, so the controller does not stay there but goes
    // back to kLockReplayFrom.
    holdAt(ctrl, 0.99);
    EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running);
    EXPECT_NEAR(ctrl.value(), bombanimations::kLockReplayFrom, 0.01);
    EXPECT_EQ(lock->content()->frameIndex(), Gif::frameFor(lock->content()->frameCount(), ctrl.value()));

    // A new width is a new key: "加载中" again until the new animation is in.
    chart.widget->resize(800, 460);
    // The key carries the chart's width, so the resize from 960 to 800 is enough to change it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bombLockKey == QStringLiteral("ic_kline_bomb_lock_800-false"); }, 2000));
    EXPECT_EQ(h.bombLockOpacity.value(), 0.0);
    // Looked up again instead of using lock, which belongs to the old key.
    BombLockOverlay* again = chart.lockOverlay();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->contentOpacity(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->contentOpacity() == 1.0; }, 2000));
    KLineGlobal::setDarkMode(wasDark);
}

TEST(BombPaneSnapshots, AnimationFramesAndTheLockFadeInBothLooks)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const bool wasDark = KLineGlobal::isDarkMode();
    for (const charttest::Look& look : charttest::kLooks) {
        SCOPED_TRACE(look.name);
        std::vector<QImage> strips;
        {
            // The block matters: a ShownBombChart fixes the global clock and gives it up in its
            // destructor, so one chart must be gone before the next is built.
            ShownBombChart grey(look.dark, 50);
            QTest::qWait(50);
            EXPECT_TRUE(grey.layer().items().isEmpty()); // the grey icon is drawn, not floated
            strips.push_back(grey.paneStrip());
        }
        // Yellow and red, each at three moments of its run (red's last in the replayed quarter).
        struct Case {
            qint64 volume;
            int frames[3];
        };
        // The numbers follow from floor((n - 1) * v) at 0, 0.5 and 0.9: 8 yellow frames give 0, 3
        // and 6, 17 red ones 0, 8 and 14. Animations with other frame counts need other numbers
        // here.
        const Case cases[] = {{85, {0, 3, 6}}, {120, {0, 8, 14}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.volume);
            ShownBombChart chart(look.dark, c.volume);
            Gif* gif = chart.bombGif();
            ASSERT_NE(gif, nullptr);
            const QColor bg = chart.controller.styleHolder().bgColor;
            int k = 0;
            for (const double v : {0.0, 0.5, 0.9}) {
                holdAt(*gif->controller(), v);
                EXPECT_EQ(gif->frameIndex(), c.frames[k++]);
                const QImage shot = chart.widget->grab().toImage();
                // The bomb's box is the look's pane background.
                EXPECT_EQ(shot.pixelColor(gif->mapTo(chart.widget.get(), QPoint(1, 1))), bg);
                strips.push_back(chart.paneStrip());
            }
        }
        // The lock overlay: "加载中" on the panel colour, half faded in, and fully in.
        {
            ShownBombChart chart(look.dark, 50, true);
            DataHolder& h = chart.controller.dataHolder();
            BombLockOverlay* lock = chart.lockOverlay();
            ASSERT_NE(lock, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return h.bombLockOpacity.value() == 1.0; }, 2000));
            // Holds the lock animation on one frame, so the three shots differ by the fade alone.
            holdAt(*lock->content()->controller(), 0.5);
            lock->fade().pause();
            const QColor panel = chart.controller.styleHolder().darkBgColor;
            const QPoint inside = lock->mapTo(chart.widget.get(), QPoint(2, 2));
            for (const double at : {0.0, 0.5, 1.0}) {
                lock->fade().setCurrentTime(int(at * BombLockOverlay::kFadeMs));
                const QImage shot = chart.widget->grab().toImage();
                // At 0 nothing lies over the panel colour. At 0.5 and 1 the content covers this
                // pixel, in part or in full, so the colour must change.
                if (at == 0.0)
                    EXPECT_EQ(shot.pixelColor(inside), panel);
                else
                    EXPECT_NE(shot.pixelColor(inside), panel);
                strips.push_back(chart.paneStrip());
            }
        }
        int height = 0;
        for (const QImage& strip : strips)
            height += strip.height() + 4;
        // Stacks the strips with 4 grey rows after each one. 960 is the width the widget was
        // given, so the strips fit exactly.
        QImage sheet(960, height, QImage::Format_ARGB32);
        sheet.fill(Qt::gray);
        QPainter p(&sheet);
        int y = 0;
        for (const QImage& strip : strips) {
            p.drawImage(0, y, strip);
            y += strip.height() + 4;
        }
        // The painter must let go of the image before it is turned into a pixmap.
        p.end();
        QLabel label;
        label.setPixmap(QPixmap::fromImage(sheet));
        label.resize(sheet.size());
        const QString name = QStringLiteral("chart_bomb_pane_animations_%1").arg(QLatin1String(look.name));
        EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&label, name)));
        // One grey strip, three each for yellow and red, and three for the lock.
        EXPECT_EQ(strips.size(), 10u);
    }
    KLineGlobal::setDarkMode(wasDark);
}

namespace {

// Keeps where each text of a paint lands.
class HeaderTexts : public QPaintDevice {
public:
    explicit HeaderTexts(QSize size) : m_size(size) {}
    // QPainter fetches the engine through this const method and then changes it by drawing, which
    // is why the member is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // Texts pile up from paint to paint, so a fresh device is needed for each drawing that is to
    // be looked at alone.
    [[nodiscard]] const std::vector<std::pair<QString, QRectF>>& texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDpiX:
        // Fonts sized in points depend on the resolution. Taking it from a real image gives texts
        // the width they would have when painted on one.
        case PdmPhysicalDpiX: return m_probe.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY: return m_probe.logicalDpiY();
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // With all features claimed, QPainter does not emulate transforms and the like itself but
        // leaves them to the engine, so drawTextItem() receives plain text at untransformed
        // positions.
        Engine() : QPaintEngine(AllFeatures) {}
        // Must be true: otherwise QPainter::begin() fails and no text is recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QFontMetricsF fm(item.font());
            // Qt passes the left end of the baseline, so the box starts one ascent higher. Mapping
            // it through the painter's transform puts texts drawn under different translations
            // into the same device coordinates, where they can be compared.
            const QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.height());
            texts.emplace_back(item.text(), painter()->combinedTransform().mapRect(box));
        }
        Type type() const override { return User; }
        std::vector<std::pair<QString, QRectF>> texts;
    };
    mutable Engine m_engine;
    QSize m_size;
    QImage m_probe{1, 1, QImage::Format_ARGB32_Premultiplied};
};

} // namespace

// In a cell of six the header band has no room for the title and the amount: the amount
// stays and the title stands aside; with room, both show and never touch.
TEST(BombPane, ANarrowHeaderKeepsTheAmountAndNeverWritesOverTheTitle)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    struct Row { double width; bool title; };
    for (const Row& r : {Row{125, false}, Row{400, true}, Row{960, true}}) {
        SCOPED_TRACE(r.width);
        BombChart chart;
        // No widget loads the picture in this test, so an image of a known size is set by hand.
        chart.controller.dataHolder().resourceHolder->bombImage = QImage(33, 33, QImage::Format_ARGB32_Premultiplied);
        // The amount is 3703.73 in units of ten thousand, so its text has the ending that is
        // looked for below.
        chart.transaction(50, 37037300);
        HeaderTexts device(QSize(int(r.width), 16));
        {
            QPainter p(&device);
            chart.pane.drawHeader(p, QSizeF(r.width, 16));
        }
        bool title = false;
        bool amount = false;
        for (const auto& [text, box] : device.texts()) {
            // Title and amount are drawn as separate texts, so the flags gather over the whole
            // list.
            title = title || text == QStringLiteral("资金炸弹");
            amount = amount || text.endsWith(QStringLiteral("万美元"));
        }
        EXPECT_TRUE(amount);
        EXPECT_EQ(title, r.title);
        const auto& texts = device.texts();
        // Compares each text with those after it, so each pair comes up once. Boxes that merely
        // share an edge pass, as intersects() needs a common area.
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
                    << texts[i].first.toStdString() << " / " << texts[j].first.toStdString();
    }
}
