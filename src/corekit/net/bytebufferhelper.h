#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>

namespace corekit {

// A read or write past the end of the buffer; the cursor is not moved.
class BufferRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A text field that cannot be read: a bad length or malformed UTF-8.
class BufferFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cursor over one flash-socket packet. Integers are little-endian two's complement;
// a text is an int16 byte length followed by that many UTF-8 bytes.
class ByteBufferHelper {
public:
    // A writer over a zero-filled buffer of fixed capacity (256 or 1024 on the flash socket).
    explicit ByteBufferHelper(int capacity);
    // A reader over exactly the bytes of one unscrambled frame.
    [[nodiscard]] static ByteBufferHelper fromBytes(const QByteArray& frame);
    [[nodiscard]] static ByteBufferHelper fromBytes(QByteArray&& frame); // takes the frame over

    void writeInt16(int value);
    void writeInt32(qint64 value);
    void writeString(const QString& text);

    [[nodiscard]] qint16 readInt16();
    [[nodiscard]] qint32 readInt32();
    // Strict: throws BufferFormatError ("Invalid string length: L" or malformed UTF-8).
    [[nodiscard]] QString readString();
    // Lenient: nothing for a short or bad length (cursor unmoved) or malformed UTF-8.
    [[nodiscard]] std::optional<QString> tryReadString();
    // readString() for a caller that wants the bytes: the same checks and errors, the text's
    // UTF-8 as readString() decodes it (a leading byte-order mark left out), viewed in place.
    [[nodiscard]] QByteArrayView readStringUtf8();
    // readStringUtf8() in two steps, for a caller whose own reader checks the UTF-8 of what it
    // takes: the bytes after the length's checks, then what readStringUtf8() would return for
    // them (the same UTF-8 check and error).
    [[nodiscard]] QByteArrayView readStringBytes();
    [[nodiscard]] static QByteArrayView checkedUtf8(QByteArrayView bytes);

    // The whole buffer, offset 0 to capacity.
    [[nodiscard]] const QByteArray& bytes() const { return m_data; }
    // The written packet: the first position() bytes.
    [[nodiscard]] QByteArray packet() const { return m_data.left(m_position); }
    [[nodiscard]] int position() const { return m_position; }
    void setPosition(int position);
    [[nodiscard]] int remaining() const { return int(m_data.size()) - m_position; }

private:
    ByteBufferHelper() = default;
    void need(int count, const char* what) const;

    QByteArray m_data;
    int m_position = 0;
};

} // namespace corekit
