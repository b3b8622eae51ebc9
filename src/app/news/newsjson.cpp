/*
 * Reads single values out of a feed's JSON objects: the strict readers throw on a wrong type,
 * while the lenient one gives nothing back.
 */
#include "app/news/newsjson.h"

#include <cmath>

namespace app::newsjson {

QString textForm(const ordered_json& v)
{
    if (v.is_string())
        return corekit::fromStd(v.get<std::string>());
    if (v.is_null())
        return {};
    return corekit::fromStd(v.dump());
}

// The pointer aims into obj, so it holds only while obj lives unchanged. Null means that obj is no
// object or lacks the key.
const ordered_json* member(const ordered_json& obj, const char* key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<QString> strictText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (isNull(v))
        return std::nullopt;
    if (!v->is_string())
        throw NewsFormatError(std::string("\"") + key + "\" is not a text");
    return corekit::fromStd(v->get<std::string>());
}

qint64 strictInt(const ordered_json& obj, const char* key, qint64 def)
{
    const ordered_json* v = member(obj, key);
    if (isNull(v))
        return def;
    if (!v->is_number_integer())
        throw NewsFormatError(std::string("\"") + key + "\" is not an integer");
    return v->get<qint64>();
}

std::optional<qint64> lenientInt(const ordered_json* v)
{
    if (v == nullptr || !v->is_number())
        return std::nullopt;
    // A fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v->is_number_float())
        return qint64(std::trunc(v->get<double>()));
    return v->get<qint64>();
}

} // namespace app::newsjson
