#pragma once

#include "app/market/marketevents.h"

#include <QString>

#include <memory>

namespace app {

class TabLabelModel;

// The tab whose "more" view is open; null when it closed.
struct QuotationTabChangedEvent {
    std::shared_ptr<TabLabelModel> tab;
};

// "showChartHost" or "hideChartHost": the quotation page's chart overlay in mini-window mode.
struct QuotationWindowEvent {
    QString action;
};

} // namespace app

namespace app {

// Asks the quotation page to close its "more" view (the window bar's back control).
struct CloseQuotationMoreViewEvent {};

// The home's list/chart divider was let go: the page re-subscribes what is now in view.
struct QuotationPanelResizeEndEvent {};

} // namespace app
