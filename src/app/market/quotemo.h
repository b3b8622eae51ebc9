#pragma once

#include "corekit/json.h"
#include "corekit/net/bytebuffer.h"

#include <QString>
#include <optional>

namespace app {

// Kind 2's extension block: one reference price.
struct IcbcMetalAddInfoMo {
    double referencePrice = 0;
    [[nodiscard]] static IcbcMetalAddInfoMo fromBuffer(corekit::ByteBuffer& r);
};

// Kind 3's extension block: a reference price and eight values not used here (72 bytes).
struct DomesticFuturesAddInfo {
    double referencePrice = 0;
    [[nodiscard]] static DomesticFuturesAddInfo fromBuffer(corekit::ByteBuffer& r);
};

// One quote of message 10005. Prices travel as int64 times 1e6. Change and percent are
// measured from the reference: the extension's price for kinds 2 and 3, else the previous
// close; both are 0 when the price or the reference is 0.
struct QuoteMo {
    QString fullCode;
    double price = 0;
    double buy = 0;
    double sell = 0;
    qint64 volume = 0; // kind 1 sends hundreds: stored divided by 100, rounded up
    double high = 0;
    double open = 0;
    double low = 0;
    double histClose = 0;
    qint64 time = 0; // epoch seconds
    int kind = 0;
    std::optional<IcbcMetalAddInfoMo> icbcMetal;
    std::optional<DomesticFuturesAddInfo> domesticFutures;
    double change = 0;
    double changePercent = 0;

    [[nodiscard]] static QuoteMo fromBuffer(corekit::ByteBuffer& r);
    [[nodiscard]] double reference() const;
    void updateRiseFall(double price, double reference);
    // "high", "open", "low", "histClose" only.
    [[nodiscard]] ordered_json toJson() const;
};

// An int64 price of the wire as a double.
[[nodiscard]] inline double wirePrice(qint64 v) { return double(v) * 1e-6; }

} // namespace app
