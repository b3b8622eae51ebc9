/*
 * Converts price and indicator alerts to and from their binary form, renders them as JSON and log
 * text, and builds the request packets. Reading and writing go through the fields in the same
 * order, which is the wire format, so a change to one needs the same change in the other. Bounds
 * travel as 64-bit integers scaled by a million. Each packet starts with the same operation code
 * and a sub-operation, followed by a record or by ids.
 */
#include "app/alerts/warnrecords.h"

#include "app/market/protocolcode.h"
#include "corekit/net/bytebuffer.h"

#include <cmath>
#include <stdexcept>

namespace app {

// Scales by a million and cuts toward zero: 1.2345678 becomes 1234567. Throws std::out_of_range
// for NaN, infinity and values too large, such as 1e13, so callers with free input must be ready
// for it.
qint64 warnScale(double value)
{
    const double scaled = value * 1e6;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw std::out_of_range("alert value does not fit in 64 bits");
    // The range test has to come first, since converting a double that does not fit is undefined
    // behaviour.
    return qint64(std::trunc(scaled));
}

// Both the marker value and a bound of 1e10 or more count as no upper bound; the lower test
// mirrors this at -1e10.
bool warnHasUpperBound(qint64 warnMore) { return warnMore != kWarnNoUpperBound && warnUnscale(warnMore) < 1e10; }

bool warnHasLowerBound(qint64 warnLess) { return warnLess != kWarnNoLowerBound && warnUnscale(warnLess) > -1e10; }

// ---- STWarn

void STWarn::read(corekit::ByteBuffer& r)
{
    state = r.readInt8();
    userID = r.readUint32();
    warnID = r.readUint32();
    strCodeMarket = r.readString();
    warnTime = r.readUint32();
    warnMore = r.readInt64();
    warnLess = r.readInt64();
}

void STWarn::write(corekit::ByteBuffer& w) const
{
    w.writeInt8(state).writeUint32(userID).writeUint32(warnID).writeString(strCodeMarket).writeUint32(warnTime);
    // The cast to unsigned keeps the bit pattern, so negative lower bounds survive it.
    w.writeUint64(quint64(warnMore)).writeUint64(quint64(warnLess));
}

ordered_json STWarn::toJson() const
{
    return {{"state", state},       {"warnID", warnID},     {"warnTime", warnTime},
            {"userID", userID},     {"warnMore", warnMore}, {"warnLess", warnLess},
            {"strCodeMarket", strCodeMarket.toStdString()}};
}

QString STWarn::toString() const
{
    // The code is filled in last, so a percent sign followed by a digit inside it is not taken for
    // a placeholder.
    return QStringLiteral("STWarn{state=%1, warnID=%2, warnTime=%3, userID=%4, warnMore=%5, warnLess=%6, strCodeMarket='%7'}")
        .arg(state)
        .arg(warnID)
        .arg(warnTime)
        .arg(userID)
        .arg(warnMore)
        .arg(warnLess)
        .arg(strCodeMarket);
}

// ---- IndexWarnCmp / IndexType

ordered_json IndexWarnCmp::toJson() const { return {{"iCmpType", iCmpType}, {"iValue", iValue}}; }

std::optional<IndexType> indextype::fromValue(int value)
{
    // The range test relies on the enum running without gaps from ma to rsi; a type added beyond
    // either end would be rejected until the test is widened.
    if (value >= int(IndexType::ma) && value <= int(IndexType::rsi))
        return IndexType(value);
    return std::nullopt;
}

QString indextype::displayName(IndexType type)
{
    // Without a default case, compilers can warn when a new type has no name here. A value outside
    // the enum falls through to an empty string.
    switch (type) {
    case IndexType::ma: return QStringLiteral("MA");
    case IndexType::macd: return QStringLiteral("MACD");
    case IndexType::kdj: return QStringLiteral("KDJ");
    case IndexType::boll: return QStringLiteral("BOLL");
    case IndexType::rsi: return QStringLiteral("RSI");
    }
    return {};
}

// ---- STIndexWarn

void STIndexWarn::read(corekit::ByteBuffer& r)
{
    // The loops below append, so reading into a used record would otherwise keep its old settings
    // and conditions. strName is not on the wire and keeps its value.
    vtSetting.clear();
    vtCmp.clear();
    iState = r.readInt8();
    iUserID = r.readUint32();
    iWarnID = r.readUint32();
    strCode = r.readString();
    iTimeType = r.readInt16();
    iIndexType = r.readInt8();
    // The count is signed; zero or less reads no entries and goes straight on to the next field.
    const int n = r.readInt16();
    for (int i = 0; i < n; ++i)
        vtSetting << r.readInt32();
    const int m = r.readInt16();
    for (int i = 0; i < m; ++i) {
        IndexWarnCmp c;
        c.iCmpType = r.readInt8();
        c.iValue = r.readInt64();
        vtCmp << c;
    }
}

void STIndexWarn::write(corekit::ByteBuffer& w) const
{
    w.writeInt8(iState).writeUint32(iUserID).writeUint32(iWarnID).writeString(strCode);
    // Each list is preceded by its length in 16 bits, which read takes as signed, so a list must
    // stay within 32767 entries.
    w.writeInt16(iTimeType).writeInt8(iIndexType).writeInt16(vtSetting.size());
    for (qint32 v : vtSetting)
        w.writeInt32(v);
    w.writeInt16(vtCmp.size());
    for (const IndexWarnCmp& c : vtCmp)
        w.writeInt8(c.iCmpType).writeUint64(quint64(c.iValue));
}

ordered_json STIndexWarn::toJson() const
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    ordered_json settings = ordered_json::array();
    for (qint32 v : vtSetting)
        settings.push_back(v);
    ordered_json cmps = ordered_json::array();
    for (const IndexWarnCmp& c : vtCmp)
        cmps.push_back(c.toJson());
    return {{"iState", iState},   {"iIndexType", iIndexType},           {"iUserID", iUserID},
            {"iWarnID", iWarnID}, {"strName", strName.toStdString()},   {"strCode", strCode.toStdString()},
            {"iTimeType", iTimeType}, {"vtSetting", std::move(settings)}, {"vtCmp", std::move(cmps)}};
}

QString STIndexWarn::toString() const
{
    QStringList settings;
    for (qint32 v : vtSetting)
        settings << QString::number(v);
    QStringList cmps;
    for (const IndexWarnCmp& c : vtCmp)
        cmps << QStringLiteral("{iCmpType=%1, iValue=%2}").arg(c.iCmpType).arg(c.iValue);
    return QStringLiteral("STIndexWarn{iState=%1, iIndexType=%2, iUserID=%3, iWarnID=%4, strName='%5', strCode='%6', "
                          "iTimeType=%7, vtSetting=[%8], vtCmp=[%9]}")
        .arg(iState)
        .arg(iIndexType)
        .arg(iUserID)
        .arg(iWarnID)
        .arg(strName, strCode)
        .arg(iTimeType)
        .arg(settings.join(QStringLiteral(", ")), cmps.join(QStringLiteral(", ")));
}

QString STIndexWarn::indexTypeName() const
{
    if (const auto t = indexType())
        return indextype::displayName(*t);
    return QStringLiteral("未知(%1)").arg(iIndexType);
}

// ---- packets

namespace {

// Starts each request with two 16-bit values, the shared warn operation and the sub-operation; the
// callers append their body to the returned buffer.
corekit::ByteBuffer warnPacketHead(int subOp)
{
    corekit::ByteBuffer w;
    w.writeInt16(ProtocolCode::msgWarnOperation).writeInt16(subOp);
    return w;
}

} // namespace

// The caller's sub-operation selects which list is asked for; the body is the user id alone.
QByteArray warncommand::listRequest(int subOp, qint64 userId)
{
    corekit::ByteBuffer w = warnPacketHead(subOp);
    w.writeUint32(userId);
    return w.toBuffer();
}

// The record is sent whole, so its user and alert ids must be filled in before the call.
QByteArray warncommand::setPriceWarn(const STWarn& warn)
{
    corekit::ByteBuffer w = warnPacketHead(ProtocolCode::warnSet);
    warn.write(w);
    return w.toBuffer();
}

QByteArray warncommand::setIndexWarn(const STIndexWarn& warn)
{
    corekit::ByteBuffer w = warnPacketHead(ProtocolCode::indexWarnSet);
    warn.write(w);
    return w.toBuffer();
}

// Carries a single alert id, so deleting several alerts takes one packet for each.
QByteArray warncommand::deleteRequest(int subOp, qint64 userId, qint64 warnId)
{
    corekit::ByteBuffer w = warnPacketHead(subOp);
    w.writeUint32(userId).writeInt16(1).writeUint32(warnId);
    return w.toBuffer();
}

} // namespace app
