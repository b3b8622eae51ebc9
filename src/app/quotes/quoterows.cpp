/*
 * Makes quote rows and converts them between store symbols, settings-store JSON, server JSON and
 * hot-stock items. The readers check the shape of each entry, drop those without a full code and
 * end in makeRow, so one bad entry does not cost the rest of a list. The server copy carries no
 * display code, which is why readServer and readHotItem look it up in the symbol store.
 */
#include "app/quotes/quoterows.h"

#include "app/market/marketdatamo.h"
#include "app/market/symbolutil.h"
#include "corekit/jsonfields.h"

#include <cmath>

namespace app {

namespace jf = corekit::jsonfield;

MineChooseRef makeRow(MineChooseFields f) { return std::make_shared<MineChooseMo>(std::move(f)); }

// Rebuilds the row from its five descriptive fields, so source and copy are separate objects and a
// quote applied to one does not show in the other.
MineChooseRef copyRow(const MineChooseMo& row)
{
    return makeRow({row.name(), row.code(), row.codeWithEx(), row.dn(), row.d()});
}

MineChooseRef rowOf(const MarketCategoryMo& symbol)
{
    return makeRow({symbol.cn, symbol.code, symbol.fullCode(), symbol.DN, symbol.decimal});
}

QString exchangeOf(const QString& fullCode)
{
    const qsizetype dot = fullCode.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // The second part only: "A.B.C" gives "B".
    const qsizetype next = fullCode.indexOf(QLatin1Char('.'), dot + 1);
    // Length -1 takes the rest: "ABC.X" gives "X". For "A.B.C" the dots are at 1 and 3, so one
    // character is taken from index 2.
    return fullCode.mid(dot + 1, next < 0 ? -1 : next - dot - 1);
}

QString codeOf(const QString& fullCode)
{
    const qsizetype dot = fullCode.indexOf(QLatin1Char('.'));
    // Without a dot the whole text is the code, whereas exchangeOf returns an empty text.
    return dot < 0 ? fullCode : fullCode.left(dot);
}

namespace quoterows {

int decimalsOf(const ordered_json& v)
{
    // Clamped before narrowing to int, so 5000000000 gives 1000 and not a wrapped value. Unsigned
    // numbers are read as such because the largest do not fit a signed 64-bit integer.
    if (v.is_number_integer())
        return v.is_number_unsigned() ? int(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1000)) : int(std::clamp<std::int64_t>(v.get<std::int64_t>(), -1000, 1000));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // NaN and infinity have no integer part to convert, so they take the default. Finite
        // values are cut towards zero: 2.9 gives 2.
        if (!std::isfinite(d))
            return 2;
        return int(std::clamp(std::trunc(d), -1000.0, 1000.0));
    }
    return 2;
}

QString kindOf(const std::optional<ordered_json>& v)
{
    if (!v || v->is_null())
        return QStringLiteral("Null");
    if (v->is_boolean())
        return QStringLiteral("bool");
    // Must come before is_number, which is true for integers as well.
    if (v->is_number_integer())
        return QStringLiteral("int");
    if (v->is_number())
        return QStringLiteral("double");
    if (v->is_string())
        return QStringLiteral("String");
    if (v->is_array())
        return QStringLiteral("List");
    return QStringLiteral("Map");
}

MineChooseList readStored(const ordered_json& list, int limit)
{
    MineChooseList rows;
    if (!list.is_array())
        return rows;
    for (const ordered_json& e : list) {
        // The limit counts accepted rows, not entries: limit 2 on a non-object followed by three
        // good rows yields the first two good ones.
        if (limit >= 0 && rows.size() >= limit)
            break;
        if (!e.is_object())
            continue;
        const QString full = jf::textFormOf(e, "codeWithEx").value_or(QString());
        if (full.isEmpty())
            continue;
        // The key is tested first because operator[] on a const JSON object must not be given a
        // missing key. The null used instead makes decimalsOf return 2.
        rows << makeRow({jf::textFormOf(e, "name").value_or(QString()), jf::textFormOf(e, "code").value_or(QString()), full, jf::textFormOf(e, "dn").value_or(QString()),
                         decimalsOf(e.contains("d") ? e["d"] : ordered_json())});
    }
    return rows;
}

ordered_json writeStored(const MineChooseList& rows)
{
    ordered_json out = ordered_json::array();
    for (const MineChooseRef& r : rows) {
        ordered_json e = ordered_json::object();
        e["name"] = corekit::toStd(r->name());
        e["code"] = corekit::toStd(r->code());
        e["codeWithEx"] = corekit::toStd(r->codeWithEx());
        e["d"] = r->d();
        e["dn"] = corekit::toStd(r->dn());
        out.push_back(std::move(e));
    }
    return out;
}

ordered_json writeServer(const MineChooseList& rows)
{
    ordered_json out = ordered_json::array();
    for (const MineChooseRef& r : rows) {
        const QString full = r->codeWithEx();
        const qsizetype dot = full.indexOf(QLatin1Char('.'));
        ordered_json e = ordered_json::object();
        e["name"] = corekit::toStd(r->name());
        e["code"] = corekit::toStd(r->code());
        // Everything after the first dot, so "A.B.C" sends "B.C", where exchangeOf would give "B".
        e["exchangeCode"] = corekit::toStd(dot < 0 ? QString() : full.mid(dot + 1));
        e["d"] = r->d();
        e["cur"] = "";
        e["t"] = 0;
        e["codeWithEX"] = corekit::toStd(full);
        out.push_back(std::move(e));
    }
    return out;
}

MineChooseList readServer(const ordered_json& list)
{
    MineChooseList rows;
    if (!list.is_array())
        return rows;
    for (const ordered_json& e : list) {
        if (!e.is_object())
            continue;
        // The other spelling is used only when this key is absent or null. An empty text here
        // still counts as present, and the row is then dropped.
        const bool hasUpper = e.contains("codeWithEX") && !e["codeWithEX"].is_null();
        const QString full = jf::textFormOf(e, hasUpper ? "codeWithEX" : "codeWithEx").value_or(QString());
        if (full.isEmpty())
            continue;
        const auto symbol = SymbolUtil::symbolUtil().findMarketCategory(full);
        // A symbol the store does not know keeps its row, with an empty display code.
        rows << makeRow({jf::textFormOf(e, "name").value_or(QString()), jf::textFormOf(e, "code").value_or(QString()), full, symbol ? symbol->DN : QString(),
                         decimalsOf(e.contains("d") ? e["d"] : ordered_json())});
    }
    return rows;
}

// The full code is put together from two fields: code "ABC" and exchange "X" give "ABC.X". Callers
// must test the result for null.
MineChooseRef readHotItem(const ordered_json& item)
{
    if (!item.is_object())
        return nullptr;
    const QString code = jf::textFormOf(item, "code").value_or(QString());
    const QString exchange = jf::textFormOf(item, "exchange").value_or(QString());
    if (code.isEmpty() || exchange.isEmpty())
        return nullptr;
    const QString full = code + QLatin1Char('.') + exchange;
    const auto symbol = SymbolUtil::symbolUtil().findMarketCategory(full);
    return makeRow({jf::textFormOf(item, "name").value_or(QString()), code, full, symbol ? symbol->DN : QString(),
                    decimalsOf(item.contains("d") ? item["d"] : ordered_json())});
}

} // namespace quoterows
} // namespace app
