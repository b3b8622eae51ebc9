/*
 * Declares the widget that lists a symbol's price-move events under date headers. Pages come in
 * through the fetch function, are collected in m_events and arranged in m_grouping, while the
 * paging object keeps the next id, the error and whether more pages follow.
 */
#pragma once

#include "app/detail/fluctuation.h"
#include "app/detail/listtab.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace app {
class InfiniteListView;
}

namespace app::detail {

// The abnormal moves of the symbol of the chart session around it, under date headers,
// with a date bar that follows the list.
class FluctuationView : public QWidget {
    Q_OBJECT
public:
    using EventsFetch = std::function<void(const QString& fullCode, qint64 lastId, QObject* context,
                                           std::function<void(FluctuationEventResponse)> done,
                                           std::function<void(const QString& error)> fail)>;

    // An empty fetch falls back to FluctuationRepository::fetchFluctuationEvents.
    explicit FluctuationView(QWidget* parent = nullptr, EventsFetch fetch = {});

    [[nodiscard]] const FluctuationGrouping& grouping() const { return m_grouping; }
    [[nodiscard]] const std::optional<QString>& stickyDate() const { return m_sticky; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_paging.error(); }
    [[nodiscard]] bool hasMore() const { return m_paging.hasMore(); }
    [[nodiscard]] qint64 lastId() const { return m_paging.next(); }
    [[nodiscard]] InfiniteListView* list() const;
    [[nodiscard]] QToolButton* topButton() const;
    [[nodiscard]] QToolButton* refreshButton() const;
    [[nodiscard]] QLabel* dateBar() const { return m_dateBar; }
    [[nodiscard]] QPushButton* retryButton() const;

    void _initCodeAndLoad();
    void _loadMore(std::function<void()> finished = {});
    // Empties the list and loads from the start; does nothing until _initCodeAndLoad has found a
    // symbol.
    void _refresh();
    void _handleScroll();

private:
    void regroup();
    void showState();
    void paintRow(QPainter& p, const QRect& rect, int index) const;

    EventsFetch m_fetch;
    QString m_code;
    // In the order received; the order by time exists only in m_grouping.
    QList<FluctuationItemMo> m_events;
    FluctuationGrouping m_grouping;
    // Carried from one grouping to the next, and unset when the grouping has no header.
    std::optional<QString> m_sticky;
    // Paged by the last event's id.
    using Paging = ListTabPaging<qint64, FluctuationEventResponse>;
    Paging m_paging;

    ListTabScaffold* m_frame = nullptr;
    QLabel* m_dateBar = nullptr;
};

} // namespace app::detail
