/*
 * Converts the settings record of each indicator to and from JSON. Every fromJson starts with a
 * default-constructed record and overwrites it key by key inside ConfigReader::read, so whatever
 * is missing keeps the record's default. Mistyped values are passed over in the same way, except
 * in the volume profile, where one ends the reading. Both directions must spell a key alike, since
 * copyByJson sends a record through toJson and fromJson and would otherwise lose that field. Where
 * a record has operator==, its hashCode combines the same members.
 */
#include "candlegraph/model/config/indicatorconfigs.h"

#include "candlegraph/util/jsonutil.h"

#include <stdexcept>

namespace candlegraph {

// --- moving averages ----------------------------------------------------------------------

MaConfigMo MaConfigMo::fromJson(const ordered_json& j)
{
    // Carries the defaults. A null j returns them untouched, because read leaves before calling
    // the lambda.
    MaConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("ma1", r.ma1);
        in.item("ma2", r.ma2);
        in.item("ma3", r.ma3);
        in.item("ma4", r.ma4);
    });
    return r;
}

ordered_json MaConfigMo::toJson() const
{
    // The braces become a JSON object because every inner list is a pair starting with a string;
    // one entry of another shape would turn the whole into an array.
    return {{"ma1", ma1.toJson()}, {"ma2", ma2.toJson()}, {"ma3", ma3.toJson()}, {"ma4", ma4.toJson()}};
}

bool MaConfigMo::operator==(const MaConfigMo& o) const
{
    // Item equality covers label, width, colour and enable flag as well as the number, so
    // recolouring one line makes the records differ.
    return ma1 == o.ma1 && ma2 == o.ma2 && ma3 == o.ma3 && ma4 == o.ma4;
}

// XOR ignores order: swapping ma1 and ma2 gives the same hash although the records differ. The
// hash only narrows a search and operator== decides.
std::size_t MaConfigMo::hashCode() const { return ma1.hashCode() ^ ma2.hashCode() ^ ma3.hashCode() ^ ma4.hashCode(); }

// --- Bollinger ----------------------------------------------------------------------------

BollConfigMo BollConfigMo::fromJson(const ordered_json& j)
{
    BollConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        // The period is a whole item, not a bare number: {"period": 20} is passed over and the
        // default stays, while {"period": {"value": 20}} is taken.
        in.item("period", r.period);
        in.item("upper", r.upper);
        in.item("middle", r.middle);
        in.item("lower", r.lower);
    });
    return r;
}

ordered_json BollConfigMo::toJson() const
{
    return {{"period", period.toJson()}, {"upper", upper.toJson()}, {"middle", middle.toJson()}, {"lower", lower.toJson()}};
}

bool BollConfigMo::operator==(const BollConfigMo& o) const
{
    return period == o.period && upper == o.upper && middle == o.middle && lower == o.lower;
}

std::size_t BollConfigMo::hashCode() const
{
    return period.hashCode() ^ upper.hashCode() ^ middle.hashCode() ^ lower.hashCode();
}

// --- MACD ---------------------------------------------------------------------------------

MacdConfigMo MacdConfigMo::fromJson(const ordered_json& j)
{
    MacdConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        // The items are independent: if the fast one is mistyped it keeps its default, and the
        // slow and signal ones are still read.
        in.item("fastPeriodConfig", r.fastPeriodConfig);
        in.item("slowPeriodConfig", r.slowPeriodConfig);
        in.item("signalPeriodConfig", r.signalPeriodConfig);
    });
    return r;
}

ordered_json MacdConfigMo::toJson() const
{
    return {{"fastPeriodConfig", fastPeriodConfig.toJson()},
            {"slowPeriodConfig", slowPeriodConfig.toJson()},
            {"signalPeriodConfig", signalPeriodConfig.toJson()}};
}

bool MacdConfigMo::operator==(const MacdConfigMo& o) const
{
    // The record's own id and enable flag are left out, so two records made separately, each with
    // its own id, can still be equal.
    return fastPeriodConfig == o.fastPeriodConfig && slowPeriodConfig == o.slowPeriodConfig
        && signalPeriodConfig == o.signalPeriodConfig;
}

std::size_t MacdConfigMo::hashCode() const
{
    return fastPeriodConfig.hashCode() ^ slowPeriodConfig.hashCode() ^ signalPeriodConfig.hashCode();
}

// --- KDJ ----------------------------------------------------------------------------------

KdjConfigMo KdjConfigMo::fromJson(const ordered_json& j)
{
    KdjConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("kConfig", r.kConfig);
        in.item("dConfig", r.dConfig);
        in.item("jConfig", r.jConfig);
    });
    return r;
}

ordered_json KdjConfigMo::toJson() const
{
    return {{"kConfig", kConfig.toJson()}, {"dConfig", dConfig.toJson()}, {"jConfig", jConfig.toJson()}};
}

bool KdjConfigMo::operator==(const KdjConfigMo& o) const
{
    return kConfig == o.kConfig && dConfig == o.dConfig && jConfig == o.jConfig;
}

// A further item would have to be added here, in operator== and in both JSON directions to keep
// them in step.
std::size_t KdjConfigMo::hashCode() const { return kConfig.hashCode() ^ dConfig.hashCode() ^ jConfig.hashCode(); }

// --- RSI ----------------------------------------------------------------------------------

RsiConfigMo RsiConfigMo::fromJson(const ordered_json& j)
{
    RsiConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("period1Config", r.period1Config);
        in.item("period2Config", r.period2Config);
        in.item("period3Config", r.period3Config);
        // The two levels are items like the periods, taken as given: their values are not compared
        // with each other here.
        in.item("overbought", r.overbought);
        in.item("oversold", r.oversold);
    });
    return r;
}

ordered_json RsiConfigMo::toJson() const
{
    return {{"period1Config", period1Config.toJson()}, {"period2Config", period2Config.toJson()},
            {"period3Config", period3Config.toJson()}, {"overbought", overbought.toJson()},
            {"oversold", oversold.toJson()}};
}

bool RsiConfigMo::operator==(const RsiConfigMo& o) const
{
    return period1Config == o.period1Config && period2Config == o.period2Config && period3Config == o.period3Config
        && overbought == o.overbought && oversold == o.oversold;
}

std::size_t RsiConfigMo::hashCode() const
{
    return period1Config.hashCode() ^ period2Config.hashCode() ^ period3Config.hashCode() ^ overbought.hashCode()
        ^ oversold.hashCode();
}

// --- ATR, AST -----------------------------------------------------------------------------

AtrConfigMo AtrConfigMo::fromJson(const ordered_json& j)
{
    AtrConfigMo r;
    // 14.7 is stored as 14 and "14" in quotes leaves the default. No range is enforced, so zero
    // and negative lengths pass through.
    ConfigReader::read(j, [&](const ConfigReader& in) { in.integer("len", r.len); });
    return r;
}

// The double braces matter: they hold one pair and give {"len": 14}, while {"len", len} would give
// the array ["len", 14].
ordered_json AtrConfigMo::toJson() const { return {{"len", len}}; }

AstConfigMo AstConfigMo::fromJson(const ordered_json& j)
{
    AstConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.integer("atrLen", r.atrLen);
        // Only a JSON true or false is accepted; 1 or "true" leaves the default.
        in.boolean("showText", r.showText);
    });
    return r;
}

ordered_json AstConfigMo::toJson() const { return {{"atrLen", atrLen}, {"showText", showText}}; }

// --- pattern indicators -------------------------------------------------------------------

EpiConfigMo EpiConfigMo::fromJson(const ordered_json& j)
{
    EpiConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        // The icons must be objects, while n and shadowLine below are bare numbers, the same split
        // that toJson writes.
        in.item("icon0", r.icon0);
        in.item("icon1", r.icon1);
        in.integer("n", r.n);
        in.integer("shadowLine", r.shadowLine);
    });
    return r;
}

ordered_json EpiConfigMo::toJson() const
{
    return {{"icon0", icon0.toJson()}, {"icon1", icon1.toJson()}, {"n", n}, {"shadowLine", shadowLine}};
}

const std::vector<IndicatorOptionMo>& PglConfigMo::options()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<IndicatorOptionMo> list{{QStringLiteral("子线")}, {QStringLiteral("母线")}};
    return list;
}

PglConfigMo PglConfigMo::fromJson(const ordered_json& j)
{
    PglConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("icon0", r.icon0);
        in.item("icon1", r.icon1);
        // These three are stored as read, fractions truncated, with no limits applied.
        in.integer("n", r.n);
        in.integer("length", r.length);
        in.integer("location", r.location);
    });
    return r;
}

ordered_json PglConfigMo::toJson() const
{
    return {{"icon0", icon0.toJson()}, {"icon1", icon1.toJson()}, {"n", n}, {"length", length}, {"location", location}};
}

const std::vector<IndicatorOptionMo>& PinBarConfigMo::options()
{
    // The labels read falling candle, rising candle and either one. As above, a single shared list
    // serves all callers.
    static const std::vector<IndicatorOptionMo> list{
        {QStringLiteral("阴线")}, {QStringLiteral("阳线")}, {QStringLiteral("阴阳均可")}};
    return list;
}

PinBarConfigMo PinBarConfigMo::fromJson(const ordered_json& j)
{
    PinBarConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("icon0", r.icon0);
        in.item("icon1", r.icon1);
        in.integer("n", r.n);
        // "short" and "long" are C++ keywords, so the members are called shortValue and longValue
        // and only the JSON keys have the bare names.
        in.integer("short", r.shortValue);
        in.integer("long", r.longValue);
        in.integer("previous", r.previous);
        in.integer("current", r.current);
    });
    return r;
}

ordered_json PinBarConfigMo::toJson() const
{
    return {{"icon0", icon0.toJson()}, {"icon1", icon1.toJson()}, {"n", n},          {"short", shortValue},
            {"long", longValue},       {"previous", previous},    {"current", current}};
}

// --- volume profile -----------------------------------------------------------------------

VpConfigMo VpConfigMo::fromJson(const ordered_json& j)
{
    VpConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        // Stricter than ConfigReader::integer: a missing key gives nullopt and keeps the default,
        // but a present value that is no number, null included, throws and ends the whole record.
        auto strict = [&](const char* key) -> std::optional<qint64> {
            const ordered_json* v = in.find(key);
            if (!v)
                return std::nullopt;
            if (!v->is_number())
                throw std::invalid_argument(std::string("VpConfigMo: \"") + key + "\" is not a number");
            return numberToInt64(*v);
        };
        auto count = [&](const char* key, qint64& target) {
            if (auto v = strict(key))
                target = *v;
        };
        // A floating colour is accepted here, 255.0 counting as 255, whereas an item's lineColor
        // reads it as transparent.
        auto color = [&](const char* key, quint32& target) {
            if (auto v = strict(key))
                target = lowColorBits(*v);
        };
        // The order of these calls, not the order in the JSON, decides what survives a failure.
        // With {"range": 100, "num": "x", "worth": 70} the range becomes 100, while num, worth and
        // all colours stay at their defaults.
        count("range", r.range);
        count("num", r.num);
        count("worth", r.worth);
        color("riseVolumeColor", r.riseVolumeColor);
        color("fallVolumeColor", r.fallVolumeColor);
        color("riseValueColor", r.riseValueColor);
        color("fallValueColor", r.fallValueColor);
        color("pocColor", r.pocColor);
    });
    return r;
}

ordered_json VpConfigMo::toJson() const
{
    // Colours go through colorJson, the same form an item's lineColor is written in.
    return {{"range", range},
            {"num", num},
            {"worth", worth},
            {"riseVolumeColor", colorJson(riseVolumeColor)},
            {"fallVolumeColor", colorJson(fallVolumeColor)},
            {"riseValueColor", colorJson(riseValueColor)},
            {"fallValueColor", colorJson(fallValueColor)},
            {"pocColor", colorJson(pocColor)}};
}

// --- AI drawings --------------------------------------------------------------------------

AiTrendConfigMo AiTrendConfigMo::fromJson(const ordered_json& j)
{
    AiTrendConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("period", r.period);
        in.item("support", r.support);
        // Each item has its own guard besides the record's, so trouble inside one is dealt with
        // there.
        in.item("resistance", r.resistance);
    });
    return r;
}

ordered_json AiTrendConfigMo::toJson() const
{
    return {{"period", period.toJson()}, {"support", support.toJson()}, {"resistance", resistance.toJson()}};
}

bool AiTrendConfigMo::operator==(const AiTrendConfigMo& o) const
{
    return period == o.period && support == o.support && resistance == o.resistance;
}

std::size_t AiTrendConfigMo::hashCode() const { return period.hashCode() ^ support.hashCode() ^ resistance.hashCode(); }

AiVpcConfigMo AiVpcConfigMo::fromJson(const ordered_json& j)
{
    AiVpcConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("period", r.period);
        // The count is an item too, so its number is found under "value" inside the object.
        in.item("count", r.count);
        in.item("resistance", r.resistance);
        in.item("support", r.support);
    });
    return r;
}

ordered_json AiVpcConfigMo::toJson() const
{
    return {{"period", period.toJson()},
            {"count", count.toJson()},
            {"resistance", resistance.toJson()},
            {"support", support.toJson()}};
}

bool AiVpcConfigMo::operator==(const AiVpcConfigMo& o) const
{
    return period == o.period && count == o.count && resistance == o.resistance && support == o.support;
}

std::size_t AiVpcConfigMo::hashCode() const
{
    return period.hashCode() ^ count.hashCode() ^ resistance.hashCode() ^ support.hashCode();
}

AiFibonacciConfigMo AiFibonacciConfigMo::fromJson(const ordered_json& j)
{
    AiFibonacciConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.item("depth", r.depth);
        in.item("periodLine", r.periodLine);
        in.item("levelLine", r.levelLine);
        // ConfigReader has no getter for lists, so the value is checked by hand; anything but an
        // array keeps the default levels.
        if (const ordered_json* v = in.find("levels"); v && v->is_array()) {
            // A new vector is filled and then put in place, so a list shared with another record
            // is never altered. Entries that are no numbers are dropped: [0.5, "x", 1] gives 0.5
            // and 1. An empty array gives an empty list, not the defaults.
            auto levels = std::make_shared<std::vector<double>>();
            for (const auto& e : *v)
                if (e.is_number())
                    levels->push_back(e.get<double>());
            r.levels = std::move(levels);
        }
    });
    return r;
}

ordered_json AiFibonacciConfigMo::toJson() const
{
    ordered_json list = ordered_json::array();
    // Needs levels to point to a vector; an empty one is written as [].
    for (double l : *levels)
        list.push_back(l);
    return {{"depth", depth.toJson()}, {"periodLine", periodLine.toJson()}, {"levelLine", levelLine.toJson()},
            {"levels", list}};
}

bool AiFibonacciConfigMo::operator==(const AiFibonacciConfigMo& o) const
{
    // levels is compared by pointer, not by content. A plain copy shares the vector and stays
    // equal, but a record read back from JSON with the same numbers owns another vector and is
    // unequal.
    return depth == o.depth && periodLine == o.periodLine && levelLine == o.levelLine && levels == o.levels;
}

std::size_t AiFibonacciConfigMo::hashCode() const
{
    // Hashes the vector's address to agree with operator==; hashing the numbers would also be
    // valid but would give unequal records the same hash.
    return depth.hashCode() ^ periodLine.hashCode() ^ levelLine.hashCode() ^ std::hash<const void*>()(levels.get());
}

} // namespace candlegraph
