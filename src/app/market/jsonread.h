#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Strict field readers for the market's reference records. Unlike corekit's jsonString and
// friends, which keep a default on a mistyped value, these throw RecordError: the symbol
// list and the remote configuration fail as a whole on a value of the wrong kind, and the
// callers decide where that failure stops.
namespace app::jsonread {

class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const char* key, const char* expected)
{
    throw RecordError(std::string("\"") + key + "\": expected " + expected);
}

[[nodiscard]] inline bool present(const ordered_json& j, const char* key) { return j.is_object() && j.contains(key); }

// Null when absent.
[[nodiscard]] inline const ordered_json& at(const ordered_json& j, const char* key)
{
    static const ordered_json kNull;
    if (!j.is_object())
        return kNull;
    auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

[[nodiscard]] inline QString textOf(const ordered_json& v) { return corekit::fromStd(v.get<std::string>()); }

// Text or none: absent or null gives none, another kind throws.
[[nodiscard]] inline std::optional<QString> optText(const ordered_json& j, const char* key)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        fail(key, "text");
    return textOf(v);
}

// Text; absent or null gives "", another kind throws.
[[nodiscard]] inline QString text(const ordered_json& j, const char* key) { return optText(j, key).value_or(QString()); }

// A number truncated toward zero, or none; another kind throws.
[[nodiscard]] inline std::optional<qint64> optInt(const ordered_json& j, const char* key)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number())
        fail(key, "a number");
    return corekit::jsonInt(j, key);
}

// An array of texts; absent or null gives none; anything else, or an element that is not
// text, throws.
[[nodiscard]] inline std::optional<QStringList> optTextList(const ordered_json& j, const char* key)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_array())
        fail(key, "an array of texts");
    QStringList out;
    out.reserve(qsizetype(v.size()));
    for (const ordered_json& e : v) {
        if (!e.is_string())
            fail(key, "an array of texts");
        out << textOf(e);
    }
    return out;
}

// The same when the key is present: then null throws as any other non-array does.
[[nodiscard]] inline QStringList presentTextList(const ordered_json& j, const char* key)
{
    if (!at(j, key).is_array())
        fail(key, "an array of texts");
    return *optTextList(j, key);
}

// An array whose every element is an object read with read(); absent or null gives none.
template <class T, class Read>
[[nodiscard]] std::optional<QList<T>> optObjectList(const ordered_json& j, const char* key, Read read)
{
    const ordered_json& v = at(j, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_array())
        fail(key, "an array of objects");
    QList<T> out;
    out.reserve(qsizetype(v.size()));
    for (const ordered_json& e : v) {
        if (!e.is_object())
            fail(key, "an array of objects");
        out.push_back(read(e));
    }
    return out;
}

// The value as an object, or throws.
inline const ordered_json& object(const ordered_json& v, const char* key)
{
    if (!v.is_object())
        fail(key, "an object");
    return v;
}

// Writers: none becomes null.
[[nodiscard]] inline ordered_json jsonOf(const std::optional<QString>& v)
{
    return v ? ordered_json(corekit::toStd(*v)) : ordered_json();
}
[[nodiscard]] inline ordered_json jsonOf(const QString& v) { return corekit::toStd(v); }
[[nodiscard]] inline ordered_json jsonOf(const QStringList& v)
{
    ordered_json a = ordered_json::array();
    for (const QString& s : v)
        a.push_back(corekit::toStd(s));
    return a;
}
[[nodiscard]] inline ordered_json jsonOf(const std::optional<QStringList>& v) { return v ? jsonOf(*v) : ordered_json(); }
[[nodiscard]] inline ordered_json jsonOf(const std::optional<qint64>& v) { return v ? ordered_json(*v) : ordered_json(); }
template <class T>
[[nodiscard]] ordered_json jsonOfRecords(const QList<T>& list)
{
    ordered_json a = ordered_json::array();
    for (const T& r : list)
        a.push_back(r.toJson());
    return a;
}
template <class T>
[[nodiscard]] ordered_json jsonOfRecords(const std::optional<QList<T>>& list)
{
    return list ? jsonOfRecords(*list) : ordered_json();
}
template <class T>
[[nodiscard]] ordered_json jsonOfRecord(const std::optional<T>& r)
{
    return r ? r->toJson() : ordered_json();
}

} // namespace app::jsonread
