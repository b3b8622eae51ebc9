// Data in on a chart with the moving averages and the bands selected: 100,000 bars handed to
// the controller until it asks for the first frame (MA x3, BOLL 20 computed). Beside it, in
// the same run, the same four lines as plain loops over a vector of closes. Then data in to
// the first painted frame with a MACD pane as well (the pane given its share of the height,
// as the chart widget does), over 100k and 1M bars: the time per bar should not grow with the
// history; and the first such chart in a process, fonts and all (goal: at most 50 ms).
// Last, the same frame with the three pattern scripts on as well, beside that frame without
// them over the same bars (goal: at most 3x); those bars have shadows of random length, so
// that each script marks some of them. Every chart is styled as the app styles its charts.
#include "candlegraph/algorithm/epialgorithm.h"
#include "candlegraph/algorithm/pglalgorithm.h"
#include "candlegraph/algorithm/pinbaralgorithm.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/klinechartpainter.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

#include <sys/resource.h>

using namespace candlegraph;

namespace {

CandleList walk(int n, bool wicks = false)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0.0, 1.5);
    // Shadows of random length and small gaps: bars the pattern scripts find something in.
    std::exponential_distribution<double> wick(1.0);
    std::normal_distribution<double> gap(0.0, 0.3);
    CandleList out(static_cast<size_t>(n));
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<CandleMo>();
        c->time = 1'600'000'000 + qint64(i) * 60;
        c->open = wicks ? price + gap(rng) : price;
        c->close = c->open + step(rng);
        c->high = std::max(c->open, c->close) + (wicks ? wick(rng) : 0.5);
        c->low = std::min(c->open, c->close) - (wicks ? wick(rng) : 0.5);
        c->volume = 1000;
        price = c->close;
        out[size_t(n - 1 - i)] = c;
    }
    return out;
}

// New bars with the same numbers, as a feed's reply makes them: nothing computed on them yet.
CandleList freshCopy(const CandleList& bars)
{
    CandleList out;
    out.reserve(bars.size());
    for (const CandlePtr& b : bars) {
        auto c = std::make_shared<CandleMo>();
        c->time = b->time;
        c->open = b->open;
        c->high = b->high;
        c->low = b->low;
        c->close = b->close;
        c->volume = b->volume;
        out.push_back(std::move(c));
    }
    return out;
}

// Minor page faults so far: fresh pages are a large share of taking a long history in.
double minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

} // namespace

namespace {

constexpr int kFirstDataWidth = 1440;
constexpr int kFirstDataHeight = 900;

// Charts made in this process so far: the first chart's case measures only while it is 0.
int chartsMade = 0;

// The chart as the app sets every chart up (the controller's setupConfig): no outline round
// the panes, no full-screen button. Left at the library's defaults the frame would carry an
// outline the app never draws, a millisecond of raster work.
void appLook(StyleHolder& s)
{
    s.showFrame = false;
    s.showFullScreenButton = false;
}

// Whether anything but the fill colour was painted.
bool paintedSomething(const QImage& image)
{
    const QRgb ground = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != ground)
                return true;
    }
    return false;
}

// One chart from nothing to its first painted frame: configured, the bars in, the MACD pane
// given its height, one frame painted; answers the newest bar's MACD (invalid if not computed).
// Taken by reference the controller shares the bars; handed over (as the app's data bridge
// hands the list it built) it takes them without a copy.
template <class List>
double firstPaintedFrame(List&& bars, QImage& image, bool patterns = false)
{
    ++chartsMade;
    KLineChartController controller;
    DataHolder& h = controller.dataHolder();
    *h.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
    if (patterns)
        h.mainIndicators->insert(h.mainIndicators->end(),
                                 {&MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl, &MainIndicatorEnum::epi});
    *h.secondaryIndicators = {&SecondaryIndicatorEnum::macd};
    controller.setData(std::forward<List>(bars));
    StyleHolder& s = controller.styleHolder();
    appLook(s);
    s.screenHeight = kFirstDataHeight;
    s.secondaryChartCount = int(h.secondaryIndicators->size());
    KLineChartPainter painter(&controller, h);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(kFirstDataWidth, kFirstDataHeight));
    p.end();
    return h.candles.empty() ? CandleMo::invalid : h.candles.front()->macd;
}

} // namespace

// The first chart this process draws (registered first, so it runs first): one iteration.
// Interleaved or repeated runs draw other charts before it; it says so instead of measuring.
static void BM_FirstChartInProcess(benchmark::State& state)
{
    if (chartsMade > 0) {
        state.SkipWithError("not the first chart of the process: run it first, without interleaving or repetitions");
        return;
    }
    const CandleList bars = walk(int(state.range(0)));
    QImage image(kFirstDataWidth, kFirstDataHeight, QImage::Format_ARGB32_Premultiplied);
    // The chart's window is on screen, its loading notice drawn, before the data comes: the
    // surface it paints into is memory in use, not fresh pages.
    image.fill(Qt::white);
    rusage u0{};
    getrusage(RUSAGE_SELF, &u0);
    for (auto _ : state)
        if (firstPaintedFrame(bars, image) == CandleMo::invalid)
            state.SkipWithError("the newest bar has no MACD");
        else if (!paintedSomething(image))
            state.SkipWithError("the frame painted nothing");
    rusage u1{};
    getrusage(RUSAGE_SELF, &u1);
    state.counters["faults"] = double(u1.ru_minflt - u0.ru_minflt);
    state.counters["sys_ms"] = double(u1.ru_stime.tv_sec - u0.ru_stime.tv_sec) * 1e3
                               + double(u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) / 1e3;
}
BENCHMARK(BM_FirstChartInProcess)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_DataInMaBoll(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    const double faults = minorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        CandleList in = bars; // built by the app, handed over
        state.ResumeTiming();
        ++chartsMade;
        KLineChartController controller;
        *controller.dataHolder().mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
        controller.setData(std::move(in));
        benchmark::DoNotOptimize(bars.front()->bollMb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["faults"] = (minorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_DataInMaBoll)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_PlainMaBoll(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> c(n), out(n * 6);
    for (size_t i = 0; i < n; ++i)
        c[i] = bars[n - 1 - i]->close;
    for (auto _ : state) {
        size_t line = 0;
        for (size_t p : {5, 10, 20}) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                sum += c[i];
                if (i >= p)
                    sum -= c[i - p];
                out[line * n + i] = i >= p ? sum / double(p) : 0;
            }
            ++line;
        }
        for (size_t i = 19; i < n; ++i) {
            double m = 0;
            for (size_t k = i - 19; k <= i; ++k)
                m += c[k];
            m /= 20;
            double var = 0;
            for (size_t k = i - 19; k <= i; ++k)
                var += (c[k] - m) * (c[k] - m);
            const double d = 2 * std::sqrt(var / 20);
            out[3 * n + i] = m + d, out[4 * n + i] = m, out[5 * n + i] = m - d;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainMaBoll)->Arg(100000)->Unit(benchmark::kMillisecond);

    // The chart measures its texts, which needs a font database; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }

// Data in to the first painted frame with MA, BOLL and a MACD pane.
static void BM_DataInMaBollMacd(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    QImage image(kFirstDataWidth, kFirstDataHeight, QImage::Format_ARGB32_Premultiplied);
    const double faults = minorFaults();
    for (auto _ : state) {
        // The app builds a list for the chart and hands it over; building it is not data in.
        state.PauseTiming();
        CandleList in = bars;
        state.ResumeTiming();
        if (firstPaintedFrame(std::move(in), image) == CandleMo::invalid)
            state.SkipWithError("the newest bar has no MACD");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["faults"] = (minorFaults() - faults) / double(state.iterations());
    state.counters["per_bar"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A long history's walk is shared with the thread pool: the CPU column counts every thread.
BENCHMARK(BM_DataInMaBollMacd)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A symbol switch: new bars (made by the feed, nothing computed on them) into a chart that
// shows another symbol's 100k bars, to its next painted frame; the chart lets the old bars go.
// Its partner is the first load above (BM_DataInMaBollMacd): a switch should cost no more.
static void BM_SymbolSwitchMaBollMacd(benchmark::State& state)
{
    const CandleList walked = walk(int(state.range(0)));
    QImage image(kFirstDataWidth, kFirstDataHeight, QImage::Format_ARGB32_Premultiplied);
    ++chartsMade;
    KLineChartController controller;
    DataHolder& h = controller.dataHolder();
    *h.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
    *h.secondaryIndicators = {&SecondaryIndicatorEnum::macd};
    StyleHolder& s = controller.styleHolder();
    appLook(s);
    s.screenHeight = kFirstDataHeight;
    s.secondaryChartCount = int(h.secondaryIndicators->size());
    KLineChartPainter painter(&controller, h);
    auto paint = [&] {
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, QSizeF(kFirstDataWidth, kFirstDataHeight));
    };
    // The other symbol trades at another level: every bar and result differs from the last.
    auto symbol = [&](int k) {
        CandleList out = freshCopy(walked);
        const double level = 1.0 + 0.25 * (k % 2);
        for (const CandlePtr& c : out) {
            c->open *= level;
            c->high *= level;
            c->low *= level;
            c->close *= level;
        }
        return out;
    };
    controller.setData(symbol(0));
    paint();
    int k = 0;
    const double faults = minorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        CandleList in = symbol(++k);
        const double want = in.front()->close;
        state.ResumeTiming();
        controller.setData(std::move(in));
        paint();
        if (h.candles.empty() || h.candles.front()->close != want || h.candles.front()->macd == CandleMo::invalid) {
            state.SkipWithError("the chart does not show the new symbol's bars with their MACD");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["faults"] = (minorFaults() - faults) / double(state.iterations());
    if (!paintedSomething(image))
        state.SkipWithError("the frame painted nothing");
}
BENCHMARK(BM_SymbolSwitchMaBollMacd)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The partner of the case below: the same frame over the same bars, without the scripts.
static void BM_DataInMaBollMacdWicks(benchmark::State& state)
{
    const CandleList walked = walk(int(state.range(0)), true);
    QImage image(kFirstDataWidth, kFirstDataHeight, QImage::Format_ARGB32_Premultiplied);
    CandleList bars;
    for (auto _ : state) {
        // New bars each round, held and let go outside the clock, as in the pattern case.
        state.PauseTiming();
        bars = freshCopy(walked);
        state.ResumeTiming();
        if (firstPaintedFrame(bars, image) == CandleMo::invalid)
            state.SkipWithError("the newest bar has no MACD");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Timed by the clock on the wall: the pattern case's scripts run on the thread pool beside the
// rest of its pass, so the UI thread's own time would leave them out. Its CPU column counts
// every thread of the process.
BENCHMARK(BM_DataInMaBollMacdWicks)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

namespace {

// The bars the chart marked for one script, checked against that script run alone over the
// same bars outside the chart's pass: the count of marks, or -1 when a bar differs.
template <class Algorithm, class Mo>
qint64 checkedMarks(const CandleList& bars, RecordSlot<Mo> slot)
{
    KLineChartController alone;
    alone.dataHolder().candles = bars;
    Algorithm algorithm(&alone, &alone.dataHolder());
    const PatternAlgorithm::Marks marks = PatternAlgorithm::run(algorithm.runInput());
    const size_t n = bars.size();
    auto next = marks.marks.begin();
    for (size_t j = 0; j + 1 < n; ++j) {
        const Mo& m = bars[n - 1 - j]->record(slot);
        PatternAlgorithm::Mark want{j};
        if (next != marks.marks.end() && next->bar == j)
            want = *next++;
        if (m.top != want.top || m.bottom != want.bottom)
            return -1;
    }
    return qint64(marks.marks.size());
}

} // namespace

// The same with the three pattern scripts (pin bar, PGL, EPI) on; its partner is the frame
// above without them. Every script must mark some bars, each as the script alone marks them.
static void BM_DataInMaBollMacdPatterns(benchmark::State& state)
{
    const CandleList walked = walk(int(state.range(0)), true);
    QImage image(kFirstDataWidth, kFirstDataHeight, QImage::Format_ARGB32_Premultiplied);
    CandleList bars;
    for (auto _ : state) {
        // New bars each round: marks left on the last round's bars would let the chart keep
        // them instead of making them, which a first frame cannot.
        state.PauseTiming();
        bars = freshCopy(walked);
        state.ResumeTiming();
        if (firstPaintedFrame(bars, image, true) == CandleMo::invalid)
            state.SkipWithError("the newest bar has no MACD");
    }
    const qint64 pin = checkedMarks<PinBarAlgorithm>(bars, &CandleRecords::pinBar);
    const qint64 pgl = checkedMarks<PglAlgorithm>(bars, &CandleRecords::pgl);
    const qint64 epi = checkedMarks<EpiAlgorithm>(bars, &CandleRecords::epi);
    state.counters["pinBar_marks"] = double(pin);
    state.counters["pgl_marks"] = double(pgl);
    state.counters["epi_marks"] = double(epi);
    if (pin < 0 || pgl < 0 || epi < 0)
        state.SkipWithError("a bar's mark differs from its script's own run");
    else if (pin == 0 || pgl == 0 || epi == 0)
        state.SkipWithError("a script marks no bar");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataInMaBollMacdPatterns)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
