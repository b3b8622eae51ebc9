// The quote list's trend cells: one frame paints 100 sparklines of 240 points each (80 x 40,
// line, gradient fill and dashed reference) into an offscreen image, beside a plain QPainter
// polyline of the same points in the same boxes. Counters give frames per second.
#include "app/quotes/trendchart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// One frame of small charts is timed twice, once through TrendChartPainter and once as bare
// polylines. Both sides take their points from makeLines and their positions from cellOf, and draw
// into one image that is cleared and reused in each pass. Making the data, and for the partner
// turning it into pixel positions, happens before the timed loop, so the loop holds only clearing
// and painting.
constexpr int kLines = 100, kPoints = 240, kW = 80, kH = 40, kColumns = 10;

QList<app::TrendChartPainter> makeLines()
{
    QList<app::TrendChartPainter> out;
    for (int l = 0; l < kLines; ++l) {
        app::TrendDataMo d{QStringLiteral("S%1.X").arg(l), 100, {}};
        double p = 100;
        for (int i = 0; i < kPoints; ++i) {
            // Each step moves the price by at most 0.2 percent. The line number shifts the phase
            // of the sine, so the lines differ from each other but are the same in every run.
            p *= 1.0 + std::sin(i * 0.07 + l) * 0.002;
            d.values << p;
        }
        app::TrendChartPainter t;
        t.data = d;
        t.riseColor = QColor::fromRgba(0xFFE14454);
        t.fallColor = QColor::fromRgba(0xFF49AA76);
        out << t;
    }
    return out;
}

QPoint cellOf(int l) { return {(l % kColumns) * (kW + 10), (l / kColumns) * (kH + 10)}; }

void BM_SparklineFrame(benchmark::State& state)
{
    const auto lines = makeLines();
    QImage frame(kColumns * (kW + 10), (kLines / kColumns) * (kH + 10), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        for (int l = 0; l < kLines; ++l) {
            // translate() adds to the current offset, so without save and restore each box would
            // be shifted by all those before it.
            p.save();
            p.translate(cellOf(l));
            lines[l].paint(p, QSizeF(kW, kH));
            p.restore();
        }
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The partner: the same points as one antialiased polyline per box, nothing else.
void BM_SparklineFramePartner(benchmark::State& state)
{
    const auto lines = makeLines();
    QList<QPolygonF> polys;
    for (const auto& t : lines) {
        // The chart's own range and yOf give the heights, so both sides draw the same curve.
        // Dividing by 239 puts the first point at x = 0 and the last at x = 80.
        const auto rg = app::TrendChartPainter::range(t.data->values, t.data->referencePrice);
        QPolygonF poly;
        for (int i = 0; i < kPoints; ++i)
            poly << QPointF(double(i) / (kPoints - 1) * kW, app::TrendChartPainter::yOf(t.data->values[i], rg, kH));
        polys << poly;
    }
    QImage frame(kColumns * (kW + 10), (kLines / kColumns) * (kH + 10), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(0xFFE14454), 1.5));
        for (int l = 0; l < kLines; ++l) {
            p.save();
            p.translate(cellOf(l));
            p.drawPolyline(polys[l]);
            p.restore();
        }
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SparklineFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparklineFramePartner)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to be set before the application object, which picks its platform when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
