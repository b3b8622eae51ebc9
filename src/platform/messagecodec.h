#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// The binary codec of channel messages. Values: null (an invalid QVariant), bool, integer
// (64-bit), double, string, bytes, list (QVariantList) and map (QVariantMap, string keys).
//
// Layout: one tag byte, then
//   0 null | 1 false | 2 true | 3 int: 8 bytes LE | 4 double: 8 bytes LE (IEEE 754)
//   5 string: size, UTF-8 | 6 bytes: size, bytes | 7 list: count, values
//   8 map: count, (string value, value) pairs
// where size and count are unsigned LEB128. Decoding checks every length against the input
// and refuses trailing bytes and nesting deeper than kMaxDepth.
class StandardMessageCodec {
public:
    static constexpr int kMaxDepth = 64;

    // Values of other types are encoded as null (and logged).
    [[nodiscard]] static QByteArray encode(const QVariant& value);
    // Nothing for malformed input.
    [[nodiscard]] static std::optional<QVariant> decode(const QByteArray& bytes);
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The outcome of a method call or of one stream event.
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;        // Success
    QString errorCode;     // Error
    QString errorMessage;  // Error
    QVariant errorDetails; // Error

    static MethodResult success(const QVariant& v = {}) { MethodResult r; r.kind = Kind::Success; r.value = v; return r; }
    static MethodResult error(const QString& code, const QString& message = {}, const QVariant& details = {})
    {
        MethodResult r; r.kind = Kind::Error; r.errorCode = code; r.errorMessage = message; r.errorDetails = details;
        return r;
    }
    static MethodResult notImplemented() { return {}; }
    [[nodiscard]] bool isSuccess() const { return kind == Kind::Success; }
};

// Calls and replies on top of the value codec: a call is [method, arguments]; a reply is
// [0, value] or [1, code, message, details]; an empty reply means "not implemented".
class StandardMethodCodec {
public:
    [[nodiscard]] static QByteArray encodeCall(const MethodCall& call);
    [[nodiscard]] static std::optional<MethodCall> decodeCall(const QByteArray& bytes);
    [[nodiscard]] static QByteArray encodeResult(const MethodResult& result);
    // An undecodable reply becomes an error result with the code "bad-envelope".
    [[nodiscard]] static MethodResult decodeResult(const QByteArray& bytes);
};

} // namespace platform
