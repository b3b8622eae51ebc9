/*
 * Turns frames of the market feed into records for listeners, and subscription calls into outgoing
 * packets. An incoming frame starts with an int16 message code that picks a handler from a table;
 * the handler reads the body field by field in wire order, updates a shared cache where there is
 * one, then calls the registered listeners. The request methods come in two layers: the outer one
 * remembers what was asked for, the inner one writes and sends the packet. After a login,
 * replaySubscriptions uses the inner layer and the subscription managers to ask again without
 * altering what is remembered.
 */
#include "app/market/abssocketmanager.h"

#include "app/core/net/serviceconfig.h"
#include "app/core/session.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/logtext.h"
#include "app/market/marketseams.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotecachemanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/servertimeutil.h"
#include "app/market/tradestatuscache.h"
#include "app/market/trendmanager.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace app {
namespace {

using corekit::ByteBuffer;

// The smallest trade-status entry: an empty code, the state and the unused uint32.
constexpr qsizetype kTradeStatusMinSize = 2 + 1 + 4;
// A 10126 record: the unused int16 and the smallest volume tick.
constexpr qsizetype kVolTickRecordMinSize = 2 + VolTickMetaInfoMo::kMinWireSize;

using logtext::n;

ordered_json parseObject(const QString& text)
{
    // Only text that is not JSON throws here; an array or a bare number passes, so callers check
    // is_object() before looking up fields. The message quotes at most 120 characters, which keeps
    // a large bad body out of the error log.
    ordered_json j = corekit::parseJson(text.toUtf8());
    if (j.is_discarded())
        throw std::invalid_argument("not JSON: " + text.left(120).toStdString());
    return j;
}

// A history file name "name.count.start.end"; anything else throws.
KLineUrlMo historyFile(const QString& name, const QString& base, const QString& fullCode, int timeType)
{
    // With code "X:1", timeType 5 and name "abc.500.1700.1800", the result has fileName "abc",
    // count 500, start 1700, end 1800 and a url of base + "X%3A1/5/abc". Parts after the fourth
    // are ignored.
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() < 4)
        throw std::invalid_argument("history file name without four parts: " + name.toStdString());
    KLineUrlMo f;
    f.fileName = parts[0];
    // Each conversion needs its own flag because toLongLong returns 0 on failure, which could not
    // be told from a real 0. An empty part, as in "abc..1.2", fails too.
    bool ok1 = false, ok2 = false, ok3 = false;
    f.count = parts[1].toLongLong(&ok1);
    f.startTime = parts[2].toLongLong(&ok2);
    f.endTime = parts[3].toLongLong(&ok3);
    if (!ok1 || !ok2 || !ok3)
        throw std::invalid_argument("history file name with a part that is no number: " + name.toStdString());
    // Only the first part of the name goes into the address. The code is percent-encoded so that a
    // slash or colon in it cannot split the path.
    f.url = base + AbsSocketManager::encodeUriComponent(fullCode) + QLatin1Char('/') + n(timeType) + QLatin1Char('/')
        + parts[0];
    return f;
}

} // namespace

AbsSocketManager::AbsSocketManager()
{
    // A code missing from this table is dropped by decodeMsgPacket with a notice, so a new message
    // needs an entry here as well as its handler.
    m_handlers = {
        {msgKLineQuote, &AbsSocketManager::handleKLineQuote},
        {msgAdvancedQuote, &AbsSocketManager::handleAdvancedQuote},
        {msgGetHistoryFile, &AbsSocketManager::handleGetHistoryFile},
        {msgFirstKLineQuote, &AbsSocketManager::handleFirstKLineQuote},
        {msgCodeState, &AbsSocketManager::handleSendCodeState},
        {msgRequestStockAdvancedShort, &AbsSocketManager::handleRequestStockAdvancedShort},
        {msgBroadcastEvent, &AbsSocketManager::handleBroadcastEvent},
        {msgHotEvent, &AbsSocketManager::handleHotEvent},
        {msgStockWatch, &AbsSocketManager::handleStockWatch},
        {msgFirstVolTickQuote, &AbsSocketManager::handleFirstVolTickQuoteJApp},
        {msgVolTickQuote, &AbsSocketManager::handleVolTickQuote},
        {msgChangeVolTick, &AbsSocketManager::handleChangeVolTick},
        {msgRequestStockAdvanced, &AbsSocketManager::handleRequestStockAdvanced},
        {msgGetServerTimestamp, &AbsSocketManager::handleGetServerTimestamp},
        {msgTrend, &AbsSocketManager::handleTrend},
        {msgWarnOperation, &AbsSocketManager::handleWarnOperation},
        {msgLoginMarket, &AbsSocketManager::handleLoginMarket},
        {msgBulletChat, &AbsSocketManager::handleBulletChatEvent},
    };
    // The managers are looked up when a hook runs, not while this object is being built. The hooks
    // are public members, so a caller can replace them after construction.
    replayHooks.quoteReplay = [] { QuoteSubscriptionManager::instance().replay(); };
    replayHooks.klineHasActiveHolders = [] { return KLineSubscriptionManager::instance().hasActiveHolders(); };
    replayHooks.klineReplay = [] { KLineSubscriptionManager::instance().replay(); };
    // Evaluated once for each history-file frame, so the address follows the service configuration
    // of that moment.
    historyFileBase = [] { return ServiceConfig::url(ServiceHost::Files, QStringLiteral("kline/")); };
}

// ---- receiving

void AbsSocketManager::receiveMsgPacket(const QByteArray& packet)
{
    // Reading the code moves the buffer on by two bytes, so the handler starts at the first byte
    // of the body.
    ByteBuffer r(packet);
    const int code = r.readInt16();
    decodeMsgPacket(code, r);
}

void AbsSocketManager::decodeMsgPacket(int code, ByteBuffer& buffer)
{
    // Unknown codes are keyed by their number, so each one gets its own notice.
    const auto it = m_handlers.constFind(code);
    if (it == m_handlers.constEnd()) {
        MarketSocketLog::once(QStringLiteral("unknown_msg_") + n(code),
                              QStringLiteral("未注册消息码 code=") + n(code) + QStringLiteral("（仅提示一次）"));
        return;
    }
    // A handler or a listener that throws costs just the rest of its own frame; the next packet is
    // decoded as usual. Handlers with a try block of their own do not reach this one.
    try {
        (this->*it.value())(buffer);
    } catch (const std::exception& e) {
        MarketSocketLog::error(QStringLiteral("处理消息失败 code=") + n(code) + QStringLiteral(" error=")
                               + QString::fromUtf8(e.what()));
        reportMarketError(e, QStringLiteral("处理行情消息异常 code=") + n(code));
    }
}

bool AbsSocketManager::countFits(int code, qint64 count, qsizetype recordSize, const ByteBuffer& r) const
{
    // Dividing what remains avoids the overflow that count * recordSize could cause with a huge
    // count from the wire. With 69 bytes left and 7-byte records, 69 / 7 = 9, so a count of 10 is
    // refused. Zero and negative counts pass, because the loops that follow then do not run.
    // recordSize is often a minimum, so passing does not prove that the records really fit.
    if (count <= 0 || count <= r.remaining() / recordSize)
        return true;
    MarketSocketLog::debounced(QStringLiteral("bad_count_") + n(code),
                               QStringLiteral("帧内计数超出剩余字节，整帧丢弃 code=") + n(code) + QStringLiteral(" count=")
                                   + n(count) + QStringLiteral(" remaining=") + n(r.remaining()));
    return false;
}

void AbsSocketManager::handleLoginMarket(ByteBuffer& r)
{
    try {
        // The whole answer is one JSON string.
        const ordered_json j = parseObject(r.readString());
        MarketSocketLog::lifecycle(QStringLiteral("行情登录返回: ") + QString::fromUtf8(corekit::dumpJson(j)));
        // Only an integer status of 0 counts as a refusal. A missing status, the string "0" or a
        // body that is not an object leaves onLoginRefused uncalled. A refusal without a message
        // passes an empty string.
        const auto status = j.is_object() ? j.find("status") : j.end();
        if (j.is_object() && status != j.end() && status->is_number_integer() && status->get<qint64>() == 0)
            onLoginRefused(corekit::jsonfield::stringOf(j, "message").value_or(QString()));
    } catch (const std::exception& e) {
        // Caught here rather than in decodeMsgPacket so that the log and the report name the login
        // step.
        MarketSocketLog::error(QStringLiteral("处理行情登录响应失败: ") + QString::fromUtf8(e.what()));
        reportMarketError(e, QStringLiteral("处理Socket登录成功响应异常"));
    }
}

void AbsSocketManager::handleGetServerTimestamp(ByteBuffer& r)
{
    // The server's time is stored before the answer goes out. The answer is a bare message code
    // with no body.
    ServerTimeUtil::instance().setTime(r.readUint32());
    ByteBuffer w;
    w.writeInt16(799);
    send(w.toBuffer());
}

void AbsSocketManager::handleAckEntries(int code, ByteBuffer& r, const QString& onceKey, const QString& onceText)
{
    // Common body of both subscription answers: an int16 count, a uint32 server time, then the
    // entries. The time is stored only once the count has been accepted, so a dropped frame does
    // not move the clock.
    const int count = r.readInt16();
    const qint64 serverTime = r.readUint32();
    if (!countFits(code, count, kTradeStatusMinSize, r))
        return;
    ServerTimeUtil::instance().setTime(serverTime);
    MarketSocketLog::once(onceKey, onceText + n(count));
    // Each entry has the same layout as the body of a msgCodeState frame, so the same handler
    // reads it. It must consume its entry exactly, or the next one starts at the wrong byte.
    for (int i = 0; i < count; ++i)
        handleSendCodeState(r);
}

void AbsSocketManager::handleRequestStockAdvanced(ByteBuffer& r)
{
    // An error here is only logged and does not get to reportMarketError, unlike the short form,
    // whose errors go up to decodeMsgPacket. Entries read before the error have already been
    // delivered.
    try {
        handleAckEntries(msgRequestStockAdvanced, r, QStringLiteral("sub_ack_advanced"),
                         QStringLiteral("订阅应答 msgRequestStockAdvanced count="));
    } catch (const std::exception& e) {
        corekit::LogUtil::e(QString::fromUtf8(e.what()), QStringLiteral("WebSocketManager"));
    }
}

void AbsSocketManager::handleRequestStockAdvancedShort(ByteBuffer& r)
{
    handleAckEntries(msgRequestStockAdvancedShort, r, QStringLiteral("sub_ack_short"), QStringLiteral("精简报价应答 count="));
}

void AbsSocketManager::handleSendCodeState(ByteBuffer& r)
{
    // The trailing uint32 is read although its value is dropped, since in a list of entries the
    // next one begins right after it.
    CodeTradeStatusMo status;
    status.fullCode = r.readString();
    status.state = r.readInt8();
    (void)r.readUint32();
    // The cache is written before the listeners run, so a listener that looks the code up there
    // finds the new state.
    TradeStatusCache::instance().put(status.fullCode, status.state);
    m_tradeStatusCallbacks.forEach([&](const TradeStatusCallback& fn) { fn(status.fullCode, status); });
}

void AbsSocketManager::handleAdvancedQuote(ByteBuffer& r)
{
    // Order matters: the cache is updated first, then the K-line listeners and then the quote
    // callbacks get the same quote. A price of 0 is logged but still cached and delivered.
    const QuoteMo quote = QuoteMo::fromBuffer(r);
    QuoteCacheManager::instance().updateCache(quote.fullCode, quote);
    if (quote.price == 0)
        MarketSocketLog::once(QStringLiteral("quote_zero_") + quote.fullCode,
                              QStringLiteral("高级报价价格为0 fullCode=") + quote.fullCode);
    m_klineCallbacks.forEach([&](OnKLineCallback* l) { l->onAdvancedQuote(quote.fullCode, quote); });
    m_quoteCallbacks.forEach([&](const QuoteCallback& fn) { fn(quote.fullCode, quote); });
}

void AbsSocketManager::handleFirstKLineQuote(ByteBuffer& r)
{
    // The period is one byte here, while handleKLineQuote reads it as four bytes; the two layouts
    // cannot share a reader.
    const QString code = r.readString();
    const int timeType = r.readInt8();
    const qint32 count = r.readInt32();
    if (!countFits(msgFirstKLineQuote, count, KLineMo::kWireSize, r))
        return;
    QList<KLineMo> bars;
    // A negative count gets past countFits, so it is clamped to 0 for reserve. The listeners then
    // receive an empty list.
    bars.reserve(qMax(0, count));
    for (qint32 i = 0; i < count; ++i)
        bars << KLineMo::fromBuffer(r);
    MarketSocketLog::once(QStringLiteral("first_kline_") + code + QLatin1Char('_') + n(timeType),
                          QStringLiteral("首次K线 fullCode=") + code + QStringLiteral(" timeType=") + n(timeType)
                              + QStringLiteral(" bars=") + n(count) + QStringLiteral(" kLineCallbacks=")
                              + n(m_klineCallbacks.size()));
    const QString traceTag = QStringLiteral("SOCKET_FIRST_KLINE");
    if (ChartPeriodSwitchLog::isTagEnabled(traceTag)) {
        ChartPeriodSwitchLog::StepFields f;
        f.fullCode = code;
        f.timeType = timeType;
        f.bars = count;
        ChartPeriodSwitchLog::step(traceTag, QStringLiteral("收到首次K线推送"), f);
    }
    m_klineCallbacks.forEach([&](OnKLineCallback* l) { l->onFirstKLine(code, timeType, bars); });
}

void AbsSocketManager::handleKLineQuote(ByteBuffer& r)
{
    // One bar per frame, with the period as an int32. Nothing is stored here; merging the bar into
    // a series is left to the listeners.
    const QString code = r.readString();
    const qint32 timeType = r.readInt32();
    const KLineMo bar = KLineMo::fromBuffer(r);
    m_klineCallbacks.forEach([&](OnKLineCallback* l) { l->onKLineQuote(code, timeType, bar); });
}

void AbsSocketManager::handleGetHistoryFile(ByteBuffer& r)
{
    // The fields must be read in exactly this order, including the int8 that is thrown away. index
    // serves just the trace below; timestamp is handed on to the listeners.
    const QString code = r.readString();
    const int index = r.readInt16();
    (void)r.readInt8();
    const int timeType = r.readInt8();
    const qint64 timestamp = r.readInt64();
    const int count = r.readInt8();
    // 2 is the size of an empty string on the wire, the least that one file name can take.
    if (!countFits(msgGetHistoryFile, count, 2, r))
        return;
    // Fetched once for the frame and shared by its files. Without a hook the base is empty and the
    // addresses start with the encoded code.
    const QString base = historyFileBase ? historyFileBase() : QString();
    QList<KLineUrlMo> files;
    // One malformed name makes historyFile throw, and then the listeners get nothing from this
    // frame instead of a list with a gap.
    for (int i = 0; i < count; ++i)
        files << historyFile(r.readString(), base, code, timeType);
    MarketSocketLog::once(QStringLiteral("hist_file_") + code + QLatin1Char('_') + n(timeType),
                          QStringLiteral("历史K线文件 fullCode=") + code + QStringLiteral(" timeType=") + n(timeType)
                              + QStringLiteral(" files=") + n(count) + QStringLiteral(" kLineCallbacks=")
                              + n(m_klineCallbacks.size()));
    const QString traceTag = QStringLiteral("SOCKET_HIST_FILE");
    if (ChartPeriodSwitchLog::isTagEnabled(traceTag)) {
        ChartPeriodSwitchLog::StepFields f;
        f.fullCode = code;
        f.timeType = timeType;
        ChartPeriodSwitchLog::step(traceTag,
                                   QStringLiteral("收到历史K线文件列表 timeStamp=") + n(timestamp) + QStringLiteral(" index=")
                                       + n(index) + QStringLiteral(" files=") + n(count),
                                   f);
    }
    m_klineCallbacks.forEach([&](OnKLineCallback* l) { l->onGetHistoryFile(code, timeType, timestamp, files); });
}

void AbsSocketManager::handleBroadcastEvent(ByteBuffer& r)
{
    const qint32 kind = r.readInt32();
    const QString text = r.readString();
    m_broadcastCallbacks.forEach([&](const BroadcastCallback& fn) { fn(kind, text); });
}

void AbsSocketManager::handleBulletChatEvent(ByteBuffer& r)
{
    try {
        // Shares the broadcast registry with handleBroadcastEvent. There the kind comes from the
        // wire; here it is the message code itself, which is how a listener can tell the two
        // apart.
        const QString text = r.readString();
        m_broadcastCallbacks.forEach([&](const BroadcastCallback& fn) { fn(msgBulletChat, text); });
    } catch (const std::exception& e) {
        reportMarketError(e, QStringLiteral("处理弹幕消息异常"));
    }
}

void AbsSocketManager::handleHotEvent(ByteBuffer& r)
{
    try {
        const QString text = r.readString();
        const ordered_json j = parseObject(text);
        // Valid JSON that is not an object, or has no "event", is ignored without an error.
        if (!j.is_object())
            return;
        const auto event = j.find("event");
        if (event == j.end())
            return;
        // A non-string event is turned into its JSON text, since get<std::string>() would throw on
        // it. The number 5 becomes "5", which then simply fails the comparison.
        const QString name = event->is_string() ? corekit::fromStd(event->get<std::string>()) : corekit::fromStd(event->dump());
        // The receiver gets the original text, not the parsed object, so it parses the fields it
        // needs by itself.
        if (name == QLatin1String("flash_home_hot_update") && MarketSeams::current().hotEvent)
            MarketSeams::current().hotEvent(text);
    } catch (const std::exception& e) {
        reportMarketError(e, QStringLiteral("处理热门事件(5001)异常"));
    }
}

void AbsSocketManager::handleStockWatch(ByteBuffer& r)
{
    // Read and dropped: no stock-watch listener exists.
    (void)r.readInt8();
    (void)r.readString();
    (void)r.readString();
}

void AbsSocketManager::handleFirstVolTickQuoteJApp(ByteBuffer& r)
{
    try {
        (void)r.readString();
        (void)r.readInt8();
        // The code and the byte ahead of the count are skipped, because each record carries its
        // own code and the ticks are grouped by that.
        const qint32 count = r.readInt32();
        if (!countFits(msgFirstVolTickQuote, count, kVolTickRecordMinSize, r))
            return;
        // QHash has no defined iteration order, so the codes are also listed in the order they
        // first appear, and delivery follows that list.
        QStringList order;
        QHash<QString, QList<VolTickMetaInfoMo>> byCode;
        for (qint32 i = 0; i < count; ++i) {
            (void)r.readInt16();
            const VolTickMetaInfoMo tick = VolTickMetaInfoMo::fromBuffer(r);
            if (tick.lastMinTick == 1) {
                // When lastMinTick is 1, arySize pairs of int64 follow the record, 16 bytes each.
                // They are not used but must be stepped over to reach the next record. A size that
                // cannot fit drops the whole frame; nothing has been delivered yet, because
                // delivery starts after this loop.
                if (!countFits(msgFirstVolTickQuote, tick.arySize, 16, r))
                    return;
                for (int k = 0; k < tick.arySize; ++k) {
                    (void)r.readInt64();
                    (void)r.readInt64();
                }
            }
            auto found = byCode.find(tick.fullCode);
            if (found == byCode.end()) {
                order << tick.fullCode;
                found = byCode.insert(tick.fullCode, {});
            }
            found->append(tick);
        }
        for (const QString& code : std::as_const(order)) {
            QList<VolTickMetaInfoMo> list = byCode.value(code);
            // Newest first; the stable sort keeps ticks with equal times in wire order. Timestamps
            // 10, 30, 20 become 30, 20, 10.
            std::stable_sort(list.begin(), list.end(),
                             [](const VolTickMetaInfoMo& a, const VolTickMetaInfoMo& b) { return a.timestamp > b.timestamp; });
            m_volTickCallbacks.forEach([&](const OnVolTickCallback& cb) {
                if (cb.onFirst)
                    cb.onFirst(code, list);
            });
        }
    } catch (const std::exception& e) {
        reportMarketError(e, QString());
    }
}

void AbsSocketManager::handleVolTickQuote(ByteBuffer& r)
{
    const VolTickMetaInfoMo tick = VolTickMetaInfoMo::fromBuffer(r);
    // Either function of a listener may be left empty, so onUpdate is tested before the call, as
    // onFirst is for the first batch.
    m_volTickCallbacks.forEach([&](const OnVolTickCallback& cb) {
        if (cb.onUpdate)
            cb.onUpdate(tick.fullCode, tick);
    });
}

// Does nothing with the body, but its place in the table keeps this code from being logged as
// unknown.
void AbsSocketManager::handleChangeVolTick(ByteBuffer&) {}

void AbsSocketManager::handleTrend(ByteBuffer& r)
{
    try {
        const QString code = r.readString();
        const double reference = r.readFloat64();
        (void)r.readInt64();
        // The int64 before the count is skipped to stay aligned. The values are 4-byte floats,
        // hence the record size of 4, and are widened to double; the reference is a full 8-byte
        // double.
        const qint32 count = r.readInt32();
        if (!countFits(msgTrend, count, 4, r))
            return;
        QList<double> values;
        values.reserve(qMax(0, count));
        for (qint32 i = 0; i < count; ++i)
            values << r.readFloat32();
        // Trends go straight to their manager; there is no listener registry for them in this
        // class.
        TrendManager::instance().onGetData(code, reference, values);
    } catch (const std::exception& e) {
        reportMarketError(e, QStringLiteral("处理趋势图数据异常"));
    }
}

void AbsSocketManager::handleWarnOperation(ByteBuffer& r)
{
    // The body is passed on unread, so the receiver decodes it from the first field after the
    // message code.
    if (MarketSeams::current().warnOperation)
        MarketSeams::current().warnOperation(r);
}

// ---- registries

void AbsSocketManager::addOnAdvancedQuoteCallback(const void* owner, QuoteCallback fn)
{
    // Adding again under the same owner swaps the function and puts the owner last in delivery
    // order.
    m_quoteCallbacks.add(owner, std::move(fn), decltype(m_quoteCallbacks)::OnRepeat::replaceAtEnd);
}
void AbsSocketManager::removeOnAdvancedQuoteCallback(const void* owner) { m_quoteCallbacks.remove(owner); }

void AbsSocketManager::addOnKLineCallback(const void* owner, OnKLineCallback* listener)
{
    // The handlers call through this pointer without testing it, so null is refused here; an
    // earlier listener of the same owner then stays. The listener must be removed before it is
    // destroyed.
    if (listener)
        m_klineCallbacks.add(owner, listener, decltype(m_klineCallbacks)::OnRepeat::replaceAtEnd);
}
void AbsSocketManager::removeOnKLineCallback(const void* owner) { m_klineCallbacks.remove(owner); }

void AbsSocketManager::addOnCodeTradeStatusCallback(const void* owner, TradeStatusCallback fn)
{
    // A second add under the same owner has no effect, even with a different function. To change
    // the function, remove the owner first.
    m_tradeStatusCallbacks.add(owner, std::move(fn), decltype(m_tradeStatusCallbacks)::OnRepeat::keepFirst);
}
void AbsSocketManager::removeOnCodeTradeStatusCallback(const void* owner) { m_tradeStatusCallbacks.remove(owner); }

void AbsSocketManager::addOnBroadcastEventCallback(const void* owner, BroadcastCallback fn)
{
    m_broadcastCallbacks.add(owner, std::move(fn), decltype(m_broadcastCallbacks)::OnRepeat::keepFirst);
}
void AbsSocketManager::removeOnBroadcastEventCallback(const void* owner) { m_broadcastCallbacks.remove(owner); }

void AbsSocketManager::addOnVolTickCallback(const QString& key, OnVolTickCallback fn)
{
    // Keyed by a string instead of an owner pointer, so parts of the program that pick the same
    // key share one slot, and the first to add keeps it.
    m_volTickCallbacks.add(key, std::move(fn), decltype(m_volTickCallbacks)::OnRepeat::keepFirst);
}
void AbsSocketManager::removeOnVolTickCallback(const QString& key) { m_volTickCallbacks.remove(key); }

// ---- requests

QByteArray AbsSocketManager::quotePacket(const QStringList& codes, int frequency)
{
    // An 8-byte head (int16 code, int32 frequency, int16 count) followed by the codes as strings.
    // The count must match the strings written after it.
    ByteBuffer w;
    w.writeInt16(msgRequestStockAdvanced).writeInt32(frequency).writeInt16(codes.size());
    for (const QString& c : codes)
        w.writeString(c);
    return w.toBuffer();
}

QByteArray AbsSocketManager::kLinesPacket(const QList<KLineVariety>& varieties, int frequency)
{
    // The same head as a quote request, but each string is followed by its period as an int16.
    // historyFilePacket writes the period as a single byte.
    ByteBuffer w;
    w.writeInt16(msgRequestKLines).writeInt32(frequency).writeInt16(varieties.size());
    for (const KLineVariety& v : varieties)
        w.writeString(v.fullCode).writeInt16(v.timeType);
    return w.toBuffer();
}

QByteArray AbsSocketManager::historyFilePacket(const QString& fullCode, int timeType, qint64 timestamp)
{
    // Asks for one series at a time. The answer comes back under the same message code and is read
    // by handleGetHistoryFile. The last two fields are the same for every request.
    ByteBuffer w;
    w.writeInt16(msgGetHistoryFile)
        .writeString(fullCode)
        .writeInt8(timeType)
        .writeUint64(quint64(timestamp))
        .writeInt16(1)
        .writeInt8(-1);
    return w.toBuffer();
}

QString AbsSocketManager::encodeUriComponent(const QString& text)
{
    // Qt by itself keeps letters, digits and "-._~"; the second argument adds the other marks to
    // keep. "a b/c" becomes "a%20b%2Fc". Other characters are escaped as UTF-8 bytes, so the
    // result is plain ASCII and the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

void AbsSocketManager::sendAdvancedQuoteSubscription(const QStringList& fullCodes, int)
{
    const OrderedSet codes(fullCodes);
    // Replaces the remembered set rather than adding to it: after A, B and then C, only C is
    // remembered. requestVolTick and requestTrend add to theirs.
    m_quoteCodes = codes;
    sendAdvancedQuotePacket(codes.list(), Session::current().quoteFrequencyMs());
}

void AbsSocketManager::sendAdvancedQuotePacket(const QStringList& codes, int frequency)
{
    const QString joined = codes.join(QLatin1Char(','));
    // The codes are part of the debounce key, so requests for different lists do not silence each
    // other's log lines.
    MarketSocketLog::debounced(QStringLiteral("req_quote|") + joined,
                               QStringLiteral("我的订阅请求高级报价 count=") + n(codes.size()) + QStringLiteral(" frequency=")
                                   + n(frequency) + QStringLiteral(" codes=") + joined
                                   + QStringLiteral(" 回调数量 quoteCallbacks=") + n(m_quoteCallbacks.size()));
    send(quotePacket(codes, frequency));
}

void AbsSocketManager::getKLines(const QList<KLineVariety>& varieties, int frequency, qint64 timestamp)
{
    // Time and frequency are kept once for all series, not per series. If A is requested at 1000
    // and then B at 500, a replay from the tracked list asks for both at 500.
    trackKLineVarieties(varieties);
    m_kLineHistoryTime = timestamp;
    m_kLineFrequency = frequency;
    sendKLinesPacket(varieties, frequency, timestamp);
}

void AbsSocketManager::trackKLineVarieties(const QList<KLineVariety>& varieties)
{
    for (const KLineVariety& v : varieties) {
        // A series without a code is not remembered, although getKLines still passes it to the
        // packet.
        if (v.fullCode.isEmpty())
            continue;
        // Removing before appending keeps each code and period pair once and moves it to the end:
        // tracking A, B and then A again leaves B, A. The third field is cleared, so just the code
        // and period are remembered.
        m_tracked.removeIf([&](const KLineVariety& t) { return t.fullCode == v.fullCode && t.timeType == v.timeType; });
        m_tracked.append({v.fullCode, v.timeType, std::nullopt});
    }
}

void AbsSocketManager::sendKLinesPacket(const QList<KLineVariety>& varieties, int frequency, qint64 timestamp)
{
    QStringList keys;
    for (const KLineVariety& v : varieties)
        keys << v.socketKey();
    const QString text = keys.join(QLatin1Char(','));
    MarketSocketLog::debounced(QStringLiteral("req_kline|") + text,
                               QStringLiteral("请求K线 varieties=") + text + QStringLiteral(" frequency=") + n(frequency)
                                   + QStringLiteral(" kLineCallbacks=") + n(m_klineCallbacks.size()));
    const QString traceTag = QStringLiteral("SOCKET_REQ");
    if (ChartPeriodSwitchLog::isTagEnabled(traceTag))
        ChartPeriodSwitchLog::step(traceTag, QStringLiteral("发送 getKLines varieties=") + text + QStringLiteral(" frequency=")
                                                 + n(frequency) + QStringLiteral(" kLineCallbacks=")
                                                 + n(m_klineCallbacks.size()));
    // One packet covers all the series, then each gets its own history request: three series make
    // four packets. Nothing is tracked here, which lets the replay call this method without
    // changing the list.
    send(kLinesPacket(varieties, frequency));
    for (const KLineVariety& v : varieties)
        send(historyFilePacket(v.fullCode, v.timeType, timestamp));
}

void AbsSocketManager::getKLineHistoryFile(const QString& fullCode, int timeType, qint64 timestamp)
{
    // A one-off request: it is not remembered, so it is not repeated after a reconnect.
    send(historyFilePacket(fullCode, timeType, timestamp));
}

void AbsSocketManager::requestVolTick(const QStringList& codes)
{
    // The set grows with each call, but only the codes just given are sent now; the replay sends
    // the whole set.
    for (const QString& c : codes)
        m_volTickCodes.insert(c);
    sendVolTickPacket(codes);
}

void AbsSocketManager::sendVolTickPacket(const QStringList& codes)
{
    ByteBuffer w;
    // The frequency is taken from the session when the packet is written, so a replay uses the
    // current value, not the one in force at the first request.
    w.writeInt16(msgVolTickRequest).writeInt32(Session::current().quoteFrequencyMs()).writeInt16(codes.size());
    for (const QString& c : codes)
        w.writeString(c);
    // Unlike the quote packet, this one ends with an extra byte after the codes.
    w.writeInt8(1);
    send(w.toBuffer());
}

void AbsSocketManager::requestTrend(const QString& code)
{
    // An empty code is still sent but not remembered, so a replay does not repeat it.
    if (!code.isEmpty())
        m_trendCodes.insert(code);
    sendTrendPacket(code);
}

void AbsSocketManager::sendTrendPacket(const QString& code)
{
    ByteBuffer w;
    w.writeInt16(msgTrend).writeString(code);
    send(w.toBuffer());
}

void AbsSocketManager::requestDanmakuStockRoom(const QString& code, int flag)
{
    try {
        // One room at most is remembered, and joining another replaces it. A leave clears it only
        // if it names that same room: after join A, join B, leave A, the target is still B. The
        // packet is sent in each case. The target is set before sending, so a failed join can
        // still be replayed.
        if (flag == 1)
            m_roomTarget = code;
        else if (flag == 0 && m_roomTarget == code)
            m_roomTarget.reset();
        sendDanmakuStockRoomPacket(code, flag);
    } catch (const std::exception& e) {
        reportMarketError(e, QStringLiteral("请求资金流向房间指令异常"));
    }
}

void AbsSocketManager::sendDanmakuStockRoomPacket(const QString& code, int flag)
{
    ByteBuffer w;
    w.writeInt16(msgDanmakuStockRoom).writeString(code).writeInt8(flag);
    send(w.toBuffer());
}

void AbsSocketManager::sendCodeListPacket(int code, qint64 head, const QStringList& codes)
{
    // The value after the code is an unsigned 32-bit field, followed by the count and the codes.
    ByteBuffer w;
    w.writeInt16(code).writeUint32(head).writeInt16(codes.size());
    for (const QString& c : codes)
        w.writeString(c);
    send(w.toBuffer());
}

void AbsSocketManager::resetSubscriptionsForTests()
{
    // These values repeat the initial ones in the class definition and must change along with
    // them. A newly added remembered field has to be reset here too.
    m_quoteCodes = OrderedSet();
    m_shortQuoteCodes = OrderedSet();
    m_tracked.clear();
    m_kLineHistoryTime = std::numeric_limits<qint64>::max();
    m_kLineFrequency = 1000;
    m_volTickCodes = OrderedSet();
    m_trendCodes = OrderedSet();
    m_stockWatchCodes = OrderedSet();
    m_roomTarget.reset();
}

void AbsSocketManager::replaySubscriptions()
{
    MarketSocketLog::lifecycle(tag + QStringLiteral(" 重连后重放订阅 quote=") + n(m_quoteCodes.size())
                               + QStringLiteral(" shortQuote=") + n(m_shortQuoteCodes.size()) + QStringLiteral(" kline=")
                               + n(m_tracked.size()) + QStringLiteral(" volTick=") + n(m_volTickCodes.size())
                               + QStringLiteral(" trend=") + n(m_trendCodes.size()) + QStringLiteral(" stockWatch=")
                               + n(m_stockWatchCodes.size()) + QStringLiteral(" danmakuRoom=")
                               + m_roomTarget.value_or(QString()));
    // Quotes are asked for again by their own manager; m_quoteCodes gives just the count in the
    // log line above.
    if (replayHooks.quoteReplay)
        replayHooks.quoteReplay();
    if (!m_shortQuoteCodes.isEmpty())
        sendCodeListPacket(msgRequestStockAdvancedShort, 1000, m_shortQuoteCodes.list());
    // Either the manager or the list tracked here restores the K-lines, not both, so no series is
    // requested twice. The tracked list is the fallback when no one holds a subscription with the
    // manager.
    if (replayHooks.klineHasActiveHolders && replayHooks.klineHasActiveHolders()) {
        if (replayHooks.klineReplay)
            replayHooks.klineReplay();
    } else if (!m_tracked.isEmpty()) {
        // Sending runs subclass code in the middle of the loop over the series; working on a copy
        // keeps that loop valid even if m_tracked changes meanwhile.
        const QList<KLineVariety> copy = m_tracked;
        sendKLinesPacket(copy, m_kLineFrequency, m_kLineHistoryTime);
    }
    if (!m_volTickCodes.isEmpty())
        sendVolTickPacket(m_volTickCodes.list());
    // A trend packet holds a single code, so each remembered code gets its own.
    for (const QString& code : m_trendCodes.list())
        sendTrendPacket(code);
    if (!m_stockWatchCodes.isEmpty())
        sendCodeListPacket(msgStockWatchRequest, 1000, m_stockWatchCodes.list());
    // Uses the inner method with flag 1 to join again, leaving the remembered target as it is for
    // the next reconnect.
    if (m_roomTarget)
        sendDanmakuStockRoomPacket(*m_roomTarget, 1);
}

} // namespace app
