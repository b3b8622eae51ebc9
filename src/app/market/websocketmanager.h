#pragma once

#include "app/market/abssocketmanager.h"
#include "app/market/marketwebsocket.h"

#include <QPointer>
#include <functional>

namespace app {

// The protocol layer over the one market socket: it creates the connection, receives its
// unscrambled packets and sends through it. Registries and remembered subscriptions outlive
// the connection; open callbacks live in the connection and must be registered again.
class WebSocketManager : public AbsSocketManager {
public:
    WebSocketManager();
    ~WebSocketManager() override;

    // Replaces the connection (a new one starts connecting at once); the replay runs after
    // every login on it.
    void initSocket();
    void reConnectMarketSocket();
    // Lost silently while there is no connection.
    void sendMsgPacket(int kind, const QByteArray& packet) override;
    void onMessage(const QByteArray& packet) { receiveMsgPacket(packet); }

    void addOnMarketOpenCallback(const void* owner, MarketWebSocket::OpenCallback fn);
    void addOnMarketOpenCallbackImmediately(const void* owner, MarketWebSocket::OpenCallback fn);
    void removeOnMarketOpenCallback(const void* owner);

    [[nodiscard]] MarketWebSocket* socket() const { return m_socket; }
    // The endpoint: the configured market socket host with the path "/".
    [[nodiscard]] static QString endpoint();

    // What a new connection is made with (tests shorten the timing).
    MarketWebSocket::Timing timing;
    std::function<MarketWebSocket::LoginIdentity()> identityProvider;

protected:
    // A refused token: this connection goes on as a guest, and the account is asked about it.
    void onLoginRefused(const QString& message) override;

private:
    QPointer<MarketWebSocket> m_socket;
};

} // namespace app
