#pragma once

#include "uikit/controls/infinitelistview.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace app::detail {

// The frame every list tab of the market detail shares: a spinner while the first page
// loads, an error with "重试", an empty text, and the list with its "没有更多了" footer, the
// back-to-top button once scrolled past 300 px and, while that is hidden, "刷新" once there are
// more than 10 rows (or any other count the tab gives).
// The tab keeps its own data and paging; it tells the frame what to show.
class ListTabScaffold : public QWidget {
    Q_OBJECT
public:
    ListTabScaffold(InfiniteListView::RowFactory rows, const QString& emptyText, QWidget* parent = nullptr);
    ListTabScaffold(InfiniteListView::RowPainter rows, const QString& emptyText, QWidget* parent = nullptr);

    void setOnRetry(std::function<void()> f) { m_onRetry = std::move(f); }
    void setOnRefresh(std::function<void()> f) { m_onRefresh = std::move(f); }
    void setOnLoadMore(InfiniteListView::AsyncAction a);

    // The spinner while loading with no rows, else the error with no rows, else the empty
    // text with no rows, else the list. An error over rows leaves the rows in view.
    void showState(bool loading, const std::optional<QString>& error, int rowCount);
    // A bar kept over the top of the list (under the scroll bar), shown while it has text.
    void setTopBar(QLabel* bar);
    void setEmptyText(const QString& text);
    // "刷新" sits at the bottom right (24 px icon) unless placed here: `top` from the top and
    // `right` from the right edge, at the icon's size.
    void setRefreshAt(int iconSize, int top, int right);
    // "刷新" shows while the list holds more than this many rows (10 unless set).
    void setRefreshOverRows(int rows);

    [[nodiscard]] InfiniteListView* list() const { return m_list; }
    [[nodiscard]] QToolButton* topButton() const { return m_top; }
    [[nodiscard]] QToolButton* refreshButton() const { return m_refresh; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] QLabel* errorLabel() const { return m_errorText; }
    [[nodiscard]] int scrollPosition() const;
    [[nodiscard]] int rowCount() const { return m_rowCount; }

signals:
    // The list moved; the position is the scroll bar's value.
    void scrolled(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ListTabScaffold(InfiniteListView* list, const QString& emptyText, QWidget* parent);
    void onScroll();
    void placeOverlays();

    std::function<void()> m_onRetry, m_onRefresh;
    int m_rowCount = 0;
    int m_refreshIcon = 24;
    int m_refreshOver = 10;
    std::optional<QPoint> m_refreshAt; // top, right
    bool m_topShown = false;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_errorPane = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_listPane = nullptr;
    QLabel* m_footer = nullptr;
    InfiniteListView* m_list = nullptr;
    QLabel* m_topBar = nullptr;
    QToolButton* m_top = nullptr;
    QToolButton* m_refresh = nullptr;
};

} // namespace app::detail
