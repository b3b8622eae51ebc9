#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/secondary/bombchartrenderer.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "corekit/clock.h"
#include "testenv.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

using Marker = SecondaryBombChartRenderer::Marker;

// A chart with 60 one-minute bars, bombs enabled and one threshold of 100 all day.
struct BombChart {
    KLineChartController controller;
    SecondaryBombChartRenderer pane{&controller, controller.dataHolder(), &SecondaryIndicatorEnum::bomb};
    CandleList bars = charttest::series(60, charttest::bj(2024, 3, 5, 10, 59));

    BombChart()
    {
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(charttest::bj(2024, 3, 5, 11, 0)));
        DataHolder& h = controller.dataHolder();
        h.bombEnabled = true;
        h.bombPeriodSeconds = 60;
        *h.secondaryIndicators = {&SecondaryIndicatorEnum::bomb};
        controller.setData(bars);
        h.visibleCount = 60;
    }
    ~BombChart() { corekit::Clock::setSource({}); }
    void transaction(qint64 volume, qint64 amount, qint64 longTur = 0, qint64 shortTur = 0)
    {
        auto t = std::make_shared<BombMo>();
        t->time = bars.front()->time + 10;
        t->volume = volume;
        t->amount = amount;
        t->mulOrderTur = longTur;
        t->shortOrderTur = shortTur;
        TransactionListDataMo reply;
        reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
        reply.data = {t};
        EXPECT_TRUE(controller.setTransactionData(reply));
        pane.onInit({600, 36}, {600, 36});
        pane.onComputeData({600, 36});
    }
};

} // namespace

TEST(BombPane, NewestTransactionState)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    struct Case {
        qint64 volume;
        Marker marker;
        size_t gaugeColors;
    };
    const Case cases[] = {{50, Marker::grey, 2}, {85, Marker::yellow, 2}, {120, Marker::red, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        BombChart chart;
        chart.transaction(c.volume, 123456789);
        EXPECT_DOUBLE_EQ(chart.pane.latestRatio, c.volume / 100.0);
        EXPECT_EQ(chart.pane.marker(nullptr), c.marker);
        EXPECT_EQ(chart.pane.gaugeColors().size(), c.gaugeColors);
    }
}

TEST(BombPane, AmountsSharesAndLockKey)
{
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(123456789), QStringLiteral("1.23亿美元"));
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(99999), QStringLiteral("10.00万美元"));
    EXPECT_EQ(SecondaryBombChartRenderer::formatAmount(1e8), QStringLiteral("10000.00万美元"));
    EXPECT_EQ(SecondaryBombChartRenderer::longPercent(3, 1), 75);
    EXPECT_EQ(SecondaryBombChartRenderer::longPercent(0, 0), std::nullopt);

    const bool dark = KLineGlobal::isDarkMode();
    KLineGlobal::setDarkMode(false);
    BombChart chart;
    chart.controller.styleHolder().autoChartHeight = true;
    *chart.controller.dataHolder().secondaryIndicators = {&SecondaryIndicatorEnum::bomb, &SecondaryIndicatorEnum::macd};
    EXPECT_EQ(chart.pane.lockKey(1200), QStringLiteral("ic_kline_bomb_lock_1200-false-2"));
    KLineGlobal::setDarkMode(dark);
}

TEST(BombPane, SelectedBarWithBombsIsRed)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    BombChart chart;
    chart.transaction(10, 5000, 3, 1);
    DataHolder& h = chart.controller.dataHolder();
    auto bomb = std::make_shared<BombMo>();
    bomb->time = chart.bars.front()->time + 5;
    chart.controller.setBombData({bomb});
    h.longPressOffset = QPointF(100, 10);
    h.longPressCandle = chart.bars.front();
    EXPECT_EQ(chart.pane.selectedCandle(), chart.bars.front());
    EXPECT_EQ(chart.pane.marker(chart.pane.selectedCandle()), Marker::red);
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
            KLineChartController controller;
            KLineChartWidget widget(c, &controller);
            DataHolder& h = controller.dataHolder();
            h.bombEnabled = true;
            h.bombPeriodSeconds = 60;
            const CandleList bars = charttest::walk(300);
            corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(bars.front()->time));
            controller.setData(bars);
            BombList bombs;
            for (size_t i = 3; i < 200; i += 17) {
                auto b = std::make_shared<BombMo>();
                b->time = bars[i]->time + 1;
                b->mulOrderTur = i % 2 ? 3 : 1;
                b->shortOrderTur = i % 2 ? 1 : 3;
                bombs.push_back(b);
            }
            controller.setBombData(bombs);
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
            QTest::qWait(30);
            widget.flushFrame();
            QTest::qWait(80);
            const QString name = QStringLiteral("chart_bomb_%1_%2").arg(volume).arg(dark ? "dark" : "light");
            EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&widget, name)));
            corekit::Clock::setSource({});
        }
    }
    KLineGlobal::setDarkMode(wasDark);
}
