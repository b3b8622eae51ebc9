#pragma once

#include "corekit/json.h"

#include <QColor>
#include <QString>

#include <optional>

namespace app::detail {

// One capital-flow value, from a REST page or a socket push.
struct CapitalFlowItemMo {
    double moneyFlow = 0; // positive is an inflow
    std::optional<QString> mktStatus;
    std::optional<qint64> time; // epoch seconds
    qint64 timeMill = 0;
    ordered_json raw = ordered_json::object();

    // Throws when "mkt_status" is neither a text nor absent.
    [[nodiscard]] static CapitalFlowItemMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct CapitalFlowFormatter {
    struct Amount {
        QString number, unit;
    };
    static constexpr QRgb kInflow = 0xFFE14454;
    static constexpr QRgb kOutflow = 0xFF49AA76;

    [[nodiscard]] static Amount format(double value);
    // "1.23亿美元", "500 美元".
    [[nodiscard]] static QString amountText(double value);
    // "当日流入 1.23亿美元" / "当日流出 500 美元".
    [[nodiscard]] static QString headerText(double value);
    // "当日主力资金流入 …".
    [[nodiscard]] static QString rowText(double value);
    [[nodiscard]] static QColor colourOf(double value);
};

} // namespace app::detail
