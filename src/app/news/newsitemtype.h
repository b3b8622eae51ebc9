#pragma once

namespace app {

// Where a news item view is shown. The flash feed adds its other places here.
enum class NewsItemType {
    eNomalNews,
    eFloatNews, // a floating news window
    eMarketNews,
    eBookmarkNews,
};

} // namespace app
