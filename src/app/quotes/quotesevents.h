#pragma once

#include "app/market/marketdatamo.h"

#include <QString>

namespace app {

// The favourites changed (added, removed, reordered, loaded or filled).
struct FavoriteStocksChangedEvent {};

// Show this symbol: the quotation home and page and the chart views follow it.
struct SwitchMarketCategoryEvent {
    MarketCategoryMo marketCategoryMo;
};

// "showChartHost" or "hideChartHost": the quotation page's chart overlay in mini-window mode.
struct QuotationWindowEvent {
    QString action;
};

} // namespace app
