/*
 * Holds two decoders against plain models. The first test frames a text, reads it once through
 * readString() and once through readStringUtf8(), and compares text, error message and reader
 * position as one string, so the two readers are judged against each other. The second rebuilds
 * the XOR rule byte by byte and compares decrypt() with it over a grid of key lengths and input
 * sizes.
 */
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using corekit::ByteBufferHelper;
using corekit::XorCryptoUtil;

namespace {

// The text follows its byte count in two bytes, low byte first: five bytes of text get 05 00 in
// front.
QByteArray frameOf(const QByteArray& text)
{
    QByteArray f;
    f.append(char(text.size() & 0xff)).append(char((text.size() >> 8) & 0xff)).append(text);
    return f;
}

// What readString() made of it, or the error it gave.
std::string viaText(const QByteArray& frame)
{
    auto r = ByteBufferHelper::fromBytes(frame);
    try {
        return r.readString().toUtf8().toStdString() + "@" + std::to_string(r.position());
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "@" + std::to_string(r.position());
    }
}

std::string viaBytes(const QByteArray& frame)
{
    auto r = ByteBufferHelper::fromBytes(frame);
    try {
        return r.readStringUtf8().toByteArray().toStdString() + "@" + std::to_string(r.position());
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "@" + std::to_string(r.position());
    }
}

} // namespace

TEST(ByteBufferHelper, TheUtf8ReadGivesWhatTheTextReadDecodes)
{
    const QByteArray texts[] = {
        QByteArray("{\"id\":\"b1\"}"),
        QByteArray("美联储维持利率不变"),
        QByteArray("\xEF\xBB\xBF{\"a\":1}"),     // a byte-order mark first
        QByteArray("a\xEF\xBB\xBF" "b"),         // one inside the text stays
        QByteArray("\xC3\x28"),                  // a broken pair
        QByteArray("\xC0\xAF"),                  // an overlong "/"
        QByteArray("\xED\xA0\x80"),              // a surrogate
        QByteArray("\xF4\x90\x80\x80"),          // past U+10FFFF
        QByteArray("ab\xE7\xBE"),                // cut short
        QByteArray("\xF0\x9F\x98\x80 emoji"),
        QByteArray(),
    };
    for (const QByteArray& t : texts)
        EXPECT_EQ(viaBytes(frameOf(t)), viaText(frameOf(t))) << t.toHex().toStdString();
    // A length prefix with nothing behind it, then one that announces five bytes where three
    // follow. The readers must agree here too, down to the position they stop at.
    EXPECT_EQ(viaBytes(QByteArray::fromHex("FFFF")), viaText(QByteArray::fromHex("FFFF")));
    EXPECT_EQ(viaBytes(QByteArray::fromHex("0500616263")), viaText(QByteArray::fromHex("0500616263")));
}

TEST(XorCryptoUtil, EveryKeyLengthAndStartFollowTheRule)
{
    QByteArray input(300, Qt::Uninitialized);
    // 37 is odd, so the first 256 positions take every byte value once.
    for (int i = 0; i < input.size(); ++i)
        input[i] = char(i * 37 + 11);
    for (int length : {1, 2, 7, 21, 63, 64, 65, 100}) {
        QString key;
        for (int j = 0; j < length; ++j)
            key += QChar(u'0' + (j * 7 + length) % 10);
        for (int size : {0, 1, 5, length - 1, length, length + 1, 127, 300}) {
            if (size < 0 || size > input.size())
                continue;
            const QByteArray in = input.left(size);
            QByteArray expected(size, Qt::Uninitialized);
            // The code of the first key character picks where the key starts. With length 7 the
            // key begins with '7', code 55, and 55 % 7 is 6, so byte 0 meets the last key
            // character and byte 1 wraps round to the first.
            for (int i = 0; i < size; ++i)
                expected[i] = char(in[i] ^ char(key.at((key.at(0).unicode() + i) % length).unicode()));
            EXPECT_EQ(XorCryptoUtil::decrypt(in, key), size ? expected : QByteArray()) << length << " " << size;
        }
    }
}
