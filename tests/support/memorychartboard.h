/*
 * Gives chart tests a board held entirely in memory. Adding or removing a favourite edits one
 * list, fires the favourites event only when that list really changed, then hands the callback to
 * a zero-delay timer, so a test has to spin the event loop before it sees the completion. The
 * panel factories ignore their options and return plain labels that share one object name and
 * differ in their text.
 */
#pragma once

#include "app/chart/chartboard.h"
#include "app/market/marketevents.h"
#include "corekit/eventbus.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace testsupport {

// A chart board that keeps favourites (full codes) and the full-screen flag in memory and
// shows named labels for its panels; install it for the test's lifetime.
class MemoryChartBoard : public app::chart::ChartBoard {
public:
    void ensureFavoritesLoaded(QObject* context, Done done) override { later(context, std::move(done)); }
    [[nodiscard]] bool isFavorite(const QString& fullCode) const override { return m_favorites.contains(fullCode); }
    void addFavorite(const app::MarketCategoryMo& symbol, QObject* context, Done done) override
    {
        const QString code = symbol.fullCode();
        if (!code.isEmpty() && !m_favorites.contains(code)) {
            // Prepending keeps the newest first: adding A and then B leaves B, A. An empty or
            // already listed code changes nothing and fires no event, yet the callback below is
            // still scheduled.
            m_favorites.prepend(code);
            corekit::EventBusManager::fire(app::FavoriteStocksChangedEvent{});
        }
        later(context, std::move(done));
    }
    void removeFavorite(const QString& fullCode, QObject* context, Done done) override
    {
        if (m_favorites.removeAll(fullCode) > 0)
            corekit::EventBusManager::fire(app::FavoriteStocksChangedEvent{});
        later(context, std::move(done));
    }
    [[nodiscard]] bool isFullscreen() const override { return m_fullscreen; }
    void setFullscreen(bool on) override { m_fullscreen = on; }

    void addRecentBrowse(const app::MarketCategoryMo&) override {}
    QWidget* favoriteList(const FavoriteListOptions&, QWidget* parent) override { return label(QStringLiteral("自选"), parent); }
    QWidget* symbolSearch(const SearchOptions&, QWidget* parent) override { return label(QStringLiteral("搜索"), parent); }
    QWidget* warnAlertPanel(const app::MarketCategoryMo&, bool, QWidget* parent) override
    {
        return label(QStringLiteral("预警"), parent);
    }
    QWidget* warnList(QWidget* parent) override { return label(QStringLiteral("预警列表"), parent); }
    [[nodiscard]] int warnListTabIndex(const QWidget*) const override { return 0; }
    void deleteInvalidWarns(int) override {}

    [[nodiscard]] const QStringList& favorites() const { return m_favorites; }

private:
    static QWidget* label(const QString& name, QWidget* parent)
    {
        auto* l = new QLabel(name, parent);
        l->setObjectName(QStringLiteral("chartBoardPlaceholder"));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    // Deferring keeps the callback out of the caller's stack, so it cannot run before the
    // operation has returned. If the context object is destroyed first, the call is dropped. A
    // null context falls back to the application object.
    static void later(QObject* context, Done done)
    {
        if (done)
            QTimer::singleShot(0, context ? context : qApp, std::move(done));
    }

    QStringList m_favorites;
    bool m_fullscreen = false;
};

} // namespace testsupport
