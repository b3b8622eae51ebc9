/*
 * Holds the latest symbol list together with an index that grows over successive saves. Lookups
 * try the index first and scan the current list only on a miss.
 */
#include "app/market/symbolutil.h"

namespace app {

SymbolUtil& SymbolUtil::symbolUtil()
{
    static SymbolUtil s;
    return s;
}

bool SymbolUtil::saveMarketData(MarketDataMo data)
{
    // Checked before the move, so a refused list leaves the stored one intact.
    if (!data.allStock)
        return false;
    m_data = std::move(data);
    const QList<MarketCategoryMo>& stocks = *m_data->allStock;
    // Each symbol adds at most two keys, its full code and its DN.
    m_lookup.reserve(m_lookup.size() + 2 * stocks.size());
    auto addOnce = [this](const QString& key, const MarketCategoryMo& s) {
        if (!m_lookup.contains(key))
            m_lookup.insert(key, s);
    };
    for (const MarketCategoryMo& s : stocks) {
        addOnce(s.fullCode(), s);
        if (!s.DN.isEmpty())
            addOnce(s.DN, s);
    }
    return true;
}

std::optional<MarketCategoryMo> SymbolUtil::findMarketCategory(const QString& key) const
{
    // The index keeps a key's first symbol, so a hit can return data from an earlier list.
    if (auto it = m_lookup.constFind(key); it != m_lookup.constEnd())
        return it.value();
    if (!m_data || !m_data->allStock)
        return std::nullopt;
    for (const MarketCategoryMo& s : *m_data->allStock) {
        // The key itself is not upper-cased: "ABC" finds a DN of "abc", but "Abc" finds nothing
        // here.
        if (s.DN.toUpper() == key || s.fullCode().toUpper() == key)
            return s;
    }
    return std::nullopt;
}

void SymbolUtil::setCurrentSymbol(const QString& fullCode)
{
    if (fullCode.isEmpty())
        return;
    m_currentSymbol = fullCode;
    m_currentSet = true;
}

} // namespace app
