/*
 * Turns texts, numbers, text lists and nested records into JSON values, so that a record's toJson
 * can be put together from one call per field. The optional list overloads unwrap their value and
 * hand it on to the plain ones, and nested records are written through their own toJson.
 */
#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The writers the market's reference records share (their readers are corekit's
// jsonfields): a value that is none becomes null.
namespace app::jsonwrite {

[[nodiscard]] inline ordered_json jsonOf(const std::optional<QString>& v)
{
    return v ? ordered_json(corekit::toStd(*v)) : ordered_json();
}
[[nodiscard]] inline ordered_json jsonOf(const QString& v) { return corekit::toStd(v); }
[[nodiscard]] inline ordered_json jsonOf(const QStringList& v)
{
    // Starting from array() makes an empty list come out as [], where a default ordered_json would
    // be null.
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
    // None gives null but an empty list gives [], so a reader can tell the two apart.
    return list ? jsonOfRecords(*list) : ordered_json();
}
template <class T>
[[nodiscard]] ordered_json jsonOfRecord(const std::optional<T>& r)
{
    return r ? r->toJson() : ordered_json();
}

} // namespace app::jsonwrite
