/*
 * Paints chart overlays into a 600 x 200 image and checks single pixels, so no widget takes part.
 * OverlayCanvas owns the controller, ten equal bars and the white image, and its x and y turn a
 * bar index and a price into the pixel to sample. A test writes records into the bars or levels
 * into the holder, gives the renderer its window and range through frame, paints, ends the painter
 * and only then reads colours. The Fibonacci levels are checked as text, without a canvas.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/renderer/main/airenderers.h"
#include "candlegraph/renderer/main/structurerenderers.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

constexpr QSizeF kBody(600, 200);

// Ten bars between 90 and 110, newest first, painted on white over a 110..90 range.
struct OverlayCanvas {
    KLineChartController controller;
    CandleList bars;
    QImage image{kBody.toSize(), QImage::Format_ARGB32};

    // Ten slots of 10 px fill only the right 100 px of the body, so a sample for a bar lies
    // between x 500 and 600.
    OverlayCanvas()
    {
        for (int i = 0; i < 10; ++i)
            bars.push_back(charttest::ohlc(6000 - 60 * i, 100, 104, 96, 101));
        controller.setData(bars);
        holder().visibleCount = 10;
        holder().chartWidth = kBody.width();
        holder().scrollRemainder = 0;
        controller.styleHolder().candleWidth = 9; // a slot of 10
        image.fill(Qt::white);
    }
    DataHolder& holder() { return controller.dataHolder(); }

    // Sets by hand the window and range a renderer works with. It has to run before painting, and
    // the range must stay 110 to 90, since y uses the same two numbers.
    template <class R>
    void frame(R& r)
    {
        r.setFrame(r, kBody);
        r.startIndex = 0;
        r.endIndex = int(bars.size());
        r.highest = 110;
        r.lowest = 90;
    }
    // The range of 20 over 200 px gives 10 px per unit of price: 108 is at 20, 96 at 140. Bars
    // count from the right edge, so bar 0 is centred at 595 and bar 6 at 535.
    [[nodiscard]] static double y(double v) { return (110 - v) / 20 * kBody.height(); }
    [[nodiscard]] static double x(int i) { return kBody.width() - i * 10 - 5; }
    [[nodiscard]] QColor at(double px, double py) const { return image.pixelColor(int(px), int(py)); }
};

bool isWhite(const QColor& c) { return c == QColor(Qt::white); }

TEST(SmcOverlay, BlocksRunFromTheirBarToTheRightAndSkipAZeroTop)
{
    OverlayCanvas f;
    SmcMo& swing = f.bars[6]->editRecord(&CandleRecords::smc);
    swing.swingObTop = 108;
    swing.swingObBottom = 106;
    swing.swingObType = 1;
    swing.bullColor = 0xFFFF0000u;
    SmcMo& zeroTop = f.bars[4]->editRecord(&CandleRecords::smc);
    zeroTop.swingObTop = 0;
    zeroTop.swingObBottom = 94;
    zeroTop.swingObType = -1;
    zeroTop.bearColor = 0xFF0000FFu;
    SmcMo& internal = f.bars[2]->editRecord(&CandleRecords::smc);
    internal.internalObTop = 93;
    internal.internalObBottom = 91;
    internal.internalObType = -1;
    internal.internalBearColor = 0xFF00FF00u;
    DataHolder& h = f.holder();
    // The entry under -1 has no bar, and painting has to get past its null pointer.
    h.smcSwingOrderBlocks = {{f.bars[6]->time, f.bars[6]}, {f.bars[4]->time, f.bars[4]}, {-1, nullptr}};
    h.smcInternalOrderBlocks = {{f.bars[2]->time, f.bars[2]}};

    SmcIndRenderer smc(&f.controller, h);
    f.frame(smc);
    QPainter p(&f.image);
    smc.renderOrderBlock(p);
    p.end();

    const double swingY = OverlayCanvas::y(107);
    // The bar's centre is at 535, so 532 must still be white, while 595, at the newest bar, is
    // filled. Red at alpha 179 over white leaves green at 255 - 179 = 76, hence the limits 60 and
    // 90.
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(6) - 3, swingY))) << "left of its bar";
    const QColor inSwing = f.at(OverlayCanvas::x(0), swingY);
    EXPECT_GT(inSwing.red(), 250);
    EXPECT_LT(inSwing.green(), 90) << "alpha 179 over white";
    EXPECT_GT(inSwing.green(), 60);
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(0), OverlayCanvas::y(97)))) << "a swing block with a zero top is not drawn";
    EXPECT_GT(f.at(OverlayCanvas::x(1), OverlayCanvas::y(92)).green(), 250) << "the internal block is drawn";
}

TEST(SmcOverlay, FairValueGapExtendIsClampedToOneSlot)
{
    OverlayCanvas f;
    SmcMo& m = f.bars[5]->editRecord(&CandleRecords::smc);
    m.bullFvgTop = 105;
    m.bullFvgBottom = 103;
    // An extend of 0 would leave the gap no width, so it is raised to one slot each way: 10 px on
    // either side of bar 5's centre at 545, or 535 to 555. The samples at 537 and 553 fall inside,
    // those at 533 and 557 outside.
    f.controller.configHolder().smcConfig->fvg.extend = 0;
    f.controller.configHolder().smcConfig->fvg.bullColor = 0xFFFF0000u;
    SmcIndRenderer smc(&f.controller, f.holder());
    f.frame(smc);
    QPainter p(&f.image);
    smc.renderFairValueGapSingle(p, 5);
    p.end();
    const double gy = OverlayCanvas::y(104);
    EXPECT_FALSE(isWhite(f.at(OverlayCanvas::x(5) - 8, gy))) << "one slot to the left";
    EXPECT_FALSE(isWhite(f.at(OverlayCanvas::x(5) + 8, gy))) << "one slot to the right";
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(5) + 12, gy)));
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(5) - 12, gy)));
}

TEST(AstOverlay, BulletsNeedBothSeriesAgreeingAndScaleUpToThreefold)
{
    struct Case {
        qint64 main, second;
        bool bull;
        double scale;
        int halfWidth; // 0: no bullet
    };
    // The bullet is 20 px wide times the horizontal scale, which is held between 1 and 3, so half
    // of it is 10 at 0.5, 15 at 1.5 and 30 at 5. A bull gap shows with direction -1 in both
    // series, but not with 1 in both or with two different values.
    const Case cases[] = {
        {-1, -1, true, 5.0, 30},  // the factor stops at 3
        {-1, -1, true, 1.5, 15},
        {-1, -1, true, 0.5, 10},  // and at 1
        {-1, 1, true, 2.0, 0},    // the series disagree
        {1, 1, true, 2.0, 0},     // both up: only a bearish gap shows
    };
    for (const Case& c : cases) {
        OverlayCanvas f;
        QImage rise(60, 60, QImage::Format_ARGB32);
        rise.fill(Qt::black);
        f.holder().resourceHolder->bulletRiseRedImage = rise;
        f.holder().isRedRise = true;
        f.holder().scaleX = c.scale;
        CandleMo& bar = *f.bars[4];
        bar.editRecord(&CandleRecords::ast).superTrend = 99;
        bar.editRecord(&CandleRecords::ast).direction = c.main;
        bar.editRecord(&CandleRecords::astLp).superTrend = 99;
        bar.editRecord(&CandleRecords::astLp).direction = c.second;
        (c.bull ? bar.editRecord(&CandleRecords::ast).bullFvg : bar.editRecord(&CandleRecords::ast).bearFvg) = 100;
        AstIndRenderer ast(&f.controller, f.holder());
        f.frame(ast);
        QPainter p(&f.image);
        ast.renderFairValueGapSingle(p, 4);
        p.end();
        // The low of 96 lies at y 140 and the bullet starts 4 px under it, at 144. It is sampled
        // at 146, and the space above it at 142.
        const double top = OverlayCanvas::y(bar.low) + 4;
        if (c.halfWidth == 0) {
            EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(4), top + 2))) << c.main << " " << c.second;
            continue;
        }
        EXPECT_EQ(f.at(OverlayCanvas::x(4) - c.halfWidth + 1, top + 2), QColor(Qt::black)) << c.scale;
        EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(4) - c.halfWidth - 1, top + 2))) << c.scale;
        EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(4), top - 2))) << "hangs below the low";
    }
}

TEST(AstOverlay, ARunAboveThePriceIsBandedInTheFallColourAndTheSecondSeriesOnlyLined)
{
    OverlayCanvas f;
    // Bar 0 gets no record, so the run starts at bar 1. Both series carry direction 1, but the
    // main line lies above the price and the second below it.
    for (int i = 1; i < 10; ++i) {
        f.bars[size_t(i)]->editRecord(&CandleRecords::ast).superTrend = 108;
        f.bars[size_t(i)]->editRecord(&CandleRecords::ast).direction = 1;
        f.bars[size_t(i)]->editRecord(&CandleRecords::astLp).superTrend = 94;
        f.bars[size_t(i)]->editRecord(&CandleRecords::astLp).direction = 1;
    }
    f.controller.styleHolder().fallColor = QColor(0, 0, 255);
    AstIndRenderer ast(&f.controller, f.holder());
    f.frame(ast);
    QPainter p(&f.image);
    // The flag picks the series: false the main one with its band, true the second. The band runs
    // from y 20 (108) to y 95 (100.5), so 104 at y 60 is inside it and 99 at y 110 is below.
    ast.renderMain(p, false);
    ast.renderMain(p, true);
    p.end();
    // The band from the line (108) down to the body middles (100.5).
    const QColor band = f.at(OverlayCanvas::x(5), OverlayCanvas::y(104));
    EXPECT_GT(band.blue(), 250);
    EXPECT_LT(band.red(), 250) << "tinted";
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(5), OverlayCanvas::y(99)))) << "nothing under the bodies";
    // The second series: its line only, nothing between it and the bodies.
    EXPECT_TRUE(isWhite(f.at(OverlayCanvas::x(5), OverlayCanvas::y(97))));
    EXPECT_LT(f.at(OverlayCanvas::x(5), OverlayCanvas::y(94)).red(), 200) << "its line is drawn";
}

TEST(AiVpcLevels, TagColourFollowsTheNewestClose)
{
    struct Case {
        double level;
        QColor expected; // before the 60 % alpha
    };
    // The newest close is 101. A level above it takes the resistance colour, one below it the
    // support colour, and one exactly on it the neutral colour.
    const Case cases[] = {{105, QColor(0xFF, 0, 0)}, {95, QColor(0, 0xFF, 0)}, {101, QColor(0, 0, 0)}};
    for (const Case& c : cases) {
        OverlayCanvas f;
        auto& cfg = *f.controller.configHolder().aiVpcConfig;
        cfg.resistance.lineColor = 0xFFFF0000u;
        cfg.support.lineColor = 0xFF00FF00u;
        f.controller.styleHolder().crossColor = QColor(0, 0, 0); // the neutral colour
        f.holder().aiVpcLevels = {c.level};
        AiVpcRenderer vpc(&f.controller, f.holder(), AiDrawMo{false, AiDrawEnum::vpc});
        f.frame(vpc);
        QPainter p(&f.image);
        vpc.onDrawStaticEnd(p, kBody);
        p.end();
        // The tag's top edge, left of its text.
        const QColor tag = f.at(kBody.width() - 2, OverlayCanvas::y(c.level) - 9);
        // Mixes a channel with the white page at 60 %: 255 stays 255 and 0 becomes 102.
        const auto blend = [](int channel) { return int(std::lround(channel * 0.6 + 255 * 0.4)); };
        EXPECT_NEAR(tag.red(), blend(c.expected.red()), 2) << c.level;
        EXPECT_NEAR(tag.green(), blend(c.expected.green()), 2) << c.level;
        EXPECT_NEAR(tag.blue(), blend(c.expected.blue()), 2) << c.level;
    }
}

TEST(AiFibonacci, LevelsRunFromTheNewerAnchorToTheOlderAndBeyond)
{
    // A level's price is newer + (older - newer) * percent / 100. On the fall 261.8 gives 100 + 10
    // * 2.618 = 126.18; on the rise 61.8 gives 110 - 10 * 0.618 = 103.82, printed as 103.8 at
    // precision 1. Both results run from the highest price to the lowest, though the second list
    // of percentages is unsorted.
    const std::vector<double> pct{0, 23.6, 38.2, 50, 61.8, 88.6, 100, 161.8, 261.8};
    const auto labels = [](const std::vector<AiFibonacciRenderer::Level>& levels) {
        QStringList out;
        for (const auto& l : levels)
            out << l.label;
        return out;
    };
    // A fall from 110 (older) to 100 (newer): 0 at the newer price, the largest level first.
    const auto falling = AiFibonacciRenderer::levels(100, 110, pct, 2);
    EXPECT_EQ(labels(falling), (QStringList{"2.618(126.18)", "1.618(116.18)", "1.000(110.00)", "0.886(108.86)",
                                            "0.618(106.18)", "0.500(105.00)", "0.382(103.82)", "0.236(102.36)",
                                            "0.000(100.00)"}));
    // A rise to 110: 0 still at the newer price, the smallest level first.
    const auto rising = AiFibonacciRenderer::levels(110, 100, {61.8, 0, 161.8}, 1);
    EXPECT_EQ(labels(rising), (QStringList{"0.000(110.0)", "0.618(103.8)", "1.618(93.8)"}));
}

TEST(AiDrawings, HiddenDrawingsAndEmptyInputsDrawNothing)
{
    const QImage blank = [] {
        QImage i(kBody.toSize(), QImage::Format_ARGB32);
        i.fill(Qt::white);
        return i;
    }();
    // Two passes: hidden drawings with full inputs, then visible ones with none. A hidden drawing
    // still gets its renderer, so the renderer itself has to paint nothing. The three kinds share
    // one image, so a stray pixel from one also fails those after it.
    for (const bool hidden : {true, false}) {
        OverlayCanvas f;
        DataHolder& h = f.holder();
        if (hidden) {
            h.aiFibonacciLevels = {{2, 100.0}, {8, 110.0}};
            h.aiTrendHighIndexes = {8, 5, 2};
            h.aiVpcLevels = {105};
        }
        for (const AiDrawEnum kind : {AiDrawEnum::fibonacci, AiDrawEnum::trend, AiDrawEnum::vpc}) {
            *h.aiDraws = {AiDrawMo{hidden, kind}};
            auto renderers = makeAiRenderers(&f.controller, h);
            ASSERT_EQ(renderers.size(), 1u);
            f.frame(*renderers[0]);
            QPainter p(&f.image);
            renderers[0]->onDrawStaticEnd(p, kBody);
            p.end();
            EXPECT_EQ(f.image, blank) << int(kind) << (hidden ? " hidden" : " without inputs");
        }
    }
}

} // namespace
