/*
 * Shows one post with its comments in a popup panel and handles liking, commenting and replying.
 * The state is m_item, m_comments and the loading and liking flags; each change writes these
 * first, then rebuild() makes the whole scroll column anew, or rebuildBottomBar() just the bar. A
 * tap on a tile's reply icon runs through its callback to _openCommentBox(), and the finished
 * comment comes back through addComment(). Like and comment results also go to PostMag, so the
 * post list agrees with the panel.
 */
#include "app/detail/post/postdetailview.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/account/vipshow.h"
#include "app/core/collectdatamag.h"
#include "app/detail/post/postcommentpopup.h"
#include "app/detail/post/postcontenttext.h"
#include "app/detail/post/postitem.h"
#include "app/detail/post/postmag.h"
#include "app/detail/post/postrepository.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app::detail {

namespace {

const QString kDisclaimer = QStringLiteral(
    "风险提示及免责条款：\n本页面内容仅代表作者个人观点，不代表平台立场。投资有风险，入市需谨慎。用户应独立判断并承担因使用本信息而产生的风险与责任。");

// A user without a token counts as signed out, so both are tested.
bool detailSignedIn()
{
    const UserInfoMag& u = UserInfoMag::instance();
    return u.hasUser() && !u.token().isEmpty();
}

// The plain text format keeps markup in a nick or region literal. The colour is fixed in the
// palette here, so a skin change needs a new label, which rebuild() makes.
QLabel* detailLabel(const QString& text, double px, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(FontTable::uiFont(px, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// The blank goes in only between two present parts, so a time without a region gets no trailing
// space.
QString joinNonEmpty(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(' ') + b;
}

QString nickOrAnonymous(const QString& nick)
{
    return nick.isEmpty() ? QStringLiteral("匿名") : nick;
}

// Measures with the label's current font, so the font has to be set before this is called.
QString elided(const QLabel* l, const QString& text, int width)
{
    return l->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

} // namespace

void PostDetailView::open(QWidget* context, const PostModel& post, Opener opener)
{
    if (opener) {
        opener(post);
        return;
    }
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("详情");
    // The same width as the fixed size in PostDetailBody's constructor; change the two together.
    o.fWidth = 414;
    CommonPopupPanel::push(context, new PostDetailBody(post), o);
}

// ---------------------------------------------------------------- comment row

CommentTile::CommentTile(const PostCommentModel& comment, std::function<void(const PostCommentModel&)> onReply, QWidget* parent)
    : QWidget(parent), m_comment(comment), m_onReply(std::move(onReply))
{
    setObjectName(QStringLiteral("CommentTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(new PostAvatar(comment.avatar.value_or(QString()), 32, 18, this), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    auto* nick = detailLabel(nickOrAnonymous(comment.nick), 14, 500, SkinMgr::onSurfaceLow(), this);
    nick->setObjectName(QStringLiteral("commentNick"));
    first->addWidget(nick);
    const QString vip = _vipAsset(comment);
    // Without a badge m_vip stays null and the 4 px gap is left out too.
    if (!vip.isEmpty()) {
        first->addSpacing(4);
        m_vip = new PostAssetIcon(vip, QSize(16, 16), std::nullopt, this);
        m_vip->setObjectName(QStringLiteral("commentVip"));
        first->addWidget(m_vip);
    }
    first->addStretch(1);
    col->addLayout(first);

    // Outside text goes in escaped: markup in a comment stays text.
    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("commentContent"));
    m_content->setWordWrap(true);
    // The reply form needs rich text for its colour and bold nick. Links are kept inert by the two
    // settings below.
    m_content->setTextFormat(Qt::RichText);
    m_content->setOpenExternalLinks(false);
    m_content->setTextInteractionFlags(Qt::NoTextInteraction);
    // Escaping comes first: done after the line breaks, it would turn the inserted <br> into
    // visible text.
    const QString body = comment.content.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (isReply(comment)) {
        m_content->setFont(FontTable::uiFont(14));
        // isReply() has established that referNick holds a value, so it can be dereferenced. All
        // three arguments go into one arg() call, which fills them in a single pass; with chained
        // calls a "%3" typed in a nick would be replaced by the body.
        m_content->setText(QStringLiteral("<span style=\"color:%1\">回复</span><b>%2</b>:&nbsp;&nbsp;%3")
                               .arg(SkinMgr::onSurfaceLow().name(), comment.referNick->trimmed().toHtmlEscaped(), body));
    } else {
        m_content->setFont(FontTable::uiFont(15));
        m_content->setText(body);
    }
    QPalette cp = m_content->palette();
    cp.setColor(QPalette::WindowText, SkinMgr::onSurface());
    m_content->setPalette(cp);
    col->addWidget(m_content);

    auto* last = new QHBoxLayout;
    last->addWidget(detailLabel(joinNonEmpty(PostItem::_formatRelativeTime(comment.createdAt), comment.region.value_or(QString())), 12,
                                400, SkinMgr::onSurfaceLow(), this));
    last->addStretch(1);
    HoverLightContainer::Options o;
    o.padding = QMargins(4, 2, 4, 2);
    o.onTap = [this] { reply(); };
    // Icon and colours are picked once from the current skin. The tile doesn't follow skin changes
    // itself; PostDetailBody replaces it on a change.
    auto* icon = new PostAssetIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_comment.svg") : QStringLiteral("assets/svg/comment.svg"),
                                   QSize(16, 16));
    auto* replyButton = new HoverLightContainer(icon, o, this);
    replyButton->setObjectName(QStringLiteral("replyIcon"));
    last->addWidget(replyButton);
    col->addLayout(last);
    row->addLayout(col, 1);
}

// Needs a non-zero uid and a nick that isn't blank: uid 7 with nick "  " is drawn as an ordinary
// comment, since there is no name to show.
bool CommentTile::isReply(const PostCommentModel& c)
{
    return c.referUid.value_or(0) != 0 && !c.referNick.value_or(QString()).trimmed().isEmpty();
}

// The plain-text twin of what the constructor draws, with two ordinary blanks where the label has
// two &nbsp;. It isn't escaped, so it must not be put into the rich-text label.
QString CommentTile::_contentText(const PostCommentModel& c)
{
    if (isReply(c))
        return QStringLiteral("回复") + c.referNick->trimmed() + QStringLiteral(":  ") + c.content;
    return c.content;
}

// isVip has to be exactly 1; a missing value counts as 0 and gives no icon, whatever vipTypes
// holds.
QString CommentTile::_vipAsset(const PostCommentModel& c)
{
    if (c.isVip.value_or(0) != 1)
        return {};
    return vipBadgeAsset(getVipData(c.vipTypes));
}

// Hands over the tile's own copy of the comment; with no callback the tap does nothing.
void CommentTile::reply()
{
    if (m_onReply)
        m_onReply(m_comment);
}

// ---------------------------------------------------------------- body

PostDetailBody::PostDetailBody(const PostModel& post, QWidget* parent) : QWidget(parent), m_item(post)
{
    setObjectName(QStringLiteral("PostDetailBody"));
    // The title bar's height is taken off so that title and body together come to kMaxHeight.
    setFixedSize(414, kMaxHeight - CommonPopupPanel::kTitleHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_scroll, 1);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("detailBottomBar"));
    m_bar->setFixedHeight(56);
    col->addWidget(m_bar);
    // Created once and only refilled later. rebuildBottomBar() casts the bar's layout to
    // QHBoxLayout, so it must stay that type.
    new QHBoxLayout(m_bar);
    // Needs m_scroll and m_bar in place. m_loading is still true, so this first pass shows the
    // spinner until _loadComments() has a result.
    rebuild();
    _loadComments();
    SkinMgr::follow(this, [this] { rebuild(); });
}

// A blank province counts as missing and the city is used; with neither, the result is empty and
// joinNonEmpty() drops it.
QString PostDetailBody::_postRegionText(const PostModel& post)
{
    const QString province = post.ipLocation ? post.ipLocation->province.value_or(QString()).trimmed() : QString();
    if (!province.isEmpty())
        return province;
    return post.city.value_or(QString()).trimmed();
}

// The post's own counter wins over the loaded list, even when it is 0: a counter of 120 with 20
// comments loaded shows 120.
qint64 PostDetailBody::headerCount() const
{
    if (m_item.counter && m_item.counter->commentCount)
        return *m_item.counter->commentCount;
    return m_comments.size();
}

// Searches the current column only, so tiles of an earlier rebuild are not returned.
QList<CommentTile*> PostDetailBody::tiles() const
{
    return m_column ? m_column->findChildren<CommentTile*>() : QList<CommentTile*>();
}

void PostDetailBody::_loadComments()
{
    const QString id = m_item.idText().trimmed();
    // The fallback for a post without an id and for a failed fetch: the comments that came with
    // the post are shown, with no error message.
    auto own = [this] {
        m_comments = m_item.comments.value_or(QList<PostCommentModel>());
        m_loading = false;
        rebuild();
    };
    if (id.isEmpty()) {
        own();
        return;
    }
    PostRepository::fetchPostComments(
        id, this,
        [this](QList<PostCommentModel> list) {
            m_comments = std::move(list);
            m_loading = false;
            rebuild();
        },
        [own](const PostError&) { own(); });
}

// A tap is dropped while a request runs or when the post has no id, and leads to the login page
// when signed out. Nothing is recorded or sent in those cases.
void PostDetailBody::_onLikeTap()
{
    if (m_liking)
        return;
    const QString id = m_item.idText().trimmed();
    if (id.isEmpty())
        return;
    if (!detailSignedIn()) {
        LoginPageRequest::show(this);
        return;
    }
    // The state at the moment of the tap decides the request, and the callbacks work from this
    // copy.
    const bool liked = m_item.isLiked();
    UsageEventArgs args;
    args.opo = liked ? QStringLiteral("取消点赞") : QStringLiteral("点赞");
    args.opp = id.toStdString();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("market_chart_post_detail"), args);
    // Blocks further taps until one of the two callbacks clears it, so each of them has to do so.
    m_liking = true;
    rebuildBottomBar();
    const qint64 count = m_item.likeCount();
    // Bound to the manager: the list learns the new state even when the panel closed meanwhile.
    QPointer<PostDetailBody> self(this);
    PostMag* mag = &PostMag::instance();
    auto ok = [self, mag, id, liked, count] {
        if (self) {
            // Read from m_item now and not at the tap, because addComment() may have changed the
            // counter while the request ran.
            const CounterModel counter = self->m_item.counter.value_or(CounterModel{});
            // Unliking stops at 0: a count of 5 becomes 4, a count of 0 stays 0, and liking turns
            // 5 into 6.
            self->m_item = self->m_item.copyWith(counter.copyWith(std::nullopt, liked ? std::max<qint64>(0, count - 1) : count + 1),
                                                 liked ? 0 : 1);
        }
        // Outside the self checks on purpose, as it has to run for a closed panel too.
        mag->updateLikeStatusLocal(id, liked ? 0 : 1);
        // Asked again after the manager call, since the QPointer turns null if the panel went in
        // between.
        if (self) {
            self->m_liking = false;
            self->rebuildBottomBar();
        }
    };
    // The post is changed only on success, so there is nothing to roll back here. The message
    // appears even if the panel has closed.
    auto failed = [self](const PostError& e) {
        MyGlobal::showInfo(e.toString());
        if (self) {
            self->m_liking = false;
            self->rebuildBottomBar();
        }
    };
    if (liked)
        PostRepository::unlike(id, mag, ok, failed);
    else
        PostRepository::like(id, mag, ok, failed);
}

// Without arguments the comment goes to the post itself; a tile passes its comment's id and nick
// to make it a reply.
void PostDetailBody::_openCommentBox(const OptText& referId, const OptText& referNick)
{
    const QString id = m_item.idText().trimmed();
    if (id.isEmpty())
        return;
    UsageEventArgs args;
    // A blank refer id is recorded as a comment, the same as a missing one.
    args.opo = referId && !referId->trimmed().isEmpty() ? QStringLiteral("回复") : QStringLiteral("评论");
    args.opp = id.toStdString();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情帖子详情"), args);
    QPointer<PostDetailBody> self(this);
    PostCommentPopup::open(
        this, id,
        [self](const PostCommentModel& c) {
            if (self)
                self->addComment(c);
        },
        referId, referNick);
}

void PostDetailBody::addComment(const PostCommentModel& comment)
{
    // Taken before the prepend, otherwise the new comment would count twice when there is no
    // counter: 3 loaded comments give 4.
    const qint64 count = (m_item.counter && m_item.counter->commentCount) ? *m_item.counter->commentCount + 1 : m_comments.size() + 1;
    m_comments.prepend(comment);
    // A post without a counter gets one here, and headerCount() reads that from now on.
    m_item = m_item.copyWith(m_item.counter.value_or(CounterModel{}).copyWith(count));
    // The list keeps its own copy of the post; without this a reopened detail counts one less.
    PostMag::instance().updateCommentCountLocal(m_item.idText().trimmed(), count);
    rebuild();
}

QWidget* PostDetailBody::_buildPostBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* col = new QVBoxLayout(block);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new PostAvatar(m_item.avatar.value_or(QString()), 36, 18, block), 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    auto* nick = detailLabel(QString(), 15, 600, SkinMgr::onSurfaceHigh(), block);
    nick->setObjectName(QStringLiteral("detailNick"));
    // The label is made empty first because elided() needs its font to cut the nick at 260 px.
    nick->setText(elided(nick, nickOrAnonymous(m_item.nick.value_or(QString())), 260));
    nameRow->addWidget(nick);
    nameRow->addWidget(new PostVipBadge(m_item, 16, block));
    nameRow->addStretch(1);
    who->addLayout(nameRow);
    const QString meta = joinNonEmpty(PostItem::_formatRelativeTime(m_item.createdAt), _postRegionText(m_item));
    if (!meta.isEmpty()) {
        auto* m = detailLabel(meta, 12, 400, SkinMgr::onSurfaceLow(), block);
        m->setObjectName(QStringLiteral("detailMeta"));
        who->addWidget(m);
    }
    head->addLayout(who, 1);
    col->addLayout(head);
    col->addWidget(new PostContentTextWidget(m_item, 999, block));
    if (m_item.votes && !m_item.votes->options.isEmpty())
        col->addWidget(new PostVoteCard(m_item, block));
    // The old pointers belong to the previous column, which rebuild() is about to drop.
    m_thumbs.clear();
    const QStringList urls = PostItem::_extractImageUrls(m_item);
    if (!urls.isEmpty()) {
        // At most 9 pictures; the 260 x 180 size applies only when there is a single one. The
        // thumbnails are appended to m_thumbs.
        auto* grid = PostItem::_buildImageSection(urls, 9, QSize(260, 180), block, &m_thumbs);
        col->addWidget(grid);
    }
    col->addWidget(_buildDisclaimer(block));
    return block;
}

QWidget* PostDetailBody::_buildDisclaimer(QWidget* parent)
{
    auto* l = detailLabel(kDisclaimer, 12, 400, SkinMgr::onSurfaceLow(), parent);
    l->setObjectName(QStringLiteral("disclaimer"));
    l->setWordWrap(true);
    l->setContentsMargins(10, 8, 10, 8);
    // The Window colour set below is painted only with this on.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, SkinMgr::surfaceLight());
    l->setPalette(p);
    return l;
}

QWidget* PostDetailBody::_buildCommentHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 4);
    row->setSpacing(6);
    row->addWidget(detailLabel(QStringLiteral("全部评论"), 15, 600, SkinMgr::onSurfaceHigh(), header));
    m_badge = detailLabel(QString::number(headerCount()), 11, 500, SkinMgr::primary(), header);
    m_badge->setObjectName(QStringLiteral("commentCountBadge"));
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 6px; }").arg(SkinMgr::primaryLight().name()));
    row->addWidget(m_badge);
    row->addStretch(1);
    return header;
}

// Makes every widget of the column again, so m_badge, m_end and m_thumbs point to new objects
// afterwards. Don't keep the old ones across a call.
void PostDetailBody::rebuild()
{
    // Read before the column is swapped, so the reader's position can be put back below.
    const int at = m_scroll->verticalScrollBar()->value();
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("detailColumn"));
    m_column->setAutoFillBackground(true);
    QPalette pal = m_column->palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    m_column->setPalette(pal);
    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildPostBlock(m_column));
    auto* band = new QWidget(m_column);
    band->setFixedHeight(8);
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    bp.setColor(QPalette::Window, SkinMgr::background());
    band->setPalette(bp);
    col->addWidget(band);
    col->addWidget(_buildCommentHeader(m_column));
    // The previous label goes with the old column; while loading there is none, and endLabel()
    // returns null.
    m_end = nullptr;
    if (m_loading) {
        auto* ring = new KitSpinner(m_column);
        ring->setObjectName(QStringLiteral("commentsLoading"));
        ring->setFixedSize(24, 24);
        col->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        // Tiles follow the list's order, so a comment prepended by addComment() comes out on top.
        for (const PostCommentModel& c : m_comments)
            col->addWidget(new CommentTile(c, [this](const PostCommentModel& target) {
                _openCommentBox(target.id, target.nick);
            }, m_column));
        m_end = detailLabel(m_comments.isEmpty() ? QStringLiteral("暂无评论") : QStringLiteral("没有更多了"), 12, 400,
                            SkinMgr::onSurfaceLow(), m_column);
        m_end->setObjectName(QStringLiteral("commentsEnd"));
        m_end->setAlignment(Qt::AlignCenter);
        m_end->setContentsMargins(0, 12, 0, 12);
        col->addWidget(m_end);
    }
    col->addStretch(1);
    m_scroll->setWidget(m_column); // the old column goes
    // The scroll bar limits the value to its range, so a shorter column ends up at its end.
    m_scroll->verticalScrollBar()->setValue(at);
    rebuildBottomBar();
}

// Empties and refills the bar without touching the column, so a like leaves the scroll position
// and comments alone.
void PostDetailBody::rebuildBottomBar()
{
    QLayout* row = m_bar->layout();
    while (QLayoutItem* it = row->takeAt(0)) {
        // Deleted later, not at once: a tap on the like button leads here while that button's own
        // handler is still running.
        if (QWidget* w = it->widget())
            w->deleteLater();
        // takeAt() hands the item over to the caller; this also frees the 12 px spacer, which has
        // no widget.
        delete it;
    }
    row->setContentsMargins(16, 10, 16, 10);
    m_bar->setAutoFillBackground(true);
    QPalette bp = m_bar->palette();
    bp.setColor(QPalette::Window, SkinMgr::surface());
    m_bar->setPalette(bp);

    auto* hint = detailLabel(QStringLiteral("参与讨论，说说你的看法（对帖子评论）"), 13, 400, SkinMgr::onSurfaceLow(), nullptr);
    HoverLightContainer::Options fo;
    fo.padding = QMargins(14, 0, 14, 0);
    fo.height = 36;
    fo.borderRadius = 18;
    fo.normalColor = SkinMgr::surfaceLight();
    fo.cursor = Qt::IBeamCursor;
    fo.onTap = [this] { _openCommentBox(); };
    auto* field = new HoverLightContainer(hint, fo, m_bar);
    field->setObjectName(QStringLiteral("detailCommentField"));
    m_field = field;
    static_cast<QHBoxLayout*>(row)->addWidget(field, 1);
    const bool liked = m_item.isLiked();
    // A liked post gets the filled icon in the primary colour for icon and count; otherwise the
    // skin picks the outline file, which is drawn untinted.
    m_like = new ActionItem(liked ? QStringLiteral("assets/svg/like02.svg")
                                  : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_like01.svg") : QStringLiteral("assets/svg/like01.svg")),
                            m_item.likeCount(), [this] { _onLikeTap(); },
                            liked ? std::optional<QColor>(SkinMgr::primary()) : std::nullopt,
                            liked ? std::optional<QColor>(SkinMgr::primary()) : std::optional<QColor>(SkinMgr::onSurface()), m_bar);
    m_like->setObjectName(QStringLiteral("detailLike"));
    static_cast<QHBoxLayout*>(row)->addSpacing(12);
    static_cast<QHBoxLayout*>(row)->addWidget(m_like);
    // Made again while the panel shows: show them now, not on a later turn.
    field->show();
    m_like->show();
}

} // namespace app::detail
