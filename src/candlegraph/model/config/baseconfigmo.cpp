/*
 * Supplies the ids of the configuration records, the JSON form and comparison of a single item,
 * and the guarded reader that record classes build on. ConfigReader::read opens the guard and
 * calls the record's function, which asks the reader for one key after another; each typed getter
 * goes through find and leaves its target alone when the value is missing or of another kind. The
 * id source is one object shared by the whole process.
 */
#include "candlegraph/model/config/baseconfigmo.h"

#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/jsonutil.h"

#include <QHash>
#include <QRandomGenerator>

#include <stdexcept>
#include <typeinfo>

namespace candlegraph {
namespace {

BaseConfigMo::IdSource& idSource()
{
    // Made on first use, so a record constructed during static initialization elsewhere still
    // finds it ready.
    static BaseConfigMo::IdSource source;
    return source;
}

qint64 nextId()
{
    if (idSource())
        return idSource()();
    // The upper bound is exclusive. Drawn ids are not compared with earlier ones, so two records
    // can share one.
    return QRandomGenerator::global()->bounded(BaseConfigMo::kIdLimit);
}

} // namespace

// Only default construction draws an id; the defaulted copy operations carry the existing one
// over.
BaseConfigMo::BaseConfigMo() : id(nextId()) {}

ordered_json BaseConfigMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["enable"] = enable;
    return j;
}

void BaseConfigMo::setIdSource(IdSource source) { idSource() = std::move(source); }

IndicatorConfigItemMo::IndicatorConfigItemMo(QString n, double v, double size, quint32 color, bool on)
    : name(std::move(n)), value(v), lineSize(size), lineColor(color), enable(on)
{
}

void IndicatorConfigItemMo::readItemPart(const ordered_json& j)
{
    // The fallbacks apply to whatever is missing or of another kind.
    name.clear();
    // The reset happens before the guard is entered, so a j that is no object leaves the fallbacks
    // and not the item's earlier values.
    value = 0;
    lineSize = 0;
    lineColor = 0;
    enable = true;
    guarded([&] {
        if (!j.is_object())
            throw std::invalid_argument("a configuration item must be an object");
        if (auto it = j.find("name"); it != j.end() && it->is_string())
            name = corekit::fromStd(it->get<std::string>());
        if (auto it = j.find("value"); it != j.end() && it->is_number())
            value = it->get<double>();
        if (auto it = j.find("lineSize"); it != j.end() && it->is_number())
            lineSize = it->get<double>();
        // Only an integer is a colour: a floating value, even a whole one, reads as transparent.
        if (auto it = j.find("lineColor"); it != j.end() && it->is_number_integer())
            lineColor = lowColorBits(numberToInt64(*it));
        if (auto it = j.find("enable"); it != j.end() && it->is_boolean())
            enable = it->get<bool>();
    });
}

IndicatorConfigItemMo IndicatorConfigItemMo::fromJson(const ordered_json& j)
{
    IndicatorConfigItemMo item{QString()};
    item.readItemPart(j);
    return item;
}

ordered_json IndicatorConfigItemMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["name"] = corekit::toStd(name);
    j["value"] = value;
    j["lineSize"] = lineSize;
    j["lineColor"] = colorJson(lineColor);
    j["enable"] = enable;
    return j;
}

bool IndicatorConfigItemMo::itemPartEquals(const IndicatorConfigItemMo& o) const
{
    // The class check makes a subclass object unequal to a plain item even when all five fields
    // match.
    return typeid(*this) == typeid(o) && name == o.name && value == o.value && lineSize == o.lineSize
        && lineColor == o.lineColor && enable == o.enable;
}

std::size_t IndicatorConfigItemMo::itemPartHash() const
{
    // Uses the same five fields as itemPartEquals, so equal items hash alike; a field added to one
    // belongs in the other.
    return qHash(name) ^ std::hash<double>()(value) ^ std::hash<double>()(lineSize) ^ std::hash<quint32>()(lineColor)
        ^ std::hash<bool>()(enable);
}

bool IndicatorConfigItemMo::equals(const IndicatorConfigItemMo& other) const { return itemPartEquals(other); }
std::size_t IndicatorConfigItemMo::hashCode() const { return itemPartHash(); }

const ordered_json* ConfigReader::find(const char* key) const
{
    if (!m_j.is_object())
        return nullptr;
    auto it = m_j.find(key);
    return it == m_j.end() ? nullptr : &*it;
}

void ConfigReader::item(const char* key, IndicatorConfigItemMo& target) const
{
    // The item is replaced as a whole: with {"value": 5} the target gets value 5 but also an empty
    // name and line width 0, not the defaults it held before.
    if (const ordered_json* v = find(key); v && v->is_object())
        target = IndicatorConfigItemMo::fromJson(*v);
}

void ConfigReader::integer(const char* key, qint64& target) const
{
    // A number in quotes is text and leaves the target unchanged.
    if (const ordered_json* v = find(key); v && v->is_number())
        target = numberToInt64(*v);
}

void ConfigReader::boolean(const char* key, bool& target) const
{
    if (const ordered_json* v = find(key); v && v->is_boolean())
        target = v->get<bool>();
}

void ConfigReader::real(const char* key, double& target) const
{
    if (const ordered_json* v = find(key); v && v->is_number())
        target = v->get<double>();
}

void ConfigReader::read(const ordered_json& j, const std::function<void(const ConfigReader&)>& fn)
{
    guarded([&] {
        // A stored record that is absent reads as the defaults; any other non-object is a failure.
        if (j.is_null())
            return;
        if (!j.is_object())
            throw std::invalid_argument("a configuration record must be an object");
        // The reader only refers to j, so fn must not keep it beyond the call. Targets assigned
        // before a failure keep their new values.
        fn(ConfigReader(j));
    });
}

} // namespace candlegraph
