#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace app {

// Online state of the news sockets; the first online report after an offline one reconnects
// the news feed and the market socket.
class NetworkStateProvider : public QObject {
    Q_OBJECT
public:
    static NetworkStateProvider& instance();
    NetworkStateProvider() = default;

    [[nodiscard]] bool isOnline() const { return m_online; }
    void registerConnection(const QString& name);
    void unregisterConnection(const QString& name);
    void updateConnectionStatus(bool connected);
    void updateConnection(bool online);

signals:
    void changed();

private:
    void updateOverallConnectionStatus();
    bool m_online = true;
    bool m_wasOffline = false;
    QMap<QString, bool> m_connections;
};

class TokenStateProvider : public QObject {
    Q_OBJECT
public:
    static TokenStateProvider& instance();
    TokenStateProvider() = default;

    [[nodiscard]] bool isTokenExpired() const { return m_expired; }
    void setTokenExpired(bool expired);
    void clearTokenExpired() { setTokenExpired(false); }

signals:
    void changed();

private:
    bool m_expired = false;
};

// Nothing changes it; the membership-expired banner listens to it.
class VipStateProvider : public QObject {
    Q_OBJECT
public:
    static VipStateProvider& instance();
    [[nodiscard]] bool isVipExpired() const { return false; }

signals:
    void changed();
};

} // namespace app
