/*
 * Runs small JSON records through the field-reading functions and compares each answer, turned
 * into one text, with an expected text. Adapters give functions of different result types the same
 * Reader signature, so one table can hold them all and errors become comparable text too. The
 * parameterised test reads each row as a parsed document and, if FlatJson accepts the same bytes,
 * reads it again in place and demands the identical answer. Two plain tests after the table check
 * what a thrown error carries and how the Strict and Lenient wrappers differ on the same record.
 */
#include "corekit/console.h"
#include "corekit/jsonfields.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corekit::jsonfield;

namespace {

// A reader's answer as one text: the value, "none", or "error <kind>: <what> (<found>)".
// Each rule reads the record as a document and, where the text is its own dump, as a
// value read in place: both give the same answer.
using Reader = std::function<QString(const QByteArray& record, bool inPlace)>;

// Turns an optional result into the text the table compares. A text value gets single quotes, so a
// field holding the word none shows as 'none' and can't be mistaken for an absent value.
template <class T>
QString shown(const std::optional<T>& v)
{
    if (!v)
        return QStringLiteral("none");
    // The type is chosen at compile time. A bool needs its own branch because QString::number
    // would print it as 1 or 0. A double is printed with 17 significant digits, enough to tell any
    // two doubles apart, so expected values should be exact in binary: 1.25 prints as 1.25, while
    // 0.1 would print as 0.10000000000000001.
    if constexpr (std::is_same_v<T, QString>)
        return QLatin1Char('\'') + *v + QLatin1Char('\'');
    else if constexpr (std::is_same_v<T, bool>)
        return *v ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, double>)
        return QString::number(*v, 'g', 17);
    else
        return QString::number(*v);
}

// Adapts a function that accepts both forms of a record. The callable is invoked with an
// ordered_json in one branch and with the root of a FlatJson in the other, so it must compile for
// both types.
template <class Fn>
Reader reader(Fn fn)
{
    // The callable is captured by value because the returned Reader is stored and run long after
    // this function has returned.
    return [fn](const QByteArray& text, bool inPlace) {
        // Only FieldError becomes an answer. Anything else, such as the parse error of a malformed
        // record, leaves the reader and fails the test.
        try {
            if (!inPlace)
                return shown(fn(ordered_json::parse(text.toStdString()), "v"));
            corekit::FlatJson doc;
            // A refused text gets an answer of its own instead of an empty result, so it can't
            // pass for a field that reads as none.
            if (!doc.parseObject(text))
                return QStringLiteral("not read in place");
            return shown(fn(doc.root(), "v"));
        } catch (const FieldError& e) {
            // Indexed by the numeric value of problem(), so the order and number of these texts
            // must follow that enum. A new problem kind needs an entry here and in the same array
            // of documentReader.
            static const char* const kinds[] = {"kind", "not a number", "range", "missing"};
            return QStringLiteral("error %1: %2 (%3)")
                .arg(QLatin1String(kinds[int(e.problem())]), QString::fromUtf8(e.what()), QLatin1String(e.foundType()));
        }
    };
}

// Wraps the name in a generic lambda, since the name of a template or overload set can't be passed
// as a value; the call inside picks the right version for each record type. The argument may
// itself be a lambda, provided its commas stand inside parentheses, because braces and brackets
// don't protect them from the preprocessor.
#define RULE(fn) reader([](const auto& r, const char* key) { return fn(r, key); })
const Reader kText = RULE(strictText);
const Reader kBool = RULE(strictBool);
const Reader kInt = RULE(strictInt);
const Reader kNumber = RULE(strictNumber);
// The rows include 9007199254740993, which is 2^53 + 1 and has no exact double, so a detour
// through floating point would show as a wrong last digit. Values from 2^63 up must end in a range
// error.
const Reader kTruncated = RULE(truncatedInt);
// The rows separate three failures: "abc" is a text without a number, "1e300" is a number out of
// range, and an object is the wrong kind altogether.
const Reader kNumberOrText = RULE(numberOrNumericText);
// lenientInt takes a value, not a record and a key, so member() looks the field up first.
const Reader kLenient = RULE([](const auto& r, const char* key) { return lenientInt(member(r, key)); });
const Reader kTextForm = RULE(textFormOf);
#undef RULE
// The rules below read documents only; in place they answer as for the document.
template <class Fn>
Reader documentReader(Fn fn)
{
    // The flag is ignored, so the table's comparison of the two ways of reading adds no check for
    // these rules.
    return [fn](const QByteArray& text, bool) {
        const ordered_json doc = ordered_json::parse(text.toStdString());
        try {
            return shown(fn(doc));
        } catch (const FieldError& e) {
            static const char* const kinds[] = {"kind", "not a number", "range", "missing"};
            return QStringLiteral("error %1: %2 (%3)")
                .arg(QLatin1String(kinds[int(e.problem())]), QString::fromUtf8(e.what()), QLatin1String(e.foundType()));
        }
    };
}
// Flattens a list so that shown() can print it. No list stays none, while an empty list becomes an
// empty text and shows as '', which keeps the two apart.
template <class T>
std::optional<QString> joined(const std::optional<T>& list)
{
    return list ? std::optional<QString>(list->join(QLatin1Char('|'))) : std::nullopt;
}
// The result is a key, not a value. When none of the candidates is present the first one comes
// back, so {"c":1} gives 'a'.
const Reader kFirstKey = documentReader([](const ordered_json& r) {
    return std::optional<QString>(QString::fromLatin1(firstKey(r, {"a", "b", "v"})));
});
const Reader kStrictTextList = documentReader([](const ordered_json& r) { return joined(strictTextList(r, "v")); });
const Reader kString = documentReader([](const ordered_json& r) { return stringOf(r, "v"); });
// A real number is cut toward zero but a text must hold an integer: -12.9 gives -12, while "12.5"
// gives none.
const Reader kIntOrIntText = documentReader([](const ordered_json& r) { return intOrIntText(r, "v"); });
const Reader kNumberOrTextLenient = documentReader([](const ordered_json& r) { return numberOrText(r, "v"); });
const Reader kRequiredText = documentReader([](const ordered_json& r) { return std::optional<QString>(requiredText(r, "v")); });
const Reader kRequiredNumber = documentReader([](const ordered_json& r) { return std::optional<double>(requiredNumber(r, "v")); });
const Reader kRequiredTextList = documentReader([](const ordered_json& r) { return joined(std::optional(requiredTextList(r, "v"))); });
// at() throws the JSON library's own exception when the key is absent, and documentReader doesn't
// catch that, so each row for this reader must contain "v".
const Reader kObjectValue = documentReader([](const ordered_json& r) { return std::optional(textForm(objectValue(r.at("v"), "v"))); });
const Reader kObjectOrEmpty = documentReader([](const ordered_json& r) { return std::optional(textForm(objectOrEmpty(r, "v"))); });
// A record of one text field "t", read strictly, that gives none and the reason.
struct Inner {
    QString t;
    // The reason is written only on failure, and through the pointer without a check, so the
    // caller has to pass a valid one.
    static std::optional<Inner> read(const ordered_json& j, QString* reason)
    {
        try {
            return Inner{requiredText(j, "t")};
        } catch (const FieldError& e) {
            *reason = QString::fromUtf8(e.what());
            return std::nullopt;
        }
    }
};
// Tells two failures apart. A "v" of the wrong kind is a FieldError; a failure inside the nested
// record arrives as a plain FormatError holding the key and the inner reason, as in v: "t" is not
// a text.
const Reader kReadRecord = documentReader([](const ordered_json& r) {
    try {
        const std::optional<Inner> in = strictReadRecordOf<Inner>(r, "v");
        return in ? std::optional(in->t) : std::nullopt;
    } catch (const FieldError&) {
        // FieldError derives from FormatError, so it must be caught first and passed on to
        // documentReader, which prints its kind. Without this clause the handler below would take
        // it and show it as a format text.
        throw;
    } catch (const FormatError& e) {
        return std::optional(QStringLiteral("format: ") + QString::fromUtf8(e.what()));
    }
});
struct Tagged {
    QString t;
    // The dash stands for a missing or non-text "t", so an element that was read but had no text
    // still shows in the joined result: [{"t":"a"},{}] gives 'a|-'.
    static Tagged fromJson(const ordered_json& j) { return {stringOf(j, "t").value_or(QStringLiteral("-"))}; }
};
const Reader kRecords = documentReader([](const ordered_json& r) {
    const auto list = strictRecordsOf<Tagged>(r, "v");
    if (!list)
        return std::optional<QString>();
    // The typed empty optional above matches the type returned at the end, as a lambda with a
    // deduced return type requires.
    QStringList ts;
    for (const Tagged& e : *list)
        ts << e.t;
    return std::optional(ts.join(QLatin1Char('|')));
});
// The limits of 32 bits are tested at the edge: -2147483648 is kept and 2147483648, one past the
// maximum, gives none.
const Reader kInt32 = documentReader([](const ordered_json& r) { return lenientInt32(member(r, "v")); });
// Unlike the strict list, scalars are turned into text and null is dropped, so ["a",1,null,true]
// gives 'a|1|true'.
const Reader kTextListOf = documentReader([](const ordered_json& r) { return joined(textListOf(r, "v")); });
// An unsigned number above the signed range is clamped here to 9223372036854775807, whereas intOf
// gives none for it. A hex text that is too large, such as 0x8000000000000000 (2^63), gives none
// as well.
const Reader kIntOrHexText = documentReader([](const ordered_json& r) { return intOrHexText(r, "v"); });
// The edge rows use neighbouring doubles: 2^63 is refused, while 9223372036854774784, which is
// 2^63 - 1024 and the next double below it, is kept.
const Reader kIntOf = documentReader([](const ordered_json& r) { return intOf(r, "v"); });
const Reader kNumberOf = documentReader([](const ordered_json& r) { return numberOf(r, "v"); });
const Reader kBoolOf = documentReader([](const ordered_json& r) { return boolOf(r, "v"); });

struct Row {
    const char* name;
    const char* record; // the field is "v"
    // Points at one of the namespace-scope readers above, which live as long as the program, so
    // copies of a row stay valid.
    const Reader* read;
    // The answer without its found kind. The test cuts the answer at the first " (", so an
    // expected value must not contain that sequence.
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row. A
// failing test then prints the row's name instead of its raw bytes.
void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }

// To add a case, put the field under "v", except for kFirstKey, which looks for "a", "b" and "v"
// in turn. Raw string literals keep JSON escapes as written, so \n inside one reaches the parser
// as a backslash and an n. Each name becomes part of a test name and must be unique, made of
// letters, digits and underscores.
const Row kRows[] = {
    // missing and null read as none for every reader
    {"MissingText", "{}", &kText, "none"},
    {"NullText", R"({"v":null})", &kText, "none"},
    {"NullInt", R"({"v":null})", &kInt, "none"},
    {"NullNumberOrText", R"({"v":null})", &kNumberOrText, "none"},
    {"NullTextForm", R"({"v":null})", &kTextForm, "none"},
    {"MissingLenient", "{}", &kLenient, "none"},
    // strict text
    {"Text", R"({"v":"上证"})", &kText, "'上证'"},
    {"EscapedText", R"({"v":"a\"b\\c\td"})", &kText, "'a\"b\\c\td'"},
    {"NumberIsNotAText", R"({"v":12})", &kText, R"(error kind: "v" is not a text)"},
    // strict boolean
    {"Bool", R"({"v":true})", &kBool, "true"},
    {"TextIsNotABool", R"({"v":"true"})", &kBool, R"(error kind: "v" is not a boolean)"},
    {"NumberIsNotABool", R"({"v":1})", &kBool, R"(error kind: "v" is not a boolean)"},
    // strict integer: integers only
    {"Int", R"({"v":-42})", &kInt, "-42"},
    {"RealIsNotAnInt", R"({"v":12.7})", &kInt, R"(error kind: "v" is not an integer)"},
    {"TextNumberIsNotAnInt", R"({"v":"12"})", &kInt, R"(error kind: "v" is not an integer)"},
    // strict number
    {"RealNumber", R"({"v":1.25})", &kNumber, "1.25"},
    {"IntAsNumber", R"({"v":3})", &kNumber, "3"},
    {"TextIsNotANumber", R"({"v":"1.25"})", &kNumber, R"(error kind: "v" is not a number)"},
    // truncated: a real is cut toward zero
    {"TruncatedReal", R"({"v":12.7})", &kTruncated, "12"},
    {"TruncatedNegativeReal", R"({"v":-12.7})", &kTruncated, "-12"},
    {"TruncatedBigUnsigned", R"({"v":9007199254740993})", &kTruncated, "9007199254740993"},
    {"TruncatedTooLarge", R"({"v":1e300})", &kTruncated, R"(error range: "v" is not a number)"},
    {"TruncatedUnsignedTooLarge", R"({"v":18446744073709551615})", &kTruncated, R"(error range: "v" is not a number)"},
    {"TruncatedLargestRealBelow2To63", R"({"v":9223372036854774784.0})", &kTruncated, "9223372036854774784"},
    {"TruncatedMinus2To63", R"({"v":-9223372036854775808.0})", &kTruncated, "-9223372036854775808"},
    {"Truncated2To63", R"({"v":9223372036854775808.0})", &kTruncated, R"(error range: "v" is not a number)"},
    {"TruncatedText", R"({"v":"12"})", &kTruncated, R"(error kind: "v" is not a number)"},
    {"TruncatedBool", R"({"v":false})", &kTruncated, R"(error kind: "v" is not a number)"},
    // number or a text holding one
    {"NumericTextInt", R"({"v":" 12345 "})", &kNumberOrText, "12345"},
    {"NumericTextReal", R"({"v":"12.9"})", &kNumberOrText, "12"},
    {"NumberOrTextReal", R"({"v":12.9})", &kNumberOrText, "12"},
    {"TextWithoutANumber", R"({"v":"abc"})", &kNumberOrText, R"(error not a number: "v" is not a number)"},
    {"NumericTextTooLarge", R"({"v":"1e300"})", &kNumberOrText, R"(error range: "v" is not a number)"},
    {"ObjectIsNotANumber", R"({"v":{}})", &kNumberOrText, R"(error kind: "v" is not a number)"},
    // lenient: never throws
    {"LenientInt", R"({"v":7})", &kLenient, "7"},
    {"LenientReal", R"({"v":-7.9})", &kLenient, "-7"},
    {"LenientText", R"({"v":"7"})", &kLenient, "none"},
    {"LenientTooLarge", R"({"v":-1e300})", &kLenient, "none"},
    {"LenientUnsignedTooLarge", R"({"v":18446744073709551615})", &kLenient, "none"},
    // text form: the value as written
    {"TextFormText", R"({"v":"a b"})", &kTextForm, "'a b'"},
    {"TextFormInt", R"({"v":5})", &kTextForm, "'5'"},
    {"TextFormReal", R"({"v":5.0})", &kTextForm, "'5.0'"},
    {"TextFormBool", R"({"v":true})", &kTextForm, "'true'"},
    {"TextFormArray", R"({"v":[1,"x"]})", &kTextForm, R"('[1,"x"]')"},
    {"TextFormObject", R"({"v":{"a":[true,null],"b":-3,"c":"\n"}})", &kTextForm, R"('{"a":[true,null],"b":-3,"c":"\n"}')"},
    // a record that is not an object has no members
    {"NotAnObject", R"([1,2])", &kText, "none"},
    // the first of several keys: absent and null are passed over
    {"FirstKeyPresent", R"({"a":null,"b":1})", &kFirstKey, "'b'"},
    {"FirstKeyNoneThere", R"({"c":1})", &kFirstKey, "'a'"},
    // a list of texts, strictly
    {"TextList", R"({"v":["a","b"]})", &kStrictTextList, "'a|b'"},
    {"TextListNull", R"({"v":null})", &kStrictTextList, "none"},
    {"TextListNotAnArray", R"({"v":"a"})", &kStrictTextList, R"(error kind: "v" is not an array of texts)"},
    {"TextListNumberElement", R"({"v":["a",1]})", &kStrictTextList, R"(error kind: "v" is not an array of texts)"},
    // required fields
    {"RequiredText", R"({"v":"a"})", &kRequiredText, "'a'"},
    {"RequiredTextMissing", R"({})", &kRequiredText, R"(error missing: "v" is not a text)"},
    {"RequiredNumberNull", R"({"v":null})", &kRequiredNumber, R"(error missing: "v" is not a number)"},
    {"RequiredNumberText", R"({"v":"1"})", &kRequiredNumber, R"(error kind: "v" is not a number)"},
    {"RequiredTextList", R"({"v":["a"]})", &kRequiredTextList, "'a'"},
    {"RequiredTextListMissing", R"({})", &kRequiredTextList, R"(error missing: "v" is not an array of texts)"},
    {"RequiredTextListNull", R"({"v":null})", &kRequiredTextList, R"(error missing: "v" is not an array of texts)"},
    {"RequiredTextListNumber", R"({"v":1})", &kRequiredTextList, R"(error kind: "v" is not an array of texts)"},
    // a value read as a whole record
    {"ObjectValue", R"({"v":{"a":1}})", &kObjectValue, R"('{"a":1}')"},
    {"ObjectValueArray", R"({"v":[1]})", &kObjectValue, R"(error kind: "v" is not an object)"},
    // a list of records, strictly
    {"Records", R"({"v":[{"t":"a"},{}]})", &kRecords, "'a|-'"},
    {"RecordsNull", R"({"v":null})", &kRecords, "none"},
    {"RecordsNotAnArray", R"({"v":{}})", &kRecords, R"(error kind: "v" is not an array of objects)"},
    {"RecordsTextElement", R"({"v":[{},"x"]})", &kRecords, R"(error kind: "v" is not an array of objects)"},
    // a nested record whose reader gives the reason: the key goes in front of it
    {"ReadRecord", R"({"v":{"t":"x"}})", &kReadRecord, "'x'"},
    {"ReadRecordNull", R"({"v":null})", &kReadRecord, "none"},
    {"ReadRecordNotAnObject", R"({"v":"x"})", &kReadRecord, R"(error kind: "v" is not an object)"},
    {"ReadRecordBadField", R"({"v":{"t":1}})", &kReadRecord, R"('format: v: "t" is not a text')"},
    // rules that never throw
    {"StringOfText", R"({"v":"x"})", &kString, "'x'"},
    {"StringOfNumber", R"({"v":1})", &kString, "none"},
    {"IntOrIntTextInt", R"({"v":12})", &kIntOrIntText, "12"},
    {"IntOrIntTextReal", R"({"v":-12.9})", &kIntOrIntText, "-12"},
    {"IntOrIntTextText", R"({"v":" 12 "})", &kIntOrIntText, "12"},
    {"IntOrIntTextRealText", R"({"v":"12.5"})", &kIntOrIntText, "none"},
    {"IntOrIntTextHugeUnsigned", R"({"v":18446744073709551615})", &kIntOrIntText, "none"},
    {"IntOrIntTextBool", R"({"v":true})", &kIntOrIntText, "none"},
    {"NumberOrTextNumber", R"({"v":1.5})", &kNumberOrTextLenient, "1.5"},
    {"NumberOrTextText", R"({"v":" 1.5 "})", &kNumberOrTextLenient, "1.5"},
    {"NumberOrTextWord", R"({"v":"abc"})", &kNumberOrTextLenient, "none"},
    {"Int32", R"({"v":-2147483648})", &kInt32, "-2147483648"},
    {"Int32TooLarge", R"({"v":2147483648})", &kInt32, "none"},
    {"TextListOfMixed", R"({"v":["a",1,null,true]})", &kTextListOf, "'a|1|true'"},
    {"TextListOfNotAnArray", R"({"v":{}})", &kTextListOf, "none"},
    {"ObjectOrEmpty", R"({"v":{"a":1}})", &kObjectOrEmpty, R"('{"a":1}')"},
    {"ObjectOrEmptyArray", R"({"v":[1]})", &kObjectOrEmpty, "'{}'"},
    {"ObjectOrEmptyMissing", R"({})", &kObjectOrEmpty, "'{}'"},
    {"IntOrHexTextHex", R"({"v":" 0x1F "})", &kIntOrHexText, "31"},
    {"IntOrHexTextNegativeHex", R"({"v":"-0Xff"})", &kIntOrHexText, "-255"},
    {"IntOrHexTextDecimal", R"({"v":"+42"})", &kIntOrHexText, "42"},
    {"IntOrHexTextBareHexPrefix", R"({"v":"0x"})", &kIntOrHexText, "none"},
    {"IntOrHexTextNotHex", R"({"v":"0x1g"})", &kIntOrHexText, "none"},
    {"IntOrHexTextHexTooLarge", R"({"v":"0x8000000000000000"})", &kIntOrHexText, "none"},
    {"IntOrHexTextUnsignedTooLarge", R"({"v":18446744073709551615})", &kIntOrHexText, "9223372036854775807"},
    {"IntOrHexTextReal", R"({"v":2.9})", &kIntOrHexText, "2"},
    {"IntOrHexTextBool", R"({"v":true})", &kIntOrHexText, "none"},
    // a number out of the integer range reads as none (the cast itself would be undefined)
    {"IntOfInt", R"({"v":-5})", &kIntOf, "-5"},
    {"IntOfReal", R"({"v":-7.9})", &kIntOf, "-7"},
    {"IntOfHugeReal", R"({"v":1e308})", &kIntOf, "none"},
    {"IntOfHugeNegativeReal", R"({"v":-1e308})", &kIntOf, "none"},
    {"IntOf2To63", R"({"v":9223372036854775808.0})", &kIntOf, "none"},
    {"IntOfLargestRealBelow2To63", R"({"v":9223372036854774784.0})", &kIntOf, "9223372036854774784"},
    {"IntOfUnsignedTooLarge", R"({"v":18446744073709551615})", &kIntOf, "none"},
    {"IntOfText", R"({"v":"12"})", &kIntOf, "none"},
    {"IntOfBool", R"({"v":true})", &kIntOf, "none"},
    {"NumberOfReal", R"({"v":1.5})", &kNumberOf, "1.5"},
    {"NumberOfInt", R"({"v":3})", &kNumberOf, "3"},
    {"NumberOfText", R"({"v":"1.5"})", &kNumberOf, "none"},
    {"NumberOfBool", R"({"v":true})", &kNumberOf, "none"},
    {"BoolOfBool", R"({"v":false})", &kBoolOf, "false"},
    {"BoolOfNumber", R"({"v":1})", &kBoolOf, "none"},
    {"BoolOfText", R"({"v":"true"})", &kBoolOf, "none"},
    {"BoolOfNotAnObject", R"([true])", &kBoolOf, "none"},
};

class JsonFieldReaders : public ::testing::TestWithParam<Row> {};

TEST_P(JsonFieldReaders, ReadByTheRule)
{
    const Row& row = GetParam();
    const QByteArray text(row.record);
    const QString asDocument = (*row.read)(text, false);
    // The found kind is the end of an error's text.
    EXPECT_EQ(asDocument.section(QStringLiteral(" ("), 0, 0).toStdString(), row.expected) << row.record;
    corekit::FlatJson doc;
    // A text that parseObject refuses is checked as a document only, with no failure reported.
    if (doc.parseObject(text)) {
        // Compares the whole answers, found kind included, so both forms of a record must also
        // name the type they found alike.
        EXPECT_EQ((*row.read)(text, true), asDocument) << row.record;
    }
}

// The Table prefix makes the suite Table/JsonFieldReaders. That keeps these tests apart from the
// plain tests below, which use the bare suite name with a different fixture; GoogleTest rejects
// two fixtures in one suite.
INSTANTIATE_TEST_SUITE_P(Table, JsonFieldReaders, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(JsonFieldReaders, AFieldErrorNamesTheKeyAndWhatWasFound)
{
    const QByteArray text(R"({"nick":["a"]})");
    corekit::FlatJson doc;
    ASSERT_TRUE(doc.parseObject(text));
    // The same strict read is made on both forms of the record, so the error has to carry the same
    // details from either.
    const std::function<void()> reads[] = {
        [&] { (void)strictText(ordered_json::parse(text.toStdString()), "nick"); },
        [&] { (void)strictText(doc.root(), "nick"); },
    };
    for (const auto& read : reads) {
        try {
            read();
            // Reached only if the read didn't throw. It records a failure without leaving the
            // loop, so the other form is still tried.
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            // Catching the base type and then casting shows that code handling only FormatError
            // still receives the field details.
            const auto* field = dynamic_cast<const FieldError*>(&e);
            // Must be an ASSERT, since the pointer is dereferenced right after it.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->key(), "nick");
            EXPECT_STREQ(field->expected(), "a text");
            EXPECT_STREQ(field->foundType(), "array");
        }
    }
}

TEST(JsonFieldReaders, StrictFailsTheRecordWhereLenientKeepsTheDefaultAndSaysSoOnce)
{
    // "price" holds a text, so reading it as an integer fails; the other fields have the kinds
    // they are asked for below.
    const ordered_json row = ordered_json::parse(R"({"id":"x7","price":"high","tags":["a"],"ok":true})");
    const Strict strict(row);
    EXPECT_THROW((void)strict.integer("price"), FieldError);
    EXPECT_EQ(strict.text("id"), QStringLiteral("x7"));

    // Created before the lenient reads so that it captures what they print.
    corekit::ConsoleRecorder console;
    const Lenient lenient(row, "JsonFieldReadersRow");
    EXPECT_EQ(lenient.integer("price"), std::nullopt);
    // The repeated read must give the same answer without a second message; the count of lines
    // below checks that.
    EXPECT_EQ(lenient.integer("price"), std::nullopt);
    EXPECT_EQ(lenient.boolean("ok"), true);
    EXPECT_EQ(lenient.textList("tags"), QStringList{QStringLiteral("a")});
    // "name" is absent, so first() passes over it and picks "id".
    EXPECT_EQ(lenient.text(lenient.first({"name", "id"})), QStringLiteral("x7"));
    const QStringList lines = console.lines();
    // One line in total also proves that the successful reads printed nothing. The ASSERT guards
    // the access to lines[0] that follows.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("JsonFieldReadersRow"))) << lines[0].toStdString();
    // The key is looked for with its double quotes, so the word price elsewhere in the message
    // wouldn't be enough.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"price\""))) << lines[0].toStdString();
}
