/*
 * Gives the chart screens one shared board to call, and a fallback that answers until a real one
 * is installed. install() and current() meet in a single shared pointer, read afresh on each
 * current() call, so the answer can change between two calls. The fallback still delivers the
 * callbacks it is handed and returns labels as panels, so callers need no null checks.
 */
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

// Posts done to the event loop, so it runs after the call that took it has returned. If context is
// destroyed first the callback is dropped; a null context binds it to the application object, and
// an empty done posts nothing.
void later(QObject* context, ChartBoard::Done done)
{
    if (!done)
        return;
    QTimer::singleShot(0, context ? context : qApp, std::move(done));
}

void missing(const char* what)
{
    corekit::LogUtils::e(QStringLiteral("ChartBoard: no board installed (") + QString::fromLatin1(what) + QLatin1Char(')'));
}

// What answers while the composition root has installed nothing: it keeps nothing, reports
// every call, and its panels say so where the user looks.
class MissingChartBoard final : public ChartBoard {
public:
    void ensureFavoritesLoaded(QObject* context, Done done) override
    {
        missing("favourites");
        later(context, std::move(done));
    }
    [[nodiscard]] bool isFavorite(const QString&) const override { return false; }
    void addFavorite(const MarketCategoryMo&, QObject* context, Done done) override
    {
        missing("add favourite");
        later(context, std::move(done));
    }
    void removeFavorite(const QString&, QObject* context, Done done) override
    {
        missing("remove favourite");
        later(context, std::move(done));
    }
    [[nodiscard]] bool isFullscreen() const override { return false; }
    void setFullscreen(bool) override { missing("full screen"); }
    void addRecentBrowse(const MarketCategoryMo&) override {}
    QWidget* favoriteList(const FavoriteListOptions&, QWidget* parent) override { return panel("favourites", parent); }
    QWidget* symbolSearch(const SearchOptions&, QWidget* parent) override { return panel("search", parent); }
    QWidget* warnAlertPanel(const MarketCategoryMo&, bool, QWidget* parent) override { return panel("alert", parent); }
    QWidget* warnList(QWidget* parent) override { return panel("alert list", parent); }
    [[nodiscard]] int warnListTabIndex(const QWidget*) const override { return 0; }
    void deleteInvalidWarns(int) override { missing("clean alerts"); }

private:
    static QWidget* panel(const char* what, QWidget* parent)
    {
        missing(what);
        auto* label = new QLabel(QStringLiteral("行情面板未接入"), parent);
        label->setObjectName(QStringLiteral("chartBoardMissing"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
};

} // namespace

// The reference does not keep the board alive: install() releases the old shared pointer, which
// may destroy that board. Call current() each time instead of storing its result.
ChartBoard& ChartBoard::current()
{
    if (installedBoard())
        return *installedBoard();
    static MissingChartBoard none;
    return none;
}

void ChartBoard::install(std::shared_ptr<ChartBoard> board) { installedBoard() = std::move(board); }

} // namespace app::chart
