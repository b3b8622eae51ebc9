#pragma once

#include "app/detail/detailtabs.h"
#include "corekit/json.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {
struct MarketCategoryMo;
struct MarketDetailConfigMo;
struct MarketQihuoMo;
} // namespace app

namespace app::detail {

// One abnormal move; the fluctuation tab lists them.
struct FluctuationItemMo {
    std::optional<qint64> id;
    std::optional<QString> text, direction;
    QStringList highlight;
    std::optional<QString> time;
    [[nodiscard]] static FluctuationItemMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A symbol's fluctuation status: 1 gives it the fluctuation tab.
struct FluctuationInfoMo {
    std::optional<qint64> status;
    std::optional<FluctuationItemMo> latestEvent;
    std::optional<qint64> sub, tickerId;
    [[nodiscard]] static FluctuationInfoMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct PivotPointConfigMo {
    QStringList points;
    bool operator==(const PivotPointConfigMo&) const = default;
};

struct CapitalFlowVarietyConfigMo {
    std::optional<QString> origin, target, targetCode;
    // A value that is neither text nor null throws.
    [[nodiscard]] static CapitalFlowVarietyConfigMo fromJson(const ordered_json& j);
    // Written under "orign", the key the remote configuration uses.
    [[nodiscard]] ordered_json toJson() const;
    bool operator==(const CapitalFlowVarietyConfigMo&) const = default;
};

struct CapitalFlowConfigMo {
    std::optional<QString> corner;
    QList<CapitalFlowVarietyConfigMo> enableVarieties;
    bool operator==(const CapitalFlowConfigMo&) const = default;
};

struct DingpanConfigMo {
    std::optional<QString> code, name, corner, img, url;
    bool operator==(const DingpanConfigMo&) const = default;
};

struct TabConfigMo {
    PivotPointConfigMo pivotPoint;
    CapitalFlowConfigMo capitalFlow;
    QList<DingpanConfigMo> dingpanMini;

    // Throws where a text is required and another kind stands.
    [[nodiscard]] static TabConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    bool operator==(const TabConfigMo&) const = default;
};

// Reads the market-detail section of the remote configuration afresh on every call.
class TabConfigService {
public:
    static TabConfigService& instance();
    [[nodiscard]] std::optional<MarketDetailConfigMo> getMarketDetailConfig() const;
    [[nodiscard]] TabConfigMo getTabConfig() const;
};

// Matches one symbol against the configured tabs.
class TabMatcher {
public:
    explicit TabMatcher(const TabConfigService& config = TabConfigService::instance()) : m_config(config) {}
    [[nodiscard]] bool matchPivotPoint(const MarketCategoryMo& symbol) const;
    [[nodiscard]] std::optional<CapitalFlowVarietyConfigMo> getCapitalFlowConfig(const MarketCategoryMo& symbol) const;
    [[nodiscard]] std::optional<DingpanConfigMo> getDingpanConfig(const MarketCategoryMo& symbol) const;
    [[nodiscard]] QList<MarketQihuoMo> getMatchedFutures(const MarketCategoryMo& symbol) const;

private:
    const TabConfigService& m_config;
};

// Builds a symbol's tab list: the base tabs, the configured ones and, when the fluctuation
// service has the symbol, "异动".
class TabBuilder {
public:
    using Done = std::function<void(QList<MarketTabMo> tabs)>;
    using Fail = std::function<void(const QString& error)>;
    // The fluctuation check; answers none on any failure.
    using InfoFetch = std::function<void(const QString& fullCode, QObject* context,
                                         std::function<void(std::optional<FluctuationInfoMo>)> done)>;

    explicit TabBuilder(const TabMatcher& matcher, InfoFetch fetch = {});

    void buildTabs(const MarketCategoryMo& symbol, QObject* context, Done done, Fail fail) const;

    // Inserts "异动" before the first "数据" data tab, else the first "合约" contract tab, else at the end.
    static void insertFluctuation(QList<MarketTabMo>& tabs);
    // GET marketMsg "/info?code=" with 3 s connect and receive time-outs.
    static void getFluctuationInfo(const QString& fullCode, QObject* context,
                                   std::function<void(std::optional<FluctuationInfoMo>)> done);

private:
    [[nodiscard]] QList<MarketTabMo> buildBaseTabs() const;
    [[nodiscard]] QList<MarketTabMo> buildConfigTabs(const MarketCategoryMo& symbol) const;

    const TabMatcher& m_matcher;
    InfoFetch m_fetch;
};

class MarketProUtil {
public:
    // The web host's origin; the lead of the PRO address.
    [[nodiscard]] static QString webOrigin();
    [[nodiscard]] static std::optional<ProViewConfig> processProViewConfig(bool dark, const QString& groupId,
                                                                           const QString& type, const QString& symbol);
    [[nodiscard]] static std::optional<ProViewConfig> processProViewConfig(const QString& origin, bool dark,
                                                                           const QString& groupId, const QString& type,
                                                                           const QString& symbol);
};

} // namespace app::detail
