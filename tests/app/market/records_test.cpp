/*
 * Pins the market records and packets to exact wire bytes and derived numbers, with no socket
 * involved. The decoding tests write fields into a ByteBuffer in wire order, read them back
 * through fromBuffer and compare the results; since reading moves the buffer's position, field
 * order and width are part of what is checked. Input that ends early does not stop a decode: the
 * missing fields take marker values, which the tests name. The later tests cover the handshake
 * key, the bytes of outgoing requests and the mapping of chart periods to server types.
 */
#include "app/market/klinemo.h"
#include "app/market/marketrecords.h"
#include "app/market/marketwebsocket.h"
#include "app/market/person.h"
#include "app/market/quotemo.h"
#include "app/market/socketfactory.h"
#include "app/market/voltickmetainfomo.h"
#include "marketfixture.h"

#include <QSet>
#include <cmath>
#include <limits>

using namespace app;
using corekit::ByteBuffer;
using markettest::packet;
using markettest::writeQuote;

namespace {

// A quote's wire bytes with an extension block for kinds 2 and 3.
QByteArray quoteBytes(int kind, double price, double histClose, double reference, qint64 volume)
{
    ByteBuffer w;
    writeQuote(w, QStringLiteral("AU.SHF"), price, histClose, kind, volume);
    if (kind == 2 || kind == 3)
        w.writeUint64(quint64(qint64(reference * 1e6)));
    // Filler after the reference: 8 more values of 8 bytes, which with the reference make up the
    // 72 bytes of kind 3. The decoder has to step over them to reach the marker.
    if (kind == 3)
        for (int i = 0; i < 8; ++i)
            w.writeUint64(quint64(i + 1));
    w.writeInt16(0x7777); // what follows the record
    return w.toBuffer();
}

} // namespace

TEST(QuoteMo, ChangeAndPercentComeFromTheReferenceOfTheKind)
{
    // The reference reaches the wire for kinds 2 and 3 alone. Their rows carry a misleading
    // histClose (999 and 1), so a decoder that took the change from the wrong field would miss the
    // expected numbers.
    struct Row {
        const char* name;
        int kind;
        double price, histClose, reference;
        qint64 volume;
        double change, percent;
        qint64 storedVolume;
    };
    // Change is price minus reference, and percent is that over the reference's absolute value.
    // For -40 against -50 the change is 10 and the percent 10 / 50 = 20; dividing by the signed
    // -50 would turn a rise into -20. For kind 1, 12345 / 100 = 123.45 is stored as 124.
    const Row rows[] = {
        {"kind 0 from the previous close", 0, 101.5, 100, 0, 7, 1.5, 1.5, 7},
        {"no previous close gives zeros", 0, 101.5, 0, 0, 7, 0, 0, 7},
        {"price 0 gives zeros", 0, 0, 100, 0, 7, 0, 0, 7},
        {"kind 3 uses its block, over |reference|", 3, -40, 999, -50, 7, 10, 20, 7},
        {"kind 2 uses its block", 2, 110, 1, 100, 7, 10, 10, 7},
        {"kind 1 sends hundreds, rounded up", 1, 101, 100, 0, 12345, 1, 1, 124},
        {"kind 1 of whole hundreds", 1, 101, 100, 0, 1200, 1, 1, 12},
    };
    for (const Row& r : rows) {
        const QByteArray bytes = quoteBytes(r.kind, r.price, r.histClose, r.reference, r.volume);
        ByteBuffer in(bytes);
        const QuoteMo q = QuoteMo::fromBuffer(in);
        EXPECT_EQ(q.fullCode, QStringLiteral("AU.SHF")) << r.name;
        EXPECT_NEAR(q.change, r.change, 1e-9) << r.name;
        EXPECT_NEAR(q.changePercent, r.percent, 1e-9) << r.name;
        EXPECT_EQ(q.volume, r.storedVolume) << r.name;
        EXPECT_EQ(in.readInt16(), 0x7777) << r.name << ": the record consumed exactly its bytes";
    }
    // Kind 2 carries 8 bytes after the kind, kind 3 carries 72.
    EXPECT_EQ(quoteBytes(2, 1, 1, 1, 1).size() - quoteBytes(0, 1, 1, 1, 1).size(), 8);
    EXPECT_EQ(quoteBytes(3, 1, 1, 1, 1).size() - quoteBytes(0, 1, 1, 1, 1).size(), 72);

    const QuoteMo fresh;
    EXPECT_EQ(fresh.toJson(), (ordered_json{{"high", 0.0}, {"open", 0.0}, {"low", 0.0}, {"histClose", 0.0}}));
}

TEST(QuoteMo, ATruncatedQuoteDecodesIntoShortReadValues)
{
    const QByteArray whole = quoteBytes(0, 101.5, 100, 0, 7);
    // Two length bytes, the six characters of the code and eight bytes of price.
    ByteBuffer in(whole.left(2 + 6 + 8)); // the code and the price only
    const QuoteMo q = QuoteMo::fromBuffer(in);
    EXPECT_DOUBLE_EQ(q.price, 101.5);
    // A missing integer reads as -1, which the price scale of 1e6 turns into -0.000001, so a cut
    // quote does not show a plain 0 here. The kind below is unscaled and stays -1, which sets
    // neither of the two flags.
    EXPECT_DOUBLE_EQ(q.histClose, -1e-6);
    EXPECT_EQ(q.kind, -1);
    EXPECT_FALSE(q.icbcMetal || q.domesticFutures);
}

TEST(KLineMo, TheSame48BytesAreEqualWithOneHash)
{
    ByteBuffer w;
    markettest::writeBar(w, 1700000000, 2345.5);
    const QByteArray bytes = w.toBuffer();
    ASSERT_EQ(bytes.size(), KLineMo::kWireSize);
    // Two buffers over the same bytes, because decoding one moves its read position to the end.
    ByteBuffer a(bytes), b(bytes);
    const KLineMo x = KLineMo::fromBuffer(a);
    const KLineMo y = KLineMo::fromBuffer(b);
    EXPECT_EQ(x, y);
    EXPECT_EQ(qHash(x), qHash(y));
    EXPECT_EQ(x.updateTime, x.time);
    EXPECT_EQ(QSet<KLineMo>({x, y}).size(), 1);
    // Equality compares the prices as doubles, so a bar holding NaN could not be found again in a
    // QSet, even by its own copy.
    KLineMo z = x;
    z.close = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(z == z) << "a NaN price is never equal";
    EXPECT_EQ(KLineMo().toString(), QStringLiteral("KLine{time: 0, high: 0, open: 0, low: 0, close: 0, volume: 0}"));
}

TEST(VolTickMetaInfoMo, BombRecordWithMultipliersAndNonFiniteGuards)
{
    VolTickMetaInfoMo t;
    t.fullCode = QStringLiteral("XAGUSD.GOODS");
    t.close = 30;
    t.volume = 2;
    t.bidVol = 3;
    t.askVol = 1;
    t.timestamp = 1700000000;
    const candlegraph::BombMo b = t.toBombMo();
    // 30 * 2 * 5000, the last being the multiplier of this symbol. The two order figures leave the
    // multiplier out: 30 * 3 = 90 and 30 * 1 = 30. The shares are 3 and 1 out of 4.
    EXPECT_EQ(b.amount, 300000);
    EXPECT_EQ(b.mulOrderTur, 90);
    EXPECT_EQ(b.shortOrderTur, 30);
    EXPECT_DOUBLE_EQ(b.mulPer, 0.75);
    EXPECT_DOUBLE_EQ(b.shortPer, 0.25);
    EXPECT_EQ(b.time, 1700000000);
    EXPECT_EQ(VolTickMetaInfoMo::contractMultiplier(QStringLiteral("GC.FFE")), 100);
    EXPECT_EQ(VolTickMetaInfoMo::contractMultiplier(QStringLiteral("USOIL.GOODS")), 1000);
    // A symbol without a multiplier of its own counts as 1, which leaves its amount at price times
    // volume.
    EXPECT_EQ(VolTickMetaInfoMo::contractMultiplier(QStringLiteral("AU.SHF")), 1);

    // A record cut before its close: the close reads as NaN, and nothing NaN is truncated.
    ByteBuffer w;
    w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt32(0).writeInt32(1700000000).writeInt8(0);
    ByteBuffer cut(w.toBuffer());
    const VolTickMetaInfoMo shortTick = VolTickMetaInfoMo::fromBuffer(cut);
    EXPECT_TRUE(std::isnan(shortTick.close));
    // The NaN close runs through each product, and the conversion to an integer must give 0 for
    // it, since casting NaN to an integer is undefined in C++. The shares stay doubles and may
    // keep their NaN.
    const candlegraph::BombMo nb = shortTick.toBombMo();
    EXPECT_EQ(nb.amount, 0);
    EXPECT_EQ(nb.mulOrderTur, 0);
    EXPECT_EQ(nb.shortOrderTur, 0);
    EXPECT_TRUE(std::isnan(nb.mulPer)) << "no volume on either side leaves the shares undefined";

    // Values beyond the 64-bit range stop at its ends instead of reaching an undefined cast; the
    // rest lose their fraction towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(truncToInt64(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(truncToInt64(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(truncToInt64(-2.9), -2);
}

TEST(MarketRecords, TextFormsAndTheOrderExistAnswer)
{
    EXPECT_EQ((KLineUrlMo{QStringLiteral("f"), QStringLiteral("u"), 1, 2, 3}).toString(),
              QStringLiteral("KLineUrl{fileName: f, url: u, count: 1, startTime: 2, endTime: 3}"));
    EXPECT_EQ((BETimeMo{QStringLiteral("09:00"), QStringLiteral("15:00")}).toString(),
              QStringLiteral("BETimeMo{begin: 09:00, end: 15:00}"));
    // The field must be a JSON number: text or a missing key gives no record at all, not one with
    // exist at 0.
    EXPECT_EQ(MarketOrderExistMo::fromJson(ordered_json{{"exist", 1}})->exist, 1);
    EXPECT_FALSE(MarketOrderExistMo::fromJson(ordered_json{{"exist", "1"}}));
    EXPECT_FALSE(MarketOrderExistMo::fromJson(ordered_json::object()));
}

TEST(Person, KeyFromTheHandshakeAndTheScrambler)
{
    auto handshake = [](quint32 a, quint32 b, quint32 c) {
        ByteBuffer w;
        w.writeUint32(a).writeUint32(b).writeUint32(c);
        return w.toBuffer();
    };
    // The key is the third number, a dot, then the second, both in decimal.
    EXPECT_EQ(Person::keyFromHandshake(handshake(7, 12345, 678)), QStringLiteral("678.12345"));
    EXPECT_EQ(Person::keyFromHandshake(handshake(99, 12345, 678)), QStringLiteral("678.12345")) << "the first is unused";
    EXPECT_EQ(Person::keyFromHandshake(handshake(0, 4294967295u, 1)), QStringLiteral("1.4294967295")) << "unsigned";
    // Four bytes hold just the unused first number, so both reads that follow run short and give
    // -1. That differs from a real 4294967295, which prints unsigned.
    EXPECT_EQ(Person::keyFromHandshake(handshake(7, 8, 9).left(4)), QStringLiteral("-1.-1")) << "a short handshake";

    const QString key = QStringLiteral("678.12345");
    // Each byte is combined by XOR with the key character at its position: 0x13 with '6' (0x36)
    // gives 0x25, and the two zero bytes at the end become '1' and '2' themselves. This is why the
    // same call with the same key restores the input below.
    const auto scrambled = Person::eab(QByteArray::fromHex("1327E8030000"), key);
    ASSERT_TRUE(scrambled);
    EXPECT_EQ(scrambled->toBuffer().toHex(' '), QByteArray("25 10 d0 2d 31 32"));
    EXPECT_EQ(Person::eab(scrambled->toBuffer(), key)->toBuffer().toHex(), QByteArray("1327e8030000"));
    // Empty input and an empty key each give no buffer, so the caller has to test the result
    // before using it.
    EXPECT_FALSE(Person::eab(QByteArray(), key));
    EXPECT_FALSE(Person::eab(QByteArray("x"), QString()));
}

TEST(MarketPackets, LoginAndKLineRequestBytes)
{
    MarketWebSocket::LoginIdentity id;
    id.userId = 42;
    id.token = QStringLiteral("tk");
    id.machineId = QStringLiteral("m1");
    id.membershipCode = 1;
    // Numbers are little endian and strings carry a two-byte length: 22 27 is 0x2722 = 10018, 2a
    // 00 00 00 is user 42, and 02 00 74 6b is "tk".
    EXPECT_EQ(MarketWebSocket::loginPacket(id).toHex(' '),
              QByteArray("22 27 2a 00 00 00 02 00 74 6b 02 00 6d 31 01 00 00 00 03 00 77 69 6e 03 00"));
    EXPECT_EQ(MarketWebSocket::peekMsgCode(QByteArray::fromHex("2227")), 10018);
    // The code is read as signed, so FFFF is a real answer of -1, while a single byte gives no
    // answer.
    EXPECT_EQ(MarketWebSocket::peekMsgCode(QByteArray::fromHex("FFFF")), -1);
    EXPECT_FALSE(MarketWebSocket::peekMsgCode(QByteArray("x")));

    markettest::RecordingManager m;
    // One request sends two packets, in this order: 10002 with the 1000 as E803, then 10006 with
    // the largest qint64, whose low bytes come first and leave 7F last.
    m.getKLines({{QStringLiteral("XAUUSD.GOODS"), 5, std::nullopt}}, 1000, std::numeric_limits<qint64>::max());
    ASSERT_EQ(m.sent.size(), 2);
    EXPECT_EQ(m.sent[0], QByteArray::fromHex("1227E803000001000C00") + "XAUUSD.GOODS" + QByteArray::fromHex("0500"));
    EXPECT_EQ(m.sent[1], QByteArray::fromHex("16270C00") + "XAUUSD.GOODS" + QByteArray::fromHex("05FFFFFFFFFFFFFF7F0100FF"));
}

TEST(SocketFactory, PeriodsToServerTimeTypes)
{
    const std::pair<int, int> rows[] = {{13, 2}, {14, 2}, {16, 4}, {18, 4}, {19, 4}, {20, 4}, {21, 4},
                                        {22, 1}, {220, 1}, {5, 5}, {1, 1}, {3, 3}};
    for (auto [period, timeType] : rows)
        EXPECT_EQ(SocketFactory::periodToTimeType(period), timeType) << period;
    // Being custom is a separate question from being mapped: 22 and 220 change their type above
    // yet are not custom. Nor is it a plain range, as 17 is left out between 16 and 18.
    for (int p : {13, 14, 16, 18, 19, 20, 21})
        EXPECT_TRUE(SocketFactory::isCustomTimeType(p)) << p;
    for (int p : {5, 22, 220, 1, 17})
        EXPECT_FALSE(SocketFactory::isCustomTimeType(p)) << p;
}
