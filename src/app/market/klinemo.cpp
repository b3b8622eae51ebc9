/*
 * Decodes one bar from the wire and gives bars their text and hash forms.
 */
#include "app/market/klinemo.h"

#include "app/market/quotemo.h"

namespace app {

KLineMo KLineMo::fromBuffer(corekit::ByteBuffer& r)
{
    KLineMo k;
    // The read order is the wire order, high before open; six reads of 8 bytes use up kWireSize,
    // so the buffer then stands at the next bar.
    k.time = r.readInt64();
    k.updateTime = k.time;
    k.high = wirePrice(r.readInt64());
    k.open = wirePrice(r.readInt64());
    k.low = wirePrice(r.readInt64());
    k.close = wirePrice(r.readInt64());
    k.volume = r.readInt64();
    return k;
}

QString KLineMo::toString() const
{
    return QStringLiteral("KLine{time: %1, high: %2, open: %3, low: %4, close: %5, volume: %6}")
        .arg(time)
        .arg(high)
        .arg(open)
        .arg(low)
        .arg(close)
        .arg(volume);
}

// Leaves updateTime out as operator== does, since equal bars must hash alike.
size_t qHash(const KLineMo& k, size_t seed) noexcept
{
    return ::qHash(k.time) ^ ::qHash(k.high) ^ ::qHash(k.open) ^ ::qHash(k.low) ^ ::qHash(k.close)
        ^ ::qHash(k.volume) ^ seed;
}

} // namespace app
