#pragma once

#include "app/market/klinevariety.h"
#include "app/market/onsocketcallback.h"
#include "app/market/orderedset.h"
#include "app/market/ownerregistry.h"
#include "app/market/protocolcode.h"
#include "corekit/net/bytebuffer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>

namespace app {

// The protocol layer of the market feed: decodes every packet by its message code,
// hands the records to listener registries keyed by their owners, writes every outgoing
// packet, remembers what was subscribed and replays it after each login. Sending is the
// subclass's (WebSocketManager: the market socket).
class AbsSocketManager : public ProtocolCode {
public:
    using QuoteCallback = std::function<void(const QString& fullCode, const QuoteMo& quote)>;
    using TradeStatusCallback = std::function<void(const QString& fullCode, const CodeTradeStatusMo& status)>;
    using BroadcastCallback = std::function<void(int kind, const QString& text)>;

    // The subscription managers the replay goes through; by default the process-wide ones.
    struct ReplayHooks {
        std::function<void()> quoteReplay;
        std::function<bool()> klineHasActiveHolders;
        std::function<void()> klineReplay;
    };

    AbsSocketManager();
    virtual ~AbsSocketManager() = default;
    AbsSocketManager(const AbsSocketManager&) = delete;
    AbsSocketManager& operator=(const AbsSocketManager&) = delete;

    // kind is always 2 and not used.
    virtual void sendMsgPacket(int kind, const QByteArray& packet) = 0;

    // ---- receiving
    void receiveMsgPacket(const QByteArray& packet);
    void decodeMsgPacket(int code, corekit::ByteBuffer& buffer);
    // The codes with a handler (18).
    [[nodiscard]] QList<int> handledCodes() const { return m_handlers.keys(); }

    // ---- registries (owner keys; see OwnerRegistry for delivery)
    void addOnAdvancedQuoteCallback(const void* owner, QuoteCallback fn);   // replaces, moves to the end
    void removeOnAdvancedQuoteCallback(const void* owner);
    void addOnKLineCallback(const void* owner, OnKLineCallback* listener);  // replaces, moves to the end
    void removeOnKLineCallback(const void* owner);
    void addOnCodeTradeStatusCallback(const void* owner, TradeStatusCallback fn); // the first stays
    void removeOnCodeTradeStatusCallback(const void* owner);
    void addOnBroadcastEventCallback(const void* owner, BroadcastCallback fn);    // the first stays
    void removeOnBroadcastEventCallback(const void* owner);
    void addOnVolTickCallback(const QString& key, OnVolTickCallback fn);          // the first stays
    void removeOnVolTickCallback(const QString& key);
    [[nodiscard]] int quoteCallbackCount() const { return m_quoteCallbacks.size(); }
    [[nodiscard]] int kLineCallbackCount() const { return m_klineCallbacks.size(); }
    [[nodiscard]] int broadcastCallbackCount() const { return m_broadcastCallbacks.size(); }
    [[nodiscard]] int volTickCallbackCount() const { return m_volTickCallbacks.size(); }
    [[nodiscard]] bool hasVolTickCallback(const QString& key) const { return m_volTickCallbacks.contains(key); }

    // ---- requests
    // Repeats go (first kept); the frequency is the session's quote tier, not the argument.
    void sendAdvancedQuoteSubscription(const QStringList& fullCodes, int frequency);
    void getKLines(const QList<KLineVariety>& varieties, int frequency, qint64 timestamp);
    void getKLineHistoryFile(const QString& fullCode, int timeType, qint64 timestamp);
    void requestVolTick(const QStringList& codes);
    void requestTrend(const QString& code);
    // flag 1 joins the symbol's live room, 0 leaves it.
    void requestDanmakuStockRoom(const QString& code, int flag);
    // After every login: quotes, short quotes, K-lines, volume ticks, trends, stock watch, room.
    void replaySubscriptions();
    // Forgets what was subscribed, as a new process starts; the callbacks stay (tests: the
    // app's socket outlives each test, and a login would replay the last one's series).
    void resetSubscriptionsForTests();

    ReplayHooks replayHooks;
    // The base of the history-file URLs of 10006, ending in "/".
    std::function<QString()> historyFileBase;

    // What is remembered (tests, traces).
    [[nodiscard]] const OrderedSet& quoteCodeSet() const { return m_quoteCodes; }
    [[nodiscard]] const QList<KLineVariety>& trackedKLineVarieties() const { return m_tracked; }
    [[nodiscard]] const OrderedSet& trendCodeSet() const { return m_trendCodes; }
    [[nodiscard]] const OrderedSet& volTickCodeSet() const { return m_volTickCodes; }
    [[nodiscard]] std::optional<QString> danmakuRoomTarget() const { return m_roomTarget; }

    // Packet writers (before scrambling).
    [[nodiscard]] static QByteArray quotePacket(const QStringList& codes, int frequency);
    [[nodiscard]] static QByteArray kLinesPacket(const QList<KLineVariety>& varieties, int frequency);
    [[nodiscard]] static QByteArray historyFilePacket(const QString& fullCode, int timeType, qint64 timestamp);
    // encodeURIComponent: letters, digits and -_.!~*'() stay.
    [[nodiscard]] static QString encodeUriComponent(const QString& text);

protected:
    QString tag = QStringLiteral("WebSocketManager");
    // The login answer said no (status 0).
    virtual void onLoginRefused(const QString& /*message*/) {}

private:
    using Handler = void (AbsSocketManager::*)(corekit::ByteBuffer&);
    void send(const QByteArray& packet) { sendMsgPacket(2, packet); }

    void handleLoginMarket(corekit::ByteBuffer& r);
    void handleGetServerTimestamp(corekit::ByteBuffer& r);
    void handleRequestStockAdvanced(corekit::ByteBuffer& r);
    void handleRequestStockAdvancedShort(corekit::ByteBuffer& r);
    void handleAckEntries(int code, corekit::ByteBuffer& r, const QString& onceKey, const QString& onceText);
    void handleSendCodeState(corekit::ByteBuffer& r);
    void handleAdvancedQuote(corekit::ByteBuffer& r);
    void handleFirstKLineQuote(corekit::ByteBuffer& r);
    void handleKLineQuote(corekit::ByteBuffer& r);
    void handleGetHistoryFile(corekit::ByteBuffer& r);
    void handleBroadcastEvent(corekit::ByteBuffer& r);
    void handleBulletChatEvent(corekit::ByteBuffer& r);
    void handleHotEvent(corekit::ByteBuffer& r);
    void handleStockWatch(corekit::ByteBuffer& r);
    void handleFirstVolTickQuoteJApp(corekit::ByteBuffer& r);
    void handleVolTickQuote(corekit::ByteBuffer& r);
    void handleChangeVolTick(corekit::ByteBuffer& r);
    void handleTrend(corekit::ByteBuffer& r);
    void handleWarnOperation(corekit::ByteBuffer& r);

    // False (and the frame is logged and dropped) when count records of at least
    // recordSize bytes cannot fit in what is left of the frame.
    [[nodiscard]] bool countFits(int code, qint64 count, qsizetype recordSize, const corekit::ByteBuffer& r) const;

    void sendAdvancedQuotePacket(const QStringList& codes, int frequency);
    void sendKLinesPacket(const QList<KLineVariety>& varieties, int frequency, qint64 timestamp);
    void trackKLineVarieties(const QList<KLineVariety>& varieties);
    void sendVolTickPacket(const QStringList& codes);
    void sendTrendPacket(const QString& code);
    void sendDanmakuStockRoomPacket(const QString& code, int flag);
    void sendCodeListPacket(int code, qint64 head, const QStringList& codes);

    QHash<int, Handler> m_handlers;
    OwnerRegistry<const void*, QuoteCallback> m_quoteCallbacks;
    OwnerRegistry<const void*, OnKLineCallback*> m_klineCallbacks;
    OwnerRegistry<const void*, TradeStatusCallback> m_tradeStatusCallbacks;
    OwnerRegistry<const void*, BroadcastCallback> m_broadcastCallbacks;
    OwnerRegistry<QString, OnVolTickCallback> m_volTickCallbacks;
    OwnerRegistry<const void*, OnStockWatchCallback> m_stockWatchCallbacks; // nothing registers one

    OrderedSet m_quoteCodes;
    OrderedSet m_shortQuoteCodes; // replayed when not empty; nothing fills it
    QList<KLineVariety> m_tracked;
    qint64 m_kLineHistoryTime = std::numeric_limits<qint64>::max();
    int m_kLineFrequency = 1000;
    OrderedSet m_volTickCodes;
    OrderedSet m_trendCodes;
    OrderedSet m_stockWatchCodes; // replayed when not empty; nothing fills it
    std::optional<QString> m_roomTarget;
};

} // namespace app
