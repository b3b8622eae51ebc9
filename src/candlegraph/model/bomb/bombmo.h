#pragma once

#include "corekit/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

// One capital-bomb event or one large transaction of a symbol.
struct BombMo {
    qint64 volume = 0;
    qint64 amount = 0;        // contract value in US dollars
    qint64 mulOrderTur = 0;   // turnover of long orders
    qint64 shortOrderTur = 0; // turnover of short orders
    double mulPer = 0.0;
    double shortPer = 0.0;
    qint64 time = 0;          // epoch s
    // The bar the record is attached to; 0 until the chart attaches it. Not serialised.
    qint64 candleBeginTime = 0;
    qint64 candleEndTime = 0;

    // Missing or null keys keep their defaults; a value of the wrong kind (a text for a
    // number, a floating value for an integer) fails the record with the reason.
    [[nodiscard]] static std::optional<BombMo> fromJson(const ordered_json& j, QString* error = nullptr);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] std::shared_ptr<BombMo> clone() const { return std::make_shared<BombMo>(*this); }
    [[nodiscard]] QString toString() const;

    // One event per time: a pushed record with a known time updates the stored one.
    [[nodiscard]] bool operator==(const BombMo& o) const { return time == o.time; }
};

using BombPtr = std::shared_ptr<BombMo>;
using BombList = std::vector<BombPtr>;

// The reply of the transaction history: the threshold table as JSON text and the transactions.
struct TransactionListDataMo {
    QString config;
    BombList data;

    // "config" must be a text; "data", when present and not null, a list of objects.
    [[nodiscard]] static std::optional<TransactionListDataMo> fromJson(const ordered_json& j, QString* error = nullptr);
};

// One row of the threshold table: a span of local clock hours "H1-H2" (H1 inclusive,
// H2 exclusive) and the volume that counts as a bomb in it.
struct BombThresholdMo {
    QString time;
    qint64 threshold = 0;

    [[nodiscard]] static BombThresholdMo fromJson(const ordered_json& j);
    // The hours of the span; nothing when the text is not two integers joined by "-".
    [[nodiscard]] std::optional<std::pair<int, int>> hours() const;
};

// The threshold table {"bomb": [{"time": "H1-H2", "threshold": n}, ...]}.
struct BombThresholdConfigMo {
    std::vector<BombThresholdMo> thresholds;

    [[nodiscard]] static BombThresholdConfigMo fromJson(const ordered_json& j);
    // The "config" text of a transaction reply; fails unless it is a JSON object.
    [[nodiscard]] static std::optional<BombThresholdConfigMo> fromText(const QString& text, QString* error = nullptr);
    // The threshold of the first row whose span holds the hour; 0 = no threshold.
    [[nodiscard]] qint64 thresholdForHour(int hour) const;
};

// How a transaction stands against its hour's threshold: ratio >= 1 a bomb, 0.8 <= ratio < 1
// near, below quiet. Nothing is classified without a threshold.
enum class BombState { quiet, near, bomb };
[[nodiscard]] std::optional<BombState> classifyBomb(qint64 volume, qint64 threshold);
// Red FFFD5938, yellow FFF4AD0C, grey FF808080.
[[nodiscard]] quint32 bombStateColor(BombState state);

} // namespace candlegraph

template <>
struct std::hash<candlegraph::BombMo> {
    std::size_t operator()(const candlegraph::BombMo& b) const noexcept { return std::hash<qint64>()(b.time); }
};
