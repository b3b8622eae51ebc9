#pragma once

#include "app/market/marketdatamo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace app::chart {

// What the chart screens use of the quotes board and the alerts, which the chart floor may
// not link: the favourites, the market page's full-screen flag, the recently browsed symbols
// and the board's panels. The composition root installs the real board; without one every
// call is logged as an error and the panels say that the board is missing.
class ChartBoard {
public:
    using Done = std::function<void()>;

    struct FavoriteListOptions {
        bool showHeader = true;
        int listPadding = 0;
        // Given: a pick goes here and the current symbol stays; none: the pick becomes the
        // market page's current symbol.
        std::function<void(const MarketCategoryMo&)> onItemSelected;
        // Runs first on every pick (the owner closes its panel).
        std::function<void()> onPanelClose;
    };
    struct SearchOptions {
        // False: 500 high.
        bool fillHeight = false;
        // Given: a pick goes here; none: the pick becomes the current symbol.
        std::function<void(const MarketCategoryMo&)> onSymbolSelected;
        std::function<void()> closePanel;
    };

    virtual ~ChartBoard() = default;

    // Favourites. done runs once, bound to context.
    virtual void ensureFavoritesLoaded(QObject* context, Done done) = 0;
    [[nodiscard]] virtual bool isFavorite(const QString& fullCode) const = 0;
    virtual void addFavorite(const MarketCategoryMo& symbol, QObject* context, Done done) = 0;
    virtual void removeFavorite(const QString& fullCode, QObject* context, Done done) = 0;

    // The market page's full-screen flag, shared by the chart head and the multi-chart top bar.
    [[nodiscard]] virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool on) = 0;

    virtual void addRecentBrowse(const MarketCategoryMo& symbol) = 0;

    // The board's views; each returns a new widget owned by parent.
    virtual QWidget* favoriteList(const FavoriteListOptions& options, QWidget* parent) = 0;
    virtual QWidget* symbolSearch(const SearchOptions& options, QWidget* parent) = 0;
    // The alert editor for one symbol, and the alert list with its price / indicator tabs.
    virtual QWidget* warnAlertPanel(const MarketCategoryMo& symbol, bool fillHeight, QWidget* parent) = 0;
    virtual QWidget* warnList(QWidget* parent) = 0;
    // The list's current tab, 0 (price alerts) when it is not one of ours.
    [[nodiscard]] virtual int warnListTabIndex(const QWidget* list) const = 0;
    // Removes the alerts that have fired: tab 0 price alerts, else indicator alerts.
    virtual void deleteInvalidWarns(int tabIndex) = 0;

    [[nodiscard]] static ChartBoard& current();
    // nullptr removes the installed board; current() then answers with the missing board.
    static void install(std::shared_ptr<ChartBoard> board);
};

} // namespace app::chart
