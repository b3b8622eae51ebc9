#pragma once

#include "uikit/controls/listrows.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>

namespace app {

// The load-more list: rows by key, each with its own height, in a virtualised view that
// keeps only the rows in view as widgets (or paints only those). It asks for the next
// page once 80 % of the way down, and for a refresh when pulled more than 5 px past the
// top in one step; the owner's callbacks get a `done` function to call when their work
// has finished. Rows inserted above the reader while the list is scrolled keep the
// reader's place; at the top the new rows show.
class InfiniteListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using AsyncAction = std::function<void(std::function<void()> done)>;
    // Makes the widget of a row while it is in view. The list owns it and lets it go when
    // the row leaves the view, is updated or is removed.
    using RowFactory = std::function<QWidget*(const QString& key)>;
    // Paints a row in view; `rect` is in viewport coordinates.
    using RowPainter = std::function<void(QPainter& painter, const QRect& rect, const QString& key, bool hovered)>;
    // Puts the item of `key` into a row widget that showed another (or the same) row before;
    // false when this widget cannot show it (the list then lets it go and makes one).
    using RowBinder = std::function<bool(QWidget* row, const QString& key)>;

    InfiniteListView(RowFactory rowFactory, QWidget* noMoreFooter, QWidget* parent = nullptr);
    InfiniteListView(RowPainter rowPainter, QWidget* noMoreFooter, QWidget* parent = nullptr);

    void setOnLoadMore(AsyncAction a) { m_onLoadMore = std::move(a); }
    void setOnRefresh(AsyncAction a) { m_onRefresh = std::move(a); }
    // More is asked for within this many pixels of the end, instead of past 80 % of the range.
    void setLoadMoreWithin(int pixels) { m_loadMoreWithin = pixels; }
    void setHasMore(bool hasMore);
    // Widget lists: rows that leave the view are kept, hidden, up to a viewport's worth and
    // a little; once that many are kept, rows that come into view get the oldest through
    // `binder` instead of being made anew, and a row that comes back first gets the widget
    // that showed it last. Without a binder each row in view is made.
    void setRowBinder(RowBinder binder) { m_binder = std::move(binder); }
    // Rows of one kind bind a spare that showed that kind cheaper: a new row takes the oldest
    // spare of its kind before the oldest of all.
    void setRowKind(std::function<int(const QString& key)> kindOf) { m_kindOf = std::move(kindOf); }
    // Set, the widgets kept (in view and spare) are twice the most rows seen in view at once
    // and `rows` more, and a new row takes the oldest spare while more than `rows` are kept
    // (unset: spares up to the rows in view and two). Rows of uneven heights or of many kinds
    // scrolled a page at a time then come in without new widgets.
    void setSpareSlack(int rows) { m_spareSlack = std::max(0, rows); }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }

    // Rows go in before the row at `index` (0: the top; itemCount(): the end). A key
    // already in the list is skipped; the answer is how many went in.
    int insertRows(int index, const QList<ListRow>& rows);
    bool insertRow(int index, const ListRow& row) { return insertRows(index, {row}) == 1; }
    // The row's item changed: it is painted or made again, with a new height if given.
    bool updateRow(const QString& key, std::optional<int> height = std::nullopt);
    // The row's height changed but its item did not: a row in view keeps its widget.
    bool resizeRow(const QString& key, int height);
    bool removeRow(const QString& key);
    void clearRows();

    [[nodiscard]] const ListRows& rows() const { return m_rows; }
    [[nodiscard]] int itemCount() const { return m_rows.count(); }
    // The row's place in viewport coordinates (outside the viewport when not in view).
    [[nodiscard]] QRect rowRect(const QString& key) const;
    // Widget lists: the widget of a row in view, and how many rows have one.
    [[nodiscard]] QWidget* rowWidget(const QString& key) const { return m_live.value(key); }
    [[nodiscard]] int rowWidgetCount() const { return int(m_live.size()); }
    // Widget lists with a binder: the hidden widgets kept for reuse.
    [[nodiscard]] int spareRowWidgetCount() const { return int(m_spare.size()); }

    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] QWidget* footer() const { return m_footer; }
    // What the footer shows: "noMore", "spinner" or "empty".
    [[nodiscard]] QString footerState() const;

    // A scroll position change (what the scroll bar reports).
    void handleScroll();
    // One overscroll step past the top (negative = pulled down at the top).
    void handleOverscroll(double overscroll);

signals:
    // Painted lists: a left click on a row.
    void rowTapped(const QString& key);

protected:
    void wheelEvent(QWheelEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    InfiniteListView(RowFactory rowFactory, RowPainter rowPainter, QWidget* noMoreFooter, QWidget* parent);
    void loadMoreData();
    void refreshData();
    void rebuildFooter();
    [[nodiscard]] int footerHeight() const;
    // After a change of rows: the new scroll range, the reader's place moved by `keep`
    // (the height added or taken above it), then the rows in view placed again.
    void settle(qint64 keep);
    void updateScrollRange();
    void layoutRows();
    void dropRowWidget(const QString& key);
    void dropWidget(QWidget* w);
    // A widget for the row at `key` entering the view: its own spare, else the oldest spare
    // bound to it when `takeOldest`, else a new one.
    [[nodiscard]] QWidget* rowWidgetFor(const QString& key, bool takeOldest);
    [[nodiscard]] QWidget* newRowWidget(const QString& key);
    [[nodiscard]] qsizetype spareRoom(qsizetype inView);
    [[nodiscard]] std::optional<QString> keyAtViewport(QPoint pos) const;
    void setHoveredKey(const std::optional<QString>& key);
    // After rows moved: the window hears of the pointer where it rests, once the events in
    // hand are done.
    void recheckPointer();

    RowFactory m_factory;
    RowPainter m_painter;
    RowBinder m_binder;
    std::function<int(const QString& key)> m_kindOf;
    AsyncAction m_onLoadMore, m_onRefresh;
    std::optional<int> m_loadMoreWithin;
    ListRows m_rows;
    QHash<QString, QWidget*> m_live;
    // Hidden row widgets for reuse, oldest first, each with the row it showed last.
    struct SpareRow {
        QWidget* widget;
        QString key;
    };
    QList<SpareRow> m_spare;
    std::optional<int> m_spareSlack;
    qsizetype m_mostInView = 0;
    QWidget* m_noMore = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_topSpinner = nullptr;
    std::optional<QString> m_hoveredKey, m_pressedKey;
    bool m_footerShown = false;
    bool m_pointerCheckPending = false;
    bool m_settling = false;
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
