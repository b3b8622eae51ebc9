#pragma once

#include "app/quotes/quoterows.h"

namespace app {

struct MarketCategoryMo;

// The board never offers CNY A-shares: a CNY symbol is kept only as futures or "ST_OTHER".
[[nodiscard]] bool shouldExcludeCnyAStock(const MarketCategoryMo& symbol);
// A symbol the store does not know is kept.
[[nodiscard]] bool shouldExcludeCnyAStockByCode(const QString& fullCode);
[[nodiscard]] MineChooseList filterExcludedCnyAStocks(const MineChooseList& rows);

} // namespace app
