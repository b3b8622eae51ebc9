/*
 * Converts one K-line series to and from a JSON map, in which a series without a period has no
 * period key.
 */
#include "app/market/klinevariety.h"

namespace app {

std::optional<KLineVariety> KLineVariety::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        return std::nullopt;
    KLineVariety v;
    // A code that is not a string is taken as its JSON text, so 600519 reads as "600519"; null
    // leaves it empty and the record is refused below.
    if (auto it = j.find("fullCode"); it != j.end() && !it->is_null())
        v.fullCode = it->is_string() ? corekit::fromStd(it->get<std::string>()) : corekit::fromStd(it->dump());
    const auto tt = j.find("timeType");
    if (v.fullCode.isEmpty() || tt == j.end() || !tt->is_number_integer())
        return std::nullopt;
    v.timeType = tt->get<int>();
    if (auto p = j.find("period"); p != j.end() && p->is_number_integer())
        v.period = p->get<int>();
    return v;
}

ordered_json KLineVariety::toJson() const
{
    ordered_json j{{"fullCode", corekit::toStd(fullCode)}, {"timeType", timeType}};
    if (period)
        j["period"] = *period;
    return j;
}

} // namespace app
