#pragma once

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace app::detail {

// The side-tab kinds of a market detail.
enum class MarketTabType { chart, flash, news, pro, post, pivot, fluctuation, capitalFlow, dingpan, data, contract, futures };

// The member name: the content views are keyed by it.
[[nodiscard]] QString marketTabTypeName(MarketTabType t);
// "MarketTabType." + the member name.
[[nodiscard]] QString marketTabTypeText(MarketTabType t);

// One tab as the builder makes it. Equal on title and type only.
struct MarketTabMo {
    QString title;
    MarketTabType type = MarketTabType::chart;
    QString clickUrl;
    QVariantMap extraData;

    [[nodiscard]] static MarketTabMo base(const QString& title, MarketTabType type) { return {title, type, {}, {}}; }
    [[nodiscard]] static MarketTabMo config(const QString& title, MarketTabType type, const QString& clickUrl,
                                            const QVariantMap& extraData)
    {
        return {title, type, clickUrl, extraData};
    }
    [[nodiscard]] bool operator==(const MarketTabMo& o) const { return title == o.title && type == o.type; }
    [[nodiscard]] std::size_t hash() const;
    [[nodiscard]] QString toString() const;
};

// The PRO page a tab opens.
struct ProViewConfig {
    QString url;
};

// One entry of the side-tab strip.
struct TabItem {
    QString title;
    bool highlight = false; // drawn in the accent; the watch-tool entry only
    MarketTabType type = MarketTabType::chart;
    std::optional<MarketTabMo> tabMo;
    std::optional<ProViewConfig> proConfig;
};

} // namespace app::detail
