/*
 * Checks the binary codec below the channels. Values go through encode and decode and must come
 * back equal and of the same type, while hand-made or damaged byte strings must decode to nothing.
 * The last test covers the layer above, where calls and results are wrapped in envelopes.
 */
#include "platform/messagecodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::MethodCall;
using platform::MethodResult;
using platform::StandardMessageCodec;
using platform::StandardMethodCodec;

namespace {

struct RoundTripCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QVariant value;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Wraps the leaf in depth lists: nested(0) is the bare string, nested(2) a list in a list around
// it.
QVariant nested(int depth)
{
    QVariant v = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

class CodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

} // namespace

TEST_P(CodecRoundTrip, DecodesWhatItEncoded)
{
    const QVariant& in = GetParam().value;
    const auto out = StandardMessageCodec::decode(StandardMessageCodec::encode(in));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, in);
    // QVariant compares numbers of different types by value, so equality alone would not notice a
    // long long that came back as a double.
    EXPECT_EQ(out->typeId(), in.typeId());
}

// Integers are given as qlonglong and lists as QVariantList because decode returns those types. A
// plain int would come back equal but fail the type check.
INSTANTIATE_TEST_SUITE_P(
    Values, CodecRoundTrip,
    ::testing::Values(
        RoundTripCase{"null", QVariant()},
        RoundTripCase{"true", QVariant(true)},
        RoundTripCase{"false", QVariant(false)},
        RoundTripCase{"zero", QVariant(qlonglong(0))},
        RoundTripCase{"negative", QVariant(qlonglong(-1))},
        RoundTripCase{"int64Min", QVariant(std::numeric_limits<qlonglong>::min())},
        RoundTripCase{"int64Max", QVariant(std::numeric_limits<qlonglong>::max())},
        RoundTripCase{"double", QVariant(3.25)},
        RoundTripCase{"negativeZero", QVariant(-0.0)},
        RoundTripCase{"infinity", QVariant(std::numeric_limits<double>::infinity())},
        RoundTripCase{"emptyString", QVariant(QString())},
        RoundTripCase{"unicodeString", QVariant(QStringLiteral("快讯 ✓ \U0001F600"))},
        RoundTripCase{"longString", QVariant(QString(300, QLatin1Char('x')))}, // two-byte size
        RoundTripCase{"bytesWithZeros", QVariant(QByteArray("\0\xff\0", 3))},
        RoundTripCase{"emptyList", QVariant(QVariantList{})},
        RoundTripCase{"mixedList", QVariant(QVariantList{1LL, QStringLiteral("a"), QVariant(), 2.5, false})},
        RoundTripCase{"map", QVariant(QVariantMap{{"id", 7LL}, {"tags", QVariantList{"x", "y"}},
                                                  {"", QVariantMap{{"deep", true}}}})},
        RoundTripCase{"deepestAllowed", nested(StandardMessageCodec::kMaxDepth)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandardMessageCodec, WidensIntegersAndStringListsOnTheWay)
{
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(42))->typeId(), QMetaType::LongLong);
    EXPECT_EQ(*StandardMessageCodec::decode(StandardMessageCodec::encode(QStringList{"a", "b"})),
              QVariant(QVariantList{"a", "b"}));
    // NaN is not equal to itself, so it cannot be a row of the round-trip table.
    EXPECT_TRUE(std::isnan(StandardMessageCodec::decode(StandardMessageCodec::encode(std::nan("")))->toDouble()));
}

TEST(StandardMessageCodec, RefusesMalformedInput)
{
    const QByteArray good = StandardMessageCodec::encode(QVariantMap{{"k", QStringLiteral("value")}});
    // Tries each proper prefix, from the empty one to the message less its last byte.
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(StandardMessageCodec::decode(good.left(cut))) << "truncated at " << cut;
    // A complete value is not enough: decode has to use up the whole input.
    EXPECT_FALSE(StandardMessageCodec::decode(good + '\0')) << "trailing byte";
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray("\x09", 1))) << "unknown tag";
    // A list claiming 2^35 elements in a few bytes must fail fast, not allocate.
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray("\x07\x80\x80\x80\x80\x01", 6)));
    // The literal is split because "\x0fabc" would be read as a single hex escape: a, b and c are
    // hex digits.
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray("\x05\xff\xff\xff\xff\x0f" "abc", 9))) << "string longer than input";
    // The length is passed because the data holds zero bytes, where the constructor would
    // otherwise stop.
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray("\x08\x01\x03\0\0\0\0\0\0\0\0\x00", 12))) << "non-string map key";
    // One level more than the "deepestAllowed" row, so together they fix the limit exactly.
    EXPECT_FALSE(StandardMessageCodec::decode(StandardMessageCodec::encode(nested(StandardMessageCodec::kMaxDepth + 1))));
    QByteArray deep;
    // Written by hand as 100000 lists of one element each, 200001 bytes with the final byte. A
    // recursive decoder without a depth limit could exhaust the stack on this.
    for (int i = 0; i < 100000; ++i)
        deep += QByteArray("\x07\x01", 2);
    deep += '\0';
    EXPECT_FALSE(StandardMessageCodec::decode(deep)) << "nesting bomb";
}

TEST(StandardMethodCodec, CallsAndReplies)
{
    const auto call = StandardMethodCodec::decodeCall(
        StandardMethodCodec::encodeCall({QStringLiteral("setWallpaper"), QVariantMap{{"path", "/a.png"}}}));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, QStringLiteral("setWallpaper"));
    EXPECT_EQ(call->arguments.toMap().value("path"), QVariant("/a.png"));
    // A valid value, but not a call.
    EXPECT_FALSE(StandardMethodCodec::decodeCall(StandardMessageCodec::encode(QVariantList{1LL, 2LL})));

    const MethodResult ok = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(MethodResult::success(5LL)));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value, QVariant(5LL));

    const MethodResult err = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(
        MethodResult::error(QStringLiteral("E1"), QStringLiteral("broken"), QVariantList{1LL})));
    EXPECT_EQ(err.kind, MethodResult::Kind::Error);
    EXPECT_EQ(err.errorCode, QStringLiteral("E1"));
    EXPECT_EQ(err.errorMessage, QStringLiteral("broken"));
    EXPECT_EQ(err.errorDetails, QVariant(QVariantList{1LL}));

    // An empty reply is how "not implemented" travels, so it is not treated as a damaged one.
    EXPECT_EQ(StandardMethodCodec::decodeResult({}).kind, MethodResult::Kind::NotImplemented);
    // An unreadable reply becomes an ordinary error result, so callers have a single path for
    // failures.
    EXPECT_EQ(StandardMethodCodec::decodeResult(QByteArray("\x02", 1)).errorCode, QStringLiteral("bad-envelope"));
}
