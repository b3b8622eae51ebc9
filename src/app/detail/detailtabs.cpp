/*
 * Gives market tabs their text forms and their hash. The type's name is the base for the prefixed
 * text, which toString() in turn puts beside the title.
 */
#include "app/detail/detailtabs.h"

#include <QHash>

namespace app::detail {

QString marketTabTypeName(MarketTabType t)
{
    // There is no default case, so a compiler can warn when a new enumerator lacks a name; a value
    // outside the enum yields an empty string.
    switch (t) {
    case MarketTabType::chart: return QStringLiteral("chart");
    case MarketTabType::flash: return QStringLiteral("flash");
    case MarketTabType::news: return QStringLiteral("news");
    case MarketTabType::pro: return QStringLiteral("pro");
    case MarketTabType::post: return QStringLiteral("post");
    case MarketTabType::pivot: return QStringLiteral("pivot");
    case MarketTabType::fluctuation: return QStringLiteral("fluctuation");
    case MarketTabType::capitalFlow: return QStringLiteral("capitalFlow");
    case MarketTabType::dingpan: return QStringLiteral("dingpan");
    case MarketTabType::data: return QStringLiteral("data");
    case MarketTabType::contract: return QStringLiteral("contract");
    case MarketTabType::futures: return QStringLiteral("futures");
    }
    return {};
}

QString marketTabTypeText(MarketTabType t) { return QStringLiteral("MarketTabType.") + marketTabTypeName(t); }

// Uses just the two fields operator== compares, so equal tabs hash alike even when their clickUrl
// or extraData differ.
std::size_t MarketTabMo::hash() const { return std::size_t(::qHash(title)) ^ std::size_t(::qHash(int(type))); }

QString MarketTabMo::toString() const
{
    return QStringLiteral("MarketTabMo(title: ") + title + QStringLiteral(", type: ") + marketTabTypeText(type) + QLatin1Char(')');
}

} // namespace app::detail
