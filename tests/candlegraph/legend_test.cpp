/*
 * Checks where the legends of the main chart's indicators are placed and what they say. The Legend
 * helper fills a controller with 50 generated bars, and its draw runs the header through init,
 * computation and drawing in that order. The tests then read the child origins and text spans the
 * header keeps, not the pixels, so a change of selection, expand flag or chart type shows up only
 * after another draw.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/main/indicatorheaderrenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

// The controller is declared first because the header is built from its address and its data
// holder.
struct Legend {
    KLineChartController controller;
    IndicatorHeaderRenderer header{&controller, controller.dataHolder()};
    QImage canvas{600, 120, QImage::Format_ARGB32_Premultiplied};

    explicit Legend(MainIndicatorList selection)
    {
        DataHolder& h = controller.dataHolder();
        *h.mainIndicators = std::move(selection);
        // Blank images are enough for the toggle, since no test looks at the canvas.
        h.resourceHolder->headerShrinkImage = QImage(60, 60, QImage::Format_ARGB32_Premultiplied);
        h.resourceHolder->headerExpandImage = QImage(60, 60, QImage::Format_ARGB32_Premultiplied);
        controller.styleHolder().mainChartType = MainChartTypeEnum::candle;
        // The selection is already in place here, so the indicators are known when the bars
        // arrive.
        controller.setData(charttest::walk(50));
        h.visibleCount = 50;
    }
    void draw()
    {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        header.onInit({600, 300}, {600, 300});
        header.onComputeData();
        header.drawBody(p, {600, 20});
    }
    // Measures a legend on a scratch image, with the last argument false where drawing is not
    // wanted. The children are read by index without a check, so draw has to come first.
    double width(size_t i)
    {
        QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        return header.children()[i]->onComputeAndDraw(p, {600, 20}, false).width();
    }
};

} // namespace

TEST(Legend, RowAndColumnLayout)
{
    Legend one({&MainIndicatorEnum::ma});
    one.draw();
    ASSERT_EQ(one.header.childOrigins().size(), 1u);
    EXPECT_EQ(one.header.childOrigins()[0], QPointF(8, 0)); // no toggle for one legend

    Legend three({&MainIndicatorEnum::ma, &MainIndicatorEnum::boll, &MainIndicatorEnum::epi});
    three.draw();
    const auto& o = three.header.childOrigins();
    ASSERT_EQ(o.size(), 3u);
    // With several legends the 8 px margin is followed by 28 px for the toggle. The second legend
    // then starts after the first one's width and another 8 px.
    EXPECT_EQ(o[0], QPointF(8 + 28, 0));
    EXPECT_DOUBLE_EQ(o[1].x(), 8 + 28 + three.width(0) + 8);
    three.controller.dataHolder().isIndicatorHeaderExpand = false;
    three.draw();
    // With the flag off the legends form a column: the same x for the third one, and two rows of
    // 20 px above it.
    EXPECT_EQ(three.header.childOrigins()[2], QPointF(8 + 28, 40));
}

TEST(Legend, TextsInTableOrderWithTheirCallbackNames)
{
    // The selection is shuffled on purpose, as are the drawings: fibonacci comes first here but
    // last in the expected names. Thirteen entries give twelve legends, so one of them has none.
    Legend all({&MainIndicatorEnum::epi, &MainIndicatorEnum::fbr, &MainIndicatorEnum::ma, &MainIndicatorEnum::boll,
                &MainIndicatorEnum::nineTurns, &MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl,
                &MainIndicatorEnum::vp, &MainIndicatorEnum::ast, &MainIndicatorEnum::smc});
    *all.controller.dataHolder().aiDraws = {AiDrawMo{true, AiDrawEnum::fibonacci}, AiDrawMo{false, AiDrawEnum::vpc},
                                            AiDrawMo{false, AiDrawEnum::trend}};
    all.draw();
    std::vector<QString> names;
    std::vector<QString> texts;
    for (const auto& c : all.header.children()) {
        names.push_back(c->callbackName);
        QString t;
        for (const auto& s : c->spans())
            t += s.text;
        texts.push_back(t);
    }
    const std::vector<QString> expected = {"MA",   "BOLL",       "聪明钱", "银弹",            "筹码峰", "PinBar",
                                           "孕线", "吞没",       "假突破雷达", "VPC水平支撑阻力", "趋势线", "斐波那契回调"};
    EXPECT_EQ(names, expected);
    // Only the start is compared, because the numbers after it depend on the generated prices.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("MA 5:"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("60:"))); // the fourth line is off
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("BOLL UP")));
    EXPECT_EQ(texts[4], QStringLiteral("筹码峰(150,24,70)"));
    EXPECT_EQ(texts[5], QStringLiteral("PinBar 14 20 66 阴阳均可 阴阳均可 "));
    EXPECT_EQ(texts[6], QStringLiteral("孕线 14 4 子线 "));
    EXPECT_EQ(texts[8], QStringLiteral("假突破雷达 10 "));
    EXPECT_EQ(texts[9], QStringLiteral("VPC 10 5 "));
    EXPECT_EQ(texts[11], QStringLiteral("斐波那契 18"));
}

TEST(Legend, FormatThreshold)
{
    EXPECT_EQ(IndicatorHeaderRenderer::formatThreshold(10.0), QStringLiteral("10"));
    EXPECT_EQ(IndicatorHeaderRenderer::formatThreshold(10.26), QStringLiteral("10.3"));
    EXPECT_EQ(IndicatorHeaderRenderer::formatThreshold(7.5), QStringLiteral("7.5"));
    // 9.96 rounds to 10.0, so the trailing zero has to be judged after rounding and not on the
    // input.
    EXPECT_EQ(IndicatorHeaderRenderer::formatThreshold(9.96), QStringLiteral("10"));
}

TEST(Legend, NothingOnTimeLines)
{
    Legend l({&MainIndicatorEnum::ma, &MainIndicatorEnum::boll});
    // Replaces the candle type set by the constructor; two indicators stay selected, so the chart
    // type alone empties the header.
    l.controller.styleHolder().mainChartType = MainChartTypeEnum::timeLine;
    l.draw();
    EXPECT_TRUE(l.header.childOrigins().empty());
}
