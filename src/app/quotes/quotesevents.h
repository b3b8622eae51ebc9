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
