/*
 * Feeds the chart layouts' seeding from the favourites manager, converting its lists to name and
 * code rows at each call, so nothing is cached here.
 */
#include "app/root/chartlayoutsymbols.h"

#include "app/quotes/favoritemag.h"
#include "app/quotes/marketstockfilterutil.h"

#include <QPointer>

namespace app {

namespace {

QList<chart::ChartLayoutSeedRow> rowsOf(const MineChooseList& list)
{
    QList<chart::ChartLayoutSeedRow> out;
    // Null entries are skipped, so the result can be shorter than the list; the order is kept.
    for (const MineChooseRef& r : list)
        if (r)
            out << chart::ChartLayoutSeedRow{r->name(), r->codeWithEx()};
    return out;
}

} // namespace

void FavoriteChartLayoutSymbols::ensureLoaded(QObject* context, Loaded done)
{
    // Loading may outlast the context, and done is then dropped; a null context drops it as well.
    QPointer<QObject> guard(context);
    FavoriteMag::instance().ensureLoaded([guard, done = std::move(done)] {
        if (guard && done)
            done({});
    });
}

QList<chart::ChartLayoutSeedRow> FavoriteChartLayoutSymbols::userFavorites() const
{
    return rowsOf(FavoriteMag::instance().userFavorites());
}

QList<chart::ChartLayoutSeedRow> FavoriteChartLayoutSymbols::hotStocks() const
{
    return rowsOf(FavoriteMag::instance().hotStocks());
}

bool FavoriteChartLayoutSymbols::isExcludedCnyAStock(const QString& fullCode) const
{
    return shouldExcludeCnyAStockByCode(fullCode);
}

} // namespace app
