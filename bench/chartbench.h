#pragma once

// The chart benchmarks' shared fixture: a seeded history and a 1440 x 900 candle chart with
// 200 slots across the width, scrolled into the middle of its history.
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "sim/klinewalk.h"

#include <QObject>

#include <functional>
#include <memory>

namespace chartbench {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr int kVisible = 200;

inline candlegraph::CandleList history(int n)
{
    sim::KLineWalkOptions o;
    o.count = n;
    candlegraph::CandleList out;
    out.reserve(size_t(n));
    for (const sim::WalkBar& b : sim::klineWalk(o)) {
        auto c = std::make_shared<candlegraph::CandleMo>();
        c->time = b.time;
        c->open = b.open;
        c->high = b.high;
        c->low = b.low;
        c->close = b.close;
        c->volume = b.volume;
        out.push_back(std::move(c));
    }
    return out;
}

struct Chart {
    candlegraph::KLineChartController controller;
    QObject overlayLayer; // takes the overlay requests each frame hands on

    explicit Chart(int bars, const std::function<void(candlegraph::KLineConfigMo&)>& configure = {})
    {
        using namespace candlegraph;
        controller.dataHolder().topHolder->bind(&overlayLayer, [](const QList<TopWidgetMo>&) {});
        auto config = std::make_shared<KLineConfigMo>();
        config->mainChartType = MainChartTypeEnum::candle;
        config->period = 1;
        config->fullCode = QStringLiteral("XAUUSD.FXCM");
        config->autoChartHeight = true;
        if (configure)
            configure(*config);
        controller.setupConfig(config);
        controller.setData(history(bars));
        DataHolder& h = controller.dataHolder();
        StyleHolder& s = controller.styleHolder();
        s.mainChartHeaderHeight = s.indicatorMainHeaderHeight() + 5 + s.extremeHeight;
        s.screenHeight = kHeight;
        // The panes share the height as the chart widget shares it.
        s.secondaryChartCount = int(h.secondaryIndicators->size());
        s.secondaryChartRatio = 0.2;
        // Slots a hair under width / 200, so exactly 200 whole ones fit.
        s.candleWidth = (kWidth - 0.3) / kVisible - 1.0 - 1e-6;
        h.scrollX = double(bars / 2) * h.candleRange();
        h.checkScrollAndComputeOffset();
    }
};

} // namespace chartbench
