#pragma once

#include "app/market/quotemo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>

namespace app {

// The latest quote of every symbol seen on the socket, so a list or chart head that opens
// paints real prices at once. Bounded: 500 symbols, the least recently stored or read goes.
class QuoteCacheManager {
public:
    static constexpr int kCapacity = 500;
    static QuoteCacheManager& instance();
    explicit QuoteCacheManager(int capacity = kCapacity) : m_capacity(capacity) {}

    // An empty code is ignored; storing makes the code the most recent.
    void updateCache(const QString& fullCode, const QuoteMo& quote);
    // Reading makes the code the most recent.
    [[nodiscard]] std::optional<QuoteMo> getCache(const QString& fullCode);
    // The cached ones among the codes; recency is left as it is.
    [[nodiscard]] QHash<QString, QuoteMo> getBatchCache(const QStringList& fullCodes) const;
    [[nodiscard]] int size() const { return int(m_index.size()); }
    // Least recent first (tests).
    [[nodiscard]] QStringList codes() const;
    // Every symbol goes (tests).
    void clear()
    {
        m_index.clear();
        m_order.clear();
    }

private:
    using Entry = std::pair<QString, QuoteMo>;
    void touch(std::list<Entry>::iterator it);

    int m_capacity;
    std::list<Entry> m_order; // front: least recent
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace app
