/*
 * Narrows the virtual value() lookup to one kind, so a missing value and one of another kind both
 * come back as nullopt, never converted.
 */
#include "platform/registry.h"

namespace platform {

std::optional<QString> Registry::stringValue(const QString& key, const QString& name) const
{
    const auto v = value(key, name);
    if (!v || v->type != RegValue::Type::String)
        return std::nullopt;
    return v->text;
}

std::optional<quint32> Registry::dwordValue(const QString& key, const QString& name) const
{
    const auto v = value(key, name);
    if (!v || v->type != RegValue::Type::DWord)
        return std::nullopt;
    return static_cast<quint32>(v->number);
}

} // namespace platform
