/*
 * Accepts WebSocket clients on loopback, gives each its own key and turns its frames into handler
 * calls. A new connection gets a session tied to its socket and an unscrambled key frame; after
 * that one key serves both directions. Incoming packets are recorded, then counted if empty or
 * dispatched by id, and a handler can answer through the session it is given.
 */
#include "flashsocketservice.h"

#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

namespace sim {

FlashSession::FlashSession(QWebSocket* socket, QString key, QObject* parent)
    : QObject(parent), m_socket(socket), m_key(std::move(key))
{
}

void FlashSession::send(const QByteArray& packet)
{
    // Sending makes the same call as receiving, since an XOR with the same key undoes itself.
    m_socket->sendBinaryMessage(corekit::XorCryptoUtil::decrypt(packet, m_key));
}

FlashSocketService::FlashSocketService(quint32 seed, QObject* parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("quvio-sim flash"), QWebSocketServer::NonSecureMode, this)),
      m_rng(seed)
{
    connect(m_server, &QWebSocketServer::newConnection, this, &FlashSocketService::onConnection);
}

FlashSocketService::~FlashSocketService() = default;

quint16 FlashSocketService::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server->serverPort();
}

quint16 FlashSocketService::port() const { return m_server->serverPort(); }

void FlashSocketService::registerMessage(qint16 messageId, Handler handler)
{
    m_handlers.insert(messageId, std::move(handler));
}

QList<FlashSession*> FlashSocketService::sessions() const
{
    QList<FlashSession*> out;
    // A session deleted with its socket leaves a null pointer in the list, which is skipped here.
    for (const auto& s : m_sessions)
        if (s)
            out << s.data();
    return out;
}

QByteArray FlashSocketService::keyFrame(qint32 at4, qint32 at8)
{
    QByteArray frame(12, '\0');
    auto* p = reinterpret_cast<uchar*>(frame.data());
    qToLittleEndian<qint32>(0x4b455931, p); // "1YEK": unused by the client
    qToLittleEndian<qint32>(at4, p + 4);
    qToLittleEndian<qint32>(at8, p + 8);
    return frame;
}

void FlashSocketService::onConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        std::uniform_int_distribution<qint32> dist(-2000000000, 2000000000);
        // Separate statements fix the order of the two draws, which a seeded run needs to repeat
        // its keys.
        const qint32 a = dist(m_rng);
        const qint32 b = dist(m_rng);
        const QByteArray frame = keyFrame(a, b);
        auto* session = new FlashSession(socket, corekit::XorCryptoUtil::generateKey(frame), socket);
        m_sessions << session;
        // Sent raw, as the client needs these bytes to work out the key, and before sessionOpened,
        // so packets sent from its slots come after it.
        socket->sendBinaryMessage(frame);
        connect(socket, &QWebSocket::binaryMessageReceived, session, [this, session](const QByteArray& raw) {
            const QByteArray packet = corekit::XorCryptoUtil::decrypt(raw, session->key());
            m_received << packet;
            // The client's keep-alive (and its answer to 1201) is an empty frame.
            if (packet.isEmpty()) {
                ++m_heartbeats;
                return;
            }
            // Covers the handler too: a std::exception thrown there is logged and the connection
            // stays open.
            try {
                auto reader = corekit::ByteBufferHelper::fromBytes(packet);
                const qint16 id = reader.readInt16();
                auto it = m_handlers.constFind(id);
                if (it == m_handlers.constEnd()) {
                    QTextStream(stdout) << "quvio-sim: flash message id " << id << " has no handler\n";
                    return;
                }
                it.value()(*session, id, reader);
            } catch (const std::exception& e) {
                QTextStream(stdout) << "quvio-sim: bad flash packet: " << e.what() << "\n";
            }
        });
        // Deletion waits for the event loop because the socket is still emitting; the session goes
        // with it as its child.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        emit sessionOpened(session);
    }
}

} // namespace sim
