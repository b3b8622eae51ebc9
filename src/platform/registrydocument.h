#pragma once

#include "corekit/json.h"
#include "platform/registry.h"

namespace platform {

// The registry as one JSON document, shared by the file-backed registry and the fake:
// {"version": 1, "keys": {"<key path>": {"<value name>": {"type": "REG_SZ", "data": ...}}}}.
// A malformed entry reads as missing; the operations never throw.
class RegistryDocument {
public:
    RegistryDocument() = default;
    explicit RegistryDocument(ordered_json doc);

    // Parses a stored file; false (and an empty document) when the bytes are not a registry.
    static bool parse(const QByteArray& bytes, RegistryDocument& out);
    [[nodiscard]] QByteArray serialize() const;

    [[nodiscard]] std::optional<RegValue> value(const QString& key, const QString& name) const;
    [[nodiscard]] QStringList valueNames(const QString& key) const;
    // Each returns true when the document changed.
    bool setValue(const QString& key, const QString& name, const RegValue& value);
    bool removeValue(const QString& key, const QString& name);
    bool removeKey(const QString& key);

    // "\\Control Panel\\\\Desktop\\" -> "Control Panel\Desktop".
    [[nodiscard]] static QString normalizeKey(const QString& key);

private:
    ordered_json m_doc = ordered_json::object();
    [[nodiscard]] const ordered_json* keys() const;
    ordered_json& keysForWrite();
};

} // namespace platform
