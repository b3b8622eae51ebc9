#include "app/newsservices/bookmarkcachemag.h"

#include "app/account/loginpagerequest.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "uikit/myglobal.h"

namespace app {

BookmarkCacheMag& BookmarkCacheMag::instance()
{
    static BookmarkCacheMag m;
    return m;
}

QString BookmarkCacheMag::buildKey(const QString& id, const QString& type)
{
    return type.trimmed() + QLatin1Char(':') + id.trimmed();
}

void BookmarkCacheMag::syncBatchCheck(const QStringList& keys, std::function<void(QString)> done)
{
    batches << keys;
    if (done)
        done({});
}

void BookmarkCacheMag::setBookmarked(const QString& key, bool marked)
{
    const bool had = m_marked.contains(key);
    if (had == marked)
        return;
    if (marked)
        m_marked.insert(key);
    else
        m_marked.remove(key);
    emit changed();
}

void BookmarkCacheMag::clearForTests()
{
    batches.clear();
    if (!m_marked.isEmpty()) {
        m_marked.clear();
        emit changed();
    }
}

namespace {
bool g_hold = false;
QList<std::function<void()>>& held()
{
    static QList<std::function<void()>> h;
    return h;
}
} // namespace

BookmarkActions::BookmarkActions(QWidget* context, QString pageName, QString itemId, std::function<void(bool)> onBusy)
    : m_context(context), m_page(std::move(pageName)), m_id(std::move(itemId)), m_onBusy(std::move(onBusy))
{
}

QList<BookmarkActions::Call>& BookmarkActions::calls()
{
    static QList<Call> c;
    return c;
}

void BookmarkActions::setHoldRequests(bool hold) { g_hold = hold; }

void BookmarkActions::finishHeld()
{
    const auto pending = std::exchange(held(), {});
    for (const auto& f : pending)
        f();
}

void BookmarkActions::handleToggleTap(bool isBookmarked)
{
    calls().append({QStringLiteral("toggle"), m_page, m_id, isBookmarked});
    if (!Session::current().isSignedIn()) {
        LoginPageRequest::show(m_context);
        return;
    }
    UsageEventArgs a;
    a.opo = QStringLiteral("书签");
    a.opp = ordered_json{{"id", m_id.toStdString()}, {"is_bookmarked", isBookmarked ? "取消收藏" : "收藏"}};
    CollectDataMag::instance().addEventData(QStringLiteral("1"), m_page, a);
    if (m_onBusy)
        m_onBusy(true);
    const QString key = BookmarkCacheMag::buildKey(m_id, QStringLiteral("flash"));
    auto finish = [key, isBookmarked, onBusy = m_onBusy] {
        BookmarkCacheMag::instance().setBookmarked(key, !isBookmarked);
        MyGlobal::showInfo(isBookmarked ? QStringLiteral("已取消书签") : QStringLiteral("已添加到书签"));
        if (onBusy)
            onBusy(false);
    };
    if (g_hold)
        held().append(finish);
    else
        finish();
}

void BookmarkActions::openBookmarkPanel(QWidget*) { calls().append({QStringLiteral("panel"), {}, {}, false}); }

BookmarkActions flashBookmarkActions(QWidget* context, const QString& pageName, const QString& itemId,
                                     std::function<void(bool)> onBusy)
{
    return BookmarkActions(context, pageName, itemId, std::move(onBusy));
}

} // namespace app
