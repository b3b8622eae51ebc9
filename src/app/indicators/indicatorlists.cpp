/*
 * Builds the entry lists an indicator picker offers and answers questions about single entries by
 * name. Each default list starts from an enum's values, drops what the symbol or user may not see,
 * and sets the flags that give a row its settings and help icons. Stored choices are merged over
 * those defaults for showing, and the shown list is merged back into the stored one for saving. No
 * function keeps state between calls, and entries are matched by exact name throughout.
 */
#include "app/indicators/indicatorlists.h"

#include "app/market/marketdatamo.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/indicatorenums.h"

#include <algorithm>

namespace app::indicators {

namespace {

// These names are keys as well as titles: they are compared with the enum entries' names and with
// stored entries, so changing one breaks those matches.
const QString kNineTurns = QStringLiteral("神奇九转");
const QString kOrderBook = QStringLiteral("挂单数据");
const QString kDelta = QStringLiteral("三维背离");
const QString kBomb = QStringLiteral("资金炸弹");
const QString kVolume = QStringLiteral("成交量");
const QString kSpread = QStringLiteral("期现价差");

PriIndMo listEntryOf(const candlegraph::IndicatorEnum& e)
{
    PriIndMo m;
    m.name = e.name;
    m.alias = e.alias;
    m.isVip = e.isVip;
    m.isYearVip = e.isYearVip;
    return m;
}

} // namespace

QList<PriIndMo> defaultMainList(const QString& symbol, bool showVipIndicators, const PickerMembership& who)
{
    using candlegraph::MainIndicatorEnum;
    // Plus counts as membership here, while isLocked looks at vip and yearVip alone.
    const bool member = who.signedIn && (who.vip || who.plus);
    const bool deltaSymbol = candlegraph::KLineGlobal::deltaConfigs().contains(symbol);
    QList<PriIndMo> out;
    for (const MainIndicatorEnum* e : MainIndicatorEnum::values()) {
        // The short list ignores membership and symbol; those two conditions apply to the full
        // list alone.
        if (!showVipIndicators) {
            if (e != &MainIndicatorEnum::ma && e != &MainIndicatorEnum::boll && e != &MainIndicatorEnum::nineTurns)
                continue;
        } else if ((e == &MainIndicatorEnum::fbr && !member) || (e == &MainIndicatorEnum::delta && !deltaSymbol)) {
            continue;
        }
        PriIndMo m = listEntryOf(*e);
        m.showSetting = m.name != kNineTurns && m.name != kOrderBook && m.name != kDelta;
        m.showIntroduce = m.name != QLatin1String("MA") && m.name != QLatin1String("BOLL");
        out << m;
    }
    return out;
}

QList<PriIndMo> defaultSecondaryList(const QString& symbol)
{
    using candlegraph::SecondaryIndicatorEnum;
    QList<PriIndMo> out;
    for (const SecondaryIndicatorEnum* e : SecondaryIndicatorEnum::values()) {
        if (e == &SecondaryIndicatorEnum::bomb && !Constant::bombConfigs().contains(symbol))
            continue;
        PriIndMo m = listEntryOf(*e);
        // Cleared before the spread is placed, so findFirstNotVipIndex depends on isVip alone for
        // this list.
        m.isYearVip = false;
        m.showSetting = m.name != kBomb && m.name != kVolume;
        m.showIntroduce = m.name == kBomb || m.name == kVolume;
        out << m;
    }
    if (candlegraph::KLineGlobal::fssConfigs().contains(symbol)) {
        PriIndMo spread;
        spread.name = kSpread;
        spread.alias = kSpread;
        spread.isVip = true;
        // The spread goes after the leading VIP entries: with two VIP entries followed by a free
        // one the index is 2 and the spread becomes third. With no free entry it lands at the end.
        out.insert(findFirstNotVipIndex(out), spread);
    }
    return out;
}

int findFirstNotVipIndex(const QList<PriIndMo>& list)
{
    for (int i = 0; i < list.size(); ++i)
        if (!list[i].isVip && !list[i].isYearVip)
            return i;
    return int(list.size());
}

QList<PriIndMo> mergeDefaultList(const QList<PriIndMo>& stored, QList<PriIndMo> defaults)
{
    // Only the selection is copied, so membership flags, alias and icons come from the current
    // defaults even when the stored entry differs.
    for (PriIndMo& d : defaults)
        for (const PriIndMo& s : stored)
            if (s.name == d.name)
                d.isSelected = s.isSelected;
    return defaults;
}

QList<PriIndMo> mergeLists(QList<PriIndMo> stored, const QList<PriIndMo>& shown)
{
    // Stored A, B, C with shown B, D gives A, the shown B, C, D. The whole entry is replaced, not
    // just its selection.
    for (const PriIndMo& e : shown) {
        const auto it = std::find_if(stored.begin(), stored.end(), [&e](const PriIndMo& s) { return s.name == e.name; });
        if (it != stored.end())
            *it = e;
        else
            stored << e;
    }
    return stored;
}

bool isLocked(const PriIndMo& entry, const PickerMembership& who)
{
    const bool vip = who.signedIn && who.vip;
    const bool yearVip = who.signedIn && who.yearVip;
    // The two flags are checked separately: an entry with both needs both memberships, and yearVip
    // alone does not open an isVip entry.
    return (entry.isVip && !vip) || (entry.isYearVip && !yearVip);
}

bool alwaysSwitchable(const QString& name)
{
    return name == kOrderBook || name == kBomb || name == kSpread;
}

QString introText(const QString& name)
{
    if (name == kNineTurns)
        return QStringLiteral("在下跌趋势中，股价形成下跌9结构的同时，技术指标出现底背离，那么此时底部反转的信号就更加强烈；"
                              "在上涨趋势中，股价出现上涨9结构且伴随顶背离，顶部反转的信号就更加强烈。");
    if (name == kOrderBook)
        return QStringLiteral("现价附近的多空挂单，直观显示当下多空情绪如何分布。\n绿色代表此处卖单挂单数，红色代表此处买单挂单数。");
    if (name == kBomb)
        return QStringLiteral("监测成交量异动，实时提示大资金进出场情况");
    if (name == kVolume)
        return QStringLiteral("成交量是一种供需的表现，指一个时间单位内对某项交易成交的数量");
    return {};
}

QString tutorialPath(const QString& name)
{
    static const QList<QPair<QString, QString>> pages{
        {QStringLiteral("聪明钱"), QStringLiteral("smc")},
        {QStringLiteral("银弹"), QStringLiteral("silver_bullet")},
        {kDelta, QStringLiteral("delta_divergence")},
        {QStringLiteral("假突破雷达"), QStringLiteral("radar")},
        {QStringLiteral("PinBar"), QStringLiteral("pinbar")},
        {QStringLiteral("筹码峰"), QStringLiteral("chip_peak")},
        {QStringLiteral("孕线"), QStringLiteral("pregnancyline")},
        {QStringLiteral("吞没"), QStringLiteral("swallowing")},
    };
    // Names without a page give an empty path, which the picker takes as nothing to open.
    for (const auto& [entry, type] : pages)
        if (entry == name)
            return QStringLiteral("/activities/2025/indicator_intro/index.html?type=") + type;
    return {};
}

QString periodTipFor(const QString& name, int period)
{
    // 15 minutes up to the daily chart.
    static const QList<int> orderBookPeriods{3, 4, 5, 14, 16, 18, 19, 20, 21};
    // The numbers are period codes, not minutes; 14 is the 15-minute chart, as the check below
    // shows.
    if (name == kOrderBook && !orderBookPeriods.contains(period))
        return QStringLiteral("挂单数据仅支持在15分钟图至日线图范围内查看");
    if (name == kDelta && period != 14)
        return QStringLiteral("三维背离仅支持在15分钟图内查看");
    return {};
}

} // namespace app::indicators
