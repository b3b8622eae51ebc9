#pragma once

#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The field readers every record reader shares. Each has one conversion rule; a record
// picks the rule its fields follow:
//   member / present     the member, or nullptr (present: also for null)
//   memberOrNull         the member, or a null value
//   textForm(Of)         a text as is, null empty (Of: none), anything else as JSON text
//   strictText / strictBool / strictInt / strictNumber
//                        none when absent or null, FieldError for another kind; strictInt
//                        takes integers only, strictNumber any number as a real
//   truncatedInt         any number, a real cut toward zero; FieldError for another kind or
//                        a real that does not fit 64 bits
//   numberOrNumericText  truncatedInt, or a text holding a number (trimmed; an integer text,
//                        else a real text cut toward zero)
//   lenientInt           an integer or a real cut toward zero; none for anything else
//   firstKey             the first of several keys that is there and not null
//   strictTextList       an array of texts; FieldError for another kind or element
//   requiredText / requiredNumber / requiredTextList
//                        strictText / strictNumber / strictTextList, and FieldError when
//                        absent or null
//   objectValue          the value itself when it is an object, else FieldError
//   strictReadRecordOf   strictRecordOf for a record read by T::read(value, &reason)
//   strictRecordsOf      a list of records; FieldError for another kind or element
// and the rules that never throw, a value of another kind reading as none:
//   stringOf             a text only
//   intOf                lenientInt of a member
//   numberOf             a number only, as a real
//   boolOf               a boolean only
//   intOrIntText         an integer, a real cut toward zero, or a text holding an integer
//   intOrHexText         intOrIntText, the text also in 0x hex; an unsigned past the top reads as the top
//   numberOrText         a number, or a text holding one
//   textListOf           an array's elements in text form, nulls left out
//   objectOrEmpty        the member when it is an object, else an empty object
// Strict and Lenient below read one record by one policy.
namespace corekit::jsonfield {

// A record that is not what its reader expects; whoever asked for the record refuses it.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field that cannot be read by the rule asked. what() is "\"<key>\" is not <expected>".
class FieldError : public FormatError {
public:
    enum class Problem {
        WrongKind,  // the value's JSON type is not one the rule reads
        NotANumber, // a text that does not hold a number
        OutOfRange, // a number that does not fit 64 bits
        Missing,    // a required field that is absent or null
    };
    FieldError(const char* key, const char* expected, const ordered_json& found, Problem problem);
    FieldError(const char* key, const char* expected, const char* foundType, Problem problem);

    [[nodiscard]] const std::string& key() const { return m_key; }
    [[nodiscard]] const char* expected() const { return m_expected; }
    [[nodiscard]] const char* foundType() const { return m_foundType; }
    [[nodiscard]] Problem problem() const { return m_problem; }

private:
    std::string m_key;
    const char* m_expected;
    const char* m_foundType;
    Problem m_problem;
};

[[nodiscard]] const ordered_json* member(const ordered_json& obj, const char* key);
[[nodiscard]] const ordered_json* present(const ordered_json& obj, const char* key);
[[nodiscard]] inline bool isNull(const ordered_json* v) { return v == nullptr || v->is_null(); }
// The member, or a null value when it is absent.
[[nodiscard]] const ordered_json& memberOrNull(const ordered_json& obj, const char* key);

[[nodiscard]] QString textForm(const ordered_json& v);
[[nodiscard]] std::optional<QString> textFormOf(const ordered_json& obj, const char* key);

[[nodiscard]] std::optional<QString> strictText(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<bool> strictBool(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> strictInt(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<double> strictNumber(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> truncatedInt(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> numberOrNumericText(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> lenientInt(const ordered_json* v);
// lenientInt within the range of int.
[[nodiscard]] std::optional<int> lenientInt32(const ordered_json* v);

// The key itself, so a reader names the field it ended up reading; the first key when none is there.
[[nodiscard]] const char* firstKey(const ordered_json& obj, std::initializer_list<const char*> keys);
[[nodiscard]] std::optional<QStringList> strictTextList(const ordered_json& obj, const char* key);
// strictText and strictNumber for a field the record cannot go without: absent or null throws too.
[[nodiscard]] QString requiredText(const ordered_json& obj, const char* key);
[[nodiscard]] double requiredNumber(const ordered_json& obj, const char* key);
[[nodiscard]] QStringList requiredTextList(const ordered_json& obj, const char* key);
// A value read as a whole record; `what` names it in the error.
const ordered_json& objectValue(const ordered_json& v, const char* what);
// The FieldError of a value of the wrong kind, for a rule a record states itself.
[[noreturn]] void wrongKind(const char* key, const char* expected, const ordered_json& found);

[[nodiscard]] std::optional<QString> stringOf(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> intOf(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<double> numberOf(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<bool> boolOf(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> intOrIntText(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<qint64> intOrHexText(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<double> numberOrText(const ordered_json& obj, const char* key);
[[nodiscard]] std::optional<QStringList> textListOf(const ordered_json& obj, const char* key);
[[nodiscard]] const ordered_json& objectOrEmpty(const ordered_json& obj, const char* key);

// A member read with T::fromJson when it is an object, and a list's object elements (others
// left out); none when the member is not of that shape.
template <class T>
[[nodiscard]] std::optional<T> recordOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return T::fromJson(*v);
}
template <class T, class List = QList<T>>
[[nodiscard]] std::optional<List> recordsOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_array())
        return std::nullopt;
    List out;
    for (const auto& e : *v)
        if (e.is_object())
            out.push_back(T::fromJson(e));
    return out;
}

// The same strictly: absent or null gives none, a value that is not an object throws.
template <class T>
[[nodiscard]] std::optional<T> strictRecordOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        throw FieldError(key, "an object", *v, FieldError::Problem::WrongKind);
    return T::fromJson(*v);
}

// A list of records, strictly: absent or null gives none; a value that is not an array, or an
// element that is not an object, throws.
template <class T, class List = QList<T>>
[[nodiscard]] std::optional<List> strictRecordsOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw FieldError(key, "an array of objects", *v, FieldError::Problem::WrongKind);
    List out;
    out.reserve(qsizetype(v->size()));
    for (const ordered_json& e : *v) {
        if (!e.is_object())
            throw FieldError(key, "an array of objects", e, FieldError::Problem::WrongKind);
        out.push_back(T::fromJson(e));
    }
    return out;
}

// strictRecordOf for a record whose reader gives none and the reason (T::read(value, &reason)):
// the reason is thrown as a FormatError with the key in front.
template <class T>
[[nodiscard]] std::optional<T> strictReadRecordOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        throw FieldError(key, "an object", *v, FieldError::Problem::WrongKind);
    QString reason;
    std::optional<T> r = T::read(*v, &reason);
    if (!r)
        throw FormatError(std::string(key) + ": " + reason.toStdString());
    return r;
}

// A record whose key, once there, must hold an object: null throws as any other kind does.
template <class T>
[[nodiscard]] std::optional<T> presentRecordOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        throw FieldError(key, "an object", *v, FieldError::Problem::WrongKind);
    return T::fromJson(*v);
}

// One record's fields under one policy. Strict: a field of the wrong kind throws FieldError and
// the record fails as a whole (reference data, stored configuration). Lenient: that field reads
// as none, so the record keeps its default there, and the console says so once per record kind
// and key (lists from the service, where one odd field must not drop the row).
class Strict {
public:
    explicit Strict(const ordered_json& obj) : m_obj(obj) {}
    [[nodiscard]] const ordered_json& object() const { return m_obj; }
    [[nodiscard]] std::optional<QString> text(const char* key) const { return strictText(m_obj, key); }
    [[nodiscard]] std::optional<QString> textForm(const char* key) const { return textFormOf(m_obj, key); }
    [[nodiscard]] std::optional<bool> boolean(const char* key) const { return strictBool(m_obj, key); }
    [[nodiscard]] std::optional<qint64> integer(const char* key) const { return truncatedInt(m_obj, key); }
    [[nodiscard]] std::optional<qint64> intOrText(const char* key) const { return numberOrNumericText(m_obj, key); }
    [[nodiscard]] std::optional<double> number(const char* key) const { return strictNumber(m_obj, key); }
    [[nodiscard]] std::optional<QStringList> textList(const char* key) const { return strictTextList(m_obj, key); }
    [[nodiscard]] const char* first(std::initializer_list<const char*> keys) const { return firstKey(m_obj, keys); }

private:
    const ordered_json& m_obj;
};

class Lenient {
public:
    // `record` names the record kind in the console line; a literal (it is kept, not copied).
    Lenient(const ordered_json& obj, const char* record) : m_strict(obj), m_record(record) {}
    [[nodiscard]] const ordered_json& object() const { return m_strict.object(); }
    [[nodiscard]] std::optional<QString> text(const char* key) const { return kept([&] { return m_strict.text(key); }); }
    [[nodiscard]] std::optional<QString> textForm(const char* key) const { return m_strict.textForm(key); }
    [[nodiscard]] std::optional<bool> boolean(const char* key) const { return kept([&] { return m_strict.boolean(key); }); }
    [[nodiscard]] std::optional<qint64> integer(const char* key) const { return kept([&] { return m_strict.integer(key); }); }
    [[nodiscard]] std::optional<qint64> intOrText(const char* key) const { return kept([&] { return m_strict.intOrText(key); }); }
    [[nodiscard]] std::optional<double> number(const char* key) const { return kept([&] { return m_strict.number(key); }); }
    [[nodiscard]] std::optional<QStringList> textList(const char* key) const { return kept([&] { return m_strict.textList(key); }); }
    [[nodiscard]] const char* first(std::initializer_list<const char*> keys) const { return m_strict.first(keys); }

private:
    template <class Read>
    auto kept(Read read) const -> decltype(read())
    {
        try {
            return read();
        } catch (const FieldError& e) {
            noteOnce(e);
            return std::nullopt;
        }
    }
    void noteOnce(const FieldError& e) const;

    Strict m_strict;
    const char* m_record;
};

// The same rules over a value of a FlatJson document (corekit/jsonflat.h).
// A record reader asks for many keys that are not there: the lookup is inlined where the key
// is a literal, and only a value that is there goes on to the rule.
[[nodiscard]] inline const FlatValue* member(const FlatValue& obj, const char* key) { return obj.member(key); }
[[nodiscard]] const FlatValue* present(const FlatValue& obj, const char* key);
[[nodiscard]] inline bool isNull(const FlatValue* v) { return v == nullptr || v->is_null(); }

[[nodiscard]] QString textForm(const FlatValue& v);
[[nodiscard]] std::optional<QString> textFormOf(const FlatValue& obj, const char* key);

// A key as the readers below take it: a literal's length is known where it is written, so
// the lookup does not measure it again. The text stays the caller's (and ends with a NUL).
struct Key {
    constexpr Key(const char* k) : text(k), size(std::char_traits<char>::length(k)) {} // NOLINT: implicit on purpose
    [[nodiscard]] constexpr std::string_view view() const { return {text, size}; }
    const char* text;
    std::size_t size;
};

namespace detail {
// The rules for a value that is there and not null.
[[nodiscard]] QString strictTextOfValue(const FlatValue& v, const char* key);
[[nodiscard]] qint64 strictIntOfValue(const FlatValue& v, const char* key);
} // namespace detail
[[nodiscard]] inline std::optional<QString> strictText(const FlatValue& obj, Key key)
{
    const FlatValue* v = obj.member(key.view());
    if (isNull(v))
        return std::nullopt;
    return detail::strictTextOfValue(*v, key.text);
}
[[nodiscard]] std::optional<bool> strictBool(const FlatValue& obj, const char* key);
[[nodiscard]] inline std::optional<qint64> strictInt(const FlatValue& obj, Key key)
{
    const FlatValue* v = obj.member(key.view());
    if (isNull(v))
        return std::nullopt;
    return detail::strictIntOfValue(*v, key.text);
}
[[nodiscard]] std::optional<double> strictNumber(const FlatValue& obj, const char* key);
[[nodiscard]] std::optional<qint64> truncatedInt(const FlatValue& obj, const char* key);
[[nodiscard]] std::optional<qint64> numberOrNumericText(const FlatValue& obj, const char* key);
[[nodiscard]] std::optional<qint64> lenientInt(const FlatValue* v);

// A string value as text, for readers written for both kinds of value.
[[nodiscard]] QString stringValue(const ordered_json& v);
[[nodiscard]] QString stringValue(const FlatValue& v);
// Whether a string value's UTF-8 holds `needle`.
[[nodiscard]] bool stringContains(const ordered_json& v, std::string_view needle);
[[nodiscard]] bool stringContains(const FlatValue& v, std::string_view needle);
// The value as a document of its own.
[[nodiscard]] inline const ordered_json& toOrdered(const ordered_json& v) { return v; }
[[nodiscard]] ordered_json toOrdered(const FlatValue& v);

} // namespace corekit::jsonfield
