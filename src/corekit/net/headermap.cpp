/*
 * Keeps headers in a vector of name and value pairs, which every lookup scans from the front.
 * set() holds the rule that a name occurs once; the constructor and merge() go through it, so
 * later entries win.
 */
#include "corekit/net/headermap.h"

namespace corekit {

HeaderMap::HeaderMap(std::initializer_list<std::pair<QString, QString>> entries)
{
    for (const auto& [k, v] : entries)
        set(k, v);
}

void HeaderMap::set(const QString& name, const QString& value)
{
    for (auto& e : m_entries) {
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes, so the entry keeps its place and first spelling:
            // set("Accept", "a") then set("accept", "b") leaves "Accept: b".
            e.second = value;
            return;
        }
    }
    m_entries.emplace_back(name, value);
}

void HeaderMap::remove(const QString& name)
{
    std::erase_if(m_entries, [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString HeaderMap::value(const QString& name) const
{
    for (const auto& e : m_entries)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0)
            return e.second;
    // Absent headers give a null string; contains() tells them from headers with an empty value.
    return {};
}

bool HeaderMap::contains(const QString& name) const
{
    for (const auto& e : m_entries)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void HeaderMap::merge(const HeaderMap& other)
{
    for (const auto& [k, v] : other.m_entries)
        set(k, v);
}

bool HeaderMap::isSecretHeader(const QString& name)
{
    return name.compare(QLatin1String("x-token"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("x-app-id"), Qt::CaseInsensitive) == 0;
}

QString HeaderMap::toLogText() const
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto& [k, v] : m_entries) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        // A secret entry still shows that it was set, as "x-token: " with nothing after it.
        out += k + QStringLiteral(": ") + (isSecretHeader(k) ? QString() : v);
    }
    return out + QLatin1Char('}');
}

} // namespace corekit
