#pragma once

#include "corekit/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace corekit { class ByteBuffer; }

namespace app {

// Alert prices and indicator values travel as integers times 1e6. The bounds a one-sided
// price alert leaves open carry these values.
inline constexpr qint64 kWarnNoUpperBound = 9999999999999999LL;
inline constexpr qint64 kWarnNoLowerBound = -9999999999999999LL;

// value x 1e6 truncated toward zero (2.01 gives 2009999: the product falls just short).
// Throws std::out_of_range when the result does not fit in 64 bits (or is not a number).
[[nodiscard]] qint64 warnScale(double value);
// The integer of the wire back as a number.
[[nodiscard]] inline double warnUnscale(qint64 v) { return double(v) / 1e6; }
// A bound counts as absent at its sentinel or once it is 1e10 or more away from zero.
[[nodiscard]] bool warnHasUpperBound(qint64 warnMore);
[[nodiscard]] bool warnHasLowerBound(qint64 warnLess);

// One price alert. Declaration order is the JSON and text order; the wire order differs.
// The uint32 fields are kept wide so that a short read's -1 shows as such.
struct STWarn {
    int state = 0;        // 1 = triggered
    qint64 warnID = 0;    // the service's id, 0 in a new alert
    qint64 warnTime = 0;
    qint64 userID = 0;
    qint64 warnMore = 0;  // upper price x 1e6
    qint64 warnLess = 0;  // lower price x 1e6
    QString strCodeMarket;

    // Wire order: state int8, userID, warnID uint32, code, warnTime uint32, warnMore, warnLess int64.
    void read(corekit::ByteBuffer& r);
    void write(corekit::ByteBuffer& w) const;
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString toString() const;
    bool operator==(const STWarn&) const = default;
};

// One condition of an indicator alert: a comparison code and the value x 1e6.
struct IndexWarnCmp {
    int iCmpType = 0; // 0 none, 1 greater, 2 equal, 3 less
    qint64 iValue = 0;
    [[nodiscard]] ordered_json toJson() const;
    bool operator==(const IndexWarnCmp&) const = default;
};

enum class IndexType { ma = 1, macd = 2, kdj = 3, boll = 4, rsi = 5 };

namespace indextype {
[[nodiscard]] std::optional<IndexType> fromValue(int value);
[[nodiscard]] QString displayName(IndexType type); // "MA", "MACD", "KDJ", "BOLL", "RSI"
} // namespace indextype

// One indicator alert. strName stays on this side: it is not on the wire.
struct STIndexWarn {
    int iState = 0;
    int iIndexType = 0;
    qint64 iUserID = 0;
    qint64 iWarnID = 0;
    QString strName;
    QString strCode;
    int iTimeType = 0;
    QList<qint32> vtSetting;
    QList<IndexWarnCmp> vtCmp;

    // Wire order: iState int8, iUserID, iWarnID uint32, strCode, iTimeType int16, iIndexType
    // int8, int16 n + n int32 settings, int16 m + m (int8, int64) conditions. A count that reads
    // short (-1) gives no items.
    void read(corekit::ByteBuffer& r);
    void write(corekit::ByteBuffer& w) const;
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::optional<IndexType> indexType() const { return indextype::fromValue(iIndexType); }
    // The kind's name, or "未知(n)".
    [[nodiscard]] QString indexTypeName() const;
    bool operator==(const STIndexWarn&) const = default;
};

// The packets of the alert command: int16 10017, int16 sub-operation, payload, each built in
// a fresh block and cut to the bytes written.
namespace warncommand {
[[nodiscard]] QByteArray listRequest(int subOp, qint64 userId);
[[nodiscard]] QByteArray setPriceWarn(const STWarn& warn);
[[nodiscard]] QByteArray setIndexWarn(const STIndexWarn& warn);
// userId, int16 1, warnId.
[[nodiscard]] QByteArray deleteRequest(int subOp, qint64 userId, qint64 warnId);
} // namespace warncommand

} // namespace app
