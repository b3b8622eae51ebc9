/*
 * Turns the members of a JSON object into typed values, one conversion rule per function. Rules
 * shared by ordered_json and FlatValue are templates in the unnamed namespace, and a macro wraps
 * them as overloads for both. A keyed rule finds the member, checks its kind and converts it; the
 * strict ones throw FieldError, which Lenient in the header catches and passes to noteOnce(). The
 * rules after the macro serve ordered_json alone. What changes between calls is the set of fields
 * already reported, guarded by a mutex.
 */
#include "corekit/jsonfields.h"

#include "corekit/console.h"
#include "corekit/jsonflat.h"

#include <QSet>

#include <mutex>

#include <string_view>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace corekit::jsonfield {
namespace {

using Problem = FieldError::Problem;

// A real cut toward zero, or none when it is not finite or does not fit 64 bits. 2^63 is
// exact as a double; the cast is defined below it and down to -2^63.
std::optional<qint64> cutTowardZero(double d)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // along with the infinities. -2^63 itself passes and 2^63 does not.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    return qint64(std::trunc(d));
}

// A signed value fits by its type, so just the unsigned kind needs the test: 2^63 - 1 passes, 2^63
// fails.
template <class J>
bool fitsInt64(const J& v)
{
    return !v.is_number_unsigned() || v.template get<quint64>() <= quint64(std::numeric_limits<qint64>::max());
}

// Call it after fitsInt64(): a larger unsigned value would wrap to a negative one.
template <class J>
qint64 integerOf(const J& v)
{
    return v.is_number_unsigned() ? qint64(v.template get<quint64>()) : v.template get<qint64>();
}

} // namespace

FieldError::FieldError(const char* key, const char* expected, const ordered_json& found, Problem problem)
    : FieldError(key, expected, found.type_name(), problem)
{
}

// The key is copied into the error, but expected and foundType are kept as pointers, so pass
// literals or other text that outlives the exception.
FieldError::FieldError(const char* key, const char* expected, const char* foundType, Problem problem)
    : FormatError(std::string("\"") + key + "\" is not " + expected),
      m_key(key), m_expected(expected), m_foundType(foundType), m_problem(problem)
{
}

// A linear scan in member order, giving nullptr for a value that is no object. The pointer leads
// into obj and lasts no longer than that member does.
const ordered_json* member(const ordered_json& obj, const char* key)
{
    if (!obj.is_object())
        return nullptr;
    // The key's length once, not a strlen per member compared.
    const std::string_view k(key);
    for (const auto& m : *obj.get_ptr<const ordered_json::object_t*>())
        if (m.first == k)
            return &m.second;
    return nullptr;
}

// The value must be a string, or get_ref throws the library's own type error; callers test the
// kind first.
QString stringValue(const ordered_json& v) { return fromStd(v.get_ref<const std::string&>()); }
QString stringValue(const FlatValue& v) { return v.toQString(); }

bool stringContains(const ordered_json& v, std::string_view needle)
{
    return v.is_string() && v.get_ref<const std::string&>().find(needle) != std::string::npos;
}
bool stringContains(const FlatValue& v, std::string_view needle) { return v.stringContains(needle); }

ordered_json toOrdered(const FlatValue& v) { return v.toOrdered(); }

namespace {

// Every rule below is written once for both kinds of value.
QString dumpText(const ordered_json& v) { return fromStd(v.dump()); }
QString dumpText(const FlatValue& v) { return QString::fromUtf8(v.text()); } // the text is its dump

// Folds null into absent, which lets the rules below tell "nothing given" from "wrong kind" with
// one pointer test.
template <class J>
const J* presentOf(const J& obj, const char* key)
{
    const J* v = member(obj, key);
    return isNull(v) ? nullptr : v;
}

template <class J>
QString textFormOfValue(const J& v)
{
    // Strings go first because a dump would put them in quotes and escape them: "a" stays a, while
    // 5 becomes 5 and [1,2] becomes [1,2].
    if (v.is_string())
        return stringValue(v);
    if (v.is_null())
        return {};
    return dumpText(v);
}

template <class J>
std::optional<QString> textFormOfKey(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    return textFormOfValue(*v);
}

// A value that is there and not null.
template <class J>
QString strictTextRule(const J& v, const char* key)
{
    if (!v.is_string())
        throw FieldError(key, "a text", v.type_name(), Problem::WrongKind);
    return stringValue(v);
}

template <class J>
std::optional<QString> strictTextOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    return strictTextRule(*v, key);
}

template <class J>
std::optional<bool> strictBoolOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw FieldError(key, "a boolean", v->type_name(), Problem::WrongKind);
    return v->template get<bool>();
}

template <class J>
qint64 strictIntRule(const J& v, const char* key)
{
    // A real is refused even when it is whole: 5.0 throws WrongKind here, where truncatedInt gives
    // 5.
    if (!v.is_number_integer())
        throw FieldError(key, "an integer", v.type_name(), Problem::WrongKind);
    return v.template get<qint64>();
}

template <class J>
std::optional<qint64> strictIntOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    return strictIntRule(*v, key);
}

template <class J>
std::optional<double> strictNumberOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw FieldError(key, "a number", v->type_name(), Problem::WrongKind);
    return v->template get<double>();
}

template <class J>
std::optional<qint64> truncatedIntOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw FieldError(key, "a number", v->type_name(), Problem::WrongKind);
    // Integers are kept away from double, which cannot hold all of them above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (!v->is_number_float()) {
        if (!fitsInt64(*v))
            throw FieldError(key, "a number", v->type_name(), Problem::OutOfRange);
        return integerOf(*v);
    }
    if (const std::optional<qint64> cut = cutTowardZero(v->template get<double>()))
        return cut;
    throw FieldError(key, "a number", v->type_name(), Problem::OutOfRange);
}

// Examples: 3.9 and "3.9" give 3, " 42 " gives 42, "abc" throws NotANumber and "1e30" throws
// OutOfRange.
template <class J>
std::optional<qint64> numberOrNumericTextOf(const J& obj, const char* key)
{
    const J* v = presentOf(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return truncatedIntOf(obj, key);
    if (!v->is_string())
        throw FieldError(key, "a number", v->type_name(), Problem::WrongKind);
    const QString s = stringValue(*v).trimmed();
    bool ok = false;
    // Tried before the real form so that long integer texts keep their last digits. A text such as
    // "9223372036854775808" fails here, parses as the real 2^63 below and ends as OutOfRange.
    const qint64 asInt = s.toLongLong(&ok);
    if (ok)
        return asInt;
    const double asReal = s.toDouble(&ok);
    if (!ok)
        throw FieldError(key, "a number", v->type_name(), Problem::NotANumber);
    if (const std::optional<qint64> cut = cutTowardZero(asReal))
        return cut;
    throw FieldError(key, "a number", v->type_name(), Problem::OutOfRange);
}

// Takes the pointer as member() returns it, nullptr included. It converts as truncatedInt does,
// but a wrong kind or a number beyond 64 bits gives none instead of an error.
template <class J>
std::optional<qint64> lenientIntOf(const J* v)
{
    if (v == nullptr || !v->is_number())
        return std::nullopt;
    if (v->is_number_float())
        return cutTowardZero(v->template get<double>());
    if (!fitsInt64(*v))
        return std::nullopt;
    return integerOf(*v);
}

} // namespace

// Defines the public overloads for one value type, so the header can declare plain functions while
// the rules stay here as templates. strictText and strictInt are left out because their FlatValue
// forms are inline in the header and take a Key.
#define CORE_JSONFIELD_RULES(J)                                                                                        \
    const J* present(const J& obj, const char* key) { return presentOf(obj, key); }                                   \
    QString textForm(const J& v) { return textFormOfValue(v); }                                                       \
    std::optional<QString> textFormOf(const J& obj, const char* key) { return textFormOfKey(obj, key); }              \
    std::optional<bool> strictBool(const J& obj, const char* key) { return strictBoolOf(obj, key); }                  \
    std::optional<double> strictNumber(const J& obj, const char* key) { return strictNumberOf(obj, key); }            \
    std::optional<qint64> truncatedInt(const J& obj, const char* key) { return truncatedIntOf(obj, key); }            \
    std::optional<qint64> numberOrNumericText(const J& obj, const char* key) { return numberOrNumericTextOf(obj, key); } \
    std::optional<qint64> lenientInt(const J* v) { return lenientIntOf(v); }

CORE_JSONFIELD_RULES(ordered_json)
CORE_JSONFIELD_RULES(FlatValue)
#undef CORE_JSONFIELD_RULES

std::optional<QString> strictText(const ordered_json& obj, const char* key) { return strictTextOf(obj, key); }
std::optional<qint64> strictInt(const ordered_json& obj, const char* key) { return strictIntOf(obj, key); }

// With keys "a" and "b", a null "a" and a "b" of 3 give "b". When none is present the first key
// still comes back, so the read that follows finds nothing and an error names that key; an empty
// list gives "".
const char* firstKey(const ordered_json& obj, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (present(obj, k))
            return k;
    return keys.size() ? *keys.begin() : "";
}

// An empty array gives an empty list, which differs from the none of an absent or null member.
std::optional<QStringList> strictTextList(const ordered_json& obj, const char* key)
{
    const ordered_json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw FieldError(key, "an array of texts", *v, Problem::WrongKind);
    QStringList out;
    out.reserve(qsizetype(v->size()));
    for (const ordered_json& e : *v) {
        // A null element throws as well, unlike in textListOf, and the error carries the type of
        // the element, not of the array.
        if (!e.is_string())
            throw FieldError(key, "an array of texts", e, Problem::WrongKind);
        out << stringValue(e);
    }
    return out;
}

// The 64-bit value is tested before narrowing, so 3000000000 gives none instead of wrapping.
std::optional<int> lenientInt32(const ordered_json* v)
{
    const std::optional<qint64> n = lenientInt(v);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// A value of another kind has already thrown WrongKind inside strictText, so what arrives below is
// absent or null, and both are reported as Missing with "null" as the found type.
QString requiredText(const ordered_json& obj, const char* key)
{
    if (std::optional<QString> v = strictText(obj, key))
        return *v;
    throw FieldError(key, "a text", "null", Problem::Missing);
}

double requiredNumber(const ordered_json& obj, const char* key)
{
    if (const std::optional<double> v = strictNumber(obj, key))
        return *v;
    throw FieldError(key, "a number", "null", Problem::Missing);
}

QStringList requiredTextList(const ordered_json& obj, const char* key)
{
    if (std::optional<QStringList> v = strictTextList(obj, key))
        return *v;
    throw FieldError(key, "an array of texts", "null", Problem::Missing);
}

// Hands back its own argument, so the reference must not be kept beyond the value passed in.
const ordered_json& objectValue(const ordered_json& v, const char* what)
{
    if (!v.is_object())
        throw FieldError(what, "an object", v, Problem::WrongKind);
    return v;
}

void wrongKind(const char* key, const char* expected, const ordered_json& found)
{
    throw FieldError(key, expected, found, Problem::WrongKind);
}

// The fallback is one shared static value, so the returned reference is valid in both cases: for
// the whole run when the member is absent, otherwise as long as it stays in obj.
const ordered_json& memberOrNull(const ordered_json& obj, const char* key)
{
    static const ordered_json null;
    const ordered_json* v = member(obj, key);
    return v ? *v : null;
}

// A member of another kind, null included, also gives the shared empty object, so lookups can be
// chained without a test at each level.
const ordered_json& objectOrEmpty(const ordered_json& obj, const char* key)
{
    static const ordered_json empty = ordered_json::object();
    const ordered_json* v = member(obj, key);
    return v && v->is_object() ? *v : empty;
}

// This and the readers like it use member(), not present(), because null fails the kind test
// anyway.
std::optional<QString> stringOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return stringValue(*v);
}

std::optional<qint64> intOf(const ordered_json& obj, const char* key) { return lenientInt(member(obj, key)); }

std::optional<double> numberOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<bool> boolOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

// Text is held to a stricter form than numbers: 3.7 reads as 3, but "3.7" gives none, and so does
// "0x10" because the base is fixed at 10.
std::optional<qint64> intOrIntText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (v && v->is_string()) {
        bool ok = false;
        const qint64 n = stringValue(*v).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return lenientInt(v);
}

std::optional<qint64> intOrHexText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    // Handled before lenientInt, which would give none above 2^63 - 1: here 2^63 reads as
    // 9223372036854775807.
    if (v && v->is_number_unsigned())
        return qint64(std::min<quint64>(v->get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (!v || !v->is_string())
        return lenientInt(v);
    const QString text = stringValue(*v).trimmed();
    // The view points into text, which must stay alive and unchanged while digits is used.
    QStringView digits(text);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    // The sign is already off, so "-0x10" is seen as "0x10". A bare "0x" is too short, and
    // checking every digit rejects "0x-5", whose inner sign the conversion could otherwise accept.
    // The test against 128 comes first because isxdigit is not defined for larger character codes.
    const bool hex = digits.size() > 2 && digits[0] == QLatin1Char('0')
        && (digits[1] == QLatin1Char('x') || digits[1] == QLatin1Char('X'))
        && std::all_of(digits.begin() + 2, digits.end(),
                       [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); });
    bool ok = false;
    if (hex) {
        // The magnitude is read as a signed number, so it is at most 2^63 - 1 and negating it
        // cannot overflow; "0x8000000000000000" gives none.
        const qint64 n = digits.mid(2).toLongLong(&ok, 16);
        return ok ? std::optional<qint64>(negative ? -n : n) : std::nullopt;
    }
    // Decimal conversion takes the whole text with its sign, so "-9223372036854775808" can still
    // be read.
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Integers come back as doubles, so those above 2^53 may be rounded. An empty or blank text gives
// none, not 0.
std::optional<double> numberOrText(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return v->get<double>();
    if (!v->is_string())
        return std::nullopt;
    bool ok = false;
    const double d = stringValue(*v).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QStringList> textListOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList out;
    out.reserve(qsizetype(v->size()));
    // Nulls are skipped because textForm would turn them into empty texts: ["a", null, 5] gives
    // "a" and "5". Positions in the result may therefore differ from those in the array.
    for (const ordered_json& e : *v)
        if (!e.is_null())
            out << textForm(e);
    return out;
}

namespace {
std::mutex& reportedMutex()
{
    static std::mutex m;
    return m;
}
// Hold reportedMutex() while using the set. Both are function-local statics, so they are built on
// first use, whatever the order in which other statics start.
QSet<QByteArray>& reported()
{
    static QSet<QByteArray> s;
    return s;
}
} // namespace

// The id joins record and key, as in "row.price", so a second problem with the same field stays
// silent even if it is of another sort.
void Lenient::noteOnce(const FieldError& e) const
{
    const QByteArray id = QByteArray(m_record) + '.' + QByteArray::fromStdString(e.key());
    {
        // Lookup and insertion share one lock, so two threads meeting the same field cannot both
        // report it. The lock ends before the console is called, which keeps other threads from
        // waiting on the output.
        const std::lock_guard lock(reportedMutex());
        if (reported().contains(id))
            return;
        reported().insert(id);
    }
    Console::warning(QStringLiteral("%1: %2 (%3); kept the default")
                         .arg(QLatin1String(m_record), QString::fromUtf8(e.what()), QLatin1String(e.foundType())));
}

// The FlatValue forms of these look the member up inline (the header) and come here with a
// value that is there.
QString detail::strictTextOfValue(const FlatValue& v, const char* key) { return strictTextRule(v, key); }
qint64 detail::strictIntOfValue(const FlatValue& v, const char* key) { return strictIntRule(v, key); }

} // namespace corekit::jsonfield
