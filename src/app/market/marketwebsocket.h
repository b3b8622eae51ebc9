#pragma once

#include "app/core/net/feedconnection.h"
#include "app/market/ownerregistry.h"
#include "app/market/person.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace app {

// The one connection to the market feed. It connects, takes the server's first frame as
// the handshake that gives the key (ready only then; none within the handshake timeout
// fails the attempt), logs in with packet 10018, keeps the connection alive
// with an empty text frame every 10 s, unscrambles every later frame for its message
// callbacks and scrambles every packet it sends. After a transport error or the end of the
// stream, and on reConnect(), it tears the transport down and connects again once 2 s have
// passed since the last teardown of a live transport. It knows no message code but the login.
//
// The channel, its heartbeat and the one pending reconnect are the shared FeedConnection's;
// this class keeps the status, the key, the login and the cooldown.
class MarketWebSocket : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, connecting, open, close, destroy };
    [[nodiscard]] static QString statusText(Status s); // "Status.open"

    struct Timing {
        // The server's first frame (the handshake) within this, or the attempt fails.
        int handshakeTimeoutMs = 10000;
        int heartbeatMs = 10000;
        int cooldownMs = 2000;    // from the last teardown of a live transport
    };
    // Who logs in. The token is sent, never logged.
    struct LoginIdentity {
        qint32 userId = -1;
        QString token;
        QString machineId;
        int membershipCode = 0;
        bool vip = false;
    };
    using OpenCallback = std::function<void()>;
    using MessageCallback = std::function<void(const QByteArray& packet)>;

    // Starts connecting at once (reason "init").
    explicit MarketWebSocket(QString endpoint, QObject* parent = nullptr);
    MarketWebSocket(QString endpoint, const Timing& timing, QObject* parent = nullptr);
    ~MarketWebSocket() override;

    // Bytes are scrambled and sent while open; a text goes out as a text frame unchanged.
    void send(const QByteArray& packet);
    void sendText(const QString& text);
    // Runs every open callback (after each login), in insertion order.
    void open();
    void addOpenCallback(const void* owner, OpenCallback fn);
    void removeOpenCallback(const void* owner);
    // As addOpenCallback, and runs it at once when the status is open.
    void addOpenCallbackImmediately(const void* owner, OpenCallback fn);
    void addMessageCallback(const void* owner, MessageCallback fn);
    void removeMessageCallback(const void* owner);
    // A new connection and login after the cooldown.
    void reConnect();
    // Ends the connection for good; nothing fires afterwards.
    void destroy();

    // The identity of the next login; the default reads the session and the machine id.
    std::function<LoginIdentity()> identityProvider;
    [[nodiscard]] static LoginIdentity sessionIdentity();
    // The login packet before scrambling.
    [[nodiscard]] static QByteArray loginPacket(const LoginIdentity& id);
    // The first two bytes as a signed little-endian int16; none under 2 bytes.
    [[nodiscard]] static std::optional<int> peekMsgCode(const QByteArray& packet);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] int connectionNumber() const { return m_number; }
    [[nodiscard]] const QString& key() const { return m_person.key(); }
    [[nodiscard]] bool loginSent() const { return m_loginSent; }
    // The token of the last login sent (empty for a guest).
    [[nodiscard]] const QString& lastLoginToken() const { return m_lastLoginToken; }
    // The server refused this token: later logins go as a guest until the identity's token
    // changes (a sign-in, a sign-out).
    void refuseToken(const QString& token) { m_refusedToken = token; }
    [[nodiscard]] bool isDestroyed() const { return m_destroyed; }
    [[nodiscard]] const QString& endpoint() const { return m_endpoint; }
    // Connection attempts begun, and when (clock ms) a live transport was last torn down.
    [[nodiscard]] int attempts() const { return m_attempts; }
    [[nodiscard]] std::optional<qint64> lastTeardownMs() const { return m_lastTeardownMs; }
    [[nodiscard]] bool reconnectPending() const { return m_feed.reconnectPending(); }
    // What is left of the cooldown now, 0 to cooldownMs.
    [[nodiscard]] int cooldownRemaining() const;

private:
    void establishConnection(const QString& reason);
    void onOpen(const QString& reason);
    void logReady();
    void onFrame(const QVariant& frame);
    void onMessage(const QByteArray& bytes);
    void loginMarket();
    void onError(const QString& error);
    void onClose();
    void handleClose(const QString& reason);
    void scheduleConnect(const QString& reason);
    void tearDownConnection(bool markTime);
    void onReconnectDue();
    [[nodiscard]] QString tag() const;
    [[nodiscard]] QString connKey(const QString& what) const;

    const QString m_endpoint;
    const Timing m_timing;
    const int m_number;
    Status m_status = Status::unknown;
    bool m_destroyed = false;
    bool m_loginSent = false;
    bool m_readyLogged = false;
    QString m_pendingReason;
    QString m_openReason;
    int m_attempts = 0;
    std::optional<qint64> m_lastTeardownMs;
    Person m_person;
    FeedConnection m_feed;
    QString m_lastLoginToken;
    QString m_refusedToken;
    OwnerRegistry<const void*, OpenCallback> m_openCallbacks;
    OwnerRegistry<const void*, MessageCallback> m_messageCallbacks;
};

} // namespace app
