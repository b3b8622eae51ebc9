/*
 * Shows a symbol's posts as rows of a lazily built card list, with row heights cached by index.
 * The mag's signals lead into syncRows, which compares the mag's posts with m_shown and updates,
 * appends or rebuilds rows. The row builder and heightOf read m_shown, so it has to hold the new
 * posts before the list is told about them. Row keys are plain indexes: "3" means whatever post
 * stands fourth now. Cards call back into likePost, deletePost and openDetail.
 */
#include "app/detail/post/postview.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/detail/listtab.h"
#include "app/detail/post/postdetailview.h"
#include "app/detail/post/postitem.h"
#include "app/detail/post/postmag.h"
#include "app/detail/post/postrepository.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketevents.h"
#include "corekit/eventbus.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"

#include <QLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// Needs both a user and a non-empty token; a user left without a token counts as signed out.
bool signedIn()
{
    const UserInfoMag& u = UserInfoMag::instance();
    return u.hasUser() && !u.token().isEmpty();
}

// Same posts in the same order and state: the rows can stay.
bool sameCard(const PostModel& a, const PostModel& b)
{
    // These four values decide whether a row is refreshed. A change in another field reaches
    // m_shown, but the card in view stays as it was built.
    return a.idText() == b.idText() && a.liked == b.liked && a.likeCount() == b.likeCount() && a.commentCount() == b.commentCount();
}

} // namespace

PostView::PostView(QWidget* parent, PostMag* mag) : QWidget(parent), m_mag(mag ? mag : &PostMag::instance())
{
    setObjectName(QStringLiteral("PostView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_frame = new ListTabScaffold(
        [this](const QString& key) -> QWidget* {
            const int i = key.toInt();
            // The key is the post's index; one outside m_shown gives no widget.
            if (i < 0 || i >= m_shown.size())
                return nullptr;
            PostItem::Actions a;
            a.like = [this](const PostModel& p) { likePost(p); };
            a.remove = [this](const PostModel& p) { deletePost(p); };
            a.openDetail = [this](const PostModel& p) { openDetail(p); };
            auto* item = new PostItem(m_shown[i], std::move(a));
            // A card can change its height after it was built. The new height goes into the cache
            // as well as the list, so both agree later. An equal height or a key no longer in the
            // list is dropped, which also keeps a resize from answering itself.
            connect(item, &PostItem::heightChanged, this, [this, item, key] {
                const int h = item->layout()->totalHeightForWidth(rowWidth());
                const std::optional<int> at = m_frame->list()->rows().indexOf(key);
                if (at && m_frame->list()->rows().heightAt(*at) != h) {
                    m_heights.insert(key, h);
                    m_frame->list()->resizeRow(key, h);
                }
            });
            return item;
        },
        QStringLiteral("暂无相关帖子"), this);
    box->addWidget(m_frame);
    // The scroll bar coming or going changes the rows' width: measure them again.
    m_frame->list()->viewport()->installEventFilter(this);
    m_frame->setOnRetry([this] { m_mag->loadFirstPage(); });
    m_frame->setOnRefresh([this] { m_mag->loadFirstPage(); });
    m_frame->setRefreshAt(22, 15, 15);
    m_frame->setOnLoadMore([this](std::function<void()> done) {
        // A request that comes while a page is loading is finished at once, so no second load
        // starts and the caller still gets its done.
        if (m_mag->isLoadingMore()) {
            done();
            return;
        }
        m_mag->loadMore(std::move(done));
    });
    // The loop deduces one member pointer type, so a signal added here must have the same
    // signature as the others.
    for (auto sig : {&PostMag::postsChanged, &PostMag::isLoadingChanged, &PostMag::isLoadingMoreChanged, &PostMag::errorTextChanged,
                     &PostMag::hasMoreChanged})
        connect(m_mag, sig, this, [this] { syncRows(); });
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        // Cards read the skin when made: make the ones in view again.
        m_heights.clear();
        for (int i = 0; i < m_shown.size(); ++i)
            m_frame->list()->updateRow(QString::number(i));
    });
    // Signing in or out changes which cards show the delete icon: make the cards again.
    connect(&UserInfoMag::instance(), &UserInfoMag::tokenChanged, this, [this] {
        for (int i = 0; i < m_shown.size(); ++i)
            m_frame->list()->updateRow(QString::number(i));
    });
    // m_symbol is still empty here, so this shows the loading state until the timer below has read
    // the symbol from the event loop.
    showState();
    QTimer::singleShot(0, this, [this] { startAfterFirstFrame(); });
}

PostView::~PostView() = default;

void PostView::startAfterFirstFrame()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    // Set before initialize(), because a signal sent from inside it runs syncRows, which does
    // nothing but show the state while m_symbol is empty. The syncRows call at the end shows posts
    // the mag may already hold.
    m_symbol = code;
    if (!code.isEmpty())
        m_mag->initialize(code);
    syncRows();
}

PostItem* PostView::card(int index) const
{
    return qobject_cast<PostItem*>(m_frame->list()->rowWidget(QString::number(index)));
}

// A hidden list has no dependable viewport width, so the frame's width less the scroll bar's is
// used: 400 with a 15 wide bar gives 385. Below 240 the result is held at 240.
int PostView::rowWidth() const
{
    InfiniteListView* list = m_frame->list();
    const int w = list->isVisible() ? list->viewport()->width() : m_frame->width() - list->verticalScrollBar()->sizeHint().width();
    return std::max(240, w);
}

// Measures a post on first use and keeps the result. index must be within m_shown, and whoever
// changes the post or the width has to drop the entry first.
int PostView::heightOf(int index)
{
    const QString key = QString::number(index);
    auto it = m_heights.find(key);
    if (it == m_heights.end())
        it = m_heights.insert(key, PostItem::measureHeight(m_shown[index], rowWidth()));
    return *it;
}

bool PostView::eventFilter(QObject* watched, QEvent* event)
{
    // Watches without consuming: the viewport still gets its resize event.
    if (event->type() == QEvent::Resize && watched == m_frame->list()->viewport())
        remeasure();
    return QWidget::eventFilter(watched, event);
}

void PostView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    remeasure();
}

void PostView::remeasure()
{
    const int w = rowWidth();
    if (w == m_measuredWidth || m_shown.isEmpty())
        return;
    // Stored before the rows are updated, since an update can resize the viewport and come back
    // here; at the same width that nested call ends at the check above.
    m_measuredWidth = w;
    m_heights.clear();
    for (int i = 0; i < m_shown.size(); ++i)
        m_frame->list()->updateRow(QString::number(i), heightOf(i));
}

// Keeps the list in step with the mag. If the shown ids are still the start of the new list, rows
// are kept: 20 shown and 40 posts append keys "20" to "39". After a deletion, 19 posts against 20
// shown rebuild the list, because the indexes behind the keys have moved.
void PostView::syncRows()
{
    if (m_symbol.isEmpty()) { // the tab has not read its symbol, or there is none
        showState();
        return;
    }
    const QList<PostModel>& next = m_mag->posts();
    InfiniteListView* list = m_frame->list();
    m_measuredWidth = rowWidth();
    bool prefix = next.size() >= m_shown.size();
    for (int i = 0; prefix && i < m_shown.size(); ++i)
        prefix = next[i].idText() == m_shown[i].idText();
    if (prefix) {
        // More pages, or the same posts with a changed like or count.
        const int old = int(m_shown.size());
        // The old posts are kept for the comparison, as m_shown must already be the new list when
        // heightOf measures from it.
        const QList<PostModel> before = m_shown;
        m_shown = next;
        for (int i = 0; i < old; ++i)
            if (!sameCard(before[i], next[i])) {
                // Without this removal heightOf would return the height measured for the old
                // state.
                m_heights.remove(QString::number(i));
                list->updateRow(QString::number(i), heightOf(i));
            }
        QList<ListRow> rows;
        for (int i = old; i < next.size(); ++i)
            rows.push_back({QString::number(i), heightOf(i)});
        if (!rows.isEmpty())
            list->insertRows(list->itemCount(), rows);
    } else {
        m_shown = next;
        m_heights.clear();
        list->clearRows();
        QList<ListRow> rows;
        for (int i = 0; i < next.size(); ++i)
            rows.push_back({QString::number(i), heightOf(i)});
        list->insertRows(0, rows);
    }
    list->setHasMore(m_mag->hasMore());
    showState();
}

void PostView::showState()
{
    if (m_symbol.isEmpty()) {
        m_frame->showState(true, std::nullopt, 0);
        return;
    }
    m_frame->showState(m_mag->isLoading(), m_mag->errorText(), int(m_shown.size()));
}

void PostView::likePost(const PostModel& post)
{
    if (!signedIn()) {
        LoginPageRequest::show(this);
        return;
    }
    UsageEventArgs args;
    // Names the action about to happen, so it is read before toggleLike: a post already liked
    // reports the cancel text.
    args.opo = post.isLiked() ? QStringLiteral("取消点赞") : QStringLiteral("点赞");
    args.opp = post.idText().trimmed().toStdString();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情帖子"), args);
    // Nothing is done here on success; a changed like gets to the card through the mag's signals
    // and syncRows.
    m_mag->toggleLike(post, {}, [](const PostError& e) { MyGlobal::showInfo(e.toString()); });
}

void PostView::deletePost(const PostModel& post)
{
    // Copied, because the reply comes later and the callbacks can't rely on the caller's post
    // still being there.
    const QString id = post.idText();
    if (id.isEmpty())
        return;
    if (!signedIn()) {
        LoginPageRequest::show(this);
        return;
    }
    PostRepository::deleteFeed(
        id, this,
        [this, id] {
            // The mag drops the post before the event is fired, so listeners find it already gone
            // from the mag.
            m_mag->removePostById(id);
            corekit::EventBusManager::fire(PostDeletedEvent{});
            MyGlobal::showInfo(QStringLiteral("删除成功"));
        },
        [](const PostError& e) { MyGlobal::showInfo(e.message()); });
}

void PostView::openDetail(const PostModel& post)
{
    PostDetailView::open(this, post);
}

} // namespace app::detail
