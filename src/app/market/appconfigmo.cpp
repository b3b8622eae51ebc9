#include "app/market/appconfigmo.h"

#include "app/market/jsonread.h"
#include "corekit/logutils.h"

namespace app {

using namespace jsonread;

namespace {

void printRefusedRecord(const char* record, const std::exception& e)
{
    corekit::LogUtil::e(QStringLiteral("%1: %2").arg(QLatin1String(record), QString::fromUtf8(e.what())),
                        QStringLiteral("AppConfig"));
}

} // namespace

ReferNavMo ReferNavMo::fromJson(const ordered_json& j)
{
    return {optText(j, "display_type"), optText(j, "name"), optInt(j, "id"), optInt(j, "category_id")};
}
ordered_json ReferNavMo::toJson() const
{
    return {{"display_type", jsonOf(displayType)}, {"name", jsonOf(name)}, {"id", jsonOf(id)},
            {"category_id", jsonOf(categoryId)}};
}

FlashMenuMo FlashMenuMo::fromJson(const ordered_json& j)
{
    FlashMenuMo m;
    m.img = optText(j, "img");
    m.springImg = optText(j, "springImg");
    m.lottieUrlSpring = optText(j, "lottieUrl_spring");
    m.minVersionIos = optText(j, "minVersion_ios");
    m.name = optText(j, "name");
    m.type = optText(j, "type");
    m.lottieUrl = optText(j, "lottieUrl");
    m.url = optText(j, "url");
    m.minVersionAndroid = optText(j, "minVersion_android");
    m.id = optInt(j, "id");
    m.checkHidden = optInt(j, "checkHidden");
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

StockShortNameMo StockShortNameMo::fromJson(const ordered_json& j) { return {optText(j, "name"), optText(j, "shortName")}; }
ordered_json StockShortNameMo::toJson() const { return {{"name", jsonOf(name)}, {"shortName", jsonOf(shortName)}}; }
QString StockShortNameMo::toString() const
{
    return QStringLiteral("StockShortNameMo{name: %1, shortName: %2}")
        .arg(name.value_or(QStringLiteral("null")), shortName.value_or(QStringLiteral("null")));
}

WXServiceMo WXServiceMo::fromJson(const ordered_json& j) { return {optText(j, "vip_url"), optText(j, "non_vip_url")}; }
ordered_json WXServiceMo::toJson() const { return {{"vip_url", jsonOf(vipUrl)}, {"non_vip_url", jsonOf(nonVipUrl)}}; }

AppConfigMo AppConfigMo::fromJson(const ordered_json& j)
{
    object(j, "app configuration");
    AppConfigMo m;
    m.referNav = optObjectList<ReferNavMo>(j, "refer_nav", ReferNavMo::fromJson);
    m.flashMenu = optObjectList<FlashMenuMo>(j, "flash_menu", FlashMenuMo::fromJson);
    m.flashMarketDefault = optTextList(j, "flashMarketDefault");
    if (const ordered_json& table = at(j, "flashMarketNameTable"); !table.is_null()) {
        if (!table.is_array())
            fail("flashMarketNameTable", "an array");
        QList<StockShortNameMo> list;
        for (const ordered_json& e : table)
            if (e.is_object()) // other elements are skipped
                list << StockShortNameMo::fromJson(e);
        m.flashMarketNameTable = std::move(list);
    }
    m.commentPlacehoder = optText(j, "commentPlacehoder");
    m.WXServiceUrl = optText(j, "WXServiceUrl");
    if (const ordered_json& detail = at(j, "market_detail_config"); detail.is_object()) {
        try {
            m.marketDetailConfig = MarketDetailConfigMo::fromJson(detail);
        } catch (const std::exception& e) {
            printRefusedRecord("MarketDetailConfigMo", e);
        }
    }
    if (const ordered_json& wx = at(j, "vip_WXService_config"); wx.is_object()) {
        try {
            m.vipWXServiceConfig = WXServiceMo::fromJson(wx);
        } catch (const std::exception& e) {
            printRefusedRecord("WXServiceMo", e);
        }
    }
    return m;
}

ordered_json AppConfigMo::toJson() const
{
    ordered_json j = ordered_json::object();
    if (referNav)
        j["refer_nav"] = jsonOfRecords(*referNav);
    if (flashMenu)
        j["flash_menu"] = jsonOfRecords(*flashMenu);
    j["flashMarketDefault"] = jsonOf(flashMarketDefault);
    j["flashMarketNameTable"] = jsonOfRecords(flashMarketNameTable);
    j["commentPlacehoder"] = jsonOf(commentPlacehoder);
    j["WXServiceUrl"] = jsonOf(WXServiceUrl);
    j["market_detail_config"] = marketDetailConfig ? marketDetailConfig->toJson() : ordered_json();
    j["vip_WXService_config"] = vipWXServiceConfig ? vipWXServiceConfig->toJson() : ordered_json();
    return j;
}

} // namespace app
