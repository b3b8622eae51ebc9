/*
 * Turns a QVariant tree into tagged bytes and back, and builds method calls and replies on top as
 * small lists. Each value is one tag byte followed by its payload, if it has one; containers write
 * a count and then their elements recursively. Encoding has no failure path: what it cannot
 * express becomes null with a warning. Decoding is strict: one bad tag, count or length, or any
 * leftover byte, rejects the whole message.
 */
#include "platform/messagecodec.h"

#include "corekit/console.h"

#include <QDebug>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cstring>

namespace platform {
namespace {

// These numbers are the wire format, running from 0 for null to 8 for a map. Reordering or
// inserting entries breaks exchange with a peer that uses the old numbering.
enum Tag : quint8 { kNull = 0, kFalse, kTrue, kInt, kDouble, kString, kBytes, kList, kMap };

// Writes seven bits per byte, lowest first, with the high bit meaning that more follow. 300
// becomes AC 02: the low seven bits are 2C, plus 80, and then 300 >> 7 is 2. The do loop makes 0
// take one byte.
void putSize(QByteArray& out, quint64 n)
{
    do {
        quint8 b = n & 0x7f;
        n >>= 7;
        if (n)
            b |= 0x80;
        out.append(static_cast<char>(b));
    } while (n);
}

void putFixed(QByteArray& out, quint64 bits)
{
    // Lowest byte first by shifting, so the bytes do not depend on the machine's own order.
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// The length counts bytes, not characters, so text must be converted to UTF-8 before it gets here.
void putBlob(QByteArray& out, Tag tag, const QByteArray& data)
{
    out.append(static_cast<char>(tag));
    putSize(out, static_cast<quint64>(data.size()));
    out.append(data);
}

void write(QByteArray& out, const QVariant& v, int depth);

void writeMap(QByteArray& out, const QVariantMap& map, int depth)
{
    out.append(static_cast<char>(kMap));
    putSize(out, static_cast<quint64>(map.size()));
    // QVariantMap iterates in key order, so equal maps give equal bytes. Keys carry a full string
    // tag because the reader reads them as ordinary values.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        putBlob(out, kString, it.key().toUtf8());
        write(out, it.value(), depth + 1);
    }
}

void write(QByteArray& out, const QVariant& v, int depth)
{
    // The root is depth 0 and each list or map adds one, which bounds the recursion. The parent
    // has already written its count, so something must still be written for this element.
    if (depth > StandardMessageCodec::kMaxDepth) {
        corekit::Console::warning(QStringLiteral("channel codec: value nested too deep, written as null"));
        out.append(static_cast<char>(kNull));
        return;
    }
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
        out.append(static_cast<char>(kNull));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.append(static_cast<char>(v.toBool() ? kTrue : kFalse));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // All integer widths share one signed 64-bit form, so -1 becomes eight FF bytes and an Int
        // comes back as a LongLong.
        out.append(static_cast<char>(kInt));
        putFixed(out, static_cast<quint64>(v.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out.append(static_cast<char>(kInt));
        // Keeps the bit pattern. The tag does not record signedness, so a value above the signed
        // maximum reads back negative.
        putFixed(out, v.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // A float is widened here and comes back as a double. memcpy takes the bits without
        // breaking the aliasing rules.
        const double d = v.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out.append(static_cast<char>(kDouble));
        putFixed(out, bits);
        return;
    }
    case QMetaType::QString:
        putBlob(out, kString, v.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        putBlob(out, kBytes, v.toByteArray());
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // A QStringList is written like any list and so comes back as a QVariantList of strings.
        const QVariantList list = v.toList();
        out.append(static_cast<char>(kList));
        putSize(out, static_cast<quint64>(list.size()));
        for (const QVariant& item : list)
            write(out, item, depth + 1);
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        writeMap(out, v.toMap(), depth);
        return;
    default:
        corekit::Console::warning(QStringLiteral("channel codec: unsupported type ") + QString::fromUtf8(v.typeName()) + QStringLiteral(" written as null"));
        out.append(static_cast<char>(kNull));
        return;
    }
}

// Walks the bytes once from front to back. It holds a reference, so the array must outlive the
// reader; after a failed read the position is of no use and the reader should be dropped.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_data(bytes) {}

    bool read(QVariant& out, int depth)
    {
        // Keeps input made of endlessly nested lists from exhausting the stack.
        if (depth > StandardMessageCodec::kMaxDepth)
            return false;
        quint8 tag = 0;
        if (!byte(tag))
            return false;
        switch (tag) {
        case kNull: out = QVariant(); return true;
        case kFalse: out = false; return true;
        case kTrue: out = true; return true;
        case kInt: {
            quint64 bits = 0;
            if (!fixed(bits))
                return false;
            out = static_cast<qlonglong>(bits);
            return true;
        }
        case kDouble: {
            quint64 bits = 0;
            if (!fixed(bits))
                return false;
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            out = d;
            return true;
        }
        case kString: {
            QByteArray raw;
            if (!blob(raw))
                return false;
            out = QString::fromUtf8(raw);
            return true;
        }
        case kBytes: {
            QByteArray raw;
            if (!blob(raw))
                return false;
            out = raw;
            return true;
        }
        case kList: {
            quint64 n = 0;
            // Every element takes at least one byte, which bounds a forged count.
            if (!size(n) || n > remaining())
                return false;
            QVariantList list;
            // The count was checked against the bytes left, so the cast cannot overflow.
            list.reserve(static_cast<qsizetype>(n));
            for (quint64 i = 0; i < n; ++i) {
                QVariant item;
                if (!read(item, depth + 1))
                    return false;
                list.append(item);
            }
            out = list;
            return true;
        }
        case kMap: {
            quint64 n = 0;
            // An entry needs at least one byte for its key and one for its value, so 7 remaining
            // bytes allow at most 3 entries.
            if (!size(n) || n > remaining() / 2)
                return false;
            QVariantMap map;
            for (quint64 i = 0; i < n; ++i) {
                QVariant key;
                QVariant value;
                // The key's type is checked before the value is read, so a key that is not a
                // string ends the decode there.
                if (!read(key, depth + 1) || key.typeId() != QMetaType::QString || !read(value, depth + 1))
                    return false;
                // A repeated key replaces the earlier value, so the map may end up smaller than
                // the count.
                map.insert(key.toString(), value);
            }
            out = map;
            return true;
        }
        default:
            return false;
        }
    }

    [[nodiscard]] bool atEnd() const { return m_pos == m_data.size(); }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;

    [[nodiscard]] quint64 remaining() const { return static_cast<quint64>(m_data.size() - m_pos); }

    bool byte(quint8& b)
    {
        if (m_pos >= m_data.size())
            return false;
        b = static_cast<quint8>(m_data[m_pos++]);
        return true;
    }
    bool size(quint64& n)
    {
        n = 0;
        // Reverses putSize(): AC 02 gives 2C plus 2 << 7, which is 44 + 256 = 300. At most ten
        // bytes are taken; if the tenth still announces another, the read fails.
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 b = 0;
            if (!byte(b))
                return false;
            n |= static_cast<quint64>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool fixed(quint64& bits)
    {
        if (remaining() < 8)
            return false;
        bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<quint64>(static_cast<quint8>(m_data[m_pos + i])) << (8 * i);
        m_pos += 8;
        return true;
    }
    bool blob(QByteArray& out)
    {
        quint64 n = 0;
        // Needed before mid(), which would quietly return a shorter array if the length ran past
        // the end.
        if (!size(n) || n > remaining())
            return false;
        out = m_data.mid(m_pos, static_cast<qsizetype>(n));
        m_pos += static_cast<qsizetype>(n);
        return true;
    }
};

} // namespace

QByteArray StandardMessageCodec::encode(const QVariant& value)
{
    QByteArray out;
    // At least a tag byte is written, so even null gives one byte and the result is never empty.
    // The method codec relies on this for its empty reply.
    write(out, value, 0);
    return out;
}

std::optional<QVariant> StandardMessageCodec::decode(const QByteArray& bytes)
{
    Reader reader(bytes);
    QVariant value;
    // A lone zero byte decodes to a null value, which is not the same as nullopt; empty input
    // gives nullopt.
    if (!reader.read(value, 0) || !reader.atEnd())
        return std::nullopt;
    return value;
}

QByteArray StandardMethodCodec::encodeCall(const MethodCall& call)
{
    // Missing arguments are written as null, so the list has two elements either way. Method "a"
    // without arguments becomes 07 02 05 01 61 00.
    return StandardMessageCodec::encode(QVariantList{call.method, call.arguments});
}

std::optional<MethodCall> StandardMethodCodec::decodeCall(const QByteArray& bytes)
{
    const auto v = StandardMessageCodec::decode(bytes);
    if (!v || v->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = v->toList();
    if (list.size() != 2 || list[0].typeId() != QMetaType::QString)
        return std::nullopt;
    return MethodCall{list[0].toString(), list[1]};
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult& result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        // The leading number tells the two replies apart: 0 with one value for success, 1 with
        // code, message and details for an error.
        return StandardMessageCodec::encode(QVariantList{0, result.value});
    case MethodResult::Kind::Error:
        return StandardMessageCodec::encode(
            QVariantList{1, result.errorCode, result.errorMessage, result.errorDetails});
    case MethodResult::Kind::NotImplemented:
        break;
    }
    // An empty reply stands for "not implemented" and cannot be confused with an encoded value.
    return {};
}

MethodResult StandardMethodCodec::decodeResult(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    const auto v = StandardMessageCodec::decode(bytes);
    const QVariantList list = v ? v->toList() : QVariantList{};
    // Decoded integers are always LongLong, although encodeResult() puts in an int.
    if (!list.isEmpty() && list[0].typeId() == QMetaType::LongLong) {
        if (list[0].toLongLong() == 0 && list.size() == 2)
            return MethodResult::success(list[1]);
        // Only the code has to be a string; a null message turns into an empty one.
        if (list[0].toLongLong() == 1 && list.size() == 4 && list[1].typeId() == QMetaType::QString)
            return MethodResult::error(list[1].toString(), list[2].toString(), list[3]);
    }
    // Callers get no separate decode failure: a malformed reply looks like an error result with
    // this code.
    return MethodResult::error(QStringLiteral("bad-envelope"), QStringLiteral("undecodable reply"));
}

} // namespace platform
