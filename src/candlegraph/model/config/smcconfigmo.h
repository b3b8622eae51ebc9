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

// One order-block scale: bull and bear colours. The smart-money record and the false-breakout
// record each have their own kind; the two differ only in what a read without colours gives,
// and never compare equal to each other.
template <quint32 BullFallback, quint32 BearFallback>
class ObConfigBase : public IndicatorConfigItemMo {
public:
    quint32 bullColor = 0xFFFD8081;
    quint32 bearColor = 0xFF80C4A0;

    explicit ObConfigBase(QString name, bool enable = true, quint32 bull = 0xFFFD8081, quint32 bear = 0xFF80C4A0)
        : IndicatorConfigItemMo(std::move(name), 0, 1, 0, enable), bullColor(bull), bearColor(bear)
    {
    }
    [[nodiscard]] static ObConfigBase fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool equals(const IndicatorConfigItemMo& other) const override;
    [[nodiscard]] std::size_t hashCode() const override;
};

// Both kinds are built in the records' source.
extern template class ObConfigBase<0xFFFD8081, 0xFF80C4A0>;
extern template class ObConfigBase<0x33F77C80, 0x333179F5>;

namespace smc {
// The smart-money variant: a read without colours gives FFFD8081 and FF80C4A0.
using ObConfigMo = ObConfigBase<0xFFFD8081, 0xFF80C4A0>;
} // namespace smc

namespace common {
// The variant the false-breakout record uses: a read without colours gives F77C80 and 3179F5
// at 20 % opacity (alpha 51), translucent where a constructed one is opaque.
using ObConfigMo = ObConfigBase<0x33F77C80, 0x333179F5>;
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
