#pragma once

#include "app/core/flashtier.h"
#include "app/core/net/feedconnection.h"
#include "app/news/calendarsocket.h"
#include "corekit/json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

namespace app {

// The frame scrambler and session-key builder of the flash feed. The shared codec of
// corekit installs itself here; tests install their own.
struct FlashCodec {
    std::function<QString(const QByteArray& keyMaterial)> generateKey;
    // Applied unchanged in both directions; empty input or key gives an empty result.
    std::function<QByteArray(const QByteArray& frame, const QString& key)> scramble;
    static FlashCodec& current();
};

[[nodiscard]] QString flashSocketTierText(FlashSocketTier t);
[[nodiscard]] std::optional<FlashUserLevel> flashUserLevelFromCode(std::optional<qint64> code);
[[nodiscard]] QString flashUserLevelName(FlashUserLevel l);
[[nodiscard]] FlashSocketTier tierOfLevel(FlashUserLevel l);

// The 4002 login reply.
struct FlashLoginResponse {
    qint64 status = 0;
    std::optional<FlashUserLevel> userLevel;
    QString message;
    [[nodiscard]] bool isSuccess() const { return status == 1 || status == 100 || status == 101; }
    [[nodiscard]] bool shouldFallbackToNormal() const { return status == 2 || status == 7; }
    [[nodiscard]] bool isMembershipExpired() const { return status == 5; }
    [[nodiscard]] static FlashLoginResponse fromJson(const ordered_json& j);
    [[nodiscard]] QString toString() const;
};

// The process-wide binary flash feed connection: tiered endpoint, key frame, 4002 login,
// heartbeat, liveness watch, reconnect, tier correction.
class NewWebSocket1 : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int heartbeatMs = 10000;
        int livenessPeriodMs = 15000;
        int silenceMs = 60000;
        int reconnectDelayMs = 1000;
        int calendarDelayMs = 1000;
        int handshakeMs = 10000; // until the key frame; then the attempt fails and reconnects
    };
    struct LoginInfo {
        QString userId;
        QString token;
        QString machineId;
        int membershipCode = 0;
    };

    static NewWebSocket1& instance();
    explicit NewWebSocket1(QObject* parent = nullptr);
    ~NewWebSocket1() override;

    // Endpoints per tier: settings "flash_ws_<tier>" or ORVANTA_FLASH_WS_<TIER>, else
    // ORVANTA_FLASH_WS (all tiers), else the built-in hosts.
    [[nodiscard]] QString endpoint(FlashSocketTier tier) const;
    void setEndpoint(FlashSocketTier tier, const QString& url);
    void setTiming(const Timing& t);

    // Who logs in; defaults read the session and the machine id.
    std::function<LoginInfo()> loginInfoProvider;
    std::function<QString()> speakerRoleProvider;

    void connectToWebSocket1();
    void reConnectSocket1();
    void forceReconnect();
    void closeSocket1();
    void setLongInfo();
    void sendSetSpeaker(const QString& role);
    // One calendar request (2006, or 2007 for a day of a week batch); dropped with a log
    // line while the socket is down or not keyed.
    void sendCalendarRequest(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind, bool bIsWeek = false);

    [[nodiscard]] FlashSocketTier connectedTier() const { return m_connectedTier; }
    [[nodiscard]] bool isKeyed() const { return !m_sessionKey.isEmpty(); }
    [[nodiscard]] bool hasChannel() const { return m_feed.hasChannel(); }
    [[nodiscard]] const FeedConnection& connection() const { return m_feed; }

    // The login packet before scrambling.
    [[nodiscard]] static QByteArray loginPacket(const LoginInfo& info);
    [[nodiscard]] static QByteArray speakerPacket(const QString& role);
    [[nodiscard]] static QByteArray calendarPacket(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind,
                                                   bool bIsWeek);

    // The login-reply step (the dispatcher hands the 4002 text here).
    void handleFlashLoginResponse(const QString& text);

signals:
    void onlineChanged(bool online); // "WebSocket1" on the network state provider
    void keyed();
    void loginReplied(qint64 status);

private:
    void onFrame(const QVariant& frame);
    void processMessage(const QByteArray& frame);
    void downgradeFlashMembershipAndReconnect();
    void syncFlashTierAndReconnect(FlashUserLevel level);
    [[nodiscard]] FlashSocketTier chooseTier() const;
    [[nodiscard]] QByteArray scramble(const QByteArray& bytes) const;

    FeedConnection m_feed;
    QString m_sessionKey;
    FlashSocketTier m_connectedTier = FlashSocketTier::normal;
    QString m_url;
    Timing m_timing;
    std::array<QString, 4> m_endpoints;
};

} // namespace app
