#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <random>

class QWebSocket;
class QWebSocketServer;

namespace corekit { class ByteBufferHelper; }

namespace sim {

// One connected flash client: its key and a scrambled send.
class FlashSession : public QObject {
    Q_OBJECT
public:
    FlashSession(QWebSocket* socket, QString key, QObject* parent);
    [[nodiscard]] const QString& key() const { return m_key; }
    // Scrambles and sends one packet.
    void send(const QByteArray& packet);
    [[nodiscard]] QWebSocket* socket() const { return m_socket; }
    // The login's token belongs to a VIP account: VIP items reach this client unlocked.
    bool vip = false;

private:
    QWebSocket* m_socket;
    QString m_key;
};

// The binary flash WebSocket: a 12-byte key frame on connect, then every frame both
// ways scrambled with the key. Packets are dispatched by their leading int16 message id.
class FlashSocketService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(FlashSession& session, qint16 messageId, corekit::ByteBufferHelper& reader)>;

    explicit FlashSocketService(quint32 seed, QObject* parent = nullptr);
    ~FlashSocketService() override;

    // Binds 127.0.0.1:port (0 = any free port); returns the port or 0.
    quint16 listen(quint16 port);
    [[nodiscard]] quint16 port() const;

    void registerMessage(qint16 messageId, Handler handler);
    [[nodiscard]] QList<FlashSession*> sessions() const;
    // Every unscrambled packet received, oldest first (tests read it back).
    [[nodiscard]] const QList<QByteArray>& received() const { return m_received; }
    // Empty frames received: the client's keep-alive.
    [[nodiscard]] int heartbeats() const { return m_heartbeats; }

    // The key frame: bytes 0-3 free, int32 at 4 and 8 (key = "<at8>.<at4>").
    [[nodiscard]] static QByteArray keyFrame(qint32 at4, qint32 at8);

signals:
    void sessionOpened(sim::FlashSession* session);

private:
    void onConnection();

    QWebSocketServer* m_server;
    std::mt19937 m_rng;
    QHash<qint16, Handler> m_handlers;
    QList<QPointer<FlashSession>> m_sessions;
    QList<QByteArray> m_received;
    int m_heartbeats = 0;
};

} // namespace sim
