#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <optional>

// Reply records of the market REST services. Readers throw corekit::jsonfield::FieldError on a
// payload of the wrong shape.
namespace app {

// One price level of an order book; absent or null values read 0.
struct LevelMo {
    double ol = 0, os = 0, pl = 0, ps = 0, price = 0;
    [[nodiscard]] static LevelMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The order-book distribution of one pair. "price", "min", "max" and "step" are required.
struct MarketOrderMo {
    std::optional<QString> pair;
    std::optional<QString> period;
    std::optional<qint64> time;
    double price = 0;
    double min = 0;
    double max = 0;
    double step = 0;
    std::optional<QString> view;
    std::optional<QString> source;
    std::optional<QList<LevelMo>> levels;
    [[nodiscard]] static MarketOrderMo fromJson(const ordered_json& j);
    // "levels" only when present.
    [[nodiscard]] ordered_json toJson() const;
};

// The quote header configuration of one symbol; "list" is kept as decoded.
struct MarketHeaderConfigMo {
    std::optional<QString> type;
    std::optional<QString> groupId; // "group_id"
    std::optional<QString> url;
    std::optional<ordered_json> list;
    [[nodiscard]] static MarketHeaderConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
