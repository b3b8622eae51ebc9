// The one parse entry for JSON read from files and the network.
#include "corekit/json.h"
#include "corekit/jsonquick.h"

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

namespace {

// Kind of every value, member order and keys included: equality alone takes 1 and 1u and
// 1.0 for the same value.
std::string shape(const ordered_json& j)
{
    std::string out(j.type_name());
    if (j.is_number_unsigned())
        out += "u";
    else if (j.is_number_integer())
        out += "i";
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it)
            out += " " + it.key() + ":(" + shape(*it) + ")";
    if (j.is_array())
        for (const ordered_json& e : j)
            out += " (" + shape(e) + ")";
    return out;
}

} // namespace

// The single-pass reader gives what the general parser gives: the same value with the same
// number kinds, or the same error with the same text.
TEST(ParseJsonQuick, AgreesWithTheGeneralParser)
{
    const QByteArray rows[] = {
        R"({"id":"s1","action":1,"time":"2025-03-05 09:30:00","channel":[1],"data":{"content":"美联储","title":""}})",
        // escapes and unicode
        R"({"a":"\"\\\/\b\f\n\r\t","b":"\u6b63\u6587","c":"\ud83d\ude00","d":"\u0000x","e":"\u00E9\u00e9"})",
        "[\"\xF0\x9F\x98\x80\",\"\xE4\xB8\xAD\",\"\xC3\xA9\",\"\x7F\",\"\xEF\xBF\xBF\",\"\xF4\x8F\xBF\xBF\"]",
        R"(["\ud800"])", R"(["\udc00"])", R"(["\ud800\u0041"])", R"(["\ud800x"])", R"(["\u12"])", R"(["\u12G4"])",
        R"(["\x"])", R"(["\'"])", "[\"a\x01\"]", "[\"a\tb\"]", "[\"abc", "[\"abc\\",
        "[\"\xC0\x80\"]", "[\"\xC1\xBF\"]", "[\"\xE0\x80\x80\"]", "[\"\xED\xA0\x80\"]", "[\"\xF0\x80\x80\x80\"]",
        "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\x80\x80\x80\"]", "[\"\x80\"]", "[\"\xE4\xB8\"]", "[\"\xE4\"]", "[\"\xFF\"]",
        // nesting, repeated and unknown keys
        R"({"a":{"b":{"c":[[],{},[{"d":null}]]}},"e":[true,false,null]})",
        R"({"k":1,"j":2,"k":{"x":3},"k":[4]})", R"({"":1,"\u0000":2,"k\"":3})",
        // numbers
        R"([0,-0,1,-1,123456789012345678,-123456789012345678,1234567890123456789,-1234567890123456789])",
        R"([18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
        R"([0.5,-0.0,1e3,1E+3,1e-3,2.5E-3,1.7976931348623157e308,4.9e-324,1e-400,123.456e2])",
        "[1e999]", "[-1e999]", "[01]", "[-01]", "[1.]", "[.5]", "[-]", "[1e]", "[1e+]", "[+1]", "[0x1]", "[1.5.2]",
        "[NaN]", "[Infinity]",
        // numbers as texts stay texts
        R"({"action":"1","important":"true","channel":["1"],"n":"1.50"})",
        // literals, white space, framing
        "[true,false,null]", "[tru]", "[nul]", "[falsey]", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ", "{\"a\" 1}", "{\"a\":1,}",
        "[1,]", "[1 2]", "{,}", "{\"a\":1 \"b\":2}", "{1:2}", "{}x", "{} {}", "", " ", "\"\"", "1", "-", "\xEF\xBB\xBF{}",
        "\xEF\xBB{}", QByteArray("{\"a\":1}\0", 8), QByteArray("[\"a\0b\"]", 7), "[/**/1]", "{'a':1}",
        // nesting at and past the limit
        QByteArray(kJsonMaxDepth, '[') + QByteArray(kJsonMaxDepth, ']'),
        QByteArray(kJsonMaxDepth + 1, '[') + QByteArray(kJsonMaxDepth + 1, ']'),
        nestedObjects(kJsonMaxDepth), nestedObjects(kJsonMaxDepth + 1),
    };
    for (const QByteArray& text : rows) {
        SCOPED_TRACE(text.left(80).toStdString());
        for (const JsonLimits& limits : {JsonLimits::network(), JsonLimits{8, 40}}) {
            const JsonParseResult general = parseJsonText(text, limits);
            const JsonParseResult quick = parseJsonTextQuick(text.constData(), text.size(), limits);
            EXPECT_EQ(quick.error, general.error);
            EXPECT_EQ(quick.errorText, general.errorText);
            EXPECT_EQ(quick.value.is_discarded(), general.value.is_discarded());
            if (general.ok() && quick.ok()) {
                EXPECT_EQ(quick.value, general.value);
                EXPECT_EQ(shape(quick.value), shape(general.value));
                EXPECT_EQ(dumpJson(quick.value), dumpJson(general.value));
            }
        }
    }
}
