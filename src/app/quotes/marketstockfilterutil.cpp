/*
 * Decides which symbols are kept out of quote lists by currency and type, for a symbol, a full
 * code or a whole list.
 */
#include "app/quotes/marketstockfilterutil.h"

#include "app/market/symbolutil.h"

namespace app {

bool shouldExcludeCnyAStock(const MarketCategoryMo& symbol)
{
    return symbol.currency == QLatin1String("CNY") && symbol.ntype != QLatin1String("FUTURES") &&
           symbol.ntype != QLatin1String("ST_OTHER");
}

bool shouldExcludeCnyAStockByCode(const QString& fullCode)
{
    const auto symbol = SymbolUtil::symbolUtil().findMarketCategory(fullCode);
    // An unknown code gives no symbol and so counts as not excluded.
    return symbol && shouldExcludeCnyAStock(*symbol);
}

// Keeps the order of the remaining rows and drops null ones, so callers can dereference each
// result.
MineChooseList filterExcludedCnyAStocks(const MineChooseList& rows)
{
    MineChooseList out;
    for (const MineChooseRef& r : rows)
        if (r && !shouldExcludeCnyAStockByCode(r->codeWithEx()))
            out << r;
    return out;
}

} // namespace app
