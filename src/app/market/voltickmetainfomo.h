#pragma once

#include "candlegraph/model/bomb/bombmo.h"
#include "corekit/net/bytebuffer.h"

#include <QString>

namespace app {

// One volume tick (messages 10126 and 10025): the minute's close and its buy and sell
// volumes, for the capital-bomb pane.
struct VolTickMetaInfoMo {
    // The smallest record on the wire (an empty code), for bounding counts.
    static constexpr qsizetype kMinWireSize = 2 + 4 + 4 + 1 + 24 + 8 + 4 + 4 + 4 + 2;

    QString fullCode;
    qint32 timestamp = 0; // epoch seconds
    int lastMinTick = 0;  // 1: sub-entries follow the record in 10126
    double close = 0;
    qint32 volume = 0;
    qint32 bidVol = 0;
    qint32 askVol = 0;
    int arySize = 0;      // number of those sub-entries

    [[nodiscard]] static VolTickMetaInfoMo fromBuffer(corekit::ByteBuffer& r);
    // The pane's bar: turnovers and amount (times the contract multiplier) truncated to
    // integers, 0 where the close is not a number; the shares stay NaN when both are 0.
    [[nodiscard]] candlegraph::BombMo toBombMo() const;
    // {"timestamp": local "HH:mm", "amount": the amount of toBombMo}
    [[nodiscard]] QString toString() const;

    // 100 for gold, 5000 for silver, 1000 for crude, 1 for everything else.
    [[nodiscard]] static int contractMultiplier(const QString& fullCode);
};

// A double truncated to an integer; 0 for a NaN or an infinity, clamped to the int64 range.
[[nodiscard]] qint64 truncToInt64(double v);

} // namespace app
