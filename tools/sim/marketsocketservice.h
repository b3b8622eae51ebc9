#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <random>

class QWebSocket;
class QWebSocketServer;

namespace corekit { class ByteBuffer; }

namespace sim {

// One connected market client: its key, whether it logged in, and what it subscribed to.
class MarketSession : public QObject {
    Q_OBJECT
public:
    MarketSession(QWebSocket* socket, QString key, QObject* parent);
    [[nodiscard]] const QString& key() const { return m_key; }
    [[nodiscard]] QWebSocket* socket() const { return m_socket; }
    // Scrambles and sends one packet.
    void send(const QByteArray& packet);

    bool loggedIn = false;
    qint32 userId = 0; // of the accepted login
    int heartbeats = 0; // empty text frames received
    // Quote subscription: codes, the frequency asked for (0 = every walk step) and when
    // each code was last sent (ms).
    QStringList quoteCodes;
    int quoteFrequencyMs = 1000;
    QHash<QString, qint64> quoteSentAt;
    // K-line series "code:timeType" in the order asked, and the volume-tick codes.
    QStringList klineSeries;
    QStringList volTickCodes;
    // The stock room joined with 10024 (flag 1), empty after a leave (flag 0).
    QString room;

private:
    QWebSocket* m_socket;
    QString m_key;
};

// The binary market WebSocket: a 12-byte handshake of three little-endian uint32 (the
// first arbitrary; key = decimal(third) "." decimal(second)), then every binary frame both
// ways scrambled with the key, one packet per frame. Empty text frames are heartbeats and
// are ignored; packets other than the login are ignored until a login was accepted.
class MarketSocketService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(MarketSession& session, int code, corekit::ByteBuffer& reader)>;

    explicit MarketSocketService(quint32 seed, QObject* parent = nullptr);
    ~MarketSocketService() override;

    // Binds 127.0.0.1:port (0 = any free port); returns the port or 0.
    quint16 listen(quint16 port);
    [[nodiscard]] quint16 port() const;

    void registerMessage(int code, Handler handler);
    [[nodiscard]] QList<MarketSession*> sessions() const;
    // Every unscrambled packet received, oldest first (tests read it back).
    [[nodiscard]] const QList<QByteArray>& received() const { return m_received; }
    [[nodiscard]] QList<QByteArray> receivedWithCode(int code) const;
    void clearReceived() { m_received.clear(); }
    [[nodiscard]] int connectionCount() const { return m_connections; }

    [[nodiscard]] static QByteArray handshake(quint32 first, quint32 second, quint32 third);
    [[nodiscard]] static QString keyOf(quint32 second, quint32 third);
    // While silent nothing is answered.
    bool silent = false;

signals:
    void sessionOpened(sim::MarketSession* session);

private:
    void onConnection();
    void onPacket(MarketSession& session, const QByteArray& raw);

    QWebSocketServer* m_server;
    std::mt19937 m_rng;
    QHash<int, Handler> m_handlers;
    QList<QPointer<MarketSession>> m_sessions;
    QList<QByteArray> m_received;
    int m_connections = 0;
};

} // namespace sim
