/*
 * Defines the indicator constants and the lookups, orderings and texts of the package's
 * enumerations. Each indicator is one static object, and the lists and lookups pass around its
 * address, so two pointers from here are equal exactly when they mean the same indicator. Saved or
 * displayed names come back to these objects through findByName, and selection lists are put in
 * order by sortBySortNumber. The AI drawings, chart types, load states and colours are plain
 * enums, turned into text or values by a switch or by an array indexed with the enumerator.
 */
#include "candlegraph/enum/indicatorenums.h"

#include "candlegraph/enum/aidrawenum.h"
#include "candlegraph/enum/chartenums.h"

#include <algorithm>
#include <map>

namespace candlegraph {

// The display name and alias are decoded as UTF-8 because many hold Chinese text; the identifier
// must stay within Latin-1. This runs during static initialization, so a static initializer in
// another source file must not count on these strings being set.
IndicatorEnum::IndicatorEnum(const char* id, const char* n, const char* a, int sort, bool vip, bool yearVip)
    : name(QString::fromUtf8(n)), alias(QString::fromUtf8(a)), sortNumber(sort), isVip(vip), isYearVip(yearVip),
      identifier(QString::fromLatin1(id))
{
}

// The one table of the indicators: identifier, display name, alias, sort number (it follows
// the declaration order; the capital-bomb pane sorts first), VIP, yearly VIP. The indicator
// picker reads the same values.
const MainIndicatorEnum MainIndicatorEnum::ma{"ma", "MA", "MA", 100, false, false};
const MainIndicatorEnum MainIndicatorEnum::boll{"boll", "BOLL", "BOLL", 101, false, false};
const MainIndicatorEnum MainIndicatorEnum::nineTurns{"nineTurns", "神奇九转", "神奇九转", 102, false, false};
const MainIndicatorEnum MainIndicatorEnum::smc{"smc", "聪明钱", "聪明钱", 500, true, true};
const MainIndicatorEnum MainIndicatorEnum::ast{"ast", "银弹", "银弹", 501, true, true};
const MainIndicatorEnum MainIndicatorEnum::delta{"delta", "三维背离", "三维背离", 502, true, true};
const MainIndicatorEnum MainIndicatorEnum::vp{"vp", "筹码峰", "筹码峰", 800, true, false};
const MainIndicatorEnum MainIndicatorEnum::pinBar{"pinBar", "PinBar", "PinBar", 801, true, false};
const MainIndicatorEnum MainIndicatorEnum::pgl{"pgl", "孕线", "孕线", 802, true, false};
const MainIndicatorEnum MainIndicatorEnum::epi{"epi", "吞没", "吞没", 803, true, false};
const MainIndicatorEnum MainIndicatorEnum::fbr{"fbr", "假突破雷达", "假突破雷达", 900, true, true};
const MainIndicatorEnum MainIndicatorEnum::gd{"gd", "挂单数据", "挂单", 999, true, false};

const SecondaryIndicatorEnum SecondaryIndicatorEnum::bomb{"bomb", "资金炸弹", "资金炸弹", 0, true, false};
const SecondaryIndicatorEnum SecondaryIndicatorEnum::volume{"volume", "成交量", "成交量", 100, false, false};
// Shares 100 with the other panes apart from bomb, so the sort number alone does not order them;
// the stable sort leaves them as the list had them.
const SecondaryIndicatorEnum SecondaryIndicatorEnum::macd{"macd", "MACD", "MACD", 100, false, false};
const SecondaryIndicatorEnum SecondaryIndicatorEnum::kdj{"kdj", "KDJ", "KDJ", 100, false, false};
const SecondaryIndicatorEnum SecondaryIndicatorEnum::rsi{"rsi", "RSI", "RSI", 100, false, false};
const SecondaryIndicatorEnum SecondaryIndicatorEnum::atr{"atr", "ATR", "ATR", 100, false, false};

const SecondaryOtherIndicatorEnum SecondaryOtherIndicatorEnum::fss{"fss", "期现价差", "期现价差", 100, true, false};

const std::vector<const MainIndicatorEnum*>& MainIndicatorEnum::values()
{
    // A new constant must also be entered here, otherwise findByName cannot find it.
    static const std::vector<const MainIndicatorEnum*> v{&ma, &boll, &nineTurns, &smc, &ast, &delta,
                                                         &vp, &pinBar, &pgl, &epi, &fbr, &gd};
    return v;
}

const MainIndicatorEnum* MainIndicatorEnum::findByName(const QString& name)
{
    // Matches the display name exactly, not the alias or identifier: "挂单数据" finds gd, while its
    // alias "挂单" gives nullptr.
    for (const auto* v : values())
        if (v->name == name)
            return v;
    return nullptr;
}

const std::vector<const SecondaryIndicatorEnum*>& SecondaryIndicatorEnum::values()
{
    static const std::vector<const SecondaryIndicatorEnum*> v{&bomb, &volume, &macd, &kdj, &rsi, &atr};
    return v;
}

const std::vector<const SecondaryOtherIndicatorEnum*>& SecondaryOtherIndicatorEnum::values()
{
    static const std::vector<const SecondaryOtherIndicatorEnum*> v{&fss};
    return v;
}

const AbsSecondaryIndicatorEnum* AbsSecondaryIndicatorEnum::findByName(const QString& name)
{
    for (const auto* v : SecondaryIndicatorEnum::values())
        if (v->name == name)
            return v;
    // The spread pane is of another type and missing from SecondaryIndicatorEnum::values(), so it
    // needs its own test. An unknown name ends in nullptr.
    if (name == SecondaryOtherIndicatorEnum::fss.name)
        return &SecondaryOtherIndicatorEnum::fss;
    return nullptr;
}

void sortBySortNumber(MainIndicatorList& list)
{
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->sortNumber < b->sortNumber; });
}

void sortBySortNumber(SecondaryIndicatorList& list)
{
    // Stability keeps the caller's order among equal numbers: macd, volume, bomb becomes bomb,
    // macd, volume. The entries are dereferenced, so none may be null.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->sortNumber < b->sortNumber; });
}

// --- AI drawings --------------------------------------------------------------------------

namespace {
std::map<AiDrawEnum, QString>& introUrls()
{
    static std::map<AiDrawEnum, QString> urls;
    return urls;
}
} // namespace

const std::array<AiDrawEnum, 3>& aiDrawValues()
{
    static const std::array<AiDrawEnum, 3> v{AiDrawEnum::vpc, AiDrawEnum::trend, AiDrawEnum::fibonacci};
    return v;
}

QString displayName(AiDrawEnum value)
{
    // Without a default case the compiler can warn when a new enumerator is not handled; the empty
    // string below is reached only by a value outside the enumeration.
    switch (value) {
    case AiDrawEnum::vpc: return QStringLiteral("VPC水平支撑阻力");
    case AiDrawEnum::trend: return QStringLiteral("趋势线");
    case AiDrawEnum::fibonacci: return QStringLiteral("斐波那契回调");
    }
    return {};
}

QString toString(AiDrawEnum value)
{
    switch (value) {
    case AiDrawEnum::vpc: return QStringLiteral("AiDrawEnum.vpc");
    case AiDrawEnum::trend: return QStringLiteral("AiDrawEnum.trend");
    case AiDrawEnum::fibonacci: return QStringLiteral("AiDrawEnum.fibonacci");
    }
    return {};
}

// operator[] inserts an empty string for a drawing that has no address yet, so even this read can
// change the shared map.
QString introductionUrl(AiDrawEnum value) { return introUrls()[value]; }
void setIntroductionUrl(AiDrawEnum value, const QString& url) { introUrls()[value] = url; }

QString getUrlByName(const QString& name)
{
    for (AiDrawEnum v : aiDrawValues())
        if (displayName(v) == name)
            return introductionUrl(v);
    // An empty result is ambiguous: the name is unknown, or its drawing has no address set.
    return {};
}

// --- chart types, load states, colours ----------------------------------------------------

QString toString(MainChartTypeEnum value)
{
    switch (value) {
    case MainChartTypeEnum::candle: return QStringLiteral("MainChartTypeEnum.candle");
    case MainChartTypeEnum::timeLine: return QStringLiteral("MainChartTypeEnum.timeLine");
    case MainChartTypeEnum::todayTimeLine: return QStringLiteral("MainChartTypeEnum.todayTimeLine");
    }
    return {};
}

QString toString(LoadStatusEnum value)
{
    // Indexed by the enumerator's number, so the order must follow the declaration: waiting is 3
    // and picks "waiting". The index is not checked, so a value outside the enumeration would read
    // past the array.
    static const char* names[] = {"idle", "load", "loading", "waiting", "complete", "end", "fail"};
    return QStringLiteral("LoadStatusEnum.") + QLatin1String(names[int(value)]);
}

const std::array<KLineColorEnum, 8>& kLineColorValues()
{
    static const std::array<KLineColorEnum, 8> v{KLineColorEnum::blue,   KLineColorEnum::purple, KLineColorEnum::cyan,
                                                 KLineColorEnum::orange, KLineColorEnum::yellow, KLineColorEnum::pink,
                                                 KLineColorEnum::red,    KLineColorEnum::green};
    return v;
}

QString toString(KLineColorEnum value)
{
    static const char* names[] = {"blue", "purple", "cyan", "orange", "yellow", "pink", "red", "green"};
    return QStringLiteral("KLineColorEnum.") + QLatin1String(names[int(value)]);
}

quint32 colorArgb(KLineColorEnum value)
{
    // Same order as the KLineColorEnum declaration, alpha in the top byte: cyan is 2 and gives
    // 0xFF6CBDD7. Inserting an enumerator means inserting its colour and its name at the same
    // position.
    static const quint32 colors[] = {0xFF8BA5EB, 0xFF8F7FF8, 0xFF6CBDD7, 0xFFFF8747,
                                     0xFFE4CD33, 0xFFF67EE9, 0xFFFD8081, 0xFF80C4A0};
    return colors[int(value)];
}

} // namespace candlegraph
