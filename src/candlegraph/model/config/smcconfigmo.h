#pragma once

#include "candlegraph/model/config/baseconfigmo.h"

namespace candlegraph {

// Settings objects of the smart-money and false-breakout records. Each is a configuration
// item with fields of its own; read from JSON, a missing or mistyped field takes the fallback
// listed beside it (the label comes from the JSON, so an object without "name" has none).

// One scale of market structure. Options: 0 all breaks, 1 breaks of structure, 2 changes of
// character.
class StructureConfigMo : public IndicatorConfigItemMo {
public:
    qint64 bullOption = 0;         // fallback 0
    quint32 bullColor = 0xFFFD8081; // fallback FFFD8081
    qint64 bearOption = 0;         // fallback 0
    quint32 bearColor = 0xFF80C4A0; // fallback FF80C4A0

    StructureConfigMo(QString name, bool enable, quint32 bullColor, quint32 bearColor);
    [[nodiscard]] static StructureConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};

namespace smc {
// One order-block scale of the smart-money overlay.
class ObConfigMo : public IndicatorConfigItemMo {
public:
    quint32 bullColor = 0xFFFD8081; // fallback FFFD8081
    quint32 bearColor = 0xFF80C4A0; // fallback FF80C4A0

    explicit ObConfigMo(QString name, bool enable = true, quint32 bullColor = 0xFFFD8081, quint32 bearColor = 0xFF80C4A0);
    [[nodiscard]] static ObConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};
} // namespace smc

namespace common {
// The order-block setting the false-breakout record uses. Same fields as the smart-money one,
// other fallbacks: a block read without colours is translucent red and blue.
class ObConfigMo : public IndicatorConfigItemMo {
public:
    quint32 bullColor = 0xFFFD8081; // fallback 33F77C80
    quint32 bearColor = 0xFF80C4A0; // fallback 333179F5

    explicit ObConfigMo(QString name, bool enable = true, quint32 bullColor = 0xFFFD8081, quint32 bearColor = 0xFF80C4A0);
    [[nodiscard]] static ObConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};
} // namespace common

// Equal highs and lows over `len` bars.
class EqualHighLowConfigMo : public IndicatorConfigItemMo {
public:
    qint64 len = 3; // fallback 3

    EqualHighLowConfigMo(QString name, bool enable, qint64 len = 3);
    [[nodiscard]] static EqualHighLowConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};

// Fair value gaps: the automatic size filter, colours and how far a gap is drawn forward.
// `auto` is a C++ keyword, hence `isAuto`.
class FairValueGapConfigMo : public IndicatorConfigItemMo {
public:
    bool isAuto = true;             // "auto", fallback false
    quint32 bullColor = 0xFFFD8081; // fallback FFFD8081
    quint32 bearColor = 0xFF80C4A0; // fallback FF80C4A0
    qint64 extend = 5;              // fallback 5

    FairValueGapConfigMo(bool enable, quint32 bullColor, quint32 bearColor);
    [[nodiscard]] static FairValueGapConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};

// The smart-money record; the only record that writes "id" and "enable".
struct SmcConfigMo : BaseConfigMo {
    StructureConfigMo internalSb{QStringLiteral("内部结构"), true, 0xFFFD8081, 0xFF80C4A0};
    StructureConfigMo swingSb{QStringLiteral("摆动结构"), true, 0xFFFD8081, 0xFF80C4A0};
    smc::ObConfigMo internalOb{QStringLiteral("内部订单"), true, 0xFFFD8081, 0xFF80C4A0};
    smc::ObConfigMo swingOb{QStringLiteral("摆动订单"), true, 0xFFFD8081, 0xFF80C4A0};
    EqualHighLowConfigMo eq{QStringLiteral("等高等低"), true, 3};
    FairValueGapConfigMo fvg{true, 0xFFFD8081, 0xFF80C4A0};

    [[nodiscard]] static SmcConfigMo fromJson(const ordered_json& j);
    // "id", "enable", "internalOb", "swingOb", "internalSb", "swingSb", "fvg", "eq"
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const SmcConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

// The false-breakout record: the per-cent pierce threshold and the two order-block scales.
struct FbrConfigMo : BaseConfigMo {
    double threshold = 10;
    common::ObConfigMo internalOb{QStringLiteral("内部订单"), true, 0xFFFD8081, 0xFF80C4A0};
    common::ObConfigMo swingOb{QStringLiteral("摆动订单"), true, 0xFFFD8081, 0xFF80C4A0};

    [[nodiscard]] static FbrConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const FbrConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

} // namespace candlegraph
