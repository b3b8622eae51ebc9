#include "corekit/jsonfields.h"

#include <string_view>

#include <cmath>

namespace corekit::jsonfield {
namespace {

using Problem = FieldError::Problem;

// A real cut toward zero, or none when it is not finite or does not fit 64 bits.
std::optional<qint64> cutTowardZero(double d)
{
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(d));
}

qint64 integerOf(const ordered_json& v)
{
    return v.is_number_unsigned() ? qint64(v.get<quint64>()) : v.get<qint64>();
}

} // namespace

FieldError::FieldError(const char* key, const char* expected, const ordered_json& found, Problem problem)
    : FormatError(std::string("\"") + key + "\" is not " + expected),
      m_key(key), m_expected(expected), m_foundType(found.type_name()), m_problem(problem)
{
}

const ordered_json* member(const ordered_json& obj, const char* key)
{
    if (!obj.is_object())
        return nullptr;
    // The key's length once, not a strlen per member compared.
    const std::string_view k(key);
    for (const auto& m : *obj.get_ptr<const ordered_json::object_t*>())
        if (m.first == k)
            return &m.second;
    return nullptr;
}

const ordered_json* present(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    return isNull(v) ? nullptr : v;
}

QString textForm(const ordered_json& v)
{
    if (v.is_string())
        return fromStd(v.get_ref<const std::string&>());
    if (v.is_null())
        return {};
    return fromStd(v.dump());
}

std::optional<QString> textFormOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    return textForm(*v);
}

std::optional<QString> strictText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw FieldError(key, "a text", *v, Problem::WrongKind);
    return fromStd(v->get_ref<const std::string&>());
}

std::optional<bool> strictBool(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw FieldError(key, "a boolean", *v, Problem::WrongKind);
    return v->get<bool>();
}

std::optional<qint64> strictInt(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw FieldError(key, "an integer", *v, Problem::WrongKind);
    return v->get<qint64>();
}

std::optional<double> strictNumber(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw FieldError(key, "a number", *v, Problem::WrongKind);
    return v->get<double>();
}

std::optional<qint64> truncatedInt(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw FieldError(key, "a number", *v, Problem::WrongKind);
    if (!v->is_number_float())
        return integerOf(*v);
    if (const std::optional<qint64> cut = cutTowardZero(v->get<double>()))
        return cut;
    throw FieldError(key, "a number", *v, Problem::OutOfRange);
}

std::optional<qint64> numberOrNumericText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return truncatedInt(obj, key);
    if (!v->is_string())
        throw FieldError(key, "a number", *v, Problem::WrongKind);
    const QString s = fromStd(v->get_ref<const std::string&>()).trimmed();
    bool ok = false;
    const qint64 asInt = s.toLongLong(&ok);
    if (ok)
        return asInt;
    const double asReal = s.toDouble(&ok);
    if (!ok)
        throw FieldError(key, "a number", *v, Problem::NotANumber);
    if (const std::optional<qint64> cut = cutTowardZero(asReal))
        return cut;
    throw FieldError(key, "a number", *v, Problem::OutOfRange);
}

std::optional<qint64> lenientInt(const ordered_json* v)
{
    if (v == nullptr || !v->is_number())
        return std::nullopt;
    if (v->is_number_float())
        return cutTowardZero(v->get<double>());
    return integerOf(*v);
}

} // namespace corekit::jsonfield
