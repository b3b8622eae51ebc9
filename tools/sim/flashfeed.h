#pragma once

#include "identity.h"
#include "corekit/json.h"
#include "routetable.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace corekit {
class ByteBufferHelper;
}

namespace sim {

class FlashSocketService;
class FlashSession;

// The flash feed behind the flash WebSocket: 4002 login check and reply, 4007 speaker
// acknowledgement, pushes of items (1000/1010/1100), top actions (1005), hot (1110) and
// cached (1200) batches from a seeded generator; REST "get_channel_list", "/classify",
// "/flash/hot", hot history ("/flash" with "params") and "get_flash_detail"; control routes
// under "/__sim/flash/" for tests.
class FlashFeed : public QObject {
    Q_OBJECT
public:
    FlashFeed(FlashSocketService& service, quint32 seed, QObject* parent = nullptr);
    void install(RouteTable& routes);

    // Sends one item as the given message id (1000, 1010 or 1100) to every session.
    void pushItem(int messageId, const ordered_json& item);
    void pushActions(const ordered_json& actions, const QString& plusText);
    void pushHot(const ordered_json& items);
    void pushCached(const QList<ordered_json>& items);
    // A realistic item of the main channels; the same seed gives the same stream.
    [[nodiscard]] ordered_json generateItem();
    void dropConnections();
    // Where the mix's pictures are served (the simulator's "/files" address); set at start.
    QString filesBase;
    // The article pages that items and the reference service link to; the running simulator
    // points it at its own "/article/".
    QString articleBase = QStringLiteral("https://www.quvio.com/article/");
    // A slide file with every redirect form and badge a slide can carry (the running
    // simulator's own; tests keep the small default unless they install this).
    // The topic chips; their pages are "<pagePrefix>fomc", "...oil" and "...topic/<id>".
    [[nodiscard]] static QByteArray showcaseSlides(const QString& pagePrefix = QStringLiteral("https://example.org/"));
    // A page of the article site for a remark's link (before start: a placeholder host).
    [[nodiscard]] std::string pageLink(const QString& name) const;
    // Paths under "/files/" of the pictures the mix links to.
    [[nodiscard]] static QStringList picturePaths();
    // While silent nothing is answered or pushed.
    void setSilent(bool silent) { m_silent = silent; }
    // Called after each accepted login, once the reply is sent (scripts/run's live feed).
    std::function<void(FlashSession&)> afterLogin;
    // Who holds a token (the server's); its VIPs read VIP items. None: nobody is one.
    const Identity* identity = nullptr;
    // VIP-only items in rows (an array, or an object with "rows") as a viewer of that tier
    // gets them: locked for everyone else, readable for a VIP.
    static void unlockForVip(ordered_json& rows);
    // An item this feed sent (pushed or in a history page) as it was sent; null when unknown.
    [[nodiscard]] ordered_json sentItem(const QString& id) const;

    // The last login the feed accepted, unscrambled: the packet and its fields.
    QByteArray lastLoginPacket;
    QString lastToken;
    int loginCount = 0;
    // The "status" of the login reply (1 = success).
    int loginStatus = 1;
    // The flash REST routes, whose calls the route table keeps.
    [[nodiscard]] static QStringList restRoutes();
    // Article ids to their pages.
    static constexpr const char* kReferenceRoute = "/reference/getOne";
    // "get_channel_list" and "/classify": their faults and delays are the route table's
    // ("/__sim/flash/lists" sets both).
    [[nodiscard]] static QStringList listRoutes();
    // An envelope of this status with no data, as the lists answer a refusal.
    [[nodiscard]] static HttpReply listRefusal(int status);
    // The next history reply ("get_flash_list", "/flash", "/v2/customize/flash") answers with
    // this envelope status and/or this "data" instead; used once.
    std::optional<int> nextHistoryStatus;
    std::optional<ordered_json> nextHistoryData;
    // Ids of the items pushed over the socket; only they get voices.
    QSet<QString> pushedIds;
    // Sends the 1006 voice of an item id; its title and body are served under "/files/voice/".
    ordered_json pushVoice(const QString& id);
    // The roles of every 4007 received, oldest first.
    QStringList speakerRoles;
    // A short silent PCM WAV file (the voices served under "/files/voice/").
    [[nodiscard]] static QByteArray silentWav(double seconds);
    // GETs of the JSON files under "/files/json/", by path.
    QHash<QString, int> fileGets;
    // Bodies of those files (a control route replaces them).
    QHash<QString, QByteArray> files;

    // Rows older than the Beijing time text, newest first. The feed keeps one timeline: the
    // rows it has served and the items it pushed, so that every page, detail and cached batch
    // agrees with the others; rows older than it are made on demand, 60 s apart.
    [[nodiscard]] ordered_json historyRows(const QString& maxTime, int count);
    // Rows of one brand-list page; tests keep the small default, the running simulator a
    // page of the service's size.
    int pageSize = 3;
    // The plus filter rules on a generated row's title, content and "kinds".
    [[nodiscard]] static bool passesFilter(const ordered_json& filter, const ordered_json& row);

private:
    // The socket: a 4002 login and a 4007 speaker role.
    void onLogin(FlashSession& session, corekit::ByteBufferHelper& r);
    void onSpeakerRole(FlashSession& session, corekit::ByteBufferHelper& r);
    // Pages of the sites the feed links to.
    HttpReply searchPage(const HttpCall& call);
    static HttpReply dataPage();
    [[nodiscard]] HttpReply articleReference(const HttpCall& call) const;
    // The lists the flash tabs are built from.
    static HttpReply channelList();
    static HttpReply classifyList();
    static HttpReply hotLabels(const HttpCall& call);
    // Histories and details.
    HttpReply brandHistory(const HttpCall& call);
    HttpReply plusHistory(const HttpCall& call);
    HttpReply flashHistory(const HttpCall& call);
    HttpReply classifyHistory(const HttpCall& call);
    HttpReply filteredHistory(const HttpCall& call, const ordered_json& params, const QString& maxTime);
    HttpReply hotHistory(const HttpCall& call, const ordered_json& params, const QString& maxTime);
    HttpReply itemDetail(const HttpCall& call);
    // Files.
    static HttpReply voiceFile(const HttpCall& call);
    HttpReply contentFile(const QString& path);
    // The controls.
    HttpReply pushControl(const HttpCall& call);
    HttpReply voiceControl(const HttpCall& call);
    [[nodiscard]] HttpReply speakersReply() const;
    HttpReply historyControl(const HttpCall& call);
    HttpReply fileControl(const HttpCall& call);
    static HttpReply holdLists(RouteTable& routes, const HttpCall& call);
    HttpReply dropControl();
    HttpReply silenceControl(const HttpCall& call);

    HttpReply historyReply(ordered_json data, const HttpCall* call = nullptr);
    // Made-up rows older than the time, 60 s apart, outside the timeline: the filtered and
    // hot lists, whose flags are set on the rows they send.
    [[nodiscard]] ordered_json madeUpRows(const QString& maxTime, int count);
    void addKind(ordered_json& item, int id) const;
    [[nodiscard]] QString pictureUrl(int n) const;
    void sendAll(const QByteArray& packet);
    void record(const ordered_json& item);
    [[nodiscard]] const ordered_json* timelineItem(const QString& id) const;
    FlashSocketService& m_service;
    // Newest first, by the "time" text (Beijing wall clock, so text order is time order).
    std::vector<ordered_json> m_timeline;
    std::mt19937 m_rng;
    int m_nextId = 1;
    void remember(const ordered_json& item);
    QHash<QString, ordered_json> m_sent;
    QStringList m_sentOrder;
    bool m_silent = false;
};

} // namespace sim
