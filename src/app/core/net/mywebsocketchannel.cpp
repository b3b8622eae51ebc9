/*
 * Runs one QWebSocket and turns its signals into three callbacks: open, message and error. connect
 * wires the signals, arms the handshake timer and opens the socket; the first frame then triggers
 * open and is delivered as a message as well. Socket error, disconnection and handshake timeout
 * share one flag per connection, so the caller gets at most one error. Each callback also compares
 * its generation with the current one, which close advances, so nothing from a closed connection
 * gets through.
 */
#include "app/core/net/mywebsocketchannel.h"

#include "corekit/console.h"

#include <QWebSocket>

namespace app {

MyWebSocketChannel::MyWebSocketChannel(QObject* parent) : QObject(parent) {}

MyWebSocketChannel::~MyWebSocketChannel() { close(); }

// The signals are disconnected before abort, so tearing the socket down is not reported as a lost
// connection. deleteLater is needed because this can run inside one of the socket's own signals.
void MyWebSocketChannel::detach()
{
    if (!m_socket)
        return;
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool MyWebSocketChannel::connect(ErrorFn onError, OpenFn onOpen, MessageFn onMessage, const QString& url,
                                 const QVariant& param)
{
    ++m_generation;
    if (m_isConnected) {
        corekit::Console::debug(QStringLiteral("WebSocket 已连接，跳过重复连接"));
        return true;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("ws") && parsed.scheme() != QLatin1String("wss")))
        return false;
    detach();
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    const quint64 gen = m_generation;
    // Both flags live on the heap because the lambdas are copied into several connections, and
    // every copy must see the same value. Thus a text frame after a binary one is not taken for
    // the first.
    auto state = std::make_shared<bool>(true); // first-frame flag
    auto reported = std::make_shared<bool>(false);

    if (param.isValid()) {
        corekit::Console::debug(QStringLiteral("已发送初始参数"));
        QPointer<QWebSocket> sock = m_socket;
        QTimer::singleShot(1000, this, [this, sock, param] {
            // A second later the socket may have been deleted or replaced; the parameter goes out
            // only if it is still the current one.
            if (sock && sock == m_socket) {
                if (param.typeId() == QMetaType::QByteArray)
                    sock->sendBinaryMessage(param.toByteArray());
                else
                    sock->sendTextMessage(param.toString());
            }
        });
    }
    // Set before the upgrade is answered, so the flag covers a connection still being made as well
    // as a live one. sendMessage therefore also looks at the socket's own state.
    m_isConnected = true;

    auto deliver = [this, gen, state, onOpen, onMessage](const QVariant& frame) {
        if (gen != m_generation)
            return;
        if (*state) {
            *state = false;
            if (onOpen)
                onOpen();
        }
        // The generation is checked again because onOpen may have closed this connection, and the
        // frame must then not be delivered.
        if (gen == m_generation && onMessage)
            onMessage(frame);
    };
    QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                     [deliver](const QByteArray& b) { deliver(QVariant(b)); });
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, this,
                     [deliver](const QString& t) { deliver(QVariant(t)); });
    QObject::connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, gen, reported, onError](QAbstractSocket::SocketError) {
                         if (gen != m_generation || *reported)
                             return;
                         *reported = true;
                         m_isConnected = false;
                         // When an error is followed by the disconnected signal, the flag set
                         // above keeps this more specific reason as the one reported.
                         const QString why = m_socket ? m_socket->errorString() : QString();
                         if (onError)
                             onError(why);
                     });
    QObject::connect(m_socket, &QWebSocket::disconnected, this, [this, gen, reported, onError] {
        if (gen != m_generation || *reported)
            return;
        *reported = true;
        m_isConnected = false;
        if (onError)
            onError(disconnectedReason());
    });
    m_upgraded = false;
    QObject::connect(m_socket, &QWebSocket::connected, this, [this, gen] {
        if (gen != m_generation)
            return;
        m_upgraded = true;
        if (m_handshake)
            m_handshake->stop();
    });
    if (!m_handshake) {
        m_handshake = new QTimer(this);
        m_handshake->setSingleShot(true);
    }
    // The timer outlives a single connection, so the slot holding the previous connection's
    // callbacks is removed before the new one is attached.
    QObject::disconnect(m_handshake, nullptr, this, nullptr);
    QObject::connect(m_handshake, &QTimer::timeout, this, [this, gen, reported, onError] {
        if (gen != m_generation || *reported || m_upgraded)
            return;
        *reported = true;
        m_isConnected = false;
        corekit::Console::debug(QStringLiteral("WebSocket 握手超时 %1ms").arg(m_handshakeTimeoutMs));
        // abort can emit disconnected at once. The reported flag is already set by then, so the
        // caller gets the handshake reason and not the disconnect one.
        if (m_socket)
            m_socket->abort();
        if (onError)
            onError(handshakeTimeoutReason());
    });
    // Zero or less switches this timeout off. FeedConnection passes 0 when the server speaks first
    // and times the first frame itself.
    if (m_handshakeTimeoutMs > 0)
        m_handshake->start(m_handshakeTimeoutMs);
    // Opened last, with all signals connected and the timer armed, so no early signal is missed.
    m_socket->open(parsed);
    return true;
}

bool MyWebSocketChannel::sendMessage(const QVariant& message)
{
    if (!m_isConnected || !m_socket)
        return false;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // The type held by the QVariant decides the frame kind: a QByteArray goes out as binary,
        // anything else as text.
        if (message.typeId() == QMetaType::QByteArray)
            m_socket->sendBinaryMessage(message.toByteArray());
        else
            m_socket->sendTextMessage(message.toString());
    }
    return true;
}

QString MyWebSocketChannel::disconnectedReason() { return QStringLiteral("网络断开,正在重连"); }

QString MyWebSocketChannel::handshakeTimeoutReason() { return QStringLiteral("握手超时"); }

void MyWebSocketChannel::startHeartbeat(const QVariant& frame, int intervalMs)
{
    if (m_heartbeat)
        m_heartbeat->stop();
    else
        m_heartbeat = new QTimer(this);
    // Without this a second call would leave the earlier slot attached, and each tick would send
    // both the old frame and the new one. Ticks that fall before the upgrade send nothing, since
    // sendMessage checks the socket state.
    QObject::disconnect(m_heartbeat, nullptr, this, nullptr);
    QObject::connect(m_heartbeat, &QTimer::timeout, this, [this, frame] { (void)sendMessage(frame); });
    m_heartbeat->start(intervalMs);
}

// May be called repeatedly and from inside a callback. The timers are stopped but kept for the
// next connect, and advancing the generation makes any callback still running stale.
void MyWebSocketChannel::close()
{
    if (m_heartbeat)
        m_heartbeat->stop();
    if (m_handshake)
        m_handshake->stop();
    m_upgraded = false;
    ++m_generation;
    detach();
    m_isConnected = false;
}

} // namespace app
