/*
 * Passes the chart screens' requests on to the favourites, recent, market page and alert
 * singletons, and builds the quotes and alert widgets for them. The class holds no state itself,
 * so its answers come from those managers. Adding or removing a favourite changes the manager at
 * once and reports through later(), while ensureFavoritesLoaded hands its callback to the
 * manager's load.
 */
#include "app/root/quoteschartboard.h"

#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnalertpanel.h"
#include "app/alerts/warnlistwidget.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/searchstockswidget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

// The board's callers expect done on a later turn, bound to their context.
void later(QObject* context, chart::ChartBoard::Done done)
{
    // An empty done starts no timer. With a context, destroying it before the timer fires drops
    // the call; a null context falls back to qApp.
    if (done)
        QTimer::singleShot(0, context ? context : qApp, std::move(done));
}

} // namespace

void QuotesChartBoard::ensureFavoritesLoaded(QObject* context, Done done)
{
    // A null guard alone could mean either that no context was given or that it has since been
    // destroyed. bound tells them apart: done still runs in the first case and is skipped in the
    // second.
    QPointer<QObject> guard(context);
    const bool bound = context != nullptr;
    FavoriteMag::instance().ensureLoaded([guard, bound, done = std::move(done)] {
        if (done && (!bound || guard))
            done();
    });
}

bool QuotesChartBoard::isFavorite(const QString& fullCode) const { return FavoriteMag::instance().isFavorite(fullCode); }

void QuotesChartBoard::addFavorite(const MarketCategoryMo& symbol, QObject* context, Done done)
{
    // A symbol with no code or one already in the favourites is not added, yet done still runs.
    if (!symbol.code.isEmpty() && !FavoriteMag::instance().isFavorite(symbol.fullCode()))
        FavoriteMag::instance().addFavorite(rowOf(symbol));
    later(context, std::move(done));
}

void QuotesChartBoard::removeFavorite(const QString& fullCode, QObject* context, Done done)
{
    FavoriteMag::instance().removeFavorite(fullCode);
    later(context, std::move(done));
}

bool QuotesChartBoard::isFullscreen() const { return MarketQuMag::instance().isToggleFullscreen; }

void QuotesChartBoard::setFullscreen(bool on) { MarketQuMag::instance().isToggleFullscreen = on; }

void QuotesChartBoard::addRecentBrowse(const MarketCategoryMo& symbol)
{
    if (!symbol.code.isEmpty())
        RecentMag::instance().addRecentBrowse(rowOf(symbol));
}

QWidget* QuotesChartBoard::favoriteList(const FavoriteListOptions& options, QWidget* parent)
{
    FavoriteStocksWidget::Options o;
    o.showHeader = options.showHeader;
    // 0 leaves the panel's own padding.
    if (options.listPadding > 0)
        o.listPadding = QMargins(options.listPadding, 0, options.listPadding, 0);
    o.onItemSelected = options.onItemSelected;
    o.onPanelClose = options.onPanelClose;
    return new FavoriteStocksWidget(o, parent);
}

QWidget* QuotesChartBoard::symbolSearch(const SearchOptions& options, QWidget* parent)
{
    SearchStocksWidget::Options o;
    o.fillHeight = options.fillHeight;
    o.onSymbolSelected = options.onSymbolSelected;
    o.closePanel = options.closePanel;
    return new SearchStocksWidget(o, parent);
}

QWidget* QuotesChartBoard::warnAlertPanel(const MarketCategoryMo& symbol, bool fillHeight, QWidget* parent)
{
    return new WarnAlertPanel(symbol, fillHeight, parent);
}

QWidget* QuotesChartBoard::warnList(QWidget* parent) { return new WarnListWidget(parent); }

int QuotesChartBoard::warnListTabIndex(const QWidget* list) const
{
    // A null pointer or another kind of widget fails the cast and yields 0, the index
    // deleteInvalidWarns treats as price alerts.
    const auto* ours = qobject_cast<const WarnListWidget*>(list);
    return ours ? ours->getCurrentTabIndex() : 0;
}

void QuotesChartBoard::deleteInvalidWarns(int tabIndex)
{
    // Only 0 selects the price alerts; 1, or even -1, cleans the index alerts.
    if (tabIndex == 0)
        PriceWarnMag::instance().deleteInvalidWarns();
    else
        IndexWarnMag::instance().deleteInvalidWarns();
}

} // namespace app
