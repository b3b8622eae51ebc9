/*
 * Decodes a quote from the wire and derives its change figures. The reads follow the wire layout,
 * so their order is fixed and unused values must still be read to reach the next field.
 */
#include "app/market/quotemo.h"

#include <cmath>

namespace app {

IcbcMetalAddInfoMo IcbcMetalAddInfoMo::fromBuffer(corekit::ByteBuffer& r)
{
    return {wirePrice(r.readInt64())};
}

DomesticFuturesAddInfo DomesticFuturesAddInfo::fromBuffer(corekit::ByteBuffer& r)
{
    DomesticFuturesAddInfo a{wirePrice(r.readInt64())};
    for (int i = 0; i < 8; ++i)
        (void)r.readInt64();
    return a;
}

QuoteMo QuoteMo::fromBuffer(corekit::ByteBuffer& r)
{
    QuoteMo q;
    q.fullCode = r.readString();
    q.price = wirePrice(r.readInt64());
    q.buy = wirePrice(r.readInt64());
    q.sell = wirePrice(r.readInt64());
    q.volume = r.readInt64();
    q.high = wirePrice(r.readInt64());
    q.open = wirePrice(r.readInt64());
    q.low = wirePrice(r.readInt64());
    q.histClose = wirePrice(r.readInt64());
    (void)r.readInt64();
    q.time = r.readInt32();
    q.kind = r.readInt8();
    if (q.kind == 2)
        q.icbcMetal = IcbcMetalAddInfoMo::fromBuffer(r);
    else if (q.kind == 3)
        q.domesticFutures = DomesticFuturesAddInfo::fromBuffer(r);
    // Must come after the extension block is read, because reference() takes its price from there
    // for kinds 2 and 3.
    q.updateRiseFall(q.price, q.reference());
    if (q.kind == 1) {
        // Hundreds to units, rounded up.
        qint64 v = q.volume / 100;
        // Division truncates, so a remainder adds one: 250 becomes 3 and 200 stays 2. A negative
        // volume is not rounded up further.
        if (q.volume % 100 != 0 && q.volume > 0)
            ++v;
        q.volume = v;
    }
    return q;
}

double QuoteMo::reference() const
{
    if (kind == 2 && icbcMetal)
        return icbcMetal->referencePrice;
    if (kind == 3 && domesticFutures)
        return domesticFutures->referencePrice;
    return histClose;
}

void QuoteMo::updateRiseFall(double p, double ref)
{
    // A NaN is not 0: it goes through and gives NaN.
    if (p != 0 && ref != 0) {
        change = p - ref;
        // The absolute value keeps the percent's sign equal to the change's: from -20 to -10 is a
        // change of 10 and 50 percent.
        changePercent = change * 100 / std::fabs(ref);
    } else {
        change = 0;
        changePercent = 0;
    }
}

ordered_json QuoteMo::toJson() const
{
    return {{"high", high}, {"open", open}, {"low", low}, {"histClose", histClose}};
}

} // namespace app
