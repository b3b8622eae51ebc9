/*
 * Keeps the id, label and code of each chart period in one table and looks them up by member or by
 * code. values() walks the enum in declaration order, and ofType and toTabs build on it, so that
 * order is also the tab order. The rest gives tab and chart-body records their equality and
 * hashing, and maps a period code to a larger one.
 */
#include "app/market/period.h"

#include "candlegraph/util/periodutil.h"

#include <typeinfo>

namespace app {

namespace {

// One row per enum member, with the enum value as the index. Rows must keep the order of
// PeriodEnum::Value, or a member would get another's label and code.
struct Member {
    const char* id;
    const char* label;
    int type;
};

// Tab order.
constexpr Member kMembers[PeriodEnum::kCount] = {
    {"pTimeshar", "分时", 22},  {"pMinute", "1分", 1},      {"p5Minute", "5分", 2},    {"pHour", "1小时", 4},
    {"pDay", "日K", 5},         {"p30Minute", "30分", 3},   {"p4Hour", "4小时", 18},   {"p10Minute", "10分", 13},
    {"p15Minute", "15分", 14},  {"p2Hour", "2小时", 16},    {"p6Hour", "6小时", 19},   {"p8Hour", "8小时", 20},
    {"p12Hour", "12小时", 21},  {"pWeek", "周K", 6},        {"pMonth", "月K", 7},      {"pQuarter", "季K", 8},
    {"pYear", "年K", 9},
};

} // namespace

QString PeriodEnum::name() const { return QString::fromUtf8(kMembers[m_value].label); }
int PeriodEnum::type() const { return kMembers[m_value].type; }
QString PeriodEnum::toString() const { return QStringLiteral("PeriodEnum.") + QLatin1String(kMembers[m_value].id); }

std::array<PeriodEnum, PeriodEnum::kCount> PeriodEnum::values()
{
    std::array<PeriodEnum, kCount> out;
    for (int i = 0; i < kCount; ++i)
        out[size_t(i)] = PeriodEnum(Value(i));
    return out;
}

std::optional<PeriodEnum> PeriodEnum::ofType(int type)
{
    for (const PeriodEnum p : values())
        if (p.type() == type)
            return p;
    return std::nullopt;
}

QList<TabMo> PeriodEnum::toTabs()
{
    QList<TabMo> tabs;
    for (const PeriodEnum p : values())
        tabs << toTabMo(p);
    return tabs;
}

TabMo PeriodEnum::toTabMo(PeriodEnum period) { return TabMo(period.name(), period); }

bool TabMo::equals(const AbsTabMo& other) const
{
    const auto* tab = dynamic_cast<const TabMo*>(&other);
    // The cast alone would also accept a class derived from TabMo; the typeid test limits a match
    // to a plain TabMo.
    return tab && typeid(*tab) == typeid(TabMo) && *this == *tab;
}

// Leaves out isSelected, as operator== does, so equal tabs hash alike whichever one is selected.
size_t qHash(const TabMo& tab, size_t seed) noexcept { return qHash(tab.name, seed) ^ qHash(tab.period, seed); }

int Period::toLargePeriod(int period)
{
    // The step is not a fixed factor: 5 minutes goes to 15, but 1 hour to 2. Applied repeatedly
    // from 1 minute it gives codes 1, 2, 14, 3, 16, 19, 21, 5 and then stays at the day.
    switch (period) {
    case kMinute: return k5Minute;
    case k5Minute: return k15Minute;
    case k30Minute:
    case kHour: return k2Hour;
    case k10Minute:
    case k15Minute: return k30Minute;
    case k2Hour: return k6Hour;
    case k4Hour:
    case k6Hour: return k12Hour;
    case k8Hour:
    case k12Hour: return kDay;
    default: return period;
    }
}

bool KLineMainBodyData::operator==(const KLineMainBodyData& o) const
{
    // Width and height are compared one by one because QSizeF's own == is fuzzy, while the hash
    // below uses the exact values.
    return typeid(*this) == typeid(o) && mainChartBodyRawTop == o.mainChartBodyRawTop
        && mainChartBodySize.width() == o.mainChartBodySize.width()
        && mainChartBodySize.height() == o.mainChartBodySize.height() && mainChartHighest == o.mainChartHighest
        && mainChartLowest == o.mainChartLowest && newestPrice == o.newestPrice && longPressPrice == o.longPressPrice;
}

QString KLineMainBodyData::toString() const
{
    using candlegraph::formatDouble;
    return QStringLiteral("KLineMainBodyData{mainChartBodyRawTop: ") + formatDouble(mainChartBodyRawTop)
        + QStringLiteral(", mainChartBodySize: Size(") + formatDouble(mainChartBodySize.width()) + QStringLiteral(", ")
        + formatDouble(mainChartBodySize.height()) + QStringLiteral("), mainChartHighest: ")
        + formatDouble(mainChartHighest) + QStringLiteral(", mainChartLowest: ") + formatDouble(mainChartLowest)
        + QStringLiteral(", newestPrice: ") + formatDouble(newestPrice) + QStringLiteral(", longPressPrice: ")
        + formatDouble(longPressPrice) + QLatin1Char('}');
}

size_t qHash(const KLineMainBodyData& d, size_t seed) noexcept
{
    return qHashMulti(seed, d.mainChartBodyRawTop, d.mainChartBodySize.width(), d.mainChartBodySize.height(),
                      d.mainChartHighest, d.mainChartLowest, d.newestPrice, d.longPressPrice);
}

} // namespace app
