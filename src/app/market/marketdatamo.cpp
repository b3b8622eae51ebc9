/*
 * Converts the symbol list and its nested records between JSON and structs. Two ways of reading
 * meet here: a symbol falls back to defaults key by key, while the exchange, type and list records
 * use strict readers that throw on a key of the wrong kind. MarketDataMo::fromJson starts the
 * reading and catches nothing, so one throw in a nested record abandons the whole list. Writing
 * goes the other way, with each parent collecting the maps its children build.
 */
#include "app/market/marketdatamo.h"

#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"

#include <limits>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::stringOf;

namespace app {

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

MarketCategoryMo MarketCategoryMo::fromJson(const ordered_json& j)
{
    MarketCategoryMo m;
    if (!j.is_object())
        return m;
    m.cn = stringOf(j, "cn").value_or(QString());
    m.code = stringOf(j, "code").value_or(QString());
    m.currency = stringOf(j, "currency").value_or(QString());
    // A symbol without usable decimals gets 2, the same as the member's default, not 0.
    m.decimal = corekit::jsonfield::lenientInt32(corekit::jsonfield::member(j, "decimal")).value_or(2);
    m.exchange = stringOf(j, "exchange").value_or(QString());
    m.isTrade = corekit::jsonfield::lenientInt32(corekit::jsonfield::member(j, "is_trade")).value_or(0);
    m.ntype = stringOf(j, "ntype").value_or(QString());
    if (const ordered_json& sub = jf::memberOrNull(j, "subclass"); sub.is_array()) {
        for (const ordered_json& e : sub) {
            // Unsigned goes first because is_number_integer is true for unsigned values too. Read
            // as signed, 18446744073709551615 would become -1 and pass the range check below.
            if (e.is_number_unsigned()) {
                // An element outside the int range is dropped, not clamped: [1, 3000000000, 2]
                // gives 1 and 2.
                if (e.get<quint64>() <= quint64(std::numeric_limits<int>::max()))
                    m.subclass << int(e.get<quint64>());
            } else if (e.is_number_integer()) {
                const qint64 v = e.get<qint64>();
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    m.subclass << int(v);
            }
        }
    }
    m.effect = corekit::jsonfield::lenientInt32(corekit::jsonfield::member(j, "effect")).value_or(0);
    m.isA = boolOf(j, "isA").value_or(false);
    m.DN = stringOf(j, "DN").value_or(QString());
    return m;
}

ordered_json MarketCategoryMo::toJson() const
{
    // Starting from an array makes an empty subclass come out as [] and not as null.
    ordered_json sub = ordered_json::array();
    for (int s : subclass)
        sub.push_back(s);
    return {{"cn", corekit::toStd(cn)},
            {"code", corekit::toStd(code)},
            {"currency", corekit::toStd(currency)},
            {"decimal", decimal},
            {"exchange", corekit::toStd(exchange)},
            {"is_trade", isTrade},
            {"ntype", corekit::toStd(ntype)},
            {"subclass", std::move(sub)},
            {"effect", effect},
            {"isA", isA},
            {"DN", corekit::toStd(DN)}};
}

QString MarketCategoryMo::displayCodeOf(const QString& dn, const QString& code)
{
    // A blank DN gives the code. Otherwise only a DN of exactly two parts counts: "AB.X" gives
    // "AB", while "AB" and "A.B.C" give the code.
    if (dn.trimmed().isEmpty())
        return code;
    const QStringList parts = dn.split(QLatin1Char('.'));
    return parts.size() == 2 ? parts.first() : code;
}

MarketExchangeMo MarketExchangeMo::fromJson(const ordered_json& j)
{
    return {jf::strictText(j, "cn"), jf::strictText(j, "name")};
}

ordered_json MarketExchangeMo::toJson() const { return {{"cn", jsonOf(cn)}, {"name", jsonOf(name)}}; }

MarketTypeChildMo MarketTypeChildMo::fromJson(const ordered_json& j)
{
    MarketTypeChildMo m;
    m.exchange = jf::requiredTextList(j, "exchange");
    m.icon = jf::strictText(j, "icon");
    m.showname = jf::strictText(j, "showname");
    return m;
}

ordered_json MarketTypeChildMo::toJson() const
{
    return {{"exchange", jsonOf(exchange)}, {"icon", jsonOf(icon)}, {"showname", jsonOf(showname)}};
}

MarketTypeMo MarketTypeMo::fromJson(const ordered_json& j)
{
    MarketTypeMo m;
    m.list = jf::strictRecordsOf<MarketTypeChildMo>(j, "list");
    m.name = jf::strictText(j, "name");
    m.recommand = jf::requiredTextList(j, "recommand");
    // A missing recommendStockList becomes an empty list, whereas list above stays unset, so its
    // callers can tell missing from empty.
    m.recommendStockList = jf::strictRecordsOf<MarketCategoryMo>(j, "recommendStockList")
                               .value_or(QList<MarketCategoryMo>());
    return m;
}

ordered_json MarketTypeMo::toJson() const
{
    return {{"list", jsonOfRecords(list)},
            {"name", jsonOf(name)},
            {"recommand", jsonOf(recommand)},
            {"recommendStockList", jsonOfRecords(recommendStockList)}};
}

MarketDataMo MarketDataMo::fromJson(const ordered_json& j)
{
    // Called for its check alone: a value that is not an object is refused before any key is
    // looked up.
    jf::objectValue(j, "symbol list");
    MarketDataMo m;
    m.allExchange = jf::strictRecordsOf<MarketExchangeMo>(j, "all_exchange");
    m.allStock = jf::strictRecordsOf<MarketCategoryMo>(j, "all_stock");
    m.allType = jf::strictRecordsOf<MarketTypeMo>(j, "all_type");
    m.version = jf::strictText(j, "version");
    return m;
}

ordered_json MarketDataMo::toJson() const
{
    // A list that is not set gets no key, so it does not turn into an empty list when read again.
    // The version key is written either way.
    ordered_json j = ordered_json::object();
    if (allExchange)
        j["all_exchange"] = jsonOfRecords(*allExchange);
    if (allStock)
        j["all_stock"] = jsonOfRecords(*allStock);
    if (allType)
        j["all_type"] = jsonOfRecords(*allType);
    j["version"] = jsonOf(version);
    return j;
}

const QStringList& Constant::bombConfigs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList l{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("XAGUSD.GOODS"),
                               QStringLiteral("USOIL.GOODS")};
    return l;
}

} // namespace app
