#pragma once

#include "corekit/json.h"

#include <QtGlobal>

namespace candlegraph {

// One bar of the capital-bomb pane: traded volume and amount, and the buy and sell
// turnovers with their shares. The market feed fills it from a volume tick.
struct BombMo {
    qint64 volume = 0;
    qint64 amount = 0;
    qint64 mulOrderTur = 0;   // buy turnover
    qint64 shortOrderTur = 0; // sell turnover
    double mulPer = 0;
    double shortPer = 0;
    qint64 time = 0; // epoch seconds

    [[nodiscard]] static BombMo fromJson(const ordered_json& j)
    {
        BombMo b;
        b.volume = corekit::jsonInt(j, "volume");
        b.amount = corekit::jsonInt(j, "amount");
        b.mulOrderTur = corekit::jsonInt(j, "mulOrderTur");
        b.shortOrderTur = corekit::jsonInt(j, "shortOrderTur");
        b.mulPer = corekit::jsonDouble(j, "mulPer");
        b.shortPer = corekit::jsonDouble(j, "shortPer");
        b.time = corekit::jsonInt(j, "time");
        return b;
    }
    [[nodiscard]] ordered_json toJson() const
    {
        return {{"volume", volume},     {"amount", amount},     {"mulOrderTur", mulOrderTur},
                {"shortOrderTur", shortOrderTur}, {"mulPer", mulPer}, {"shortPer", shortPer},
                {"time", time}};
    }
};

} // namespace candlegraph
