/*
 * Encodes and decodes packet fields at one shared cursor. Numeric writes narrow their value in
 * putLe, and texts end in writeBytes; both reserve room first, then move the cursor and, once it
 * passes the old end, the length. Reads test has() against that length, not the allocated size,
 * before peekLe assembles the bytes. No method rewinds, so fields must be read in the order they
 * were written.
 */
#include "corekit/net/bytebuffer.h"

#include "corekit/net/bytebufferhelper.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>

namespace corekit {

ByteBuffer::ByteBuffer() : m_data(kBlockSize, '\0') {}

ByteBuffer::ByteBuffer(const QByteArray& bytes) : m_data(bytes), m_length(bytes.size()) {}

ByteBuffer ByteBuffer::fromList(const QByteArray& bytes)
{
    ByteBuffer b;
    b.m_data = QByteArray(bytes.constData(), bytes.size());
    b.m_length = bytes.size();
    return b;
}

// Has to run before data() is taken, because resizing can move the storage. At position 2046 a
// 4-byte write needs 2050, so 2048 doubles to 4096. The zero padding lies past the length, where
// toBuffer() cuts it off.
void ByteBuffer::reserveFor(qsizetype n)
{
    const qsizetype need = m_position + n;
    if (need <= m_data.size())
        return;
    m_data.resize(qMax(need, m_data.size() * 2), '\0');
}

// Keeps the low n bytes and drops the higher bits, so signed and unsigned writers can share it: -2
// in two bytes becomes FE FF.
void ByteBuffer::putLe(quint64 value, int n)
{
    reserveFor(n);
    char* p = m_data.data() + m_position;
    for (int i = 0; i < n; ++i)
        p[i] = char((value >> (8 * i)) & 0xff);
    m_position += n;
    if (m_position > m_length)
        m_length = m_position;
}

ByteBuffer& ByteBuffer::writeInt8(qint64 value)
{
    putLe(quint64(value), 1);
    return *this;
}
ByteBuffer& ByteBuffer::writeInt16(qint64 value)
{
    putLe(quint64(value), 2);
    return *this;
}
ByteBuffer& ByteBuffer::writeUint16(qint64 value)
{
    putLe(quint64(value), 2);
    return *this;
}
ByteBuffer& ByteBuffer::writeInt32(qint64 value)
{
    putLe(quint64(value), 4);
    return *this;
}
ByteBuffer& ByteBuffer::writeUint32(qint64 value)
{
    putLe(quint64(value), 4);
    return *this;
}
ByteBuffer& ByteBuffer::writeUint64(quint64 value)
{
    putLe(value & 0xffffffffu, 4);
    putLe(value >> 32, 4);
    return *this;
}
ByteBuffer& ByteBuffer::writeFloat64(double value)
{
    putLe(std::bit_cast<quint64>(value), 8);
    return *this;
}

ByteBuffer& ByteBuffer::writeString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    writeUint16(utf8.size());
    return writeBytes(utf8);
}

ByteBuffer& ByteBuffer::writeBytes(const QByteArray& bytes)
{
    reserveFor(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(m_data.data() + m_position, bytes.constData(), size_t(bytes.size()));
    m_position += bytes.size();
    if (m_position > m_length)
        m_length = m_position;
    return *this;
}

// Tests no bound itself, so has(n) must hold first. It builds from the top byte down: 34 12 gives
// 0x12, then 0x1234.
quint64 ByteBuffer::peekLe(int n) const
{
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + m_position;
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Narrowing to qint8 restores the sign, so FE reads as -2. A stored FF also gives -1, and only the
// cursor tells it from a short read.
int ByteBuffer::readInt8()
{
    if (!has(1))
        return -1;
    const int v = qint8(peekLe(1));
    m_position += 1;
    return v;
}

int ByteBuffer::readInt16()
{
    if (!has(2))
        return -1;
    const int v = qint16(peekLe(2));
    m_position += 2;
    return v;
}

int ByteBuffer::readUint16()
{
    if (!has(2))
        return -1;
    const int v = int(peekLe(2));
    m_position += 2;
    return v;
}

qint32 ByteBuffer::readInt32()
{
    if (!has(4))
        return -1;
    const auto v = qint32(quint32(peekLe(4)));
    m_position += 4;
    return v;
}

// The wider return type keeps FF FF FF FF as 4294967295, distinct from the -1 of a short read.
qint64 ByteBuffer::readUint32()
{
    if (!has(4))
        return -1;
    const auto v = qint64(peekLe(4));
    m_position += 4;
    return v;
}

qint64 ByteBuffer::readInt64()
{
    if (!has(8))
        return -1;
    const auto v = qint64(peekLe(8));
    m_position += 8;
    return v;
}

double ByteBuffer::readFloat64()
{
    if (!has(8))
        return -1.0;
    const auto v = std::bit_cast<double>(peekLe(8));
    m_position += 8;
    return v;
}

double ByteBuffer::readDouble() { return std::bit_cast<double>(readInt64()); }

double ByteBuffer::readFloat32()
{
    if (!has(4))
        return -1.0;
    const auto v = std::bit_cast<float>(quint32(peekLe(4)));
    m_position += 4;
    return double(v);
}

QString ByteBuffer::readString()
{
    if (m_position >= m_length)
        return {};
    const int n = readUint16();
    if (n < 0 || !has(n))
        return {};
    const char* p = m_data.constData() + m_position;
    // Symbol codes are ASCII: skip the decoder for them.
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = uchar(p[i]) < 0x80;
    QString text;
    if (ascii) {
        text = QString::fromLatin1(p, n);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs on this assignment, so hasError() means something only after it. A
        // throw leaves the cursor on the first text byte, past the count.
        text = decoder.decode(QByteArrayView(p, n));
        if (decoder.hasError())
            throw BufferFormatError("malformed UTF-8 in a text of " + std::to_string(n) + " bytes");
    }
    m_position += n;
    return text;
}

} // namespace corekit
