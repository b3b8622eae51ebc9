#pragma once

#include "corekit/json.h"

#include <QString>

#include <functional>

namespace candlegraph {

// Base of every indicator configuration record: a random id and an enable flag. Neither is
// ever read back, so neither survives a copy; only the smart-money record writes them.
class BaseConfigMo {
public:
    static constexpr qint64 kIdLimit = 64894561;

    qint64 id;
    bool enable = true;

    BaseConfigMo();
    virtual ~BaseConfigMo() = default;
    BaseConfigMo(const BaseConfigMo&) = default;
    BaseConfigMo& operator=(const BaseConfigMo&) = default;

    // {"id", "enable"}
    [[nodiscard]] virtual ordered_json toJson() const;

    // Where new ids come from (0 <= id < kIdLimit); an empty function restores the random one.
    using IdSource = std::function<qint64()>;
    static void setIdSource(IdSource source);
};

// One tunable line or mark of an indicator: label, numeric parameter, line width, colour and
// whether it is in use. Settings objects of the order-block records derive from it.
class IndicatorConfigItemMo {
public:
    QString name;
    double value = 0;
    double lineSize = 1;
    quint32 lineColor = 0;
    bool enable = true;

    explicit IndicatorConfigItemMo(QString name, double value = 0, double lineSize = 1, quint32 lineColor = 0,
                                   bool enable = true);
    virtual ~IndicatorConfigItemMo() = default;
    IndicatorConfigItemMo(const IndicatorConfigItemMo&) = default;
    IndicatorConfigItemMo& operator=(const IndicatorConfigItemMo&) = default;

    // Each key on its own: a missing or mistyped one takes its fallback ("" / 0 / 0 /
    // transparent / true), not the constructor's default.
    [[nodiscard]] static IndicatorConfigItemMo fromJson(const ordered_json& j);
    // "name", "value", "lineSize", "lineColor", "enable", then a subclass's own keys.
    [[nodiscard]] virtual ordered_json toJson() const;

    // Same concrete class and equal fields.
    [[nodiscard]] virtual bool equals(const IndicatorConfigItemMo& other) const;
    [[nodiscard]] virtual std::size_t hashCode() const;

protected:
    // Reads the five item keys under the item's own guard.
    void readItemPart(const ordered_json& j);
    [[nodiscard]] bool itemPartEquals(const IndicatorConfigItemMo& other) const;
    [[nodiscard]] std::size_t itemPartHash() const;
};

[[nodiscard]] inline bool operator==(const IndicatorConfigItemMo& a, const IndicatorConfigItemMo& b)
{
    return a.equals(b);
}

// Reads the keys of one record under one guard: a failure ends the reading at the failing
// key, is reported once, and leaves the rest at its defaults.
class ConfigReader {
public:
    explicit ConfigReader(const ordered_json& j) : m_j(j) {}

    // Taken only when the value is an object, read from that object alone.
    void item(const char* key, IndicatorConfigItemMo& target) const;
    // Taken when the value is a number; a floating value is truncated toward zero.
    void integer(const char* key, qint64& target) const;
    // Taken when the value is true or false.
    void boolean(const char* key, bool& target) const;
    // Taken when the value is a number, an integer read as a double.
    void real(const char* key, double& target) const;
    // The value when present, as JSON; nullptr otherwise.
    [[nodiscard]] const ordered_json* find(const char* key) const;

    // Runs fn(reader) under the record's guard.
    static void read(const ordered_json& j, const std::function<void(const ConfigReader&)>& fn);

private:
    const ordered_json& m_j;
};

// A record's copy: read back from its own JSON, as the settings dialogs make their working copy.
template <class T>
[[nodiscard]] T copyByJson(const T& record)
{
    return T::fromJson(record.toJson());
}

} // namespace candlegraph
