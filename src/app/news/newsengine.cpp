/*
 * Joins the news hub, the flash socket and the user info through callbacks and Qt signals, so none
 * of them has to call the others directly. Requests go out through the adapter and the hub's
 * connectFlashSocket hook; sign-in changes and socket state come back through the connections. All
 * of them work on the shared instances, so wiring twice would run each connected slot twice.
 */
#include "app/news/newsengine.h"

#include "app/account/userinfomag.h"
#include "app/core/neighbours.h"
#include "app/news/flashdispatcher.h"
#include "app/news/newsmag.h"
#include "app/news/newwebsocket1.h"

#include <memory>

namespace app {

namespace {
// What the app core asks of the news feed.
struct NewsFeedAdapter : NewsFeedService {
    void reconnectToNetwork() override { NewsMag::instance().reconnectToNetwork(); }
    void checkFlashActionExpiration(const QDateTime&) override { NewsMag::instance().checkFlashActionExpiration(); }
    void closeSockets() override { NewWebSocket1::instance().closeSocket1(); }
};
} // namespace

void wireNewsEngine()
{
    Neighbours::setNews(std::make_shared<NewsFeedAdapter>());
    NewsMag& mag = NewsMag::instance();
    NewWebSocket1& socket = NewWebSocket1::instance();
    UserInfoMag& user = UserInfoMag::instance();
    mag.connectFlashSocket = [&socket] { socket.connectToWebSocket1(); };
    QObject::connect(&user, &UserInfoMag::newsHistoryClearRequested, &mag, [&mag] { mag.cleanHistData(); });
    QObject::connect(&user, &UserInfoMag::flashSocketReconnectRequested, &socket, [&socket] { socket.reConnectSocket1(); });
    FlashMessageSinks::current().tokenExpired = [&user] { user.clearnUserInfo(); };
    // Back online after being offline: clear and subscribe again.
    auto wasOffline = std::make_shared<bool>(false);
    // The flag lives in the lambda, so the first online signal after start refreshes nothing.
    // Offline, offline, online gives one refresh.
    QObject::connect(&socket, &NewWebSocket1::onlineChanged, &mag, [wasOffline, &mag](bool online) {
        if (!online) {
            *wasOffline = true;
        } else if (*wasOffline) {
            *wasOffline = false;
            mag.reconnectToNetwork();
        }
    });
}

} // namespace app
