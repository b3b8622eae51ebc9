#pragma once

#include "app/market/marketdatamo.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace app {
class RightSlidePopupPanel;
}

namespace app::chart {

// The three panels that slide in from the window's right edge; one at a time.
class MultiChartSidePanelRoutes {
public:
    static constexpr const char* kFavorite = "multi_favorite_side_panel";
    static constexpr const char* kSearch = "multi_search_side_panel";
    static constexpr const char* kWarn = "multi_warn_side_panel";
    static constexpr int kWidth = 414;
    static constexpr int kWideSearchWidth = 514;

    [[nodiscard]] static bool isSidePanel(const QString& routeName);
    // Closes the side panel open over context's window, whichever kind it is.
    static void closeIfOpen(QWidget* context);
    // The side panels open (not closing) over context's window.
    [[nodiscard]] static QList<RightSlidePopupPanel*> openPanels(QWidget* context);
};

class MultiChartFavoriteSidePanel {
public:
    // With onItemSelected a pick goes there; without, it becomes the market page's symbol.
    static RightSlidePopupPanel* show(QWidget* context, std::function<void(const MarketCategoryMo&)> onItemSelected = {});
};

class MultiChartSearchSidePanel {
public:
    // 414 wide in the mini window, else 514.
    [[nodiscard]] static int width();
    static RightSlidePopupPanel* show(QWidget* context);
};

class MultiChartWarnSidePanel {
public:
    // For a signed-in user only; callers check.
    static RightSlidePopupPanel* show(QWidget* context, const MarketCategoryMo& symbol);
};

} // namespace app::chart
