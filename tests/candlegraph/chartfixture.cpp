/*
 * Builds the candle lists that chart tests feed in, converts wall-clock times to epoch seconds,
 * and controls where the chart's error records go. Error records pass through one shared sink,
 * which discards them by default and is redirected while a RecordedErrors object lives.
 */
#include "chartfixture.h"

#include "sim/klinewalk.h"

#include <gtest/gtest.h>

namespace charttest {
namespace {

// Nothing a test provokes reaches the crash log of the machine.
class DiscardChartErrors : public ::testing::Environment {
public:
    void SetUp() override { candlegraph::ErrorUtil::instance().setSink([](const candlegraph::ErrorRecord&) {}); }
};
// Registered during static initialisation, so SetUp runs before the first test; googletest owns
// and deletes the environment.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DiscardChartErrors);

} // namespace

RecordedErrors::RecordedErrors()
{
    candlegraph::ErrorUtil::instance().setSink([this](const candlegraph::ErrorRecord& r) { records.push_back(r); });
}

RecordedErrors::~RecordedErrors()
{
    // The sink holds this object's address, so it must be replaced before records is destroyed.
    // Discarding is set outright, not the previous sink, so recorders must not overlap.
    candlegraph::ErrorUtil::instance().setSink([](const candlegraph::ErrorRecord&) {});
}

qint64 bj(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
}

qint64 feed(int y, int mo, int d, int h, int mi, int s)
{
    // Read as UTC, 09:30 on 2024-03-05 gives a value 28800 higher than bj does for the same
    // arguments.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

candlegraph::CandlePtr bar(qint64 time, double close)
{
    auto c = std::make_shared<candlegraph::CandleMo>();
    c->time = time;
    c->open = c->high = c->low = c->close = close;
    return c;
}

candlegraph::CandleList bars(std::initializer_list<qint64> times)
{
    candlegraph::CandleList out;
    for (qint64 t : times)
        out.push_back(bar(t));
    return out;
}

candlegraph::CandleList series(int n, qint64 newest, double close)
{
    candlegraph::CandleList out;
    // With n = 3 and newest = 1000 the times are 1000, 940, 880; n = 0 gives an empty list.
    for (int i = 0; i < n; ++i)
        out.push_back(bar(newest - 60 * i, close));
    return out;
}

candlegraph::CandlePtr ohlc(qint64 time, double open, double high, double low, double close)
{
    auto c = std::make_shared<candlegraph::CandleMo>();
    c->time = time;
    c->open = open;
    c->high = high;
    c->low = low;
    c->close = close;
    return c;
}

candlegraph::CandleList walk(int n, quint32 seed)
{
    sim::KLineWalkOptions o;
    o.seed = seed;
    o.count = n;
    candlegraph::CandleList out;
    out.reserve(size_t(n));
    for (const sim::WalkBar& b : sim::klineWalk(o)) {
        auto c = ohlc(b.time, b.open, b.high, b.low, b.close);
        c->volume = b.volume;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::string> keysOf(const ordered_json& j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace charttest
