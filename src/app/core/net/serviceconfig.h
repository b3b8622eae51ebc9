#pragma once

#include "corekit/net/headermap.h"
#include "corekit/net/httptransfer.h"

#include <QList>
#include <QString>
#include <optional>

namespace app {

// Hosts of the service. Each base address is read from an environment variable, then a
// settings key, then the production default; scripts/run and the tests point them at quvio-sim.
enum class ServiceHost {
    MainSite,      // the main site (web pages opened from the chart)
    UserCentre,
    FlashData,
    FlashExtras,
    Market,
    LogCollection, // usage events "/v1/log"
    Files,         // version file, history files, style images
    FlashSocket,   // the binary flash WebSocket
    DataSite,      // the data site shown on the database tab
    MarketSocket,  // the binary market WebSocket (path "/")
    // The five market REST services; each falls back to the Market host when unset.
    MarketDingPan,      // quote header configuration
    MarketOrder,        // order book
    MarketIndicators,   // indicator data (capital-bomb history)
    MarketMsg,          // market messages of the detail tabs
    MarketCapitalFlow,  // capital flow
    UserConfig,         // the user-configuration store (favourites sync)
    ClassifySocket,     // the JSON classify WebSocket (its full address, path "/flash_ws")
    Reference,          // the reference service: article ids to their pages ("/reference/getOne")
    Comment,            // the comment service of flash items ("/count")
    RemoteConfig,       // remote configuration: the wallpaper styles ("/configuration/getById")
    Calendar,           // the economic calendar ("/get/data", "/get/event", "/get/holiday")
    Bookmark,           // the bookmark service ("/v1/bookmarks", folders, batch check)
    SearchApi,          // the search service's API: a symbol's flash items and articles ("/market")
    Community,          // the community posts of symbols (one path "/", told apart by "action")
    // Account services beside the user centre.
    Logout,             // the sign-out service ("/logout_w_")
    Privacy,            // the privacy-consent reports ("/api/privacy/consent")
    AppServer,          // the app server: the SMS country list ("/sms_country.json")
};

// The REST families by their application identifier ("x-app-id").
enum class HeaderFamily { FlashData, UserServices, FlashExtras, Market, Comment, Bookmark };

class ServiceConfig {
public:
    [[nodiscard]] static QString baseUrl(ServiceHost host);
    // baseUrl + path, with exactly one "/" between them.
    [[nodiscard]] static QString url(ServiceHost host, const QString& path);
    [[nodiscard]] static QString envName(ServiceHost host);
    [[nodiscard]] static QString settingsKey(ServiceHost host);
    [[nodiscard]] static QString defaultUrl(ServiceHost host);

    // The search site's address up to and including the query key "keyword=":
    // environment QUVIO_SEARCH_PREFIX, setting "svc_search_prefix", then the default.
    [[nodiscard]] static QString searchPrefix();
    // The database tab's page: the data site with the desktop flag in its fragment.
    [[nodiscard]] static QString dataSiteUrl();

    // Application identifiers: environment, settings, then the deployment default.
    [[nodiscard]] static QString appId(HeaderFamily family);
    [[nodiscard]] static QString appIdEnvName(HeaderFamily family);
    [[nodiscard]] static QString appIdSettingsKey(HeaderFamily family);
    [[nodiscard]] static QString defaultAppId(HeaderFamily family);
};

// A family's "x-token": none, the signed-in user's only, or always (blank when signed out).
enum class TokenHeader : quint8 { None, WhenSignedIn, Always };
// A family's "x-udid": none, blank, the stored install id ("" while there is none), or the
// machine's id (made and stored on first use).
enum class InstallIdHeader : quint8 { None, Blank, Stored, Machine };
// A family's "x-app-ver": none, the desktop prefix with the app's version, the desktop
// prefix with the first version, or its own x-version.
enum class AppVerHeader : quint8 { None, Desktop, DesktopBase, Version };

// The headers a family sends with every request, in this order.
struct HeaderSet {
    const char* contentType = nullptr; // none when null
    const char* userAgent = nullptr;   // none when null
    const char* version = nullptr;     // "x-version"; none when null
    std::optional<HeaderFamily> appId; // "x-app-id"
    TokenHeader token = TokenHeader::None;
    AppVerHeader appVer = AppVerHeader::None;
    InstallIdHeader installId = InstallIdHeader::None;
    bool contentTypeWithBodyOnly = false; // the Content-Type only on a request with a body
    corekit::HeaderMap (*more)() = nullptr; // a family's own further headers, last
};

// How a family's reply says it was served: {key: 200, "message", "data"}.
struct EnvelopeRule {
    // Unread: a status of no kind read (or none) leaves the HTTP status to say, which was 2xx.
    enum Kind : quint8 { Integer = 1, Real = 2, Text = 4, Unread = 8 };
    const char* key = nullptr;      // null: no envelope, the body is the answer
    const char* otherKey = nullptr; // read when the first one is not 200
    quint8 kinds = Integer;         // what a status may be; a real is cut toward zero
};

// The REST families: one row each of ServiceFamilies.
enum class ServiceFamily {
    Comment,      // the flash items' comments: a status as a number or a text
    CommentCount, // their counts, read from the reply whatever its status
    // Bookmarks
    Bookmark,    // bookmarks and folders
    BookmarkHot, // the hot levels of bookmarked flash items, from the flash service
    // The market detail tabs.
    DetailSearch, // a symbol's flash items and articles from the search service: no envelope
    Fluctuation,  // a symbol's abnormal moves; its x-version is the market messages' domain's
    Pivot,        // pivot points: a set of its own, without a token
    // The community service
    Posts, // a symbol's posts, their comments and likes: "status" or "status_code", number or text
    // The flash feed, its filters, the reference lookup and the calendar.
    FlashData,            // channel list and the brand list: always a token
    FlashClassify,        // the classify groups: no token
    FlashClassifyHistory, // a classify's history
    FlashHot,             // hot labels of ids: the extras app id on the flash data host
    FlashHotHistory,      // the hot history on the extras host
    FlashVipDetail,       // one item's member detail
    FlashFilter,          // the member's filtered and customised lists (the user services app id)
    FlashFiles,           // the static files of the feed (plus kinds)
    FlashSlides,          // the top slides file
    Reference,            // article ids to their pages
    Calendar,             // the calendar's days, events and holidays
    // Account, favourites, wallpaper styles and usage events.
    UserCentre,     // sign-in, SMS, token exchange, user info: an integer status
    Logout,         // the sign-out service, as the user centre
    PrivacyConsent, // consent reports; the reply is not read
    CountryCodes,   // the SMS country list, a bare list
    VersionFile,    // the update check's version file
    UserConfig,     // the favourites' stored configuration (list and save)
    UserConfigFile, // a configuration's own server-given address
    HotStocks,      // the hot stocks of the market service, with the mobile client's set
    WallpaperStyles, // the remote wallpaper styles; no token
    UsageLog,       // usage events: a number status
    // The market services: the market app id, a blank install id, the desktop agent as
    // x-app-ver and the token always; their x-version is set by the domains' refresh.
    MarketOrder,       // order book
    MarketDingPan,     // quote header configuration
    MarketIndicators,  // indicator data: capital bombs and their history
    MarketMsg,         // market messages of the detail tabs
    MarketCapitalFlow, // capital flow
    MarketDelta,       // the chart's delta alerts (POST), read as the whole body
    // The market start's own: the base client's common set, no credentials to "cdn" hosts.
    AppConfig,    // the app configuration file
    HistoryFiles, // the chart's history files, saved as they come
};

// Whether a family's requests carry stored cookies and reused authentication.
enum class Credentials : quint8 {
    Sent,
    NotToCdnHosts, // none to a host whose name contains "cdn"
};

struct ServiceFamilyRow {
    ServiceFamily family;
    const char* name;
    ServiceHost host;
    HeaderSet headers;
    EnvelopeRule envelope;
    corekit::TransferTimeouts timeouts;
    Credentials credentials = Credentials::Sent;
};

class ServiceFamilies {
public:
    // The agent text of the desktop client.
    static constexpr const char* kDesktopAgent = "quvio_desktop_1.0.0";

    [[nodiscard]] static const ServiceFamilyRow& row(ServiceFamily family);
    [[nodiscard]] static QList<ServiceFamily> all();
    // The family's headers as they are now (the token and install id read at the call).
    [[nodiscard]] static corekit::HeaderMap headers(ServiceFamily family, bool withBody = false);
    // The x-version a family sends, when something other than its row sets it (a market
    // service's test switch); an empty text goes back to the row's.
    static void setVersion(ServiceFamily family, const QString& version);
    [[nodiscard]] static QString version(ServiceFamily family);
    // The time-outs, when the configuration gives them; nullopt goes back to the row's.
    static void setTimeouts(ServiceFamily family, std::optional<corekit::TransferTimeouts> timeouts);
    [[nodiscard]] static corekit::TransferTimeouts timeouts(ServiceFamily family);
};

} // namespace app
