#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <limits>

// One JSON type everywhere: it keeps member order and integer/real apart.
using ordered_json = nlohmann::ordered_json;

// Its members are compiled once, in jsoninstance.cpp, rather than in every file that reads
// or writes a record (the shared precompiled header brings this declaration to every file).
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace corekit {

[[nodiscard]] inline std::string toStd(const QString& s) { return s.toStdString(); }
[[nodiscard]] inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// Every JSON text the app reads from a file or the network goes through parseJsonText or
// parseJson. Nesting is limited far below what the stack allows: copying, dumping and
// comparing a value recurse once per level, so a file or reply nested tens of thousands of
// levels deep would otherwise crash whoever touches it after the parse. Network bodies are
// also limited in size.
inline constexpr int kJsonMaxDepth = 256;
inline constexpr qsizetype kJsonMaxNetworkBytes = 32 * 1024 * 1024;

struct JsonLimits {
    int maxDepth = kJsonMaxDepth;
    qsizetype maxBytes = 0; // 0: no size limit (files the app wrote itself)
    [[nodiscard]] static constexpr JsonLimits network() { return {kJsonMaxDepth, kJsonMaxNetworkBytes}; }
};

enum class JsonParseError { None, Syntax, TooDeep, TooLarge };

struct JsonParseResult {
    ordered_json value = ordered_json::value_t::discarded; // discarded unless ok()
    JsonParseError error = JsonParseError::None;
    QString errorText; // why it failed, for logs and the request's error
    [[nodiscard]] bool ok() const { return error == JsonParseError::None; }
    // Deep or huge input, refused before it was read: never treated as plain text.
    [[nodiscard]] bool refused() const { return error == JsonParseError::TooDeep || error == JsonParseError::TooLarge; }
};

[[nodiscard]] JsonParseResult parseJsonText(const char* data, qsizetype size, const JsonLimits& limits = {});
[[nodiscard]] inline JsonParseResult parseJsonText(const QByteArray& bytes, const JsonLimits& limits = {})
{
    return parseJsonText(bytes.constData(), bytes.size(), limits);
}
[[nodiscard]] inline JsonParseResult parseJsonText(const std::string& text, const JsonLimits& limits = {})
{
    return parseJsonText(text.data(), qsizetype(text.size()), limits);
}

// Parses without throwing; any error gives a discarded value (is_discarded()).
[[nodiscard]] inline ordered_json parseJson(const QByteArray& bytes, const JsonLimits& limits = {})
{
    return parseJsonText(bytes, limits).value;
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
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // Outside the integer range (2^63 itself included) the cast is undefined: keep the default.
        return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? qint64(d) : def;
    }
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return def;
    return it->get<qint64>();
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
