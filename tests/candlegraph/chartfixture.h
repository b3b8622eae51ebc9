#pragma once

#include "candlegraph/core/klinechartview.h"
#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/util/errorutil.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>

#include <string>
#include <vector>

namespace charttest {

// Collects what the chart records while it lives; every other test discards the records,
// so no test writes a crash log.
class RecordedErrors {
public:
    RecordedErrors();
    ~RecordedErrors();
    std::vector<candlegraph::ErrorRecord> records;
};

// An instant given as a Beijing wall-clock time.
[[nodiscard]] qint64 bj(int y, int mo, int d, int h, int mi, int s = 0);
// A time of the market feed's clock, which counts the Beijing wall clock as epoch seconds.
[[nodiscard]] qint64 feed(int y, int mo, int d, int h, int mi, int s = 0);
// Seconds into the day of a wall-clock hour and minute.
[[nodiscard]] constexpr int hm(int h, int m) { return h * 3600 + m * 60; }

// What a bar's slot holds when it has no value.
inline constexpr double inv = candlegraph::CandleMo::invalid;

[[nodiscard]] candlegraph::CandlePtr bar(qint64 time, double close = 100);
// Bars at the given times, in the given (newest-first) order.
[[nodiscard]] candlegraph::CandleList bars(std::initializer_list<qint64> times);
// n bars one minute apart, newest first, the newest at `newest`.
[[nodiscard]] candlegraph::CandleList series(int n, qint64 newest = 1'700'000'000, double close = 100);

// A bar with its prices.
[[nodiscard]] candlegraph::CandlePtr ohlc(qint64 time, double open, double high, double low, double close);
// n bars of the simulator's seeded walk, newest first, one minute apart.
[[nodiscard]] candlegraph::CandleList walk(int n, quint32 seed = 20240301);

// The member names of a JSON object, in their order.
[[nodiscard]] std::vector<std::string> keysOf(const ordered_json& j);

// The two looks the offscreen pictures are drawn in.
struct Look {
    const char* name;
    bool dark;
};
inline constexpr Look kLooks[] = {{"light", false}, {"dark", true}};

// A chart element that only counts what the controller asks of it.
class FakeChartView : public QObject, public candlegraph::KLineChartView {
public:
    QObject* viewObject() override { return this; }
    void rebuild() override { ++rebuilds; }
    void rebuildKline() override { ++klineRebuilds; }
    void rebuildBombPanel() override { ++bombPanelRebuilds; }
    void updateBombPanel() override { ++bombPanelUpdates; }
    void closeBombPanel() override { ++bombPanelCloses; }
    void execBulletUpAnim() override { ++bulletsUp; }
    void execBulletDownAnim() override { ++bulletsDown; }

    int rebuilds = 0;
    int klineRebuilds = 0;
    int bombPanelRebuilds = 0;
    int bombPanelUpdates = 0;
    int bombPanelCloses = 0;
    int bulletsUp = 0;
    int bulletsDown = 0;
};

} // namespace charttest
