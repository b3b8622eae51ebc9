#pragma once
// The market feed's wire pieces and walk constants, shared by its files (the feed's own).

#include "corekit/net/bytebuffer.h"

#include <QHash>
#include <QString>

#include <cmath>
#include <functional>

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
constexpr int kRoomCommand = 10024;


// Where the well-known symbols trade; a code of two exchanges (spot and London gold) trades
// at one level. 0: unknown, any level.
inline double knownLevel(const QString& fullCode)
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
inline quint64 fnv1a(const QString& text)
{
    quint64 h = 1469598103934665603ull;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

inline quint64 next(quint64& s)
{
    // xorshift64*: small, seeded, the same stream for the same symbol and seed.
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
}

inline QByteArray packet(int code, const std::function<void(ByteBuffer&)>& body)
{
    ByteBuffer w;
    w.writeInt16(code);
    body(w);
    return w.toBuffer();
}

inline QByteArray textPacket(int code, const QString& text)
{
    return packet(code, [&](ByteBuffer& w) { w.writeString(text); });
}

inline void writeBar(ByteBuffer& w, qint64 time, qint64 high, qint64 open, qint64 low, qint64 close, qint64 volume)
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

inline qint64 wirePriceOf(double price) { return qint64(std::llround(price * 1e6)); }

inline quint32 walkSeedOf(quint32 seed, const QString& code, int timeType)
{
    const quint64 h = fnv1a(code) ^ (quint64(timeType) * 0x9e3779b97f4a7c15ull) ^ (quint64(seed) << 16);
    return quint32(h ^ (h >> 32));
}

} // namespace

} // namespace sim
