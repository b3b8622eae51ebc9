#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// One JSON type everywhere: it keeps member order and integer/real apart.
using ordered_json = nlohmann::ordered_json;

namespace corekit {

[[nodiscard]] inline std::string toStd(const QString& s) { return s.toStdString(); }
[[nodiscard]] inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// Parses without throwing; a parse error gives a discarded value (is_discarded()).
[[nodiscard]] inline ordered_json parseJson(const QByteArray& bytes)
{
    return ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}
[[nodiscard]] inline QByteArray dumpJson(const ordered_json& j)
{
    const std::string s = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Typed reads of a record field; a missing or mistyped field keeps the default.
[[nodiscard]] inline QString jsonString(const ordered_json& j, const char* key, const QString& def = {})
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return def;
    return fromStd(it->get<std::string>());
}
[[nodiscard]] inline qint64 jsonInt(const ordered_json& j, const char* key, qint64 def = 0)
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return def;
    return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}
[[nodiscard]] inline double jsonDouble(const ordered_json& j, const char* key, double def = 0)
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return def;
    return it->get<double>();
}
[[nodiscard]] inline bool jsonBool(const ordered_json& j, const char* key, bool def = false)
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return def;
    return it->get<bool>();
}

} // namespace corekit
