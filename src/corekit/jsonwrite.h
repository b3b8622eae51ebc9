#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>

// The writers records share (their readers are corekit's jsonfields). jsonOf of a value that
// is none is null; putWhenSet leaves a value that is none out, so a field read back absent
// is written back absent.
namespace corekit::jsonwrite {

template <class T>
concept Record = requires(const T& r) { r.toJson(); };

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

template <std::integral I>
[[nodiscard]] ordered_json jsonOf(I v) { return v; }
template <Record T>
[[nodiscard]] ordered_json jsonOf(const T& r) { return r.toJson(); }
template <Record T>
[[nodiscard]] ordered_json jsonOf(const QList<T>& list) { return jsonOfRecords(list); }

// j[key] = the value, only when it is set.
template <class T>
void putWhenSet(ordered_json& j, const char* key, const std::optional<T>& v)
{
    if (v)
        j[key] = jsonOf(*v);
}

} // namespace corekit::jsonwrite
