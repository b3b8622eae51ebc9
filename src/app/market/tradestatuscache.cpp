/*
 * Remembers the latest state put for each code.
 */
#include "app/market/tradestatuscache.h"

namespace app {

TradeStatusCache& TradeStatusCache::instance()
{
    static TradeStatusCache s;
    return s;
}

void TradeStatusCache::put(const QString& fullCode, int state)
{
    if (!fullCode.isEmpty())
        m_states.insert(fullCode, state);
}

std::optional<int> TradeStatusCache::get(const QString& fullCode) const
{
    auto it = m_states.constFind(fullCode);
    // An empty optional means no state was stored, which keeps an unknown code distinct from a
    // stored 0.
    if (fullCode.isEmpty() || it == m_states.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace app
