/*
 * Holds the tables that say where a service family lives and how it is spoken to, and answers from
 * them with local overrides applied. A family's row names a host, a header set, an envelope rule
 * and time-outs; baseUrl turns the host into an address and appId the header family into an
 * application id, both through configured, which tries the environment, then the stored settings,
 * then the built-in default. ServiceFamilies::headers joins the row with the current session and
 * stored device values. Versions and time-outs can be replaced at run time through one shared
 * FamilyOverrides, consulted before the row.
 */
#include "app/core/net/serviceconfig.h"

#include "app/core/appinfo.h"
#include "app/core/session.h"
#include "app/core/systeminfoservice.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QHash>
#include <QUrl>

namespace app {
namespace {

// Rows are found by host, not by position, so their order is free except for the first, which row
// falls back to. A null def marks a host that follows the market host when neither env nor key
// gives a value.
struct HostRow { ServiceHost host; const char* env; const char* key; const char* def; };
// The Market row must keep a non-empty default: baseUrl and defaultUrl turn to it for the rows
// without one, and would call themselves without end if it had none.
constexpr HostRow kHosts[] = {
    {ServiceHost::MainSite, "QUVIO_MAIN_URL", "svc_main_url", "https://www.quvio.com"},
    {ServiceHost::UserCentre, "QUVIO_USER_URL", "svc_user_url", "https://user-api.quvio.com"},
    {ServiceHost::FlashData, "QUVIO_FLASH_URL", "svc_flash_url", "https://flash-api.quvio.com"},
    {ServiceHost::FlashExtras, "QUVIO_FLASH_EXTRAS_URL", "svc_flash_extras_url", "https://flash-vip.quvio.com"},
    {ServiceHost::Market, "QUVIO_MARKET_URL", "svc_market_url", "https://market-api.quvio.com"},
    {ServiceHost::LogCollection, "QUVIO_LOG_URL", "svc_log_url", "https://log.quvio.com"},
    {ServiceHost::Files, "QUVIO_FILES_URL", "svc_files_url", "https://static.quvio.com"},
    {ServiceHost::FlashSocket, "QUVIO_FLASH_WS_URL", "svc_flash_ws_url", "wss://flash-ws.quvio.com"},
    {ServiceHost::DataSite, "QUVIO_DATA_URL", "svc_data_url", "https://data.quvio.com"},
    {ServiceHost::MarketSocket, "QUVIO_MARKET_WS_URL", "svc_market_ws_url", "wss://market-ws.quvio.com/"},
    // No default of their own: unset, they are the market host.
    {ServiceHost::MarketDingPan, "QUVIO_MARKET_DINGPAN_URL", "svc_market_dingpan_url", nullptr},
    {ServiceHost::MarketOrder, "QUVIO_MARKET_ORDER_URL", "svc_market_order_url", nullptr},
    {ServiceHost::MarketIndicators, "QUVIO_MARKET_INDICATORS_URL", "svc_market_indicators_url", nullptr},
    {ServiceHost::MarketMsg, "QUVIO_MARKET_MSG_URL", "svc_market_msg_url", nullptr},
    {ServiceHost::MarketCapitalFlow, "QUVIO_MARKET_CAPITALFLOW_URL", "svc_market_capitalflow_url", nullptr},
    {ServiceHost::UserConfig, "QUVIO_USERCONFIG_URL", "svc_userconfig_url", "https://user-config.quvio.com"},
    {ServiceHost::ClassifySocket, "QUVIO_CLASSIFY_WS_URL", "svc_classify_ws_url", "wss://flash-ws.quvio.com:5142/flash_ws"},
    {ServiceHost::Reference, "QUVIO_REFERENCE_URL", "svc_reference_url", "https://reference-api.quvio.com"},
    {ServiceHost::Comment, "QUVIO_COMMENT_URL", "svc_comment_url", "https://comment-api.quvio.com"},
    {ServiceHost::RemoteConfig, "QUVIO_REMOTE_CONFIG_URL", "svc_remote_config_url", "https://remote-config.quvio.com"},
    {ServiceHost::Calendar, "QUVIO_CALENDAR_URL", "svc_calendar_url", "https://calendar-api.quvio.com"},
    {ServiceHost::Bookmark, "QUVIO_BOOKMARK_URL", "svc_bookmark_url", "https://bookmark-api.quvio.com"},
    {ServiceHost::SearchApi, "QUVIO_SEARCH_API_URL", "svc_search_api_url", "https://search-api.quvio.com"},
    {ServiceHost::Community, "QUVIO_COMMUNITY_URL", "svc_community_url", "https://community-api.quvio.com"},
    {ServiceHost::Logout, "QUVIO_LOGOUT_URL", "svc_logout_url", "https://passport.quvio.com"},
    {ServiceHost::Privacy, "QUVIO_PRIVACY_URL", "svc_privacy_url", "https://user-api.quvio.com"},
    {ServiceHost::AppServer, "QUVIO_APPSERVER_URL", "svc_appserver_url", "https://app.quvio.com"},
};

// Ids belong to a header family, not to a service family or host: FlashHot asks the flash data
// host but sends the FlashExtras id. An override therefore changes the id for all the service
// families that share it.
struct AppIdRow { HeaderFamily family; const char* env; const char* key; const char* def; };
constexpr AppIdRow kAppIds[] = {
    {HeaderFamily::FlashData, "QUVIO_APPID_FLASH", "app_id_flash", "Tq7LmWx3Rb8KzNa5"},
    {HeaderFamily::UserServices, "QUVIO_APPID_USER", "app_id_user", "Hs4VpQe9Yd2GwLc6"},
    {HeaderFamily::FlashExtras, "QUVIO_APPID_FLASH_EXTRAS", "app_id_flash_extras", "Zr5NkUf8Xj3PtMe7"},
    {HeaderFamily::Market, "QUVIO_APPID_MARKET", "app_id_market", "Wc2BhRy6Lq9VsKd4"},
    {HeaderFamily::Comment, "QUVIO_APPID_COMMENT", "app_id_comment", "Mv8TcJ2nQw5ErHy3"},
    {HeaderFamily::Bookmark, "QUVIO_APPID_BOOKMARK", "app_id_bookmark", "Bk3RwT7mYq2NsLe9"},
};

// The app's own client: at most a minute to connect and a minute of silence.
constexpr corekit::TransferTimeouts kClientTimeouts{60000, 60000, 0};
// The whole reply within 5 s, however it trickles.
constexpr corekit::TransferTimeouts kShortTimeouts{0, 0, 5000};
constexpr const char* kJson = "application/json";
constexpr const char* kJsonUtf8 = "application/json; charset=utf-8";

// The consent report's and the market start's token is the stored one, whoever the session is.
corekit::HeaderMap storedTokenHeader()
{
    // The rows that use this have TokenHeader::None, so x-token comes from here alone; with
    // nothing stored it is still sent, blank.
    return {{QStringLiteral("x-token"), corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")).value_or(QString())}};
}

// The hot stocks answer the mobile client's set: its own app version, and the host and
// connection named.
corekit::HeaderMap hotStocksMore()
{
    // The row itself asks for no x-app-ver, so this is the one sent. Host follows the configured
    // market address, override included; host() gives the name without scheme, port or path.
    return {
        {QStringLiteral("x-app-ver"), SystemInfoService::getPlatform() + QStringLiteral("_base_") + AppInfo::version()},
        {QStringLiteral("Host"), QUrl(ServiceConfig::baseUrl(ServiceHost::Market)).host()},
        {QStringLiteral("Connection"), QStringLiteral("Keep-Alive")},
    };
}

// The usage log reads the device from the headers of each batch.
corekit::HeaderMap usageDeviceHeaders()
{
    // Read once, because model and osver both carry it.
    const QString os = SystemInfoService::osVersion();
    return {
        {QStringLiteral("did"), SystemInfoService::getOrCreateLocalUuid()},
        {QStringLiteral("appver"), SystemInfoService::getPlatform() + QStringLiteral("_base_") + AppInfo::version()},
        {QStringLiteral("channel"), QStringLiteral("appstore")},
        {QStringLiteral("plat"), SystemInfoService::getPlatform()},
        {QStringLiteral("model"), os},
        {QStringLiteral("osver"), os},
        {QStringLiteral("resolution"), SystemInfoService::screenSizeText()},
        {QStringLiteral("appname"), QStringLiteral("quvio")},
        {QStringLiteral("env"), QStringLiteral("pc_rel")},
    };
}

using Env = EnvelopeRule;

// The market services' common set; a Content-Type only with a body.
constexpr HeaderSet marketSet(const char* version)
{
    // The closing true keeps Content-Type off a request without a body. A blank install id still
    // sends x-udid, with an empty value. The version is a parameter because capital flow has 1.2
    // where the other market rows have 1.0.0.
    return {kJson, nullptr, version, HeaderFamily::Market, TokenHeader::Always, AppVerHeader::DesktopBase,
            InstallIdHeader::Blank, true};
}
// Their status as a number, a real one cut toward zero.
constexpr EnvelopeRule kMarketEnvelope{"status", nullptr, Env::Integer | Env::Real};
// The bootstrap's request time-out, for connect, receive and the whole.
constexpr corekit::TransferTimeouts kMarketTimeouts{10000, 10000, 10000};
// The session's token is switched off because storedTokenHeader brings its own. The false has no
// effect without a content type; it is written out only because the extra headers come after it in
// the aggregate.
constexpr HeaderSet kMarketStartSet{nullptr, nullptr, nullptr, HeaderFamily::Market, TokenHeader::None,
                                    AppVerHeader::DesktopBase, InstallIdHeader::Blank, false, storedTokenHeader};
// A row gives the family, a label, the host, the headers, the envelope rule, the time-outs and,
// where named, the credentials rule. The fields are positional, so those before a wanted one must
// be written out; those left off take their type's defaults. An empty envelope means the whole
// reply is the data. Families may share a host and still differ: FlashData and FlashFilter send
// different application ids to one host. Calendar joins Integer with Unread, so a reply without a
// status passes while an integer status other than 200 is refused.
constexpr ServiceFamilyRow kFamilies[] = {
    {ServiceFamily::Comment, "comment", ServiceHost::Comment,
     {kJson, nullptr, "2.0", HeaderFamily::Comment, TokenHeader::WhenSignedIn},
     {"status", nullptr, Env::Integer | Env::Real | Env::Text}, kClientTimeouts},
    {ServiceFamily::CommentCount, "comment count", ServiceHost::Comment,
     {kJson, nullptr, "2.0", HeaderFamily::Comment, TokenHeader::WhenSignedIn}, {}, kClientTimeouts},
    // Bookmarks
    {ServiceFamily::Bookmark, "bookmark", ServiceHost::Bookmark,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::Bookmark, TokenHeader::Always},
     {"status", nullptr, Env::Integer | Env::Real}, kClientTimeouts},
    // Asked without a token; the reply is read as it stands.
    {ServiceFamily::BookmarkHot, "bookmark hot levels", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::FlashData, TokenHeader::None}, {}, kClientTimeouts},
    // The market detail tabs: the token even when blank, the desktop agent and the stored install id.
    {ServiceFamily::DetailSearch, "detail search", ServiceHost::SearchApi,
     {kJsonUtf8, ServiceFamilies::kDesktopAgent, "1.0.1", HeaderFamily::Market, TokenHeader::Always, AppVerHeader::Desktop,
      InstallIdHeader::Stored},
     {}, kClientTimeouts},
    {ServiceFamily::Fluctuation, "fluctuation", ServiceHost::MarketMsg,
     {kJsonUtf8, ServiceFamilies::kDesktopAgent, "1.0.0", HeaderFamily::Market, TokenHeader::Always, AppVerHeader::Desktop,
      InstallIdHeader::Stored},
     {"status", nullptr, Env::Integer | Env::Real}, kClientTimeouts},
    {ServiceFamily::Pivot, "pivot", ServiceHost::MarketIndicators,
     {kJsonUtf8, ServiceFamilies::kDesktopAgent, "1.0.0", HeaderFamily::Market, TokenHeader::None, AppVerHeader::Desktop,
      InstallIdHeader::Stored},
     {}, kClientTimeouts},
    // The community service
    // x-version follows the market messages' (Domains::refresh), and x-app-ver repeats it.
    {ServiceFamily::Posts, "posts", ServiceHost::Community,
     {kJson, ServiceFamilies::kDesktopAgent, "1.0.0", HeaderFamily::Market, TokenHeader::Always, AppVerHeader::Version,
      InstallIdHeader::Stored},
     {"status", "status_code", Env::Integer | Env::Real | Env::Text}, kClientTimeouts},
    // The flash feed, its filters, the reference lookup and the calendar.
    {ServiceFamily::FlashData, "flash data", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0.0", HeaderFamily::FlashData, TokenHeader::Always}, {"status"}, kClientTimeouts},
    {ServiceFamily::FlashClassify, "flash classify", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::FlashData}, {"status"}, kClientTimeouts},
    {ServiceFamily::FlashClassifyHistory, "flash classify history", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::FlashData, TokenHeader::WhenSignedIn}, {"status"}, kClientTimeouts},
    {ServiceFamily::FlashHot, "flash hot", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::FlashExtras}, {}, kClientTimeouts},
    {ServiceFamily::FlashHotHistory, "flash hot history", ServiceHost::FlashExtras,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::FlashExtras, TokenHeader::WhenSignedIn}, {"status"}, kClientTimeouts},
    {ServiceFamily::FlashVipDetail, "flash member detail", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0.0", HeaderFamily::FlashExtras, TokenHeader::WhenSignedIn}, {}, kClientTimeouts},
    {ServiceFamily::FlashFilter, "flash filter", ServiceHost::FlashData,
     {kJsonUtf8, nullptr, "1.0", HeaderFamily::UserServices, TokenHeader::WhenSignedIn}, {"status"}, kClientTimeouts},
    {ServiceFamily::FlashFiles, "flash files", ServiceHost::Files, {kJson, nullptr, nullptr, std::nullopt}, {}, kClientTimeouts},
    {ServiceFamily::FlashSlides, "flash slides", ServiceHost::Files, {kJsonUtf8, nullptr, nullptr, std::nullopt}, {}, kClientTimeouts},
    // The reference and calendar clients: nothing but a whole reply within 5 s.
    {ServiceFamily::Reference, "reference", ServiceHost::Reference,
     {kJsonUtf8, nullptr, "1.0.1", HeaderFamily::FlashData, TokenHeader::Always}, {}, kShortTimeouts},
    {ServiceFamily::Calendar, "calendar", ServiceHost::Calendar,
     {kJsonUtf8, nullptr, "1.0.0", HeaderFamily::FlashData, TokenHeader::Always},
     {"status", nullptr, Env::Integer | Env::Unread}, kShortTimeouts},
    // Account, favourites, wallpaper styles and usage events.
    {ServiceFamily::UserCentre, "user centre", ServiceHost::UserCentre,
     {kJsonUtf8, nullptr, "1.0.0", HeaderFamily::UserServices}, {"status", nullptr, Env::Integer}, kClientTimeouts},
    {ServiceFamily::Logout, "logout", ServiceHost::Logout,
     {kJsonUtf8, nullptr, "1.0.0", HeaderFamily::UserServices}, {"status", nullptr, Env::Integer}, kClientTimeouts},
    {ServiceFamily::PrivacyConsent, "privacy consent", ServiceHost::Privacy,
     {kJson, nullptr, "1.0.0", HeaderFamily::UserServices, TokenHeader::None, AppVerHeader::None, InstallIdHeader::None,
      false, storedTokenHeader},
     {}, kClientTimeouts},
    {ServiceFamily::CountryCodes, "country codes", ServiceHost::AppServer, {kJson, nullptr, nullptr, std::nullopt}, {}, kClientTimeouts},
    {ServiceFamily::VersionFile, "version file", ServiceHost::Files, {kJson, nullptr, nullptr, std::nullopt}, {}, kClientTimeouts},
    {ServiceFamily::UserConfig, "user config", ServiceHost::UserConfig,
     {kJson, nullptr, "1.0.0", HeaderFamily::UserServices, TokenHeader::Always}, {}, kClientTimeouts},
    {ServiceFamily::UserConfigFile, "user config file", ServiceHost::UserConfig, {kJson, nullptr, nullptr, std::nullopt}, {}, kClientTimeouts},
    {ServiceFamily::HotStocks, "hot stocks", ServiceHost::Market,
     {kJson, "Quvio Android Client(v 6.34.3)", "1.0", HeaderFamily::Market, TokenHeader::Always, AppVerHeader::None,
      InstallIdHeader::Machine, false, hotStocksMore},
     {}, kClientTimeouts},
    {ServiceFamily::WallpaperStyles, "wallpaper styles", ServiceHost::RemoteConfig,
     {kJson, nullptr, "1.0.0", HeaderFamily::UserServices}, {}, kClientTimeouts},
    {ServiceFamily::UsageLog, "usage log", ServiceHost::LogCollection,
     {kJson, nullptr, "1.0.0", HeaderFamily::UserServices, TokenHeader::None, AppVerHeader::None, InstallIdHeader::None,
      false, usageDeviceHeaders},
     {"status", nullptr, Env::Integer | Env::Real}, kClientTimeouts},
    // The market services. The bootstrap gives their time-outs and versions.
    {ServiceFamily::MarketOrder, "market order book", ServiceHost::MarketOrder, marketSet("1.0.0"), kMarketEnvelope, kMarketTimeouts},
    {ServiceFamily::MarketDingPan, "market quote header", ServiceHost::MarketDingPan, marketSet("1.0.0"), kMarketEnvelope, kMarketTimeouts},
    {ServiceFamily::MarketIndicators, "market indicators", ServiceHost::MarketIndicators, marketSet("1.0.0"), kMarketEnvelope, kMarketTimeouts},
    {ServiceFamily::MarketMsg, "market messages", ServiceHost::MarketMsg, marketSet("1.0.0"), kMarketEnvelope, kMarketTimeouts},
    {ServiceFamily::MarketCapitalFlow, "market capital flow", ServiceHost::MarketCapitalFlow, marketSet("1.2"), kMarketEnvelope, kMarketTimeouts},
    {ServiceFamily::MarketDelta, "market delta alerts", ServiceHost::Market, marketSet("1.0.0"), {}, kMarketTimeouts},
    // The market start's base set: a blank install id, the market app id, the desktop agent
    // and the stored token, even blank. A history file may take longer than a reply: it has
    // the connect and silence limits together.
    {ServiceFamily::AppConfig, "app configuration", ServiceHost::Files, kMarketStartSet, {}, kMarketTimeouts,
     Credentials::NotToCdnHosts},
    {ServiceFamily::HistoryFiles, "history files", ServiceHost::Files, kMarketStartSet, {},
     {kMarketTimeouts.connectMs, kMarketTimeouts.receiveMs, 0}, Credentials::NotToCdnHosts},
};

// Keyed by the enum's number. An entry here hides the row's value and removing it brings that
// value back; kFamilies itself is constant.
struct FamilyOverrides {
    QHash<int, QString> versions;
    QHash<int, corekit::TransferTimeouts> timeouts;
};
FamilyOverrides& overrides() { static FamilyOverrides o; return o; }

// A host without a row gets the main site's row and no error, so a new ServiceHost needs its row
// in kHosts or its requests go to the main site.
const HostRow& row(ServiceHost h)
{
    for (const auto& r : kHosts)
        if (r.host == h)
            return r;
    return kHosts[0];
}

// A header family without a row gets the flash data id, the first in the table.
const AppIdRow& row(HeaderFamily f)
{
    for (const auto& r : kAppIds)
        if (r.family == f)
            return r;
    return kAppIds[0];
}

// Values are trimmed and a blank one counts as not set, so an environment variable of spaces falls
// through to the setting. Nothing is cached here: a changed value counts from the next call.
QString configured(const char* env, const char* key, const char* def)
{
    const QString fromEnv = qEnvironmentVariable(env).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    // An address may be asked for before the store is open; the setting is then skipped and the
    // default stands in.
    if (corekit::LocalStorageUtil::store().isInitialised()) {
        const QString fromSettings = corekit::LocalStorageUtil::getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!fromSettings.isEmpty())
            return fromSettings;
    }
    return QString::fromLatin1(def);
}

} // namespace

QString ServiceConfig::baseUrl(ServiceHost host)
{
    const auto& r = row(host);
    QString url = configured(r.env, r.key, r.def ? r.def : "");
    // Empty only for a row without a default and without an override. MarketOrder with nothing set
    // ends here and takes the market address, including an override of that one. Market has a
    // default, so the call goes one level deep.
    if (url.isEmpty())
        return baseUrl(ServiceHost::Market);
    // Strips all the slashes at the end, so that url can add its own without doubling it.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Does not go through baseUrl: the default ends in an open query parameter, not a host, so the
// value is returned as configured with no slash stripped.
QString ServiceConfig::searchPrefix()
{
    return configured("QUVIO_SEARCH_PREFIX", "svc_search_prefix", "https://search.quvio.com/search?keyword=");
}

// The question mark comes after the #, so it belongs to the fragment: the page's script can read
// it, but it is not sent to the server.
QString ServiceConfig::dataSiteUrl() { return baseUrl(ServiceHost::DataSite) + QStringLiteral("/#/?quvio_desktop=1"); }

QString ServiceConfig::url(ServiceHost host, const QString& path)
{
    // Without this an empty path would gain a slash, which would change a base that already ends
    // in a path, as the ClassifySocket one does.
    if (path.isEmpty())
        return baseUrl(host);
    return baseUrl(host) + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QString ServiceConfig::envName(ServiceHost host) { return QString::fromLatin1(row(host).env); }
QString ServiceConfig::settingsKey(ServiceHost host) { return QString::fromLatin1(row(host).key); }
// Gives the built-in address whatever the environment or settings say, and as the table has it,
// trailing slash included; baseUrl gives the address in use.
QString ServiceConfig::defaultUrl(ServiceHost host)
{
    const auto& r = row(host);
    return r.def ? QString::fromLatin1(r.def) : defaultUrl(ServiceHost::Market);
}

QString ServiceConfig::appId(HeaderFamily family)
{
    const auto& r = row(family);
    // Registered on each read and before it is returned, so an id that comes from an override is
    // covered as well as the default.
    QString id = configured(r.env, r.key, r.def);
    // An application id is a credential: no log or console line shows it.
    corekit::LogUtils::registerSecret(id);
    return id;
}

QString ServiceConfig::appIdEnvName(HeaderFamily family) { return QString::fromLatin1(row(family).env); }
QString ServiceConfig::appIdSettingsKey(HeaderFamily family) { return QString::fromLatin1(row(family).key); }
QString ServiceConfig::defaultAppId(HeaderFamily family) { return QString::fromLatin1(row(family).def); }


// A family missing from the table gets the comment row, host and application id included, so add
// the row together with the enum value. The reference points into the constant table and stays
// valid.
const ServiceFamilyRow& ServiceFamilies::row(ServiceFamily family)
{
    for (const auto& r : kFamilies)
        if (r.family == family)
            return r;
    return kFamilies[0];
}

// In the table's order; a family shows up here only once it has a row.
QList<ServiceFamily> ServiceFamilies::all()
{
    QList<ServiceFamily> out;
    for (const auto& r : kFamilies)
        out << r.family;
    return out;
}

// An empty version drops the override and brings back the row's, so it cannot be used to leave
// x-version out. With "1.0.1" set for Posts, headers sends that as both x-version and x-app-ver.
void ServiceFamilies::setVersion(ServiceFamily family, const QString& version)
{
    if (version.isEmpty())
        overrides().versions.remove(int(family));
    else
        overrides().versions.insert(int(family), version);
}

QString ServiceFamilies::version(ServiceFamily family)
{
    // A stored override is never empty, as setVersion removes the entry instead, so a hit is
    // returned as it is. An empty result means the row has no version, and headers then leaves
    // x-version out.
    const auto it = overrides().versions.constFind(int(family));
    if (it != overrides().versions.constEnd())
        return *it;
    const char* v = row(family).headers.version;
    return v ? QString::fromLatin1(v) : QString();
}

// No value restores the row's limits. The limits are replaced as a set, so changing only the whole
// means passing the connect and silence values along.
void ServiceFamilies::setTimeouts(ServiceFamily family, std::optional<corekit::TransferTimeouts> timeouts)
{
    if (timeouts)
        overrides().timeouts.insert(int(family), *timeouts);
    else
        overrides().timeouts.remove(int(family));
}

corekit::TransferTimeouts ServiceFamilies::timeouts(ServiceFamily family)
{
    // ServiceCall falls back on this when a request has no time-outs of its own.
    return overrides().timeouts.value(int(family), row(family).timeouts);
}

// Built afresh for each call, so a new token or setting shows in the next request. MarketOrder
// without a body gets x-version, x-app-id, x-token, x-app-ver and a blank x-udid, but no
// Content-Type and no User-Agent.
corekit::HeaderMap ServiceFamilies::headers(ServiceFamily family, bool withBody)
{
    const HeaderSet& set = row(family).headers;
    corekit::HeaderMap h;
    if (set.contentType && (withBody || !set.contentTypeWithBodyOnly))
        h.set(QStringLiteral("Content-Type"), QString::fromLatin1(set.contentType));
    if (set.userAgent)
        h.set(QStringLiteral("User-Agent"), QString::fromLatin1(set.userAgent));
    // Asked through version and not read from the row, so that an override counts; kept because
    // x-app-ver may repeat it.
    const QString v = version(family);
    if (!v.isEmpty())
        h.set(QStringLiteral("x-version"), v);
    if (set.appId)
        h.set(QStringLiteral("x-app-id"), ServiceConfig::appId(*set.appId));
    const Session& session = Session::current();
    // Always sends what the session holds, even when blank; WhenSignedIn leaves the header out
    // altogether for a signed-out user.
    if (set.token == TokenHeader::Always || (set.token == TokenHeader::WhenSignedIn && session.isSignedIn()))
        h.set(QStringLiteral("x-token"), session.token());
    // Desktop is built from this program's version, DesktopBase is the fixed agent text, and
    // Version repeats x-version, override included.
    switch (set.appVer) {
    case AppVerHeader::None: break;
    case AppVerHeader::Desktop: h.set(QStringLiteral("x-app-ver"), QStringLiteral("quvio_desktop_") + AppInfo::version()); break;
    case AppVerHeader::DesktopBase: h.set(QStringLiteral("x-app-ver"), QString::fromLatin1(kDesktopAgent)); break;
    case AppVerHeader::Version: h.set(QStringLiteral("x-app-ver"), v); break;
    }
    switch (set.installId) {
    case InstallIdHeader::None: break;
    case InstallIdHeader::Blank: h.set(QStringLiteral("x-udid"), QString()); break;
    case InstallIdHeader::Stored:
        // Only reads local_uuid: with the store not open or nothing in it, the header still goes
        // out, blank.
        h.set(QStringLiteral("x-udid"), corekit::LocalStorageUtil::store().isInitialised()
                                           ? corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString())
                                           : QString());
        break;
    case InstallIdHeader::Machine: h.set(QStringLiteral("x-udid"), SystemInfoService::getOrCreateLocalUuid()); break;
    }
    // Kept last so that a row's extra headers win over the ones set above. The function runs at
    // each call, so the token and device values it reads are current.
    if (set.more)
        h.merge(set.more());
    return h;
}

} // namespace app
