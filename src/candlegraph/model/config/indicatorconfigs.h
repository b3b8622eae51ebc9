#pragma once

#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/model/config/baseconfigmo.h"

#include <memory>
#include <vector>

namespace candlegraph {

// The configuration record of each indicator. Records are read from the chart settings
// store and written back as JSON; reading never fails towards the caller (see ConfigReader).

struct MaConfigMo : BaseConfigMo {
    IndicatorConfigItemMo ma1{QStringLiteral("周期均线"), 5, 1, 0xFF8F7FF8};
    IndicatorConfigItemMo ma2{QStringLiteral("周期均线"), 10, 1, 0xFFFF8747};
    IndicatorConfigItemMo ma3{QStringLiteral("周期均线"), 20, 1, 0xFF6CBDD7};
    IndicatorConfigItemMo ma4{QStringLiteral("周期均线"), 60, 1, 0xFFFD8081, false};

    [[nodiscard]] static MaConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const MaConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

struct BollConfigMo : BaseConfigMo {
    IndicatorConfigItemMo period{QStringLiteral("周期"), 20, 1, 0};
    IndicatorConfigItemMo upper{QStringLiteral("上线"), 0, 1, 0xFF8BA5EB};
    IndicatorConfigItemMo middle{QStringLiteral("中线"), 0, 1, 0xFFFD8081};
    IndicatorConfigItemMo lower{QStringLiteral("下线"), 0, 1, 0xFF80C4A0};

    [[nodiscard]] static BollConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const BollConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

// Declared signal, slow, fast; JSON, equality and hash take fast, slow, signal.
struct MacdConfigMo : BaseConfigMo {
    IndicatorConfigItemMo signalPeriodConfig{QStringLiteral("信号时间段"), 9, 1, 0xFFFF8747};
    IndicatorConfigItemMo slowPeriodConfig{QStringLiteral("慢速时间段"), 26, 1, 0xFF8F7FF8};
    IndicatorConfigItemMo fastPeriodConfig{QStringLiteral("快速时间段"), 12, 1, 0xFFFF8747};

    [[nodiscard]] static MacdConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const MacdConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

struct KdjConfigMo : BaseConfigMo {
    IndicatorConfigItemMo kConfig{QStringLiteral("周期3"), 9, 1, 0xFFFF8747};
    IndicatorConfigItemMo dConfig{QStringLiteral("周期2"), 3, 1, 0xFF8F7FF8};
    IndicatorConfigItemMo jConfig{QStringLiteral("周期1"), 3, 1, 0xFF6CBDD7};

    [[nodiscard]] static KdjConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const KdjConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

struct RsiConfigMo : BaseConfigMo {
    IndicatorConfigItemMo period1Config{QStringLiteral("周期1"), 6, 1, 0xFFFF8747};
    IndicatorConfigItemMo period2Config{QStringLiteral("周期2"), 12, 1, 0xFF8F7FF8};
    IndicatorConfigItemMo period3Config{QStringLiteral("周期3"), 24, 1, 0xFF6CBDD7};
    IndicatorConfigItemMo overbought{QStringLiteral("超买"), 80, 1, 0};
    IndicatorConfigItemMo oversold{QStringLiteral("超卖"), 20, 1, 0};

    [[nodiscard]] static RsiConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const RsiConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

// Records without value equality compare by identity only.
struct AtrConfigMo : BaseConfigMo {
    qint64 len = 14;
    quint32 lineColor = 0xFFFF8747; // not stored: every read restores it

    [[nodiscard]] static AtrConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

struct AstConfigMo : BaseConfigMo {
    qint64 atrLen = 10;
    bool showText = true;

    [[nodiscard]] static AstConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

// Engulfing pattern: `n` and `shadowLine` feed the formula's "N" and "影线占比"; the two icon
// items switch and colour the marks of its first and second signal.
struct EpiConfigMo : BaseConfigMo {
    IndicatorConfigItemMo icon0{QStringLiteral("ICON0"), 0, 1, 0xFF80C4A0};
    IndicatorConfigItemMo icon1{QStringLiteral("ICON1"), 0, 1, 0xFFF67EE9};
    qint64 n = 14;
    qint64 shadowLine = 50;

    [[nodiscard]] static EpiConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

// Inside-bar pattern: `n`, `length`, `location` feed "N", "长度", "位置".
struct PglConfigMo : BaseConfigMo {
    IndicatorConfigItemMo icon0{QStringLiteral("ICON0"), 0, 1, 0xFF8BA5EB};
    IndicatorConfigItemMo icon1{QStringLiteral("ICON1"), 0, 1, 0xFFE4CD33};
    qint64 n = 14;
    qint64 length = 4;
    qint64 location = 0; // index into options

    // "子线" (0), "母线" (1)
    [[nodiscard]] static const std::vector<IndicatorOptionMo>& options();
    [[nodiscard]] static PglConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

// Pin-bar pattern: `n`, short, long, `previous`, `current` feed "N", "SHORT", "LONG",
// "PinBar前一根K线", "PinBar当前K线". `short` and `long` are C++ keywords, hence the names.
struct PinBarConfigMo : BaseConfigMo {
    IndicatorConfigItemMo icon0{QStringLiteral("ICON0"), 0, 1, 0xFF80C4A0};
    IndicatorConfigItemMo icon1{QStringLiteral("ICON1"), 0, 1, 0xFFFD8081};
    qint64 n = 14;
    qint64 shortValue = 20; // "short"
    qint64 longValue = 66;  // "long"
    qint64 previous = 2;    // index into options
    qint64 current = 2;     // index into options

    // "阴线" (0), "阳线" (1), "阴阳均可" (2)
    [[nodiscard]] static const std::vector<IndicatorOptionMo>& options();
    [[nodiscard]] static PinBarConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

// Volume profile. Its reading is strict: a present key that holds no number ends it.
struct VpConfigMo : BaseConfigMo {
    qint64 range = 150;
    qint64 num = 24;
    qint64 worth = 70;
    quint32 riseVolumeColor = 0xFF8BA5EB;
    quint32 fallVolumeColor = 0xFFFF8747;
    quint32 riseValueColor = 0xFF8BA5EB;
    quint32 fallValueColor = 0xFFFF8747;
    quint32 pocColor = 0xFFFD8081;

    [[nodiscard]] static VpConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
};

struct AiTrendConfigMo : BaseConfigMo {
    IndicatorConfigItemMo period{QStringLiteral("周期"), 18, 1, 0};
    IndicatorConfigItemMo support{QStringLiteral("支撑线"), 0, 1, 0xFFFF8747};
    IndicatorConfigItemMo resistance{QStringLiteral("阻力线"), 0, 1, 0xFF6CBDD7};

    [[nodiscard]] static AiTrendConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const AiTrendConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

struct AiVpcConfigMo : BaseConfigMo {
    IndicatorConfigItemMo period{QStringLiteral("周期"), 10, 1, 0};
    IndicatorConfigItemMo count{QStringLiteral("数量"), 5, 1, 0};
    IndicatorConfigItemMo resistance{QStringLiteral("阻力线"), 0, 1, 0xFF6CBDD7};
    IndicatorConfigItemMo support{QStringLiteral("支撑线"), 0, 1, 0xFFFF8747};

    [[nodiscard]] static AiVpcConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const AiVpcConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

// The levels compare by list identity: a copy with the same numbers is a different record.
struct AiFibonacciConfigMo : BaseConfigMo {
    IndicatorConfigItemMo depth{QStringLiteral("深度"), 18, 1, 0};
    IndicatorConfigItemMo periodLine{QStringLiteral("周期线"), 0, 1, 0xFFFF8747};
    IndicatorConfigItemMo levelLine{QStringLiteral("水平线"), 0, 1, 0xFF6CBDD7};
    std::shared_ptr<std::vector<double>> levels = std::make_shared<std::vector<double>>(
        std::vector<double>{0, 23.6, 38.2, 50, 61.8, 88.6, 100, 161.8, 261.8});

    [[nodiscard]] static AiFibonacciConfigMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const override;
    [[nodiscard]] bool operator==(const AiFibonacciConfigMo& o) const;
    [[nodiscard]] std::size_t hashCode() const;
};

} // namespace candlegraph
