/*
 * Decodes a volume tick from the wire and derives a chart bar and a short JSON text from it. The
 * text takes its amount from the bar, so both follow the same truncation rules.
 */
#include "app/market/voltickmetainfomo.h"

#include "app/market/quotemo.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace app {

qint64 truncToInt64(double v)
{
    // Converting a NaN, an infinity or an out-of-range double to an integer is undefined in C++,
    // so these cases are settled before the cast.
    if (!std::isfinite(v))
        return 0;
    // 2^63 is exactly representable; anything at or past it would not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (v >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (v <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

VolTickMetaInfoMo VolTickMetaInfoMo::fromBuffer(corekit::ByteBuffer& r)
{
    VolTickMetaInfoMo m;
    // The reads follow the wire order. Values that are not needed are still read, because skipping
    // one would shift every later field.
    m.fullCode = r.readString();
    (void)r.readInt32();
    m.timestamp = r.readInt32();
    m.lastMinTick = r.readInt8();
    for (int i = 0; i < 3; ++i)
        (void)r.readInt64();
    // The wire carries millionths: 2650500000 becomes 2650.5.
    m.close = r.readDouble() * 1e-6; // NaN when short
    m.volume = r.readInt32();
    m.bidVol = r.readInt32();
    m.askVol = r.readInt32();
    m.arySize = r.readInt16();
    return m;
}

int VolTickMetaInfoMo::contractMultiplier(const QString& code)
{
    if (code == QLatin1String("GC.FFE") || code == QLatin1String("XAUUSD.GOODS"))
        return 100;
    if (code == QLatin1String("SI.FFE") || code == QLatin1String("XAGUSD.GOODS"))
        return 5000;
    if (code == QLatin1String("CL.FFE") || code == QLatin1String("USOIL.GOODS"))
        return 1000;
    return 1;
}

candlegraph::BombMo VolTickMetaInfoMo::toBombMo() const
{
    candlegraph::BombMo b;
    b.volume = volume;
    b.time = timestamp;
    // With a close of 2.5, 3 bought and 1 sold, the turnovers 7.5 and 2.5 become 7 and 2, and the
    // buy share is 7 / 9, about 0.78.
    b.mulOrderTur = truncToInt64(double(bidVol) * close);
    b.shortOrderTur = truncToInt64(double(askVol) * close);
    b.mulPer = double(b.mulOrderTur) / double(b.mulOrderTur + b.shortOrderTur);
    b.shortPer = 1 - b.mulPer;
    // Only the amount uses the multiplier: 2 lots of GC.FFE at 2650.5 give 530100.
    b.amount = truncToInt64(double(volume) * close * contractMultiplier(fullCode));
    return b;
}

QString VolTickMetaInfoMo::toString() const
{
    const ordered_json j{
        {"timestamp", QDateTime::fromSecsSinceEpoch(timestamp).toString(QStringLiteral("HH:mm")).toStdString()},
        {"amount", toBombMo().amount}};
    return QString::fromUtf8(corekit::dumpJson(j));
}

} // namespace app
