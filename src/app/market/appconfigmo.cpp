/*
 * Reads the service's configuration JSON into records of optional fields and writes them back.
 * AppConfigMo::fromJson takes the top-level keys itself and hands nested objects to the fromJson
 * of the smaller records, while toJson walks the same keys the other way. Errors take two routes:
 * those raised inside the two nested configuration objects are caught and logged, the others leave
 * fromJson as exceptions. Since fromJson also accepts an object that has none of the keys,
 * isDocument is the separate test for whether an object is a configuration.
 */
#include "app/market/appconfigmo.h"

#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"

namespace app {

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

namespace {

// Logs a nested record that AppConfigMo::fromJson gave up on. Both texts go to a single arg()
// call, which fills the markers in one pass, so a "%1" inside the exception text is left as it
// stands.
void printRefusedRecord(const char* record, const std::exception& e)
{
    corekit::LogUtil::e(QStringLiteral("%1: %2").arg(QLatin1String(record), QString::fromUtf8(e.what())),
                        QStringLiteral("AppConfig"));
}

} // namespace

ReferNavMo ReferNavMo::fromJson(const ordered_json& j)
{
    // The values fill the members by position, so their order must follow the declaration.
    // Swapping the first two would still compile, as both are optional texts.
    return {jf::strictText(j, "display_type"), jf::strictText(j, "name"), jf::truncatedInt(j, "id"),
            jf::truncatedInt(j, "category_id")};
}
ordered_json ReferNavMo::toJson() const
{
    return {{"display_type", jsonOf(displayType)}, {"name", jsonOf(name)}, {"id", jsonOf(id)},
            {"category_id", jsonOf(categoryId)}};
}

FlashMenuMo FlashMenuMo::fromJson(const ordered_json& j)
{
    FlashMenuMo m;
    m.img = jf::strictText(j, "img");
    m.springImg = jf::strictText(j, "springImg");
    // The wire names mix camel case and underscores, as in "springImg" beside "lottieUrl_spring".
    // toJson repeats these spellings; changing one side alone would lose the field on a round
    // trip.
    m.lottieUrlSpring = jf::strictText(j, "lottieUrl_spring");
    m.minVersionIos = jf::strictText(j, "minVersion_ios");
    m.name = jf::strictText(j, "name");
    m.type = jf::strictText(j, "type");
    m.lottieUrl = jf::strictText(j, "lottieUrl");
    m.url = jf::strictText(j, "url");
    m.minVersionAndroid = jf::strictText(j, "minVersion_android");
    m.id = jf::truncatedInt(j, "id");
    m.checkHidden = jf::truncatedInt(j, "checkHidden");
    return m;
}
ordered_json FlashMenuMo::toJson() const
{
    return {{"img", jsonOf(img)},
            {"springImg", jsonOf(springImg)},
            {"lottieUrl_spring", jsonOf(lottieUrlSpring)},
            {"minVersion_ios", jsonOf(minVersionIos)},
            {"name", jsonOf(name)},
            {"type", jsonOf(type)},
            {"lottieUrl", jsonOf(lottieUrl)},
            {"url", jsonOf(url)},
            {"minVersion_android", jsonOf(minVersionAndroid)},
            {"id", jsonOf(id)},
            {"checkHidden", jsonOf(checkHidden)}};
}

StockShortNameMo StockShortNameMo::fromJson(const ordered_json& j)
{
    return {jf::strictText(j, "name"), jf::strictText(j, "shortName")};
}
ordered_json StockShortNameMo::toJson() const { return {{"name", jsonOf(name)}, {"shortName", jsonOf(shortName)}}; }
// An absent field prints as null, which looks the same as a field holding the text "null".
QString StockShortNameMo::toString() const
{
    return QStringLiteral("StockShortNameMo{name: %1, shortName: %2}")
        .arg(name.value_or(QStringLiteral("null")), shortName.value_or(QStringLiteral("null")));
}

WXServiceMo WXServiceMo::fromJson(const ordered_json& j) { return {jf::strictText(j, "vip_url"), jf::strictText(j, "non_vip_url")}; }
ordered_json WXServiceMo::toJson() const { return {{"vip_url", jsonOf(vipUrl)}, {"non_vip_url", jsonOf(nonVipUrl)}}; }

AppConfigMo AppConfigMo::fromJson(const ordered_json& j)
{
    // The result is not used; the call stands first so that a failed check ends the parse before a
    // key is looked up.
    jf::objectValue(j, "app configuration");
    AppConfigMo m;
    m.referNav = jf::strictRecordsOf<ReferNavMo>(j, "refer_nav");
    m.flashMenu = jf::strictRecordsOf<FlashMenuMo>(j, "flash_menu");
    m.flashMarketDefault = jf::strictTextList(j, "flashMarketDefault");
    // A null table leaves the field unset, whereas an empty array gives a list that is present and
    // empty.
    if (const ordered_json& table = jf::memberOrNull(j, "flashMarketNameTable"); !table.is_null()) {
        if (!table.is_array())
            jf::wrongKind("flashMarketNameTable", "an array", table);
        QList<StockShortNameMo> list;
        // Only the kind of an element is forgiven: [5, {"name":"A","shortName":"B"}] yields one
        // entry, but an exception from a field inside an object element ends the whole parse.
        for (const ordered_json& e : table)
            if (e.is_object()) // other elements are skipped
                list << StockShortNameMo::fromJson(e);
        m.flashMarketNameTable = std::move(list);
    }
    m.commentPlacehoder = jf::strictText(j, "commentPlacehoder");
    m.WXServiceUrl = jf::strictText(j, "WXServiceUrl");
    // A value that is not an object is passed over without a log line, unlike
    // flashMarketNameTable, where it goes to wrongKind.
    if (const ordered_json& detail = jf::memberOrNull(j, "market_detail_config"); detail.is_object()) {
        try {
            // The assignment happens only once fromJson has returned, so an exception leaves the
            // optional empty.
            m.marketDetailConfig = MarketDetailConfigMo::fromJson(detail);
        } catch (const std::exception& e) {
            printRefusedRecord("MarketDetailConfigMo", e);
        }
    }
    // This record has its own try block, so a refused market detail record does not cost the
    // service record.
    if (const ordered_json& wx = jf::memberOrNull(j, "vip_WXService_config"); wx.is_object()) {
        try {
            m.vipWXServiceConfig = WXServiceMo::fromJson(wx);
        } catch (const std::exception& e) {
            printRefusedRecord("WXServiceMo", e);
        }
    }
    return m;
}

bool AppConfigMo::isDocument(const ordered_json& j)
{
    if (!j.is_object())
        return false;
    // These are the keys fromJson reads, and a new key belongs in both places. Only presence
    // counts, not kind: {"refer_nav":[]} passes, while {"refer_nav":null} and {"code":1} do not.
    for (const char* key : {"refer_nav", "flash_menu", "flashMarketDefault", "flashMarketNameTable", "commentPlacehoder",
                            "WXServiceUrl", "market_detail_config", "vip_WXService_config"})
        if (!jf::memberOrNull(j, key).is_null())
            return true;
    return false;
}

ordered_json AppConfigMo::toJson() const
{
    ordered_json j = ordered_json::object();
    // The two lists are left out when absent, while the nested records below are written as null.
    if (referNav)
        j["refer_nav"] = jsonOfRecords(*referNav);
    if (flashMenu)
        j["flash_menu"] = jsonOfRecords(*flashMenu);
    j["flashMarketDefault"] = jsonOf(flashMarketDefault);
    j["flashMarketNameTable"] = jsonOfRecords(flashMarketNameTable);
    j["commentPlacehoder"] = jsonOf(commentPlacehoder);
    j["WXServiceUrl"] = jsonOf(WXServiceUrl);
    // A default-constructed ordered_json is null, which fromJson reads back as an absent record
    // because it accepts only an object here.
    j["market_detail_config"] = marketDetailConfig ? marketDetailConfig->toJson() : ordered_json();
    j["vip_WXService_config"] = vipWXServiceConfig ? vipWXServiceConfig->toJson() : ordered_json();
    return j;
}

} // namespace app
