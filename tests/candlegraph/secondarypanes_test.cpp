/*
 * Checks the panes below the main chart in two ways. The plain tests build one pane over a short
 * list of bars, write indicator values straight into those bars, recompute, and read back the
 * range, the header text or the line segments. The PaneSnapshots tests drive a whole widget:
 * configuration, bars, a wait for an image to arrive, computation, then a flushed frame saved to a
 * file whose existence is checked. Bars are held by pointer, so an edit made after setData is seen
 * by the next compute.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/secondary/secondarychartrenderer.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "testenv.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace candlegraph;
using charttest::inv;
using charttest::kLooks;
using charttest::Look;
using charttest::ohlc;

namespace {

// A pane over the given bars, all of them in its window, with a 100 px body.
template <class Pane>
struct PaneOver {
    // The pane is given this controller's address, so the controller must stay declared first:
    // members are built top down and destroyed bottom up.
    KLineChartController controller;
    Pane pane;
    QSizeF size{600, 128.3};

    PaneOver(const CandleList& bars, const AbsSecondaryIndicatorEnum* e)
        : pane(&controller, controller.dataHolder(), e)
    {
        // The order matters. The bars go in before the window is set by hand to the full list, and
        // only then does the pane take its size in onInit and its range in onComputeData. A test
        // that edits bars later has to call onComputeData again.
        controller.setData(bars);
        DataHolder& h = controller.dataHolder();
        h.visibleCount = int(bars.size());
        h.klineStartIndex = 0;
        pane.onInit(size, size);
        pane.onComputeData(size);
    }
    static QString text(const TextSpans& spans)
    {
        QString out;
        for (const auto& s : spans)
            out += s.text;
        return out;
    }
};

} // namespace

TEST(VolumePane, FlatBarsTakeTheirColourFromOlderBars)
{
    struct Case {
        const char* name;
        CandleList bars; // newest first; bar 0 is judged
        bool rise;
    };
    // A bar with different open and close is judged by itself. A flat one at 11 over an older
    // close of 10 rises, at 9 it falls. At an equal close the older bar's own direction decides,
    // so 10 after a bar from 12 to 10 falls; if that bar is flat too, the search goes on to the
    // next older one. With no older bar left the answer is rise.
    const Case cases[] = {
        {"rising", {ohlc(3, 10, 12, 9, 11)}, true},
        {"falling", {ohlc(3, 11, 12, 9, 10)}, false},
        {"flat above the previous close", {ohlc(3, 11, 11, 11, 11), ohlc(2, 12, 12, 9, 10)}, true},
        {"flat below the previous close", {ohlc(3, 9, 9, 9, 9), ohlc(2, 8, 12, 8, 10)}, false},
        {"flat at a falling previous close", {ohlc(3, 10, 10, 10, 10), ohlc(2, 12, 12, 9, 10)}, false},
        {"flat at a rising previous close", {ohlc(3, 10, 10, 10, 10), ohlc(2, 8, 12, 8, 10)}, true},
        {"passes flat bars at the same price",
         {ohlc(4, 10, 10, 10, 10), ohlc(3, 10, 10, 10, 10), ohlc(2, 12, 12, 9, 10)},
         false},
        {"oldest flat bar", {ohlc(3, 10, 10, 10, 10)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SecondaryVolumeChartRenderer::isRise(c.bars, 0), c.rise);
    }
}

TEST(MacdPane, HeaderAndSymmetricRange)
{
    CandleList bars = charttest::walk(50);
    PaneOver<SecondaryMacdChartRenderer> over(bars, &SecondaryIndicatorEnum::macd);
    // Nothing selected: every value is missing and prints as 0 at the precision.
    EXPECT_EQ(over.text(over.pane.headerSpans()), QStringLiteral("MACD(12,26,9) DIFF:0.00 DEA:0.00 MACD:0.00"));
    EXPECT_EQ(over.pane.getHighest(), 0);

    // The header reads the newest bar, while the range covers the whole window. The largest
    // magnitude among 1.5, 0.25, 3.5 and 4 is that of bar 3's negative dif, so the range becomes
    // -4 to 4 and zero stays in the middle.
    bars[0]->dif = 1.5;
    bars[0]->dea = -0.25;
    bars[0]->macd = 3.5;
    bars[3]->dif = -4;
    over.pane.onComputeData(over.size);
    EXPECT_EQ(over.pane.getHighest(), 4);
    EXPECT_EQ(over.pane.getLowest(), -4);
    EXPECT_EQ(over.text(over.pane.headerSpans()), QStringLiteral("MACD(12,26,9) DIFF:1.50 DEA:-0.25 MACD:3.50"));
}

TEST(KdjRsiAtrFssPanes, Ranges)
{
    CandleList bars = charttest::walk(20);
    for (const auto& c : bars) {
        c->k = 40;
        c->d = 60;
        c->j = 50;
        c->atr = 2;
    }
    {
        PaneOver<SecondaryKdjChartRenderer> over(bars, &SecondaryIndicatorEnum::kdj);
        EXPECT_EQ(over.pane.getHighest(), 100);
        EXPECT_EQ(over.pane.getLowest(), 0);
        // Values outside 0 to 100 widen the range and are not cut: 130 lifts the top, -20 lowers
        // the bottom.
        bars[4]->j = 130;
        bars[5]->j = -20;
        over.pane.onComputeData(over.size);
        EXPECT_EQ(over.pane.getHighest(), 130);
        EXPECT_EQ(over.pane.getLowest(), -20);
    }
    {
        PaneOver<SecondaryRsiChartRenderer> over(bars, &SecondaryIndicatorEnum::rsi);
        // Offsets count down from the top of the body. On a 0 to 100 scale 80 lies (100 - 80) /
        // 100 = 0.2 of the way down, and 20 lies 0.8 of the way.
        const double h = over.pane.bodyHeight;
        EXPECT_DOUBLE_EQ(over.pane.valueToDy(over.pane.overbought, h), 0.2 * h);
        EXPECT_DOUBLE_EQ(over.pane.valueToDy(over.pane.oversold, h), 0.8 * h);
        EXPECT_EQ(over.pane.formatVerticalScaleValue(80), QStringLiteral("80%"));
        over.controller.configHolder().rsiConfig->overbought.value = 80.5;
        over.pane.onInit(over.size, over.size);
        EXPECT_EQ(over.pane.overbought, 80);
    }
    {
        // Equal values: one line along the bottom.
        PaneOver<SecondaryAtrChartRenderer> over(bars, &SecondaryIndicatorEnum::atr);
        EXPECT_EQ(over.pane.getHighest(), 2);
        EXPECT_EQ(over.pane.getLowest(), 2);
        // The range is 2 - 2 = 0 here, so scaling by it would divide by zero; the offset has to be
        // the full body height instead.
        EXPECT_EQ(over.pane.valueToDy(2, over.pane.bodyHeight), over.pane.bodyHeight);
    }
    {
        CandleList spread = charttest::walk(6);
        // inv marks a missing value. It must stay out of the range, which is -5 to 0 from the four
        // real values, and it ends the current line segment.
        const double values[] = {-5, 0, inv, -3, inv, -1};
        for (size_t i = 0; i < spread.size(); ++i)
            spread[i]->fss = values[i];
        PaneOver<SecondaryFssChartRenderer> over(spread, &SecondaryOtherIndicatorEnum::fss);
        EXPECT_EQ(over.pane.getLowest(), -5);
        EXPECT_EQ(over.pane.getHighest(), 0);
        // Broken at each gap: [-5, 0], [-3], [-1].
        const auto segments = over.pane.segments();
        ASSERT_EQ(segments.size(), 3u);
        EXPECT_EQ(segments[0].elementCount(), 2);
        EXPECT_EQ(segments[1].elementCount(), 1);
    }
}

namespace {

// Builds a configuration that lists the given panes, replacing the contents of its list and not
// the list object. The light look keeps the default colours; the dark one sets its own, mostly
// white at a reduced alpha, for instance 0x99 = 153 of 255, or 60 %.
std::shared_ptr<KLineConfigMo> paneConfig(bool dark, std::initializer_list<const AbsSecondaryIndicatorEnum*> panes)
{
    auto c = std::make_shared<KLineConfigMo>();
    c->mainChartType = MainChartTypeEnum::candle;
    c->period = 1;
    c->fullCode = QStringLiteral("XAUUSD.GOODS");
    c->autoChartHeight = false;
    c->showIndicatorSetting = true;
    c->isDarkMode = dark;
    *c->secondaryIndicators = panes;
    if (dark) {
        c->bgColor = c->darkBgColor = QColor::fromRgba(0xFF15171Cu);
        c->gridColor = QColor::fromRgba(0x1AFFFFFFu);
        c->subTextColor = QColor::fromRgba(0x80FFFFFFu);
        c->textColorIndicator = QColor::fromRgba(0x99FFFFFFu);
        c->crossColor = QColor::fromRgba(0x99FFFFFFu);
        c->headerTextColor = QColor::fromRgba(0xCCFFFFFFu);
    }
    return c;
}

// Applying a configuration changes the dark flag, which all controllers in the process share, so
// the fixture saves it before a test and puts it back after, even when an ASSERT has failed. The
// fixed time zone keeps printed times independent of the machine.
class PaneSnapshots : public ::testing::Test {
protected:
    void SetUp() override { m_dark = KLineGlobal::isDarkMode(); }
    void TearDown() override { KLineGlobal::setDarkMode(m_dark); }
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    bool m_dark = false;
};

} // namespace

TEST_F(PaneSnapshots, EverySecondaryPane)
{
    for (const Look& look : kLooks) {
        for (const bool locked : {false, true}) {
            KLineChartController controller;
            auto widget = std::make_unique<KLineChartWidget>(
                paneConfig(look.dark, {&SecondaryIndicatorEnum::volume, &SecondaryIndicatorEnum::macd,
                                       &SecondaryIndicatorEnum::kdj, &SecondaryIndicatorEnum::rsi,
                                       &SecondaryIndicatorEnum::atr, &SecondaryOtherIndicatorEnum::fss}),
                &controller);
            const CandleList bars = charttest::walk(400);
            // A spread that wanders about zero, with a gap.
            for (size_t i = 0; i < bars.size(); ++i)
                bars[i]->fss = (i % 40 >= 30 && i % 40 < 33) ? inv : std::sin(double(i) / 9) * 3 - 1;
            controller.setData(bars);
            controller.dataHolder().specialChartLocked = locked;
            widget->resize(960, 1000);
            widget->setAttribute(Qt::WA_DontShowOnScreen, true);
            widget->show();
            // The image arrives while the event loop runs, so the test pumps events for up to 2 s;
            // a frame painted earlier would lack it.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !controller.dataHolder().resourceHolder->indicatorSettingImage.isNull(); }, 2000));
            controller.computeData();
            QTest::qWait(30);
            widget->flushFrame();
            QTest::qWait(60);
            EXPECT_NE(bars.front()->dif, inv);
            EXPECT_NE(bars.front()->k, inv);
            EXPECT_NE(bars.front()->rsi1, inv);
            const QString name = QStringLiteral("chart_panes_%1_%2")
                                     .arg(QLatin1String(look.name), locked ? QStringLiteral("fsslocked")
                                                                           : QStringLiteral("fssopen"));
            const QString path = testkit::saveSnapshot(widget.get(), name);
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }
}

TEST_F(PaneSnapshots, CandlesWithOverlays)
{
    struct Set {
        const char* name;
        MainIndicatorList overlays;
    };
    const Set sets[] = {
        {"ma_boll", {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll}},
        {"volume_profile", {&MainIndicatorEnum::vp}},
        {"patterns",
         {&MainIndicatorEnum::nineTurns, &MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl, &MainIndicatorEnum::epi,
          &MainIndicatorEnum::fbr, &MainIndicatorEnum::delta}},
        {"structure", {&MainIndicatorEnum::smc, &MainIndicatorEnum::ast}},
    };
    for (const Set& set : sets) {
        for (const Look& look : kLooks) {
            KLineChartController controller;
            auto config = paneConfig(look.dark, {&SecondaryIndicatorEnum::macd});
            *config->mainIndicators = set.overlays;
            if (QLatin1String(set.name) == QLatin1String("structure"))
                *config->aiDraws = {AiDrawMo{false, AiDrawEnum::trend}, AiDrawMo{false, AiDrawEnum::fibonacci},
                                    AiDrawMo{false, AiDrawEnum::vpc}};
            auto widget = std::make_unique<KLineChartWidget>(config, &controller);
            const CandleList bars = charttest::walk(400);
            controller.configHolder().bollConfig->upper.lineSize = 2;
            controller.setData(bars);
            if (QLatin1String(set.name) == QLatin1String("structure")) {
                // The supertrend pairs the chart with a second series.
                CandleList lp;
                // The second series repeats the bar times, so the two can be matched bar by bar,
                // and lies 1 higher in open, high, low and close.
                for (const CandlePtr& c : bars)
                    lp.push_back(charttest::ohlc(c->time, c->open + 1, c->high + 1, c->low + 1, c->close + 1));
                controller.setDataLp(lp);
            }
            // The false-breakout computation has not landed: hand-made marks.
            for (size_t i = 7; i < 120; i += 23)
                (i % 2 ? bars[i]->editRecord(&CandleRecords::fbr).upSignalPrice : bars[i]->editRecord(&CandleRecords::fbr).downSignalPrice) = bars[i]->close;
            widget->resize(960, 520);
            widget->setAttribute(Qt::WA_DontShowOnScreen, true);
            widget->show();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !controller.dataHolder().resourceHolder->radarImage.isNull(); }, 2000));
            controller.computeData();
            // The delta reply and the false-breakout blocks, hand-made.
            DataHolder& h = controller.dataHolder();
            // Bars 12, 43, 74 and 105 get a mark, BOTTOM on the even ones and TOP on the odd ones.
            // The map is keyed by bar time, so the item carries the same time as its key.
            for (size_t i = 12; i < 120; i += 31) {
                auto item = std::make_shared<DeltaItemMo>();
                item->alertType = i % 2 ? QStringLiteral("TOP") : QStringLiteral("BOTTOM");
                item->klineTime = bars[i]->time;
                h.deltaItemByTime[bars[i]->time] = item;
            }
            // A block is entered twice: the box in the bar's record and the bar in the holder's
            // map under its time. This box lies from 1 to 3 above the bar's high, the internal one
            // on bar 90 from 1 to 3 below its low.
            bars[60]->editRecord(&CandleRecords::fbr).swingBox = ObBox{bars[60]->time, bars[60]->high + 3, 0, bars[60]->high + 1, 0x4DFD8081u};
            h.fbrSwingOrderBlocks[bars[60]->time] = bars[60];
            bars[90]->editRecord(&CandleRecords::fbr).internalBox = ObBox{bars[90]->time, bars[90]->low - 1, 0, bars[90]->low - 3, 0x4D80C4A0u};
            h.fbrInternalOrderBlocks[bars[90]->time] = bars[90];
            // The wait lets the event loop deliver the worker's result, and one bar with a value
            // is enough to end it. Without it the picture could be taken before the line exists.
            if (QLatin1String(set.name) == QLatin1String("structure")) {
                // The supertrend comes back from its worker.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return std::any_of(bars.begin(), bars.end(), [](const CandlePtr& c) { return c->ast().superTrend.has_value(); });
                    },
                    10000));
            }
            // The marks and blocks were put in after computeData, so the chart is rebuilt before
            // the frame is flushed and saved.
            controller.rebuild();
            QTest::qWait(30);
            widget->flushFrame();
            QTest::qWait(60);
            const QString path = testkit::saveSnapshot(
                widget.get(), QStringLiteral("chart_overlays_%1_%2").arg(QLatin1String(set.name), QLatin1String(look.name)));
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }
}
