/*
 * Checks a growing byte buffer that writes little-endian numbers and text with a 16-bit byte
 * count, and reads them back from a cursor. Writes return the buffer and can be chained. A read
 * with too few bytes left returns a marker value and does not throw, while malformed UTF-8 does
 * throw. Expected bytes are spelled out in hex, so that a mistake shared by writer and reader
 * would still show.
 */
#include "corekit/net/bytebuffer.h"
#include "corekit/net/bytebufferhelper.h"
#include "nettestutil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using corekit::ByteBuffer;
using corekit_net_test::hex;

TEST(ByteBuffer, WritesTheFeedsEncodings)
{
    ByteBuffer w;
    w.writeInt16(10003).writeInt32(1000).writeInt16(1).writeString(QStringLiteral("AB"));
    // 10003 is 0x2713 and goes out as 13 27, and 1000 is 0x3E8 and goes out as e8 03 00 00. With
    // the count 1, the text length 2 and the two letters this makes 2 + 4 + 2 + 2 + 2 = 12 bytes.
    EXPECT_EQ(w.toBuffer().toHex(' '), QByteArray("13 27 e8 03 00 00 01 00 02 00 41 42"));
    EXPECT_EQ(w.length(), 12);

    struct Row {
        const char* name;
        std::function<void(ByteBuffer&)> write;
        QByteArray bytes;
    };
    // The Chinese character in the first row is one character but three UTF-8 bytes, hence the
    // prefix 0300. In the int8 row 0x1ff loses its ninth bit and becomes FF, the same byte as -1.
    const Row rows[] = {
        {"byte count, not characters", [](ByteBuffer& b) { b.writeString(QStringLiteral("买")); }, hex("0300E4B9B0")},
        {"empty text", [](ByteBuffer& b) { b.writeString(QString()); }, hex("0000")},
        {"largest int64 as low then high uint32",
         [](ByteBuffer& b) { b.writeUint64(quint64(std::numeric_limits<qint64>::max())); }, hex("FFFFFFFFFFFFFF7F")},
        {"int8 keeps the low 8 bits", [](ByteBuffer& b) { b.writeInt8(-1).writeInt8(0x1ff); }, hex("FFFF")},
        {"uint32 of a large value", [](ByteBuffer& b) { b.writeUint32(4294967295LL); }, hex("FFFFFFFF")},
    };
    for (const Row& r : rows) {
        ByteBuffer b;
        r.write(b);
        EXPECT_EQ(b.toBuffer().toHex(), r.bytes.toHex()) << r.name;
    }
}

TEST(ByteBuffer, ShortReadsGiveTheirMarkersAndKeepThePosition)
{
    ByteBuffer r(hex("010203"));
    EXPECT_EQ(r.readInt32(), -1);
    EXPECT_EQ(r.position(), 0);
    // Takes 01 02 and leaves one byte, so each wider read that follows fails and must leave the 03
    // for readInt8().
    EXPECT_EQ(r.readInt16(), 0x0201) << "a following shorter read still succeeds";
    EXPECT_EQ(r.readUint16(), -1);
    EXPECT_EQ(r.readUint32(), -1);
    EXPECT_EQ(r.readInt64(), -1);
    EXPECT_EQ(r.readFloat64(), -1.0);
    const double nan = r.readDouble();
    EXPECT_TRUE(std::isnan(nan));
    // NaN is unequal even to itself, so the marker can only be compared by its bits.
    EXPECT_EQ(std::bit_cast<quint64>(nan), ~quint64(0)) << "the all-ones pattern";
    EXPECT_EQ(r.readFloat32(), -1.0);
    EXPECT_EQ(r.readInt8(), 3);
    EXPECT_EQ(r.readInt8(), -1);
    EXPECT_EQ(r.readString(), QString());
    EXPECT_EQ(r.position(), 3);

    ByteBuffer allOnes(hex("FFFFFFFFFFFFFFFF"));
    // A caller that must tell the two apart has to look at the bytes remaining before it reads.
    EXPECT_EQ(allOnes.readInt64(), -1) << "a real -1 looks like a short read";
}

TEST(ByteBuffer, StringsThatRunPastTheEndReadEmptyAndConsumeTheirCount)
{
    ByteBuffer r(hex("0A00414243"));
    EXPECT_EQ(r.readString(), QString());
    // The count says 10 but three bytes follow. The cursor rests after the count, neither back at
    // 0 nor at the end, so the next read would start at the 41.
    EXPECT_EQ(r.position(), 2);

    ByteBuffer ok(hex("0300E4B9B00100") + QByteArray("x"));
    EXPECT_EQ(ok.readString(), QStringLiteral("买"));
    EXPECT_EQ(ok.readString(), QStringLiteral("x"));
    EXPECT_EQ(ok.remaining(), 0);

    // C3 opens a two-byte UTF-8 sequence, but 28 cannot continue one.
    ByteBuffer bad(hex("0200C328"));
    EXPECT_THROW((void)bad.readString(), corekit::BufferFormatError) << "malformed UTF-8 is not replaced";
}

TEST(ByteBuffer, RoundTripsEveryKindAndFromListCopies)
{
    ByteBuffer w;
    w.writeInt8(-5).writeInt16(-300).writeUint16(65535).writeInt32(-70000).writeUint32(3000000000LL);
    // An unsigned 64-bit value written from -2 has the same bits as the signed one, so readInt64()
    // gives -2 again.
    w.writeUint64(quint64(-2)).writeFloat64(2.5).writeString(QStringLiteral("XAUUSD.GOODS"));
    QByteArray bytes = w.toBuffer();
    ByteBuffer r = ByteBuffer::fromList(bytes);
    bytes.fill('\0'); // the copy does not share
    EXPECT_EQ(r.readInt8(), -5);
    EXPECT_EQ(r.readInt16(), -300);
    EXPECT_EQ(r.readUint16(), 65535);
    EXPECT_EQ(r.readInt32(), -70000);
    EXPECT_EQ(r.readUint32(), 3000000000LL);
    EXPECT_EQ(r.readInt64(), -2);
    EXPECT_EQ(r.readFloat64(), 2.5);
    EXPECT_EQ(r.readString(), QStringLiteral("XAUUSD.GOODS"));
    EXPECT_EQ(r.remaining(), 0);
}

TEST(ByteBuffer, APacketLongerThanTheBlockGrowsInsteadOfOverrunning)
{
    // 300 codes of 12 bytes: 2 + 4 + 2 + 300 * 14 = 4208 bytes, past the 2048-byte block.
    ByteBuffer w;
    w.writeInt16(10003).writeInt32(0).writeInt16(300);
    // Pads or cuts each code to exactly 12 characters: "CODE0.GOODS" has 11 and gains an X,
    // "CODE299.GOODS" has 13 and loses its S. With the two-byte count each entry takes 14 bytes.
    for (int i = 0; i < 300; ++i)
        w.writeString(QStringLiteral("CODE%1.GOODS").arg(i, 1, 10).leftJustified(12, QLatin1Char('X'), true));
    const QByteArray p = w.toBuffer();
    ASSERT_EQ(p.size(), 8 + 300 * 14);
    ByteBuffer r(p);
    EXPECT_EQ(r.readInt16(), 10003);
    EXPECT_EQ(r.readInt32(), 0);
    ASSERT_EQ(r.readInt16(), 300);
    QString last;
    for (int i = 0; i < 300; ++i)
        last = r.readString();
    EXPECT_EQ(last, QStringLiteral("CODE299.GOODS").left(12));
    EXPECT_EQ(r.remaining(), 0);
}
