#pragma once

#include "app/market/websocketmanager.h"

#include <QStringList>

namespace app {

// The one entry point to the market feed: start, forced reconnect, requests and listener
// registries, all forwarded to the single WebSocketManager, and two translations of chart
// periods into the server's time types. Before init() there is no connection: requests are
// lost and open callbacks cannot be registered; the other registries already take listeners.
class SocketFactory {
public:
    static SocketFactory& instance();
    SocketFactory() = default;
    SocketFactory(const SocketFactory&) = delete;
    SocketFactory& operator=(const SocketFactory&) = delete;

    [[nodiscard]] WebSocketManager& manager() { return m_manager; }

    // A new connection starts at once; the trading-time tables start loading, unawaited.
    void init();
    void reConnectMarketSocket() { m_manager.reConnectMarketSocket(); }

    void sendAdvancedQuoteSubscription(const QStringList& fullCodes);
    // A frequency of -1 is the session's quote tier; the newest history files are asked for.
    void getKLines(const QList<KLineVariety>& varieties, int frequency = -1);
    void getKLineHistoryFile(const QString& fullCode, int timeType, qint64 timestamp)
    {
        m_manager.getKLineHistoryFile(fullCode, timeType, timestamp);
    }
    void requestVolTick(const QStringList& codes) { m_manager.requestVolTick(codes); }
    void requestTrend(const QString& code) { m_manager.requestTrend(code); }
    void requestDanmakuStockRoom(const QString& code, int flag) { m_manager.requestDanmakuStockRoom(code, flag); }

    void addOnAdvancedQuoteCallback(const void* owner, AbsSocketManager::QuoteCallback fn)
    {
        m_manager.addOnAdvancedQuoteCallback(owner, std::move(fn));
    }
    void removeOnAdvancedQuoteCallback(const void* owner) { m_manager.removeOnAdvancedQuoteCallback(owner); }
    void addOnKLineCallback(const void* owner, OnKLineCallback* listener) { m_manager.addOnKLineCallback(owner, listener); }
    void removeOnKLineCallback(const void* owner) { m_manager.removeOnKLineCallback(owner); }
    void addOnCodeTradeStatusCallback(const void* owner, AbsSocketManager::TradeStatusCallback fn)
    {
        m_manager.addOnCodeTradeStatusCallback(owner, std::move(fn));
    }
    void removeOnCodeTradeStatusCallback(const void* owner) { m_manager.removeOnCodeTradeStatusCallback(owner); }
    void addOnVolTickCallback(const QString& key, OnVolTickCallback fn) { m_manager.addOnVolTickCallback(key, std::move(fn)); }
    void removeOnVolTickCallback(const QString& key) { m_manager.removeOnVolTickCallback(key); }
    void addOnBroadcastEventCallback(const void* owner, AbsSocketManager::BroadcastCallback fn)
    {
        m_manager.addOnBroadcastEventCallback(owner, std::move(fn));
    }
    void removeOnBroadcastEventCallback(const void* owner) { m_manager.removeOnBroadcastEventCallback(owner); }
    void addOnMarketOpenCallback(const void* owner, MarketWebSocket::OpenCallback fn)
    {
        m_manager.addOnMarketOpenCallback(owner, std::move(fn));
    }
    void addOnMarketOpenCallbackImmediately(const void* owner, MarketWebSocket::OpenCallback fn)
    {
        m_manager.addOnMarketOpenCallbackImmediately(owner, std::move(fn));
    }
    void removeOnMarketOpenCallback(const void* owner) { m_manager.removeOnMarketOpenCallback(owner); }

    // 13, 14 -> 2; 16, 18-21 -> 4; 22, 220 -> 1; any other code itself.
    [[nodiscard]] static int periodToTimeType(int period);
    // The periods the client builds from smaller bars: 13, 14, 16, 18-21.
    [[nodiscard]] static bool isCustomTimeType(int period);

private:
    WebSocketManager m_manager;
};

} // namespace app
