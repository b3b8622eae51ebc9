#pragma once

#include "app/chart/pagestate.h"
#include "app/core/collectdatamag.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/quoterows.h"
#include "app/quotes/stockslists.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QStackedWidget;

namespace app {

namespace chart {
class ChartLayoutController;
}

class QuotationMoreView;
class QuotationTabBar;

// The tab pages side by side, one shown at a time. A sideways wheel or swipe (a trackpad's
// horizontal scroll) turns the page; jumps and swipes both report the page they land on.
// Pages are built on their first showing.
class QuotationPagedView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSwipeDelta = 120;
    using Builder = std::function<QWidget*(int index, QWidget* parent)>;

    explicit QuotationPagedView(QWidget* parent = nullptr);
    // One page per index, starting on initialPage; nothing is reported for it.
    void setPages(int count, int initialPage, Builder builder);
    void jumpToPage(int index);
    [[nodiscard]] int currentPage() const { return m_current; }
    [[nodiscard]] int pageCount() const { return m_count; }
    [[nodiscard]] int initialPage() const { return m_initial; }
    // The page built for an index, or null before its first showing.
    [[nodiscard]] QWidget* pageAt(int index) const;

signals:
    void pageChanged(int index);

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void show(int index);

    QStackedLayout* m_stack = nullptr;
    QList<QWidget*> m_slots;
    Builder m_builder;
    int m_count = 0;
    int m_current = -1;
    int m_initial = 0;
    int m_swipe = 0;
};

// The quote list side of the market page: the category strip with its "最近浏览" and
// "频道设置" buttons, one page per tab (the favourites panel on "自选"), the "more" view of a
// whole section over it, and in mini-window mode the chart of a tapped row over all. The tab
// in view is subscribed under the holder "quotation_tab".
class QuotationPage : public QWidget, public chart::BaseState {
    Q_OBJECT
public:
    static constexpr const char* kHolderKey = "quotation_tab";
    static constexpr const char* kChartHostKey = "chart_host_mini";
    static constexpr const char* kLoadingText = "加载中...";
    static constexpr const char* kNoTabsText = "暂无频道数据";
    static constexpr const char* kRecentTitle = "最近浏览";
    static constexpr const char* kChannelTitle = "频道设置";
    static constexpr int kMetricsResubscribeMs = 1000;

    using UsageSink = std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)>;

    // What the page knows of the tab-order editor in the "频道设置" popup.
    struct TabOrderEditor {
        QWidget* widget = nullptr;
        std::function<bool()> changed;                             // the order was changed
        std::function<void(std::function<void()> done)> saveTabOrder; // stores the order, then done
    };

    struct Options {
        QuotationTabMag* tabs = nullptr; // default: the app's
        // The "quotation_tab" registration; the app's subscription manager unless given.
        std::function<void(const QStringList& codes)> updateHolder;
        std::function<void()> removeHolder;
        UsageSink usage; // default: CollectDataMag
        // Runs fn after ms (0: after the next frame); a timer of the page unless given.
        std::function<void(int ms, std::function<void()> fn)> schedule;
        // Live quotes of the more view's list.
        QuoteListDeps listDeps;
        // The panels the page shows; unless given: FavoriteStocksWidget, RecentBrowseWidget
        // closing its popup, and TabOrderWidget on the page's tab manager.
        std::function<QWidget*(QWidget* parent)> favoritesPanel;
        std::function<QWidget*(std::function<void()> closePopup, QWidget* parent)> recentBrowse;
        std::function<TabOrderEditor()> tabOrderEditor;
        // The mini-window chart over the page, on the page's own non-persisting controller;
        // a ChartHostLayoutWidget without the layout menu unless given.
        std::function<QWidget*(chart::ChartLayoutController& controller, QWidget* parent)> chartHost;
    };

    explicit QuotationPage(Options options, QWidget* parent = nullptr);
    ~QuotationPage() override;

    void _onTabBarDataLoaded(const QList<TabLabelRef>& tabs, int count);
    void _onTabTap(int index);
    void _onPageChanged(int index);
    void _onMore(const TabLabelRef& tab, const QString& title, const MineChooseList& rows);
    void _closeMoreView();
    void _subscribeQuotation(bool force = false);
    void _ensureChartHostOverlay();
    void _reportEvent(int index, const QString& opn = QStringLiteral("1"));
    void openRecentBrowse();
    void openChannelSettings();

    [[nodiscard]] int selectedTab() const { return m_selected; }
    [[nodiscard]] int tabCount() const { return m_tabCount; }
    [[nodiscard]] const QList<TabLabelRef>& tabs() const { return m_tabs; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] int tabBarGeneration() const { return m_generation; }
    [[nodiscard]] bool moreViewOpen() const { return m_moreOpen; }
    [[nodiscard]] bool chartHostShown() const { return m_chartShown; }
    [[nodiscard]] QuotationTabBar* tabBar() const { return m_tabBar; }
    [[nodiscard]] QuotationPagedView* pagedView() const { return m_pager; }
    [[nodiscard]] QuotationMoreView* moreView() const { return m_moreView; }
    [[nodiscard]] QWidget* chartHost() const { return m_chartHost; }
    [[nodiscard]] chart::ChartLayoutController* overlayController() const { return m_overlay.get(); }
    [[nodiscard]] QWidget* recentButton() const { return m_recentButton; }
    [[nodiscard]] QWidget* channelButton() const { return m_channelButton; }
    // The text of the content area's indicator ("加载中...", "暂无频道数据"), empty when the
    // pages show.
    [[nodiscard]] QString contentStatusText() const;

    void didChangeMetrics() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Subscription {
        int index;
        QStringList codes;
    };
    void buildTabBar();
    void showContent();
    QWidget* buildPage(int index, QWidget* parent);
    void placeOverlays();
    void afterTabOrderSaved();
    void later(int ms, std::function<void()> fn);
    QuotationTabMag& mag() const;
    [[nodiscard]] TabLabelRef tabAt(int index) const;

    Options m_o;
    int m_selected = 0;
    int m_tabCount = 0;
    QList<TabLabelRef> m_tabs;
    bool m_loading = true;
    int m_generation = 0;
    bool m_moreOpen = false;
    MineChooseList m_moreRows;
    bool m_chartShown = false;
    std::unique_ptr<chart::ChartLayoutController> m_overlay;
    QPointer<QWidget> m_chartHost;
    std::optional<Subscription> m_lastSubscription;
    quint64 m_metricsSeq = 0;

    QWidget* m_column = nullptr;
    QWidget* m_tabRow = nullptr;
    QuotationTabBar* m_tabBar = nullptr;
    QWidget* m_recentButton = nullptr;
    QWidget* m_channelButton = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_emptyView = nullptr;
    QuotationPagedView* m_pager = nullptr;
    QuotationMoreView* m_moreView = nullptr;
};

} // namespace app
