/*
 * Applies live changes to the shown flash list and holds new items back while the reader is away
 * from the top. A notification passes the category check and the major-article filter, then
 * branches on its action code into add, update or delete. An item may be held rather than shown,
 * so the branches treat the insert buffer, the message list and the known and settled id sets as
 * one state. The buffer hands its items over through the flush callback once scrolling goes quiet.
 * A separate guard times how long a filtered list stays empty and then prompts.
 */
#include "app/newsview/newslistmutation.h"

#include "app/news/flashvisibility.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"

namespace app {

using corekit::LogUtils;

// --- NewsScrollInsertBuffer ---

NewsScrollInsertBuffer::NewsScrollInsertBuffer(std::function<void()> onScrollStart,
                                               std::function<void(QList<NewsModelPtr>)> onFlush, int idleDelayMs)
    : _onScrollStart(std::move(onScrollStart)), _onFlush(std::move(onFlush))
{
    // Single shot, and restarted by each scroll event, so it fires once, a full interval after the
    // last event.
    _idleTimer.setSingleShot(true);
    _idleTimer.setInterval(idleDelayMs);
    QObject::connect(&_idleTimer, &QTimer::timeout, [this] { _handleIdle(); });
}

NewsScrollInsertBuffer::~NewsScrollInsertBuffer() { dispose(); }

// Does not look for duplicates itself; _handleAdd asks contains() first. The list keeps the
// arrival order and the id set answers lookups, so a change to one must be made to the other.
void NewsScrollInsertBuffer::enqueue(const NewsModelPtr& item)
{
    if (!item)
        return;
    _pending.append(item);
    _pendingIds.insert(item->id);
}

bool NewsScrollInsertBuffer::replace(const NewsModelPtr& item)
{
    if (!item || !_pendingIds.contains(item->id))
        return false;
    // The newer copy takes the old one's position, so the arrival order holds and the id set needs
    // no change.
    for (auto& held : _pending)
        if (held->id == item->id)
            held = item;
    return true;
}

bool NewsScrollInsertBuffer::remove(const QString& id)
{
    if (!_pendingIds.remove(id))
        return false;
    _pending.removeIf([&](const NewsModelPtr& held) { return held->id == id; });
    return true;
}

// With the default 200 ms, activity at 0, 150 and 300 ms calls onScrollStart once, at 0, and
// flushes at 500 ms.
void NewsScrollInsertBuffer::onScrollActivity()
{
    if (!_isScrolling) {
        _isScrolling = true;
        if (_onScrollStart)
            _onScrollStart();
    }
    _idleTimer.start();
}

void NewsScrollInsertBuffer::dispose()
{
    _idleTimer.stop();
    _pending.clear();
    _pendingIds.clear();
}

void NewsScrollInsertBuffer::_handleIdle()
{
    if (!_isScrolling && _pending.isEmpty())
        return;
    QList<NewsModelPtr> copy;
    // Emptied before the callback runs, so an item enqueued from inside it joins a fresh batch. A
    // scroll that ends with nothing held still calls onFlush, with an empty list.
    copy.swap(_pending);
    _pendingIds.clear();
    _isScrolling = false;
    if (_onFlush)
        _onFlush(std::move(copy));
}

// --- NewsListMutationHandler ---

NewsListMutationHandler::NewsListMutationHandler(QList<NewsModelPtr>& messages, QSet<QString>& knownIds,
                                                 QSet<QString>& settledIds, NewsScrollInsertBuffer& insertBuffer,
                                                 Callbacks callbacks)
    : _messages(messages), _knownIds(knownIds), _settledIds(settledIds), _buffer(insertBuffer),
      _cb(std::move(callbacks))
{
}

bool NewsListMutationHandler::_isCurrentCategory(const NewsCategoryModel& category) const
{
    const NewsCategoryPtr cur = _cb.currentCategory ? _cb.currentCategory() : nullptr;
    // Both id and name must match; a category with the same id under another name is not taken as
    // the shown one.
    return cur && cur->id == category.id && cur->name == category.name;
}

void NewsListMutationHandler::handleNotification(const NewsCategoryPtr& category)
{
    if (!category || !_isCurrentCategory(*category))
        return;
    const NewsModelPtr item = category->lastChangedNews;
    if (!item || !FlashVisibilityPolicy::passesMajorArticleFilters(*item))
        return;
    switch (item->action) {
    case 1: _handleAdd(item); break;
    case 2: _handleUpdate(item); break;
    case 3: _handleDelete(item); break;
    default: LogUtils::i(QStringLiteral("未知的消息操作类型: ") + QString::number(item->action)); break;
    }
}

void NewsListMutationHandler::_handleAdd(const NewsModelPtr& item)
{
    if (_knownIds.contains(item->id) || _buffer.contains(item->id)) {
        const NewsCategoryPtr cur = _cb.currentCategory ? _cb.currentCategory() : nullptr;
        LogUtils::e(QStringLiteral("【FlashUI-Duplicate】_handleAddMessage 收到已存在 ID 的快讯，直接丢弃: id=") + item->id
                    + QStringLiteral(", title=") + item->title + QStringLiteral(", time=") + item->time.value_or(QString())
                    + QStringLiteral(", curCategoryTitle=") + (cur ? cur->name : QString())
                    + QStringLiteral(", curCategoryId=") + (cur ? QString::number(cur->id) : QString())
                    + QStringLiteral(", currentMessageCount=") + QString::number(_messages.size())
                    + QStringLiteral(", pendingCount=") + QString::number(_buffer.pendingCount()));
        return;
    }
    if (!FlashVisibilityPolicy::passesNormalListFilters(*item))
        return;
    if (awayFromTop()) {
        _buffer.enqueue(item);
        // Known while still held, so the id stays covered after the flush empties the buffer's own
        // id set.
        _knownIds.insert(item->id);
        _settledIds.insert(item->id); // a held item is inserted without its slide-in
        return;
    }
    // Newest first. The id is not marked settled here, unlike that of a held item, which leaves
    // the new row its slide-in.
    _messages.prepend(item);
    _knownIds.insert(item->id);
    if (_cb.onContentAdded)
        _cb.onContentAdded();
    rebuild();
}

void NewsListMutationHandler::_handleUpdate(const NewsModelPtr& item)
{
    // A held item has not reached the list yet: the newer copy takes its place in the buffer,
    // otherwise the stale text would be inserted at the next flush.
    if (_buffer.replace(item)) {
        LogUtils::i(QStringLiteral("修改快讯"));
        return;
    }
    for (auto& shown : _messages) {
        if (shown->id == item->id) {
            LogUtils::i(QStringLiteral("修改快讯"));
            shown = item;
            // Settled, so a changed text does not slide in again as if it were new.
            _settledIds.insert(item->id);
            if (!awayFromTop())
                rebuild();
            return;
        }
    }
    // Neither held nor shown: the update is treated as an add and meets the same duplicate check
    // and list filter.
    _handleAdd(item);
}

void NewsListMutationHandler::_handleDelete(const NewsModelPtr& item)
{
    if (_buffer.remove(item->id)) {
        LogUtils::i(QStringLiteral("删除快讯"));
        // Forgetting the id in both sets lets a later add with the same id in again.
        _knownIds.remove(item->id);
        _settledIds.remove(item->id);
        return;
    }
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        if (_messages[i]->id == item->id) {
            LogUtils::i(QStringLiteral("删除快讯"));
            _messages.removeAt(i);
            _knownIds.remove(item->id);
            _settledIds.remove(item->id);
            if (!awayFromTop())
                rebuild();
            return;
        }
    }
}

void NewsListMutationHandler::updateHistoryStatus(const QString& id, bool settled)
{
    if (id.isEmpty())
        return;
    if (settled)
        _settledIds.insert(id);
    else
        _settledIds.remove(id);
    rebuild();
}

// --- NewsEmptyFilterGuard ---

NewsEmptyFilterGuard::NewsEmptyFilterGuard(std::function<bool()> hasAnyFilter, std::function<bool()> isListEmpty,
                                           std::function<void()> onPrompt, int checkIntervalMs)
    : _hasAnyFilter(std::move(hasAnyFilter)), _isListEmpty(std::move(isListEmpty)), _onPrompt(std::move(onPrompt)),
      _lastUserAction(corekit::Clock::now())
{
    _timer.setInterval(checkIntervalMs);
    QObject::connect(&_timer, &QTimer::timeout, [this] { _check(); });
}

void NewsEmptyFilterGuard::markListHasContent()
{
    _emptySince.reset();
    _stop();
}

void NewsEmptyFilterGuard::markListEmpty()
{
    // Only the first call sets the time; repeated reports of an empty list must not restart the
    // count.
    if (!_emptySince)
        _emptySince = corekit::Clock::now();
}

void NewsEmptyFilterGuard::recordUserAction() { _lastUserAction = corekit::Clock::now(); }

void NewsEmptyFilterGuard::updateTimerState()
{
    if (_isListEmpty() && _hasAnyFilter()) {
        // A running timer is left alone, since restarting it on frequent calls would keep pushing
        // the next check away.
        if (!_timer.isActive())
            _start();
    } else {
        _stop();
    }
}

void NewsEmptyFilterGuard::_start()
{
    _timer.stop();
    _timer.start();
}

void NewsEmptyFilterGuard::_stop() { _timer.stop(); }

void NewsEmptyFilterGuard::_check()
{
    if (!_isListEmpty()) {
        markListHasContent();
        return;
    }
    if (!_hasAnyFilter()) {
        _stop();
        return;
    }
    const QDateTime now = corekit::Clock::now();
    if (!_emptySince)
        _emptySince = now;
    // Whole hours by integer division: 17999 s gives 4 and waits, 18000 s gives 5 and goes on.
    if (_emptySince->secsTo(now) / 3600 < emptyHours)
        return;
    // No action since the count (re)started. An action at the very start counts as before it:
    // the count restarts from the last action, and must be able to prompt again from there.
    if (_lastUserAction <= *_emptySince) {
        if (_onPrompt)
            _onPrompt();
    } else {
        // Empty since 08:00 with an action at 10:00: the 13:00 check moves the start to 10:00, and
        // the prompt comes at the first check from 15:00 on.
        _emptySince = _lastUserAction;
    }
}

} // namespace app
