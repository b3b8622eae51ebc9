#pragma once

#include "corekit/json.h"
#include "corekit/jsonfields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The market's reference records (the symbol list, the remote configuration, the chart
// preferences) read strictly: a value of the wrong kind throws corekit::jsonfield::FieldError
// and the record fails as a whole; the callers decide where that failure stops. The rules are
// corekit's (jsonfields.h); this adds the shapes these records share and their writers.
namespace app::jsonread {

using corekit::jsonfield::FieldError;
using corekit::jsonfield::FormatError;

[[noreturn]] inline void fail(const char* key, const char* expected, const ordered_json& found = {})
{
    throw FieldError(key, expected, found, FieldError::Problem::WrongKind);
}

[[nodiscard]] inline bool present(const ordered_json& j, const char* key) { return corekit::jsonfield::member(j, key) != nullptr; }

// Null when absent.
[[nodiscard]] inline const ordered_json& at(const ordered_json& j, const char* key)
{
    static const ordered_json kNull;
    const ordered_json* v = corekit::jsonfield::member(j, key);
    return v ? *v : kNull;
}

[[nodiscard]] inline QString textOf(const ordered_json& v) { return corekit::jsonfield::stringValue(v); }

// Text or none: absent or null gives none, another kind throws.
[[nodiscard]] inline std::optional<QString> optText(const ordered_json& j, const char* key)
{
    return corekit::jsonfield::strictText(j, key);
}

// Text; absent or null gives "", another kind throws.
[[nodiscard]] inline QString text(const ordered_json& j, const char* key) { return optText(j, key).value_or(QString()); }

// A number truncated toward zero, or none; another kind throws.
[[nodiscard]] inline std::optional<qint64> optInt(const ordered_json& j, const char* key)
{
    return corekit::jsonfield::truncatedInt(j, key);
}

// An array of texts; absent or null gives none; anything else, or an element that is not
// text, throws.
[[nodiscard]] inline std::optional<QStringList> optTextList(const ordered_json& j, const char* key)
{
    return corekit::jsonfield::strictTextList(j, key);
}

// The same when the key is present: then null throws as any other non-array does.
[[nodiscard]] inline QStringList presentTextList(const ordered_json& j, const char* key)
{
    if (!at(j, key).is_array())
        fail(key, "an array of texts", at(j, key));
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
        fail(key, "an array of objects", v);
    QList<T> out;
    out.reserve(qsizetype(v.size()));
    for (const ordered_json& e : v) {
        if (!e.is_object())
            fail(key, "an array of objects", e);
        out.push_back(read(e));
    }
    return out;
}

// The value as an object, or throws.
inline const ordered_json& object(const ordered_json& v, const char* key)
{
    if (!v.is_object())
        fail(key, "an object", v);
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
