#include "app/detail/capitalflow.h"

#include <cmath>

namespace app::detail {

namespace {

const ordered_json* capitalFlowFirst(const ordered_json& j, const char* a, const char* b)
{
    if (auto it = j.find(a); it != j.end())
        return &*it;
    if (auto it = j.find(b); it != j.end())
        return &*it;
    return nullptr;
}

} // namespace

CapitalFlowItemMo CapitalFlowItemMo::fromJson(const ordered_json& j)
{
    CapitalFlowItemMo m;
    if (!j.is_object())
        return m;
    m.raw = j;
    if (const ordered_json* v = capitalFlowFirst(j, "money_flow", "moneyFlow")) {
        if (v->is_number())
            m.moneyFlow = v->get<double>();
        else {
            bool ok = false;
            const QString text = v->is_string() ? QString::fromStdString(v->get<std::string>())
                                                : QString::fromUtf8(corekit::dumpJson(*v));
            const double d = text.trimmed().toDouble(&ok);
            m.moneyFlow = ok ? d : 0;
        }
    }
    if (const ordered_json* v = capitalFlowFirst(j, "mkt_status", "mktStatus"); v && !v->is_null()) {
        if (!v->is_string())
            throw std::runtime_error("mkt_status: not a text");
        m.mktStatus = QString::fromStdString(v->get<std::string>());
    }
    if (auto it = j.find("time"); it != j.end() && it->is_number())
        m.time = qint64(it->get<double>());
    if (const ordered_json* v = capitalFlowFirst(j, "time_mill", "timeMill"))
        m.timeMill = v->is_number() ? qint64(v->get<double>()) : 0;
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
    for (auto it = raw.begin(); it != raw.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

CapitalFlowFormatter::Amount CapitalFlowFormatter::format(double value)
{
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
    return a.unit.isEmpty() ? a.number + QStringLiteral(" 美元") : a.number + a.unit + QStringLiteral("美元");
}

QString CapitalFlowFormatter::headerText(double value)
{
    return (value > 0 ? QStringLiteral("当日流入 ") : QStringLiteral("当日流出 ")) + amountText(value);
}

QString CapitalFlowFormatter::rowText(double value)
{
    return (value > 0 ? QStringLiteral("当日主力资金流入 ") : QStringLiteral("当日主力资金流出 ")) + amountText(value);
}

QColor CapitalFlowFormatter::colourOf(double value) { return QColor::fromRgba(value > 0 ? kInflow : kOutflow); }

} // namespace app::detail
