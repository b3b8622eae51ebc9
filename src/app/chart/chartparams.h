#pragma once

#include "app/market/chartconfigmo.h"
#include "app/market/marketdatamo.h"

#include <QObject>

namespace app::chart {

// How a chart state reads the session it sits in: through the nearest ChartSessionScope
// above its widget.
class ChartParamsMixin {
public:
    explicit ChartParamsMixin(const QObject* anchor) : m_anchor(anchor) {}

    // The scope's symbol record, else the session symbol's from the symbol store; an empty
    // record (2 decimals) without either.
    [[nodiscard]] MarketCategoryMo getMarketCategory() const;
    // The session's record; without a scope a fresh default one that is kept nowhere.
    [[nodiscard]] ChartConfigMo getChartConfig() const;

private:
    const QObject* m_anchor;
};

} // namespace app::chart
