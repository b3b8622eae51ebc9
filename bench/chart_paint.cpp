// One offscreen frame of a candle chart, 1440 x 900 with 200 visible candles, over histories
// of 1k, 100k and 1M bars. The partner draws the same 200 candles (bodies and wicks only)
// with a plain QPainter loop into the same image: the floor any chart frame stands on. The
// chart's frame walks only the visible window, so its cost stays flat as the history grows.
#include "chartbench.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/klinechartpainter.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

using namespace candlegraph;

namespace {

using chartbench::history;
using chartbench::kHeight;
using chartbench::kVisible;
using chartbench::kWidth;

struct Chart : chartbench::Chart {
    explicit Chart(int bars, bool indicators = false, bool macd = true)
        : chartbench::Chart(bars, [indicators, macd](KLineConfigMo& config) {
              config.showCountdown = true;
              if (indicators) {
                  *config.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
                  if (macd)
                      *config.secondaryIndicators = {&SecondaryIndicatorEnum::macd};
              }
          })
    {
    }
};

QImage frameOf(Chart& chart)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    KLineChartPainter painter(&chart.controller, chart.controller.dataHolder());
    QPainter p(&image);
    painter.paint(p, QSizeF(kWidth, kHeight));
    p.end();
    return image;
}

// Whether the rows [top, bottom) of two frames differ anywhere.
bool rowsDiffer(const QImage& a, const QImage& b, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0)
            return true;
    return false;
}

void BM_ChartFrame(benchmark::State& state)
{
    Chart chart(int(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    KLineChartPainter painter(&chart.controller, chart.controller.dataHolder());
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, QSizeF(kWidth, kHeight));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible"] = chart.controller.dataHolder().visibleCount;
}

// The same frame with MA, BOLL and a MACD pane selected (their values computed once, before).
// The MACD pane takes the bottom fifth of the image: the frame must draw into it.
void BM_ChartFrameMaBollMacd(benchmark::State& state)
{
    Chart chart(int(state.range(0)), true);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    KLineChartPainter painter(&chart.controller, chart.controller.dataHolder());
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, QSizeF(kWidth, kHeight));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The same chart without the pane: its bottom fifth must look different.
    Chart withoutPane(int(state.range(0)), true, false);
    if (!rowsDiffer(image, frameOf(withoutPane), kHeight - kHeight / 5 + 10, kHeight - 10))
        state.SkipWithError("the MACD pane is not in the image");
    state.counters["visible"] = chart.controller.dataHolder().visibleCount;
}

// Its partner: the 200 candles, seven polylines over them and a histogram band below, as a
// plain QPainter loop over the same bars.
void BM_PlainIndicatorLoop(benchmark::State& state)
{
    const CandleList bars = history(int(state.range(0)));
    const size_t first = bars.size() / 2;
    const double r = double(kWidth) / kVisible;
    const double band = 200;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        double hi = -1e300, lo = 1e300;
        for (size_t i = first; i < first + kVisible; ++i) {
            hi = std::max(hi, bars[i]->high);
            lo = std::min(lo, bars[i]->low);
        }
        const double k = (kHeight - band - 60) / (hi - lo);
        for (size_t i = first; i < first + kVisible; ++i) {
            const CandleMo& c = *bars[i];
            const double x = kWidth - double(i - first) * r - r / 2;
            const QColor colour = c.close >= c.open ? QColor(0xEB4539) : QColor(0x24901F);
            p.setPen(colour);
            p.fillRect(QRectF(x - (r - 1) / 2, (hi - std::max(c.open, c.close)) * k, r - 1,
                              std::abs(c.open - c.close) * k + 1),
                       colour);
            p.drawLine(QPointF(x, (hi - c.high) * k), QPointF(x, (hi - c.low) * k));
            const double m = (c.close - c.open) * 5;
            p.fillRect(QRectF(x - (r - 1) / 2, kHeight - band / 2, r - 1, -m), colour);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int line = 0; line < 7; ++line) {
            QPainterPath path;
            for (size_t i = first; i < first + kVisible; ++i) {
                const double x = kWidth - double(i - first) * r - r / 2;
                const QPointF pt(x, (hi - bars[i]->close - line) * k);
                i == first ? path.moveTo(pt) : path.lineTo(pt);
            }
            p.setPen(QPen(QColor(0x607EE1), 1.0));
            p.drawPath(path);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PlainCandleLoop(benchmark::State& state)
{
    const CandleList bars = history(int(state.range(0)));
    const size_t first = bars.size() / 2;
    const double r = double(kWidth) / kVisible;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        double hi = -1e300, lo = 1e300;
        for (size_t i = first; i < first + kVisible; ++i) {
            hi = std::max(hi, bars[i]->high);
            lo = std::min(lo, bars[i]->low);
        }
        const double k = (kHeight - 60) / (hi - lo);
        for (size_t i = first; i < first + kVisible; ++i) {
            const CandleMo& c = *bars[i];
            const double x = kWidth - double(i - first) * r - r / 2;
            const QColor colour = c.close >= c.open ? QColor(0xEB4539) : QColor(0x24901F);
            p.setPen(colour);
            p.fillRect(QRectF(x - (r - 1) / 2, (hi - std::max(c.open, c.close)) * k, r - 1,
                              std::abs(c.open - c.close) * k + 1),
                       colour);
            p.drawLine(QPointF(x, (hi - c.high) * k), QPointF(x, (hi - c.low) * k));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_ChartFrame)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartFrameMaBollMacd)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainIndicatorLoop)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCandleLoop)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

    // Fonts and images need a GUI application; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }
