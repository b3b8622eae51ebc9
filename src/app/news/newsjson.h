#pragma once

#include "corekit/json.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace app {

// A feed value of the wrong type: the whole item is refused.
class NewsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace newsjson {

// The value's text form: a text as is, a number or boolean as written, null as empty.
[[nodiscard]] QString textForm(const ordered_json& v);
// The member, or nullptr when absent.
[[nodiscard]] const ordered_json* member(const ordered_json& obj, const char* key);
[[nodiscard]] inline bool isNull(const ordered_json* v) { return v == nullptr || v->is_null(); }
// Text or null; any other type is a format error naming the key.
[[nodiscard]] std::optional<QString> strictText(const ordered_json& obj, const char* key);
// An integer; absent/null gives the default; any other type is a format error.
[[nodiscard]] qint64 strictInt(const ordered_json& obj, const char* key, qint64 def);
// An integer, another number cut toward zero, anything else none.
[[nodiscard]] std::optional<qint64> lenientInt(const ordered_json* v);

} // namespace newsjson
} // namespace app
