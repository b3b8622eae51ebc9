#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace corekit {

// Request headers in insertion order; names compare case-insensitively and keep the
// case they were first given in, because some services read them case-sensitively.
class HeaderMap {
public:
    HeaderMap() = default;
    HeaderMap(std::initializer_list<std::pair<QString, QString>> entries);

    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    [[nodiscard]] QString value(const QString& name) const;
    [[nodiscard]] bool contains(const QString& name) const;
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] int size() const { return int(m_entries.size()); }
    [[nodiscard]] const std::vector<std::pair<QString, QString>>& entries() const { return m_entries; }
    // Adds every header of other, replacing same-named ones.
    void merge(const HeaderMap& other);

    // "{name: value, ...}" for logs; the values of credentials are left out, the names stay.
    [[nodiscard]] QString toLogText() const;
    [[nodiscard]] static bool isSecretHeader(const QString& name);

    bool operator==(const HeaderMap&) const = default;

private:
    std::vector<std::pair<QString, QString>> m_entries;
};

} // namespace corekit
