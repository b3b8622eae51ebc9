// One offscreen frame of a candle chart, 1440 x 900 with 200 visible candles over 1M bars,
// with 100 finished drawn lines of all four kinds, against its partner: the same frame
// without lines. Every anchor is placed from its time by one binary search over the history,
// so the lines cost the same whatever the history's length.
#include "chartbench.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/klinechartpainter.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

using namespace candlegraph;

namespace {

using chartbench::kHeight;
using chartbench::kWidth;
constexpr int kLines = 100;

struct Chart : chartbench::Chart {
    Chart(int bars, bool lines) : chartbench::Chart(bars)
    {
        if (lines)
            addLines(bars / 2);
    }
    // Lines over the shown window and a little beyond it, at prices of their bars.
    void addLines(int first)
    {
        DataHolder& h = controller.dataHolder();
        const DrawLineEnum kinds[] = {DrawLineEnum::trendLine, DrawLineEnum::horizontalLine,
                                      DrawLineEnum::verticalLine, DrawLineEnum::fibonacciLine};
        for (int i = 0; i < kLines; ++i) {
            auto line = std::make_shared<DrawLineMo>(kinds[i % 4]);
            const CandleMo& b = *h.candles[size_t(first - 20 + (i * 7) % 240)];
            const CandleMo& e = *h.candles[size_t(first - 20 + (i * 13 + 40) % 240)];
            line->status = 3;
            line->beginTime = b.time;
            line->beginYValue = b.low;
            line->beginPoint = QPointF(0, 0);
            if (hasTwoAnchors(line->lineEnum)) {
                line->endTime = e.time;
                line->endYValue = e.high;
                line->endPoint = QPointF(0, 0);
            }
            if (line->lineEnum == DrawLineEnum::fibonacciLine) {
                line->step = 2;
                line->span = 2;
            }
            h.drawLines.push_back(std::move(line));
        }
    }
};

void frame(benchmark::State& state, bool lines)
{
    Chart chart(int(state.range(0)), lines);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    KLineChartPainter painter(&chart.controller, chart.controller.dataHolder());
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, QSizeF(kWidth, kHeight));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["lines"] = double(chart.controller.dataHolder().drawLines.size());
    state.counters["regions"] = double(chart.controller.dataHolder().clickRegions.size());
}

void BM_ChartFrameWithDrawnLines(benchmark::State& state) { frame(state, true); }
void BM_ChartFrameWithoutLines(benchmark::State& state) { frame(state, false); }

} // namespace

BENCHMARK(BM_ChartFrameWithDrawnLines)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartFrameWithoutLines)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }
