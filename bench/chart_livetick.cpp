// One live tick on a chart with MA x4, BOLL, nine turns, the volume profile and the three
// pattern scripts selected: the same-time bar goes in and each of them brings itself up to
// date (over 1k, 10k and 100k bars: the figure should not grow with the history).
// Beside it, in the same run: the pin-bar script alone through the formula engine (what
// formula_pinbar measures) and the non-script indicators as plain loops over the closes.
// After the timed ticks, the 15 values of every bar (MA x4, the three bands, the two nine-turn
// counts and the top and bottom of the three pattern marks) must equal a fresh chart's full
// computation over the same bars.
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include "formulakit/builtinformulas.h"
#include "formulakit/formulacompiler.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace candlegraph;

namespace {

// A seeded walk of n bars, newest first, 15 minutes apart.
CandleList walk(int n)
{
    std::mt19937 rng(17);
    std::normal_distribution<double> step(0.0, 1.5);
    std::uniform_real_distribution<double> wick(0.0, 2.0);
    CandleList out(static_cast<size_t>(n));
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<CandleMo>();
        c->time = 1'700'000'100 + qint64(i) * 900;
        c->open = price;
        c->close = price + step(rng);
        c->high = std::max(c->open, c->close) + wick(rng);
        c->low = std::min(c->open, c->close) - wick(rng);
        c->volume = 1000 + i % 300;
        price = c->close;
        out[size_t(n - 1 - i)] = c;
    }
    return out;
}

void selectAll(KLineChartController& c)
{
    DataHolder& h = c.dataHolder();
    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    h.setPeriod(14);
    *h.mainIndicators = {&MainIndicatorEnum::ma,  &MainIndicatorEnum::boll, &MainIndicatorEnum::nineTurns,
                         &MainIndicatorEnum::vp,  &MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl,
                         &MainIndicatorEnum::epi};
    auto ma = std::make_shared<MaConfigMo>();
    ma->ma4.enable = true;
    c.configHolder().maConfig = ma;
}

// A fresh chart over copies of the bars computes everything from scratch; the first bar
// whose value differs from the live chart's, or an empty text when none does.
std::string differenceFromFullRecompute(KLineChartController& live)
{
    const CandleList& shown = live.dataHolder().candles;
    CandleList copies;
    copies.reserve(shown.size());
    for (const CandlePtr& b : shown) {
        auto c = std::make_shared<CandleMo>();
        c->time = b->time;
        c->updateTime = b->updateTime;
        c->open = b->open;
        c->high = b->high;
        c->low = b->low;
        c->close = b->close;
        c->volume = b->volume;
        copies.push_back(std::move(c));
    }
    KLineChartController fresh;
    selectAll(fresh);
    fresh.setData(copies);
    const CandleList& full = fresh.dataHolder().candles;
    if (full.size() != shown.size())
        return "bar count " + std::to_string(shown.size()) + " against " + std::to_string(full.size());
    auto same = [](double a, double b) { return a == b || std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    for (size_t i = 0; i < full.size(); ++i) {
        const CandleMo& a = *shown[i];
        const CandleMo& b = *full[i];
        const std::pair<const char*, std::pair<double, double>> values[] = {
            {"ma1", {a.ma1, b.ma1}}, {"ma2", {a.ma2, b.ma2}}, {"ma3", {a.ma3, b.ma3}}, {"ma4", {a.ma4, b.ma4}},
            {"bollUp", {a.bollUp, b.bollUp}}, {"bollMb", {a.bollMb, b.bollMb}}, {"bollDn", {a.bollDn, b.bollDn}},
            {"nineUp", {a.nineUp, b.nineUp}}, {"nineDown", {a.nineDown, b.nineDown}},
            {"pinBar.top", {a.pinBar().top, b.pinBar().top}}, {"pinBar.bottom", {a.pinBar().bottom, b.pinBar().bottom}},
            {"pgl.top", {a.pgl().top, b.pgl().top}}, {"pgl.bottom", {a.pgl().bottom, b.pgl().bottom}},
            {"epi.top", {a.epi().top, b.epi().top}}, {"epi.bottom", {a.epi().bottom, b.epi().bottom}}};
        for (const auto& [name, v] : values)
            if (!same(v.first, v.second))
                return std::string(name) + " of bar " + std::to_string(i) + ": " + std::to_string(v.first) + " live, "
                       + std::to_string(v.second) + " recomputed";
    }
    return {};
}

void checkAgainstFullRecompute(benchmark::State& state, KLineChartController& live)
{
    const std::string diff = differenceFromFullRecompute(live);
    if (!diff.empty())
        state.SkipWithError(diff.c_str());
}

} // namespace

static void BM_LiveTickAllIndicators(benchmark::State& state)
{
    KLineChartController controller;
    selectAll(controller);
    const CandleList bars = walk(int(state.range(0)));
    controller.setData(bars);
    const CandlePtr newest = bars.front();
    double close = newest->close;
    for (auto _ : state) {
        auto live = std::make_shared<CandleMo>();
        live->time = newest->time;
        live->open = newest->open;
        close += 0.01;
        live->close = close;
        live->high = std::max(newest->high, close);
        live->low = newest->low;
        live->volume = newest->volume;
        controller.addOrUpdate(live);
        benchmark::DoNotOptimize(live->ma1);
    }
    checkAgainstFullRecompute(state, controller);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiveTickAllIndicators)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new bar on the same chart: the bar that was the newest is final and every selection
// brings itself up to date, the pattern scripts included (figure should not grow with the
// history either; the pin-bar script alone, below, is its partner).
static void BM_LiveAppendAllIndicators(benchmark::State& state)
{
    KLineChartController controller;
    selectAll(controller);
    const CandleList bars = walk(int(state.range(0)));
    controller.setData(bars);
    CandlePtr newest = bars.front();
    for (auto _ : state) {
        auto next = std::make_shared<CandleMo>();
        next->time = newest->time + 900;
        next->open = newest->close;
        next->close = newest->close + (next->time % 7 - 3) * 0.3;
        next->high = std::max(next->open, next->close) + 0.4;
        next->low = std::min(next->open, next->close) - 0.4;
        next->volume = newest->volume;
        controller.addOrUpdate(next);
        newest = next;
        benchmark::DoNotOptimize(next->ma1);
    }
    checkAgainstFullRecompute(state, controller);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiveAppendAllIndicators)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Partner: the pin-bar definition's script alone over the same bars.
static void BM_PinbarScriptAlone(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    std::vector<formulakit::HistoryData> history;
    for (auto it = bars.rbegin(); it != bars.rend(); ++it)
        history.emplace_back((*it)->close, (*it)->high, (*it)->low, (*it)->open, (*it)->volume, (*it)->time,
                             qint64(history.size()) + 1);
    const ordered_json def = formulakit::pinbarDefinition();
    const QString script = QString::fromStdString(def["Script"].get<std::string>());
    for (auto _ : state) {
        formulakit::FormulaOption option =
            formulakit::FormulaOption::fromHistoryData(history, 2, 15, QStringLiteral("XAUUSD.GOODS"), def["Args"]);
        const bool ok = formulakit::FormulaCompiler::executeRecords(
            script, option, [](const QString&, formulakit::FormulaOption&, const ordered_json&) {},
            [](const QString&) {}, [](const formulakit::List& records, formulakit::FormulaOption&) {
                benchmark::DoNotOptimize(records.size());
            });
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PinbarScriptAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Partner: MA x4, BOLL 20, nine turns and a 24-row profile of 150 bars as plain loops.
static void BM_PlainLoopsNonScript(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> o(n), h(n), l(n), c(n), v(n);
    for (size_t i = 0; i < n; ++i) {
        const CandleMo& b = *bars[n - 1 - i];
        o[i] = b.open, h[i] = b.high, l[i] = b.low, c[i] = b.close, v[i] = double(b.volume);
    }
    std::vector<double> out(n * 7);
    std::vector<qint8> nine(n);
    for (auto _ : state) {
        size_t line = 0;
        for (size_t p : {5, 10, 20, 60}) {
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
            out[4 * n + i] = m + d, out[5 * n + i] = m, out[6 * n + i] = m - d;
        }
        int run = 0;
        for (size_t i = 4; i < n; ++i) {
            run = c[i] > c[i - 4] ? std::min(run + 1, 9) : 0;
            nine[i] = qint8(run);
        }
        double rows[48] = {};
        const size_t from = n > 151 ? n - 151 : 0;
        double hi = 0, lo = 1e300;
        for (size_t i = from; i + 1 < n; ++i)
            hi = std::max(hi, h[i]), lo = std::min(lo, l[i]);
        const double rh = (hi - lo) / 24;
        for (size_t i = from; i + 1 < n; ++i)
            for (int k = 0; k < 24; ++k) {
                const double a = lo + rh * k, b = a + rh;
                const double overlap = std::max(0.0, std::min(b, h[i]) - std::max(a, l[i]));
                rows[(c[i] > o[i] ? 0 : 24) + k] += h[i] > l[i] ? overlap * v[i] / (h[i] - l[i]) : 0;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(nine.data());
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopsNonScript)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

    // The chart measures its texts, which needs a font database; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QGuiApplication>(argc, argv); }

// One live tick with MA, BOLL and the three computed panes (MACD, KDJ, RSI) selected, over
// 100k bars; the partner recomputes the same series over the same closes as plain loops.
static void BM_LiveTickMaBollMacdKdjRsi(benchmark::State& state)
{
    KLineChartController controller;
    DataHolder& h = controller.dataHolder();
    *h.mainIndicators = {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll};
    *h.secondaryIndicators = {&SecondaryIndicatorEnum::macd, &SecondaryIndicatorEnum::kdj, &SecondaryIndicatorEnum::rsi};
    const CandleList bars = walk(int(state.range(0)));
    controller.setData(bars);
    const CandlePtr newest = bars.front();
    double close = newest->close;
    for (auto _ : state) {
        auto live = std::make_shared<CandleMo>();
        live->time = newest->time;
        live->open = newest->open;
        close += 0.01;
        live->close = close;
        live->high = std::max(newest->high, close);
        live->low = newest->low;
        live->volume = newest->volume;
        controller.addOrUpdate(live);
        benchmark::DoNotOptimize(live->rsi1);
    }
}
BENCHMARK(BM_LiveTickMaBollMacdKdjRsi)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_PlainLoopsMaBollMacdKdjRsi(benchmark::State& state)
{
    const CandleList bars = walk(int(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> c(n), hi(n), lo(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        c[i] = bars[n - 1 - i]->close;
        hi[i] = bars[n - 1 - i]->high;
        lo[i] = bars[n - 1 - i]->low;
    }
    for (auto _ : state) {
        for (int period : {5, 10, 20}) { // MA
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                sum += c[i];
                if (i >= size_t(period))
                    sum -= c[i - size_t(period)];
                out[i] = sum / period;
            }
        }
        { // BOLL 20
            double s = 0, q = 0;
            for (size_t i = 0; i < n; ++i) {
                s += c[i];
                q += c[i] * c[i];
                if (i >= 20) {
                    s -= c[i - 20];
                    q -= c[i - 20] * c[i - 20];
                }
                const double m = s / 20;
                out[i] = m + 2 * std::sqrt(std::max(0.0, q / 20 - m * m));
            }
        }
        { // MACD 12/26/9
            double f = c[0], sl = c[0], dea = 0;
            for (size_t i = 1; i < n; ++i) {
                f = f * 11 / 13 + c[i] * 2 / 13;
                sl = sl * 25 / 27 + c[i] * 2 / 27;
                dea = dea * 8 / 10 + (f - sl) * 2 / 10;
                out[i] = (f - sl - dea) * 2;
            }
        }
        { // KDJ 9/3/3
            double k = 50, d = 50;
            for (size_t i = 9; i < n; ++i) {
                double l = lo[i], hh = hi[i];
                for (size_t w = i - 8; w < i; ++w) {
                    l = std::min(l, lo[w]);
                    hh = std::max(hh, hi[w]);
                }
                const double rsv = hh == l ? 0 : (c[i] - l) / (hh - l) * 100;
                k = (rsv + 2 * k) / 3;
                d = (k + 2 * d) / 3;
                out[i] = 3 * k - 2 * d;
            }
        }
        for (int period : {6, 12, 24}) { // RSI
            double g = 0, dn = 0;
            for (size_t i = 1; i < n; ++i) {
                const double ch = c[i] - c[i - 1];
                g = (g * (period - 1) + std::max(ch, 0.0)) / period;
                dn = (dn * (period - 1) + std::max(-ch, 0.0)) / period;
                out[i] = g + dn == 0 ? 0 : 100 * g / (g + dn);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLoopsMaBollMacdKdjRsi)->Arg(100000)->Unit(benchmark::kMillisecond);
