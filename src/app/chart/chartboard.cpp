#include "app/chart/chartboard.h"

#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace app::chart {

namespace {

std::shared_ptr<ChartBoard>& installedBoard()
{
    static std::shared_ptr<ChartBoard> board;
    return board;
}

void later(QObject* context, ChartBoard::Done done)
{
    if (!done)
        return;
    QTimer::singleShot(0, context ? context : qApp, std::move(done));
}

QWidget* placeholder(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(name, parent);
    label->setObjectName(QStringLiteral("chartBoardPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ChartBoard& ChartBoard::current()
{
    if (installedBoard())
        return *installedBoard();
    static ChartBoard none;
    static bool told = false;
    if (!told) {
        told = true;
        corekit::LogUtils::i(QStringLiteral("ChartBoard: no board installed, favourites and full screen do nothing"));
    }
    return none;
}

void ChartBoard::install(std::shared_ptr<ChartBoard> board) { installedBoard() = std::move(board); }

void ChartBoard::ensureFavoritesLoaded(QObject* context, Done done) { later(context, std::move(done)); }

bool ChartBoard::isFavorite(const QString&) const { return false; }

void ChartBoard::addFavorite(const MarketCategoryMo&, QObject* context, Done done) { later(context, std::move(done)); }

void ChartBoard::removeFavorite(const QString&, QObject* context, Done done) { later(context, std::move(done)); }

bool ChartBoard::isFullscreen() const { return false; }

void ChartBoard::setFullscreen(bool) {}

void ChartBoard::addRecentBrowse(const MarketCategoryMo&) {}

QWidget* ChartBoard::favoriteList(const FavoriteListOptions&, QWidget* parent)
{
    return placeholder(QStringLiteral("自选"), parent);
}

QWidget* ChartBoard::symbolSearch(const SearchOptions&, QWidget* parent)
{
    return placeholder(QStringLiteral("搜索"), parent);
}

QWidget* ChartBoard::warnAlertPanel(const MarketCategoryMo&, bool, QWidget* parent)
{
    return placeholder(QStringLiteral("预警"), parent);
}

QWidget* ChartBoard::warnList(QWidget* parent) { return placeholder(QStringLiteral("预警列表"), parent); }

int ChartBoard::warnListTabIndex(const QWidget*) const { return 0; }

void ChartBoard::deleteInvalidWarns(int) {}

} // namespace app::chart
