/*
 * Serves bars in two ways: over the socket as the newest bars of a series, and over HTTP as gzip
 * files that a socket answer listed before. onHistoryFiles names each file by its newest bar time
 * and length; serveHistoryFile and historyFile take such a name apart, and historyRecords rebuilds
 * the bars from it, so no record of issued files is needed. Bars come from the held series where
 * it has them, otherwise from repeatable blocks. While m_historyFirst is set, first series wait in
 * m_heldFirst until the next list has gone out.
 */
#include "marketfeed.h"

#include "marketfeedwire.h"
#include "marketsocketservice.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <zlib.h>

namespace sim {

void MarketFeed::onKLineSubscribe(MarketSession& s, ByteBuffer& r)
{
    if (m_silent)
        return;
    (void)r.readInt32();
    const int count = r.readInt16();
    // The remaining() test ends the loop when the packet claims more entries than it carries. A
    // repeated series is stored once but its first bars are sent again.
    for (int i = 0; i < count && r.remaining() > 0; ++i) {
        const QString code = r.readString();
        const int timeType = r.readInt16();
        const QString series = code + QLatin1Char(':') + QString::number(timeType);
        if (!s.klineSeries.contains(series))
            s.klineSeries << series;
        // The packet is built now, so it holds the bars as of the subscription. The QPointer turns
        // null if the session is destroyed while the packet waits.
        if (m_historyFirst)
            m_heldFirst << qMakePair(QPointer<MarketSession>(&s), firstKLines(code, timeType));
        else
            s.send(firstKLines(code, timeType));
    }
}

QByteArray MarketFeed::firstKLines(const QString& code, int timeType)
{
    const std::vector<Bar>& bars = seriesOf(walkOf(code), timeType).bars;
    // With 250 bars held, the loop below sends indexes 249 down to 150; a shorter series is sent
    // whole.
    const int count = int(std::min<size_t>(100, bars.size()));
    return packet(10007, [&](ByteBuffer& out) {
        out.writeString(code).writeInt8(timeType).writeInt32(count);
        // Newest first, the live bar at the head.
        for (int i = 0; i < count; ++i) {
            const Bar& b = bars[bars.size() - 1 - size_t(i)];
            writeBar(out, b.time, b.high, b.open, b.low, b.close, b.volume);
        }
    });
}

QByteArray MarketFeed::liveBar(const QString& code, int timeType)
{
    const Bar b = liveBarOf(walkOf(code), timeType);
    return packet(10004, [&](ByteBuffer& out) {
        // The time type takes 32 bits here but 8 in firstKLines, so the two headers are not
        // interchangeable.
        out.writeString(code).writeInt32(timeType);
        writeBar(out, b.time, b.high, b.open, b.low, b.close, b.volume);
    });
}

// The history files: the list (10006) and the files under "/files/kline/".

void MarketFeed::onHistoryFiles(MarketSession& s, ByteBuffer& r)
{
    if (m_silent)
        return;
    const QString code = r.readString();
    const int timeType = r.readInt8();
    const qint64 timestamp = r.readInt64();
    historyRequests << HistoryRequest{code, timeType, timestamp};
    const qint64 bar = barSeconds(timeType);
    // The newest page ends with the current bar; an older one with the last bar before
    // the asked time. File names carry the newest bar and the count: "b<time>n<count>".
    const qint64 newest = timestamp == std::numeric_limits<qint64>::max() ? serverNow() / bar * bar
                                                                         : (timestamp - 1) / bar * bar;
    constexpr int kPerFile = 500;
    // Nothing is older than where a long period's history begins.
    const qint64 start = seriesOf(walkOf(code), timeType).historyStart;
    const bool noOlder = timestamp != std::numeric_limits<qint64>::max()
                         && (historyEndsAtNewestPage.contains(code) || (start > 0 && timestamp <= start));
    // Rounded up: 1000 bars make 2 files, 1001 make 3. The upper limit of 100 also keeps the count
    // within the qint8 it is written as.
    int files = noOlder ? 0 : std::clamp((historyPageBars + kPerFile - 1) / kPerFile, 1, 100);
    // With daily bars and a history starting 600 days before newest, a third file would begin 1000
    // days back and is dropped; the second begins 500 days back and stays.
    while (files > 1 && start > 0 && newest - qint64(files - 1) * kPerFile * bar < start)
        --files; // a file wholly older than the history would hold nothing
    s.send(packet(kHistoryFiles, [&](ByteBuffer& w) {
        w.writeString(code).writeInt16(0).writeInt8(0).writeInt8(timeType).writeUint64(quint64(timestamp)).writeInt8(qint8(files));
        for (int f = 0; f < files; ++f) {
            const qint64 fileNewest = newest - qint64(f) * kPerFile * bar;
            const qint64 oldest = fileNewest - (kPerFile - 1) * bar;
            // For one-minute bars up to 60000 this gives "b60000n500.500.30060.60000", and the
            // next file's newest bar is 30000, so files neither overlap nor leave a gap.
            // historyFile accepts only the part before the first dot.
            w.writeString(QStringLiteral("b%1n%2.%2.%3.%1").arg(fileNewest).arg(kPerFile).arg(oldest));
        }
    }));
    if (m_historyFirst) {
        m_historyFirst = false;
        // The list is emptied before sending, so each held packet goes out once. It may hold
        // packets for sessions other than the one that asked for this list.
        const auto held = std::exchange(m_heldFirst, {});
        for (const auto& [session, first] : held)
            if (session)
                session->send(first);
    }
}

QByteArray MarketFeed::gzip(const QByteArray& content)
{
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own.
    // deflateBound comes after this call because its result depends on these settings.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(content.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The array was sized for the worst case; total_out is the length really written.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray MarketFeed::historyRecords(const QString& code, int timeType, qint64 newest, int count)
{
    Walk& walk = walkOf(code);
    const std::vector<Bar>& held = seriesOf(walk, timeType).bars;
    const qint64 bar = barSeconds(timeType);
    // A time the series holds is its bar, so the pages agree with the live bar. Any other time
    // (older than the series, or off its grid) comes from a block of the same walk's bars, one
    // block per stretch of time, so overlapping pages agree there too.
    const double blockStart = double(held.front().open) * 1e-6;
    std::optional<std::pair<qint64, std::vector<WalkBar>>> block;
    ByteBuffer w;
    const qint64 historyStart = seriesOf(walk, timeType).historyStart;
    for (int i = 0; i < count; ++i) {
        const qint64 t = newest - qint64(i) * bar;
        if (historyStart > 0 && t < historyStart)
            break; // the history begins there: the file holds fewer bars than it lists
        // held is sorted oldest first. lower_bound may land on the next later bar, hence the check
        // for an equal time.
        const auto found = std::lower_bound(held.begin(), held.end(), t, [](const Bar& b, qint64 time) { return b.time < time; });
        if (found != held.end() && found->time == t) {
            writeBar(w, t, found->high, found->open, found->low, found->close, found->volume);
            continue;
        }
        // Made non-negative for times before the epoch: t = -90 with bar 60 gives offset 30 and
        // slot -2, and -2 * 60 + 30 is -90 again.
        const qint64 offset = ((t % bar) + bar) % bar;
        const qint64 slot = (t - offset) / bar;
        // Rounds down, also below zero. If a block had 1000 bars, slots -1 to -1000 would all give
        // index -1, where plain division would put slot -1 into block 0.
        const qint64 index = slot >= 0 ? slot / kWalkHistoryBars : -((-slot + kWalkHistoryBars - 1) / kWalkHistoryBars);
        // t falls by one bar per turn, so the offset stays the same and the index alone identifies
        // the block; each block is built once per call.
        if (!block || block->first != index) {
            KLineWalkOptions o;
            // The seed depends on the symbol's walk, the time type and the block index, not on the
            // requested page.
            o.seed = walkSeedOf(walk.seed, QStringLiteral("block"), timeType) ^ quint32(quint64(index));
            o.count = kWalkHistoryBars;
            o.newestTime = (index * kWalkHistoryBars + kWalkHistoryBars - 1) * bar + offset;
            o.periodSeconds = int(bar);
            o.start = blockStart;
            o.precision = kWalkPrecision;
            block = std::make_pair(index, klineWalk(o));
            // Turned to oldest first, so that slot - index * kWalkHistoryBars below is the
            // position within the block.
            std::reverse(block->second.begin(), block->second.end());
        }
        const WalkBar& b = block->second[size_t(slot - index * kWalkHistoryBars)];
        writeBar(w, t, wirePriceOf(b.high), wirePriceOf(b.open), wirePriceOf(b.low), wirePriceOf(b.close), b.volume);
    }
    return w.toBuffer();
}

std::optional<QByteArray> MarketFeed::historyFile(const QString& code, int timeType, const QString& name)
{
    if (!name.startsWith(QLatin1Char('b')))
        return std::nullopt;
    const qsizetype n = name.indexOf(QLatin1Char('n'));
    if (n < 0)
        return std::nullopt;
    bool okTime = false, okCount = false;
    // "b60000n500" yields newest 60000 and count 500. A count of 0 is valid and gives a gzip of no
    // records; the upper limit bounds the work one request can cause.
    const qint64 newest = name.mid(1, n - 1).toLongLong(&okTime);
    const int count = name.mid(n + 1).toInt(&okCount);
    if (!okTime || !okCount || count < 0 || count > 100000)
        return std::nullopt;
    return gzip(historyRecords(code, timeType, newest, count));
}

HttpReply MarketFeed::serveHistoryFile(const HttpCall& call)
{
    const QStringList parts = call.rest.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return HttpReply::notFound();
    bool ok = false;
    const int timeType = parts[1].toInt(&ok);
    if (!ok)
        return HttpReply::notFound();
    const std::optional<QByteArray> body = historyFile(parts[0], timeType, parts[2]);
    if (!body)
        return HttpReply::notFound();
    // An exact name is used up before "*", and removeOne takes a single entry, so each queued
    // corruption spoils one download. The status stays 200, so the damage shows only on unpacking.
    // Names answered with 404 above use up nothing.
    for (const QString& target : {parts[2], QStringLiteral("*")})
        if (m_corruptNames.removeOne(target))
            return HttpReply::text(body->left(body->size() / 2), 200, "application/octet-stream");
    return HttpReply::text(*body, 200, "application/octet-stream");
}

} // namespace sim
