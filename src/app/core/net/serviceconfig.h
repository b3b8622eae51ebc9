#pragma once

#include "corekit/net/headermap.h"

#include <QString>

namespace app {

// Hosts of the service. Each base address is read from an environment variable, then a
// settings key, then the production default; scripts/run and the tests point them at quvio-sim.
enum class ServiceHost {
    MainSite,      // base-URL client of DioHttps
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

// Header sets of the families.
class HttpHeaders {
public:
    // The flash-data set: built for every request from the current token.
    [[nodiscard]] static corekit::HeaderMap myHttpHeaders();
    // "x-version", "x-app-id" and, when withToken and signed in, "x-token";
    // "Content-Type" for modules that post JSON.
    [[nodiscard]] static corekit::HeaderMap family(HeaderFamily family, const QString& version = QStringLiteral("1.0.0"),
                                                   bool withToken = true, bool postsJson = false);
};

} // namespace app
