/*
 * Converts order-book and quote-header replies between JSON and records. Reading is strict: the
 * two reply records first insist on an object, then take each key through a helper or an explicit
 * kind check, so a wrong kind throws instead of becoming a default. Optional members stay unset
 * when their key is absent or null, and writing keeps most of those keys in the output.
 */
#include "app/market/marketordermo.h"

#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"

using corekit::jsonfield::intOf;

namespace app {

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

LevelMo LevelMo::fromJson(const ordered_json& j)
{
    // The values fill the struct by position, so this order must follow the member declaration
    // order ol, os, pl, ps, price.
    return {corekit::jsonfield::strictNumber(j, "ol").value_or(0), corekit::jsonfield::strictNumber(j, "os").value_or(0), corekit::jsonfield::strictNumber(j, "pl").value_or(0), corekit::jsonfield::strictNumber(j, "ps").value_or(0), corekit::jsonfield::strictNumber(j, "price").value_or(0)};
}

ordered_json LevelMo::toJson() const { return {{"ol", ol}, {"os", os}, {"pl", pl}, {"ps", ps}, {"price", price}}; }

MarketOrderMo MarketOrderMo::fromJson(const ordered_json& j)
{
    jf::objectValue(j, "order book");
    MarketOrderMo m;
    m.pair = jf::strictText(j, "pair");
    m.period = jf::strictText(j, "period");
    // Absent and null both leave the time unset. A number written with a fraction, such as 12.0,
    // is not an integer here and throws.
    if (const ordered_json& t = jf::memberOrNull(j, "time"); !t.is_null()) {
        if (!t.is_number_integer())
            jf::wrongKind("time", "an integer", t);
        m.time = intOf(j, "time").value_or(0);
    }
    m.price = corekit::jsonfield::requiredNumber(j, "price");
    m.min = corekit::jsonfield::requiredNumber(j, "min");
    m.max = corekit::jsonfield::requiredNumber(j, "max");
    m.step = corekit::jsonfield::requiredNumber(j, "step");
    m.view = jf::strictText(j, "view");
    m.source = jf::strictText(j, "source");
    m.levels = jf::strictRecordsOf<LevelMo>(j, "levels");
    return m;
}

ordered_json MarketOrderMo::toJson() const
{
    ordered_json j = {{"pair", jsonOf(pair)}, {"period", jsonOf(period)}, {"time", jsonOf(time)}, {"price", price},
                      {"min", min},           {"max", max},           {"step", step},          {"view", jsonOf(view)},
                      {"source", jsonOf(source)}};
    // A list that is set but empty still writes the key.
    if (levels)
        j["levels"] = jsonOfRecords(*levels);
    return j;
}

MarketHeaderConfigMo MarketHeaderConfigMo::fromJson(const ordered_json& j)
{
    jf::objectValue(j, "header configuration");
    MarketHeaderConfigMo m;
    m.type = jf::strictText(j, "type");
    m.groupId = jf::strictText(j, "group_id");
    m.url = jf::strictText(j, "url");
    if (const ordered_json& l = jf::memberOrNull(j, "list"); !l.is_null()) {
        if (!l.is_array())
            jf::wrongKind("list", "an array", l);
        m.list = l;
    }
    return m;
}

ordered_json MarketHeaderConfigMo::toJson() const
{
    // An unset list is written as null, so the key stays present, unlike "levels" of the order
    // book.
    return {{"type", jsonOf(type)}, {"group_id", jsonOf(groupId)}, {"url", jsonOf(url)},
            {"list", list.value_or(ordered_json())}};
}

} // namespace app
