/*
 * Sends volume ticks: a snapshot when a session subscribes, an update from each walk step, and a
 * tick pushed from JSON. Subscribing adds codes to the session's list, which onWalkStep goes
 * through to send volTickUpdate. Snapshot and update both stamp the start of the current server
 * minute, so updates within that minute carry the time of the snapshot's newest row.
 */
#include "marketfeed.h"

#include "corekit/jsonfields.h"
#include "marketfeedwire.h"
#include "marketsocketservice.h"
#include "bombfeed.h"

namespace sim {

void MarketFeed::onVolTickSubscribe(MarketSession& s, ByteBuffer& r)
{
    if (m_silent)
        return;
    (void)r.readInt32();
    const int count = r.readInt16();
    QStringList codes;
    for (int i = 0; i < count && r.remaining() > 0; ++i)
        codes << r.readString();
    // The request is recorded as it came, duplicates included; the session takes each code once
    // and keeps its earlier ones.
    volTickRequests << codes;
    for (const QString& c : std::as_const(codes))
        if (!s.volTickCodes.contains(c))
            s.volTickCodes << c;
    s.send(volTickSnapshot(codes));
}

QByteArray MarketFeed::volTickSnapshot(const QStringList& codes)
{
    return packet(10126, [&](ByteBuffer& out) {
        // The row count precedes the rows and must match the loops below: three codes announce 15.
        out.writeString(QString()).writeInt8(0).writeInt32(codes.size() * 5);
        for (const QString& code : codes) {
            Walk& w = walkOf(code);
            for (int i = 0; i < 5; ++i) {
                const bool newest = i == 4;
                // Rows run from oldest to newest: i = 0 lies 240 seconds before the current
                // minute, i = 4 on it.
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
    // Only the last three digits of the day's volume go out: 12345 is sent as 345.
    const qint64 volume = seriesOf(w, 5).bars.back().volume;
    return packet(10025, [&](ByteBuffer& out) {
        out.writeString(code).writeInt32(0).writeInt32(serverNow() / 60 * 60).writeInt8(0);
        out.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(double(w.price));
        out.writeInt32(int(volume % 1000)).writeInt32(60).writeInt32(40).writeInt16(0);
    });
}

void MarketFeed::pushVolTick(const ordered_json& body)
{
    const QString code = corekit::jsonfield::stringOf(body, "code").value_or(QString());
    Walk& w = walkOf(code);
    bombfeed::Tick fallback;
    fallback.code = code;
    fallback.timestamp = serverNow() / 60 * 60;
    // The walk's price counts millionths, so 2648000000 becomes 2648.
    fallback.close = double(w.price) * 1e-6;
    fallback.volume = int(seriesOf(w, 5).bars.back().volume % 1000);
    fallback.bidVol = 60;
    fallback.askVol = 40;
    sendAll(bombfeed::volTickPacket(bombfeed::tickFromJson(body, fallback)));
}

} // namespace sim
