/*
 * Converts the delta reply's JSON to records and back. Reading is strict: DeltaDataMo::fromJson
 * reads the times, then hands each list element to DeltaItemMo::fromJson, and a wrong type at
 * either level throws through to the caller, so no half-read reply is returned. Missing and null
 * keys both become empty optionals. An item's images take no part in either direction.
 */
#include "candlegraph/model/candle/deltadatamo.h"

#include <stdexcept>

namespace candlegraph {
namespace {

const ordered_json* member(const ordered_json& j, const char* key)
{
    // The pointer refers into j, so it is good only while j lives.
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::optional<qint64> optionalInt(const ordered_json& j, const char* key)
{
    const ordered_json* v = member(j, key);
    if (!v)
        return std::nullopt;
    // Whole but floating values are refused too: 5 passes, 5.0 throws.
    if (!v->is_number_integer())
        throw std::invalid_argument(std::string("delta: \"") + key + "\" is not an integer");
    return v->get<qint64>();
}

ordered_json orNull(const std::optional<qint64>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

} // namespace

DeltaItemMo DeltaItemMo::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw std::invalid_argument("delta: an item is not an object");
    DeltaItemMo item;
    if (const ordered_json* t = member(j, "alert_type")) {
        if (!t->is_string())
            throw std::invalid_argument("delta: \"alert_type\" is not a text");
        item.alertType = corekit::fromStd(t->get<std::string>());
    }
    item.klineTime = optionalInt(j, "kline_time");
    return item;
}

ordered_json DeltaItemMo::toJson() const
{
    ordered_json j;
    j["alert_type"] = alertType ? ordered_json(corekit::toStd(*alertType)) : ordered_json(nullptr);
    j["kline_time"] = orNull(klineTime);
    return j;
}

DeltaDataMo DeltaDataMo::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw std::invalid_argument("delta: the data is not an object");
    DeltaDataMo mo;
    mo.startTime = optionalInt(j, "start_time");
    mo.endTime = optionalInt(j, "end_time");
    mo.lastTime = optionalInt(j, "last_time");
    if (const ordered_json* list = member(j, "data")) {
        if (!list->is_array())
            throw std::invalid_argument("delta: \"data\" is not a list");
        // An empty array gives an engaged, empty list, whereas a missing or null "data" leaves the
        // optional unset; toJson keeps the two apart by writing [] or no key.
        std::vector<std::shared_ptr<DeltaItemMo>> items;
        items.reserve(list->size());
        for (const ordered_json& e : *list)
            items.push_back(std::make_shared<DeltaItemMo>(DeltaItemMo::fromJson(e)));
        mo.data = std::move(items);
    }
    return mo;
}

ordered_json DeltaDataMo::toJson() const
{
    ordered_json j;
    j["start_time"] = orNull(startTime);
    j["end_time"] = orNull(endTime);
    j["last_time"] = orNull(lastTime);
    if (data) {
        ordered_json list = ordered_json::array();
        // A null pointer keeps its place in the list as a JSON null.
        for (const auto& item : *data)
            list.push_back(item ? item->toJson() : ordered_json(nullptr));
        j["data"] = std::move(list);
    }
    return j;
}

} // namespace candlegraph
