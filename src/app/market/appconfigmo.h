#pragma once

#include "app/market/marketdetailconfigmo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct ReferNavMo {
    std::optional<QString> displayType; // "display_type"
    std::optional<QString> name;
    std::optional<qint64> id;
    std::optional<qint64> categoryId;   // "category_id"
    [[nodiscard]] QString getTabName() const { return name.value_or(QString()); }
    [[nodiscard]] static ReferNavMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct FlashMenuMo {
    std::optional<QString> img, springImg, lottieUrlSpring, minVersionIos, name, type, lottieUrl, url,
        minVersionAndroid;
    std::optional<qint64> id, checkHidden;
    [[nodiscard]] static FlashMenuMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct StockShortNameMo {
    std::optional<QString> name, shortName;
    [[nodiscard]] static StockShortNameMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString toString() const;
};

struct WXServiceMo {
    std::optional<QString> vipUrl, nonVipUrl;
    [[nodiscard]] static WXServiceMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The service's document of client switches and lists, fetched at every bootstrap.
struct AppConfigMo {
    std::optional<QList<ReferNavMo>> referNav;
    std::optional<QList<FlashMenuMo>> flashMenu;
    std::optional<QStringList> flashMarketDefault;
    std::optional<QList<StockShortNameMo>> flashMarketNameTable;
    std::optional<QString> commentPlacehoder; // spelled so on the wire
    std::optional<QString> WXServiceUrl;
    std::optional<MarketDetailConfigMo> marketDetailConfig;
    std::optional<WXServiceMo> vipWXServiceConfig;

    // Throws corekit::jsonfield::FieldError for an error outside "market_detail_config" and
    // "vip_WXService_config"; errors inside those two are printed and leave them absent.
    [[nodiscard]] static AppConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    // Whether an object is the configuration document at all: it names one of its keys with
    // a value. Every key may be absent, so a service's error envelope would read as an
    // empty configuration.
    [[nodiscard]] static bool isDocument(const ordered_json& j);
};

} // namespace app
