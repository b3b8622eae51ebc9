/*
 * Encodes and decodes packet fields in a buffer that is never enlarged, with one cursor for both
 * directions. Fixed-size fields and written texts pass need(), which throws before the cursor
 * moves. The text readers instead check the stored length against remaining(), then either decode
 * to a QString or hand out a view into the buffer.
 */
#include "corekit/net/bytebufferhelper.h"

#include <QStringDecoder>

namespace corekit {
namespace {

std::optional<QString> decodeStrictUtf8(const char* data, int size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Leaves the bounds check to the caller. Going through uchar stops a low byte of 80 from being
// sign-extended: 80 00 gives 128, while FF FF still gives -1.
qint16 peekInt16(const QByteArray& data, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return qint16(quint16(p[0]) | quint16(quint16(p[1]) << 8));
}

} // namespace

// A negative capacity becomes an empty buffer, on which every integer write throws
// BufferRangeError.
ByteBufferHelper::ByteBufferHelper(int capacity)
    : m_data(qMax(0, capacity), '\0')
{
}

ByteBufferHelper ByteBufferHelper::fromBytes(const QByteArray& frame)
{
    ByteBufferHelper b;
    b.m_data = frame;
    return b;
}

ByteBufferHelper ByteBufferHelper::fromBytes(QByteArray&& frame)
{
    ByteBufferHelper b;
    b.m_data = std::move(frame);
    return b;
}

// The position just past the last byte is allowed: it is where the cursor stands once the whole
// buffer is used.
void ByteBufferHelper::setPosition(int position)
{
    if (position < 0 || position > m_data.size())
        throw BufferRangeError("position out of range");
    m_position = position;
}

void ByteBufferHelper::need(int count, const char* what) const
{
    if (count < 0 || count > remaining())
        throw BufferRangeError(std::string(what) + ": " + std::to_string(count)
                               + " bytes needed, " + std::to_string(remaining()) + " left");
}

void ByteBufferHelper::writeInt16(int value)
{
    need(2, "writeInt16");
    const auto v = quint16(value);
    m_data[m_position] = char(v & 0xff);
    m_data[m_position + 1] = char(v >> 8);
    m_position += 2;
}

void ByteBufferHelper::writeInt32(qint64 value)
{
    need(4, "writeInt32");
    const auto v = quint32(value);
    for (int i = 0; i < 4; ++i)
        m_data[m_position + i] = char((v >> (8 * i)) & 0xff);
    m_position += 4;
}

// The length counts UTF-8 bytes, not characters: a single "é" is written as 02 00 C3 A9.
void ByteBufferHelper::writeString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    writeInt16(int(utf8.size()));
    // The length field stays written when the text itself does not fit.
    need(int(utf8.size()), "writeString");
    std::copy(utf8.cbegin(), utf8.cend(), m_data.begin() + m_position);
    m_position += int(utf8.size());
}

qint16 ByteBufferHelper::readInt16()
{
    need(2, "readInt16");
    const qint16 v = peekInt16(m_data, m_position);
    m_position += 2;
    return v;
}

qint32 ByteBufferHelper::readInt32()
{
    need(4, "readInt32");
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + m_position;
    const quint32 v = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    m_position += 4;
    return qint32(v);
}

QString ByteBufferHelper::readString()
{
    const int length = readInt16();
    if (length < 0 || length > remaining())
        throw BufferFormatError("Invalid string length: " + std::to_string(length));
    const int at = m_position;
    // Moving on before decoding leaves the cursor at the next field even when malformed UTF-8
    // throws. A bad length throws earlier, with only its two bytes consumed.
    m_position += length;
    auto text = decodeStrictUtf8(m_data.constData() + at, length);
    if (!text)
        throw BufferFormatError("Invalid UTF-8 text");
    return *text;
}

QByteArrayView ByteBufferHelper::readStringUtf8() { return checkedUtf8(readStringBytes()); }

// The view points into m_data, so it must not be used after this object is destroyed or its buffer
// is written to.
QByteArrayView ByteBufferHelper::readStringBytes()
{
    const int length = readInt16();
    if (length < 0 || length > remaining())
        throw BufferFormatError("Invalid string length: " + std::to_string(length));
    const QByteArrayView bytes(m_data.constData() + m_position, length);
    m_position += length;
    return bytes;
}

QByteArrayView ByteBufferHelper::checkedUtf8(QByteArrayView text)
{
    if (!text.isValidUtf8())
        throw BufferFormatError("Invalid UTF-8 text");
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3); // the decoder of readString() drops it too
    return text;
}

// The length is only peeked at, so a refusal can leave the cursor alone. That is why it is
// compared with remaining() - 2: with 5 bytes left, a length of 3 fits and 4 does not. Malformed
// UTF-8 is found after the move, so that text is skipped.
std::optional<QString> ByteBufferHelper::tryReadString()
{
    if (remaining() < 2)
        return std::nullopt;
    const int length = peekInt16(m_data, m_position);
    if (length < 0 || length > remaining() - 2)
        return std::nullopt;
    const int at = m_position + 2;
    m_position = at + length;
    return decodeStrictUtf8(m_data.constData() + at, length);
}

} // namespace corekit
