/*
 * Answers the quote and trend requests and builds the quote packet. A subscribe replaces the
 * session's code list and interval, acknowledges them, then sends a first quote for each code and
 * notes when. onWalkStep reads the same list, interval and times to decide which quotes are due
 * next.
 */
#include "marketfeed.h"

#include "marketfeedwire.h"
#include "marketsocketservice.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace sim {

void MarketFeed::onQuoteSubscribe(MarketSession& s, ByteBuffer& r)
{
    if (m_silent)
        return;
    // Zero or less makes onWalkStep send a quote at every step.
    s.quoteFrequencyMs = r.readInt32();
    const int count = r.readInt16();
    s.quoteCodes.clear();
    // Running out of bytes ends the list too, so a count that is too large does no harm; a count
    // of 0 drops the old subscription.
    for (int i = 0; i < count && r.remaining() > 0; ++i) {
        const QString code = r.readString();
        if (!code.isEmpty() && !s.quoteCodes.contains(code))
            s.quoteCodes << code;
    }
    s.quoteSentAt.clear();
    const QStringList codes = s.quoteCodes;
    s.send(packet(kQuoteSub, [&](ByteBuffer& w) {
        w.writeInt16(codes.size()).writeUint32(serverNow());
        for (const QString& c : codes)
            w.writeString(c).writeInt8(qint8(tradeStateOf(c))).writeUint32(0);
    }));
    // The first quote of each code right away, the rest with the walk.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& c : codes) {
        s.send(quotePacket(c));
        // Local clock, as in onWalkStep: with an interval of 1000 the next quote waits until 1000
        // ms after this.
        s.quoteSentAt.insert(c, now);
    }
}

QByteArray MarketFeed::quotePacket(const QString& code)
{
    const QuoteValues values = quoteValues(code);
    return packet(10005, [&](ByteBuffer& out) {
        out.writeString(code);
        for (qint64 v : values)
            out.writeUint64(quint64(v));
        out.writeInt32(serverNow()).writeInt8(0);
    });
}

void MarketFeed::onTrend(MarketSession& s, ByteBuffer& r)
{
    if (m_silent)
        return;
    const QString code = r.readString();
    Walk& w = walkOf(code);
    // The last four hours of the walk's minutes around the previous close.
    const Series& day = seriesOf(w, 5);
    // The last day bar is still live, so the previous close is the one before it.
    const qint64 histClose = day.bars.size() > 1 ? day.bars[day.bars.size() - 2].close : day.bars.back().open;
    const std::vector<Bar>& minutes = seriesOf(w, 1).bars;
    constexpr int kPoints = 240;
    s.send(packet(kTrend, [&](ByteBuffer& out) {
        out.writeString(code).writeFloat64(double(histClose) * 1e-6).writeUint64(0).writeInt32(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            // A new series has 3001 minutes, so k runs from 2761 to 3000 and the last point is the
            // live minute.
            const size_t k = minutes.size() >= size_t(kPoints) ? minutes.size() - size_t(kPoints) + size_t(i) : size_t(0);
            const auto f = float(double(minutes[std::min(k, minutes.size() - 1)].close) * 1e-6);
            quint32 bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            out.writeUint32(bits);
        }
    }));
}

void MarketFeed::pushHot(const ordered_json& event)
{
    sendAll(textPacket(5001, QString::fromUtf8(corekit::dumpJson(event))));
}

} // namespace sim
