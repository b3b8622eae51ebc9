/*
 * Checks when a JSON text may stand for the dump of the value parsed from it, byte for byte. The
 * table goes from text to value: each row is parsed, dumped again, and the answer of isDumpOf is
 * held against both the row and the real dump. The last test goes the other way, from built values
 * to their dumps, which have to be recognised.
 */
#include "corekit/jsontext.h"

#include <gtest/gtest.h>

using corekit::isDumpOf;

namespace {

struct TextRow {
    const char* name;
    const char* text;
    // The answer expected from isDumpOf, not a claim about the bytes: a row with false may still
    // equal its dump, and the test does not assert a difference.
    bool standsForTheDump;
};
void PrintTo(const TextRow& c, std::ostream* os) { *os << c.name; }

// One departure from the dump's form is enough for a refusal: {"id": "b1"} differs only by the
// space after the colon.
const TextRow kTexts[] = {
    {"CompactItem", R"({"id":"b1","action":1,"channel":[1,5],"data":{"content":"美联储<br/>详情","title":""}})", true},
    {"Literals", R"({"a":true,"b":false,"c":null,"d":[]})", true},
    {"ShortEscapes", R"({"t":"a\"b\\c\nd\te\rf\bg\fh"})", true},
    {"NegativeAndZero", R"({"a":-12,"b":0,"c":[0,-1]})", true},
    {"SlashAsIs", R"({"u":"https://e.org/a"})", true},
    {"EmptyObject", R"({})", true},
    {"SpaceAfterColon", R"({"id": "b1"})", false},
    {"NewlineBetween", "{\"a\":1,\n\"b\":2}", false},
    {"LeadingSpace", R"( {"a":1})", false},
    {"UnicodeEscape", R"({"a":"\u7f8e"})", false},
    {"ControlCharacterEscape", R"({"a":"\u0001"})", false},
    {"EscapedSlash", R"({"u":"https:\/\/e.org"})", false},
    {"Real", R"({"a":1.50})", false},
    {"RealThatWouldMatch", R"({"a":1.5})", false}, // reals are never trusted
    {"Exponent", R"({"a":1e5})", false},
    {"MinusZero", R"({"a":-0})", false},
    {"NineteenDigits", R"({"a":1234567890123456789})", false},
    {"RepeatedKey", R"({"a":1,"a":2})", false},
    {"RepeatedNestedKey", R"({"d":{"x":1,"x":1}})", false},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"a\":1}", false},
};

class JsonText : public ::testing::TestWithParam<TextRow> {};

TEST_P(JsonText, StandsForTheDumpOnlyWhenItIsTheDump)
{
    const TextRow& row = GetParam();
    const QByteArray text(row.text);
    const ordered_json parsed = corekit::parseJson(text);
    // Each row has to parse, the refused ones too, because the question is about a value and its
    // text.
    ASSERT_FALSE(parsed.is_discarded()) << row.text;
    const bool same = corekit::dumpJson(parsed) == text;
    EXPECT_EQ(isDumpOf(text, parsed), row.standsForTheDump) << row.text;
    // Checked in one direction only: a yes promises equal bytes, while a no promises nothing.
    if (isDumpOf(text, parsed)) {
        EXPECT_TRUE(same) << row.text;
    }
    if (row.standsForTheDump) {
        EXPECT_TRUE(same) << row.text << " is its own dump";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JsonText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(JsonText, EveryDumpStandsForItself)
{
    // Dumps of varied values are recognised; each one is also checked against the dump.
    const ordered_json values[] = {
        ordered_json::parse(R"({"id":"x","remark":[{"type":"link","title":"原文"}],"important":true,"n":-3})"),
        ordered_json{{"s", std::string("line\nbreak\ttab \"q\" \\ \x7f end")}, {"k", ordered_json::array({1, 2})}},
        ordered_json::array({ordered_json::object(), nullptr, "x", 42}),
    };
    for (const ordered_json& v : values) {
        const QByteArray text = corekit::dumpJson(v);
        EXPECT_TRUE(isDumpOf(text, v)) << text.toStdString();
    }
}
