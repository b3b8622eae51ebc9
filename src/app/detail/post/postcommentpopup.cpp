/*
 * Opens a small panel for writing a comment on a post, or a reply to another comment, once the
 * user is signed in. The body widget holds a text field that grows with its text, a send button
 * and an emoji picker. Sending locks the button, hands the trimmed text to PostRepository, and
 * then either reports the new comment to the caller and hides the panel, or shows the error and
 * unlocks. Two flags, m_sending and m_emojiShown, drive the look, so they are set before applySkin
 * runs.
 */
#include "app/detail/post/postcommentpopup.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/detail/post/postitem.h"
#include "app/detail/post/postrepository.h"
#include "uikit/controls/emojipicker.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// A user without a token counts as signed out, so both are checked.
bool composerSignedIn()
{
    const UserInfoMag& u = UserInfoMag::instance();
    return u.hasUser() && !u.token().isEmpty();
}

// Missing, empty and whitespace-only values all count as absent.
bool blank(const OptText& t)
{
    return !t || t->trimmed().isEmpty();
}

} // namespace

// Goes by the nick alone: with a blank nick the panel has the comment title even when a referId is
// given.
QString PostCommentPopup::titleFor(const OptText& referNick)
{
    return blank(referNick) ? QStringLiteral("评论") : QStringLiteral("回复");
}

void PostCommentPopup::open(QWidget* context, const QString& postId, Success onSuccess, const OptText& referId,
                            const OptText& referNick)
{
    if (!composerSignedIn()) {
        LoginPageRequest::show(context);
        return;
    }
    CommonPopupPanel::Options o;
    o.title = titleFor(referNick);
    o.fWidth = 420;
    // Created without a parent. relayoutPanel and closePopup later find the panel by walking up
    // from the body, so they depend on push placing it inside one.
    auto* body = new PostCommentPopupBody(postId, std::move(onSuccess), referId, referNick);
    CommonPopupPanel::push(context, body, o);
    // Focus waits for the next turn of the event loop, after the panel has been pushed. The field
    // is the timer's context object, so the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, body->field(), [f = body->field()] { f->setFocus(Qt::OtherFocusReason); });
}

PostCommentPopupBody::PostCommentPopupBody(QString postId, PostCommentPopup::Success onSuccess, OptText referId, OptText referNick,
                                           QWidget* parent)
    : QWidget(parent), m_postId(std::move(postId)), m_onSuccess(std::move(onSuccess)), m_referId(std::move(referId)),
      m_referNick(std::move(referNick))
{
    setObjectName(QStringLiteral("_PostCommentPopupBody"));
    setFixedWidth(420);
    // The title bar and the body share a limit of 520 px, so the title's height comes off here.
    setMaximumHeight(520 - CommonPopupPanel::kTitleHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(10);

    m_inputBox = new QWidget(this);
    m_inputBox->setObjectName(QStringLiteral("commentInputBox"));
    auto* box = new QVBoxLayout(m_inputBox);
    box->setContentsMargins(12, 10, 12, 8);
    box->setSpacing(6);
    m_field = new QPlainTextEdit(m_inputBox);
    m_field->setObjectName(QStringLiteral("commentField"));
    m_field->setPlaceholderText(_hint());
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(FontTable::uiFont(15));
    // Tab moves the focus on instead of putting a tab character into the comment.
    m_field->setTabChangesFocus(true);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->document()->setDocumentMargin(2);
    box->addWidget(m_field);
    // The document's size also changes when a line wraps, not just on a typed newline, so the
    // field's height follows this signal rather than textChanged.
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitField(); });
    auto* divider = new QWidget(m_inputBox);
    divider->setObjectName(QStringLiteral("commentDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    box->addWidget(divider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_toggleIcon = new PostAssetIcon(QStringLiteral("assets/svg/emoji_icon.svg"), QSize(22, 22));
    HoverLightContainer::Options to;
    to.padding = QMargins(4, 4, 4, 4);
    to.onTap = [this] { _toggleEmojiPanel(); };
    m_toggle = new HoverLightContainer(m_toggleIcon, to, m_inputBox);
    m_toggle->setObjectName(QStringLiteral("emojiToggle"));
    row->addWidget(m_toggle);
    row->addStretch(1);
    m_send = new QPushButton(QStringLiteral("发送"), m_inputBox);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setFont(FontTable::uiFont(14, 500));
    m_send->setFlat(true);
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    row->addWidget(m_send);
    box->addLayout(row);
    col->addWidget(m_inputBox);

    m_emoji = new EmojiPicker(this);
    m_emoji->setTarget(m_field);
    m_emoji->hide();
    // Besides the relayout that ends _toggleEmojiPanel, another runs when the picker reports
    // itself closed, so the panel is sized again at that point.
    connect(m_emoji, &EmojiPicker::closed, this, [this] { relayoutPanel(); });
    col->addWidget(m_emoji);
    col->addStretch(1);

    fitField();
    // applySkin dereferences the field, the send button and the toggle icon, so it is hooked up
    // only after they exist.
    SkinMgr::follow(this, [this] { applySkin(); });
}

QString PostCommentPopupBody::_hint() const
{
    return blank(m_referNick) ? QStringLiteral("参与讨论，说说你的看法") : QStringLiteral("回复：") + m_referNick->trimmed();
}

// Clamps the count to kMinLines and kMaxLines, then adds the document margin and frame on both
// sides. With a line spacing of 20, a margin of 2 and no frame, 1 line gives 3 * 20 + 4 = 64 and 9
// lines give 6 * 20 + 4 = 124.
int PostCommentPopupBody::fieldHeightFor(int lines) const
{
    const int line = m_field->fontMetrics().lineSpacing();
    const int frame = int(2 * m_field->document()->documentMargin()) + 2 * m_field->frameWidth();
    return std::clamp(lines, kMinLines, kMaxLines) * line + frame;
}

void PostCommentPopupBody::fitField()
{
    // Visual lines of the text, wrapped lines included.
    int lines = 0;
    // A block that has not been laid out reports no lines; it still counts as one, as does an
    // empty paragraph.
    for (QTextBlock b = m_field->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    const int h = fieldHeightFor(lines);
    if (m_field->height() != h)
        m_field->setFixedHeight(h);
    // Up to kMaxLines the field is tall enough for its text and needs no bar; beyond that the
    // height stays put and the text scrolls.
    m_field->setVerticalScrollBarPolicy(lines > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void PostCommentPopupBody::_toggleEmojiPanel()
{
    // Flipped first because applySkin below picks the toggle's icon from it.
    m_emojiShown = !m_emojiShown;
    if (m_emojiShown) {
        m_emoji->show();
        m_emoji->openPanel();
    } else {
        m_emoji->closePanel();
        // Closing the picker gives the keyboard back to the field, so typing can go on without a
        // click.
        m_field->setFocus(Qt::OtherFocusReason);
    }
    applySkin();
    relayoutPanel();
}

void PostCommentPopupBody::relayoutPanel()
{
    // The panel sizes itself from its content when laid out: lay it out for the new size.
    updateGeometry();
    // Applies the pending layout now instead of on a later event, so that the panel measures the
    // body at its new size.
    if (layout())
        layout()->activate();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<CommonPopupPanel*>(w)) {
            panel->relayout();
            return;
        }
}

// The flag changes before applySkin, which greys the button's text while sending.
void PostCommentPopupBody::setSending(bool on)
{
    m_sending = on;
    m_send->setText(on ? QStringLiteral("发送中") : QStringLiteral("发送"));
    m_send->setEnabled(!on);
    applySkin();
}

void PostCommentPopupBody::_send()
{
    // The disabled button stops clicks, but _send is public, so the flag also stops a direct call
    // from posting twice.
    if (m_sending)
        return;
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty()) {
        MyGlobal::showInfo(QStringLiteral("请输入评论内容"));
        return;
    }
    // Must come before the request; each of the two callbacks below clears it again.
    setSending(true);
    PostRepository::postComment(
        text, m_postId, m_referId, this,
        [this](const PostCommentModel& comment) {
            UsageEventArgs args;
            // The usage event tells a reply from a comment by the id, unlike the title and hint,
            // which go by the nick.
            args.opo = blank(m_referId) ? QStringLiteral("评论") : QStringLiteral("回复");
            args.opp = m_postId.toStdString();
            CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情帖子详情"), args);
            setSending(false);
            // The caller gets the comment while the panel is still up; hiding comes last.
            if (m_onSuccess)
                m_onSuccess(comment);
            closePopup();
        },
        [this](const PostError& e) {
            // The panel stays open with the text untouched, so the user can send it again.
            MyGlobal::showInfo(e.toString());
            setSending(false);
        });
}

// Hides the nearest enclosing panel; outside a panel it does nothing.
void PostCommentPopupBody::closePopup()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<CommonPopupPanel*>(w)) {
            panel->hidePanel();
            return;
        }
}

void PostCommentPopupBody::applySkin()
{
    // The id selector keeps the background and rounding on the box itself, away from the widgets
    // inside it.
    m_inputBox->setStyleSheet(QStringLiteral("QWidget#commentInputBox { background: %1; border-radius: 8px; }")
                                  .arg(SkinMgr::surfaceLight().name()));
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Base, SkinMgr::surfaceLight());
    fp.setColor(QPalette::Text, SkinMgr::onSurface());
    fp.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    m_field->setPalette(fp);
    // Found by its object name, so the name here and in the constructor must stay the same or the
    // line keeps its old colour.
    if (auto* d = m_inputBox->findChild<QWidget*>(QStringLiteral("commentDivider"))) {
        QPalette dp = d->palette();
        dp.setColor(QPalette::Window, SkinMgr::outLine());
        d->setPalette(dp);
    }
    m_send->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 4px 8px; }")
                              .arg((m_sending ? SkinMgr::onSurfaceLow() : SkinMgr::primary()).name()));
    // The toggle shows the keyboard while the panel is open.
    const bool dark = SkinMgr::isDark();
    m_toggleIcon->setPath(m_emojiShown ? (dark ? QStringLiteral("assets/dark/dark_keyboard_icon.svg") : QStringLiteral("assets/svg/keyboard_icon.svg"))
                                       : (dark ? QStringLiteral("assets/dark/dark_emoji_icon.svg") : QStringLiteral("assets/svg/emoji_icon.svg")));
}

} // namespace app::detail
