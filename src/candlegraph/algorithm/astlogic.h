#pragma once

#include "candlegraph/algorithm/indicatorfunction.h"
#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/model/config/indicatorconfigs.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace candlegraph {

// The worker side of the adaptive supertrend "银弹". It owns every candle it touches: the
// main series is rebuilt from its JSON form, the LP series arrives as copies, and the result
// hands new candles back. Nothing here touches the chart.
class AstLogic : public IndicatorFunction {
public:
    // Which of a candle's two supertrend records a pass writes.
    using Slot = RecordSlot<AstMo>;

    static constexpr double kBandFactor = 3;
    static constexpr int kMaxIterations = 1000;
    static constexpr qint64 kObLength = 50;
    static constexpr qint64 kMinObBars = 200; // order blocks need more than this
    static constexpr size_t kMaxBlocks = 5;
    static constexpr quint32 kBullColor = 0xFFFD8081;
    static constexpr quint32 kBearColor = 0xFF80C4A0;

    struct Message {
        CandleList dataLp; // oldest first, copies the worker may write into
        qint64 seq = 0;
        qint64 period = 0;
    };
    struct Result {
        CandleMap astObData;
        qint64 seq = 0;
        std::map<qint64, CandlePtr> candles; // every computed main bar by time
        std::shared_ptr<AstMo> newestBullet;  // none when no bar meets the bullet rule
    };

    // `mainSeries`: the chart's bars oldest first, as CandleMo::toJson maps.
    AstLogic(AstConfigMo config, std::vector<ordered_json> mainSeries);

    // The whole run; throws on a malformed bar.
    [[nodiscard]] Result handleIsolate(Message message);

    // The steps, for the run and its tests. Series are oldest first.
    void computeMain(const CandleList& series, Slot slot);
    [[nodiscard]] std::pair<qint64, std::optional<double>> calculate_cluster(const CandleList& series, qint64 i,
                                                                             Slot slot) const;
    void pine_supertrend(const CandleList& series, std::optional<double> centroid, qint64 i, Slot slot) const;
    [[nodiscard]] double highestAtr(const CandleList& series, qint64 i, qint64 window, Slot slot) const;
    [[nodiscard]] double lowestAtr(const CandleList& series, qint64 i, qint64 window, Slot slot) const;
    [[nodiscard]] CandleMap computeOb();
    void computeFvg();
    [[nodiscard]] double computeThreshold(qint64 i) const;
    [[nodiscard]] std::map<qint64, CandlePtr> merge(std::shared_ptr<AstMo>& newestBullet);
    [[nodiscard]] qint64 findFirstIndex(qint64 time) const;

    [[nodiscard]] static qint64 trainingPeriodOf(qint64 period);
    [[nodiscard]] static qint64 mergeOffset(qint64 atrLen, qint64 period);
    [[nodiscard]] static qint64 thresholdWindowOf(qint64 period);

    // Set up directly by tests that run single steps.
    CandleList main;
    CandleList dataLp;
    qint64 period = 0;
    qint64 trainingDataPeriod = 100;

private:
    [[nodiscard]] static double volatilityOf(const CandleList& series, qint64 i, Slot slot);

    AstConfigMo m_config;
    std::vector<ordered_json> m_mainJson;
    std::map<qint64, CandleMap> m_obCandles;
};

} // namespace candlegraph
