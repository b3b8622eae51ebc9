#pragma once

#include "app/market/marketdatamo.h"

namespace app {

// The market screens' events of the event bus, here so the quotes board and the chart
// screens, which do not link each other, fire and hear the same types.

// Show this symbol: the quotation home and page and the chart views follow it.
struct SwitchMarketCategoryEvent {
    MarketCategoryMo marketCategoryMo;
};

// The favourites changed (added, removed, reordered, loaded or filled).
struct FavoriteStocksChangedEvent {};

// The market page's full-screen flag flipped; the page shows or hides its quote list.
struct QuotationFullscreenToggleEvent {};

struct PostDeletedEvent {};

} // namespace app
