/*
 * Reads the market detail settings from JSON into nested structs and writes them back. Each nested
 * record has its own fromJson, mostly built on readers that throw on a wrong kind, and
 * MarketDetailConfigMo::fromJson decides how far such a throw travels. The keys it reads first let
 * it out to the caller; the later sections run inside guarded(), so a bad one costs at most
 * itself. Writing composes the same records, each through its own toJson.
 */
#include "app/market/marketdetailconfigmo.h"

#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"

using corekit::jsonfield::intOf;

namespace app {

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

namespace {

// Errors inside the market detail never fail the document: a console line names the key.
void printDetailError(const char* key, const std::exception& e)
{
    corekit::LogUtil::e(QStringLiteral("MarketDetailConfigMo %1: %2").arg(QLatin1String(key), QString::fromUtf8(e.what())),
                        QStringLiteral("AppConfig"));
}

// Runs the reader of one section and turns its exception into a log line, so the sections after it
// are still read. Nothing is rolled back: what fn stored before the throw stays.
template <class Fn>
void guarded(const char* key, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        printDetailError(key, e);
    }
}

} // namespace

MarketQihuoAdvMo MarketQihuoAdvMo::fromJson(const ordered_json& j)
{
    // The values are matched by position, and all three have the same type, so two swapped here
    // would still compile.
    return {jf::strictText(j, "icon"), jf::strictText(j, "msg"), jf::strictText(j, "url")};
}
ordered_json MarketQihuoAdvMo::toJson() const
{
    return {{"icon", jsonOf(icon)}, {"msg", jsonOf(msg)}, {"url", jsonOf(url)}};
}

MarketQihuoTabMo MarketQihuoTabMo::fromJson(const ordered_json& j) { return {jf::strictText(j, "name"), jf::strictText(j, "url")}; }
ordered_json MarketQihuoTabMo::toJson() const { return {{"name", jsonOf(name)}, {"url", jsonOf(url)}}; }

MarketQihuoConfigMo MarketQihuoConfigMo::fromJson(const ordered_json& j)
{
    return {corekit::jsonfield::strictRecordOf<MarketQihuoAdvMo>(j, "adv"), corekit::jsonfield::strictRecordOf<MarketQihuoTabMo>(j, "tab")};
}
ordered_json MarketQihuoConfigMo::toJson() const { return {{"adv", jsonOfRecord(adv)}, {"tab", jsonOfRecord(tab)}}; }

MarketQihuoMo MarketQihuoMo::fromJson(const ordered_json& j)
{
    return {jf::strictText(j, "name"), corekit::jsonfield::strictRecordOf<MarketQihuoConfigMo>(j, "config")};
}
ordered_json MarketQihuoMo::toJson() const { return {{"name", jsonOf(name)}, {"config", jsonOfRecord(config)}}; }

ImgUrlItemMo ImgUrlItemMo::fromJson(const ordered_json& j)
{
    // A missing text becomes an empty string, so the two cannot be told apart after reading.
    return {jf::strictText(j, "light").value_or(QString()), jf::strictText(j, "dark").value_or(QString())};
}
ordered_json ImgUrlItemMo::toJson() const { return {{"light", jsonOf(light)}, {"dark", jsonOf(dark)}}; }

ImgUrlMo ImgUrlMo::fromJson(const ordered_json& j)
{
    return {corekit::jsonfield::presentRecordOf<ImgUrlItemMo>(j, "android"), corekit::jsonfield::presentRecordOf<ImgUrlItemMo>(j, "ios")};
}
ordered_json ImgUrlMo::toJson() const
{
    // A platform that is not set gets no key, unlike the unset texts of the records above, whose
    // keys are still written. Starting from an object gives {} and not null when neither is set.
    ordered_json j = ordered_json::object();
    putWhenSet(j, "android", android);
    putWhenSet(j, "ios", ios);
    return j;
}

MoneyBombMo MoneyBombMo::fromJson(const ordered_json& j) { return {corekit::jsonfield::presentRecordOf<ImgUrlMo>(j, "img_url")}; }
ordered_json MoneyBombMo::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "img_url", imgUrl);
    return j;
}

ChartIndicatorMo ChartIndicatorMo::fromJson(const ordered_json& j)
{
    return {jf::strictText(j, "location").value_or(QString()), jf::strictText(j, "type").value_or(QString()),
            jf::strictText(j, "name").value_or(QString()), jf::strictText(j, "url").value_or(QString())};
}
ordered_json ChartIndicatorMo::toJson() const
{
    return {{"location", jsonOf(location)}, {"type", jsonOf(type)}, {"name", jsonOf(name)}, {"url", jsonOf(url)}};
}

VipIndicatorMo VipIndicatorMo::fromJson(const ordered_json& j)
{
    VipIndicatorMo m;
    // requiredTextList refuses a missing key, so the presence test comes first: without the key
    // the member keeps its default, and a wrong kind still throws.
    if (jf::member(j, "enable_varieties_exchanges"))
        m.enableVarietiesExchanges = jf::requiredTextList(j, "enable_varieties_exchanges");
    if (jf::member(j, "disable_varieties"))
        m.disableVarieties = jf::requiredTextList(j, "disable_varieties");
    return m;
}
ordered_json VipIndicatorMo::toJson() const
{
    return {{"enable_varieties_exchanges", jsonOf(enableVarietiesExchanges)},
            {"disable_varieties", jsonOf(disableVarieties)}};
}

WhaleTrackingMo WhaleTrackingMo::fromJson(const ordered_json& j)
{
    WhaleTrackingMo m;
    // The limit counts only beside its list.
    if (jf::member(j, "enable_varieties")) {
        m.enableVarieties = jf::requiredTextList(j, "enable_varieties");
        // A list without a limit gets 50.
        m.limit = jf::truncatedInt(j, "limit").value_or(50);
    }
    return m;
}
ordered_json WhaleTrackingMo::toJson() const
{
    // The list key is written even when the list is empty; without it fromJson would ignore the
    // limit.
    return {{"enable_varieties", jsonOf(enableVarieties)}, {"limit", limit}};
}

StockFuturesMo StockFuturesMo::fromJson(const ordered_json& j)
{
    StockFuturesMo m;
    // A missing key keeps the member's default, while a key that yields no text sets an empty
    // string.
    if (jf::member(j, "stock"))
        m.stock = jf::strictText(j, "stock").value_or(QString());
    if (jf::member(j, "futures"))
        m.futures = jf::strictText(j, "futures").value_or(QString());
    return m;
}
ordered_json StockFuturesMo::toJson() const { return {{"stock", jsonOf(stock)}, {"futures", jsonOf(futures)}}; }

FuturesStockDifMo FuturesStockDifMo::fromJson(const ordered_json& j)
{
    FuturesStockDifMo m;
    if (jf::member(j, "enable_varieties")) {
        // strictRecordsOf returns an optional, and dereferencing an empty one is undefined, so
        // anything but an array is refused before the dereference below.
        if (const ordered_json& v = jf::memberOrNull(j, "enable_varieties"); !v.is_array())
            jf::wrongKind("enable_varieties", "an array of objects", v);
        m.enableVarieties = *jf::strictRecordsOf<StockFuturesMo>(j, "enable_varieties");
    }
    m.imgUrl = corekit::jsonfield::presentRecordOf<ImgUrlMo>(j, "img_url");
    m.imgUrlHor = corekit::jsonfield::presentRecordOf<ImgUrlMo>(j, "img_url_hor");
    return m;
}
ordered_json FuturesStockDifMo::toJson() const
{
    // nlohmann reads a braced list of pairs that each start with a string as an object, so this is
    // a map with one key and not a nested array.
    ordered_json j = {{"enable_varieties", jsonOfRecords(enableVarieties)}};
    putWhenSet(j, "img_url", imgUrl);
    putWhenSet(j, "img_url_hor", imgUrlHor);
    return j;
}

DingpanMiniMo DingpanMiniMo::fromJson(const ordered_json& j)
{
    return {jf::strictText(j, "code"), jf::strictText(j, "url"), jf::strictText(j, "name"), jf::strictText(j, "img"),
            jf::strictText(j, "corner")};
}
ordered_json DingpanMiniMo::toJson() const
{
    return {{"code", jsonOf(code)}, {"url", jsonOf(url)}, {"name", jsonOf(name)},
            {"img", jsonOf(img)}, {"corner", jsonOf(corner)}};
}

OrderbookMo OrderbookMo::fromJson(const ordered_json& j)
{
    OrderbookMo m;
    if (jf::member(j, "exist"))
        m.exist = jf::requiredTextList(j, "exist");
    return m;
}
ordered_json OrderbookMo::toJson() const { return {{"exist", jsonOf(exist)}}; }

MarketHeaderExpandConfigMo MarketHeaderExpandConfigMo::fromJson(const ordered_json& j)
{
    // Unlike the lists read with requiredTextList, a missing one is no error here and reads as
    // empty.
    return {jf::strictTextList(j, "enable_varieties").value_or(QStringList())};
}
ordered_json MarketHeaderExpandConfigMo::toJson() const { return {{"enable_varieties", jsonOf(enableVarieties)}}; }

MenuConfigMo MenuConfigMo::fromJson(const ordered_json& j)
{
    MenuConfigMo m;
    m.name = corekit::jsonfield::textForm(jf::memberOrNull(j, "name"));
    // An integer is read directly. Any other value except null goes through its text, which must
    // be a whole base 10 number: "1" gives 1 and "yes" gives 0. A null or missing key keeps the
    // member's default.
    const ordered_json& hide = jf::memberOrNull(j, "hide");
    if (hide.is_number_integer()) {
        m.hide = intOf(j, "hide").value_or(0);
    } else if (!hide.is_null()) {
        bool ok = false;
        const qint64 v = corekit::jsonfield::textForm(hide).toLongLong(&ok, 10);
        m.hide = ok ? v : 0;
    }
    return m;
}
ordered_json MenuConfigMo::toJson() const { return {{"name", jsonOf(name)}, {"hide", hide}}; }

MarketDetailConfigMo MarketDetailConfigMo::fromJson(const ordered_json& j)
{
    MarketDetailConfigMo m;
    // Errors in these four are the caller's: the whole market detail is then absent.
    m.qihuo = jf::strictRecordsOf<MarketQihuoMo>(j, "qihuo").value_or(QList<MarketQihuoMo>());
    m.moneyBomb = corekit::jsonfield::presentRecordOf<MoneyBombMo>(j, "money_bomb");
    m.mainChartIndicators = jf::strictRecordsOf<ChartIndicatorMo>(j, "main_chart_indicators")
                                .value_or(QList<ChartIndicatorMo>());
    // vipIndicator is a plain record, so without the key it keeps its defaults and is still
    // written by toJson.
    if (auto vip = corekit::jsonfield::strictRecordOf<VipIndicatorMo>(j, "vip_indicator"))
        m.vipIndicator = *vip;

    guarded("expand_configs", [&] { m.expandConfigs = corekit::jsonfield::strictRecordOf<MarketHeaderExpandConfigMo>(j, "expand_configs"); });
    guarded("whale_tracking", [&] {
        if (auto w = corekit::jsonfield::strictRecordOf<WhaleTrackingMo>(j, "whale_tracking"))
            m.whaleTracking = *w;
    });
    guarded("futures_stock_dif", [&] {
        // The assignment happens after the whole record was read, so a bad img_url_hor also costs
        // the varieties read before it, and the section keeps its defaults.
        if (auto f = corekit::jsonfield::strictRecordOf<FuturesStockDifMo>(j, "futures_stock_dif"))
            m.futuresStockDif = *f;
    });
    guarded("dingpan_minipm", [&] {
        const ordered_json& v = jf::memberOrNull(j, "dingpan_minipm");
        // This leaves the lambda only; reading goes on with the next section.
        if (v.is_null())
            return;
        // The kind has to be tested before the loop, because iterating a nlohmann value that is
        // not an array need not fail: an object yields its values, and a single number or string
        // yields itself once.
        if (!v.is_array())
            jf::wrongKind("dingpan_minipm", "an array of objects", v);
        // Entries read before a bad one are kept.
        for (const ordered_json& e : v)
            m.dingpanMinipm << DingpanMiniMo::fromJson(jf::objectValue(e, "dingpan_minipm"));
    });
    guarded("orderbook", [&] { m.orderbook = corekit::jsonfield::strictRecordOf<OrderbookMo>(j, "orderbook"); });
    guarded("capital_flow_direction", [&] {
        const ordered_json& v = jf::memberOrNull(j, "capital_flow_direction");
        // The content is kept as raw JSON; its being an object is all that is checked.
        if (!v.is_null())
            m.capitalFlowDirection = jf::objectValue(v, "capital_flow_direction");
    });
    guarded("menu_configs", [&] {
        const ordered_json& v = jf::memberOrNull(j, "menu_configs");
        if (v.is_null())
            return;
        if (!v.is_array())
            jf::wrongKind("menu_configs", "an array of objects", v);
        // Entries collect in a local list that is moved in at the end, so a bad entry leaves
        // menuConfigs untouched. With a bad third entry nothing is kept here, while dingpanMinipm
        // above would keep two.
        QList<MenuConfigMo> list;
        for (const ordered_json& e : v)
            list << MenuConfigMo::fromJson(jf::objectValue(e, "menu_configs"));
        m.menuConfigs = std::move(list);
    });
    // A value that is not an array is passed over without a log line, and elements of any kind are
    // taken in their text form.
    if (const ordered_json& v = jf::memberOrNull(j, "pivoting_point"); v.is_array())
        for (const ordered_json& e : v)
            m.pivotingPoint << corekit::jsonfield::textForm(e);
    return m;
}

ordered_json MarketDetailConfigMo::toJson() const
{
    // ordered_json keeps keys in the order they are inserted, so moving a statement here moves its
    // key in the output.
    ordered_json j = {{"qihuo", jsonOfRecords(qihuo)}};
    putWhenSet(j, "money_bomb", moneyBomb);
    j["main_chart_indicators"] = jsonOfRecords(mainChartIndicators);
    j["vip_indicator"] = vipIndicator.toJson();
    j["expand_configs"] = jsonOfRecord(expandConfigs);
    j["whale_tracking"] = whaleTracking.toJson();
    j["futures_stock_dif"] = futuresStockDif.toJson();
    j["dingpan_minipm"] = jsonOfRecords(dingpanMinipm);
    j["orderbook"] = jsonOfRecord(orderbook);
    // An unset value is written as null, which fromJson reads as unset again.
    j["capital_flow_direction"] = capitalFlowDirection.value_or(ordered_json());
    j["menu_configs"] = jsonOfRecords(menuConfigs);
    j["pivoting_point"] = jsonOf(pivotingPoint);
    return j;
}

} // namespace app
