#pragma once

#include "candlegraph/model/candle/resultmos.h"

#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

// The data object of the delta reply: three times the chart does not use and the alerts.
struct DeltaDataMo {
    std::optional<qint64> startTime; // "start_time"
    std::optional<qint64> endTime;   // "end_time"
    std::optional<qint64> lastTime;  // "last_time"
    // "data"; none when the key is missing or null.
    std::optional<std::vector<std::shared_ptr<DeltaItemMo>>> data;

    // Throws std::invalid_argument on a value of the wrong type: a time that is no integer,
    // a "data" that is no list, an item that is no object.
    [[nodiscard]] static DeltaDataMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace candlegraph
