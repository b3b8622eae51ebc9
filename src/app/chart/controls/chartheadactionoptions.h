#pragma once

#include "app/market/marketdatamo.h"

#include <QList>
#include <functional>

class QWidget;

namespace app::chart {

// What the head's action row is built with. Apart from the row itself so that the top bar,
// which fills in its own buttons, needs nothing else of the head.
struct ChartHeadActionOptions {
    int layoutType = 0;
    // None: no layout menu.
    std::function<void(int layoutType)> onLayout;
    QList<int> layoutTypes;
    std::function<void()> onAlert;
    std::function<void()> onSearch;
    // The top bar's buttons; none given: the top bar's own (ChartTopBarFavoriteButton and
    // the others).
    std::function<QWidget*(QWidget* parent, const MarketCategoryMo& symbol)> favoriteButton;
    std::function<QWidget*(QWidget* parent)> fullscreenButton;
    std::function<QWidget*(QWidget* parent, int layoutType, std::function<void(int)> onLayout, QList<int> types)> layoutMenu;
    std::function<bool()> isMiniWindow;
};

} // namespace app::chart
