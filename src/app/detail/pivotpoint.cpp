/*
 * Fetches pivot levels for a symbol and period and turns the JSON reply into rows of text.
 * fetchPivotPoint passes the body to readBody, which yields either a record or an error text, and
 * pivotTableOf then makes the rows or passes an error on. The fromJson methods throw on bad
 * values, and readBody is where those exceptions become text. PivotPeriodUtil supplies the
 * periods, their labels and the k_type the request needs.
 */
#include "app/detail/pivotpoint.h"

#include "app/core/net/servicecall.h"
#include "app/market/marketerror.h"
#include "corekit/jsonfields.h"
#include "corekit/netconsole.h"


namespace app::detail {

namespace {

// An absent category is written as JSON null, so its key stays in the output.
ordered_json pivotCategoryJson(const std::optional<PivotCategoryMo>& c) { return c ? c->toJson() : ordered_json(); }

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

} // namespace

// Accepts numbers and numeric text: " 12.5 " gives 12.5, while "abc" or an empty text throws.
// Null, booleans, arrays and objects give no value, which fromJson turns into 0.
std::optional<double> PivotCategoryMo::_parseDouble(const ordered_json& v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            throw corekit::jsonfield::FormatError("not a number: " + v.get<std::string>());
        return d;
    }
    return std::nullopt;
}

PivotCategoryMo PivotCategoryMo::fromJson(const ordered_json& j)
{
    const auto read = [&j](const char* key) {
        auto it = j.find(key);
        return it == j.end() ? 0.0 : _parseDouble(*it).value_or(0.0);
    };
    // Fills the struct by position, so this order must follow the declaration order of the
    // members.
    return {read("r3"), read("r2"), read("r1"), read("p"), read("s1"), read("s2"), read("s3")};
}

ordered_json PivotCategoryMo::toJson() const
{
    return {{"r3", r3}, {"r2", r2}, {"r1", r1}, {"p", p}, {"s1", s1}, {"s2", s2}, {"s3", s3}};
}

PivotDataMo PivotDataMo::fromJson(const ordered_json& j)
{
    PivotDataMo m;
    if (auto it = j.find("code"); it != j.end() && !it->is_null())
        m.code = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromUtf8(corekit::dumpJson(*it));
    m.fibonacci = corekit::jsonfield::strictRecordOf<PivotCategoryMo>(j, "fibonacci");
    m.camarilla = corekit::jsonfield::strictRecordOf<PivotCategoryMo>(j, "camarilla");
    m.classicPivotPoint = corekit::jsonfield::strictRecordOf<PivotCategoryMo>(j, "classic_pivot_point");
    m.woodiePivotPoint = corekit::jsonfield::strictRecordOf<PivotCategoryMo>(j, "woodie_pivot_point");
    if (auto it = j.find("k_type"); it != j.end()) {
        // A fraction or unreadable text leaves kType empty without throwing, unlike a level, where
        // bad text rejects the whole record.
        if (it->is_number_integer())
            m.kType = it->get<qint64>();
        else if (it->is_string()) {
            bool ok = false;
            const qint64 v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
            if (ok)
                m.kType = v;
        }
    }
    return m;
}

ordered_json PivotDataMo::toJson() const
{
    return {{"code", code ? ordered_json(code->toStdString()) : ordered_json()},
            {"fibonacci", pivotCategoryJson(fibonacci)},
            {"camarilla", pivotCategoryJson(camarilla)},
            {"classic_pivot_point", pivotCategoryJson(classicPivotPoint)},
            {"woodie_pivot_point", pivotCategoryJson(woodiePivotPoint)},
            {"k_type", kType ? ordered_json(*kType) : ordered_json()}};
}

// The order here is the button order in the view, which also turns a clicked index back into a
// period through this list.
QList<int> PivotPeriodUtil::getDefaultPeriods() { return {1, 2, 4, 5, 3, 18, 13, 14, 16, 19, 20, 21, 6, 7, 8, 9}; }

QString PivotPeriodUtil::labelOf(int period)
{
    switch (period) {
    case 2: return QStringLiteral("5分钟");
    case 3: return QStringLiteral("30分钟");
    case 4: return QStringLiteral("1小时");
    case 5: return QStringLiteral("日K");
    case 6: return QStringLiteral("周K");
    case 7: return QStringLiteral("月K");
    case 8: return QStringLiteral("季K");
    case 9: return QStringLiteral("年K");
    case 13: return QStringLiteral("10分钟");
    case 14: return QStringLiteral("15分钟");
    case 16: return QStringLiteral("2小时");
    case 18: return QStringLiteral("4小时");
    case 19: return QStringLiteral("6小时");
    case 20: return QStringLiteral("8小时");
    case 21: return QStringLiteral("12小时");
    default: return QStringLiteral("1分钟");
    }
}

// Periods 1 to 9 pass unchanged and unknown ones become 1. Results overlap the inputs, so convert
// just once: 13 gives 19, but 19 put in again would give 23.
int PivotPeriodUtil::kTypeOf(int period)
{
    if (period >= 1 && period <= 9)
        return period;
    switch (period) {
    case 13: return 19;
    case 14: return 20;
    case 16: return 22;
    case 18: return 21;
    case 19: return 23;
    case 20: return 24;
    case 21: return 25;
    default: return 1;
    }
}

PivotPointResponse PivotPointRepository::readBody(const std::optional<ordered_json>& body)
{
    try {
        if (!body)
            return {std::nullopt, QStringLiteral("响应数据格式错误")};
        ordered_json j = *body;
        // The body may be a JSON text that itself holds JSON; one further parse unwraps it.
        if (j.is_string())
            j = corekit::parseJson(QByteArray::fromStdString(j.get<std::string>()));
        if (!j.is_object())
            return {std::nullopt, QStringLiteral("响应数据格式错误")};
        // Once "data" exists it must be an object; a null there is an error and does not fall back
        // to reading the outer object.
        if (auto it = j.find("data"); it != j.end()) {
            if (!it->is_object())
                return {std::nullopt, QStringLiteral("响应数据格式错误")};
            return {PivotDataMo::fromJson(*it), std::nullopt};
        }
        return {PivotDataMo::fromJson(j), std::nullopt};
    } catch (const std::exception& e) {
        return {std::nullopt, QStringLiteral("请求失败: ") + QString::fromUtf8(e.what())};
    }
}

void PivotPointRepository::fetchPivotPoint(const QString& fullCode, int kType, QObject* context,
                                           std::function<void(PivotPointResponse)> done)
{
    ServiceCall::send(
        {ServiceFamily::Pivot, "GET", QStringLiteral("/indicator/pivot/point"),
         {{"code", corekit::toStd(fullCode)}, {"k_type", kType}}},
        context, [done](const ordered_json& body) { done(readBody(std::optional<ordered_json>(body))); },
        [done](const std::exception_ptr& e) {
            // A failed transfer reads as no answer; the console keeps why.
            corekit::NetConsole::write(QStringLiteral("枢轴点请求失败: ") + describeError(e));
            // Going through readBody with no body gives the caller the same format error text as a
            // malformed reply.
            done(readBody(std::nullopt));
        });
}

PivotTable pivotTableOf(const PivotPointResponse& response)
{
    if (response.error)
        return {{}, response.error};
    if (!response.data)
        return {{}, QStringLiteral("未获取到枢轴点数据")};
    const PivotDataMo& d = *response.data;
    // One missing formula rejects the whole table. The row lambda below dereferences all four
    // optionals and relies on this check.
    if (!d.classicPivotPoint || !d.woodiePivotPoint || !d.fibonacci || !d.camarilla)
        return {{}, QStringLiteral("枢轴点数据不完整")};
    // The member pointer picks one level, which is read from the four formulas in the column order
    // of PivotItemMo.
    const auto row = [&d](const char* name, double PivotCategoryMo::*level) {
        return PivotItemMo{QString::fromUtf8(name), twoDecimals((*d.classicPivotPoint).*level),
                           twoDecimals((*d.woodiePivotPoint).*level), twoDecimals((*d.fibonacci).*level),
                           twoDecimals((*d.camarilla).*level)};
    };
    // PivotTableWidget finds the rows to colour by these names, so a renamed first resistance or
    // support must be changed there too.
    return {{row("第三阻力", &PivotCategoryMo::r3), row("第二阻力", &PivotCategoryMo::r2), row("第一阻力", &PivotCategoryMo::r1),
             row("轴心点", &PivotCategoryMo::p), row("第一支撑", &PivotCategoryMo::s1), row("第二支撑", &PivotCategoryMo::s2),
             row("第三支撑", &PivotCategoryMo::s3)},
            std::nullopt};
}

} // namespace app::detail
