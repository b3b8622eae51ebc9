#pragma once

#include <QByteArray>
#include <QString>

namespace corekit {

// Cursor over one market-feed packet (and over decompressed history K-line files).
// Integers are little-endian two's complement, an int64 is the low uint32 then the high
// uint32, a text is a uint16 byte count followed by that many UTF-8 bytes.
//
// Reads never throw on short data: a value that does not fit in what is left reads as
// -1 (-1.0 for readFloat64, an all-ones NaN for readDouble, "" for a text) and leaves the
// cursor where it was, so a truncated frame decodes into records with such values. Only
// malformed UTF-8 throws (BufferFormatError of bytebufferhelper.h).
//
// Writing starts in a zeroed 2048-byte block, the packet size the feed was built for; a
// longer packet (a quote subscription of hundreds of codes) grows the block instead of
// running past it, and the bytes on the wire stay the same.
class ByteBuffer {
public:
    static constexpr qsizetype kBlockSize = 2048;

    // A writer: a zeroed block, position 0, length 0.
    ByteBuffer();
    // A reader over received bytes; the bytes are shared, not copied.
    explicit ByteBuffer(const QByteArray& bytes);
    // A reader over a copy of the bytes.
    [[nodiscard]] static ByteBuffer fromList(const QByteArray& bytes);

    ByteBuffer& writeInt8(qint64 value);
    ByteBuffer& writeInt16(qint64 value);
    ByteBuffer& writeUint16(qint64 value);
    ByteBuffer& writeInt32(qint64 value);
    ByteBuffer& writeUint32(qint64 value);
    ByteBuffer& writeUint64(quint64 value);
    ByteBuffer& writeFloat64(double value);
    ByteBuffer& writeString(const QString& text);
    // Raw bytes as they are (tests and the simulator build frames with it).
    ByteBuffer& writeBytes(const QByteArray& bytes);

    // The bytes from 0 up to the length: one frame.
    [[nodiscard]] QByteArray toBuffer() const { return m_data.left(m_length); }

    [[nodiscard]] int readInt8();
    [[nodiscard]] int readInt16();
    [[nodiscard]] int readUint16();
    [[nodiscard]] qint32 readInt32();
    [[nodiscard]] qint64 readUint32();
    [[nodiscard]] qint64 readInt64();
    [[nodiscard]] double readFloat64();
    // The 8 bytes of readInt64 taken as an IEEE double.
    [[nodiscard]] double readDouble();
    // An IEEE single (the trend series); -1.0 when short.
    [[nodiscard]] double readFloat32();
    // "" at or past the end, for a short count, or when the count runs past the end (the
    // two count bytes then stay consumed).
    [[nodiscard]] QString readString();

    [[nodiscard]] qsizetype position() const { return m_position; }
    [[nodiscard]] qsizetype length() const { return m_length; }
    [[nodiscard]] qsizetype remaining() const { return m_length - m_position; }

private:
    [[nodiscard]] bool has(qsizetype n) const { return n <= m_length - m_position; }
    [[nodiscard]] quint64 peekLe(int n) const;
    void putLe(quint64 value, int n);
    void reserveFor(qsizetype n);

    QByteArray m_data;
    qsizetype m_position = 0;
    qsizetype m_length = 0;
};

} // namespace corekit
