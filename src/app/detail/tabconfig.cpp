/*
 * Works out which tabs a market symbol's detail page shows, and the address of its PRO page.
 * TabBuilder starts from four fixed tabs, adds those TabMatcher finds for the symbol in the remote
 * configuration, then asks the fluctuation service before it hands the list to a callback. The
 * pivot and capital-flow matches go through the parsed TabConfigMo, where a text of the wrong kind
 * throws; the dingpan and futures matches read the configuration section directly. No match result
 * is kept between calls. The PRO address is plain string building and shares no state with the
 * tabs.
 */
#include "app/detail/tabconfig.h"

#include "app/account/accounthttp.h"
#include "app/core/net/servicecall.h"
#include "app/market/configutil.h"
#include "app/market/domains.h"
#include "corekit/jsonwrite.h"
#include "app/market/marketdatamo.h"
#include "app/market/marketdetailconfigmo.h"
#include "app/market/marketrequest.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/net/net.h"

#include <QPointer>

#include <memory>

namespace app::detail {

using namespace corekit::jsonwrite;

namespace {

namespace jf = corekit::jsonfield;

// Compares whole codes without regard to case. A null or empty configured code matches nothing, so
// a blank entry cannot pair with a symbol whose own code is empty.
bool sameCode(const std::optional<QString>& code, const QString& fullCode)
{
    return code && !code->isEmpty() && code->toUpper() == fullCode.toUpper();
}

} // namespace

// ---------------------------------------------------------------- fluctuation records

FluctuationItemMo FluctuationItemMo::fromJson(const ordered_json& j)
{
    FluctuationItemMo m;
    m.id = jf::lenientInt(jf::member(j, "id"));
    m.text = jf::stringOf(j, "text");
    m.direction = jf::stringOf(j, "direction");
    // Elements that are not strings are dropped, and a missing or non-array value leaves the list
    // empty, so a malformed highlight does not cost the record its other fields.
    if (auto it = j.find("highlight"); it != j.end() && it->is_array())
        for (const ordered_json& e : *it)
            if (e.is_string())
                m.highlight << jf::stringValue(e);
    m.time = jf::stringOf(j, "time");
    return m;
}

ordered_json FluctuationItemMo::toJson() const
{
    return {{"id", jsonOf(id)}, {"text", jsonOf(text)}, {"direction", jsonOf(direction)},
            {"highlight", jsonOf(highlight)}, {"time", jsonOf(time)}};
}

FluctuationInfoMo FluctuationInfoMo::fromJson(const ordered_json& j)
{
    FluctuationInfoMo m;
    m.status = jf::lenientInt(jf::member(j, "status"));
    // Anything but an object, null included, leaves latestEvent unset.
    if (auto it = j.find("latest_event"); it != j.end() && it->is_object())
        m.latestEvent = FluctuationItemMo::fromJson(*it);
    m.sub = jf::lenientInt(jf::member(j, "sub"));
    m.tickerId = jf::lenientInt(jf::member(j, "ticker_id"));
    return m;
}

ordered_json FluctuationInfoMo::toJson() const
{
    // A default-constructed ordered_json is null, so "latest_event" is written even without an
    // event, and fromJson reads that null back as unset.
    return {{"status", jsonOf(status)}, {"latest_event", latestEvent ? latestEvent->toJson() : ordered_json()},
            {"sub", jsonOf(sub)}, {"ticker_id", jsonOf(tickerId)}};
}

// ---------------------------------------------------------------- tab configuration

CapitalFlowVarietyConfigMo CapitalFlowVarietyConfigMo::fromJson(const ordered_json& j)
{
    // An entry that is not an object gives an all-null config instead of throwing;
    // getCapitalFlowConfig later passes over it because its origin is null.
    if (!j.is_object())
        return {};
    CapitalFlowVarietyConfigMo m;
    // "orign" wins when both spellings hold a value; "origin" is read only when the first yields
    // nothing. toJson writes the first spelling, so its output reads back the same way.
    m.origin = jf::strictText(j, "orign");
    if (!m.origin)
        m.origin = jf::strictText(j, "origin");
    m.target = jf::strictText(j, "target");
    m.targetCode = jf::strictText(j, "target_code");
    return m;
}

ordered_json CapitalFlowVarietyConfigMo::toJson() const
{
    return {{"orign", jsonOf(origin)}, {"target", jsonOf(target)}, {"target_code", jsonOf(targetCode)}};
}

TabConfigMo TabConfigMo::fromJson(const ordered_json& j)
{
    TabConfigMo m;
    if (!j.is_object())
        return m;
    // The points as a list, or inside {"points": [...]}.
    if (const ordered_json* p = jf::member(j, "pivoting_point"))
        m.pivotPoint.points =
            (p->is_object() ? jf::textListOf(*p, "points") : jf::textListOf(j, "pivoting_point")).value_or(QStringList());
    // A section of the wrong kind is ignored as if absent, whereas a wrong-kind text inside a
    // proper section throws and fails the whole parse.
    if (auto it = j.find("capital_flow_direction"); it != j.end() && it->is_object()) {
        m.capitalFlow.corner = jf::strictText(*it, "corner");
        if (auto v = it->find("enable_varieties"); v != it->end() && v->is_array())
            for (const ordered_json& e : *v)
                m.capitalFlow.enableVarieties << CapitalFlowVarietyConfigMo::fromJson(e);
    }
    if (auto it = j.find("dingpan_minipm"); it != j.end() && it->is_array())
        for (const ordered_json& e : *it) {
            // An element that is not an object leaves d all null but is still appended, so the
            // list keeps one config for each array element.
            DingpanConfigMo d;
            // The values fill DingpanConfigMo by position. All five fields have the same type, so
            // a changed order here or in the struct would compile and silently swap them.
            if (e.is_object())
                d = {jf::strictText(e, "code"), jf::strictText(e, "name"), jf::strictText(e, "corner"), jf::strictText(e, "img"),
                     jf::strictText(e, "url")};
            m.dingpanMini << d;
        }
    return m;
}

ordered_json TabConfigMo::toJson() const
{
    // Starting from array() makes an empty list come out as [] and not as null.
    ordered_json varieties = ordered_json::array();
    for (const auto& v : capitalFlow.enableVarieties)
        varieties.push_back(v.toJson());
    ordered_json dingpan = ordered_json::array();
    for (const auto& d : dingpanMini)
        dingpan.push_back({{"code", jsonOf(d.code)}, {"name", jsonOf(d.name)}, {"corner", jsonOf(d.corner)},
                           {"img", jsonOf(d.img)}, {"url", jsonOf(d.url)}});
    // The inner double braces make an object, so the points are written in the {"points": ...}
    // form, one of the two forms fromJson accepts.
    return {{"pivoting_point", {{"points", jsonOf(pivotPoint.points)}}},
            {"capital_flow_direction", {{"corner", jsonOf(capitalFlow.corner)}, {"enable_varieties", varieties}}},
            {"dingpan_minipm", dingpan}};
}

TabConfigService& TabConfigService::instance()
{
    // Built on the first call and alive until the program exits, which lets TabMatcher hold a
    // plain reference to it.
    static TabConfigService service;
    return service;
}

std::optional<MarketDetailConfigMo> TabConfigService::getMarketDetailConfig() const
{
    return ConfigUtil::configUtil().appConfig().marketDetailConfig;
}

TabConfigMo TabConfigService::getTabConfig() const
{
    // Without a section the result is an empty config, which matches no symbol. With one, the
    // section is turned into JSON and parsed again, so the strict text checks of
    // TabConfigMo::fromJson apply and callers must expect an exception.
    const auto section = getMarketDetailConfig();
    if (!section)
        return {};
    return TabConfigMo::fromJson(section->toJson());
}

// ---------------------------------------------------------------- matcher

bool TabMatcher::matchPivotPoint(const MarketCategoryMo& symbol) const
{
    const QString code = symbol.fullCode().toUpper();
    // A point matches anywhere in the code: "xau" matches "XAUUSD" once both are upper-cased.
    // Every string contains the empty string, so without the isEmpty test one blank point would
    // give all symbols the tab. The loop reads a data member of the returned temporary, which
    // keeps that temporary alive until the loop ends.
    for (const QString& p : m_config.getTabConfig().pivotPoint.points)
        if (!p.isEmpty() && code.contains(p.toUpper()))
            return true;
    return false;
}

std::optional<CapitalFlowVarietyConfigMo> TabMatcher::getCapitalFlowConfig(const MarketCategoryMo& symbol) const
{
    const QString code = symbol.fullCode();
    // The first complete entry wins. One with the right origin but no target or target code is
    // skipped, and the search goes on to later entries.
    for (const auto& v : m_config.getTabConfig().capitalFlow.enableVarieties)
        if (sameCode(v.origin, code) && v.target && !v.target->isEmpty() && v.targetCode && !v.targetCode->isEmpty())
            return v;
    return std::nullopt;
}

std::optional<DingpanConfigMo> TabMatcher::getDingpanConfig(const MarketCategoryMo& symbol) const
{
    const auto section = m_config.getMarketDetailConfig();
    if (!section)
        return std::nullopt;
    // The first entry with the symbol's code is used, even if its name or url is null;
    // buildConfigTabs fills those gaps.
    for (const auto& d : section->dingpanMinipm)
        if (sameCode(d.code, symbol.fullCode()))
            return DingpanConfigMo{d.code, d.name, d.corner, d.img, d.url};
    return std::nullopt;
}

QList<MarketQihuoMo> TabMatcher::getMatchedFutures(const MarketCategoryMo& symbol) const
{
    QList<MarketQihuoMo> out;
    const auto section = m_config.getMarketDetailConfig();
    if (!section || symbol.cn.isEmpty())
        return out;
    // Futures are matched by name, not code: the symbol's cn must contain the configured name, in
    // the same case. Several entries can match, and they keep the configuration's order. A blank
    // name would be contained in every cn, hence the test.
    for (const auto& q : section->qihuo)
        if (q.name && !q.name->isEmpty() && symbol.cn.contains(*q.name))
            out << q;
    return out;
}

// ---------------------------------------------------------------- builder

TabBuilder::TabBuilder(const TabMatcher& matcher, InfoFetch fetch)
    : m_matcher(matcher), m_fetch(fetch ? std::move(fetch) : InfoFetch(&TabBuilder::getFluctuationInfo))
{
}

QList<MarketTabMo> TabBuilder::buildBaseTabs() const
{
    // The order here is the order of the strip, and insertFluctuation looks for the contract tab
    // by this exact title and type.
    return {MarketTabMo::base(QStringLiteral("快讯"), MarketTabType::flash),
            MarketTabMo::base(QStringLiteral("头条"), MarketTabType::news),
            MarketTabMo::base(QStringLiteral("帖子"), MarketTabType::post),
            MarketTabMo::base(QStringLiteral("合约"), MarketTabType::contract)};
}

QList<MarketTabMo> TabBuilder::buildConfigTabs(const MarketCategoryMo& symbol) const
{
    QList<MarketTabMo> out;
    if (m_matcher.matchPivotPoint(symbol))
        out << MarketTabMo::base(QStringLiteral("枢轴点"), MarketTabType::pivot);
    // getCapitalFlowConfig returns only entries with all three values filled, so the arguments
    // passed to the tab are not empty.
    if (auto v = m_matcher.getCapitalFlowConfig(symbol))
        out << MarketTabMo::config(QStringLiteral("资金流向"), MarketTabType::capitalFlow, {},
                                   {{QStringLiteral("origin"), v->origin.value_or(QString())},
                                    {QStringLiteral("target"), v->target.value_or(QString())},
                                    {QStringLiteral("target_code"), v->targetCode.value_or(QString())}});
    if (auto d = m_matcher.getDingpanConfig(symbol)) {
        // A null name and an empty one are treated alike: both give the default title.
        const QString name = d->name.value_or(QString());
        out << MarketTabMo::config(name.isEmpty() ? QStringLiteral("盯盘神器") : name, MarketTabType::dingpan,
                                   d->url.value_or(QString()), {});
    }
    for (const auto& q : m_matcher.getMatchedFutures(symbol)) {
        // A matched future without a tab section adds nothing, so there can be fewer futures tabs
        // than matches.
        if (!q.config || !q.config->tab)
            continue;
        const QString name = q.config->tab->name.value_or(QString());
        out << MarketTabMo::config(name.isEmpty() ? QStringLiteral("期货") : name, MarketTabType::futures,
                                   q.config->tab->url.value_or(QString()),
                                   {{QStringLiteral("futures_name"), q.name.value_or(QString())}});
    }
    return out;
}

void TabBuilder::insertFluctuation(QList<MarketTabMo>& tabs)
{
    // Title and type must both agree, so a configured tab that merely carries the title "合约" is
    // not taken for the contract tab.
    const auto find = [&tabs](const QString& title, MarketTabType type) {
        for (int i = 0; i < tabs.size(); ++i)
            if (tabs[i].title == title && tabs[i].type == type)
                return i;
        return -1;
    };
    // With the tabs from buildTabs there is no data tab, so find gives -1 and then 3 for "合约". The
    // new tab goes in at index 3, between "帖子" and "合约", and the configured tabs move one place
    // back.
    int at = find(QStringLiteral("数据"), MarketTabType::data);
    if (at < 0)
        at = find(QStringLiteral("合约"), MarketTabType::contract);
    const MarketTabMo tab = MarketTabMo::base(QStringLiteral("异动"), MarketTabType::fluctuation);
    if (at < 0)
        tabs << tab;
    else
        tabs.insert(at, tab);
}

void TabBuilder::buildTabs(const MarketCategoryMo& symbol, QObject* context, Done done, Fail fail) const
{
    QList<MarketTabMo> tabs = buildBaseTabs();
    try {
        tabs << buildConfigTabs(symbol);
    } catch (const std::exception& e) {
        // A wrong-kind value in the configuration fails the build; the strip keeps what it has.
        QString why = QString::fromUtf8(e.what());
        // Queued, so fail runs from the event loop after buildTabs has returned, and not at all if
        // context is destroyed first. The message is copied because the exception is gone by then.
        QMetaObject::invokeMethod(context, [fail, why] { fail(why); }, Qt::QueuedConnection);
        return;
    }
    // The list is captured by value because buildTabs returns before the answer comes. The fetch
    // must answer exactly once: without an answer no list is delivered, and a second one would
    // insert the tab twice.
    m_fetch(symbol.fullCode(), context, [tabs, done](std::optional<FluctuationInfoMo> info) mutable {
        // An unset status compares unequal to 1, so missing info, a missing status and any other
        // number all deliver the list without the tab.
        if (info && info->status == 1)
            insertFluctuation(tabs);
        done(tabs);
    });
}

void TabBuilder::getFluctuationInfo(const QString& fullCode, QObject* context,
                                    std::function<void(std::optional<FluctuationInfoMo>)> done)
{
    // Its own short time-outs: the strip waits for this answer.
    ServiceRequest r{ServiceFamily::MarketMsg, "GET", QStringLiteral("/info"), {{"code", corekit::toStd(fullCode)}}};
    r.timeouts = corekit::TransferTimeouts{3000, 3000, 0};
    // Errors whose text mentions a timeout, socket or connection are not logged: "Connection
    // refused" stays quiet, a parse error is written out. Either way the caller gets an empty
    // answer, which lets the tab list go ahead.
    auto report = [done](const QString& error) {
        const QString low = error.toLower();
        if (!low.contains(QLatin1String("timeout")) && !low.contains(QLatin1String("socket"))
            && !low.contains(QLatin1String("connection")))
            corekit::Console::debug(QStringLiteral("获取异动信息异常: ") + error);
        done(std::nullopt);
    };
    ServiceCall::send(
        std::move(r), context,
        [done, report](const ordered_json& data) {
            // An answer that is not an object means no fluctuation info and is not logged as an
            // error.
            if (!data.is_object()) {
                done(std::nullopt);
                return;
            }
            std::optional<FluctuationInfoMo> info;
            try {
                info = FluctuationInfoMo::fromJson(data);
            } catch (const std::exception& e) {
                report(QString::fromUtf8(e.what()));
                return;
            }
            // Called outside the try block, so an exception thrown by the caller's callback is not
            // taken for a parse failure, which would call done a second time.
            done(info);
        },
        [report](const std::exception_ptr& e) { report(describeError(e)); });
}

// ---------------------------------------------------------------- PRO page

QString MarketProUtil::webOrigin() { return AccountHosts::baseUrl(AccountHost::Web); }

std::optional<ProViewConfig> MarketProUtil::processProViewConfig(bool dark, const QString& groupId, const QString& type,
                                                                 const QString& symbol)
{
    return processProViewConfig(webOrigin(), dark, groupId, type, symbol);
}

// Takes the origin as an argument, so the address can be built without consulting the account
// hosts.
std::optional<ProViewConfig> MarketProUtil::processProViewConfig(const QString& origin, bool dark, const QString& groupId,
                                                                 const QString& type, const QString& symbol)
{
    // Any other type, the empty one included, has no PRO page and gives nullopt.
    if (type != QLatin1String("vip") && type != QLatin1String("futures"))
        return std::nullopt;
    // Passed on as they stand: the page reads the raw values.
    QString url = origin + QStringLiteral("/vip_quote_board/index.html#/?symbol=") + symbol;
    // The address already holds "?symbol=", so each further parameter starts with "&". Dark mode,
    // group "7" and type "vip" for XAUUSD end in "#/?symbol=XAUUSD&night=1&groupId=7&type=vip".
    // All of it follows the "#", so it is not sent to the server and only script in the page can
    // read it. Light mode leaves night out.
    if (dark)
        url += QStringLiteral("&night=1");
    if (!groupId.isEmpty())
        url += QStringLiteral("&groupId=") + groupId;
    if (!type.isEmpty())
        url += QStringLiteral("&type=") + type;
    return ProViewConfig{url};
}

} // namespace app::detail
