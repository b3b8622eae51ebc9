/*
 * Owns the current market connection and ties it to the protocol layer of the base class. Incoming
 * packets go to onMessage and outgoing ones through sendMsgPacket, while each opening first
 * replays the subscriptions and then tells the application. A refused login leads to a reconnect
 * without the refused token. Until initSocket has run there is no socket, and the calls that need
 * one do nothing.
 */
#include "app/market/websocketmanager.h"

#include "app/core/net/serviceconfig.h"
#include "app/market/marketseams.h"
#include "app/market/marketsocketlog.h"

#include <QCoreApplication>
#include <QUrl>

namespace app {
namespace {
const char kReplayOwner[] = "_ws_mgr_subscription_replay";
}

WebSocketManager::WebSocketManager() = default;

WebSocketManager::~WebSocketManager()
{
    // The application is the socket's parent and may already have deleted it; the QPointer is then
    // null, which prevents a second delete.
    if (m_socket) {
        m_socket->destroy();
        delete m_socket.data();
    }
}

QString WebSocketManager::endpoint()
{
    QString url = ServiceConfig::baseUrl(ServiceHost::MarketSocket);
    // Only a missing path is filled in; a configured one is kept.
    if (QUrl(url).path().isEmpty())
        url += QLatin1Char('/');
    return url;
}

void WebSocketManager::initSocket()
{
    MarketSocketLog::once(QStringLiteral("ws_mgr_init"), QStringLiteral("WebSocketManager 初始化行情 Socket"));
    if (m_socket) {
        m_socket->destroy();
        m_socket->deleteLater(); // we may be inside one of its callbacks
    }
    // Owned by the application, so it goes with the event loop it runs on.
    m_socket = new MarketWebSocket(endpoint(), timing, QCoreApplication::instance());
    // The provider is copied, so setting it later affects only the connection made by the next
    // initSocket.
    m_socket->identityProvider = identityProvider;
    m_socket->addMessageCallback(this, [this](const QByteArray& packet) { onMessage(packet); });
    m_socket->removeOpenCallback(kReplayOwner);
    m_socket->addOpenCallback(kReplayOwner, [this] {
        // The replay comes first, so the remembered subscriptions are requested before
        // marketOpened lets the application react.
        replaySubscriptions();
        if (MarketSeams::current().marketOpened)
            MarketSeams::current().marketOpened();
    });
}

void WebSocketManager::reConnectMarketSocket()
{
    MarketSocketLog::lifecycle(QStringLiteral("WebSocketManager 触发行情 Socket 重连"));
    if (m_socket)
        m_socket->reConnect();
}

void WebSocketManager::onLoginRefused(const QString& message)
{
    if (!m_socket || m_socket->lastLoginToken().isEmpty())
        return; // a guest login refused: nothing to fall back to
    MarketSocketLog::lifecycle(QStringLiteral("行情登录被拒 message=") + message + QStringLiteral("，以游客身份重连"));
    // The token must be marked as refused before the reconnect, or the new login could present it
    // again.
    m_socket->refuseToken(m_socket->lastLoginToken());
    m_socket->reConnect();
    if (MarketSeams::current().tokenRefused)
        MarketSeams::current().tokenRefused();
}

void WebSocketManager::sendMsgPacket(int, const QByteArray& packet)
{
    if (m_socket)
        m_socket->send(packet);
}

void WebSocketManager::addOnMarketOpenCallback(const void* owner, MarketWebSocket::OpenCallback fn)
{
    // Without a connection the callback is dropped, not queued, so initSocket must come first.
    if (!m_socket)
        return;
    // Removing the owner's earlier callback keeps a repeated registration from running twice per
    // opening.
    m_socket->removeOpenCallback(owner);
    m_socket->addOpenCallback(owner, std::move(fn));
}

void WebSocketManager::addOnMarketOpenCallbackImmediately(const void* owner, MarketWebSocket::OpenCallback fn)
{
    if (!m_socket)
        return;
    m_socket->removeOpenCallback(owner);
    m_socket->addOpenCallbackImmediately(owner, std::move(fn));
}

void WebSocketManager::removeOnMarketOpenCallback(const void* owner)
{
    if (m_socket)
        m_socket->removeOpenCallback(owner);
}

} // namespace app
