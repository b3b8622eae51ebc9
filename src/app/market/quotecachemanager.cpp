/*
 * Keeps quotes in a list ordered by last use, with a hash from code to list node for direct
 * lookup. Storing or reading a single quote moves its node to the back, so the front is the one to
 * evict.
 */
#include "app/market/quotecachemanager.h"

namespace app {

QuoteCacheManager& QuoteCacheManager::instance()
{
    static QuoteCacheManager s;
    return s;
}

// splice relinks the node without copying it, so the iterator held in m_index stays valid.
void QuoteCacheManager::touch(std::list<Entry>::iterator it) { m_order.splice(m_order.end(), m_order, it); }

void QuoteCacheManager::updateCache(const QString& fullCode, const QuoteMo& quote)
{
    if (fullCode.isEmpty())
        return;
    if (auto found = m_index.find(fullCode); found != m_index.end()) {
        found.value()->second = quote;
        touch(found.value());
        return;
    }
    // The index entry goes first because its key is read from the front node, which pop_front
    // destroys. The empty check covers a capacity of 0, when the first insert has nothing to
    // evict.
    if (int(m_index.size()) >= m_capacity && !m_order.empty()) {
        m_index.remove(m_order.front().first);
        m_order.pop_front();
    }
    m_order.emplace_back(fullCode, quote);
    m_index.insert(fullCode, std::prev(m_order.end()));
}

std::optional<QuoteMo> QuoteCacheManager::getCache(const QString& fullCode)
{
    auto found = m_index.find(fullCode);
    if (fullCode.isEmpty() || found == m_index.end())
        return std::nullopt;
    touch(found.value());
    return found.value()->second;
}

QHash<QString, QuoteMo> QuoteCacheManager::getBatchCache(const QStringList& fullCodes) const
{
    QHash<QString, QuoteMo> out;
    for (const QString& code : fullCodes) {
        auto found = m_index.constFind(code);
        if (!code.isEmpty() && found != m_index.constEnd())
            out.insert(code, found.value()->second);
    }
    return out;
}

QStringList QuoteCacheManager::codes() const
{
    QStringList out;
    for (const Entry& e : m_order)
        out << e.first;
    return out;
}

} // namespace app
