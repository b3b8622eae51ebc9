#include "corekit/jsontext.h"

#include "corekit/utf8scan.h"

namespace corekit {
namespace {

// Members of every object in the value, nested ones included.
qsizetype memberCount(const ordered_json& v)
{
    qsizetype n = 0;
    if (v.is_object()) {
        n += qsizetype(v.size());
        for (const auto& [key, value] : v.items())
            n += memberCount(value);
    } else if (v.is_array()) {
        for (const ordered_json& e : v)
            n += memberCount(e);
    }
    return n;
}

} // namespace

bool isDumpOf(QByteArrayView text, const ordered_json& parsed)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    qsizetype colons = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // A string: dumpJson writes other characters as they are, and escapes only these.
            for (++p;; ++p) {
                if (p == end)
                    return false;
                const char s = *p;
                if (s == '"')
                    break;
                if (s == '\\') {
                    if (++p == end)
                        return false;
                    switch (*p) {
                    case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': continue;
                    default: return false; // "\u...." and "\/" are written otherwise
                    }
                }
                if (static_cast<unsigned char>(s) < 0x20)
                    return false;
            }
            ++p;
            continue;
        }
        if (c == '-' || isDigit(c)) {
            if (c == '-')
                ++p;
            const char* const digits = p;
            while (p < end && isDigit(*p))
                ++p;
            const qsizetype count = p - digits;
            if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || c == '-')))
                return false; // no digits, too long for every integer kind, "-0" or a leading zero
            if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
                return false; // a real: its written form may differ
            continue;
        }
        switch (c) {
        case '{': case '}': case '[': case ']': case ',':
            ++p;
            continue;
        case ':':
            ++colons;
            ++p;
            continue;
        case 't':
            if (end - p >= 4 && QByteArrayView(p, 4) == "true") { p += 4; continue; }
            return false;
        case 'f':
            if (end - p >= 5 && QByteArrayView(p, 5) == "false") { p += 5; continue; }
            return false;
        case 'n':
            if (end - p >= 4 && QByteArrayView(p, 4) == "null") { p += 4; continue; }
            return false;
        default:
            return false; // white space, a byte-order mark, anything else
        }
    }
    // A repeated key keeps one member: fewer members than written pairs.
    return colons == memberCount(parsed);
}

} // namespace corekit
