/*
 * Builds a post's card for the list, along with the small parts (icon, avatar, badge, action
 * button, vote card) that the detail panel uses too. PostItem's constructor lays out header, text,
 * vote, pictures, actions and a preview of the first comment from its copy of the post. Taps leave
 * through the callbacks in Actions; the card doesn't change the post itself. Static helpers turn
 * model values into texts, shares and asset paths. The layout leaves gaps for the divider and the
 * separator bar, which paintEvent() fills, so spacing and painting must be changed together.
 */
#include "app/detail/post/postitem.h"

#include "app/account/userinfomag.h"
#include "app/account/vipshow.h"
#include "app/detail/post/postcontenttext.h"
#include "corekit/clock.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/onelinetext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app::detail {

namespace {

// The largest timestamp still read as seconds; anything above is taken as milliseconds.
constexpr qint64 kSecondsLimit = 9999999999LL;

// Accepts both units: 1700000000 becomes 1700000000000, while 1700000000000 is over the limit and
// returned as it is.
qint64 toMs(qint64 t)
{
    return t > kSecondsLimit ? t : t * 1000;
}

// Sets no colour; callers add it with setTextColour() or a style sheet when the skin is applied.
// The plain text format keeps markup in the text literal.
QLabel* postLabel(const QString& text, double px, int weight, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(FontTable::uiFont(px, weight));
    return l;
}

void setTextColour(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// One line, cut with an ellipsis at whatever width it gets, never taller than its font.
OneLineText* postOneLine(const QString& text, double px, int weight, std::function<QColor()> color, QWidget* parent)
{
    // The colour is passed as a function, not a value, so it can be asked for again under another
    // skin.
    auto* l = new OneLineText(text, MyTextStyle{px, weight, std::nullopt}, std::move(color), parent);
    // Expanding lets the line take the rest of its row; the nick in PostItem overrides this.
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return l;
}

// For children placed by hand with move(); the box has no layout of its own.
QWidget* fixedBox(QWidget* parent, int w, int h)
{
    auto* box = new QWidget(parent);
    box->setFixedSize(w, h);
    return box;
}

} // namespace

// ---------------------------------------------------------------- small parts

PostAssetIcon::PostAssetIcon(QString path, QSize size, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), m_path(std::move(path)), m_tint(tint)
{
    setFixedSize(size);
    // Lets the mouse through to the widget underneath, so a tap on an icon inside a button counts
    // as a tap on the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PostAssetIcon::paintEvent(QPaintEvent*)
{
    if (m_path.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The file suffix picks the painter. The tint applies to SVG icons only; a pixmap is drawn in
    // its own colours.
    if (m_path.endsWith(QLatin1String(".svg"))) {
        SvgIcon::paint(p, m_path, rect(), m_tint);
        return;
    }
    const QPixmap pm(SkinMgr::assetPath(m_path));
    if (pm.isNull())
        return;
    // Fits the picture inside the widget and centres it: a 32 x 16 image in a 16 x 16 icon is
    // drawn 16 x 8, starting 4 px down.
    const QSize s = pm.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), pm);
}

// A blank url is settled here for good: either the child image fills the circle or paintEvent()
// draws the placeholder, never both.
PostAvatar::PostAvatar(const QString& url, int diameter, int iconSize, QWidget* parent)
    : QWidget(parent), m_icon(iconSize), m_placeholder(url.trimmed().isEmpty())
{
    setFixedSize(diameter, diameter);
    if (!m_placeholder) {
        NetworkImageOptions o;
        o.size = QSize(diameter, diameter);
        o.cover = true;
        o.circle = true;
        auto* img = new MyCachedNetworkImage(url.trimmed(), o, this);
        img->setGeometry(rect());
    }
    // The placeholder's disc takes its colour from the skin at paint time, so a repaint is enough.
    SkinMgr::follow(this, [this] { update(); });
}

void PostAvatar::paintEvent(QPaintEvent*)
{
    if (!m_placeholder)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::surfaceLight());
    p.drawEllipse(rect());
    // A grey person: head and shoulders, iconSize tall, centred.
    const QRectF box((width() - m_icon) / 2.0, (height() - m_icon) / 2.0, m_icon, m_icon);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E));
    // All parts scale with m_icon: at 18 the head is 7.92 across and starts 1.44 below the top of
    // the box.
    p.drawEllipse(QRectF(box.center().x() - m_icon * 0.22, box.top() + m_icon * 0.08, m_icon * 0.44, m_icon * 0.44));
    QPainterPath body;
    // The corner radius is half the height, which rounds the ends fully. At an icon size of 18 the
    // shoulders run from 10.44 to 16.92.
    body.addRoundedRect(QRectF(box.left() + m_icon * 0.12, box.top() + m_icon * 0.58, m_icon * 0.76, m_icon * 0.36), m_icon * 0.18,
                        m_icon * 0.18);
    p.drawPath(body);
}

PostVipBadge::PostVipBadge(const PostModel& post, int size, QWidget* parent) : PostVipBadge(_vipAssetForPost(post), size, parent) {}

PostVipBadge::PostVipBadge(const QString& asset, int size, QWidget* parent) : QWidget(parent), m_asset(asset)
{
    if (m_asset.isEmpty()) {
        // With no size, a missing badge takes no room in the name row.
        setFixedSize(0, 0);
        return;
    }
    // The 6 px gap to the nick is part of the badge, as the name row has no spacing: a size of 16
    // makes the widget 22 wide.
    setFixedSize(6 + size, size);
    auto* icon = new PostAssetIcon(m_asset, QSize(size, size), std::nullopt, this);
    icon->move(6, 0);
}

// Judged from vipTypes alone, whereas the comment versions also require isVip to be 1.
QString PostVipBadge::_vipAssetForPost(const PostModel& post)
{
    return vipBadgeAsset(getVipData(post.vipTypes));
}

ActionItem::ActionItem(const QString& asset, std::optional<qint64> count, std::function<void()> onTap, std::optional<QColor> tint,
                       std::optional<QColor> textColor, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new PostAssetIcon(asset, QSize(18, 18), tint, content);
    row->addWidget(m_icon);
    // A missing count is shown as 0.
    m_count = postLabel(QString::number(count.value_or(0)), 12, 500, content);
    row->addWidget(m_count);
    HoverLightContainer::Options o;
    o.padding = QMargins(4, 4, 4, 4);
    // Goes through tap(), so calling that from code has the same effect as a click.
    o.onTap = [this] { tap(); };
    m_surface = new HoverLightContainer(content, o, this);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_surface);
    // A colour given by the caller stays the same under every skin; without one the count takes
    // the current skin's low-emphasis colour.
    SkinMgr::follow(this, [this, textColor] { setTextColour(m_count, textColor.value_or(SkinMgr::onSurfaceLow())); });
}

void ActionItem::tap()
{
    if (m_onTap)
        m_onTap();
}

// ---------------------------------------------------------------- vote

qint64 PostVoteCard::totalOf(const VoteModel& vote)
{
    // Missing and negative numbers count as 0, as in shareOf(): votes of 5, none and -2 make 5.
    qint64 total = 0;
    for (const VoteOptionModel& o : vote.options)
        total += std::max<qint64>(0, o.num.value_or(0));
    return total;
}

// With a total from totalOf() the share can't pass 1; the clamp covers any other total. A total of
// 0 gives 0 instead of a division by zero. Percentages are rounded one by one and need not add up
// to 100: three options with one vote each show 33 apiece.
PostVoteCard::Share PostVoteCard::shareOf(std::optional<qint64> num, qint64 total)
{
    Share s;
    s.count = std::max<qint64>(0, num.value_or(0));
    s.share = total > 0 ? std::clamp(double(s.count) / double(total), 0.0, 1.0) : 0.0;
    s.percent = int(std::round(s.share * 100.0));
    return s;
}

// A missing end or one below 1 means no deadline and gives an empty text. The time is shown at
// UTC+8 whatever the machine's own zone is.
QString PostVoteCard::_formatEndTime(std::optional<qint64> end)
{
    if (!end || *end < 1)
        return {};
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(toMs(*end)).toOffsetFromUtc(8 * 3600);
    return QStringLiteral("截止时间：") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A vote without a deadline never ends, and at the exact end time it still counts as running.
bool PostVoteCard::_isEnded(std::optional<qint64> end, qint64 nowMs)
{
    return end && *end >= 1 && nowMs > toMs(*end);
}

// A blank name becomes "选项". For a name "A" with 3 of 4 votes the line is "A  3票  75%"; the last %
// in the pattern is literal.
QString PostVoteCard::optionLine(const VoteOptionModel& option, qint64 total)
{
    const Share s = shareOf(option.num, total);
    QString name = option.name.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("选项");
    return QStringLiteral("%1  %2票  %3%").arg(name).arg(s.count).arg(s.percent);
}

namespace {

// One option as a bar: the share sets the width of the fill, with the text on top. Both are worked
// out once in the constructor, so new numbers need a new row.
class PostVoteOptionRow : public QWidget {
public:
    PostVoteOptionRow(const VoteOptionModel& option, qint64 total, QWidget* parent)
        : QWidget(parent), m_share(PostVoteCard::shareOf(option.num, total).share), m_line(PostVoteCard::optionLine(option, total))
    {
        setObjectName(QStringLiteral("_VoteOptionRow"));
        setFixedHeight(44);
        // The line is painted, not held in a label, so accessibility tools need it set here.
        setAccessibleName(m_line);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 0.5 px pen so that the outline isn't cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        p.fillPath(clip, SkinMgr::surface());
        // The clip gives the fill the box's rounded corners. It is undone before the outline, half
        // of which would otherwise be clipped away.
        p.save();
        p.setClipPath(clip);
        p.fillRect(QRectF(box.left(), box.top(), box.width() * m_share, box.height()), SkinMgr::primaryLight());
        p.restore();
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        p.setFont(FontTable::uiFont(15));
        p.setPen(QColor(0x50, 0x73, 0xCC));
        const QRect text = rect().adjusted(12, 0, -12, 0);
        // The text has 12 px free on both sides and is cut to what remains.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(m_line, Qt::ElideRight, text.width()));
    }

private:
    double m_share;
    QString m_line;
};

} // namespace

PostVoteCard::PostVoteCard(const PostModel& post, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PostVoteCard"));
    // Without options the card has no height, and m_empty keeps paintEvent() from drawing a frame.
    // m_end and m_chip aren't created in that case.
    if (!post.votes || post.votes->options.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    m_empty = false;
    const VoteModel& vote = *post.votes;
    // Summed once, so all rows are measured against the same total.
    const qint64 total = totalOf(vote);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 10);
    col->setSpacing(10);
    for (const VoteOptionModel& o : vote.options)
        col->addWidget(new PostVoteOptionRow(o, total, this));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    // Added even when the text is empty: its stretch keeps the status chip at the right edge.
    m_end = postOneLine(_formatEndTime(vote.endTime), 13, 400, [] { return SkinMgr::onSurfaceLow(); }, this);
    m_end->setObjectName(QStringLiteral("voteEnd"));
    bottom->addWidget(m_end, 1);
    // Decided once when the card is made; a vote that ends while the card shows keeps its chip
    // until the card is built again.
    const bool ended = _isEnded(vote.endTime, corekit::Clock::nowMs());
    m_chip = postLabel(ended ? QStringLiteral("已结束") : QStringLiteral("进行中"), 12, 400, this);
    m_chip->setObjectName(QStringLiteral("_VoteStatusChip"));
    m_chip->setContentsMargins(10, 4, 10, 4);
    m_chip->setAutoFillBackground(false);
    bottom->addWidget(m_chip);
    col->addLayout(bottom);
    // The running chip has a fixed background, while the ended one takes both its colours from the
    // skin.
    SkinMgr::follow(this, [this, ended] {
        m_chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 2px; padding: 4px 10px; }")
                                  .arg(ended ? SkinMgr::surfaceLight().name() : QStringLiteral("#5073CC"),
                                       ended ? SkinMgr::onSurfaceLow().name() : SkinMgr::onPrimary().name()));
        update();
    });
}

void PostVoteCard::paintEvent(QPaintEvent*)
{
    if (m_empty)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SkinMgr::outLine(), 0.5));
    p.setBrush(SkinMgr::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
}

// ---------------------------------------------------------------- card

bool PostItem::_isOwnPost(const PostModel& post)
{
    const UserInfoMag& u = UserInfoMag::instance();
    if (!u.hasUser())
        return false;
    const QString mine = u.strUserId().trimmed();
    const QString author = post.uid.value_or(QString()).trimmed();
    return !mine.isEmpty() && !author.isEmpty() && mine == author;
}

// One list is used, never a mix: data if it has any entry that isn't blank, otherwise images.
// Blank entries are dropped, the rest returned untrimmed.
QStringList PostItem::_extractImageUrls(const PostModel& post)
{
    auto nonBlank = [](const std::optional<QStringList>& list) {
        QStringList out;
        for (const QString& s : list.value_or(QStringList()))
            if (!s.trimmed().isEmpty())
                out << s;
        return out;
    };
    const QStringList data = nonBlank(post.data);
    return data.isEmpty() ? nonBlank(post.images) : data;
}

// The picture laid over a comment's avatar. It needs isVip to be exactly 1; a kind without a case
// here ends in the empty path, meaning no frame.
QString PostItem::_vipHeadAssetForComment(const PostCommentModel& comment)
{
    if (comment.isVip.value_or(0) != 1)
        return {};
    switch (getVipData(comment.vipTypes)) {
    case VipShowEnum::svip: return QStringLiteral("assets/image/super_vip.png");
    case VipShowEnum::bvip: return QStringLiteral("assets/image/blackgold_vip.png");
    // These two kinds share one frame.
    case VipShowEnum::yvip:
    case VipShowEnum::zvip: return QStringLiteral("assets/image/diamond_vip.png");
    case VipShowEnum::elite: return QStringLiteral("assets/image/elite_vip.png");
    case VipShowEnum::plus: return QStringLiteral("assets/svg/plus_vip.svg");
    case VipShowEnum::none: break;
    }
    return {};
}

QString PostItem::_formatRelativeTime(std::optional<qint64> created)
{
    return _formatRelativeTime(created, corekit::Clock::nowMs());
}

// Whole units, rounded down: 90 s gives "1分钟前", 7200 s "2小时前", 172799 s still "1天前". The current
// time is a parameter, so a result can be checked against a fixed clock.
QString PostItem::_formatRelativeTime(std::optional<qint64> created, qint64 nowMs)
{
    // No time and 0 both give an empty text, not an age counted from 1970.
    if (!created || *created == 0)
        return {};
    const qint64 elapsed = (nowMs - toMs(*created)) / 1000;
    if (elapsed >= 86400)
        return QStringLiteral("%1天前").arg(elapsed / 86400);
    if (elapsed >= 3600)
        return QStringLiteral("%1小时前").arg(elapsed / 3600);
    // A creation time ahead of the clock gives a negative value, passes the two tests above and
    // also ends here.
    if (elapsed < 60)
        return QStringLiteral("刚刚");
    return QStringLiteral("%1分钟前").arg(elapsed / 60);
}

QWidget* PostItem::_buildCommentAvatar(const PostCommentModel& comment, QWidget* parent)
{
    const QString frame = _vipHeadAssetForComment(comment);
    // Made without a parent, because the frame decides whether that is the caller's widget or the
    // box.
    auto* avatar = new PostAvatar(comment.avatar.value_or(QString()), 24, 14);
    if (frame.isEmpty()) {
        avatar->setParent(parent);
        avatar->setObjectName(QStringLiteral("commentAvatar"));
        return avatar;
    }
    auto* box = fixedBox(parent, 28, 28);
    box->setObjectName(QStringLiteral("commentAvatarFramed"));
    avatar->setParent(box);
    // Centres the 24 px avatar in the 28 px box, leaving 2 px on each side.
    avatar->move(2, 2);
    // Created after the avatar has joined the box, so it is stacked above it.
    auto* over = new PostAssetIcon(frame, QSize(28, 28), std::nullopt, box);
    over->setObjectName(QStringLiteral("avatarFrame"));
    over->move(0, 0);
    return box;
}

// Expects at least one url, which both callers test first. Each picture made is also added to
// thumbs when that is given.
QWidget* PostItem::_buildImageSection(const QStringList& urls, int limit, QSize single, QWidget* parent, QList<QWidget*>* thumbs)
{
    const QStringList shown = urls.mid(0, limit);
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("imageSection"));
    // A lone picture gets the larger size from the caller instead of a grid cell.
    if (shown.size() == 1) {
        auto* one = new ImageScalingWidget(shown.first(), single.width(), single.height(), section);
        section->setFixedHeight(single.height());
        if (thumbs)
            *thumbs << one;
        return section;
    }
    // A wrapping grid: as many 96 px thumbnails a row as the width holds (three at the least
    // width a card gets), 6 px apart.
    constexpr int kSide = 96, kGap = 6, kPerRow = 3;
    // Rounds up: 4 pictures give (4 + 2) / 3 = 2 rows, and the height below is 2 * 96 + 6 = 198.
    const int rows = (int(shown.size()) + kPerRow - 1) / kPerRow;
    for (int i = 0; i < shown.size(); ++i) {
        auto* t = new ImageScalingWidget(shown[i], kSide, kSide, section);
        // Three to a row at any width: index 4 is column 1 of row 1, placed at (102, 102).
        t->move((i % kPerRow) * (kSide + kGap), (i / kPerRow) * (kSide + kGap));
        if (thumbs)
            *thumbs << t;
    }
    // The thumbnails are placed by hand with no layout to report a size, so the parent learns the
    // height from here.
    section->setFixedHeight(rows * kSide + (rows - 1) * kGap);
    return section;
}

PostItem::PostItem(const PostModel& post, Actions actions, QWidget* parent)
    : QWidget(parent), m_post(post), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("PostItem"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);

    // Header: avatar, nick and badge, time.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(10);
    header->addWidget(new PostAvatar(post.avatar.value_or(QString()), 36, 18, this), 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    // The optional is dereferenced only when it holds a text that isn't empty.
    const QString nick = post.nick.value_or(QString()).isEmpty() ? QStringLiteral("匿名") : *post.nick;
    auto* name = postOneLine(nick, 15, 600, [] { return SkinMgr::onSurfaceHigh(); }, this);
    name->setObjectName(QStringLiteral("postNick"));
    // Replaces the expanding policy so the badge sits right after the nick and the stretch takes
    // the free room.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameRow->addWidget(name);
    auto* badge = new PostVipBadge(post, 16, this);
    badge->setObjectName(QStringLiteral("PostVipBadge"));
    nameRow->addWidget(badge);
    nameRow->addStretch(1);
    who->addLayout(nameRow);
    auto* time = postLabel(_formatRelativeTime(post.createdAt), 12, 400, this);
    time->setObjectName(QStringLiteral("postTime"));
    who->addWidget(time);
    header->addLayout(who, 1);
    col->addLayout(header);

    // Text.
    m_text = new PostContentTextWidget(post, 5, this);
    auto* textBox = new QHBoxLayout;
    textBox->setContentsMargins(12, 10, 12, 0);
    textBox->addWidget(m_text);
    col->addLayout(textBox);
    connect(m_text, &PostContentTextWidget::heightNeedChanged, this, [this] {
        // Nested box layouts keep their own height-for-width answers: drop them all.
        for (QLayout* l : findChildren<QLayout*>())
            l->invalidate();
        layout()->invalidate();
        // Sent after the layouts are invalidated, so that whoever listens gets the new height when
        // asking for it.
        emit heightChanged();
    });

    // The gap is added inside the condition, here and for the pictures, so an absent section
    // leaves no hole.
    if (post.votes && !post.votes->options.isEmpty()) {
        col->addSpacing(10);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(12, 0, 12, 0);
        box->addWidget(new PostVoteCard(post, this));
        col->addLayout(box);
    }
    const QStringList urls = _extractImageUrls(post);
    if (!urls.isEmpty()) {
        col->addSpacing(10);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(12, 0, 12, 0);
        box->addWidget(_buildImageSection(urls, 3, QSize(220, 160), this, &m_thumbs));
        col->addLayout(box);
    }

    // Divider (painted), then the actions.
    col->addSpacing(24);
    auto* actionsRow = new QHBoxLayout;
    actionsRow->setContentsMargins(12, 0, 12, 0);
    actionsRow->setSpacing(36);
    // No counter and a counter without a comment count look the same: ActionItem shows 0.
    const std::optional<qint64> comments = post.counter ? post.counter->commentCount : std::nullopt;
    // Opens the detail, as a tap on the preview line does.
    m_comment = new ActionItem(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_comment.svg") : QStringLiteral("assets/svg/comment.svg"),
                               comments, [this] {
                                   if (m_actions.openDetail)
                                       m_actions.openDetail(m_post);
                               },
                               std::nullopt, std::nullopt, this);
    m_comment->setObjectName(QStringLiteral("commentAction"));
    actionsRow->addWidget(m_comment);
    // Icon, colours and count are read from the post once, at construction.
    const bool liked = post.isLiked();
    m_like = new ActionItem(liked ? QStringLiteral("assets/svg/like02.svg")
                                  : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_like01.svg") : QStringLiteral("assets/svg/like01.svg")),
                            post.counter ? post.counter->likeCount : std::nullopt,
                            [this] {
                                if (m_actions.like)
                                    m_actions.like(m_post);
                            },
                            liked ? std::optional<QColor>(SkinMgr::primary()) : std::nullopt,
                            liked ? std::optional<QColor>(SkinMgr::primary()) : std::optional<QColor>(SkinMgr::onSurface()), this);
    m_like->setObjectName(QStringLiteral("likeAction"));
    actionsRow->addWidget(m_like);
    actionsRow->addStretch(1);
    // For other people's posts the icon isn't created.
    if (_isOwnPost(post)) {
        auto* icon = new PostAssetIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_clean_icon.svg") : QStringLiteral("assets/svg/clean_icon.svg"),
                                       QSize(18, 18));
        HoverLightContainer::Options o;
        o.padding = QMargins(4, 4, 4, 4);
        o.onTap = [this] { askDelete(); };
        auto* del = new HoverLightContainer(icon, o, this);
        del->setObjectName(QStringLiteral("deleteIcon"));
        m_delete = del;
        actionsRow->addWidget(del);
    }
    col->addLayout(actionsRow);

    // Only the first comment is previewed, on one line; without comments there is no box and
    // m_preview isn't set.
    if (post.comments && !post.comments->isEmpty()) {
        const PostCommentModel& first = post.comments->first();
        col->addSpacing(8);
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(_buildCommentAvatar(first, content));
        auto* line = postOneLine((first.nick.isEmpty() ? QStringLiteral("匿名") : first.nick) + QStringLiteral("：") + first.content,
                                 15, 400, [] { return SkinMgr::onSurface(); }, content);
        line->setObjectName(QStringLiteral("previewLine"));
        row->addWidget(line, 1);
        HoverLightContainer::Options o;
        o.padding = QMargins(12, 12, 12, 12);
        o.borderRadius = 2;
        o.normalColor = SkinMgr::surfaceLight();
        // Set to the same colour as the normal state, so the box doesn't change under the mouse.
        o.hoverColor = SkinMgr::surfaceLight();
        o.onTap = [this] {
            if (m_actions.openDetail)
                m_actions.openDetail(m_post);
        };
        auto* box = new HoverLightContainer(content, o, this);
        box->setObjectName(QStringLiteral("commentPreview"));
        m_preview = box;
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(12, 0, 12, 0);
        wrap->addWidget(box);
        col->addLayout(wrap);
    }
    col->addSpacing(12 + 8 + 12); // the separator bar, painted

    SkinMgr::follow(this, [this, time] {
        // The time is an ordinary label and has to be recoloured by hand; update() repaints the
        // background, divider and bar.
        setTextColour(time, SkinMgr::onSurfaceLow());
        update();
    });
}

void PostItem::askDelete()
{
    DialogUtils::ConfirmOptions o;
    // The answer comes through a callback, by which time the card may be gone, hence the QPointer.
    // A dialog closed without a choice gives an empty optional, which doesn't equal confirm, so
    // nothing is removed.
    DialogUtils::showConfirmDialog(QStringLiteral("删除该条帖子？"), this, QStringLiteral("温馨提示"), o,
                                   [self = QPointer<PostItem>(this)](std::optional<DialogResult> r) {
                                       if (self && r == DialogResult::confirm && self->m_actions.remove)
                                           self->m_actions.remove(self->m_post);
                                   });
}

void PostItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
    // The divider above the actions and the separator bar at the bottom.
    if (m_comment) {
        // The middle of the 24 px gap that the constructor leaves above the actions.
        const int y = m_comment->geometry().top() - 12;
        // Starts 12 px in from the left and runs to the right edge.
        p.fillRect(QRectF(12, y - 0.5, width() - 12, 0.5), SkinMgr::outLine());
    }
    // Matches the 32 px added at the end of the constructor: 12 free, 8 for the bar, 12 free, so
    // the bar starts 20 px above the bottom.
    p.fillRect(QRect(0, height() - 20, width(), 8), SkinMgr::background());
}

// Builds a complete card that is never shown, asks its layout and throws it away. The answer
// therefore follows any change to the constructor, at the price of a full construction per call.
int PostItem::measureHeight(const PostModel& post, int width)
{
    PostItem probe(post, {});
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    // The text widget reports a height for each width, which is what makes the layout's total
    // depend on the width given. The result includes the layout's margins.
    return probe.layout()->totalHeightForWidth(width);
}

} // namespace app::detail
