#pragma once

#include "corekit/net/bytebuffer.h"

#include <QHashFunctions>
#include <QString>

namespace app {

// One bar (messages 10004, 10007 and the history files): six int64 values, 48 bytes.
struct KLineMo {
    static constexpr qsizetype kWireSize = 48;

    qint64 time = 0;       // bar time, epoch seconds
    qint64 updateTime = 0; // the same as time when decoded
    double high = 0;
    double open = 0;
    double low = 0;
    double close = 0;
    qint64 volume = 0;

    [[nodiscard]] static KLineMo fromBuffer(corekit::ByteBuffer& r);
    // Prices compare as doubles: a NaN is never equal. updateTime does not count.
    [[nodiscard]] bool operator==(const KLineMo& o) const
    {
        return time == o.time && high == o.high && open == o.open && low == o.low && close == o.close
            && volume == o.volume;
    }
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const KLineMo& k, size_t seed = 0) noexcept;

} // namespace app
