/*
 * Builds price bars for the algorithm tests. Prices are written oldest first; chart() gives them
 * times and turns the list round to the newest-first order the chart holds, and closes() and
 * walk() make prices that end in chart(). patternBars() returns bare prices, so a test decides
 * itself when to build bars from them.
 */
#include "algofixture.h"

#include <algorithm>
#include <random>

using namespace candlegraph;

namespace algotest {

CandlePtr candle(qint64 time, const Ohlc& p)
{
    auto c = std::make_shared<CandleMo>();
    c->time = time;
    c->open = p.open;
    c->high = p.high;
    c->low = p.low;
    c->close = p.close;
    c->volume = p.volume;
    return c;
}

CandleList chart(const std::vector<Ohlc>& prices, qint64 oldest)
{
    CandleList out;
    // With the default start, three prices get the times 1'700'000'100, 1'700'001'000 and
    // 1'700'001'900; the reversal then puts the last one in front.
    for (size_t i = 0; i < prices.size(); ++i)
        out.push_back(candle(oldest + qint64(i) * 900, prices[i]));
    std::reverse(out.begin(), out.end());
    return out;
}

CandleList closes(const std::vector<double>& values, qint64 oldest)
{
    std::vector<Ohlc> prices;
    // The first bar opens at its own close: {10, 12} gives 10/10.5/9.5/10 and then 10/12.5/9.5/12.
    double previous = values.empty() ? 0 : values.front();
    for (double c : values) {
        prices.push_back({previous, std::max(previous, c) + 0.5, std::min(previous, c) - 0.5, c});
        previous = c;
    }
    return chart(prices, oldest);
}

CandleList walk(int n, unsigned seed, double start, qint64 oldest)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 1.5);
    std::uniform_real_distribution<double> wick(0.0, 2.0);
    std::uniform_int_distribution<qint64> volume(100, 5000);
    std::vector<Ohlc> prices;
    double price = start;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        const double close = price + step(rng);
        // Braces evaluate left to right, so the draws keep a fixed order: upper wick, lower wick,
        // volume. Reordering them changes the series a seed gives.
        prices.push_back({open, std::max(open, close) + wick(rng), std::min(open, close) - wick(rng), close, volume(rng)});
        price = close;
    }
    return chart(prices, oldest);
}

std::vector<Ohlc> patternBars(int lead)
{
    std::vector<Ohlc> bars;
    // k is 0 at price 100 whatever the lead; with a lead of 6 the first bar opens at 99.4.
    for (int k = -lead; k < 29; ++k) {
        const double p = 100 + 0.1 * k;
        bars.push_back({p, p + 0.4, p - 0.1, p + 0.2});
    }
    Ohlc* at = bars.data() + lead;
    const double p16 = 101.6;
    at[16] = {p16, p16 + 3.0, p16 - 0.05, p16 + 0.2};      // long upper shadow at a new high
    const double p19 = 101.9;
    at[19] = {p19 + 0.5, p19 + 0.6, p19 - 0.1, p19};       // falling
    // The body from 101.7 to 102.9 covers the one before, which falls from 102.4 to 101.9.
    at[20] = {p19 - 0.2, p19 + 1.1, p19 - 0.3, p19 + 1.0}; // rising, engulfing it
    const double p23 = 102.3;
    at[23] = {p23, p23 + 3.0, p23 - 2.0, p23 + 2.0};       // the mother bar
    at[24] = {p23 + 1.0, p23 + 2.5, p23 - 1.5, p23 + 0.5}; // inside it, a wide range
    const double p28 = 102.8;
    at[28] = {p28, p28 + 0.25, p28 - 3.0, p28 + 0.2};
    return bars;
}

CandleList oldestFirst(const CandleList& newestFirst) { return CandleList(newestFirst.rbegin(), newestFirst.rend()); }

void selectMain(KLineChartController& c, std::initializer_list<const MainIndicatorEnum*> list)
{
    // Replaces the selection and computes nothing; the next setData or computeData uses it.
    c.dataHolder().mainIndicators->assign(list.begin(), list.end());
}

} // namespace algotest
