/*
 * Shows the strip of small action buttons for one news item and keeps its comment count up to
 * date. The count arrives by two paths, a shared notifier and a single delayed request, and both
 * store it in m_commentAllowed and m_commentCount before calling rebuild(). That method throws
 * away all buttons and makes new ones from the present state, so nothing else may keep a pointer
 * to a button across a change. Switching live comments on or off attaches or detaches the notifier
 * and starts or stops the delay, while bookmark and skin changes also end in rebuild().
 */
#include "app/newsview/newsitembottomrightbtn.h"

#include "app/account/loginpagerequest.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/news/newsettingmag.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/newscommentmag.h"
#include "app/newsservices/newscommentpanel.h"
#include "app/newsview/newsshareview.h"
#include "uikit/controls/mybadgenumview.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"

namespace app {

namespace {

// A function-local static is created on first use, so an opener can be set at any point of
// start-up. It is shared by all strips, and while it is empty _showShare() opens the built-in
// card.
NewsItemBottomRightBtn::ShareOpener& shareOpener()
{
    static NewsItemBottomRightBtn::ShareOpener f;
    return f;
}

void record(const QString& what)
{
    UsageEventArgs a;
    a.opo = what;
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), a);
}

// For "new_copy" this gives assets/svg/new_copy.svg, or assets/dark/dark_new_copy.svg in the dark
// skin.
QString asset(const QString& name, bool dark)
{
    return dark ? QStringLiteral("assets/dark/dark_") + name + QStringLiteral(".svg")
                : QStringLiteral("assets/svg/") + name + QStringLiteral(".svg");
}

constexpr int kBadgeRoom = 8; // the badge stands this far beyond the comment icon's corner

} // namespace

void NewsItemBottomRightBtn::setShareOpener(ShareOpener opener) { shareOpener() = std::move(opener); }

QString NewsItemBottomRightBtn::_commentBadgeText(qint64 count)
{
    if (count <= 0)
        return {};
    if (count < 100)
        return QString::number(count);
    return QStringLiteral("99+");
}

NewsItemBottomRightBtn::NewsItemBottomRightBtn(NewsModelPtr model, bool liveComments, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_live(liveComments)
{
    setObjectName(QStringLiteral("itemButtons"));
    // The size is 4 * 16 + 3 * 8 + 8 = 96 by 16 + 8 + 4 = 28. It has room for four buttons even
    // when the comment button is absent, so the host need not place the strip again when that
    // button appears.
    setFixedSize(4 * kIcon + 3 * kGap + kBadgeRoom, kIcon + kBadgeRoom + 4);
    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(kPrefetchMs);
    connect(&m_prefetch, &QTimer::timeout, this, [this] {
        if (m_live)
            _loadCommentCountNow();
    });
    // A change to any bookmark rebuilds the strip, since the signal is not filtered by item here.
    connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::changed, this, [this] { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
    if (m_live) {
        _attachCommentListenable();
        _updateCommentPrefetchSchedule();
    }
}

NewsItemBottomRightBtn::~NewsItemBottomRightBtn()
{
    m_prefetch.stop();
    _detachCommentListenable();
}

// A missing model gives an empty id, and the comment methods take that as a reason to do nothing.
QString NewsItemBottomRightBtn::itemId() const { return m_model ? m_model->id.trimmed() : QString(); }

bool NewsItemBottomRightBtn::isBookmarked() const
{
    return BookmarkCacheMag::instance().isBookmarked(BookmarkCacheMag::buildKey(itemId(), QStringLiteral("flash")));
}

// Switching off within the first second cancels the request before it is sent. The count already
// known stays on show, and m_countRequested is kept, so switching on again follows the notifier
// but asks at most once for the same item.
void NewsItemBottomRightBtn::setLiveComments(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    if (live) {
        _attachCommentListenable();
        _updateCommentPrefetchSchedule();
    } else {
        m_prefetch.stop();
        _detachCommentListenable();
    }
}

void NewsItemBottomRightBtn::setModel(NewsModelPtr model)
{
    const QString before = itemId();
    m_model = std::move(model);
    // A new record with the same id only refreshes the buttons; the count and the request already
    // made still hold for it.
    if (itemId() == before) {
        rebuild();
        return;
    }
    _detachCommentListenable();
    if (m_live)
        _attachCommentListenable();
    m_prefetch.stop();
    // The limit of one request counts per item, so a different id may ask again.
    m_countRequested = false;
    m_commentAllowed = false;
    m_commentCount = 0;
    _updateCommentPrefetchSchedule();
    rebuild();
}

void NewsItemBottomRightBtn::_attachCommentListenable()
{
    // A second connection would run onCount() twice for each change, so an attached strip is left
    // as it is. To follow another item, detach first.
    if (m_notifier)
        return;
    const QString id = itemId();
    if (id.isEmpty())
        return;
    m_notifier = NewsCommentMag::instance().countListenable(id);
    m_listener = connect(m_notifier.data(), &NewsCommentCountNotifier::changed, this, [this] { onCount(); });
    // The signal tells only of later changes, so the value the notifier already holds is read at
    // once.
    onCount();
}

// May be called when nothing is attached. The notifier is only let go, not deleted, because the
// strip does not own it.
void NewsItemBottomRightBtn::_detachCommentListenable()
{
    if (m_listener)
        disconnect(m_listener);
    m_listener = {};
    m_notifier = nullptr;
}

void NewsItemBottomRightBtn::onCount()
{
    if (!m_notifier)
        return;
    const NewsCommentCountModel& c = m_notifier->value();
    const bool allowed = c.allowed == 1;
    // A rebuild replaces every button widget, so it is skipped when neither value has changed.
    if (allowed != m_commentAllowed || c.total != m_commentCount) {
        m_commentAllowed = allowed;
        m_commentCount = c.total;
        rebuild();
    }
}

// Stopping first means each call begins a full new delay, and the timer stays stopped if there is
// nothing to ask for.
void NewsItemBottomRightBtn::_updateCommentPrefetchSchedule()
{
    m_prefetch.stop();
    if (m_live && !m_countRequested && !itemId().isEmpty())
        m_prefetch.start();
}

void NewsItemBottomRightBtn::_loadCommentCountNow()
{
    if (!m_live || m_countRequested || itemId().isEmpty())
        return;
    // Set before the request goes out, so a timer that fires while the reply is pending cannot ask
    // a second time.
    m_countRequested = true;
    const QString asked = itemId();
    NewsCommentMag::instance().fetchCommentCountCached(asked, this, [this, asked](NewsCommentCountModel c) {
        if (asked != itemId())
            return; // the row shows another item now
        m_commentAllowed = c.allowed == 1;
        m_commentCount = c.total;
        rebuild();
    });
}

// The size test covers the moment when comments are allowed but the buttons have not been rebuilt
// yet; index 0 would then be the copy button.
QWidget* NewsItemBottomRightBtn::commentButton() const
{
    return m_commentAllowed && m_buttons.size() == 4 ? m_buttons[0] : nullptr;
}
// Copy, bookmark and share are counted from the end because the comment button is optional: copy
// is at index 0 of three or index 1 of four. On an empty list the index is negative, and value()
// returns null for it.
QWidget* NewsItemBottomRightBtn::copyButton() const { return m_buttons.value(m_buttons.size() - 3); }
QWidget* NewsItemBottomRightBtn::bookmarkButton() const { return m_buttons.value(m_buttons.size() - 2); }
QWidget* NewsItemBottomRightBtn::shareButton() const { return m_buttons.value(m_buttons.size() - 1); }

// Needs m_commentAllowed and m_commentCount to be set beforehand. The order of the make() calls
// below is the order on screen, and the button getters depend on it.
void NewsItemBottomRightBtn::rebuild()
{
    // A button's own tap may be what rebuilds: the old ones go once it has returned.
    for (auto* b : std::as_const(m_buttons)) {
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    if (m_badge) {
        m_badge->hide();
        m_badge->deleteLater();
        m_badge = nullptr;
    }
    const bool dark = SkinMgr::isDark();
    auto make = [&](const QString& name, const QString& active, const QString& tip, bool selected, bool hover,
                    std::function<void()> onTap) {
        auto* b = new HoverableSelectableThemeSvgIcon(asset(name, false), asset(name, true), asset(active, dark),
                                                      QSize(kIcon, kIcon), selected, hover, tip, std::move(onTap), this);
        b->setToolTip(tip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
        m_buttons << b;
        return b;
    };
    if (m_commentAllowed)
        make(QStringLiteral("comment"), QStringLiteral("comment"), QStringLiteral("评论"), false, true, [this] { _onComment(); });
    make(QStringLiteral("new_copy"), QStringLiteral("newselcopy"), QStringLiteral("复制快讯"), false, true, [this] { _onCopy(); });
    // The tap handler keeps the state that was drawn, so a tap toggles from what the user saw.
    const bool marked = isBookmarked();
    make(QStringLiteral("new_bookmark"), QStringLiteral("new_sel_bookmark"), QStringLiteral("书签"), marked, false,
         [this, marked] { _onBookmarkTap(marked); });
    make(QStringLiteral("new_share"), QStringLiteral("newselshare"), QStringLiteral("分享快讯"), false, true, [this] { _showShare(); });

    // Right-aligned, icons on the bottom line; the badge room is above and to the right.
    int x = width() - kBadgeRoom;
    const int y = height() - kIcon - 2;
    for (int i = int(m_buttons.size()) - 1; i >= 0; --i) {
        x -= kIcon;
        m_buttons[i]->move(x, y);
        x -= kGap;
    }
    const QString badge = _commentBadgeText(m_commentCount);
    if (m_commentAllowed && !badge.isEmpty()) {
        m_badge = new MyBadgeNumView(badge, this);
        m_badge->setObjectName(QStringLiteral("commentBadge"));
        m_badge->setScale(0.9);
        const QRect icon = m_buttons[0]->geometry();
        // right() is the last pixel inside the icon, hence the + 1. For the comment icon at x 0 to
        // 15 the badge ends at 16 + 8 = 24, and its width grows to the left from there. Its top is
        // at 10 - 8 = 2.
        m_badge->move(icon.right() + 1 + kBadgeRoom - m_badge->width(), icon.top() - kBadgeRoom);
        m_badge->show();
        m_badge->raise();
    }
}

// The tap is recorded before any check, so taps by viewers without a token count too. Those
// viewers get the login page in place of the comment panel.
void NewsItemBottomRightBtn::_onComment()
{
    record(QStringLiteral("评论"));
    if (!m_model)
        return;
    if (!Session::current().token().isEmpty())
        NewsCommentPanel::open(this, *m_model);
    else
        LoginPageRequest::show(this);
}

void NewsItemBottomRightBtn::_onCopy()
{
    record(QStringLiteral("复制快讯"));
    if (m_model)
        NewSettingMag::copyNews(*m_model);
}

void NewsItemBottomRightBtn::_onBookmarkTap(bool marked)
{
    // Further taps are ignored while a bookmark change is still running.
    if (m_bookmarkBusy)
        return;
    // The busy callback may run after the strip is gone, so it reaches the strip through a guarded
    // pointer and not through this.
    QPointer<NewsItemBottomRightBtn> self(this);
    auto actions = flashBookmarkActions(this, QStringLiteral("快讯页"), itemId(), [self](bool busy) {
        if (!self)
            return;
        self->m_bookmarkBusy = busy;
        self->rebuild();
    });
    actions.handleToggleTap(marked);
}

void NewsItemBottomRightBtn::_showShare()
{
    record(QStringLiteral("打开分享"));
    if (!m_model)
        return;
    if (shareOpener())
        shareOpener()(this, m_model);
    else
        NewsShareView::open(this, m_model);
}

} // namespace app
