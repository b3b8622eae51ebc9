#pragma once

#include "app/news/newscategory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace app {

// Holds live items while the list moves and hands them over once the scroll position has
// been quiet for `idleDelay`, so rows under the pointer never jump.
class NewsScrollInsertBuffer {
public:
    static constexpr int kIdleDelayMs = 200;
    NewsScrollInsertBuffer(std::function<void()> onScrollStart,
                           std::function<void(QList<NewsModelPtr>)> onFlush, int idleDelayMs = kIdleDelayMs);
    ~NewsScrollInsertBuffer();
    NewsScrollInsertBuffer(const NewsScrollInsertBuffer&) = delete;
    NewsScrollInsertBuffer& operator=(const NewsScrollInsertBuffer&) = delete;

    // Holds one item; starts no timer (an item held at rest waits for the next scroll).
    void enqueue(const NewsModelPtr& item);
    [[nodiscard]] bool contains(const QString& id) const { return _pendingIds.contains(id); }
    // Swaps a held item for a newer copy; false when the id is not held.
    bool replace(const NewsModelPtr& item);
    // Forgets a held item; false when the id is not held.
    bool remove(const QString& id);
    void onScrollActivity();
    // Cancels the timer; held items are dropped without a flush.
    void dispose();

    [[nodiscard]] int pendingCount() const { return int(_pending.size()); }
    [[nodiscard]] bool isScrolling() const { return _isScrolling; }

private:
    void _handleIdle();

    std::function<void()> _onScrollStart;
    std::function<void(QList<NewsModelPtr>)> _onFlush;
    QList<NewsModelPtr> _pending;
    QSet<QString> _pendingIds;
    QTimer _idleTimer;
    bool _isScrolling = false;
};

// Applies the engine's live add/update/delete of the shown category to the view's list.
// It shares the list and id sets with the view and reaches the view only through callbacks.
class NewsListMutationHandler {
public:
    struct Callbacks {
        std::function<NewsCategoryPtr()> currentCategory;
        std::function<bool()> isAwayFromTop;
        std::function<void()> requestRebuild;
        std::function<void()> onContentAdded;
    };
    NewsListMutationHandler(QList<NewsModelPtr>& messages, QSet<QString>& knownIds, QSet<QString>& settledIds,
                            NewsScrollInsertBuffer& insertBuffer, Callbacks callbacks);

    void handleNotification(const NewsCategoryPtr& category);
    void updateHistoryStatus(const QString& id, bool settled);

private:
    void _handleAdd(const NewsModelPtr& item);
    void _handleUpdate(const NewsModelPtr& item);
    void _handleDelete(const NewsModelPtr& item);
    [[nodiscard]] bool _isCurrentCategory(const NewsCategoryModel& category) const;
    [[nodiscard]] bool awayFromTop() const { return _cb.isAwayFromTop && _cb.isAwayFromTop(); }
    void rebuild() const
    {
        if (_cb.requestRebuild)
            _cb.requestRebuild();
    }

    QList<NewsModelPtr>& _messages;
    QSet<QString>& _knownIds;
    QSet<QString>& _settledIds;
    NewsScrollInsertBuffer& _buffer;
    Callbacks _cb;
};

// Notices a filtered list that stayed empty for hours with no user action and asks the view
// to offer clearing the filters. Times are the local clock (corekit::Clock).
class NewsEmptyFilterGuard {
public:
    NewsEmptyFilterGuard(std::function<bool()> hasAnyFilter, std::function<bool()> isListEmpty,
                         std::function<void()> onPrompt, int checkIntervalMs = 600 * 1000);

    void markListHasContent();
    void markListEmpty();
    void recordUserAction();
    void updateTimerState();

    [[nodiscard]] bool isTimerActive() const { return _timer.isActive(); }
    // One step of the periodic check (the timer runs it; tests call it after moving the clock).
    void _check();

    static constexpr int emptyHours = 5;

private:
    void _start();
    void _stop();

    std::function<bool()> _hasAnyFilter;
    std::function<bool()> _isListEmpty;
    std::function<void()> _onPrompt;
    std::optional<QDateTime> _emptySince;
    QDateTime _lastUserAction;
    QTimer _timer;
};

} // namespace app
