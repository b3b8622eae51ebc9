/*
 * Converts one chart's configuration to and from JSON, and compares and hashes it. Reading starts
 * from the member defaults and lays the values found over them; writing puts out the whole set of
 * keys. Both directions visit the indicator records through forEachRecord, which pairs each key
 * with its field. Equality checks the plain fields directly and the records by their JSON, and the
 * hash is taken from the full JSON text, so both depend on what toJson writes.
 */
#include "app/market/chartconfigmo.h"

#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"

#include <QHash>

namespace app {
namespace {

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

// Compares two optional records through toJson. Two absent records are equal, but an absent one
// differs from a present one even if the latter holds only defaults.
template <class T>
bool sameRecord(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both sides are known to be present or absent together here, so testing a alone protects both
    // dereferences.
    return !a || a->toJson() == b->toJson();
}

// The sixteen records in their key order.
template <class F>
void forEachRecord(F&& f, auto& c)
{
    // The order of these calls is the key order in the written text, and a record missing from the
    // list would be neither read nor written. Each field has its own type, so f must be a generic
    // callable. The object may be const, as in toJson, or mutable, as in fromJson.
    f("maConfig", c.maConfig);
    f("bollConfig", c.bollConfig);
    f("smcConfig", c.smcConfig);
    f("fbrConfig", c.fbrConfig);
    f("astConfig", c.astConfig);
    f("pinBarConfig", c.pinBarConfig);
    f("vpConfig", c.vpConfig);
    f("pglConfig", c.pglConfig);
    f("epiConfig", c.epiConfig);
    f("macdConfig", c.macdConfig);
    f("kdjConfig", c.kdjConfig);
    f("rsiConfig", c.rsiConfig);
    f("atrConfig", c.atrConfig);
    f("aiTrendConfig", c.aiTrendConfig);
    f("aiFibonacciConfig", c.aiFibonacciConfig);
    f("aiVpcConfig", c.aiVpcConfig);
}

} // namespace

ChartConfigMo ChartConfigMo::fromJson(const ordered_json& j)
{
    ChartConfigMo c;
    // The fallback is the value c already holds from its member initialisers, so the defaults are
    // stated in one place, the header.
    c.mainIndicators = corekit::jsonfield::strictTextList(j, "mainIndicators").value_or(c.mainIndicators);
    c.secondaryCharts = corekit::jsonfield::strictTextList(j, "secondaryCharts").value_or(c.secondaryCharts);
    c.aiDraws = corekit::jsonfield::strictTextList(j, "aiDraws").value_or(c.aiDraws);
    forEachRecord(
        [&j](const char* key, auto& field) {
            // decltype(field) is a reference to an optional; decay_t strips the reference so that
            // value_type names the record to parse. An exception from a record is not caught here
            // and ends the whole parse.
            if (auto r = corekit::jsonfield::strictRecordOf<typename std::decay_t<decltype(field)>::value_type>(j, key))
                field = std::move(r);
        },
        c);
    c.isShowDrawLine = corekit::jsonfield::strictBool(j, "isShowDrawLine").value_or(c.isShowDrawLine);
    c.frequency = int(corekit::jsonfield::strictInt(j, "frequency").value_or(c.frequency));
    c.isOpenTodayTimeLine = corekit::jsonfield::strictBool(j, "isOpenTodayTimeLine").value_or(c.isOpenTodayTimeLine);
    c.isTwinkle = corekit::jsonfield::strictBool(j, "isTwinkle").value_or(c.isTwinkle);
    c.isVibrate = corekit::jsonfield::strictBool(j, "isVibrate").value_or(c.isVibrate);
    c.riseFallColorType = int(corekit::jsonfield::strictInt(j, "riseFallColorType").value_or(c.riseFallColorType));
    c.showCrossInfoPanel = corekit::jsonfield::strictBool(j, "showCrossInfoPanel").value_or(c.showCrossInfoPanel);
    c.periods = corekit::jsonfield::strictTextList(j, "periods").value_or(c.periods);
    // Without a "period" key this keeps 22, the member's initial value.
    c.period = int(corekit::jsonfield::strictInt(j, "period").value_or(c.period));
    return c;
}

ordered_json ChartConfigMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["mainIndicators"] = jsonOf(mainIndicators);
    j["secondaryCharts"] = jsonOf(secondaryCharts);
    j["aiDraws"] = jsonOf(aiDraws);
    // An absent record still gets its key, so the set of keys does not depend on which indicators
    // are configured.
    forEachRecord([&j](const char* key, const auto& field) { j[key] = jsonOfRecord(field); }, *this);
    j["isShowDrawLine"] = isShowDrawLine;
    j["frequency"] = frequency;
    j["isOpenTodayTimeLine"] = isOpenTodayTimeLine;
    j["isTwinkle"] = isTwinkle;
    j["isVibrate"] = isVibrate;
    j["riseFallColorType"] = riseFallColorType;
    j["showCrossInfoPanel"] = showCrossInfoPanel;
    j["periods"] = jsonOf(periods);
    j["period"] = period;
    return j;
}

bool ChartConfigMo::operator==(const ChartConfigMo& o) const
{
    // The order within a list counts: ["A","B"] and ["B","A"] make two configurations unequal.
    bool same = mainIndicators == o.mainIndicators && secondaryCharts == o.secondaryCharts && aiDraws == o.aiDraws
        && isShowDrawLine == o.isShowDrawLine && frequency == o.frequency
        && isOpenTodayTimeLine == o.isOpenTodayTimeLine && isTwinkle == o.isTwinkle && isVibrate == o.isVibrate
        && riseFallColorType == o.riseFallColorType && showCrossInfoPanel == o.showCrossInfoPanel
        && periods == o.periods && period == o.period;
    // Starting with same short-circuits the chain, so no record is turned into JSON once a plain
    // field differs. forEachRecord walks a single object, so the records are named again here, and
    // a new one must be added to both.
    same = same && sameRecord(maConfig, o.maConfig) && sameRecord(bollConfig, o.bollConfig)
        && sameRecord(smcConfig, o.smcConfig) && sameRecord(fbrConfig, o.fbrConfig)
        && sameRecord(astConfig, o.astConfig) && sameRecord(pinBarConfig, o.pinBarConfig)
        && sameRecord(vpConfig, o.vpConfig) && sameRecord(pglConfig, o.pglConfig)
        && sameRecord(epiConfig, o.epiConfig) && sameRecord(macdConfig, o.macdConfig)
        && sameRecord(kdjConfig, o.kdjConfig) && sameRecord(rsiConfig, o.rsiConfig)
        && sameRecord(atrConfig, o.atrConfig) && sameRecord(aiTrendConfig, o.aiTrendConfig)
        && sameRecord(aiFibonacciConfig, o.aiFibonacciConfig) && sameRecord(aiVpcConfig, o.aiVpcConfig);
    return same;
}

std::size_t ChartConfigMo::hashCode() const
{
    // Each field that operator== compares is also in this text, so a difference in a field can
    // reach the hash. Every call serialises the whole configuration.
    return std::size_t(qHash(QString::fromUtf8(corekit::dumpJson(toJson()))));
}

} // namespace app
