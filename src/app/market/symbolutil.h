#pragma once

#include "app/market/marketdatamo.h"

#include <QHash>
#include <QString>
#include <optional>

namespace app {

// The process-wide symbol store: the current symbol list, a lookup from full code and
// display code to the symbol, and the symbol the user looked at last.
class SymbolUtil {
public:
    static constexpr const char* kInitialSymbol = "XAUUSD.GOODS";

    static SymbolUtil& symbolUtil();
    SymbolUtil() = default;

    // Keeps the list and indexes its symbols: the full code, then a non-empty "DN", each
    // only when the lookup does not hold that key yet, so the first symbol of a key wins
    // and a later save never takes a key away. A list without "all_stock" is refused
    // (false) and changes nothing.
    bool saveMarketData(MarketDataMo data);
    // By full code or display code as given; else the first symbol whose upper-cased "DN"
    // or full code equals the key (so only an upper-case key matches there).
    [[nodiscard]] std::optional<MarketCategoryMo> findMarketCategory(const QString& key) const;
    // An empty text keeps the current symbol.
    void setCurrentSymbol(const QString& fullCode);

    [[nodiscard]] const QString& currentSymbol() const { return m_currentSymbol; }
    // False until a screen set a symbol in this run: till then the current symbol is only
    // the initial default, and a symbol stored by a screen outranks it.
    [[nodiscard]] bool isCurrentSymbolSet() const { return m_currentSet; }
    [[nodiscard]] const std::optional<MarketDataMo>& marketData() const { return m_data; }
    [[nodiscard]] int indexedKeyCount() const { return int(m_lookup.size()); }

private:
    std::optional<MarketDataMo> m_data;
    QHash<QString, MarketCategoryMo> m_lookup;
    QString m_currentSymbol = QString::fromLatin1(kInitialSymbol);
    bool m_currentSet = false;
};

} // namespace app
