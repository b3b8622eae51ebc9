#include "app/market/chartconfigmo.h"

#include "app/market/jsonread.h"

#include <QHash>

namespace app {
namespace {

using namespace jsonread;

QStringList listOf(const ordered_json& j, const char* key, const QStringList& def)
{
    return optTextList(j, key).value_or(def);
}

bool flagOf(const ordered_json& j, const char* key, bool def)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return def;
    if (!v.is_boolean())
        fail(key, "a boolean");
    return v.get<bool>();
}

int intOf(const ordered_json& j, const char* key, int def)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return def;
    if (!v.is_number_integer())
        fail(key, "an integer");
    return v.get<int>();
}

template <class T>
void recordOf(const ordered_json& j, const char* key, std::optional<T>& out)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return;
    out = T::fromJson(object(v, key));
}

template <class T>
bool sameRecord(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toJson() == b->toJson();
}

// The sixteen records in their key order.
template <class F>
void forEachRecord(F&& f, auto& c)
{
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
    c.mainIndicators = listOf(j, "mainIndicators", c.mainIndicators);
    c.secondaryCharts = listOf(j, "secondaryCharts", c.secondaryCharts);
    c.aiDraws = listOf(j, "aiDraws", c.aiDraws);
    forEachRecord([&j](const char* key, auto& field) { recordOf(j, key, field); }, c);
    c.isShowDrawLine = flagOf(j, "isShowDrawLine", c.isShowDrawLine);
    c.frequency = intOf(j, "frequency", c.frequency);
    c.isOpenTodayTimeLine = flagOf(j, "isOpenTodayTimeLine", c.isOpenTodayTimeLine);
    c.isTwinkle = flagOf(j, "isTwinkle", c.isTwinkle);
    c.isVibrate = flagOf(j, "isVibrate", c.isVibrate);
    c.riseFallColorType = intOf(j, "riseFallColorType", c.riseFallColorType);
    c.showCrossInfoPanel = flagOf(j, "showCrossInfoPanel", c.showCrossInfoPanel);
    c.periods = listOf(j, "periods", c.periods);
    c.period = intOf(j, "period", c.period);
    return c;
}

ordered_json ChartConfigMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["mainIndicators"] = jsonOf(mainIndicators);
    j["secondaryCharts"] = jsonOf(secondaryCharts);
    j["aiDraws"] = jsonOf(aiDraws);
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
    bool same = mainIndicators == o.mainIndicators && secondaryCharts == o.secondaryCharts && aiDraws == o.aiDraws
        && isShowDrawLine == o.isShowDrawLine && frequency == o.frequency
        && isOpenTodayTimeLine == o.isOpenTodayTimeLine && isTwinkle == o.isTwinkle && isVibrate == o.isVibrate
        && riseFallColorType == o.riseFallColorType && showCrossInfoPanel == o.showCrossInfoPanel
        && periods == o.periods && period == o.period;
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
    return std::size_t(qHash(QString::fromUtf8(corekit::dumpJson(toJson()))));
}

} // namespace app
