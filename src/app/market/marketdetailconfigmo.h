#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The market detail part of the remote app configuration and its sub-records. Readers throw
// corekit::jsonfield::FieldError where a value of the wrong kind fails the record; which failures
// stay inside a key is decided in MarketDetailConfigMo::fromJson.
namespace app {

struct MarketQihuoAdvMo {
    std::optional<QString> icon, msg, url;
    [[nodiscard]] static MarketQihuoAdvMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MarketQihuoTabMo {
    std::optional<QString> name, url;
    [[nodiscard]] static MarketQihuoTabMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MarketQihuoConfigMo {
    std::optional<MarketQihuoAdvMo> adv;
    std::optional<MarketQihuoTabMo> tab;
    [[nodiscard]] static MarketQihuoConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A futures tab of the market detail, matched against a symbol's display name.
struct MarketQihuoMo {
    std::optional<QString> name;
    std::optional<MarketQihuoConfigMo> config;
    [[nodiscard]] static MarketQihuoMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct ImgUrlItemMo {
    QString light, dark;
    [[nodiscard]] static ImgUrlItemMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct ImgUrlMo {
    std::optional<ImgUrlItemMo> android, ios;
    [[nodiscard]] static ImgUrlMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// "img_url_hor" is accepted and not kept.
struct MoneyBombMo {
    std::optional<ImgUrlMo> imgUrl;
    [[nodiscard]] static MoneyBombMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct ChartIndicatorMo {
    QString location, type, name, url;
    [[nodiscard]] static ChartIndicatorMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// Which exchanges offer the VIP indicators, and the symbols left out.
struct VipIndicatorMo {
    QStringList enableVarietiesExchanges; // "enable_varieties_exchanges"
    QStringList disableVarieties;         // "disable_varieties"
    [[nodiscard]] static VipIndicatorMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct WhaleTrackingMo {
    QStringList enableVarieties;
    qint64 limit = 50;
    [[nodiscard]] static WhaleTrackingMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// One stock and the futures it is compared with in the futures-spot spread.
struct StockFuturesMo {
    QString stock, futures;
    [[nodiscard]] static StockFuturesMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct FuturesStockDifMo {
    QList<StockFuturesMo> enableVarieties;
    std::optional<ImgUrlMo> imgUrl, imgUrlHor;
    [[nodiscard]] static FuturesStockDifMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A quote header mini page, matched against the upper-cased full code.
struct DingpanMiniMo {
    std::optional<QString> code, url, name, img, corner;
    [[nodiscard]] static DingpanMiniMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The symbol codes that have an order book.
struct OrderbookMo {
    QStringList exist;
    [[nodiscard]] static OrderbookMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MarketHeaderExpandConfigMo {
    QStringList enableVarieties;
    [[nodiscard]] static MarketHeaderExpandConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MenuConfigMo {
    QString name;
    qint64 hide = 0;
    [[nodiscard]] static MenuConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MarketDetailConfigMo {
    QList<MarketQihuoMo> qihuo;
    std::optional<MoneyBombMo> moneyBomb;
    QList<ChartIndicatorMo> mainChartIndicators;
    VipIndicatorMo vipIndicator;
    std::optional<MarketHeaderExpandConfigMo> expandConfigs;
    WhaleTrackingMo whaleTracking;
    FuturesStockDifMo futuresStockDif;
    QList<DingpanMiniMo> dingpanMinipm;
    std::optional<OrderbookMo> orderbook;
    std::optional<ordered_json> capitalFlowDirection;
    QList<MenuConfigMo> menuConfigs;
    QStringList pivotingPoint;

    // Throws for an error in "qihuo", "money_bomb", "main_chart_indicators" or
    // "vip_indicator"; errors in the other keys are printed and keep that key's default.
    [[nodiscard]] static MarketDetailConfigMo fromJson(const ordered_json& j);
    // All twelve keys.
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
