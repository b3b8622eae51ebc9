#pragma once

#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/model/config/smcconfigmo.h"
#include "corekit/json.h"

#include <QStringList>
#include <optional>

namespace app {

// One chart's configuration: its indicators and AI drawings, a copy of each indicator's
// parameters, a few display switches and the period. Stored as the text of
// "spMarketChartConfig", globally or per layout column; the global one also carries the
// app-wide rise/fall scheme and cross-panel switch.
struct ChartConfigMo {
    QStringList mainIndicators;
    QStringList secondaryCharts;
    QStringList aiDraws;
    std::optional<candlegraph::MaConfigMo> maConfig;
    std::optional<candlegraph::BollConfigMo> bollConfig;
    std::optional<candlegraph::SmcConfigMo> smcConfig;
    std::optional<candlegraph::FbrConfigMo> fbrConfig;
    std::optional<candlegraph::AstConfigMo> astConfig;
    std::optional<candlegraph::PinBarConfigMo> pinBarConfig;
    std::optional<candlegraph::VpConfigMo> vpConfig;
    std::optional<candlegraph::PglConfigMo> pglConfig;
    std::optional<candlegraph::EpiConfigMo> epiConfig;
    std::optional<candlegraph::MacdConfigMo> macdConfig;
    std::optional<candlegraph::KdjConfigMo> kdjConfig;
    std::optional<candlegraph::RsiConfigMo> rsiConfig;
    std::optional<candlegraph::AtrConfigMo> atrConfig;
    std::optional<candlegraph::AiTrendConfigMo> aiTrendConfig;
    std::optional<candlegraph::AiFibonacciConfigMo> aiFibonacciConfig;
    std::optional<candlegraph::AiVpcConfigMo> aiVpcConfig;
    bool isShowDrawLine = true;
    int frequency = 1000;        // carried, unused
    bool isOpenTodayTimeLine = false; // carried, unused
    bool isTwinkle = false;      // carried, unused
    bool isVibrate = false;      // carried, unused
    int riseFallColorType = 0;
    bool showCrossInfoPanel = true;
    QStringList periods;         // carried, unused
    int period = 22;             // the time-share chart

    // The defaults, then every present non-null key. Throws corekit::jsonfield::FieldError on a
    // value of the wrong kind (a text where a switch belongs, a record that is no object).
    [[nodiscard]] static ChartConfigMo fromJson(const ordered_json& j);
    // All 28 keys in declared order; an absent record is null.
    [[nodiscard]] ordered_json toJson() const;
    // Field by field; the indicator records by their stored form.
    [[nodiscard]] bool operator==(const ChartConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

} // namespace app
