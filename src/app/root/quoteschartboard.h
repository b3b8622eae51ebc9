#pragma once

#include "app/chart/chartboard.h"

namespace app {

// The chart screens' view of the quotes board: the favourites manager, the market page's
// full-screen flag, the recently browsed symbols and the board's favourites and search
// panels, the alert panel and the alert list with the alert managers' clean-up.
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
    QWidget* warnList(QWidget* parent) override;
    [[nodiscard]] int warnListTabIndex(const QWidget* list) const override;
    void deleteInvalidWarns(int tabIndex) override;
};

} // namespace app
