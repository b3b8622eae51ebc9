#include "corekit/jsonflat.h"

#include "corekit/utf8scan.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corekit {
namespace {

// Past these the general parser decides: deep nesting is rare, and repeated keys are
// looked for by comparing every pair.
constexpr int kMaxDepth = 64;
constexpr std::uint32_t kMaxMembers = 64;

bool readLiteral(const char*& p, const char* end, std::string_view word)
{
    if (std::size_t(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
        return false;
    p += word.size();
    return true;
}

// Bytes that go on a plain run in a string: not a quote, a backslash, a control character
// or a byte of a longer UTF-8 sequence.
constexpr auto kPlainByte = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

// A string's value from its text between the quotes: only the escapes dumpJson writes.
std::string unescaped(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        switch (raw[++i]) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default: out.push_back(raw[i]); break; // '"' and '\\'
        }
    }
    return out;
}

// UTF-16 of UTF-8 that is known to be well formed (the reader takes no other): no checks,
// and runs of ASCII widened eight bytes at a time.
QString wellFormedUtf8ToQString(const char* text, std::size_t size)
{
    if (size == 0)
        return QString(qsizetype(0), Qt::Uninitialized);
    QString out(qsizetype(size), Qt::Uninitialized); // no more units than bytes
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + size;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
#if defined(__SSE2__)
                const __m128i bytes = _mm_cvtsi64_si128(qint64(word));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
                for (int i = 0; i < 8; ++i)
                    o[i] = char16_t(p[i]);
#endif
                o += 8;
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = char16_t(c);
            p += 1;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t u = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    out.truncate(qsizetype(o - reinterpret_cast<char16_t*>(out.data())));
    return out;
}

[[noreturn]] void wrongKind(const char* wanted)
{
    throw std::domain_error(std::string("type must be ") + wanted);
}

} // namespace

const char* FlatValue::type_name() const
{
    switch (m_kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    case Kind::Integer: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    }
    return "null";
}

template <>
bool FlatValue::get<bool>() const
{
    if (m_kind != Kind::Boolean)
        wrongKind("boolean");
    return m_int != 0;
}

template <>
qint64 FlatValue::get<qint64>() const
{
    if (m_kind != Kind::Integer)
        wrongKind("number");
    return m_int;
}

template <>
quint64 FlatValue::get<quint64>() const
{
    if (m_kind != Kind::Integer)
        wrongKind("number");
    return quint64(m_int);
}

template <>
double FlatValue::get<double>() const
{
    if (m_kind != Kind::Integer)
        wrongKind("number");
    return double(m_int);
}

FlatValue::const_iterator FlatValue::begin() const
{
    const FlatValue* last = this + m_span;
    if (m_count == 0)
        return const_iterator(last, last);
    return const_iterator(m_kind == Kind::Object ? this + 2 : this + 1, last);
}

QString FlatValue::toQString() const
{
    if (m_kind != Kind::String)
        wrongKind("string");
    const std::string_view r = raw();
    if (!m_escaped)
        return wellFormedUtf8ToQString(r.data(), r.size());
    const std::string s = unescaped(r); // the escapes stand for ASCII: still well formed
    return wellFormedUtf8ToQString(s.data(), s.size());
}

std::string FlatValue::toStdString() const
{
    if (m_kind != Kind::String)
        wrongKind("string");
    return m_escaped ? unescaped(raw()) : std::string(raw());
}

bool FlatValue::stringContains(std::string_view needle) const
{
    if (m_kind != Kind::String)
        return false;
    if (!m_escaped)
        return raw().find(needle) != std::string_view::npos;
    return unescaped(raw()).find(needle) != std::string::npos;
}

ordered_json FlatValue::toOrdered() const
{
    return parseJsonText(m_text, qsizetype(m_length)).value;
}

const FlatValue& FlatValue::emptyObject()
{
    static const FlatValue empty = [] {
        FlatValue v;
        v.m_text = "{}";
        v.m_length = 2;
        v.m_kind = Kind::Object;
        return v;
    }();
    return empty;
}

bool FlatJson::parseObject(QByteArrayView text)
{
    m_used = 0;
    m_text = {};
    if (text.isEmpty() || text.front() != '{' || text.size() > kJsonMaxNetworkBytes)
        return false;
    const char* p = text.data();
    if (!readValue(p, p + text.size(), 0) || p != text.data() + text.size()) {
        m_used = 0;
        return false;
    }
    m_text = text;
    return true;
}

std::size_t FlatJson::newValue()
{
    // The table only grows: its values are overwritten from one text to the next (every
    // field of a value is written when it is read).
    if (m_used == m_values.size())
        m_values.resize(m_values.size() * 2 + 32);
    return m_used++;
}

bool FlatJson::readString(const char*& p, const char* end, bool isKey)
{
    const char* const start = p++;
    bool escaped = false;
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes a step: a quote, a backslash, a control byte or a byte of a longer
        // sequence (below 0x20 as a signed byte) ends the run.
        while (end - p >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')),
                                                           _mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))),
                                              _mm_cmplt_epi8(b, _mm_set1_epi8(0x20)));
            const unsigned mask = unsigned(_mm_movemask_epi8(stop));
            if (mask != 0) {
                p += std::countr_zero(mask);
                break;
            }
            p += 16;
        }
#endif
        while (p < end && kPlainByte[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            return false;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            break;
        if (c < 0x20)
            return false;
        if (c == '\\') {
            if (end - p < 2)
                return false;
            switch (p[1]) {
            case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': break;
            default: return false; // "\u" and "\/" are written otherwise
            }
            p += 2;
            escaped = true;
            continue;
        }
        // A run of longer sequences (text in most scripts).
        do {
            const std::size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                     reinterpret_cast<const unsigned char*>(end));
            if (n == 0)
                return false;
            p += n;
        } while (p < end && static_cast<unsigned char>(*p) >= 0x80);
    }
    ++p;
    FlatValue& v = m_values[newValue()];
    v.m_text = start;
    v.m_int = 0;
    v.m_length = std::uint32_t(p - start);
    v.m_span = 1;
    v.m_count = 0;
    v.m_kind = FlatValue::Kind::String;
    v.m_escaped = escaped;
    v.m_isKey = isKey;
    return true;
}

bool FlatJson::readKey(const char*& p, const char* end, std::size_t objectAt, std::uint32_t count,
                       std::uint64_t& lengths)
{
    if (p == end || *p != '"' || count == kMaxMembers)
        return false;
    const std::size_t keyAt = m_used;
    if (!readString(p, end, true))
        return false;
    // A repeated key would keep one member: not the text's own dump. Only a key whose length
    // an earlier key has can repeat one.
    const std::string_view key(m_values[keyAt].m_text, m_values[keyAt].m_length);
    const std::uint64_t bit = std::uint64_t(1) << ((key.size() - 2) & 63);
    if ((lengths & bit) != 0) {
        for (std::size_t k = objectAt + 1; k < keyAt; k += 1 + m_values[k + 1].m_span)
            if (std::string_view(m_values[k].m_text, m_values[k].m_length) == key)
                return false;
    }
    lengths |= bit;
    if (p == end || *p != ':')
        return false;
    ++p;
    return true;
}

bool FlatJson::readValue(const char*& p, const char* end, int depth)
{
    if (p == end)
        return false;
    if (*p == '"')
        return readString(p, end, false);
    const std::size_t at = newValue();
    const char* const start = p;
    FlatValue::Kind kind;
    qint64 number = 0;
    std::uint32_t count = 0;
    std::uint64_t lengths = 0; // of an object's keys, as FlatValue::member reads them
    switch (*p) {
    case '{':
    case '[': {
        if (depth >= kMaxDepth)
            return false;
        const bool object = *p == '{';
        const char close = object ? '}' : ']';
        kind = object ? FlatValue::Kind::Object : FlatValue::Kind::Array;
        ++p;
        if (p < end && *p == close) {
            ++p;
            break;
        }
        for (;;) {
            if (object && !readKey(p, end, at, count, lengths))
                return false;
            // Most members are strings: read here, without a call.
            if (p < end && *p == '"' ? !readString(p, end, false) : !readValue(p, end, depth + 1))
                return false;
            ++count;
            if (p == end)
                return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != close)
                return false;
            ++p;
            break;
        }
        break;
    }
    case 't':
        if (!readLiteral(p, end, "true"))
            return false;
        kind = FlatValue::Kind::Boolean;
        number = 1;
        break;
    case 'f':
        if (!readLiteral(p, end, "false"))
            return false;
        kind = FlatValue::Kind::Boolean;
        break;
    case 'n':
        if (!readLiteral(p, end, "null"))
            return false;
        kind = FlatValue::Kind::Null;
        break;
    default: {
        // An integer as dumpJson writes it: no "-0", no leading zero, no fraction or
        // exponent (a real's written form may differ), at most 18 digits.
        const bool negative = *p == '-';
        if (negative)
            ++p;
        const char* const digits = p;
        // Unsigned, so that a run of digits too long to take wraps instead of overflowing
        // before it is refused below; 18 digits fit.
        std::uint64_t magnitude = 0;
        while (p < end && isDigit(*p))
            magnitude = magnitude * 10 + std::uint64_t(*p++ - '0');
        const std::ptrdiff_t n = p - digits;
        if (n == 0 || n > 18 || (*digits == '0' && (n > 1 || negative)))
            return false;
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        kind = FlatValue::Kind::Integer;
        number = negative ? -qint64(magnitude) : qint64(magnitude);
        break;
    }
    }
    FlatValue& v = m_values[at];
    v.m_text = start;
    v.m_length = std::uint32_t(p - start);
    v.m_kind = kind;
    v.m_int = kind == FlatValue::Kind::Object ? qint64(lengths) : number;
    v.m_count = count;
    v.m_span = std::uint32_t(m_used - at);
    v.m_escaped = false;
    v.m_isKey = false;
    return true;
}

} // namespace corekit
