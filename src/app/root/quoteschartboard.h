#pragma once

#include "app/chart/chartboard.h"

namespace app {

// The chart screens' view of the quotes board: the favourites manager, the market page's
// full-screen flag, the recently browsed symbols and the board's favourites and search
// panels, and the alert editor (the asset header over the new price alert) with the alert
// managers' clean-up. The alert list stays the chart floor's placeholder.
class QuotesChartBoard : public chart::ChartBoard {
public:
    void ensureFavoritesLoaded(QObject* context, Done done) override;
    [[nodiscard]] bool isFavorite(const QString& fullCode) const override;
    void addFavorite(const MarketCategoryMo& symbol, QObject* context, Done done) override;
    void removeFavorite(const QString& fullCode, QObject* context, Done done) override;

    [[nodiscard]] bool isFullscreen() const override;
    void setFullscreen(bool on) override;

    void addRecentBrowse(const MarketCategoryMo& symbol) override;

    QWidget* favoriteList(const FavoriteListOptions& options, QWidget* parent) override;
    QWidget* symbolSearch(const SearchOptions& options, QWidget* parent) override;
    QWidget* warnAlertPanel(const MarketCategoryMo& symbol, bool fillHeight, QWidget* parent) override;
    void deleteInvalidWarns(int tabIndex) override;
};

} // namespace app
