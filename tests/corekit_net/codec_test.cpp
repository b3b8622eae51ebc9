/*
 * Checks the fixed-size packet buffer and the XOR scrambling whose key comes from a frame's own
 * bytes. The buffer helper writes and reads at one cursor and throws when a value does not fit or
 * text is malformed; tryReadString() reports the same failures as an empty optional. The XOR tests
 * build their frames with that helper, derive a key from the frame and apply it to packets.
 * Applying the same key twice restores the input.
 */
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"
#include "nettestutil.h"

#include <gtest/gtest.h>

using corekit::BufferFormatError;
using corekit::BufferRangeError;
using corekit::ByteBufferHelper;
using corekit::XorCryptoUtil;
using corekit_net_test::hex;

namespace {

// Builds a frame of three int32 values, at offsets 0, 4 and 8. A size above 12 leaves a tail of
// zeros, because bytes() returns the whole buffer; a size below 12 would make a write throw.
QByteArray keyFrame(qint32 at4, qint32 at8, int size = 12)
{
    ByteBufferHelper w(size);
    w.writeInt32(0x11223344);
    w.writeInt32(at4);
    w.writeInt32(at8);
    return w.bytes();
}
} // namespace

TEST(ByteBufferHelper, WritesLittleEndianAndLengthPrefixedText)
{
    ByteBufferHelper w(1024);
    w.writeInt16(4002);
    w.writeString(QString());
    // packet() ends at the cursor, unlike bytes(). 4002 is 0x0FA2, written as A2 0F, and an empty
    // text is just its zero length.
    EXPECT_EQ(w.packet(), hex("A20F0000"));
    EXPECT_EQ(w.bytes().size(), 1024); // the whole zero-filled buffer stays
    w.writeInt32(-2);
    w.writeString(QStringLiteral("快讯"));
    EXPECT_EQ(w.packet().mid(4), hex("FEFFFFFF") + hex("0600") + QStringLiteral("快讯").toUtf8());
}

TEST(ByteBufferHelper, ReadsBackWhatWasWritten)
{
    ByteBufferHelper w(256);
    w.writeInt16(-300);
    w.writeInt32(-123456789);
    w.writeString(QStringLiteral("abc 中"));
    auto r = ByteBufferHelper::fromBytes(w.packet());
    EXPECT_EQ(r.readInt16(), -300);
    EXPECT_EQ(r.readInt32(), -123456789);
    EXPECT_EQ(r.readString(), QStringLiteral("abc 中"));
    EXPECT_EQ(r.remaining(), 0);
}

TEST(ByteBufferHelper, BoundsAreCheckedAndTheCursorStays)
{
    ByteBufferHelper w(3);
    w.writeInt16(1);
    // One byte is left after the first write, so the second is refused as a whole and the cursor
    // stays at 2.
    EXPECT_THROW(w.writeInt16(2), BufferRangeError);
    EXPECT_EQ(w.position(), 2);

    auto r = ByteBufferHelper::fromBytes(hex("0102"));
    EXPECT_THROW((void)r.readInt32(), BufferRangeError);
    EXPECT_EQ(r.position(), 0);

    // A text longer than the room left fails after its length field was written.
    ByteBufferHelper small(5);
    EXPECT_THROW(small.writeString(QStringLiteral("long text")), BufferRangeError);
    EXPECT_EQ(small.position(), 2);
}

// One frame with the expected result of both ways to read it: readString(), which throws, and
// tryReadString(), which does not.
struct StringCase {
    const char* name;
    const char* frameHex;
    bool strictThrows;
    const char* strictMessage; // "" when it does not matter
    bool lenientHasValue;
    // Where the lenient read leaves the cursor. A bad length puts it back to 0, while malformed
    // text of a valid length is skipped, so that case ends at 2 + 2 = 4.
    int lenientCursor;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class StringReads : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringReads, StrictAndLenient)
{
    const StringCase& c = GetParam();
    auto strict = ByteBufferHelper::fromBytes(hex(c.frameHex));
    if (c.strictThrows) {
        try {
            (void)strict.readString();
            ADD_FAILURE() << "readString did not fail";
        } catch (const std::exception& e) { // a format error, or a range error for the length field
            if (*c.strictMessage) {
                EXPECT_STREQ(e.what(), c.strictMessage);
            }
        }
    } else {
        EXPECT_NO_THROW((void)strict.readString());
    }
    // A second reader on the same bytes, so that the strict read cannot have moved its cursor.
    auto lenient = ByteBufferHelper::fromBytes(hex(c.frameHex));
    EXPECT_EQ(lenient.tryReadString().has_value(), c.lenientHasValue);
    EXPECT_EQ(lenient.position(), c.lenientCursor);
}

// FFFF is -1 as a signed length, and 0500 announces five bytes where three follow. The names
// become part of the test names, where GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, StringReads, ::testing::Values(
    StringCase{"negative_length", "FFFF", true, "Invalid string length: -1", false, 0},
    StringCase{"length_past_end", "0500616263", true, "Invalid string length: 5", false, 0},
    StringCase{"malformed_utf8", "0200C328", true, "", false, 4},
    StringCase{"one_byte_left", "05", true, "", false, 0},
    StringCase{"empty_text", "0000", false, "", true, 2},
    StringCase{"good_text", "0300616263", false, "", true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XorCryptoUtil, KeyComesFromOffsetsEightAndFour)
{
    // The number at offset 8 comes first, then a dot, then the number at offset 4, both as signed
    // decimal text.
    EXPECT_EQ(XorCryptoUtil::generateKey(keyFrame(-5, 123)), QStringLiteral("123.-5"));
    // Eleven bytes cut off the last byte of the number at offset 8, so there is no key at all.
    EXPECT_EQ(XorCryptoUtil::generateKey(keyFrame(-5, 123).left(11)), QString());
    // Bytes after offset 11 are not used.
    EXPECT_EQ(XorCryptoUtil::generateKey(keyFrame(-5, 123, 40)), QStringLiteral("123.-5"));
    EXPECT_EQ(XorCryptoUtil::generateKey(keyFrame(INT_MIN, INT_MAX)), QStringLiteral("2147483647.-2147483648"));
}

TEST(XorCryptoUtil, ScramblesWithTheKeyRule)
{
    const QString key = XorCryptoUtil::generateKey(keyFrame(-5, 123));
    ByteBufferHelper w(1024);
    w.writeInt16(4002);
    w.writeString(QString());
    const QByteArray scrambled = XorCryptoUtil::decrypt(w.packet(), key);
    // The key is "123.-5". Its first character has code 49, and 49 mod 6 = 1, so the key is used
    // from its second character: A2^32 = 90, 0F^33 = 3C, 00^2E = 2E, 00^2D = 2D.
    EXPECT_EQ(scrambled, hex("903C2E2D"));
    EXPECT_EQ(XorCryptoUtil::decrypt(scrambled, key), w.packet());
}

TEST(XorCryptoUtil, EmptyInputOrKeyGivesNothing)
{
    EXPECT_TRUE(XorCryptoUtil::decrypt(QByteArray(), QStringLiteral("1.2")).isEmpty());
    // Without a key the result is empty; the input is not passed through unchanged.
    EXPECT_TRUE(XorCryptoUtil::decrypt(hex("0102"), QString()).isEmpty());
    // A one-character key XORs every byte with it.
    EXPECT_EQ(XorCryptoUtil::decrypt(hex("000141"), QStringLiteral("A")), hex("414000"));
}

// Byte i is XORed with the key's character (first character's code mod length + i) mod
// length, low byte: keys shorter and longer than a step of the loop, frames of every shape.
TEST(XorCryptoUtil, EveryByteFollowsTheKeyRule)
{
    for (int keyLength : {1, 2, 7, 8, 9, 12, 13, 22, 63, 64, 65, 70}) {
        QString key;
        // Character 3 lies outside Latin-1, so that only its low byte 2D may take part. The others
        // run from '0' to 'Z', as (j * 7) % 43 is at most 42.
        for (int j = 0; j < keyLength; ++j)
            key += QChar(char16_t(j == 3 ? 0x4E2D : '0' + (j * 7) % 43));
        for (int size : {1, 2, 7, 8, 9, 15, 16, 17, 40, 127, 300}) {
            QByteArray in(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                in[i] = char(i * 31 + 5);
            const QByteArray out = XorCryptoUtil::decrypt(in, key);
            ASSERT_EQ(out.size(), size);
            // The first character is '0', code 48. A key of 7 starts at 48 % 7 = 6, so byte 0
            // takes character 6 and byte 1 wraps round to character 0.
            const int start = key.at(0).unicode() % keyLength;
            // Recomputes every byte from the plain rule, one at a time, so that an error at a
            // block edge or in the tail is reported with its position.
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(uchar(out[i]), uchar(in[i] ^ char(key.at((start + i) % keyLength).unicode() & 0xff)))
                    << "key " << keyLength << " size " << size << " byte " << i;
        }
    }
}
