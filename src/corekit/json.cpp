/*
 * Parses JSON text into an ordered_json value under size and depth limits, reporting failure in
 * the result instead of throwing. parseJsonText() checks the size first, then feeds the parser's
 * events through DepthLimitedSax, which counts open objects and arrays before passing them to the
 * library's builder. The outcome is then sorted into too deep, bad syntax or success, in that
 * order.
 */
#include "corekit/json.h"

namespace corekit {
namespace {

// The library's own DOM builder, with a nesting count in front of it. The parser itself
// keeps its state on the heap; the depth matters to everything that walks the value later.
class DepthLimitedSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<ordered_json>;
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    // The false turns off the builder's exceptions for syntax errors, so these come back as a
    // failed parse.
    DepthLimitedSax(ordered_json& root, int maxDepth) : m_dom(root, false), m_maxDepth(maxDepth) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return m_dom.number_float(v, s); }
    bool string(string_t& v) { return m_dom.string(v); }
    bool binary(binary_t& v) { return m_dom.binary(v); }
    bool key(string_t& v) { return m_dom.key(v); }
    // A false from enter() skips the builder and makes the parser stop at once.
    bool start_object(std::size_t n) { return enter() && m_dom.start_object(n); }
    bool end_object() { --m_depth; return m_dom.end_object(); }
    bool start_array(std::size_t n) { return enter() && m_dom.start_array(n); }
    bool end_array() { --m_depth; return m_dom.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e)
    {
        // Kept here because the parse itself returns just a bool.
        m_syntaxError = e.what();
        return m_dom.parse_error(position, token, e);
    }

    [[nodiscard]] bool tooDeep() const { return m_tooDeep; }
    [[nodiscard]] const std::string& syntaxError() const { return m_syntaxError; }

private:
    bool enter()
    {
        // With a limit of 2, "[[1]]" passes and the third bracket of "[[[1]]]" is refused.
        if (++m_depth <= m_maxDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    Dom m_dom;
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
    std::string m_syntaxError;
};

} // namespace

JsonParseResult parseJsonText(const char* data, qsizetype size, const JsonLimits& limits)
{
    JsonParseResult r;
    // A text of exactly maxBytes is still accepted.
    if (limits.maxBytes > 0 && size > limits.maxBytes) {
        r.error = JsonParseError::TooLarge;
        r.errorText = QStringLiteral("JSON too large: %1 bytes, at most %2").arg(size).arg(limits.maxBytes);
        return r;
    }
    // Built apart from r, so a failed parse leaves r.value discarded, not half filled.
    ordered_json value;
    DepthLimitedSax sax(value, limits.maxDepth);
    bool ok = false;
    try {
        ok = ordered_json::sax_parse(data, data + size, &sax);
    } catch (const std::exception& e) { // the DOM builder's own errors (none are expected)
        r.error = JsonParseError::Syntax;
        r.errorText = QString::fromUtf8(e.what());
        return r;
    }
    // Tested before ok, which is false here too: stopping for depth records no syntax error and
    // would read as plain "invalid JSON".
    if (sax.tooDeep()) {
        r.error = JsonParseError::TooDeep;
        r.errorText = QStringLiteral("JSON nested deeper than %1 levels").arg(limits.maxDepth);
        return r;
    }
    if (!ok || value.is_discarded()) {
        r.error = JsonParseError::Syntax;
        r.errorText = sax.syntaxError().empty() ? QStringLiteral("invalid JSON") : QString::fromStdString(sax.syntaxError());
        return r;
    }
    r.value = std::move(value);
    return r;
}

} // namespace corekit
