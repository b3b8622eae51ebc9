/*
 * Accepts WebSocket clients on the loopback address, sends each a three-number handshake in the
 * clear, and scrambles the packets that follow with a key built from two of those numbers.
 * Incoming frames go through onPacket, which records the unscrambled packet, reads its leading
 * 16-bit code and passes the reader to the handler registered for it. A handler has to set
 * loggedIn on the session, since nothing here does; until then only the login code gets through.
 */
#include "marketsocketservice.h"

#include "corekit/net/bytebuffer.h"
#include "corekit/net/xorcryptoutil.h"

#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

namespace sim {

namespace {
constexpr int kLoginCode = 10018;
}

MarketSession::MarketSession(QWebSocket* socket, QString key, QObject* parent)
    : QObject(parent), m_socket(socket), m_key(std::move(key))
{
}

void MarketSession::send(const QByteArray& packet)
{
    // The same transform serves both directions: onPacket applies it to incoming frames.
    m_socket->sendBinaryMessage(corekit::XorCryptoUtil::decrypt(packet, m_key));
}

MarketSocketService::MarketSocketService(quint32 seed, QObject* parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("quvio-sim market"), QWebSocketServer::NonSecureMode, this)),
      m_rng(seed ^ 0x6d61726bu)
{
    connect(m_server, &QWebSocketServer::newConnection, this, &MarketSocketService::onConnection);
}

MarketSocketService::~MarketSocketService() = default;

quint16 MarketSocketService::listen(quint16 port)
{
    // A bound port is never 0, so 0 can stand for failure.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server->serverPort();
}

quint16 MarketSocketService::port() const { return m_server->serverPort(); }

void MarketSocketService::registerMessage(int code, Handler handler) { m_handlers.insert(code, std::move(handler)); }

QList<MarketSession*> MarketSocketService::sessions() const
{
    QList<MarketSession*> out;
    // Closed sessions stay in the list as null pointers and are skipped here.
    for (const auto& s : m_sessions)
        if (s)
            out << s.data();
    return out;
}

QList<QByteArray> MarketSocketService::receivedWithCode(int code) const
{
    QList<QByteArray> out;
    for (const QByteArray& p : m_received) {
        corekit::ByteBuffer r(p);
        if (r.readInt16() == code)
            out << p;
    }
    return out;
}

QByteArray MarketSocketService::handshake(quint32 first, quint32 second, quint32 third)
{
    corekit::ByteBuffer w;
    w.writeUint32(first).writeUint32(second).writeUint32(third);
    return w.toBuffer();
}

QString MarketSocketService::keyOf(quint32 second, quint32 third)
{
    // With second 7 and third 42 the key is "42.7".
    return QString::number(third) + QLatin1Char('.') + QString::number(second);
}

void MarketSocketService::onConnection()
{
    // One signal may stand for several waiting clients, so the queue is drained.
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        ++m_connections;
        std::uniform_int_distribution<quint32> dist;
        const quint32 first = dist(m_rng), second = dist(m_rng), third = dist(m_rng);
        auto* session = new MarketSession(socket, keyOf(second, third), socket);
        m_sessions << session;
        // Sent on the socket itself, unscrambled, because the client derives the key from it.
        socket->sendBinaryMessage(handshake(first, second, third));
        connect(socket, &QWebSocket::binaryMessageReceived, session,
                [this, session](const QByteArray& raw) { onPacket(*session, raw); });
        connect(socket, &QWebSocket::textMessageReceived, session, [session](const QString& text) {
            if (text.isEmpty())
                ++session->heartbeats;
        });
        // The session is the socket's child and goes with it.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        emit sessionOpened(session);
    }
}

void MarketSocketService::onPacket(MarketSession& session, const QByteArray& raw)
{
    const QByteArray packet = corekit::XorCryptoUtil::decrypt(raw, session.key());
    // Recorded before the checks below, so tests also see packets that get no answer.
    m_received << packet;
    if (silent || packet.size() < 2)
        return;
    try {
        corekit::ByteBuffer reader(packet);
        const int code = reader.readInt16();
        if (code != kLoginCode && !session.loggedIn)
            return;
        auto it = m_handlers.constFind(code);
        if (it == m_handlers.constEnd()) {
            QTextStream(stdout) << "quvio-sim: market message code " << code << " has no handler\n";
            return;
        }
        // The reader already stands behind the code, at the packet's first field.
        it.value()(session, code, reader);
    } catch (const std::exception& e) {
        QTextStream(stdout) << "quvio-sim: bad market packet: " << e.what() << "\n";
    }
}

} // namespace sim
