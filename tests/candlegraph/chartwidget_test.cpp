// The chart element: width capture, builds, the fixed height, orientation, repaint merging,
// the overlay layer, image loading, GIF playback and the bullet.
#include "waituntil.h"
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/widget/imageutil.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "corekit/console.h"
#include "testenv.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace candlegraph;

namespace {

// Makes a config for a chart that need not be shown. The configure callback runs last, so it can
// override any of the defaults set here, and it acts before the widget is built, which matters for
// what the constructor reads, such as the panes.
std::shared_ptr<KLineConfigMo> candleConfig(const std::function<void(KLineConfigMo&)>& configure = {})
{
    auto c = std::make_shared<KLineConfigMo>();
    c->mainChartType = MainChartTypeEnum::candle;
    c->period = 1;
    c->fullCode = QStringLiteral("XAUUSD.FXCM");
    if (configure)
        configure(*c);
    return c;
}

// Reads a test file whole. If it cannot be opened, the failure is recorded with its name and the
// caller goes on with empty bytes.
QByteArray fixture(const char* name)
{
    QFile f(testkit::fixturePath(QStringLiteral("candlegraph/fixtures/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

TEST(ChartWidget, ThePlaceholderStaysUntilAUsableWidthIsCaptured)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    EXPECT_FALSE(w.isMeasured());
    // Zero and infinity are refused: the call returns false and the chart stays unmeasured with
    // its body hidden, so a later usable width can still be captured.
    EXPECT_FALSE(w.captureKlineWidth(0));
    EXPECT_FALSE(w.captureKlineWidth(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(w.isMeasured());
    EXPECT_FALSE(w.body()->isVisible());
    EXPECT_TRUE(w.captureKlineWidth(960));
    EXPECT_DOUBLE_EQ(controller.dataHolder().chartWidth, 960);
    // Capturing the width asks for the full repaint itself. It is still pending because the event
    // loop has not run since.
    EXPECT_EQ(w.repaints().pending(), RepaintLevel::full);
}

TEST(ChartWidget, FixedHeightAddsThePanesAndTheUnlockedBomb)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig([](KLineConfigMo& c) {
                           c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::macd);
                           c.secondaryIndicators->push_back(&SecondaryIndicatorEnum::bomb);
                       }),
                       &controller);
    // The base height is 250, and the two indicators in the config add 70 and 36, which makes 356.
    EXPECT_DOUBLE_EQ(w.computeFixedHeight(), 250 + 70 + 36);
    // The constructor has already applied the height; no build or show was needed.
    EXPECT_EQ(w.height(), 356);
}

TEST(ChartWidget, RequestsOfOneTurnMergeIntoOneFrameAtTheHighestLevel)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    w.resize(960, 356);
    w.captureKlineWidth(960);
    // Let the image loading and its rebuilds finish first.
    const ResourceHolder& r = *controller.dataHolder().resourceHolder;
    // All three conditions matter: a picture that arrives later, or a repaint still pending, would
    // add a frame of its own and spoil the count below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return r.isLoaded && !r.logoImage.isNull() && w.repaints().pending() == RepaintLevel::none; }, 2000));
    QTest::qWait(20);
    // Frames are counted from here, since loading has already painted an unknown number.
    const int frames = w.frameCount();
    controller.rebuildKline();
    w.requestRepaint(RepaintLevel::cursor);
    controller.rebuildKline();
    // The cursor request between the two body requests does not lower the level: a merge keeps the
    // highest one asked for.
    EXPECT_EQ(w.repaints().pending(), RepaintLevel::body);
    controller.rebuild();
    EXPECT_EQ(w.repaints().pending(), RepaintLevel::full);
    // Four requests were made without returning to the event loop, so they must end in one frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameCount() == frames + 1; }, 1000));
    EXPECT_EQ(w.repaints().pending(), RepaintLevel::none);
    // A second frame that was wrongly scheduled would be painted during this wait and show up in
    // the count.
    QTest::qWait(20);
    EXPECT_EQ(w.frameCount(), frames + 1);
}

TEST(ChartWidget, EachBuildSwitchesOffMovingAveragesWithoutAPeriod)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    controller.configHolder().maConfig->ma2.value = 0;
    controller.configHolder().maConfig->ma3.value = -5;
    // The check belongs to the build, not to the assignment: values of 0 and -5 switch their
    // averages off here, while ma1 keeps its usable period and stays on.
    w.prepareBuild();
    EXPECT_TRUE(controller.configHolder().maConfig->ma1.enable);
    EXPECT_FALSE(controller.configHolder().maConfig->ma2.enable);
    EXPECT_FALSE(controller.configHolder().maConfig->ma3.enable);
}

TEST(ChartWidget, ALandscapeTurnOnATimeLineRecomputesOnce100MsLaterAndResets)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig([](KLineConfigMo& c) {
                           c.mainChartType = MainChartTypeEnum::timeLine;
                           c.autoChartHeight = true;
                       }),
                       &controller);
    controller.setData(charttest::walk(500));
    DataHolder& h = controller.dataHolder();
    w.resize(400, 700);
    w.prepareBuild();
    ASSERT_EQ(h.orientation, Orientation::portrait);
    // A marker that differs from the default offset, so a reset of the scroll can be seen.
    h.scrollX = 42;
    w.resize(900, 300);
    w.prepareBuild();
    // The second build finds the chart already in landscape and must not schedule another
    // recompute. Until the timer fires the orientation is new but the scroll is still 42.
    w.prepareBuild();
    EXPECT_EQ(h.orientation, Orientation::landscape);
    EXPECT_DOUBLE_EQ(h.scrollX, 42);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.scrollX != 42; }, 1000));
    EXPECT_DOUBLE_EQ(h.scrollX, controller.styleHolder().klineChartDefaultOffset);
    // The marker is set again after the first reset. The wait of 250 ms is well past the 100 ms
    // delay, so a second timer would overwrite it.
    h.scrollX = 42;
    PASS_TIMERS_OF(250);
    EXPECT_DOUBLE_EQ(h.scrollX, 42); // once

    // The same turn on a candle chart changes the orientation but leaves the scroll alone.
    KLineChartController candles;
    KLineChartWidget c(candleConfig([](KLineConfigMo& k) { k.autoChartHeight = true; }), &candles);
    candles.dataHolder().scrollX = 42;
    c.resize(400, 700);
    c.prepareBuild();
    c.resize(900, 300);
    c.prepareBuild();
    QTRY_VERIFY(candles.dataHolder().orientation == Orientation::landscape);
    EXPECT_EQ(candles.dataHolder().orientation, Orientation::landscape);
    EXPECT_DOUBLE_EQ(candles.dataHolder().scrollX, 42);
}

TEST(ChartWidget, OverlayRequestsWithTheSameKeysDoNotRebuildTheLayer)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    TopLayoutWidget& layer = *w.topLayout();
    DataHolder& h = controller.dataHolder();
    // Makes a fresh request on each call, so two requests with one key are equal by key and not by
    // identity. The builder gives its widget a parent, which then owns and deletes it.
    auto request = [](const QString& key) {
        TopWidgetMo mo;
        mo.key = key;
        mo.width = 20;
        mo.height = 10;
        mo.dx = 100;
        mo.dy = 50;
        mo.alignment = Qt::AlignVCenter | Qt::AlignRight;
        mo.builder = [](QWidget* parent) { return new QWidget(parent); };
        return mo;
    };
    layer.onRequests({request(QStringLiteral("bombRed_960-1"))});
    EXPECT_EQ(layer.rebuildCount(), 1);
    // The layer compares keys, so whatever should make it rebuild has to be part of the key, as
    // with the changed ending in the next request.
    layer.onRequests({request(QStringLiteral("bombRed_960-1"))});
    EXPECT_EQ(layer.rebuildCount(), 1);
    layer.onRequests({request(QStringLiteral("bombRed_960-2"))});
    EXPECT_EQ(layer.rebuildCount(), 2);
    // With automatic heights a change in the number of panes rebuilds it too.
    controller.styleHolder().autoChartHeight = true;
    h.secondaryIndicators->push_back(&SecondaryIndicatorEnum::macd);
    layer.onRequests({request(QStringLiteral("bombRed_960-2"))});
    EXPECT_EQ(layer.rebuildCount(), 3);
    // The offset is the point the box is aligned to. Right alignment puts the box left of it, 100
    // - 20 = 80, and vertical centring puts half the height above it, 50 - 10 / 2 = 45.
    EXPECT_EQ(TopLayoutWidget::boxFor(request(QStringLiteral("x"))), QRectF(80, 45, 20, 10));
}

TEST(ChartWidget, TheOverlayLayerGetsThePaintsRequests10MsLater)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    TopHolder& top = *controller.dataHolder().topHolder;
    controller.dataHolder().translateX = 5;
    top.draw(Qt::AlignTop | Qt::AlignLeft, 10, 20, 8, QStringLiteral("k"), {}, 8);
    top.rebuild();
    // rebuild just schedules the hand-over, so nothing has reached the layer when it returns.
    EXPECT_TRUE(w.topLayout()->items().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.topLayout()->items().size() == 1; }, 500));
    // The chart's translation is added to the drawn position: 10 + 5 = 15.
    EXPECT_DOUBLE_EQ(w.topLayout()->items()[0].dx, 15);
}

TEST(ChartWidget, ImagesLoadAfterStartAndTheDarkLookFallsBackToDay)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    const ResourceHolder& r = *controller.dataHolder().resourceHolder;
    // Constructing the widget loads nothing yet; the flag and the pictures follow once the event
    // loop runs, and they are waited for separately.
    EXPECT_FALSE(r.isLoaded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.isLoaded; }, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.logoImage.isNull(); }, 1000));
    EXPECT_FALSE(r.bulletRiseRedImage.isNull());
    EXPECT_FALSE(r.fssLockImage.night.isNull());
    EXPECT_FALSE(r.bombLockGif.day.isEmpty());
    EXPECT_EQ(r.logoImage.width() % 3, 0); // pictures come at three times their size

    // The look is process-wide, so the old value is kept and put back at the end.
    const bool dark = KLineGlobal::isDarkMode();
    KLineGlobal::setDarkMode(true);
    const QImage night = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_loading.png"));
    // The last argument asks for the day picture whatever the look. The loading icon has no night
    // version, so both calls must give the same image, whereas the setting icon below has one and
    // must differ.
    const QImage day = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_loading.png"), false, true);
    EXPECT_FALSE(day.isNull());
    EXPECT_EQ(night, day);
    const QImage settingNight = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png"));
    EXPECT_NE(settingNight, ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png"), false, true));
    QString error;
    // A missing picture gives a null image and fills the error text instead of throwing.
    EXPECT_TRUE(ImageUtil::loadUiImageByFileName(QStringLiteral("ic_missing.png"), false, false, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    KLineGlobal::setDarkMode(dark);
}

// Every chart cell asks for the same icons: a repeat is the decoded image already held, and
// a switch of look still gets the other look's picture.
TEST(ImageUtilReuse, ARepeatSharesPixelsAndTheLookStillSwitches)
{
    const bool dark = KLineGlobal::isDarkMode();
    KLineGlobal::setDarkMode(false);
    const QImage day = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png"));
    ASSERT_FALSE(day.isNull());
    // Equal cache keys mean that both images share one pixel buffer. Comparing with == would also
    // pass for a picture decoded twice.
    EXPECT_EQ(ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png")).cacheKey(),
              day.cacheKey());
    KLineGlobal::setDarkMode(true);
    const QImage night = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png"));
    EXPECT_NE(night, day);
    KLineGlobal::setDarkMode(false);
    // Going back must give the day picture again, so the held image has to be told apart by look
    // as well as by name.
    EXPECT_EQ(ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_indicator_setting.png")), day);
    KLineGlobal::setDarkMode(dark);
}

TEST(Gif, FramesSpreadOverTheControllerValue)
{
    const GifInfo info = Gif::fetchFrames(GifImage{{}, fixture("ten_frames.gif")});
    ASSERT_EQ(info.frames.size(), 10u);
    EXPECT_EQ(info.duration, 1000);
    // The value is spread over the steps between frames and rounded down: 0.5 * 9 = 4.5 gives
    // frame 4 and 0.99 * 9 = 8.91 gives 8, so the last frame is reached at 1.0 exactly. A single
    // frame stays at 0.
    EXPECT_EQ(Gif::frameFor(10, 0.5), 4);
    EXPECT_EQ(Gif::frameFor(10, 1.0), 9);
    EXPECT_EQ(Gif::frameFor(10, 0.99), 8);
    EXPECT_EQ(Gif::frameFor(1, 0.7), 0);

    // Declared before the Gif, which keeps a pointer to it and is therefore destroyed first.
    GifController ctrl;
    Gif gif(Autostart::no, &ctrl, QStringLiteral("a"), GifImage{{}, fixture("ten_frames.gif")});
    // The frames load after construction, and it is loading that gives the controller its
    // duration, so the time can be set meaningfully only after this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gif.loadCount() == 1; }, 1000));
    EXPECT_EQ(ctrl.duration(), 1000);
    // 500 of 1000 ms is the value 0.5, hence frame 4 as above.
    ctrl.setCurrentTime(500);
    EXPECT_EQ(gif.frameIndex(), 4);
}

TEST(Gif, TwoTagChangesWithin100MsLoadOnce)
{
    GifController ctrl;
    Gif gif(Autostart::once, &ctrl, QStringLiteral("a"), GifImage{{}, fixture("ten_frames.gif")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gif.loadCount() == 1; }, 1000));
    gif.setImage(GifImage{{}, fixture("ten_frames.gif")}, QStringLiteral("b"));
    // Shorter than the 100 ms delay, so the change to "c" comes while the one to "b" is still
    // waiting and the two end in one load.
    QTest::qWait(30);
    gif.setImage(GifImage{{}, fixture("ten_frames.gif")}, QStringLiteral("c"));
    QTRY_COMPARE(gif.loadCount(), 2);
    EXPECT_EQ(gif.loadCount(), 2);
    EXPECT_EQ(ctrl.state(), QAbstractAnimation::Running); // once: forward from 0
}

TEST(Bullet, TheNewestBarsBulletFliesAtItsSlotCentre)
{
    KLineChartController controller;
    KLineChartWidget w(candleConfig(), &controller);
    controller.setData(charttest::walk(300));
    DataHolder& h = controller.dataHolder();
    // This chart is never painted, so the geometry a frame would have worked out is set by hand.
    h.chartWidth = 900;
    h.mainBodyTop = 30;
    h.mainBodySize = QSizeF(900, 200);
    w.execBulletUpAnim();
    EXPECT_FALSE(w.bullet()->isFlying()); // no signal yet
    h.newestBullet = std::make_shared<AstMo>();
    // The candle list is newest first but this index counts from the oldest bar, so with 300 bars
    // the newest one is 299 and not 0.
    h.newestBullet->candleIndex = qint64(h.candles.size()) - 1; // counted from the oldest bar
    w.execBulletDownAnim();
    EXPECT_TRUE(w.bullet()->isFlying());
    EXPECT_FALSE(w.bullet()->isUp());
    // The newest bar takes the rightmost slot, so its centre is half a slot in from the right edge
    // at 900.
    EXPECT_DOUBLE_EQ(w.bullet()->bulletX(), 900 - h.candleRange() / 2);
    // The flight ends by itself; nothing has to stop it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.bullet()->isFlying(); }, 2000));
}

// The frame trace: one line per painted frame with the bars and the time, only while switched on.
TEST(ChartWidget, TheFrameTraceLogsEachPaintedFrameOnlyWhileSwitchedOn)
{
    struct Row {
        const char* name;
        const char* value; // nullptr: unset
        int lines;
    };
    // Setting the variable is not enough: "0" counts as off, just like no variable at all.
    const Row rows[] = {{"unset", nullptr, 0}, {"zero", "0", 0}, {"on", "1", 2}};
    const QByteArray before = qgetenv("QUVIO_CHART_FRAME_TRACE");
    // An unset variable and an empty one both read as empty bytes, so whether it was set is kept
    // apart to restore the environment exactly.
    const bool wasSet = qEnvironmentVariableIsSet("QUVIO_CHART_FRAME_TRACE");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.value)
            qputenv("QUVIO_CHART_FRAME_TRACE", row.value);
        else
            qunsetenv("QUVIO_CHART_FRAME_TRACE");
        // A new chart for each row, made after the variable is set, so no row depends on state
        // left by the one before.
        KLineChartController controller;
        KLineChartWidget w(candleConfig(), &controller);
        // Without a captured width the body would stay behind the placeholder and have no bars to
        // trace.
        ASSERT_TRUE(w.captureKlineWidth(400));
        controller.setData({charttest::ohlc(2, 100, 102, 99, 101), charttest::ohlc(1, 99, 100, 98, 99)});
        // Recording starts after the setup. Each grab then paints the body at once, without the
        // event loop, which gives the two lines expected when the trace is on.
        corekit::ConsoleRecorder console;
        (void)w.body()->grab();
        (void)w.body()->grab();
        const QStringList traced = console.lines().filter(QStringLiteral("chart-frame"));
        ASSERT_EQ(traced.size(), row.lines);
        for (const QString& line : traced) {
            // The space after the number is part of the match, so 20 or more bars would not pass
            // as 2.
            EXPECT_TRUE(line.contains(QStringLiteral("bars=2 "))) << line.toStdString();
            const QString size = QStringLiteral("size=%1x%2 ").arg(w.body()->width()).arg(w.body()->height());
            EXPECT_TRUE(line.contains(size)) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral(" us="))) << line.toStdString();
        }
    }
    if (wasSet)
        qputenv("QUVIO_CHART_FRAME_TRACE", before);
    else
        qunsetenv("QUVIO_CHART_FRAME_TRACE");
}
