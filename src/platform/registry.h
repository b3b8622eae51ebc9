#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One value of a registry key, with the value kinds the app uses.
struct RegValue {
    enum class Type { String, DWord, QWord, Binary };

    Type type = Type::String;
    QString text;       // String
    quint64 number = 0; // DWord, QWord
    QByteArray bytes;   // Binary

    static RegValue string(const QString& s) { RegValue v; v.text = s; return v; }
    static RegValue dword(quint32 n) { RegValue v; v.type = Type::DWord; v.number = n; return v; }
    static RegValue qword(quint64 n) { RegValue v; v.type = Type::QWord; v.number = n; return v; }
    static RegValue binary(const QByteArray& b) { RegValue v; v.type = Type::Binary; v.bytes = b; return v; }

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

// The per-user (HKEY_CURRENT_USER) registry. Key paths are relative to HKCU, separated by
// backslashes ("Control Panel\Desktop"); keys and value names match without regard to case,
// as on Windows. Every process of ours sees the same registry.
class Registry {
public:
    virtual ~Registry() = default;

    [[nodiscard]] virtual std::optional<RegValue> value(const QString& key, const QString& name) const = 0;
    // False when the value could not be stored (the failure is logged).
    virtual bool setValue(const QString& key, const QString& name, const RegValue& value) = 0;
    virtual bool removeValue(const QString& key, const QString& name) = 0;
    // Removes the key with all its values and subkeys.
    virtual bool removeKey(const QString& key) = 0;
    [[nodiscard]] virtual QStringList valueNames(const QString& key) const = 0;

    // Typed reads: nothing when the value is missing or of another kind.
    [[nodiscard]] std::optional<QString> stringValue(const QString& key, const QString& name) const;
    [[nodiscard]] std::optional<quint32> dwordValue(const QString& key, const QString& name) const;
};

} // namespace platform
