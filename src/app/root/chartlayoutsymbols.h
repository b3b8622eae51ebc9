#pragma once

#include "app/chart/layoutmodel/chartlayoutseeder.h"

namespace app {

// The chart layouts' favourites and hot stocks, from the quotes board's favourites manager.
class FavoriteChartLayoutSymbols : public chart::ChartLayoutSymbolSource {
public:
    void ensureLoaded(QObject* context, Loaded done) override;
    [[nodiscard]] QList<chart::ChartLayoutSeedRow> userFavorites() const override;
    [[nodiscard]] QList<chart::ChartLayoutSeedRow> hotStocks() const override;
    [[nodiscard]] bool isExcludedCnyAStock(const QString& fullCode) const override;
};

} // namespace app
