#pragma once

#include "app/market/abssocketmanager.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotehub.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "app/market/tradestatuscache.h"
#include "candlegraph/util/tradetimeutil.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebuffer.h"
#include "testenv.h"
#include "waituntil.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace markettest {

// The app log from the moment it was made.
class LogTail {
public:
    LogTail() : m_from(corekit::LogUtils::pendingText().size()) {}
    [[nodiscard]] QString text() const { return corekit::LogUtils::pendingText().mid(m_from); }
    [[nodiscard]] int count(const QString& needle) const { return int(text().count(needle)); }

private:
    qsizetype m_from;
};

// The process-wide market state a test changes, as it was when the object was made, back
// when it dies: the symbol store and the trade-state cache are put back, and what the one
// socket of the process remembers (the subscriptions its next login replays) and the session
// tables its start reads are forgotten. Made before the screens of a test, so it outlives them.
class ScopedMarketState {
public:
    ScopedMarketState() : m_symbols(app::SymbolUtil::symbolUtil()), m_tradeStates(app::TradeStatusCache::instance()) {}
    ~ScopedMarketState()
    {
        app::SymbolUtil::symbolUtil() = m_symbols;
        app::TradeStatusCache::instance() = m_tradeStates;
        app::SocketFactory::instance().manager().resetSubscriptionsForTests();
        candlegraph::TradeTimeUtil::instance().resetForTests();
    }
    ScopedMarketState(const ScopedMarketState&) = delete;
    ScopedMarketState& operator=(const ScopedMarketState&) = delete;

private:
    app::SymbolUtil m_symbols;
    app::TradeStatusCache m_tradeStates;
};

// The protocol layer with its sent packets kept instead of sent, and no replay into the
// process-wide subscription managers unless a test asks.
class RecordingManager : public app::AbsSocketManager {
public:
    RecordingManager()
    {
        replayHooks = {};
        historyFileBase = [] { return QStringLiteral("https://files.test/kline/"); };
    }
    void sendMsgPacket(int, const QByteArray& packet) override { sent << packet; }
    [[nodiscard]] QList<QByteArray> sentWithCode(int code) const
    {
        QList<QByteArray> out;
        for (const QByteArray& p : sent) {
            corekit::ByteBuffer r(p);
            if (r.readInt16() == code)
                out << p;
        }
        return out;
    }
    QList<QByteArray> sent;
};

// One packet: the code, then what body writes.
inline QByteArray packet(int code, const std::function<void(corekit::ByteBuffer&)>& body = {})
{
    corekit::ByteBuffer w;
    w.writeInt16(code);
    if (body)
        body(w);
    return w.toBuffer();
}

// A 10005 quote: code, the nine int64 of the wire (price .. histClose, unused), time, kind.
inline void writeQuote(corekit::ByteBuffer& w, const QString& code, double price, double histClose, int kind = 0,
                       qint64 volume = 10)
{
    auto p = [](double v) { return quint64(qint64(v * 1e6)); };
    w.writeString(code).writeUint64(p(price)).writeUint64(p(price - 0.1)).writeUint64(p(price + 0.1));
    w.writeUint64(quint64(volume)).writeUint64(p(price + 1)).writeUint64(p(price)).writeUint64(p(price - 1));
    w.writeUint64(p(histClose)).writeUint64(0).writeInt32(1700000000).writeInt8(kind);
}

inline void writeBar(corekit::ByteBuffer& w, qint64 time, double close)
{
    auto p = [](double v) { return quint64(qint64(v * 1e6)); };
    w.writeUint64(quint64(time)).writeUint64(p(close + 1)).writeUint64(p(close)).writeUint64(p(close - 1));
    w.writeUint64(p(close)).writeUint64(100);
}

// A bare K-line listener that keeps what it hears.
class KLineRecorder : public app::OnKLineCallback {
public:
    void onFirstKLine(const QString& code, int timeType, const QList<app::KLineMo>& bars) override
    {
        first << code + QLatin1Char(':') + QString::number(timeType);
        firstBars = bars;
    }
    void onKLineQuote(const QString& code, int timeType, const app::KLineMo& bar) override
    {
        live << code + QLatin1Char(':') + QString::number(timeType);
        lastBar = bar;
    }
    void onGetHistoryFile(const QString& code, int timeType, qint64, const QList<app::KLineUrlMo>& f) override
    {
        histories << code + QLatin1Char(':') + QString::number(timeType);
        files = f;
    }
    QStringList first, live, histories;
    QList<app::KLineMo> firstBars;
    app::KLineMo lastBar;
    QList<app::KLineUrlMo> files;
};

// Listens to the app's quote hub for one symbol. Once it has heard a price, every earlier
// subscriber of that symbol has too: one frame calls them all, in the order they came.
class HubQuoteProbe {
public:
    explicit HubQuoteProbe(const QString& fullCode)
        : m_sub(app::QuoteHub::instance().subscribe(fullCode, &m_owner, [this](const app::QuoteMo& q) { m_last = q.price; ++m_heard; }))
    {
    }
    [[nodiscard]] bool heard(double price) const { return m_heard > 0 && qAbs(m_last - price) < 1e-6; }

private:
    QObject m_owner;
    int m_heard = 0;
    double m_last = 0;
    app::QuoteHub::Subscription m_sub;
};

} // namespace markettest
