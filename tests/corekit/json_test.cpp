// The one parse entry for JSON read from files and the network.
#include "corekit/json.h"

#include <gtest/gtest.h>

using namespace corekit;

namespace {

QByteArray nested(int depth, char open = '[', char close = ']')
{
    return QByteArray(depth, open) + QByteArray(depth, close);
}

QByteArray nestedObjects(int depth)
{
    QByteArray out;
    for (int i = 0; i < depth; ++i)
        out += "{\"k\":";
    out += "1";
    return out + QByteArray(depth, '}');
}

} // namespace

TEST(ParseJson, LimitsMakeDeepOrHugeInputAnOrdinaryError)
{
    struct Row {
        const char* name;
        QByteArray text;
        JsonLimits limits;
        JsonParseError error;
    };
    const Row rows[] = {
        {"plain object", "{\"a\":[1,2.5,\"x\"],\"b\":null}", {}, JsonParseError::None},
        {"arrays at the limit", nested(kJsonMaxDepth), {}, JsonParseError::None},
        {"arrays one past it", nested(kJsonMaxDepth + 1), {}, JsonParseError::TooDeep},
        {"objects one past it", nestedObjects(kJsonMaxDepth + 1), {}, JsonParseError::TooDeep},
        {"fifty thousand levels", nested(50000), {}, JsonParseError::TooDeep},
        {"a tighter limit", nested(9), {8, 0}, JsonParseError::TooDeep},
        {"deep but inside a string", "\"" + QByteArray(100000, '[') + "\"", {}, JsonParseError::None},
        {"over the size limit", "[" + QByteArray(64, ' ') + "]", {kJsonMaxDepth, 32}, JsonParseError::TooLarge},
        {"size limit is inclusive", "[1]", {kJsonMaxDepth, 3}, JsonParseError::None},
        {"not JSON", "{\"a\":", {}, JsonParseError::Syntax},
        {"empty", "", {}, JsonParseError::Syntax},
        {"trailing garbage", "{} x", {}, JsonParseError::Syntax},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const JsonParseResult p = parseJsonText(r.text, r.limits);
        EXPECT_EQ(p.error, r.error) << p.errorText.toStdString();
        EXPECT_EQ(p.ok(), p.errorText.isEmpty());
        EXPECT_EQ(p.value.is_discarded(), !p.ok());
        EXPECT_EQ(parseJson(r.text, r.limits).is_discarded(), !p.ok());
        EXPECT_EQ(p.refused(), r.error == JsonParseError::TooDeep || r.error == JsonParseError::TooLarge);
    }
}

TEST(ParseJson, KeepsMemberOrderNumberKindsAndTheParserMessage)
{
    const JsonParseResult p = parseJsonText(QByteArray("{\"z\":5,\"a\":5.0,\"m\":-1}"));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(dumpJson(p.value), QByteArray("{\"z\":5,\"a\":5.0,\"m\":-1}"));
    EXPECT_TRUE(p.value["z"].is_number_integer());
    EXPECT_TRUE(p.value["a"].is_number_float());

    // Settings and log lines show the parser's own text for a syntax error, as before.
    const JsonParseResult bad = parseJsonText(QByteArray("{\"a\":1,"));
    EXPECT_TRUE(bad.errorText.startsWith(QStringLiteral("[json.exception.parse_error.101]"))) << bad.errorText.toStdString();
}

// A number out of the integer range keeps the default (the cast itself was undefined).
TEST(JsonFields, IntReadOutOfRangeKeepsTheDefault)
{
    const ordered_json j = parseJson(QByteArray(
        R"({"big":1e308,"small":-1e308,"edge":9223372036854775808.0,"u":18446744073709551615,"f":-7.9,"i":-5})"));
    EXPECT_EQ(jsonInt(j, "big", 3), 3);
    EXPECT_EQ(jsonInt(j, "small", 3), 3);
    EXPECT_EQ(jsonInt(j, "edge", 3), 3);
    EXPECT_EQ(jsonInt(j, "u", 3), 3);
    EXPECT_EQ(jsonInt(j, "f", 3), -7);
    EXPECT_EQ(jsonInt(j, "i", 3), -5);
}
