/*
 * Converts the smart-money and false-breakout settings to and from JSON and gives them value
 * equality and hashes. A record's fromJson starts from a default record and passes each nested
 * object to the item class's own fromJson, which builds an item from the read fallbacks, lets
 * readItemPart fill the shared part and then overlays its own keys through OwnKeys. Writing runs
 * the same way down, each item appending its keys to those of IndicatorConfigItemMo. A new field
 * has to go into the reader, the writer, equals and hashCode together.
 */
#include "candlegraph/model/config/smcconfigmo.h"

#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/jsonutil.h"

#include <typeinfo>

namespace candlegraph {
namespace {

// The own keys of a settings object, read after its item part under a second guard.
class OwnKeys {
public:
    // Keeps a reference to the JSON, so an OwnKeys must not outlive it; here each one is local to
    // a guarded lambda.
    explicit OwnKeys(const ordered_json& j) : m_j(j) {}
    // A missing or non-numeric key leaves the target untouched, so the caller must have set the
    // fallback beforehand.
    void number(const char* key, qint64& target) const
    {
        if (const ordered_json* v = find(key); v && v->is_number())
            target = numberToInt64(*v);
    }
    // Stricter than number(): a colour stored with a fraction part, such as 255.0, is a float to
    // the JSON library and is passed over.
    void color(const char* key, quint32& target) const
    {
        if (const ordered_json* v = find(key); v && v->is_number_integer())
            target = lowColorBits(numberToInt64(*v));
    }
    void boolean(const char* key, bool& target) const
    {
        if (const ordered_json* v = find(key); v && v->is_boolean())
            target = v->get<bool>();
    }

private:
    // The result points into the JSON itself. A non-object has no keys, so all reads from it fall
    // back.
    [[nodiscard]] const ordered_json* find(const char* key) const
    {
        if (!m_j.is_object())
            return nullptr;
        auto it = m_j.find(key);
        return it == m_j.end() ? nullptr : &*it;
    }
    const ordered_json& m_j;
};

// typeid on a polymorphic reference yields the dynamic type, so the match is exact and the
// static_cast is valid. A dynamic_cast would also accept subclasses, which could make a.equals(b)
// and b.equals(a) differ.
template <class T>
[[nodiscard]] const T* sameClass(const IndicatorConfigItemMo& other)
{
    return typeid(other) == typeid(T) ? static_cast<const T*>(&other) : nullptr;
}

} // namespace

// --- structure ----------------------------------------------------------------------------

StructureConfigMo::StructureConfigMo(QString n, bool on, quint32 bull, quint32 bear)
    : IndicatorConfigItemMo(std::move(n), 0, 1, 0, on), bullColor(bull), bearColor(bear)
{
}

StructureConfigMo StructureConfigMo::fromJson(const ordered_json& j)
{
    StructureConfigMo r(QString(), true, 0xFFFD8081, 0xFF80C4A0);
    r.readItemPart(j);
    // The lambda writes straight into r, so a key read before a failure keeps its value and the
    // later ones keep their fallbacks.
    guarded([&] {
        const OwnKeys in(j);
        in.number("bullOption", r.bullOption);
        in.color("bullColor", r.bullColor);
        in.number("bearOption", r.bearOption);
        in.color("bearColor", r.bearColor);
    });
    return r;
}

ordered_json StructureConfigMo::toJson() const
{
    // The qualified call bypasses virtual dispatch; a plain toJson() would call this override
    // again without end.
    ordered_json j = IndicatorConfigItemMo::toJson();
    j["bullOption"] = bullOption;
    j["bullColor"] = colorJson(bullColor);
    j["bearOption"] = bearOption;
    j["bearColor"] = colorJson(bearColor);
    return j;
}

bool StructureConfigMo::equals(const IndicatorConfigItemMo& other) const
{
    const auto* o = sameClass<StructureConfigMo>(other);
    return o && itemPartEquals(*o) && bullOption == o->bullOption && bullColor == o->bullColor
        && bearOption == o->bearOption && bearColor == o->bearColor;
}

// XOR ignores order: two items whose bull and bear colours are exchanged hash alike, and equals
// has to tell them apart.
std::size_t StructureConfigMo::hashCode() const
{
    return itemPartHash() ^ std::hash<qint64>()(bullOption) ^ std::hash<quint32>()(bullColor)
        ^ std::hash<qint64>()(bearOption) ^ std::hash<quint32>()(bearColor);
}

// --- order blocks -------------------------------------------------------------------------

template <quint32 BullFallback, quint32 BearFallback>
ObConfigBase<BullFallback, BearFallback> ObConfigBase<BullFallback, BearFallback>::fromJson(const ordered_json& j)
{
    // The fallbacks come from the template arguments, not from the constructor's defaults. With
    // 0x33F77C80 and 0x333179F5 as arguments, an object that holds just a valid "bullColor" takes
    // that colour and keeps 0x333179F5 for bear.
    ObConfigBase r(QString(), true, BullFallback, BearFallback);
    r.readItemPart(j);
    guarded([&] {
        const OwnKeys in(j);
        in.color("bullColor", r.bullColor);
        in.color("bearColor", r.bearColor);
    });
    return r;
}

template <quint32 BullFallback, quint32 BearFallback>
ordered_json ObConfigBase<BullFallback, BearFallback>::toJson() const
{
    ordered_json j = IndicatorConfigItemMo::toJson();
    // Both colours are written even at their defaults. A constructed false-breakout item is opaque
    // while a read without colours is translucent, so leaving them out would change the item on
    // the next read.
    j["bullColor"] = colorJson(bullColor);
    j["bearColor"] = colorJson(bearColor);
    return j;
}

template <quint32 BullFallback, quint32 BearFallback>
bool ObConfigBase<BullFallback, BearFallback>::equals(const IndicatorConfigItemMo& other) const
{
    // ObConfigBase means the current instantiation here, so the other kind gives null and the
    // comparison is false even with equal colours.
    const auto* o = sameClass<ObConfigBase>(other);
    return o && itemPartEquals(*o) && bullColor == o->bullColor && bearColor == o->bearColor;
}

template <quint32 BullFallback, quint32 BearFallback>
std::size_t ObConfigBase<BullFallback, BearFallback>::hashCode() const
{
    return itemPartHash() ^ std::hash<quint32>()(bullColor) ^ std::hash<quint32>()(bearColor);
}

// The member bodies above are visible in this source alone, so each pair of fallbacks in use must
// be instantiated here. A new pair needs a line here and an extern declaration in the header, or
// linking fails.
template class ObConfigBase<0xFFFD8081, 0xFF80C4A0>;
template class ObConfigBase<0x33F77C80, 0x333179F5>;

// --- equal highs and lows, fair value gaps -------------------------------------------------

EqualHighLowConfigMo::EqualHighLowConfigMo(QString n, bool on, qint64 l)
    : IndicatorConfigItemMo(std::move(n), 0, 1, 0, on), len(l)
{
}

EqualHighLowConfigMo EqualHighLowConfigMo::fromJson(const ordered_json& j)
{
    EqualHighLowConfigMo r(QString(), true, 3);
    r.readItemPart(j);
    guarded([&] { OwnKeys(j).number("len", r.len); });
    return r;
}

ordered_json EqualHighLowConfigMo::toJson() const
{
    ordered_json j = IndicatorConfigItemMo::toJson();
    j["len"] = len;
    return j;
}

bool EqualHighLowConfigMo::equals(const IndicatorConfigItemMo& other) const
{
    const auto* o = sameClass<EqualHighLowConfigMo>(other);
    return o && itemPartEquals(*o) && len == o->len;
}

std::size_t EqualHighLowConfigMo::hashCode() const { return itemPartHash() ^ std::hash<qint64>()(len); }

// The label is fixed here, and the automatic filter and the extension keep their member defaults,
// true and 5.
FairValueGapConfigMo::FairValueGapConfigMo(bool on, quint32 bull, quint32 bear)
    : IndicatorConfigItemMo(QStringLiteral("公允价值缺口"), 0, 1, 0, on), bullColor(bull), bearColor(bear)
{
}

FairValueGapConfigMo FairValueGapConfigMo::fromJson(const ordered_json& j)
{
    FairValueGapConfigMo r(true, 0xFFFD8081, 0xFF80C4A0);
    r.isAuto = false; // unlike a constructed one, a read gap filter is off unless stored
    r.readItemPart(j);
    guarded([&] {
        const OwnKeys in(j);
        // Accepts a JSON boolean alone: 1 or "true" leaves the filter off.
        in.boolean("auto", r.isAuto);
        in.color("bullColor", r.bullColor);
        in.color("bearColor", r.bearColor);
        in.number("extend", r.extend);
    });
    return r;
}

ordered_json FairValueGapConfigMo::toJson() const
{
    ordered_json j = IndicatorConfigItemMo::toJson();
    j["auto"] = isAuto;
    j["bullColor"] = colorJson(bullColor);
    j["bearColor"] = colorJson(bearColor);
    j["extend"] = extend;
    return j;
}

bool FairValueGapConfigMo::equals(const IndicatorConfigItemMo& other) const
{
    const auto* o = sameClass<FairValueGapConfigMo>(other);
    return o && itemPartEquals(*o) && isAuto == o->isAuto && bullColor == o->bullColor && bearColor == o->bearColor
        && extend == o->extend;
}

std::size_t FairValueGapConfigMo::hashCode() const
{
    return itemPartHash() ^ std::hash<bool>()(isAuto) ^ std::hash<quint32>()(bullColor)
        ^ std::hash<quint32>()(bearColor) ^ std::hash<qint64>()(extend);
}

// --- the records --------------------------------------------------------------------------

SmcConfigMo SmcConfigMo::fromJson(const ordered_json& j)
{
    // Nested items that the JSON lacks stay as constructed here, with their default labels.
    SmcConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        // Null, text or an array under a key counts as missing.
        auto object = [&](const char* key) -> const ordered_json* {
            const ordered_json* v = in.find(key);
            return v && v->is_object() ? v : nullptr;
        };
        if (const auto* v = object("internalOb"))
            r.internalOb = smc::ObConfigMo::fromJson(*v);
        if (const auto* v = object("swingOb"))
            r.swingOb = smc::ObConfigMo::fromJson(*v);
        if (const auto* v = object("internalSb"))
            r.internalSb = StructureConfigMo::fromJson(*v);
        if (const auto* v = object("swingSb"))
            r.swingSb = StructureConfigMo::fromJson(*v);
        // Without "fvg" the gap filter stays on, as constructed; with an empty object it is off,
        // because the item's fromJson clears isAuto before reading.
        if (const auto* v = object("fvg"))
            r.fvg = FairValueGapConfigMo::fromJson(*v);
        if (const auto* v = object("eq"))
            r.eq = EqualHighLowConfigMo::fromJson(*v);
    });
    return r;
}

ordered_json SmcConfigMo::toJson() const
{
    ordered_json j = BaseConfigMo::toJson();
    j["internalOb"] = internalOb.toJson();
    j["swingOb"] = swingOb.toJson();
    j["internalSb"] = internalSb.toJson();
    j["swingSb"] = swingSb.toJson();
    j["fvg"] = fvg.toJson();
    j["eq"] = eq.toJson();
    return j;
}

// Compares the six items and nothing of BaseConfigMo, so records that differ just in that part are
// equal. hashCode covers the same six.
bool SmcConfigMo::operator==(const SmcConfigMo& o) const
{
    return internalOb == o.internalOb && swingOb == o.swingOb && internalSb == o.internalSb && swingSb == o.swingSb
        && fvg == o.fvg && eq == o.eq;
}

std::size_t SmcConfigMo::hashCode() const
{
    return internalOb.hashCode() ^ swingOb.hashCode() ^ internalSb.hashCode() ^ swingSb.hashCode() ^ fvg.hashCode()
        ^ eq.hashCode();
}

FbrConfigMo FbrConfigMo::fromJson(const ordered_json& j)
{
    FbrConfigMo r;
    ConfigReader::read(j, [&](const ConfigReader& in) {
        in.real("threshold", r.threshold);
        // A missing object and an empty one differ in colour: without "internalOb" the bull colour
        // stays 0xFFFD8081, with {} it becomes 0x33F77C80.
        if (const ordered_json* v = in.find("internalOb"); v && v->is_object())
            r.internalOb = common::ObConfigMo::fromJson(*v);
        if (const ordered_json* v = in.find("swingOb"); v && v->is_object())
            r.swingOb = common::ObConfigMo::fromJson(*v);
    });
    return r;
}

ordered_json FbrConfigMo::toJson() const
{
    // A braced list of pairs that each start with a string becomes a JSON object, in this key
    // order. BaseConfigMo::toJson is not called, so these three keys are the whole output.
    return {{"threshold", threshold}, {"internalOb", internalOb.toJson()}, {"swingOb", swingOb.toJson()}};
}

bool FbrConfigMo::operator==(const FbrConfigMo& o) const
{
    // The threshold is compared exactly, without tolerance.
    return threshold == o.threshold && internalOb == o.internalOb && swingOb == o.swingOb;
}

std::size_t FbrConfigMo::hashCode() const
{
    return std::hash<double>()(threshold) ^ internalOb.hashCode() ^ swingOb.hashCode();
}

} // namespace candlegraph
