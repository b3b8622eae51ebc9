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

} // namespace corekit
