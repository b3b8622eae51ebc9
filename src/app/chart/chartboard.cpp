#include "app/chart/chartboard.h"

#include "app/market/marketevents.h"
#include "corekit/eventbus.h"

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
    static ChartBoard fallback;
    return installedBoard() ? *installedBoard() : fallback;
}

void ChartBoard::install(std::shared_ptr<ChartBoard> board) { installedBoard() = std::move(board); }

void ChartBoard::ensureFavoritesLoaded(QObject* context, Done done) { later(context, std::move(done)); }

bool ChartBoard::isFavorite(const QString& fullCode) const { return m_favorites.contains(fullCode); }

void ChartBoard::addFavorite(const MarketCategoryMo& symbol, QObject* context, Done done)
{
    const QString code = symbol.fullCode();
    if (!code.isEmpty() && !m_favorites.contains(code)) {
        m_favorites.prepend(code);
        corekit::EventBusManager::fire(FavoriteStocksChangedEvent{});
    }
    later(context, std::move(done));
}

void ChartBoard::removeFavorite(const QString& fullCode, QObject* context, Done done)
{
    if (m_favorites.removeAll(fullCode) > 0)
        corekit::EventBusManager::fire(FavoriteStocksChangedEvent{});
    later(context, std::move(done));
}

bool ChartBoard::isFullscreen() const { return m_fullscreen; }

void ChartBoard::setFullscreen(bool on) { m_fullscreen = on; }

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
