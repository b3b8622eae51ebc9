#include "marketfeed.h"

#include "marketrestservice.h"

#include "corekit/net/bytebuffer.h"
#include "bombfeed.h"
#include "marketsocketservice.h"

#include <QDateTime>
#include <QSet>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include <zlib.h>

namespace sim {

namespace {

using corekit::ByteBuffer;

constexpr int kLogin = 10018;
constexpr int kServerTime = 798;
constexpr int kServerTimeAck = 799;
constexpr int kQuoteSub = 10003;
constexpr int kKLineSub = 10002;
constexpr int kHistoryFiles = 10006;
constexpr int kVolTickSub = 10124;
constexpr int kTrend = 20002;


// Where the well-known symbols trade; a code of two exchanges (spot and London gold) trades
// at one level. 0: unknown, any level.
double knownLevel(const QString& fullCode)
{
    static const QHash<QString, double> levels{
        {QStringLiteral("XAUUSD"), 2648}, {QStringLiteral("XAGUSD"), 31.2}, {QStringLiteral("USOIL"), 70.4},
        {QStringLiteral("UKOIL"), 73.9},  {QStringLiteral("XPTUSD"), 948}, {QStringLiteral("XPDUSD"), 1012},
        {QStringLiteral("Gold"), 618},    {QStringLiteral("Silver"), 7820}, {QStringLiteral("GC"), 2662},
        {QStringLiteral("rb2501"), 3320}, {QStringLiteral("SR501"), 5860}, {QStringLiteral("600519"), 1520},
        {QStringLiteral("000001"), 11.6}, {QStringLiteral("300750"), 262}, {QStringLiteral("601857"), 8.6},
        {QStringLiteral("EURUSD"), 1.051}, {QStringLiteral("USDX"), 106.8}, {QStringLiteral("USDJPY"), 153.4},
        {QStringLiteral("EURJPY"), 161.2}, {QStringLiteral("GBPJPY"), 194.6}, {QStringLiteral("GBPUSD"), 1.268},
        {QStringLiteral("AUDUSD"), 0.637}, {QStringLiteral("USDCHF"), 0.893}, {QStringLiteral("USDCAD"), 1.423},
        {QStringLiteral("NZDUSD"), 0.581}, {QStringLiteral("AUDJPY"), 97.7},
    };
    return levels.value(fullCode.section(QLatin1Char('.'), 0, 0), 0);
}
quint64 fnv1a(const QString& text)
{
    quint64 h = 1469598103934665603ull;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

quint64 next(quint64& s)
{
    // xorshift64*: small, seeded, the same stream for the same symbol and seed.
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
}

QByteArray packet(int code, const std::function<void(ByteBuffer&)>& body)
{
    ByteBuffer w;
    w.writeInt16(code);
    body(w);
    return w.toBuffer();
}

QByteArray textPacket(int code, const QString& text)
{
    return packet(code, [&](ByteBuffer& w) { w.writeString(text); });
}

void writeBar(ByteBuffer& w, qint64 time, qint64 high, qint64 open, qint64 low, qint64 close, qint64 volume)
{
    for (qint64 v : {time, high, open, low, close, volume})
        w.writeUint64(quint64(v));
}

// Bars a series holds behind its live bar when it starts: three pages of history.
constexpr int kWalkHistoryBars = 3000;
// Minute bars made ahead of the live price at a time.
constexpr int kWalkMinutesAhead = 600;
// Decimals of every walked price; the rate needs four.
constexpr int kWalkPrecision = 4;

qint64 wirePriceOf(double price) { return qint64(std::llround(price * 1e6)); }

quint32 walkSeedOf(quint32 seed, const QString& code, int timeType)
{
    const quint64 h = fnv1a(code) ^ (quint64(timeType) * 0x9e3779b97f4a7c15ull) ^ (quint64(seed) << 16);
    return quint32(h ^ (h >> 32));
}

} // namespace

MarketFeed::MarketFeed(MarketSocketService& service, quint32 seed, QObject* parent)
    : QObject(parent), m_service(service), m_seed(seed)
{
    m_walkTimer.setInterval(m_timing.walkStepMs);
    connect(&m_walkTimer, &QTimer::timeout, this, &MarketFeed::onWalkStep);
    m_clockTimer.setInterval(m_timing.serverTimeMs);
    m_capitalFlowTimer.setInterval(m_timing.capitalFlowMs);
    connect(&m_capitalFlowTimer, &QTimer::timeout, this, [this] {
        if (!m_silent)
            pushCapitalFlow(QString());
    });
    if (m_timing.capitalFlowMs > 0)
        m_capitalFlowTimer.start();
    connect(&m_bombTimer, &QTimer::timeout, this, [this] {
        if (m_silent)
            return;
        static const char* const kCodes[] = {"XAUUSD", "XAGUSD", "USOIL"};
        pushBomb(QString::fromLatin1(kCodes[m_bombTurn++ % 3]));
    });
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        if (m_silent)
            return;
        for (MarketSession* s : m_service.sessions())
            if (s->loggedIn)
                sendServerTime(*s);
    });

    m_service.registerMessage(kLogin, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        Login login;
        login.userId = r.readInt32();
        login.token = r.readString();
        login.machineId = r.readString();
        login.membershipCode = r.readInt32();
        const QString platform = r.readString();
        const int fixed = r.readInt16();
        QString refusal;
        if (platform != QLatin1String("win") || fixed != 3)
            refusal = QStringLiteral("bad platform or version");
        else if (identity && identity->marketLoginNeedsKnownToken && !login.token.isEmpty() && !identity->knows(login.token.toUtf8()))
            refusal = QStringLiteral("unknown token");
        if (!refusal.isEmpty()) {
            ++refusedLogins;
            s.loggedIn = false;
            s.userId = 0;
            s.send(textPacket(kLogin, QString::fromUtf8(corekit::dumpJson(
                                          {{"status", 0}, {"message", refusal.toStdString()}}))));
            return;
        }
        login.packet = r.toBuffer().left(r.position());
        lastLogin = login;
        ++loginCount;
        s.loggedIn = true;
        s.userId = login.userId;
        s.send(textPacket(kLogin, QString::fromUtf8(corekit::dumpJson({{"status", 1},
                                                                        {"message", "ok"},
                                                                        {"userId", login.userId},
                                                                        {"vipType", login.membershipCode}}))));
        sendServerTime(s);
        if (!m_clockTimer.isActive())
            m_clockTimer.start();
        if (!m_walkTimer.isActive())
            m_walkTimer.start();
        if (!m_bombTimer.isActive() && m_timing.bombBroadcastMs > 0)
            m_bombTimer.start(m_timing.bombBroadcastMs);
    });
    m_service.registerMessage(kServerTimeAck, [this](MarketSession&, int, ByteBuffer&) { ++serverTimeAcks; });

    m_service.registerMessage(kQuoteSub, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        s.quoteFrequencyMs = r.readInt32();
        const int count = r.readInt16();
        s.quoteCodes.clear();
        for (int i = 0; i < count && r.remaining() > 0; ++i) {
            const QString code = r.readString();
            if (!code.isEmpty() && !s.quoteCodes.contains(code))
                s.quoteCodes << code;
        }
        s.quoteSentAt.clear();
        const QStringList codes = s.quoteCodes;
        s.send(packet(kQuoteSub, [&](ByteBuffer& w) {
            w.writeInt16(codes.size()).writeUint32(serverNow());
            for (const QString& c : codes)
                w.writeString(c).writeInt8(qint8(tradeStateOf(c))).writeUint32(0);
        }));
        // The first quote of each code right away, the rest with the walk.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const QString& c : codes) {
            s.send(quotePacket(c));
            s.quoteSentAt.insert(c, now);
        }
    });

    m_service.registerMessage(kKLineSub, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        (void)r.readInt32();
        const int count = r.readInt16();
        for (int i = 0; i < count && r.remaining() > 0; ++i) {
            const QString code = r.readString();
            const int timeType = r.readInt16();
            const QString series = code + QLatin1Char(':') + QString::number(timeType);
            if (!s.klineSeries.contains(series))
                s.klineSeries << series;
            if (m_historyFirst)
                m_heldFirst << qMakePair(QPointer<MarketSession>(&s), firstKLines(code, timeType));
            else
                s.send(firstKLines(code, timeType));
        }
    });

    m_service.registerMessage(kHistoryFiles, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        const QString code = r.readString();
        const int timeType = r.readInt8();
        const qint64 timestamp = r.readInt64();
        historyRequests << HistoryRequest{code, timeType, timestamp};
        const qint64 bar = barSeconds(timeType);
        // The newest page ends with the current bar; an older one with the last bar before
        // the asked time. File names carry the newest bar and the count: "b<time>n<count>".
        const qint64 newest = timestamp == std::numeric_limits<qint64>::max() ? serverNow() / bar * bar
                                                                             : (timestamp - 1) / bar * bar;
        constexpr int kPerFile = 500;
        const bool noOlder =
            timestamp != std::numeric_limits<qint64>::max() && historyEndsAtNewestPage.contains(code);
        const int files = noOlder ? 0 : std::clamp((historyPageBars + kPerFile - 1) / kPerFile, 1, 100);
        s.send(packet(kHistoryFiles, [&](ByteBuffer& w) {
            w.writeString(code).writeInt16(0).writeInt8(0).writeInt8(timeType).writeUint64(quint64(timestamp)).writeInt8(qint8(files));
            for (int f = 0; f < files; ++f) {
                const qint64 fileNewest = newest - qint64(f) * kPerFile * bar;
                const qint64 oldest = fileNewest - (kPerFile - 1) * bar;
                w.writeString(QStringLiteral("b%1n%2.%2.%3.%1").arg(fileNewest).arg(kPerFile).arg(oldest));
            }
        }));
        if (m_historyFirst) {
            m_historyFirst = false;
            const auto held = std::exchange(m_heldFirst, {});
            for (const auto& [session, first] : held)
                if (session)
                    session->send(first);
        }
    });

    m_service.registerMessage(kVolTickSub, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        (void)r.readInt32();
        const int count = r.readInt16();
        QStringList codes;
        for (int i = 0; i < count && r.remaining() > 0; ++i)
            codes << r.readString();
        volTickRequests << codes;
        for (const QString& c : std::as_const(codes))
            if (!s.volTickCodes.contains(c))
                s.volTickCodes << c;
        s.send(volTickSnapshot(codes));
    });

    m_service.registerMessage(kTrend, [this](MarketSession& s, int, ByteBuffer& r) {
        if (m_silent)
            return;
        const QString code = r.readString();
        Walk& w = walkOf(code);
        // The last four hours of the walk's minutes around the previous close.
        const Series& day = seriesOf(w, 5);
        const qint64 histClose = day.bars.size() > 1 ? day.bars[day.bars.size() - 2].close : day.bars.back().open;
        const std::vector<Bar>& minutes = seriesOf(w, 1).bars;
        constexpr int kPoints = 240;
        s.send(packet(kTrend, [&](ByteBuffer& out) {
            out.writeString(code).writeFloat64(double(histClose) * 1e-6).writeUint64(0).writeInt32(kPoints);
            for (int i = 0; i < kPoints; ++i) {
                const size_t k = minutes.size() >= size_t(kPoints) ? minutes.size() - size_t(kPoints) + size_t(i) : size_t(0);
                const auto f = float(double(minutes[std::min(k, minutes.size() - 1)].close) * 1e-6);
                quint32 bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                out.writeUint32(bits);
            }
        }));
    });

    // The stock room: each connection keeps the one it joined.
    m_service.registerMessage(10024, [this](MarketSession& s, int, ByteBuffer& r) {
        RoomCommand c;
        c.target = r.readString();
        c.flag = r.readInt8();
        c.stamp = simStamp();
        roomCommands << c;
        if (c.flag == 1)
            s.room = c.target;
        else if (c.flag == 0 && s.room == c.target)
            s.room.clear();
    });
    // Recorded only (the received list holds them).
    for (int code : {10020, 10100})
        m_service.registerMessage(code, [](MarketSession&, int, ByteBuffer&) {});
}

void MarketFeed::setTiming(const Timing& t)
{
    m_timing = t;
    m_walkTimer.setInterval(t.walkStepMs);
    m_clockTimer.setInterval(t.serverTimeMs);
    if (t.capitalFlowMs <= 0)
        m_capitalFlowTimer.stop();
    else
        m_capitalFlowTimer.start(t.capitalFlowMs);
    if (t.bombBroadcastMs <= 0)
        m_bombTimer.stop();
    else if (m_bombTimer.isActive() || loginCount > 0)
        m_bombTimer.start(t.bombBroadcastMs);
}

qint64 MarketFeed::serverNow() { return QDateTime::currentSecsSinceEpoch() + 8 * 3600; }

qint64 MarketFeed::barSeconds(int timeType)
{
    switch (timeType) {
    case 2: return 300;
    case 3: return 1800;
    case 4: return 3600;
    case 5: return 86400;
    case 6: return 7 * 86400;
    case 7: return 30 * 86400;
    case 8: return 91 * 86400;  // quarter
    case 9: return 365 * 86400; // year
    case 13: return 600;
    case 14: return 900;
    case 16: return 7200;
    case 18: return 4 * 3600;
    case 19: return 6 * 3600;
    case 20: return 8 * 3600;
    case 21: return 12 * 3600;
    default: return 60;
    }
}

qint64 MarketFeed::serverNowMs() { return QDateTime::currentMSecsSinceEpoch() + 8 * 3600 * 1000; }

MarketFeed::Walk& MarketFeed::walkOf(const QString& code)
{
    auto it = m_walks.find(code);
    if (it != m_walks.end())
        return it->second;
    Walk w;
    w.state = (quint64(m_seed) << 32) ^ fnv1a(code) ^ 0x9e3779b97f4a7c15ull;
    if (w.state == 0)
        w.state = 1;
    // The level the symbol trades at now: between 1 and 3000 with a few decimals; the
    // offshore-yuan rate the chart head converts spot gold and silver with stays near its real
    // level, so converted prices read as they would.
    double level = double(1 + next(w.state) % 3000) + double(next(w.state) % 100) / 100;
    if (code == QLatin1String("USDCNH.FXCM"))
        level = 7.1 + double(next(w.state) % 200000) * 1e-6;
    // Symbols a user knows trade near where such a symbol trades (within about 1 %).
    else if (const double known = knownLevel(code); known > 0)
        level = known * (0.995 + double(next(w.state) % 1000) * 1e-5);
    w.seed = walkSeedOf(m_seed, code, 1);
    const qint64 ms = serverNowMs();
    const qint64 minute = ms / 1000 / 60 * 60;
    // Each symbol starts at its own point of the walk's slow swing, so they do not all rise
    // and fall together.
    const int phase = int(fnv1a(code) % 232);
    w.origin = minute - qint64(kWalkHistoryBars + phase) * 60;
    // The walk is multiplicative: walked from 1000 it shows how far it goes by now, so started
    // from level / that it is at level now.
    KLineWalkOptions probe;
    probe.seed = w.seed;
    probe.count = kWalkHistoryBars + phase + 1;
    probe.newestTime = minute;
    probe.start = 1000;
    probe.precision = kWalkPrecision;
    w.start = level * 1000 / std::max(1e-4, klineWalk(probe).front().open);
    Walk& stored = m_walks.emplace(code, std::move(w)).first->second;
    advance(stored, ms);
    return stored;
}

qint64 MarketFeed::priceOf(const QString& code) { return walkOf(code).price; }

int MarketFeed::tradeStateOf(const QString&) { return 0; }

const WalkBar& MarketFeed::minuteAt(Walk& w, qint64 time)
{
    const size_t k = size_t(std::max<qint64>(0, (time - w.origin) / 60));
    if (k >= w.minutes.size()) {
        // The same walk further on: from the same first bar it repeats every bar made before.
        KLineWalkOptions o;
        o.seed = w.seed;
        o.count = int(k) + 1 + kWalkMinutesAhead;
        o.newestTime = w.origin + qint64(o.count - 1) * 60;
        o.start = w.start;
        o.precision = kWalkPrecision;
        w.minutes = klineWalk(o);
        std::reverse(w.minutes.begin(), w.minutes.end());
    }
    return w.minutes[k];
}

double MarketFeed::livePrice(Walk& w, qint64 serverMs)
{
    // Through the minute bar from its open to its close, inside its high and low.
    const qint64 minute = serverMs / 1000 / 60 * 60;
    const WalkBar& b = minuteAt(w, minute);
    const double f = double(serverMs - minute * 1000) / 60000.0;
    const double turn = double((minute - w.origin) / 60) * 1.7;
    double p = b.open + (b.close - b.open) * f
             + (b.high - b.low) * 0.35 * std::sin(std::numbers::pi * f) * std::sin(5 * std::numbers::pi * f + turn);
    p = std::clamp(p, b.low, b.high);
    return std::round(p * 1e4) / 1e4;
}

MarketFeed::Series& MarketFeed::seriesOf(Walk& w, int timeType)
{
    auto it = w.series.find(timeType);
    if (it != w.series.end())
        return it->second;
    Series s;
    s.barSeconds = barSeconds(timeType);
    const qint64 bar = s.barSeconds;
    const qint64 current = serverNowMs() / 1000 / bar * bar;
    s.bars.reserve(size_t(kWalkHistoryBars) + 1);
    if (bar == 60) {
        // The walk's own minutes.
        for (qint64 t = current - qint64(kWalkHistoryBars) * 60; t <= current; t += 60) {
            const WalkBar& b = minuteAt(w, t);
            s.bars.push_back({t, wirePriceOf(b.high), wirePriceOf(b.open), wirePriceOf(b.low), wirePriceOf(b.close), b.volume});
        }
    } else {
        // The live bar is made of the minutes since it began, where the minutes reach back
        // that far; the older bars walk from the same start and end where it opens.
        std::optional<Bar> made;
        const std::vector<Bar>& minutes = seriesOf(w, 1).bars;
        if (!minutes.empty() && minutes.front().time <= current) {
            for (const Bar& m : minutes) {
                if (m.time < current)
                    continue;
                if (!made) {
                    made = m;
                    made->time = current;
                    continue;
                }
                made->high = std::max(made->high, m.high);
                made->low = std::min(made->low, m.low);
                made->close = m.close;
                made->volume += m.volume;
            }
        }
        KLineWalkOptions o;
        o.seed = walkSeedOf(w.seed, QString(), timeType);
        // Long periods reach back to 1990 at most, not thousands of years.
        constexpr qint64 k1990 = 631152000;
        o.count = int(std::clamp<qint64>((current - k1990) / bar, 2, kWalkHistoryBars)) + 1;
        o.newestTime = current;
        o.periodSeconds = int(bar);
        o.start = w.start;
        o.precision = kWalkPrecision;
        const std::vector<WalkBar> walked = klineWalk(o);
        const double meet = made ? double(made->open) * 1e-6 : double(w.price) * 1e-6;
        const double scale = meet / std::max(1e-4, made ? walked[1].close : walked.front().close);
        const auto last = made ? walked.rend() - 1 : walked.rend();
        for (auto b = walked.rbegin(); b != last; ++b)
            s.bars.push_back({b->time, wirePriceOf(b->high * scale), wirePriceOf(b->open * scale), wirePriceOf(b->low * scale),
                              wirePriceOf(b->close * scale), b->volume});
        if (made)
            s.bars.push_back(*made);
    }
    Bar& live = s.bars.back();
    if (bar == 60) {
        // The minute so far: its open and where the price is now.
        live.high = live.low = live.open;
    }
    live.close = w.price;
    live.high = std::max(live.high, w.price);
    live.low = std::min(live.low, w.price);
    return w.series.emplace(timeType, std::move(s)).first->second;
}

void MarketFeed::advance(Walk& w, qint64 serverMs)
{
    w.price = wirePriceOf(livePrice(w, serverMs)) + w.shift;
    // Every symbol has its minutes and its day: the quotes read open, high, low and the
    // previous close from the day.
    (void)seriesOf(w, 1);
    (void)seriesOf(w, 5);
    const qint64 now = serverMs / 1000;
    for (auto& [timeType, s] : w.series) {
        const qint64 bar = s.barSeconds;
        const qint64 current = now / bar * bar;
        if (current > s.bars.back().time) {
            // Bars that passed while nobody stepped the walk: made from it all the same.
            for (qint64 t = s.bars.back().time + bar; t < current; t += bar) {
                const qint64 open = s.bars.back().close;
                if (bar == 60) {
                    const WalkBar& b = minuteAt(w, t);
                    const qint64 close = wirePriceOf(b.close);
                    s.bars.push_back({t, std::max({open, close, wirePriceOf(b.high)}), open,
                                      std::min({open, close, wirePriceOf(b.low)}), close, b.volume});
                } else {
                    const qint64 close = wirePriceOf(livePrice(w, (t + bar) * 1000 - 1));
                    s.bars.push_back({t, std::max(open, close), open, std::min(open, close), close, 0});
                }
            }
            const qint64 open = s.bars.back().close;
            s.bars.push_back({current, std::max(open, w.price), open, std::min(open, w.price), w.price, 0});
        } else {
            Bar& live = s.bars.back();
            live.close = w.price;
            live.high = std::max(live.high, w.price);
            live.low = std::min(live.low, w.price);
        }
        s.bars.back().volume += qint64(next(w.state) % 50);
    }
}

MarketFeed::Bar MarketFeed::liveBarOf(Walk& w, int timeType) { return seriesOf(w, timeType).bars.back(); }

MarketFeed::QuoteValues MarketFeed::quoteValues(const QString& code)
{
    Walk& w = walkOf(code);
    const Series& day = seriesOf(w, 5);
    const Bar& today = day.bars.back();
    const qint64 histClose = day.bars.size() > 1 ? day.bars[day.bars.size() - 2].close : today.open;
    const qint64 spread = qMax<qint64>(1, w.price / 10000);
    return {w.price, w.price - spread, w.price + spread, today.volume, today.high, today.open, today.low, histClose, 0};
}

QList<MarketFeed::BarValues> MarketFeed::barsOf(const QString& fullCode, int timeType)
{
    QList<BarValues> out;
    for (const Bar& b : seriesOf(walkOf(fullCode), timeType).bars)
        out << BarValues{b.time, b.high, b.open, b.low, b.close};
    return out;
}

void MarketFeed::stepSeries(const QString& fullCode, int timeType)
{
    Walk& w = walkOf(fullCode);
    (void)seriesOf(w, timeType);
    advance(w, serverNowMs());
}

QByteArray MarketFeed::quotePacket(const QString& code)
{
    const QuoteValues values = quoteValues(code);
    return packet(10005, [&](ByteBuffer& out) {
        out.writeString(code);
        for (qint64 v : values)
            out.writeUint64(quint64(v));
        out.writeInt32(serverNow()).writeInt8(0);
    });
}

QByteArray MarketFeed::firstKLines(const QString& code, int timeType)
{
    const std::vector<Bar>& bars = seriesOf(walkOf(code), timeType).bars;
    const int count = int(std::min<size_t>(100, bars.size()));
    return packet(10007, [&](ByteBuffer& out) {
        out.writeString(code).writeInt8(timeType).writeInt32(count);
        // Newest first, the live bar at the head.
        for (int i = 0; i < count; ++i) {
            const Bar& b = bars[bars.size() - 1 - size_t(i)];
            writeBar(out, b.time, b.high, b.open, b.low, b.close, b.volume);
        }
    });
}

QByteArray MarketFeed::liveBar(const QString& code, int timeType)
{
    const Bar b = liveBarOf(walkOf(code), timeType);
    return packet(10004, [&](ByteBuffer& out) {
        out.writeString(code).writeInt32(timeType);
        writeBar(out, b.time, b.high, b.open, b.low, b.close, b.volume);
    });
}

QByteArray MarketFeed::volTickSnapshot(const QStringList& codes)
{
    return packet(10126, [&](ByteBuffer& out) {
        out.writeString(QString()).writeInt8(0).writeInt32(codes.size() * 5);
        for (const QString& code : codes) {
            Walk& w = walkOf(code);
            for (int i = 0; i < 5; ++i) {
                const bool newest = i == 4;
                out.writeInt16(0).writeString(code).writeInt32(0).writeInt32(serverNow() / 60 * 60 - (4 - i) * 60);
                out.writeInt8(newest ? 1 : 0).writeUint64(0).writeUint64(0).writeUint64(0);
                out.writeFloat64(double(w.price));
                out.writeInt32(100 + i).writeInt32(60 + i).writeInt32(40).writeInt16(newest ? 2 : 0);
                if (newest)
                    for (int k = 0; k < 2; ++k)
                        out.writeUint64(0).writeUint32(0).writeUint32(0);
            }
        }
    });
}

QByteArray MarketFeed::volTickUpdate(const QString& code)
{
    Walk& w = walkOf(code);
    const qint64 volume = seriesOf(w, 5).bars.back().volume;
    return packet(10025, [&](ByteBuffer& out) {
        out.writeString(code).writeInt32(0).writeInt32(serverNow() / 60 * 60).writeInt8(0);
        out.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(double(w.price));
        out.writeInt32(int(volume % 1000)).writeInt32(60).writeInt32(40).writeInt16(0);
    });
}

void MarketFeed::sendServerTime(MarketSession& s)
{
    s.send(packet(kServerTime, [](ByteBuffer& w) { w.writeUint32(serverNow()); }));
}

void MarketFeed::onWalkStep()
{
    if (m_silent)
        return;
    ++walkSteps;
    const qint64 serverMs = serverNowMs();
    const QStringList watched = watchedCodes ? watchedCodes() : QStringList();
    for (const QString& code : watched)
        (void)walkOf(code);
    for (auto& [code, walk] : m_walks) {
        walk.shift = priceShift.value(code, 0);
        advance(walk, serverMs);
    }
    if (onWatchedStep)
        for (const QString& code : watched)
            onWatchedStep(code, quoteValues(code));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (MarketSession* s : m_service.sessions()) {
        if (!s->loggedIn)
            continue;
        QSet<QString> quoted;
        for (const QString& code : std::as_const(s->quoteCodes)) {
            const qint64 last = s->quoteSentAt.value(code, 0);
            if (s->quoteFrequencyMs <= 0 || now - last >= s->quoteFrequencyMs) {
                s->send(quotePacket(code));
                s->quoteSentAt.insert(code, now);
                quoted.insert(code);
                ++quotesSent;
            }
        }
        for (const QString& series : std::as_const(s->klineSeries)) {
            const qsizetype colon = series.lastIndexOf(QLatin1Char(':'));
            const QString code = series.left(colon);
            // Who hears the code's quotes gets its bars with them, so that its last bar and its
            // last quote always show one price.
            if (s->quoteCodes.contains(code) && !quoted.contains(code))
                continue;
            s->send(liveBar(code, series.mid(colon + 1).toInt()));
        }
        for (const QString& code : std::as_const(s->volTickCodes))
            s->send(volTickUpdate(code));
    }
}

void MarketFeed::dropConnections()
{
    for (MarketSession* s : m_service.sessions())
        if (s && s->socket())
            s->socket()->abort();
}

void MarketFeed::setSilent(bool silent)
{
    m_silent = silent;
    m_service.silent = silent;
}

void MarketFeed::sendAll(const QByteArray& p)
{
    for (MarketSession* s : m_service.sessions())
        s->send(p);
}

void MarketFeed::sendRawAll(const QByteArray& frame)
{
    for (MarketSession* s : m_service.sessions())
        s->socket()->sendBinaryMessage(frame);
}

void MarketFeed::pushHot(const ordered_json& event)
{
    sendAll(textPacket(5001, QString::fromUtf8(corekit::dumpJson(event))));
}

QByteArray MarketFeed::gzip(const QByteArray& content)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(content.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray MarketFeed::historyRecords(const QString& code, int timeType, qint64 newest, int count)
{
    Walk& walk = walkOf(code);
    const std::vector<Bar>& held = seriesOf(walk, timeType).bars;
    const qint64 bar = barSeconds(timeType);
    // A time the series holds is its bar, so the pages agree with the live bar. Any other time
    // (older than the series, or off its grid) comes from a block of the same walk's bars, one
    // block per stretch of time, so overlapping pages agree there too.
    const double blockStart = double(held.front().open) * 1e-6;
    std::optional<std::pair<qint64, std::vector<WalkBar>>> block;
    ByteBuffer w;
    for (int i = 0; i < count; ++i) {
        const qint64 t = newest - qint64(i) * bar;
        const auto found = std::lower_bound(held.begin(), held.end(), t, [](const Bar& b, qint64 time) { return b.time < time; });
        if (found != held.end() && found->time == t) {
            writeBar(w, t, found->high, found->open, found->low, found->close, found->volume);
            continue;
        }
        const qint64 offset = ((t % bar) + bar) % bar;
        const qint64 slot = (t - offset) / bar;
        const qint64 index = slot >= 0 ? slot / kWalkHistoryBars : -((-slot + kWalkHistoryBars - 1) / kWalkHistoryBars);
        if (!block || block->first != index) {
            KLineWalkOptions o;
            o.seed = walkSeedOf(walk.seed, QStringLiteral("block"), timeType) ^ quint32(quint64(index));
            o.count = kWalkHistoryBars;
            o.newestTime = (index * kWalkHistoryBars + kWalkHistoryBars - 1) * bar + offset;
            o.periodSeconds = int(bar);
            o.start = blockStart;
            o.precision = kWalkPrecision;
            block = std::make_pair(index, klineWalk(o));
            std::reverse(block->second.begin(), block->second.end());
        }
        const WalkBar& b = block->second[size_t(slot - index * kWalkHistoryBars)];
        writeBar(w, t, wirePriceOf(b.high), wirePriceOf(b.open), wirePriceOf(b.low), wirePriceOf(b.close), b.volume);
    }
    return w.toBuffer();
}

std::optional<QByteArray> MarketFeed::historyFile(const QString& code, int timeType, const QString& name)
{
    if (!name.startsWith(QLatin1Char('b')))
        return std::nullopt;
    const qsizetype n = name.indexOf(QLatin1Char('n'));
    if (n < 0)
        return std::nullopt;
    bool okTime = false, okCount = false;
    const qint64 newest = name.mid(1, n - 1).toLongLong(&okTime);
    const int count = name.mid(n + 1).toInt(&okCount);
    if (!okTime || !okCount || count < 0 || count > 100000)
        return std::nullopt;
    return gzip(historyRecords(code, timeType, newest, count));
}

HttpReply MarketFeed::serveHistoryFile(const HttpCall& call)
{
    ++historyDownloads;
    const QStringList parts = call.rest.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return HttpReply::notFound();
    bool ok = false;
    const int timeType = parts[1].toInt(&ok);
    if (!ok)
        return HttpReply::notFound();
    if (m_failDownloads > 0) {
        --m_failDownloads;
        return HttpReply::text("failed on purpose", 500);
    }
    const std::optional<QByteArray> body = historyFile(parts[0], timeType, parts[2]);
    if (!body)
        return HttpReply::notFound();
    for (const QString& target : {parts[2], QStringLiteral("*")})
        if (m_corruptNames.removeOne(target))
            return HttpReply::text(body->left(body->size() / 2), 200, "application/octet-stream");
    return HttpReply::text(*body, 200, "application/octet-stream");
}

void MarketFeed::install(RouteTable& routes)
{
    // Longer than "/files/", so it wins over the plain files.
    routes.addPrefix("GET", QStringLiteral("/files/kline/"), [this](const HttpCall& c) { return serveHistoryFile(c); });
    // {"name": "<file name>"} or {} for any: the next download of it is cut in half.
    routes.add("POST", QStringLiteral("/__sim/market/kline/corrupt"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        const bool named = body.is_object() && body.contains("name") && body["name"].is_string();
        corruptNextDownload(named ? QString::fromStdString(body["name"].get<std::string>()) : QStringLiteral("*"));
        return HttpReply::envelope(nullptr);
    });
    // {"count": n}: the next n downloads answer HTTP 500 (default 1).
    routes.add("POST", QStringLiteral("/__sim/market/kline/fail"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        failNextDownloads(body.is_object() && body.contains("count") && body["count"].is_number_integer()
                              ? body["count"].get<int>()
                              : 1);
        return HttpReply::envelope(nullptr);
    });
    // The next K-line subscription's first series waits until the next history list went out.
    routes.add("POST", QStringLiteral("/__sim/market/kline/historyFirst"), [this](const HttpCall&) {
        sendHistoryBeforeFirst();
        return HttpReply::envelope(nullptr);
    });
    routes.add("POST", QStringLiteral("/__sim/market/drop"), [this](const HttpCall&) {
        dropConnections();
        return HttpReply::envelope(nullptr);
    });
    // {"hex": "..."} goes scrambled as one packet; {"raw": "..."} goes as the frame itself.
    routes.add("POST", QStringLiteral("/__sim/market/send"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        if (!body.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
        if (body.contains("hex") && body["hex"].is_string()) {
            sendAll(QByteArray::fromHex(QByteArray::fromStdString(body["hex"].get<std::string>())));
            return HttpReply::envelope(nullptr);
        }
        if (body.contains("raw") && body["raw"].is_string()) {
            sendRawAll(QByteArray::fromHex(QByteArray::fromStdString(body["raw"].get<std::string>())));
            return HttpReply::envelope(nullptr);
        }
        return HttpReply::envelope(nullptr, 400, QStringLiteral("hex or raw needed"));
    });
    // {"on": true} stops answering and pushing; {"on": false} resumes.
    routes.add("POST", QStringLiteral("/__sim/market/silence"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        setSilent(corekit::jsonBool(body, "on"));
        return HttpReply::envelope(nullptr);
    });
    // The body is the 5001 JSON itself.
    routes.add("POST", QStringLiteral("/__sim/market/hot"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        if (!body.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
        pushHot(body);
        return HttpReply::envelope(nullptr);
    });
    // {"code": "XAUUSD", "data": [...]} goes out as a 5005 capital-bomb broadcast; without
    // "data", one seeded record of the current minute. {"type": n, "text": "..."} sends
    // any broadcast as it is.
    routes.add("POST", QStringLiteral("/__sim/market/bomb"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        if (!body.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
        if (body.contains("text") && body["text"].is_string()) {
            sendAll(bombfeed::broadcastPacket(int(corekit::jsonInt(body, "type", 1)),
                                              QString::fromStdString(body["text"].get<std::string>())));
            return HttpReply::envelope(nullptr);
        }
        const QString code = corekit::jsonString(body, "code");
        if (code.isEmpty())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("code or text needed"));
        pushBomb(code, body.contains("data") ? body["data"] : ordered_json::array());
        return HttpReply::envelope(nullptr);
    });
    // {"room": "XAUUSD", "value": {...}} sends a capital-flow value (5005 type 5002) to that
    // room (every joined room without "room"); without "value", the seeded one of now.
    routes.add("POST", QStringLiteral("/__sim/market/capitalflow"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        if (!body.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
        pushCapitalFlow(corekit::jsonString(body, "room"), body.contains("value") ? body["value"] : ordered_json::object());
        return HttpReply::envelope(nullptr);
    });
    // The rooms joined now and every room command received.
    routes.add("GET", QStringLiteral("/__sim/market/rooms"), [this](const HttpCall&) {
        ordered_json commands = ordered_json::array();
        for (const RoomCommand& r : std::as_const(roomCommands))
            commands.push_back({{"target", r.target.toStdString()}, {"flag", r.flag}});
        ordered_json joined = ordered_json::array();
        for (const QString& r : joinedRooms())
            joined.push_back(r.toStdString());
        return HttpReply::envelope({{"joined", joined}, {"commands", commands}});
    });
    // {"code": "GC.FFE", "timestamp", "close", "volume", "bid", "ask"} goes out as a 10025.
    routes.add("POST", QStringLiteral("/__sim/market/voltick"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        if (!body.is_object() || corekit::jsonString(body, "code").isEmpty())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("code needed"));
        pushVolTick(body);
        return HttpReply::envelope(nullptr);
    });
    // The 10124 requests received, oldest first.
    routes.add("GET", QStringLiteral("/__sim/market/voltick/requests"), [this](const HttpCall&) {
        ordered_json list = ordered_json::array();
        for (const QStringList& codes : std::as_const(volTickRequests)) {
            ordered_json one = ordered_json::array();
            for (const QString& code : codes)
                one.push_back(code.toStdString());
            list.push_back(one);
        }
        return HttpReply::envelope(list);
    });
}

QStringList MarketFeed::joinedRooms() const
{
    QStringList out;
    for (MarketSession* s : m_service.sessions())
        if (s && !s->room.isEmpty())
            out << s->room;
    return out;
}

void MarketFeed::pushCapitalFlow(const QString& room, ordered_json value)
{
    if (!value.is_object())
        value = ordered_json::object();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A live value moves a little around the series' value of the current five minutes.
    if (!value.contains("money_flow"))
        value["money_flow"] = MarketRestService::capitalFlowAt(now) + double((now % 300) * 137000 - 20000000);
    if (!value.contains("mkt_status"))
        value["mkt_status"] = "交易中";
    if (!value.contains("time"))
        value["time"] = now;
    if (!value.contains("time_mill"))
        value["time_mill"] = QDateTime::currentMSecsSinceEpoch();
    const QByteArray p = bombfeed::broadcastPacket(5002, QString::fromUtf8(corekit::dumpJson(value)));
    for (MarketSession* s : m_service.sessions())
        if (s && !s->room.isEmpty() && (room.isEmpty() || s->room == room))
            s->send(p);
}

void MarketFeed::pushBomb(const QString& code, ordered_json records)
{
    if (!records.is_array() || records.empty())
        records = ordered_json::array({bombfeed::bombAt(code, serverNow() / 60 * 60)});
    const ordered_json event = {{"code", code.toStdString()}, {"data", records}};
    sendAll(bombfeed::broadcastPacket(1, QString::fromUtf8(corekit::dumpJson(event))));
}

void MarketFeed::pushVolTick(const ordered_json& body)
{
    const QString code = corekit::jsonString(body, "code");
    Walk& w = walkOf(code);
    bombfeed::Tick fallback;
    fallback.code = code;
    fallback.timestamp = serverNow() / 60 * 60;
    fallback.close = double(w.price) * 1e-6;
    fallback.volume = int(seriesOf(w, 5).bars.back().volume % 1000);
    fallback.bidVol = 60;
    fallback.askVol = 40;
    sendAll(bombfeed::volTickPacket(bombfeed::tickFromJson(body, fallback)));
}

} // namespace sim
