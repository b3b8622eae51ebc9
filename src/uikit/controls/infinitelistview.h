#pragma once

#include <QScrollArea>
#include <functional>

class QVBoxLayout;

namespace app {

// The load-more list: asks for the next page once 80 % of the way down, and for a
// refresh when pulled more than 5 px past the top in one step. The owner's callbacks
// get a `done` function to call when their work has finished.
class InfiniteListView : public QScrollArea {
    Q_OBJECT
public:
    using AsyncAction = std::function<void(std::function<void()> done)>;
    using ItemBuilder = std::function<QWidget*(int index)>;

    InfiniteListView(ItemBuilder itemBuilder, QWidget* noMoreFooter, QWidget* parent = nullptr);

    void setOnLoadMore(AsyncAction a) { m_onLoadMore = std::move(a); }
    void setOnRefresh(AsyncAction a) { m_onRefresh = std::move(a); }
    // The owner's items changed: rebuild with `count` items.
    void setItems(int count, bool hasMore);

    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] int itemCount() const { return m_count; }
    [[nodiscard]] QWidget* footer() const { return m_footer; }
    // What the footer shows: "noMore", "spinner" or "empty".
    [[nodiscard]] QString footerState() const;

    // A scroll position change (what the scroll bar reports).
    void handleScroll();
    // One overscroll step past the top (negative = pulled down at the top).
    void handleOverscroll(double overscroll);

protected:
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void loadMoreData();
    void refreshData();
    void rebuildFooter();

    ItemBuilder m_builder;
    AsyncAction m_onLoadMore, m_onRefresh;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_noMore = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_topSpinner = nullptr;
    QList<QWidget*> m_items;
    int m_count = 0;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_refreshing = false;
};

// A small turning ring in the accent colour.
class KitSpinner : public QWidget {
    Q_OBJECT
public:
    explicit KitSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_angle = 0;
    int m_timerId = 0;
    void timerEvent(QTimerEvent*) override;
};

} // namespace app
