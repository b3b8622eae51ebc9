#pragma once

#include "app/core/pager.h"
#include "corekit/console.h"
#include "uikit/controls/infinitelistview.h"

#include <QPointer>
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
    // A band this high under the list holds the bottom-right buttons, so that they lie over
    // no row (0, the default: they float over the list's bottom).
    void setButtonBand(int height);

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
    int m_buttonBand = 0;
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

// One list tab's load-more loop: one page asked at a time through the tab's fetch, a page of
// a list since started again dropped, and the frame told what to show once a page is in or
// has failed. The tab keeps its rows; `take` adds a page's rows and says where the next starts.
template <class Cursor, class Page>
class ListTabPaging {
public:
    using OnPage = std::function<void(Page page)>;
    using OnError = std::function<void(const QString& why)>;
    // Where the list goes on after a page: none, or `more` false, ends it.
    struct Next {
        std::optional<Cursor> at;
        bool more = true;
    };
    struct Parts {
        std::function<void(const Cursor& cursor, OnPage onPage, OnError onError)> fetch;
        std::function<Next(Page& page)> take;
        std::function<int()> rows;
        std::function<bool()> ready;     // false: nothing to ask (no symbol yet)
        std::function<void()> shown;     // after the frame's state, what else the tab shows
        QString failureText;             // shown when a page fails
        QString consoleTag;              // a failure's console line; none when empty
        bool onePage = false;            // the service has one page: a failure ends the list too
    };

    // Binds the loop to its tab (the owner, which the frame's load-more then drives).
    void attach(QObject* owner, ListTabScaffold* frame, Parts parts)
    {
        m_owner = owner;
        m_frame = frame;
        m_parts = std::move(parts);
        frame->setOnLoadMore([this](std::function<void()> done) { loadMore(std::move(done)); });
    }

    // The list starts again at `first` (the tab has cleared its rows); a page under way is dropped.
    void restart(Cursor first = Cursor{}, std::function<void()> finished = {})
    {
        m_pager.restart(std::move(first));
        m_error.reset();
        m_firstLoading = true;
        loadMore(std::move(finished));
    }

    void loadMore(std::function<void()> finished = {})
    {
        const auto ticket = (m_parts.ready && !m_parts.ready()) ? std::nullopt : m_pager.begin();
        if (!ticket) {
            if (finished)
                finished();
            return;
        }
        m_error.reset();
        QPointer<QObject> owner(m_owner);
        const auto end = [this, owner, finished] {
            if (!owner)
                return;
            m_firstLoading = false;
            m_frame->list()->setHasMore(m_pager.hasMore());
            showState();
            if (finished)
                finished();
        };
        m_parts.fetch(
            m_pager.next(),
            [this, owner, ticket = *ticket, end](Page page) {
                if (!owner || !m_pager.holds(ticket))
                    return;
                if (m_parts.onePage) {
                    m_pager.arrivedLast();
                    (void)m_parts.take(page);
                } else {
                    Next next = m_parts.take(page);
                    m_pager.arrived(std::move(next.at), next.more);
                }
                end();
            },
            [this, owner, ticket = *ticket, end](const QString& why) {
                if (!owner || !m_pager.holds(ticket))
                    return;
                if (m_parts.onePage)
                    m_pager.arrivedLast();
                else
                    m_pager.failed();
                if (!m_parts.consoleTag.isEmpty())
                    corekit::Console::debug(m_parts.consoleTag + why);
                m_error = m_parts.failureText;
                end();
            });
        showState();
    }

    // A state the tab sets itself (no symbol to ask for).
    void setError(const QString& text)
    {
        m_error = text;
        showState();
    }

    void showState()
    {
        m_frame->showState(m_firstLoading, m_error, m_parts.rows ? m_parts.rows() : 0);
        if (m_parts.shown)
            m_parts.shown();
    }

    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    [[nodiscard]] bool hasMore() const { return m_pager.hasMore(); }
    [[nodiscard]] const Cursor& next() const { return m_pager.next(); }

private:
    QObject* m_owner = nullptr;
    ListTabScaffold* m_frame = nullptr;
    Parts m_parts;
    Pager<Cursor> m_pager;
    bool m_firstLoading = false;
    std::optional<QString> m_error;
};

} // namespace app::detail
