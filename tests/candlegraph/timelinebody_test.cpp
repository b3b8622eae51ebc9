/*
 * Checks the renderer of the intraday time line, first by numbers and then by pictures. The number
 * tests load a few bars into a controller without any widget and ask the renderer for its range,
 * header texts and price labels. The snapshot test drives a complete widget through both time line
 * types in light and dark and saves each picture. Bars are listed newest first, and the previous
 * close steers the range, the percentages and the header colour.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/main/timelinebodyrenderer.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "testenv.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::ohlc;

namespace {

struct Today {
    // The controller stands before the body because members are built in this order and the body
    // takes the controller's address and its data holder.
    KLineChartController controller;
    TodayTimeLineBodyRenderer body{&controller, controller.dataHolder()};

    explicit Today(const CandleList& bars, double previousClose)
    {
        controller.setData(bars);
        controller.setYesterdayPrice(previousClose);
        // No widget lays the chart out here, so the visible window is set by hand to cover all
        // bars, and that has to happen before computeRange.
        DataHolder& h = controller.dataHolder();
        h.visibleCount = int(bars.size());
        h.klineStartIndex = 0;
        body.onInit({600, 300}, {600, 300});
        body.computeRange();
    }
    static QString text(const TextSpans& s)
    {
        QString out;
        for (const auto& x : s)
            out += x.text;
        return out;
    }
};

} // namespace

TEST(TodayTimeLine, RangeIsSymmetricAboutThePreviousClose)
{
    // The low of 95 lies 5 below the previous close and the high of 102 only 2 above it, so the
    // larger distance counts on both sides: 95 to 105.
    Today t({ohlc(3, 100, 102, 99, 101), ohlc(2, 99, 100, 95, 99), ohlc(1, 98, 101, 97, 100)}, 100);
    EXPECT_DOUBLE_EQ(t.body.getHighest(), 105);
    EXPECT_DOUBLE_EQ(t.body.getLowest(), 95);

    // Without a previous close: the highs and lows as they are.
    Today none({ohlc(3, 100, 102, 99, 101), ohlc(2, 99, 100, 95, 99)}, 0);
    EXPECT_DOUBLE_EQ(none.body.getHighest(), 102);
    EXPECT_DOUBLE_EQ(none.body.getLowest(), 95);
}

TEST(TodayTimeLine, HeaderQuoteAndPriceLabels)
{
    CandleList bars = {ohlc(3, 100, 101.5, 99, 101.5), ohlc(2, 99, 102, 98, 99)};
    // The list holds pointers, so this write and the later one to avgPrice reach the bar the
    // controller was given.
    bars[0]->avgPrice = 100.25;
    Today t(bars, 100);
    const TextSpans spans = t.body.headerSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].text, QStringLiteral("均价: 100.25   "));
    EXPECT_EQ(spans[1].text, QStringLiteral("最新: 101.50 +1.50% +1.50"));
    EXPECT_EQ(spans[1].style.color, t.controller.styleHolder().riseColor);

    // The labels run from the top (0) to the bottom (2). The extremes 102 and 98 are both 2 away
    // from 100, which gives plus and minus 2.00%, and the middle label is the previous close
    // itself.
    const TodayTimeLineBodyRenderer::PriceLabel top = t.body.priceLabel(0, 200);
    const TodayTimeLineBodyRenderer::PriceLabel mid = t.body.priceLabel(1, 200);
    const TodayTimeLineBodyRenderer::PriceLabel low = t.body.priceLabel(2, 200);
    EXPECT_EQ(top.price, QStringLiteral("102.00"));
    EXPECT_EQ(top.percent, QStringLiteral("+2.00%"));
    EXPECT_EQ(mid.price, QStringLiteral("100.00"));
    EXPECT_EQ(mid.percent, QStringLiteral("0.00%"));
    EXPECT_EQ(low.price, QStringLiteral("98.00"));
    EXPECT_EQ(low.percent, QStringLiteral("-2.00%"));

    // No previous close: "--" in the fall colour and no percentages.
    t.controller.setYesterdayPrice(0);
    const TextSpans flat = t.body.headerSpans();
    // Measured from a close of 0, the change is the whole price, hence +101.50.
    EXPECT_EQ(flat[1].text, QStringLiteral("最新: 101.50 -- +101.50"));
    EXPECT_EQ(flat[1].style.color, t.controller.styleHolder().fallColor);
    EXPECT_TRUE(t.body.priceLabel(0, 200).percent.isEmpty());

    // A bar without an average ends the quote.
    bars[0]->avgPrice = CandleMo::invalid;
    EXPECT_TRUE(t.body.headerSpans().empty());
}

TEST(TodayTimeLine, FormatWithSign)
{
    EXPECT_EQ(TodayTimeLineBodyRenderer::formatWithSign(0, 2), QStringLiteral("+0.00"));
    EXPECT_EQ(TodayTimeLineBodyRenderer::formatWithSign(1.5, 2), QStringLiteral("+1.50"));
    EXPECT_EQ(TodayTimeLineBodyRenderer::formatWithSign(-1.5, 1), QStringLiteral("-1.5"));
    // NaN is neither above nor below zero, so it must not be shown as a gain.
    EXPECT_FALSE(TodayTimeLineBodyRenderer::formatWithSign(std::nan(""), 2).startsWith(QLatin1Char('+')));
}

TEST(TimeLineSnapshots, TimeLineAndTodaysLine)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    // The dark mode flag is static and outlives the widgets, so its value is kept here and put
    // back after the loops.
    const bool wasDark = KLineGlobal::isDarkMode();
    for (const bool dark : {false, true}) {
        for (const MainChartTypeEnum type : {MainChartTypeEnum::timeLine, MainChartTypeEnum::todayTimeLine}) {
            auto c = std::make_shared<KLineConfigMo>();
            c->mainChartType = type;
            c->period = type == MainChartTypeEnum::todayTimeLine ? 220 : 22;
            c->fullCode = QStringLiteral("XAUUSD.FXCM");
            c->autoChartHeight = true;
            c->isDarkMode = dark;
            *c->secondaryIndicators = {&SecondaryIndicatorEnum::volume};
            if (dark) {
                c->bgColor = c->darkBgColor = QColor::fromRgba(0xFF15171Cu);
                c->gridColor = QColor::fromRgba(0x1AFFFFFFu);
                c->subTextColor = QColor::fromRgba(0x80FFFFFFu);
                c->textColorIndicator = QColor::fromRgba(0x99FFFFFFu);
            }
            KLineChartController controller;
            KLineChartWidget widget(c, &controller);
            // A morning session of 09:30-15:00 traded up to 13:00.
            CandleList bars;
            const qint64 open = charttest::bj(2024, 3, 5, 9, 30);
            const CandleList walk = charttest::walk(200);
            // Counting down puts the newest bar in front: i = 199 is 199 minutes after 09:30, or
            // 12:49, and the last bar pushed is the one of 09:30.
            for (int i = 199; i >= 0; --i) {
                auto b = ohlc(open + 60 * i, walk[size_t(i)]->open / 20, walk[size_t(i)]->high / 20,
                              walk[size_t(i)]->low / 20, walk[size_t(i)]->close / 20);
                b->volume = walk[size_t(i)]->volume;
                bars.push_back(b);
            }
            controller.setData(bars);
            controller.setYesterdayPrice(bars.back()->open);
            // From 9:30 to 15:00 is five and a half hours, which are the 330 minutes passed along.
            controller.setupOpenCloseTime(QStringLiteral("15:00"), QStringLiteral("9:30"), 330);
            widget.resize(960, 480);
            widget.setAttribute(Qt::WA_DontShowOnScreen, true);
            widget.show();
            // The logo turns up only while the event loop runs, so the picture has to wait for it.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !controller.dataHolder().resourceHolder->logoImage.isNull(); }, 2000));
            controller.computeData();
            QTest::qWait(30);
            widget.flushFrame();
            QTest::qWait(60);
            EXPECT_NE(bars.front()->avgPrice, CandleMo::invalid);
            const QString name = QStringLiteral("chart_%1_%2").arg(
                type == MainChartTypeEnum::timeLine ? QStringLiteral("timeline") : QStringLiteral("today"),
                dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&widget, name)));
        }
    }
    KLineGlobal::setDarkMode(wasDark);
}
