#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace app::chart {

// The side-tab kinds of a market detail.
enum class MarketTabType { chart, flash, news, pro, post, pivot, fluctuation, capitalFlow, dingpan, data, contract, futures };

[[nodiscard]] inline QString marketTabTypeName(MarketTabType t)
{
    switch (t) {
    case MarketTabType::chart: return QStringLiteral("chart");
    case MarketTabType::flash: return QStringLiteral("flash");
    case MarketTabType::news: return QStringLiteral("news");
    case MarketTabType::pro: return QStringLiteral("pro");
    case MarketTabType::post: return QStringLiteral("post");
    case MarketTabType::pivot: return QStringLiteral("pivot");
    case MarketTabType::fluctuation: return QStringLiteral("fluctuation");
    case MarketTabType::capitalFlow: return QStringLiteral("capitalFlow");
    case MarketTabType::dingpan: return QStringLiteral("dingpan");
    case MarketTabType::data: return QStringLiteral("data");
    case MarketTabType::contract: return QStringLiteral("contract");
    case MarketTabType::futures: return QStringLiteral("futures");
    }
    return {};
}

// The server's record behind a side tab.
struct MarketTabMo {
    QString clickUrl;
    QVariantMap extraData;
};

// The PRO page a tab opens.
struct ProTabConfig {
    QString pageUrl;
};

// One entry of the side-tab strip.
struct TabItem {
    QString title;
    bool flag = false;
    MarketTabType type = MarketTabType::chart;
    std::optional<MarketTabMo> tab;
    std::optional<ProTabConfig> pro;
};

} // namespace app::chart
