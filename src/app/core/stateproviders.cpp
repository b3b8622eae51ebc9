/*
 * Tracks connection, token and VIP state in process-wide singletons that announce changes through
 * changed(). Socket reports are combined into one online flag by OR, and a return from offline
 * triggers reconnects. Setters compare with the stored value first, so repeated reports emit
 * nothing.
 */
#include "app/core/stateproviders.h"

#include "app/core/neighbours.h"
#include "corekit/console.h"
#include "corekit/logutils.h"

#include <QDebug>

namespace app {

NetworkStateProvider& NetworkStateProvider::instance()
{
    static NetworkStateProvider s;
    return s;
}

// Inserting replaces the value of a known name, so registering again marks it disconnected. The
// overall state is not recomputed here.
void NetworkStateProvider::registerConnection(const QString& name) { m_connections.insert(name, false); }
void NetworkStateProvider::unregisterConnection(const QString& name) { m_connections.remove(name); }

void NetworkStateProvider::updateConnectionStatus(bool connected)
{
    m_connections.insert(QStringLiteral("WebSocket1"), connected);
    updateOverallConnectionStatus();
}

void NetworkStateProvider::updateOverallConnectionStatus()
{
    if (m_connections.isEmpty()) {
        updateConnection(false);
        return;
    }
    bool any = false;
    for (bool v : std::as_const(m_connections))
        any = any || v;
    updateConnection(any);
}

void NetworkStateProvider::updateConnection(bool online)
{
    if (online != m_online) {
        m_online = online;
        const QString line = QStringLiteral("网络状态: ") + (online ? QStringLiteral("在线") : QStringLiteral("离线"));
        corekit::Console::debug(line);
        corekit::LogUtils::i(line);
        emit changed();
    }
    // m_wasOffline starts false, so a first online report reconnects nothing. The sequence
    // offline, online, online reconnects once, at the second report, after changed() has gone out.
    if (online && m_wasOffline) {
        Neighbours::news().reconnectToNetwork();
        Neighbours::market().reConnectMarketSocket();
    }
    m_wasOffline = !online;
}

TokenStateProvider& TokenStateProvider::instance()
{
    static TokenStateProvider s;
    return s;
}

void TokenStateProvider::setTokenExpired(bool expired)
{
    if (expired == m_expired)
        return;
    m_expired = expired;
    corekit::LogUtils::i(QStringLiteral("Token状态: ") + (expired ? QStringLiteral("已过期") : QStringLiteral("有效")));
    emit changed();
}

VipStateProvider& VipStateProvider::instance()
{
    static VipStateProvider s;
    return s;
}

} // namespace app
