// Truncated and random frames through the decoder: nothing may crash, hang or read past a
// frame (run it under the sanitizers too).
#include "app/market/marketseams.h"
#include "app/market/trendmanager.h"
#include "marketfixture.h"
#include "support/fakesession.h"

#include <QElapsedTimer>
#include <random>

using namespace app;
using corekit::ByteBuffer;
using markettest::packet;

namespace {

// One well-formed packet of every inbound kind.
QList<QByteArray> validPackets()
{
    QList<QByteArray> out;
    out << packet(10005, [](ByteBuffer& w) { markettest::writeQuote(w, QStringLiteral("XAUUSD.GOODS"), 2300, 2290, 3); });
    // These 72 extra bytes follow the fields that writeQuote put down, so the cuts below also end
    // inside and just before this tail.
    out.last() += QByteArray(72, '\x02');
    out << packet(10007, [](ByteBuffer& w) {
        // The count of 3 must match the bars the loop writes after it. They run newest first at
        // times 1000, 940 and 880.
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt8(1).writeInt32(3);
        for (int i = 0; i < 3; ++i)
            markettest::writeBar(w, 1000 - i * 60, 2300 + i);
    });
    out << packet(10004, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt32(1);
        markettest::writeBar(w, 1000, 2300);
    });
    out << packet(10006, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt16(0).writeInt8(0).writeInt8(1).writeUint64(5).writeInt8(2);
        w.writeString(QStringLiteral("h0.1.2.3")).writeString(QStringLiteral("h1.4.5.6"));
    });
    out << packet(10003, [](ByteBuffer& w) {
        // The count of 2 announces two entries of string, int8 and uint32. A cut between them
        // leaves a count larger than what follows.
        w.writeInt16(2).writeUint32(1700000000);
        w.writeString(QStringLiteral("A")).writeInt8(1).writeUint32(0).writeString(QStringLiteral("买")).writeInt8(2).writeUint32(0);
    });
    out << packet(10126, [](ByteBuffer& w) {
        w.writeString({}).writeInt8(0).writeInt32(1).writeInt16(0).writeString(QStringLiteral("A")).writeInt32(0).writeInt32(60);
        w.writeInt8(1).writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(1e6).writeInt32(1).writeInt32(1).writeInt32(1);
        w.writeInt16(1).writeBytes(QByteArray(16, '\x03'));
    });
    out << packet(20002, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("AU")).writeFloat64(2).writeUint64(0).writeInt32(3).writeUint32(0).writeUint32(0).writeUint32(0);
    });
    out << packet(798, [](ByteBuffer& w) { w.writeUint32(1700000000); });
    out << packet(5001, [](ByteBuffer& w) { w.writeString(QStringLiteral(R"({"event":"flash_home_hot_update"})")); });
    out << packet(10018, [](ByteBuffer& w) { w.writeString(QStringLiteral(R"({"status":1})")); });
    out << packet(5005, [](ByteBuffer& w) { w.writeInt32(3).writeString(QStringLiteral("text")); });
    out << packet(2001, [](ByteBuffer& w) { w.writeInt8(1).writeString(QStringLiteral("a")).writeString(QStringLiteral("b")); });
    out << packet(714, [](ByteBuffer& w) { w.writeString(QStringLiteral("A")).writeInt8(1).writeUint32(0); });
    out << packet(10025, [](ByteBuffer& w) { w.writeString(QStringLiteral("A")).writeInt32(0).writeInt32(60); });
    out << packet(10017, [](ByteBuffer& w) { w.writeInt16(1); });
    return out;
}

} // namespace

TEST(DecoderFuzz, TruncatedAndRandomFramesAreSurvived)
{
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    MarketSocketLog::resetForTests();
    markettest::RecordingManager m;
    markettest::KLineRecorder listener;
    // Only the address of this variable matters: it is the key under which both callbacks are
    // registered.
    int owner = 0;
    m.addOnKLineCallback(&owner, &listener);
    int quotes = 0;
    m.addOnAdvancedQuoteCallback(&owner, [&](const QString&, const QuoteMo&) { ++quotes; });
    m.addOnVolTickCallback(QStringLiteral("f"), {[](const QString&, const QList<VolTickMetaInfoMo>&) {},
                                                [](const QString&, const VolTickMetaInfoMo&) {}});
    auto savedWarn = MarketSeams::current().warnOperation;
    MarketSeams::current().warnOperation = [](ByteBuffer& r) { (void)r.readInt16(); };

    QElapsedTimer took;
    took.start();
    // The cuts run from 0 up to and including p.size(), so each packet is sent empty, at every
    // partial length and finally whole.
    const QList<QByteArray> valid = validPackets();
    // Every cut of every valid packet.
    for (const QByteArray& p : valid)
        for (qsizetype n = 0; n <= p.size(); ++n)
            m.receiveMsgPacket(p.left(n));
    // The last cut of each packet is the whole frame, so a quote and a first K-line answer must
    // have come through. Without these two checks a decoder that dropped every frame would pass.
    EXPECT_GE(quotes, 1);
    EXPECT_FALSE(listener.first.isEmpty());

    // Valid packets with random bytes flipped, and frames of random bytes under a known code.
    std::mt19937 rng(20240301);
    const QList<int> codes = m.handledCodes();
    // The generator has a fixed seed, so a round that fails can be replayed with the same draws.
    for (int i = 0; i < 4000; ++i) {
        // This is a copy: the writes below detach it and leave the valid packet unchanged for
        // later rounds.
        QByteArray p = valid[int(rng() % valid.size())];
        // One to four bytes are overwritten. The same position can be drawn twice, and a drawn
        // byte can equal the old one, so a round may also send an unchanged packet.
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f)
            p[qsizetype(rng() % p.size())] = char(rng());
        m.receiveMsgPacket(p);

        // The body has 0 to 95 bytes. It starts uninitialized, so the loop must fill all of it
        // before it is sent.
        QByteArray noise(qsizetype(rng() % 96), Qt::Uninitialized);
        for (char& c : noise)
            c = char(rng());
        const int code = codes[int(rng() % codes.size())];
        // The low byte is prepended last and so ends up first, giving a little-endian code: 10005
        // is 0x2715 and becomes 15 27. A known code carries the noise into a real handler instead
        // of stopping at the lookup.
        noise.prepend(char(code >> 8)).prepend(char(code & 0xff));
        m.receiveMsgPacket(noise);
    }
    MarketSeams::current().warnOperation = savedWarn;
    // The clock is read once after both loops, so the limit of 60000 ms covers all the cuts and
    // the 4000 rounds together.
    EXPECT_LT(took.elapsed(), 60000) << "no frame made the decoder loop for long";
}
