// The one parse entry for JSON read from files and the network.
#include "corekit/json.h"
#include "corekit/jsonflat.h"
#include "corekit/jsonquick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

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
namespace {

// Texts every reader of JSON text is held to: valid and invalid, each kind of escape and
// byte sequence, numbers at their edges, framing, nesting at and past the limit.
const std::vector<QByteArray>& parserRows()
{
    static const std::vector<QByteArray> rows = {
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
    return rows;
}

} // namespace

TEST(ParseJsonQuick, AgreesWithTheGeneralParser)
{
    const std::vector<QByteArray>& rows = parserRows();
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

namespace {

// A value read in place answers as the document does: kinds, values, member order, lookups,
// and its text is the document's dump.
void expectSameValue(const FlatValue& f, const ordered_json& j, const std::string& at)
{
    SCOPED_TRACE(at);
    ASSERT_STREQ(f.type_name(), j.type_name());
    EXPECT_EQ(f.is_number_integer(), j.is_number_integer());
    EXPECT_EQ(f.is_number_unsigned(), j.is_number_unsigned());
    EXPECT_EQ(f.text().toByteArray(), dumpJson(j));
    EXPECT_EQ(f.toOrdered(), j);
    if (j.is_string()) {
        EXPECT_EQ(f.toStdString(), j.get<std::string>());
        EXPECT_EQ(f.toQString(), fromStd(j.get<std::string>()));
        EXPECT_TRUE(f.stringContains(j.get<std::string>()));
    } else if (j.is_boolean()) {
        EXPECT_EQ(f.get<bool>(), j.get<bool>());
    } else if (j.is_number()) {
        EXPECT_EQ(f.get<qint64>(), j.get<qint64>());
        EXPECT_EQ(f.get<double>(), j.get<double>());
    } else if (j.is_array() || j.is_object()) {
        ASSERT_EQ(f.size(), j.size());
        auto fi = f.begin();
        std::size_t n = 0;
        for (auto ji = j.begin(); ji != j.end(); ++ji, ++fi, ++n) {
            ASSERT_FALSE(fi == f.end());
            expectSameValue(*fi, *ji, at + "/" + (j.is_object() ? ji.key() : std::to_string(n)));
            // Readers ask for plain keys only; a key written with escapes is never one.
            if (j.is_object() && ji.key().find_first_of("\"\\\b\f\n\r\t") == std::string::npos) {
                EXPECT_EQ(f.member(ji.key()), &*fi);
            }
        }
        EXPECT_TRUE(fi == f.end());
        EXPECT_EQ(f.member("no such key"), nullptr);
    }
}

int depthOf(const ordered_json& j)
{
    int d = 0;
    if (j.is_structured())
        for (const ordered_json& e : j)
            d = std::max(d, depthOf(e));
    return d + (j.is_structured() ? 1 : 0);
}

std::size_t widestObject(const ordered_json& j)
{
    std::size_t w = j.is_object() ? j.size() : 0;
    if (j.is_structured())
        for (const ordered_json& e : j)
            w = std::max(w, widestObject(e));
    return w;
}

// Reals, and integers of more than 18 digits.
bool hasRealOrLongInteger(const ordered_json& j)
{
    constexpr quint64 kLong = 1'000'000'000'000'000'000ULL;
    if (j.is_number_float() || (j.is_number_unsigned() && j.get<quint64>() >= kLong)
        || (j.is_number_integer() && !j.is_number_unsigned() && j.get<qint64>() <= -qint64(kLong)))
        return true;
    if (j.is_structured())
        for (const ordered_json& e : j)
            if (hasRealOrLongInteger(e))
                return true;
    return false;
}

// What the in-place reader must do with a text: take it only when it is an object whose dump
// it is (then read it as the general parser does), and take every such text short of the
// bounds it leaves to the general parser (reals, integers of more than 18 digits, "\u"
// escapes of control characters, nesting past 64, objects past 64 members).
void checkInPlace(const QByteArray& text)
{
    SCOPED_TRACE(text.left(80).toStdString());
    FlatJson doc;
    const bool taken = doc.parseObject(text);
    const JsonParseResult general = parseJsonText(text, JsonLimits::network());
    if (taken) {
        // The flash handler leaves the frame's own UTF-8 check to a text the reader refuses.
        EXPECT_TRUE(QByteArrayView(text).isValidUtf8());
        ASSERT_TRUE(general.ok());
        EXPECT_EQ(dumpJson(general.value), text);
        EXPECT_EQ(doc.text(), text);
        expectSameValue(doc.root(), general.value, "");
        return;
    }
    const bool itsOwnDump = general.ok() && general.value.is_object() && dumpJson(general.value) == text;
    if (itsOwnDump && !hasRealOrLongInteger(general.value) && !text.contains("\\u00") && depthOf(general.value) <= 64
        && widestObject(general.value) <= 64)
        ADD_FAILURE() << "refused a text that is its own dump";
}

} // namespace

TEST(FlatJson, TakesATextOnlyWhenItIsItsOwnDump)
{
    for (const QByteArray& row : parserRows()) {
        checkInPlace(row);
        checkInPlace("{\"v\":" + row + "}");
        checkInPlace("{\"a\":1,\"v\":" + row + ",\"z\":[" + row + "]}");
    }
    const QByteArray more[] = {
        R"({"id":"b1","action":1,"channel":[1,5],"data":{"content":"美联储<br/>详情","title":""}})",
        R"({"t":"a\"b\\c\nd\te\rf\bg\fh","u":"https://e.org/a","s":"\u0001"})", R"({"a":"\/"})",
        R"({"a":1,"b":{"a":2},"c":[{"a":3}]})", R"({"a":1,"b":2,"a":3})", R"({"d":{"x":1,"x":1}})",
        R"({"n":-9,"p":9,"z":0,"m":-123456789012345678})", R"({"a":1.5})", R"({"a":-0})", R"({"a":01})",
        R"({"a":999999999999999999,"b":-999999999999999999})", R"({"a":1234567890123456789})",
        R"({"a":-98765432109876543210987654321098765432})", R"({"a":18446744073709551616})",
        R"({"":""})", R"({"k\"":1,"k\\":2})", "{\"a\":\"\x7F\"}", "{\"a\":\"\xED\xA0\x80\"}", "{}", "{ }", "[]",
        nestedObjects(63) + "", nestedObjects(64), nestedObjects(65),
    };
    for (const QByteArray& text : more)
        checkInPlace(text);
    // Keys whose lengths meet modulo 64 (lookups sort keys by length first).
    checkInPlace("{\"" + QByteArray(70, 'k') + "\":1,\"abcdef\":2,\"" + QByteArray(134, 'm') + "\":3}");
    // Objects at and past the widest one read in place.
    for (int members : {64, 65}) {
        ordered_json wide = ordered_json::object();
        for (int i = 0; i < members; ++i)
            wide["k" + std::to_string(i)] = i;
        checkInPlace(dumpJson(wide));
    }
}

// Dumps of generated values are taken, and texts one edit away from one are taken only when
// they are their own dump.
TEST(FlatJson, GeneratedDumpsAndTheirEdits)
{
    std::mt19937 rng(20261216);
    const std::string texts[] = {"", "a", "美联储", "\"q\"", "back\\slash", "tab\tline\nfeed\r\b\f", "\x01\x1f",
                                 "\x7f", "😀", "/", "k"};
    const std::function<ordered_json(int)> make = [&](int depth) -> ordered_json {
        switch (rng() % (depth > 3 ? 5 : 7)) {
        case 0: return nullptr;
        case 1: return rng() % 2 == 0;
        case 2: return qint64(rng()) - qint64(rng()) * 1000003;
        case 3: return texts[rng() % std::size(texts)];
        case 4: return rng() % 5 == 0 ? ordered_json(double(rng() % 100) / 8) : ordered_json(qint64(rng() % 10));
        case 5: {
            ordered_json a = ordered_json::array();
            for (int i = int(rng() % 4); i > 0; --i)
                a.push_back(make(depth + 1));
            return a;
        }
        default: {
            ordered_json o = ordered_json::object();
            for (int i = int(rng() % 5); i > 0; --i)
                o[texts[rng() % std::size(texts)] + std::to_string(rng() % 3)] = make(depth + 1);
            return o;
        }
        }
    };
    const char edits[] = {' ', '"', '\\', ',', ':', '{', '}', '[', ']', '0', '-', '.', 'e', 'u', '\n', '\x80', '\xE4'};
    for (int n = 0; n < 300; ++n) {
        ordered_json doc = ordered_json::object();
        for (int i = int(rng() % 6); i > 0; --i)
            doc["m" + std::to_string(i)] = make(0);
        const QByteArray text = dumpJson(doc);
        checkInPlace(text);
        for (int e = 0; e < 12; ++e) {
            QByteArray edited = text;
            const qsizetype at = qsizetype(rng() % quint32(edited.size()));
            switch (rng() % 3) {
            case 0: edited.insert(at, edits[rng() % sizeof edits]); break;
            case 1: edited[at] = edits[rng() % sizeof edits]; break;
            default: edited.remove(at, 1); break;
            }
            checkInPlace(edited);
        }
    }
}

// One document reads text after text; each reading is its own.
TEST(FlatJson, ADocumentReadsOneTextAfterAnother)
{
    FlatJson doc;
    ASSERT_TRUE(doc.parseObject(R"({"a":[1,2,3,{"b":"long text"}],"c":{"d":true}})"));
    ASSERT_FALSE(doc.parseObject(R"({"a": 1})"));
    ASSERT_TRUE(doc.parseObject(R"({"x":"y"})"));
    expectSameValue(doc.root(), ordered_json::parse(R"({"x":"y"})"), "");
    EXPECT_EQ(doc.root().member("a"), nullptr);
    // What a missing object reads as.
    expectSameValue(FlatValue::emptyObject(), ordered_json::object(), "");
}

// A string's text is turned into UTF-16 without the general check: sequences of every length
// at every place around the eight-byte steps read as the general conversion reads them,
// escapes included.
TEST(FlatJson, StringsReadAsTheGeneralConversionReadsThem)
{
    const char* const pieces[] = {"a", "\xC3\xA9", "\xE7\xBE\x8E", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
                                  "\xEF\xBF\xBF", "\xC2\x80", "\x7F", "\\n", "\\\""};
    FlatJson doc;
    for (int lead = 0; lead <= 17; ++lead) {
        for (const char* piece : pieces) {
            for (int repeat : {1, 3, 9}) {
                QByteArray text = QByteArray(lead, 'x');
                for (int i = 0; i < repeat; ++i)
                    text += piece;
                text += "tail";
                const QByteArray body = "{\"s\":\"" + text + "\"}";
                SCOPED_TRACE(body.toStdString());
                ASSERT_TRUE(doc.parseObject(body));
                const QString general = QString::fromStdString(parseJsonText(body).value["s"].get<std::string>());
                EXPECT_EQ(doc.root().member("s")->toQString(), general);
            }
        }
    }
    ASSERT_TRUE(doc.parseObject(R"({"e":""})"));
    EXPECT_FALSE(doc.root().member("e")->toQString().isNull());
    EXPECT_TRUE(doc.root().member("e")->toQString().isEmpty());
}
