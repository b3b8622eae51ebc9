#pragma once

#include "app/quotes/trendchart.h"
#include "app/market/quotehub.h"
#include "app/quotes/quoterows.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class InfiniteListView;
class QuoteSubscriptionManager;

// Where a list's live quotes and subscriptions go, and its one deferred step; the app's
// hub and manager and a timer unless a test gives its own.
struct QuoteListDeps {
    QuoteHub* hub = nullptr;
    QuoteSubscriptionManager* subscriptions = nullptr;
    // Runs fn after ms; the list ignores a run it has cancelled since.
    std::function<void(int ms, std::function<void()> fn)> schedule;
};

// The rows on screen by index: [start, end], empty when end < start.
struct VisibleRange {
    int start = 0;
    int end = -1;
    bool operator==(const VisibleRange&) const = default;
};

// A scrolling quote list of 76-px rows. Only the rows in view (plus 2 either side) are
// subscribed, again 1 s after scrolling or resizing stops; a quote changes its row in place
// and repaints that row alone. A new list object starts afresh.
class StocksItemList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    static constexpr int kOverscan = 2;
    static constexpr int kRowsBeforeLayout = 15;
    static constexpr int kResubscribeMs = 1000;
    static constexpr const char* kAddText = "+ 添加行情";

    struct Options {
        std::function<void(const MineChooseRef&)> onItemTap;
        bool showTrend = false;
        // Where the trend cells' sparklines get their series and quotes.
        TrendChartDeps trendDeps;
        bool subscribeVisibleRows = true;
        bool showAddButton = false;
        std::function<void()> onAddTap;
        QuoteListDeps deps;
    };
    StocksItemList(std::shared_ptr<const MineChooseList> items, Options options, QWidget* parent = nullptr);
    ~StocksItemList() override;

    // A different list object: the remembered rows are forgotten and registered afresh.
    void setItems(std::shared_ptr<const MineChooseList> items);

    [[nodiscard]] static VisibleRange visibleRange(int count, std::optional<qint64> offset, int viewportHeight);
    [[nodiscard]] VisibleRange currentRange() const;
    [[nodiscard]] InfiniteListView* listView() const { return m_view; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
    [[nodiscard]] int rowRepaintCount() const { return m_rowRepaints; }
    [[nodiscard]] QStringList lastRegistered() const { return m_lastCodes; }
    [[nodiscard]] int registrations() const { return m_registrations; }
    // Scroll positions count only once the list was laid out and shown.
    void scrollToOffset(int offset);
    // Scroll or window-metrics change: re-subscribe 1 s after the last one.
    void scheduleRefresh();

    // The trend cell's box: 80 x 40 in a 90-wide cell.
    static constexpr int kTrendCellWidth = 90, kTrendWidth = 80, kTrendHeight = 40;
    // The sparkline of a row in view, keyed "trend_" + code; null when there is none.
    [[nodiscard]] TrendChartWidgetState* trendOf(const QString& code) const;
    [[nodiscard]] QStringList trendKeys() const { return m_trends.keys(); }

    // The row painter, shared with the snapshot of a single row; `trend` fills the trend cell.
    static void paintRow(QPainter& p, const QRect& r, const MineChooseMo& row, bool showTrend, bool hovered,
                         const TrendChartPainter* trend = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void rebuild();
    void afterFrame();
    void applyInitialCache();
    void updateSubscription();
    // One sparkline per code in view; those that left the view go.
    void syncTrends();
    QuoteSubscriptionManager& subscriptions() const;
    QuoteHub& hub() const;

    std::shared_ptr<const MineChooseList> m_items;
    Options m_o;
    InfiniteListView* m_view = nullptr;
    std::vector<QuoteHub::Subscription> m_quoteSubs;
    std::vector<QMetaObject::Connection> m_rowConnections;
    QSet<int> m_lastVisible;
    QStringList m_lastCodes;
    QHash<QString, std::shared_ptr<TrendChartWidgetState>> m_trends;
    bool m_cacheApplied = false;
    bool m_laidOut = false;
    quint64 m_timerSeq = 0;
    quint64 m_itemsGeneration = 0;
    int m_rebuilds = 0;
    int m_rowRepaints = 0;
    int m_registrations = 0;
};

// A small grid of quote cards, at most 12, that subscribes nothing itself (the page
// registers its codes) and takes the first card of a code for its quotes.
class StocksGridList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 12;
    struct Options {
        std::function<void(const MineChooseRef&)> onItemTap;
        int crossAxisCount = 3;
        double childAspectRatio = 1.8;
        double crossAxisSpacing = 8;
        double mainAxisSpacing = 8;
        QuoteHub* hub = nullptr;
    };
    StocksGridList(MineChooseList items, Options options, QWidget* parent = nullptr);

    [[nodiscard]] int cardCount() const { return int(m_items.size()); }
    // The card's background before its 10 % opacity.
    [[nodiscard]] static QColor cardColor(const MineChooseMo& row);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    [[nodiscard]] QRect cardRect(int index, int width) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    MineChooseList m_items;
    Options m_o;
    std::vector<QuoteHub::Subscription> m_quoteSubs;
};

} // namespace app
