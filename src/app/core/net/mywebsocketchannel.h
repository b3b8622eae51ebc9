#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class QWebSocket;

namespace app {

// One client WebSocket connection under a flash socket. It reports "open" when the
// first frame arrives (the server speaks first), not when the handshake completes. An
// upgrade that is not answered within the handshake timeout is reported as an error, so a
// peer that accepts TCP and says nothing cannot hold a feed forever.
class MyWebSocketChannel : public QObject {
    Q_OBJECT
public:
    using ErrorFn = std::function<void(const QString& reason)>;
    using OpenFn = std::function<void()>;
    // A binary frame as bytes, a text frame as text (QVariant holds QByteArray or QString).
    using MessageFn = std::function<void(const QVariant& frame)>;

    explicit MyWebSocketChannel(QObject* parent = nullptr);
    ~MyWebSocketChannel() override;

    // Opens the URL; an unparsable URL returns false. param (bytes or text) goes out 1 s later.
    bool connect(ErrorFn onError, OpenFn onOpen, MessageFn onMessage, const QString& url,
                 const QVariant& param = {});
    // True when handed to the connection.
    bool sendMessage(const QVariant& message);
    // Bytes go out as a binary frame, a text as a text frame.
    void startHeartbeat(const QVariant& frame, int intervalMs = 10000);
    void close();

    static constexpr int kHandshakeTimeoutMs = 10000;
    void setHandshakeTimeoutMs(int ms) { m_handshakeTimeoutMs = ms; }
    // The WebSocket upgrade was answered on the current connection.
    [[nodiscard]] bool isUpgraded() const { return m_upgraded; }

    [[nodiscard]] bool isConnected() const { return m_isConnected; }
    [[nodiscard]] bool hasConnection() const { return m_socket != nullptr; }
    // The reason the error callback gets when the peer ended the connection (no error).
    [[nodiscard]] static QString disconnectedReason();
    // The reason the error callback gets when the server answered neither the upgrade nor
    // (for a feed that waits for it) its first frame in time.
    [[nodiscard]] static QString handshakeTimeoutReason();

private:
    void detach();

    QWebSocket* m_socket = nullptr;
    bool m_isConnected = false;
    QTimer* m_heartbeat = nullptr;
    QTimer* m_handshake = nullptr;
    int m_handshakeTimeoutMs = kHandshakeTimeoutMs;
    bool m_upgraded = false;
    quint64 m_generation = 0; // frames and errors of older connections reach nobody
};

} // namespace app
