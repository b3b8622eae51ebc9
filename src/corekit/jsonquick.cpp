/*
 * Parses JSON text by recursive descent, with one cursor that moves through the bytes as the value
 * is built. parseJsonTextQuick screens the input, runs a reader over it and returns the value when
 * the whole text was taken; otherwise it hands the same bytes to parseJsonText from the start. So
 * a read method may fail with the cursor anywhere and its output half filled, as nothing of a
 * failed pass is used. The members of open objects share one per-thread vector used as a stack,
 * which readObject cuts back to the size it found.
 */
#include "corekit/jsonquick.h"

#include "corekit/utf8scan.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace corekit {
namespace {

// One pass over the text, building the value as it goes. It takes on what the general parser
// accepts and would build the same way; on anything else (an error, a byte-order mark, an
// integer past 18 digits, nesting past the limit) it gives up and the general parser decides,
// so errors and their texts come from one place only.
class QuickReader {
public:
    QuickReader(const char* begin, const char* end, int maxDepth) : m_p(begin), m_end(end), m_maxDepth(maxDepth) {}

    // Succeeds only when one value and the white space around it use up the text, so "1 2" fails
    // at the 2.
    bool readDocument(ordered_json& out)
    {
        skipSpace();
        if (!readValue(out, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Checks only the word itself: in "truex" it accepts the first four bytes, and the x then
    // fails in the caller, which wants a comma, a closing bracket or the end.
    bool literal(const char* word, size_t len)
    {
        if (size_t(m_end - m_p) < len || std::memcmp(m_p, word, len) != 0)
            return false;
        m_p += len;
        return true;
    }

    // depth counts the containers already open, so a scalar needs no check. With a maxDepth of 2,
    // [[1]] is read at depths 1 and 2, while a third bracket reaches depth 3 and fails.
    bool readValue(ordered_json& out, int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{': return readObject(out, depth + 1);
        case '[': return readArray(out, depth + 1);
        case '"': {
            std::string s;
            if (!readString(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't': if (!literal("true", 4)) return false; out = true; return true;
        case 'f': if (!literal("false", 5)) return false; out = false; return true;
        case 'n': if (!literal("null", 4)) return false; out = nullptr; return true;
        default: return readNumber(out);
        }
    }

    // The members are gathered first and the object is built at its size: growing the
    // object's own vector would copy every member (its keys are const, so they cannot move).
    bool readObject(ordered_json& out, int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_p; // '{'
        skipSpace();
        // Nested objects push onto this same vector and may make it reallocate, so members are
        // reached by index from base and no pointer to one is kept across readValue.
        std::vector<Member>& members = m_members;
        const size_t base = members.size();
        const auto ok = [&] {
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            for (;;) {
                if (m_p == m_end || *m_p != '"')
                    return false;
                std::string key;
                if (!readString(key))
                    return false;
                skipSpace();
                if (m_p == m_end || *m_p != ':')
                    return false;
                ++m_p;
                skipSpace();
                // Read into a local, since a nested object uses the vector above the members
                // gathered here; it has cut the vector back by the time this pair is added.
                ordered_json value;
                if (!readValue(value, depth))
                    return false;
                // A repeated key keeps its first place and takes the last value, as the
                // general parser's object insert does.
                bool repeated = false;
                // The search starts at base, leaving out the members of enclosing objects. For
                // {"a":1,"b":2,"a":3} the third pair overwrites the first, and the result is a:3,
                // b:2.
                for (size_t i = base; i < members.size(); ++i)
                    if (members[i].first == key) {
                        members[i].second = std::move(value);
                        repeated = true;
                        break;
                    }
                if (!repeated)
                    members.emplace_back(std::move(key), std::move(value));
                skipSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    skipSpace();
                    continue;
                }
                if (*m_p != '}')
                    return false;
                ++m_p;
                return true;
            }
        }();
        if (ok) {
            out = ordered_json::value_t::object;
            ordered_json::object_t& obj = *out.get_ptr<ordered_json::object_t*>();
            obj.reserve(members.size() - base);
            for (size_t i = base; i < members.size(); ++i)
                obj.emplace_back(std::move(members[i].first), std::move(members[i].second));
        }
        // Drops this object's entries on success and failure alike, so the enclosing object finds
        // its own members last in the vector.
        members.resize(base);
        return ok;
    }

    bool readArray(ordered_json& out, int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_p; // '['
        out = ordered_json::value_t::array;
        ordered_json::array_t& arr = *out.get_ptr<ordered_json::array_t*>();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            // The element is read in place: arr does not grow until it is complete, so the
            // reference from emplace_back stays valid. For "[1,]" the bracket after the comma
            // reaches readNumber and fails.
            if (!readValue(arr.emplace_back(), depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                skipSpace();
                continue;
            }
            if (*m_p != ']')
                return false;
            ++m_p;
            return true;
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Takes exactly four digits, the most significant first: "20AC" gives 0x20AC. The cursor moves
    // only when all four are valid.
    bool readHex4(unsigned& out)
    {
        if (m_end - m_p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(m_p[i]);
            if (h < 0)
                return false;
            v = (v << 4) | unsigned(h);
        }
        m_p += 4;
        out = v;
        return true;
    }

    // cp must be at most 0x10FFFF and no surrogate, which readEscape ensures. 0x20AC takes the
    // three-byte branch and becomes E2 82 AC.
    static void appendUtf8(std::string& s, unsigned cp)
    {
        if (cp < 0x80) {
            s.push_back(char(cp));
        } else if (cp < 0x800) {
            s.push_back(char(0xC0 | (cp >> 6)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(char(0xE0 | (cp >> 12)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (cp >> 18)));
            s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // At the opening quote; leaves m_p after the closing one.
    bool readString(std::string& out)
    {
        ++m_p;
        const char* run = m_p; // start of the bytes not yet copied into out
        for (;;) {
            if (m_p == m_end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                out.append(run, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c < 0x80) {
                if (c != '\\') {
                    ++m_p;
                    continue;
                }
                // Copies the plain bytes before the backslash. readEscape then appends the decoded
                // character, and the run restarts after the escape so that its raw bytes are not
                // copied.
                out.append(run, m_p);
                if (!readEscape(out))
                    return false;
                run = m_p;
                continue;
            }
            // A length of 0 makes the read fail; otherwise the sequence is stepped over whole and
            // stays in the run.
            const size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(m_p), reinterpret_cast<const unsigned char*>(m_end));
            if (n == 0)
                return false;
            m_p += n;
        }
    }

    // At the backslash.
    bool readEscape(std::string& out)
    {
        if (m_end - m_p < 2)
            return false;
        const char e = m_p[1];
        m_p += 2;
        switch (e) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
        }
        unsigned cp = 0;
        if (!readHex4(cp))
            return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false; // a low surrogate without its high one
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            m_p += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kinds as the general parser gives them:
    // a negative integer signed, another unsigned, anything with a fraction or exponent real.
    bool readNumber(ordered_json& out)
    {
        const char* const start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        const char* const digits = m_p;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        const char* const intEnd = m_p;
        bool real = false;
        if (m_p < m_end && *m_p == '.') {
            real = true;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            real = true;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && isDigit(*m_p))
            return false; // "01": the general parser refuses it
        if (!real) {
            // Eighteen nines are below 2^63, so with up to 18 digits neither the sum nor its
            // negation can overflow.
            if (intEnd - digits > 18)
                return false; // may overflow: the general parser decides its kind
            quint64 v = 0;
            for (const char* d = digits; d < intEnd; ++d)
                v = v * 10 + quint64(*d - '0');
            // The sign picks the kind, not the value: "-0" becomes a signed 0 and "0" an unsigned
            // one.
            if (negative)
                out = -qint64(v);
            else
                out = v;
            return true;
        }
        // The general parser reads reals with strtod in the current locale.
        const char* point = std::localeconv()->decimal_point;
        // strtod expects the locale's decimal point; where that is a comma it would stop at the
        // dot of "1.5".
        if (point[0] != '.' || point[1] != '\0')
            return false;
        // strtod needs a terminating null, which the text need not have after a number, hence the
        // copy. A number of 64 characters or more leaves no room for it and fails.
        char buf[64];
        const size_t len = size_t(m_p - start);
        if (len >= sizeof buf)
            return false;
        std::memcpy(buf, start, len);
        buf[len] = '\0';
        char* endPtr = nullptr;
        const double d = std::strtod(buf, &endPtr);
        // An overflow such as 1e999 comes back as infinity and fails here.
        if (endPtr != buf + len || !std::isfinite(d))
            return false;
        out = d;
        return true;
    }

    using Member = std::pair<std::string, ordered_json>;

    const char* m_p;
    const char* const m_end;
    const int m_maxDepth;
    // Bound to the vector of the thread that makes the reader, so a reader belongs on that thread
    // and not alongside another live one there.
    std::vector<Member>& m_members = scratch();

    // Shared by the objects being read, innermost last; kept between reads so a frame costs
    // no allocation for it.
    static std::vector<Member>& scratch()
    {
        thread_local std::vector<Member> members;
        return members;
    }

public:
    ~QuickReader()
    {
        // An exception leaves readObject before its resize, so entries may remain. clear drops
        // them and keeps the capacity for the next read, while swapping with an empty vector gives
        // the memory back.
        m_members.clear();
        if (m_members.capacity() > 4096) // after an unusually wide document
            std::vector<Member>().swap(m_members);
    }
};

} // namespace

JsonParseResult parseJsonTextQuick(const char* data, qsizetype size, const JsonLimits& limits)
{
    // A maxBytes of 0 or less means no limit here. Oversized and empty inputs skip the quick pass,
    // as does a first byte of 0xEF, with which a UTF-8 byte-order mark starts.
    if ((limits.maxBytes <= 0 || size <= limits.maxBytes) && size > 0 && static_cast<unsigned char>(data[0]) != 0xEF) {
        JsonParseResult r;
        // The reader ends with this block, so its vector is emptied before parseJsonText runs.
        QuickReader reader(data, data + size, limits.maxDepth);
        ordered_json value;
        bool ok = false;
        try {
            ok = reader.readDocument(value);
        } catch (const std::exception&) { // out of memory: the general parser reports it
        }
        if (ok) {
            r.value = std::move(value);
            return r;
        }
    }
    return parseJsonText(data, size, limits);
}

} // namespace corekit
