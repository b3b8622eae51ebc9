#pragma once

#include "app/market/marketdatamo.h"

#include <QHashFunctions>
#include <QList>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace app {

struct TabMo;

// The chart periods of the period tab strip, in tab order. Each carries its tab label and its
// period code; today's time-share (220) has no tab.
class PeriodEnum {
public:
    enum Value {
        pTimeshar,
        pMinute,
        p5Minute,
        pHour,
        pDay,
        p30Minute,
        p4Hour,
        p10Minute,
        p15Minute,
        p2Hour,
        p6Hour,
        p8Hour,
        p12Hour,
        pWeek,
        pMonth,
        pQuarter,
        pYear,
    };
    static constexpr int kCount = 17;

    constexpr PeriodEnum(Value v = pTimeshar) : m_value(v) {}
    [[nodiscard]] constexpr Value value() const { return m_value; }
    [[nodiscard]] QString name() const; // the tab label
    [[nodiscard]] int type() const;     // the period code
    // "PeriodEnum.pTimeshar"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] constexpr bool operator==(const PeriodEnum& o) const = default;

    [[nodiscard]] static std::array<PeriodEnum, kCount> values();
    // The member of a period code, or none (220 and the unused codes).
    [[nodiscard]] static std::optional<PeriodEnum> ofType(int type);

    [[nodiscard]] static QList<TabMo> toTabs();
    [[nodiscard]] static TabMo toTabMo(PeriodEnum period);

private:
    Value m_value;
};

[[nodiscard]] inline size_t qHash(PeriodEnum p, size_t seed = 0) noexcept { return ::qHash(int(p.value()), seed); }

// The base of the tab records the tab strips show.
struct AbsTabMo {
    virtual ~AbsTabMo() = default;
    // Tabs of different kinds are never equal.
    [[nodiscard]] virtual bool equals(const AbsTabMo& other) const = 0;
};

// One period tab.
struct TabMo : AbsTabMo {
    QString name;
    PeriodEnum period;
    bool isSelected = false;

    TabMo() = default;
    TabMo(QString n, PeriodEnum p, bool selected = false) : name(std::move(n)), period(p), isSelected(selected) {}
    // Name and member; the selection does not count.
    [[nodiscard]] bool equals(const AbsTabMo& other) const override;
    [[nodiscard]] bool operator==(const TabMo& o) const { return name == o.name && period == o.period; }
};

[[nodiscard]] size_t qHash(const TabMo& tab, size_t seed = 0) noexcept;

namespace Period {
// Period codes.
inline constexpr int kMinute = 1, k5Minute = 2, k30Minute = 3, kHour = 4, kDay = 5, kWeek = 6, kMonth = 7,
                     kQuarter = 8, kYear = 9, k10Minute = 13, k15Minute = 14, k2Hour = 16, k4Hour = 18,
                     k6Hour = 19, k8Hour = 20, k12Hour = 21, kTimeshar = 22, kTodayTimeshar = 220;
inline constexpr int kDefault = kTimeshar;

// The next larger period a chart of this period shows beside its own series; the code itself
// when there is none.
[[nodiscard]] int toLargePeriod(int period);
} // namespace Period

// Where the main chart's body lies and what prices it spans, reported by the chart view to the
// views beside it whenever it has bars.
struct KLineMainBodyData {
    double mainChartBodyRawTop = 0;
    QSizeF mainChartBodySize;
    double mainChartHighest = 0;
    double mainChartLowest = 0;
    double newestPrice = 0;
    double longPressPrice = 0; // 0 without a long-press cross

    virtual ~KLineMainBodyData() = default;
    [[nodiscard]] bool operator==(const KLineMainBodyData& o) const;
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const KLineMainBodyData& d, size_t seed = 0) noexcept;

} // namespace app
