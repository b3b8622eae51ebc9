#pragma once

#include "app/chart/chartboard.h"
#include "app/market/marketevents.h"
#include "corekit/eventbus.h"

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

// A chart board that keeps favourites (full codes) and the full-screen flag in memory and
// shows the base's named labels for its panels; install it for the test's lifetime.
class MemoryChartBoard : public app::chart::ChartBoard {
public:
    void ensureFavoritesLoaded(QObject* context, Done done) override { later(context, std::move(done)); }
    [[nodiscard]] bool isFavorite(const QString& fullCode) const override { return m_favorites.contains(fullCode); }
    void addFavorite(const app::MarketCategoryMo& symbol, QObject* context, Done done) override
    {
        const QString code = symbol.fullCode();
        if (!code.isEmpty() && !m_favorites.contains(code)) {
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

    [[nodiscard]] const QStringList& favorites() const { return m_favorites; }

private:
    static void later(QObject* context, Done done)
    {
        if (done)
            QTimer::singleShot(0, context ? context : qApp, std::move(done));
    }

    QStringList m_favorites;
    bool m_fullscreen = false;
};

} // namespace testsupport
