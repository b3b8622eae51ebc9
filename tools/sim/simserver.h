#pragma once

#include "accountservice.h"
#include "alertservice.h"
#include "calendarfeed.h"
#include "bookmarkservice.h"
#include "classifysocketservice.h"
#include "webpagesservice.h"
#include "commentservice.h"
#include "communityservice.h"
#include "detailservice.h"
#include "deltaservice.h"
#include "flashfeed.h"
#include "flashsocketservice.h"
#include "identity.h"
#include "marketfeed.h"
#include "marketrestservice.h"
#include "marketsocketservice.h"
#include "routetable.h"
#include "userconfigservice.h"
#include "wallpaperstyleservice.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerResponder;

namespace sim {

struct SimOptions {
    quint16 httpPort = 0;    // 0 = any free port
    quint16 flashWsPort = 0;
    quint16 marketWsPort = 0;
    quint16 classifyWsPort = 0;
    QString filesDir;        // served under "/files/"; empty = only files added in process
    quint32 seed = 20240301;
};

// The usage-log collector: kRoute keeps every posted batch; "/__sim/log" reads them back.
// A refusal is the route table's fault on kRoute.
class LogService {
public:
    static constexpr const char* kRoute = "/v1/log";
    void install(RouteTable& routes);
    [[nodiscard]] const QList<ordered_json>& batches() const { return m_batches; }
    [[nodiscard]] int recordCount() const;
    void clear() { m_batches.clear(); }
    // Runs inside the POST handler, while the client still waits for the reply.
    std::function<void(const ordered_json& batch)> onPost;
    // Headers of the last post.
    QList<QPair<QByteArray, QByteArray>> lastHeaders;

private:
    HttpReply post(const HttpCall& call);
    [[nodiscard]] HttpReply list() const;
    HttpReply clearAll();
    QList<ordered_json> m_batches;
};

// quvio-sim: the local stand-in for the service, on loopback only.
class SimServer : public QObject {
    Q_OBJECT
public:
    explicit SimServer(SimOptions options = {}, QObject* parent = nullptr);
    ~SimServer() override;

    // Binds every service; false when a port cannot be bound.
    bool start();
    [[nodiscard]] quint16 httpPort() const { return m_httpPort; }
    [[nodiscard]] quint16 flashWsPort() const { return m_flashPort; }
    [[nodiscard]] quint16 marketWsPort() const { return m_marketPort; }
    [[nodiscard]] quint16 classifyWsPort() const { return m_classifyPort; }
    [[nodiscard]] QString httpBase() const;
    [[nodiscard]] QString flashWsUrl() const;
    [[nodiscard]] QString marketWsUrl() const;
    [[nodiscard]] QString classifyWsUrl() const;

    [[nodiscard]] RouteTable& routes() { return m_routes; }
    // Who holds a token: every service that checks one asks this.
    [[nodiscard]] Identity& identity() { return m_identity; }
    [[nodiscard]] AccountService& accounts() { return m_accounts; }
    [[nodiscard]] LogService& log() { return m_log; }
    [[nodiscard]] FlashSocketService& flash() { return *m_flash; }
    [[nodiscard]] FlashFeed& flashFeed() { return *m_flashFeed; }
    [[nodiscard]] MarketSocketService& market() { return *m_market; }
    [[nodiscard]] MarketFeed& marketFeed() { return *m_marketFeed; }
    [[nodiscard]] AlertService& alerts() { return *m_alerts; }
    [[nodiscard]] MarketRestService& marketRest() { return m_marketRest; }
    [[nodiscard]] DeltaService& delta() { return m_delta; }
    [[nodiscard]] UserConfigService& userConfig() { return m_userConfig; }
    [[nodiscard]] HotStocksService& hotStocks() { return m_hotStocks; }
    [[nodiscard]] ClassifySocketService& classify() { return *m_classify; }
    [[nodiscard]] CommentService& comments() { return m_comments; }
    [[nodiscard]] CommunityService& community() { return m_community; }
    [[nodiscard]] WallpaperStyleService& wallpaperStyles() { return m_wallpaperStyles; }
    [[nodiscard]] CalendarFeed& calendarFeed() { return *m_calendarFeed; }
    [[nodiscard]] BookmarkService& bookmarks() { return m_bookmarks; }
    [[nodiscard]] WebPagesService& webPages() { return m_webPages; }
    [[nodiscard]] DetailService& detail() { return m_detail; }

    // The user centre's accounts from a file; a market login then needs one of their tokens.
    bool loadAccounts(const QString& path, QString* error = nullptr);
    // Price alerts to seed, keyed by the accounts' mobile numbers.
    bool loadAlertSeeds(const QString& path, QString* error = nullptr);

    // A file served at "/files/<path>" in addition to the files folder.
    void addFile(const QString& path, const QByteArray& bytes);

    // KEY=VALUE lines pointing every service family of the app at this simulator.
    [[nodiscard]] QString portsFileText() const;
    // The environment variable names in the ports file, one per service family.
    [[nodiscard]] static QStringList serviceEnvNames();

private:
    // Every service family's routes and message ids; a new family adds one line here.
    void installServices();
    // Sends the reply's body one byte every reply.trickleMs.
    void trickle(QHttpServerResponder&& responder, const HttpReply& reply);
    HttpReply serveFile(const HttpCall& call) const;
    // Control: POST {"path", "trickleMs"?, "failNext"?, "busy"?, "clear"?} makes one route
    // trickle its replies, answer HTTP 500 to its next calls or the busy envelope with HTTP
    // 200 to every call, or clears what was set.
    HttpReply routeControl(const HttpCall& call);

    SimOptions m_options;
    std::unique_ptr<QHttpServer> m_http;
    RouteTable m_routes;
    AccountService m_accounts;
    Identity m_identity{&m_accounts};
    LogService m_log;
    FlashSocketService* m_flash;
    FlashFeed* m_flashFeed = nullptr;
    CalendarFeed* m_calendarFeed = nullptr;
    MarketSocketService* m_market;
    ClassifySocketService* m_classify;
    MarketFeed* m_marketFeed = nullptr;
    AlertService* m_alerts = nullptr;
    MarketRestService m_marketRest;
    DeltaService m_delta{m_options.seed};
    UserConfigService m_userConfig;
    HotStocksService m_hotStocks;
    CommentService m_comments;
    CommunityService m_community;
    WallpaperStyleService m_wallpaperStyles;
    BookmarkService m_bookmarks;
    WebPagesService m_webPages;
    DetailService m_detail;
    QHash<QString, QByteArray> m_files;
    quint16 m_httpPort = 0;
    quint16 m_flashPort = 0;
    quint16 m_marketPort = 0;
    quint16 m_classifyPort = 0;
};

} // namespace sim
