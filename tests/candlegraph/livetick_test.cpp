// A live tick steps only what the newest bar changes; after every tick each column must equal
// what a full computation over the same bars gives. Floating sums are compared within 1e-9
// relative (MACD, KDJ, RSI, ATR, the volume profile); counts, pattern marks and the sums that
// run in the full computation's own order exactly (nine turns, pin bar, PGL, EPI; MA and BOLL,
// whose full run sums four windows side by side; the session average).
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace candlegraph;

namespace {

enum class Compare { relative, exact };

struct TickRow {
    const char* name;
    const AbsMainIndicatorEnum* main = nullptr;
    const AbsSecondaryIndicatorEnum* secondary = nullptr;
    Compare compare = Compare::relative;
    // The bar's values of the indicator (texts as numbers for the counts).
    std::function<std::vector<double>(const CandleMo&)> columns;
    bool session = false; // the chart knows its session's open and close
};

const TickRow kRows[] = {
    {"Ma", &MainIndicatorEnum::ma, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.ma1, c.ma2, c.ma3, c.ma4}; }},
    {"Boll", &MainIndicatorEnum::boll, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.bollUp, c.bollMb, c.bollDn}; }},
    {"NineTurns", &MainIndicatorEnum::nineTurns, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{double(c.nineUp), double(c.nineDown)}; }},
    {"PinBar", &MainIndicatorEnum::pinBar, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.pinBar().top, c.pinBar().bottom}; }},
    {"Pgl", &MainIndicatorEnum::pgl, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.pgl().top, c.pgl().bottom}; }},
    {"Epi", &MainIndicatorEnum::epi, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.epi().top, c.epi().bottom}; }},
    {"VolumeProfile", &MainIndicatorEnum::vp, nullptr, Compare::relative, {}},
    {"Macd", nullptr, &SecondaryIndicatorEnum::macd, Compare::relative,
     [](const CandleMo& c) { return std::vector<double>{c.emaFast, c.emaSlow, c.dif, c.dea, c.macd}; }},
    {"Kdj", nullptr, &SecondaryIndicatorEnum::kdj, Compare::relative,
     [](const CandleMo& c) { return std::vector<double>{c.k, c.d, c.j}; }},
    {"Rsi", nullptr, &SecondaryIndicatorEnum::rsi, Compare::relative,
     [](const CandleMo& c) { return std::vector<double>{c.rsi1, c.rsi2, c.rsi3}; }},
    {"Atr", nullptr, &SecondaryIndicatorEnum::atr, Compare::relative,
     [](const CandleMo& c) { return std::vector<double>{c.atr}; }},
    {"SessionAverage", nullptr, nullptr, Compare::exact,
     [](const CandleMo& c) { return std::vector<double>{c.avgPrice}; }, true},
};

void select(KLineChartController& c, const TickRow& row)
{
    DataHolder& h = c.dataHolder();
    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    h.setPeriod(1);
    *h.mainIndicators = {};
    *h.secondaryIndicators = {};
    if (row.main)
        h.mainIndicators->push_back(row.main);
    if (row.secondary)
        h.secondaryIndicators->push_back(row.secondary);
    auto ma = std::make_shared<MaConfigMo>();
    ma->ma4.enable = true;
    c.configHolder().maConfig = ma;
    if (row.session) {
        // The session opens in the middle of the history (bar 60 of 120) and closes 12 h on.
        const QDateTime open = QDateTime::fromSecsSinceEpoch(1'700'000'040 + 60 * 60);
        c.setupOpenCloseTime(open.addSecs(12 * 3600).toString(QStringLiteral("HH:mm")),
                             open.toString(QStringLiteral("HH:mm")), 0);
    }
}

// A fresh bar with only the feed's numbers.
CandlePtr barOf(qint64 time, double open, double high, double low, double close, qint64 volume)
{
    auto c = std::make_shared<CandleMo>();
    c->time = time, c->open = open, c->high = high, c->low = low, c->close = close, c->volume = volume;
    return c;
}

CandleList copyOf(const CandleList& list)
{
    CandleList out;
    for (const CandlePtr& c : list)
        out.push_back(barOf(c->time, c->open, c->high, c->low, c->close, c->volume));
    return out;
}

// A seeded walk of n bars, newest first, with pin-bar-like wicks now and then and some flats.
class Feed {
public:
    explicit Feed(unsigned seed) : rng(seed) {}

    CandlePtr next(qint64 time)
    {
        const double open = price;
        const double roll = flat(rng);
        // Now and then a flat bar, now and then one that engulfs the bar before it.
        const double move = roll < 0.1 ? 0.0 : roll < 0.25 ? -(lastMove * 2.5 + (lastMove > 0 ? 1 : -1)) : step(rng);
        price += move;
        lastMove = move;
        CandlePtr c = shaped(time, open, price, 1000 + qint64(vol(rng)));
        if (roll >= 0.1 && roll < 0.25)
            c->high = std::max(open, price) + 2.5, c->low = std::min(open, price) - 2.5;
        return c;
    }
    // The newest bar moved by the feed: a new close up or down, its range grown to fit.
    CandlePtr moved(const CandleMo& b)
    {
        price = b.close + step(rng);
        CandlePtr c = shaped(b.time, b.open, price, b.volume + qint64(vol(rng)) / 10);
        c->high = std::max(c->high, b.high);
        c->low = std::min(c->low, b.low);
        return c;
    }
    std::mt19937 rng;

private:
    CandlePtr shaped(qint64 time, double open, double close, qint64 volume)
    {
        const double body = std::abs(close - open);
        const bool pin = flat(rng) < 0.15;
        const double up = pin ? body * 3 + 1 : wick(rng);
        const double down = pin ? wick(rng) * 0.1 : wick(rng);
        return barOf(time, open, std::max(open, close) + up, std::min(open, close) - down, close, volume);
    }
    double price = 2000;
    double lastMove = 1;
    std::normal_distribution<double> step{0.0, 1.5};
    std::uniform_real_distribution<double> wick{0.0, 2.0};
    std::uniform_real_distribution<double> flat{0.0, 1.0};
    std::uniform_real_distribution<double> vol{0.0, 500.0};
};

bool same(double a, double b, Compare how)
{
    if (how == Compare::exact || a == b)
        return a == b || (std::isnan(a) && std::isnan(b));
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

// Every column of `live` against a full computation of the same bars; how many values the
// bars hold, so that a row that never marks anything cannot pass unseen.
int expectFullEquals(const TickRow& row, KLineChartController& live, const std::string& when)
{
    KLineChartController full;
    select(full, row);
    full.setData(copyOf(live.dataHolder().candles));
    const CandleList& a = live.dataHolder().candles;
    const CandleList& b = full.dataHolder().candles;
    if (a.size() != b.size()) {
        ADD_FAILURE() << when << ": bar count";
        return 0;
    }
    if (!row.columns) {
        const VpMo& x = *live.dataHolder().vpData;
        const VpMo& y = *full.dataHolder().vpData;
        if (x.volumes.size() != y.volumes.size()) {
            ADD_FAILURE() << when << ": profile rows";
            return 0;
        }
        EXPECT_EQ(x.valueAreaFlags, y.valueAreaFlags) << when;
        EXPECT_EQ(x.pocIndex, y.pocIndex) << when;
        for (size_t k = 0; k < x.volumes.size(); ++k)
            EXPECT_TRUE(same(x.volumes[k], y.volumes[k], row.compare)) << when << " row " << k;
        for (size_t k = 0; k < x.prices.size() && k < y.prices.size(); ++k)
            EXPECT_TRUE(same(x.prices[k], y.prices[k], row.compare)) << when << " price " << k;
        return int(x.volumes.size());
    }
    int wrong = 0;
    int values = 0;
    // The other indicators' columns too: an unselected one must stay as empty as a full
    // run leaves it.
    for (const TickRow& other : kRows) {
        if (!other.columns)
            continue;
        for (size_t i = 0; i < a.size() && wrong < 5; ++i) {
            const std::vector<double> u = other.columns(*a[i]);
            const std::vector<double> v = other.columns(*b[i]);
            for (size_t k = 0; k < u.size(); ++k) {
                if (std::string(other.name) == row.name && u[k] != CandleMo::invalid && u[k] != 0)
                    ++values;
                if (!same(u[k], v[k], other.compare)) {
                    ADD_FAILURE() << when << ": " << other.name << " bar " << i << " (newest 0) column " << k
                                  << " live " << u[k] << " full " << v[k];
                    ++wrong;
                }
            }
        }
    }
    return values;
}

class LiveTickEqualsFull : public ::testing::TestWithParam<TickRow> {};

TEST_P(LiveTickEqualsFull, AfterEveryUpdateAppendGapAndReload)
{
    const TickRow& row = GetParam();
    charttest::RecordedErrors errors;
    for (unsigned seed : {3u, 11u}) {
        Feed feed(seed);
        qint64 t = 1'700'000'040;
        CandleList history;
        for (int i = 0; i < 120; ++i, t += 60)
            history.insert(history.begin(), feed.next(t));
        KLineChartController live;
        select(live, row);
        live.setData(history);
        std::uniform_int_distribution<int> pick(0, 99);
        int values = 0;
        for (int step = 0; step < 90; ++step) {
            const int p = pick(feed.rng);
            std::string what;
            if (step == 45) {
                // A reload in the middle: the same bars, new objects.
                live.setData(copyOf(live.dataHolder().candles));
                what = "reload";
            } else if (p < 60) {
                live.addOrUpdate(feed.moved(*live.dataHolder().candles.front()));
                what = "update";
            } else {
                t += p < 90 ? 60 : 60 * (1 + p % 5); // now and then a gap of several bars
                live.addOrUpdate(feed.next(t));
                what = "append";
            }
 values += expectFullEquals(row, live, "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what);
            if (HasFailure())
                return;
        }
        EXPECT_GT(values, 0) << "seed " << seed << ": no bar ever held a value";
    }
    EXPECT_TRUE(errors.records.empty());
}

INSTANTIATE_TEST_SUITE_P(Indicators, LiveTickEqualsFull, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TickRow>& info) { return std::string(info.param.name); });

} // namespace
