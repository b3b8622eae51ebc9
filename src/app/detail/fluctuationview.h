#pragma once

#include "app/detail/fluctuation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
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

    explicit FluctuationView(QWidget* parent = nullptr, EventsFetch fetch = {});

    [[nodiscard]] const FluctuationGrouping& grouping() const { return m_grouping; }
    [[nodiscard]] const std::optional<QString>& stickyDate() const { return m_sticky; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] qint64 lastId() const { return m_lastId; }
    [[nodiscard]] InfiniteListView* list() const { return m_list; }
    [[nodiscard]] QToolButton* topButton() const { return m_top; }
    [[nodiscard]] QToolButton* refreshButton() const { return m_refresh; }
    [[nodiscard]] QLabel* dateBar() const { return m_dateBar; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }

    void _initCodeAndLoad();
    void _loadMore(std::function<void()> finished = {});
    void _refresh();
    void _handleScroll();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void regroup();
    void showState();
    void placeOverlays();
    void paintRow(QPainter& p, const QRect& rect, int index) const;

    EventsFetch m_fetch;
    QString m_code;
    QList<FluctuationItemMo> m_events;
    FluctuationGrouping m_grouping;
    std::optional<QString> m_sticky;
    qint64 m_lastId = 0;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    bool m_topShown = false;
    quint64 m_generation = 0;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_errorPane = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_listPane = nullptr;
    InfiniteListView* m_list = nullptr;
    QLabel* m_dateBar = nullptr;
    QToolButton* m_top = nullptr;
    QToolButton* m_refresh = nullptr;
};

} // namespace app::detail
