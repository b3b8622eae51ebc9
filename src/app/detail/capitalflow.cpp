/*
 * Reads capital-flow values from JSON, writes them back, and turns an amount into the text and
 * colour shown for it. The formatter's functions build on one another: format picks the number and
 * unit, amountText adds the currency, and the header and row texts add the direction. The sign
 * appears only in that direction and in the colour, as format drops it.
 */
#include "app/detail/capitalflow.h"

#include "corekit/jsonfields.h"

#include <cmath>

namespace app::detail {

namespace jf = corekit::jsonfield;

CapitalFlowItemMo CapitalFlowItemMo::fromJson(const ordered_json& j)
{
    CapitalFlowItemMo m;
    // Anything but an object gives an item with the default values rather than an error.
    if (!j.is_object())
        return m;
    m.raw = j;
    m.moneyFlow = jf::numberOrText(j, jf::firstKey(j, {"money_flow", "moneyFlow"})).value_or(0);
    m.mktStatus = jf::strictText(j, jf::firstKey(j, {"mkt_status", "mktStatus"}));
    m.time = jf::lenientInt(jf::member(j, "time"));
    // Milliseconds are taken if sent, otherwise derived from the seconds: 1700000000 becomes
    // 1700000000000. With neither, the result is 0.
    if (const char* key = jf::firstKey(j, {"time_mill", "timeMill"}); jf::present(j, key))
        m.timeMill = jf::lenientInt(jf::member(j, key)).value_or(0);
    else
        m.timeMill = m.time.value_or(0) * 1000;
    return m;
}

ordered_json CapitalFlowItemMo::toJson() const
{
    ordered_json j = {{"money_flow", moneyFlow},
                      {"mkt_status", mktStatus ? ordered_json(mktStatus->toStdString()) : ordered_json()},
                      {"time", time ? ordered_json(*time) : ordered_json()},
                      {"time_mill", timeMill}};
    // The members as received are laid over the typed ones, so they win on the same name and
    // members this type does not know survive the round trip.
    for (auto it = raw.begin(); it != raw.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

CapitalFlowFormatter::Amount CapitalFlowFormatter::format(double value)
{
    // The magnitude picks the unit: -123456789 gives "1.23" with 亿, 12345 gives "1.23" with 万, and
    // 500 gives "500" with no unit.
    const double m = value == 0 ? 0 : std::fabs(value);
    if (m >= 100000000)
        return {QString::number(m / 100000000, 'f', 2), QStringLiteral("亿")};
    if (m >= 10000)
        return {QString::number(m / 10000, 'f', 2), QStringLiteral("万")};
    return {QString::number(m, 'f', 0), QString()};
}

QString CapitalFlowFormatter::amountText(double value)
{
    const Amount a = format(value);
    // The space before the currency appears only when there is no unit in between.
    return a.unit.isEmpty() ? a.number + QStringLiteral(" 美元") : a.number + a.unit + QStringLiteral("美元");
}

QString CapitalFlowFormatter::headerText(double value)
{
    // Zero falls on the outflow side, the same choice as in rowText and colourOf, so text and
    // colour agree.
    return (value > 0 ? QStringLiteral("当日流入 ") : QStringLiteral("当日流出 ")) + amountText(value);
}

QString CapitalFlowFormatter::rowText(double value)
{
    return (value > 0 ? QStringLiteral("当日主力资金流入 ") : QStringLiteral("当日主力资金流出 ")) + amountText(value);
}

QColor CapitalFlowFormatter::colourOf(double value) { return QColor::fromRgba(value > 0 ? kInflow : kOutflow); }

} // namespace app::detail
