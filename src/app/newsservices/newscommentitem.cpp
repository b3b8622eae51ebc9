/*
 * Builds the row for one news comment: avatar, nick line, wrapped text, a meta line with the
 * actions, and a box of replies. The constructor lays these out from its own copy of the comment,
 * and replies go through the same nick and meta builders as the top-level comment. Taps leave
 * through the three callbacks given at construction, delete after a confirm dialog. A raw time
 * string is tried as an integer, as ISO and in a loose form, then shown as an age or a full time.
 * Label colours and icons are picked while building, so a like or skin change needs a new row.
 */
#include "app/newsservices/newscommentitem.h"

#include "app/account/vipshow.h"
#include "app/core/session.h"
#include "corekit/clock.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/textlines.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace app {

namespace {

// Comment times are shown, and read when the service gives no zone, on the Beijing clock.
constexpr int kBeijingOffset = 8 * 3600;

QLabel* commentPlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Texts of other users: never read as markup (an <img> there would load a local file).
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    // Only the WindowText role changes in this copy of the palette. _buildUnderReviewBadge later
    // sets the Window role on such a label in the same way and so keeps the text colour.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// An action of the meta line: a 20 x 20 icon and an optional count.
class CommentMetaAction : public HoverWidget {
public:
    CommentMetaAction(QString icon, std::optional<QColor> tint, QString count, QColor countColor, std::function<void()> onTap,
                      QWidget* parent)
        : HoverWidget(parent), m_icon(std::move(icon)), m_tint(tint), m_count(std::move(count)), m_countColor(countColor)
    {
        // The icon is 20 wide, then come a gap of 4 and the count: a count 13 pixels wide gives 20
        // + 4 + 13 = 37, no count gives 20. paintEvent has to use the same font size and start at
        // x = 24, or the count is cut. The size is fixed here, so a new count needs a new widget.
        const int w = 20 + (m_count.isEmpty() ? 0 : 4 + QFontMetrics(FontTable::uiFont(12)).horizontalAdvance(m_count));
        setFixedSize(w, 20);
        setAccessibleName(m_count);
        takeTaps(std::move(onTap));
    }
    [[nodiscard]] QString count() const { return m_count; }
    [[nodiscard]] QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SvgIcon::paint(p, m_icon, QRectF(0, 0, 20, 20), m_tint);
        if (!m_count.isEmpty()) {
            p.setFont(FontTable::uiFont(12));
            p.setPen(m_countColor);
            p.drawText(QRect(24, 0, width() - 24, 20), Qt::AlignVCenter | Qt::AlignLeft, m_count);
        }
    }

private:
    QString m_icon;
    std::optional<QColor> m_tint;
    QString m_count;
    QColor m_countColor;
};

// Used by _avatar when the comment has no web address for a picture. It has the same 32 x 32 size
// as the network image, so the row's layout is the same either way.
class CommentAvatar : public QWidget {
public:
    explicit CommentAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::surfaceLight());
        p.drawEllipse(QRectF(rect()));
        // A person: head and shoulders, 18 wide, in the secondary text colour.
        const QColor c = SkinMgr::onSurfaceLow();
        p.setBrush(c);
        p.drawEllipse(QRectF(12.5, 8, 7, 7));
        QPainterPath body;
        // Shoulders from x = 7 to 25, centred on 16 like the head above. With both control points
        // at y = 18 the curve peaks at 25 - 0.75 * 7 = 19.75, which leaves a gap below the head's
        // lower edge at 15.
        body.moveTo(7, 25);
        body.cubicTo(7, 18, 25, 18, 25, 25);
        body.closeSubpath();
        p.drawPath(body);
    }
};

} // namespace

// --- text block ---

NewsCommentTextBlock::NewsCommentTextBlock(QString text, QFont font, qreal lineHeight, std::function<QColor()> color,
                                           int maxLines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_lineHeight(lineHeight), m_color(std::move(color)),
      m_maxLines(maxLines)
{
    setAccessibleName(m_text);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows from the width through wrapping. NewsCommentItem::measure relies on the
    // layout asking heightForWidth() instead of taking a fixed hint.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Wraps each paragraph on its own. Height and painting both come from this list, so a change here
// keeps the two in step.
QStringList NewsCommentTextBlock::lines(int width) const
{
    QStringList out;
    for (const QString& para : m_text.split(QLatin1Char('\n'))) {
        // Lines still allowed under the cap: with a cap of 3 and 2 lines out, the next paragraph
        // gets 1. A cap of 0 means the loop takes every paragraph, and 0 is handed on to wrapText.
        const int left = m_maxLines > 0 ? m_maxLines - int(out.size()) : 0;
        if (m_maxLines > 0 && left <= 0)
            break;
        // An empty paragraph stays as one blank line, so an empty text is one line high, not zero.
        // The width is raised to at least 1 for calls made before the widget has a size.
        out += para.isEmpty() ? QStringList{QString()} : wrapText(para, m_font, std::max(width, 1), left);
    }
    return out;
}

int NewsCommentTextBlock::heightForWidth(int width) const
{
    // Rounded up once for the whole block: 3 lines of a 14 pixel font at 1.4 give 58.8, so 59. The
    // font must be set in pixels, as QFont::pixelSize() is -1 for a font set in points.
    return int(std::ceil(lines(width).size() * m_font.pixelSize() * m_lineHeight));
}

QSize NewsCommentTextBlock::sizeHint() const
{
    // The hint needs some width to wrap at; 300 is taken while the widget has none.
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void NewsCommentTextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    // The colour function is called on each paint, so a repaint is enough to pick up another skin
    // colour. Without a function the normal text colour is used.
    p.setPen(m_color ? m_color() : SkinMgr::onSurface());
    const qreal step = m_font.pixelSize() * m_lineHeight;
    qreal y = 0;
    // Wraps again at the current width. Each line gets the same unrounded step as in
    // heightForWidth, so the last one ends inside the height given there.
    for (const QString& line : lines(width())) {
        p.drawText(QRectF(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += step;
    }
}

// --- time texts ---

std::optional<QDateTime> NewsCommentItem::_dateTimeFromMillis(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Zero and negative numbers are refused like text that is no number, and the caller goes on to
    // the date formats.
    if (!ok || n <= 0)
        return std::nullopt;
    // More than ten digits are taken as milliseconds, else as seconds: 1700000000 is multiplied by
    // 1000, 1700000000000 stays as it is, and both give the same moment.
    const qint64 ms = n > 9999999999LL ? n : n * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms).toOffsetFromUtc(kBeijingOffset);
}

std::optional<QDateTime> NewsCommentItem::_tryParseLooseDateTime(const QString& text)
{
    QString compact = text;
    // All white space goes first, so any number of blanks or tabs between date and time is
    // accepted: "2024-01-05   08:30:00" becomes "2024-01-0508:30:00", which is why the pattern has
    // nothing between day and hour.
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto m = re.match(compact);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; a day such as 2024-02-30 or an hour such as 25 is refused
    // here.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::OffsetFromUTC, kBeijingOffset);
}

QString NewsCommentItem::_formatAbsoluteTime(const QDateTime& at)
{
    // Moved to the Beijing offset before the fields are read, so the result does not depend on the
    // device's zone. Apart from the year, the fields are padded to two digits.
    const QDateTime l = at.toOffsetFromUtc(kBeijingOffset);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(l.date().year())
        .arg(l.date().month(), 2, 10, QLatin1Char('0'))
        .arg(l.date().day(), 2, 10, QLatin1Char('0'))
        .arg(l.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(l.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(l.time().second(), 2, 10, QLatin1Char('0'));
}

QString NewsCommentItem::_relativeFromDateTime(const QDateTime& at)
{
    // Whole units are cut, not rounded: 90 minutes gives "1小时前", 59 minutes 59 seconds gives
    // "59分钟前", and less than a minute gives "刚刚". A time ahead of the clock counts as "刚刚" too.
    const qint64 elapsedMs = at.msecsTo(corekit::Clock::now());
    if (elapsedMs <= 0)
        return QStringLiteral("刚刚");
    const qint64 hours = elapsedMs / 3600000;
    if (hours >= 1)
        return QString::number(hours) + QStringLiteral("小时前");
    const qint64 minutes = elapsedMs / 60000;
    if (minutes >= 1)
        return QString::number(minutes) + QStringLiteral("分钟前");
    return QStringLiteral("刚刚");
}

QString NewsCommentItem::_formatDisplayTime(const QDateTime& at, const QString& text)
{
    // Up to and including 12 hours the age is shown, so "12小时前" is the largest one from here. A
    // future time has a negative distance and also takes this branch.
    if (at.msecsTo(corekit::Clock::now()) <= 12LL * 3600 * 1000)
        return _relativeFromDateTime(at);
    // An older time given as a number is unreadable to users and is written out in full; any other
    // text is shown as the service sent it.
    bool isInteger = false;
    text.toLongLong(&isInteger);
    return isInteger ? _formatAbsoluteTime(at) : text;
}

QString NewsCommentItem::_formatRelativeTime(const std::optional<QString>& createdAt)
{
    if (!createdAt || createdAt->trimmed().isEmpty())
        return {};
    const QString text = createdAt->trimmed();
    // Numbers are tried first, so a text of digits alone that is above zero never reaches the date
    // formats below.
    if (auto at = _dateTimeFromMillis(text))
        return _formatDisplayTime(*at, text);
    QString iso = text;
    static const QRegularExpression spaced(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    // ISO wants a T between date and time: "2024-01-05 08:30:00" becomes "2024-01-05T08:30:00".
    // The digit after the blank is captured only to be put back.
    iso.replace(spaced, QStringLiteral("\\1T\\2"));
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(iso, Qt::ISODate);
    // A service text without a zone is Beijing time.
    if (at.isValid() && at.timeSpec() == Qt::LocalTime)
        at = QDateTime(at.date(), at.time(), Qt::OffsetFromUTC, kBeijingOffset);
    // A date alone counts as midnight in Beijing.
    if (!at.isValid() && iso.size() == 10) {
        const QDate d = QDate::fromString(iso, Qt::ISODate);
        if (d.isValid())
            at = QDateTime(d, QTime(0, 0), Qt::OffsetFromUTC, kBeijingOffset);
    }
    // Last try, on the trimmed text and not on the ISO form, since the loose pattern has no place
    // for a T. What fails here as well is shown unchanged.
    if (!at.isValid())
        if (auto loose = _tryParseLooseDateTime(text))
            at = *loose;
    if (!at.isValid())
        return text;
    return _formatDisplayTime(at, text);
}

// --- rules of the row ---

QString NewsCommentItem::_vipBadgeAsset(const NewsCommentModel& c)
{
    // A pending comment gets no badge whatever its level, and only the exact value 1 counts as
    // VIP.
    if (c.isPending || c.isVip != 1)
        return {};
    return vipBadgeAsset(getVipData(c.vipTypes, int(c.vipLevel)));
}

bool NewsCommentItem::_isOwnComment(const NewsCommentModel& c)
{
    const Session& s = Session::current();
    const QString me = s.userId().trimmed();
    // Without a token or user id nothing is one's own. The empty checks matter: a comment without
    // a uid would otherwise equal a missing user id and get a delete icon.
    if (s.token().isEmpty() || me.isEmpty())
        return false;
    const QString author = c.uid.trimmed();
    return !author.isEmpty() && author == me;
}

QString NewsCommentItem::metaText(const NewsCommentModel& c)
{
    QStringList parts;
    // A pending comment reads "刚刚" and its created-at value is not looked at. Empty parts are left
    // out, so no stray blank appears when the age or the region is missing.
    const QString when = c.isPending ? QStringLiteral("刚刚") : _formatRelativeTime(c.createdAt);
    if (!when.isEmpty())
        parts << when;
    if (const auto r = c.region(); r && !r->isEmpty())
        parts << *r;
    return parts.join(QLatin1Char(' '));
}

// --- the row ---

NewsCommentItem::NewsCommentItem(NewsCommentModel comment, Action onReply, Action onLike, Action onDelete, QWidget* parent)
    : QWidget(parent), m_comment(std::move(comment)), m_onReply(std::move(onReply)), m_onLike(std::move(onLike)),
      m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("newsCommentItem"));
    auto* row = new QHBoxLayout(this);
    // At a row width of 360 the text column gets 360 - 24 for the margins - 32 for the avatar - 10
    // for the spacing = 294.
    row->setContentsMargins(12, 0, 12, 14);
    row->setSpacing(10);
    row->addWidget(_avatar(), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(_nickLine(m_comment, 14));
    col->addSpacing(4);
    auto* text = new NewsCommentTextBlock(m_comment.text, FontTable::uiFont(14), 1.4, [] { return SkinMgr::onSurface(); }, 0, this);
    text->setObjectName(QStringLiteral("commentText"));
    col->addWidget(text);
    col->addSpacing(6);
    col->addWidget(_buildMetaActions(m_comment, true));
    if (!m_comment.subItems.isEmpty()) {
        col->addSpacing(8);
        col->addWidget(_buildSubItemsBox());
    }
    row->addLayout(col, 1);
}

int NewsCommentItem::measure(const NewsCommentModel& comment, int width)
{
    // Builds a whole row without callbacks and asks its layout, so the height follows each change
    // made in the constructor. It creates widgets, so it costs as much as a real row and belongs
    // on the GUI thread.
    NewsCommentItem probe(comment, {}, {}, {});
    return probe.layout()->heightForWidth(width);
}

QWidget* NewsCommentItem::_avatar()
{
    const QString url = m_comment.avatar.value_or(QString()).trimmed();
    // Another user's address: only a web address is fetched, never a local file.
    const QString scheme = QUrl(url).scheme().toLower();
    // An address without a scheme fails this test too and gets the drawn figure.
    if (url.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        auto* a = new CommentAvatar(this);
        a->setObjectName(QStringLiteral("commentAvatarIcon"));
        return a;
    }
    NetworkImageOptions o;
    o.size = QSize(32, 32);
    o.cover = true;
    o.circle = true;
    auto* img = new MyCachedNetworkImage(url, o, this);
    img->setObjectName(QStringLiteral("commentAvatar"));
    img->setFixedSize(32, 32);
    return img;
}

QWidget* NewsCommentItem::_nickLine(const NewsCommentModel& c, double size)
{
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("commentNickLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QString nick = c.nick.isEmpty() ? QStringLiteral("网友") : c.nick;
    auto* label = commentPlainLabel(nick, FontTable::uiFont(size, 600), SkinMgr::onSurface(), line);
    label->setObjectName(QStringLiteral("commentNick"));
    // The nick may shrink below its text width when room is short but never grows past it. The cap
    // is what keeps the badge right beside a short nick instead of at the far end of the line.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMaximumWidth(QFontMetrics(label->font()).horizontalAdvance(nick) + 2);
    row->addWidget(label, 1);
    // The badge is as high as the nick's font size: 14 in the comment, 13 in a reply. A null
    // result means there is none, so the pointer has to be tested.
    if (QWidget* badge = _buildVipBadge(c, int(size)))
        row->addWidget(badge);
    row->addStretch(0);
    return line;
}

QWidget* NewsCommentItem::_buildVipBadge(const NewsCommentModel& c, int size)
{
    const QString asset = _vipBadgeAsset(c);
    if (asset.isEmpty())
        return nullptr;
    AssetImageOptions o;
    o.size = QSize(size, size);
    QWidget* w = MyImage::asset(asset, o, this);
    w->setObjectName(QStringLiteral("commentVipBadge"));
    w->setAccessibleName(asset);
    w->setFixedSize(size, size);
    return w;
}

QWidget* NewsCommentItem::_buildUnderReviewBadge()
{
    auto* b = commentPlainLabel(QStringLiteral("审核中"), FontTable::uiFont(11, 500), Qt::white, this);
    b->setObjectName(QStringLiteral("commentUnderReview"));
    b->setContentsMargins(6, 2, 6, 2);
    // The Window colour set below is painted only with this switched on.
    b->setAutoFillBackground(true);
    QPalette p = b->palette();
    p.setColor(QPalette::Window, SkinMgr::primary());
    b->setPalette(p);
    return b;
}

QWidget* NewsCommentItem::_buildMetaActions(const NewsCommentModel& c, bool topLevel)
{
    auto* line = new QWidget(this);
    line->setObjectName(topLevel ? QStringLiteral("commentMeta") : QStringLiteral("replyMeta"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* meta = commentPlainLabel(metaText(c), FontTable::uiFont(12), SkinMgr::onSurfaceLow(), line);
    meta->setObjectName(QStringLiteral("commentTime"));
    // Same width rule as the nick: the text gives way to the actions on a narrow row, and the cap
    // leaves the rest to the stretch.
    meta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    meta->setMaximumWidth(QFontMetrics(meta->font()).horizontalAdvance(meta->text()) + 2);
    row->addWidget(meta, 1);
    // A pending comment shows its badge and returns here, so it gets no like, reply or delete
    // action.
    if (c.isPending) {
        row->addSpacing(8);
        row->addWidget(_buildUnderReviewBadge());
        row->addStretch(0);
        return line;
    }
    row->addStretch(0);
    const bool dark = SkinMgr::isDark();
    const bool liked = c.upped == 1;
    const QString likeIcon = liked ? QStringLiteral("assets/svg/like02.svg")
                                   : (dark ? QStringLiteral("assets/dark/dark_like01.svg") : QStringLiteral("assets/svg/like01.svg"));
    auto* like = new CommentMetaAction(likeIcon, liked ? std::optional<QColor>(SkinMgr::primary()) : std::nullopt,
                                       c.up > 0 ? QString::number(c.up) : QString(),
                                       liked ? SkinMgr::primary() : SkinMgr::onSurfaceLow(),
                                       [this, c] {
                                           // The lambda holds a copy of the comment as it was when
                                           // the row was built, so the receiver sees that like
                                           // state until the row is built again. An empty callback
                                           // makes the tap do nothing.
                                           if (m_onLike)
                                               m_onLike(c);
                                       },
                                       line);
    like->setObjectName(QStringLiteral("commentLike"));
    row->addWidget(like);
    row->addSpacing(8);
    // The reply count is shown for the top-level comment only, and a count of 0 leaves just the
    // icon.
    auto* reply = new CommentMetaAction(dark ? QStringLiteral("assets/dark/dark_comment.svg") : QStringLiteral("assets/svg/comment.svg"),
                                        std::nullopt, topLevel && c.subCount > 0 ? QString::number(c.subCount) : QString(),
                                        SkinMgr::onSurfaceLow(),
                                        [this, c] {
                                            if (m_onReply)
                                                m_onReply(c);
                                        },
                                        line);
    reply->setObjectName(QStringLiteral("commentReply"));
    row->addWidget(reply);
    if (_isOwnComment(c)) {
        row->addSpacing(8);
        auto* del = new CommentMetaAction(dark ? QStringLiteral("assets/dark/dark_clean_icon.svg") : QStringLiteral("assets/svg/clean_icon.svg"),
                                          std::nullopt, QString(), SkinMgr::onSurfaceLow(), [this, c] { _onDeleteTap(c); }, line);
        del->setObjectName(QStringLiteral("commentDelete"));
        row->addWidget(del);
    }
    return line;
}

QWidget* NewsCommentItem::_buildSubItemsBox()
{
    class RepliesBox : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = SkinMgr::surfaceLight();
            // Scales the skin colour's own alpha: an opaque fill ends at 0.6, or 0.35 in the dark
            // skin.
            fill.setAlphaF(fill.alphaF() * (SkinMgr::isDark() ? 0.35f : 0.6f));
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 4, 4);
            p.fillPath(path, fill);
        }
    };
    auto* box = new RepliesBox(this);
    box->setObjectName(QStringLiteral("commentReplies"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 4);
    col->setSpacing(8);
    // One level only: replies held by a reply are not drawn.
    for (const NewsCommentModel& r : m_comment.subItems) {
        auto* one = new QWidget(box);
        one->setObjectName(QStringLiteral("commentReplyItem"));
        auto* c = new QVBoxLayout(one);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
        QWidget* nick = _nickLine(r, 13);
        // The builders create their line as a child of the row, so it is moved under the reply's
        // own widget. The taps still go to the row, as the lambdas hold its pointer.
        nick->setParent(one);
        c->addWidget(nick);
        c->addSpacing(4);
        auto* text = new NewsCommentTextBlock(r.text, FontTable::uiFont(14), 1.4, [] { return SkinMgr::onSurface(); }, 0, one);
        text->setObjectName(QStringLiteral("commentText"));
        c->addWidget(text);
        c->addSpacing(4);
        QWidget* meta = _buildMetaActions(r, false);
        meta->setParent(one);
        c->addWidget(meta);
        col->addWidget(one);
    }
    return box;
}

void NewsCommentItem::_onDeleteTap(const NewsCommentModel& comment)
{
    // The callback and the comment are copied into the dialog's answer, which never touches the
    // row. The row may be rebuilt and deleted while the dialog is still open.
    Action onDelete = m_onDelete;
    DialogUtils::showConfirmDialog(QStringLiteral("删除该条评论？"), this, QStringLiteral("温馨提示"), {},
                                   [onDelete, comment](std::optional<DialogResult> r) {
                                       // A dialog closed without a choice gives an empty optional,
                                       // which does not equal confirm, so nothing is deleted.
                                       if (r == DialogResult::confirm && onDelete)
                                           onDelete(comment);
                                   });
}

} // namespace app
