/*
 * Draws the consent card, switches it between its two views and connects its buttons to the
 * consent manager. install() registers a presenter that calls present(), which builds the card,
 * puts it in a modal overlay and turns each action into an answer with a callback that closes the
 * overlay. Both views come from rebuild(), which replaces the whole body according to m_basic.
 * While the basic choice is being dealt with, m_submitting blocks the back and basic buttons but
 * leaves agreeing open.
 */
#include "app/account/privacypolicyupdatedialog.h"

#include "app/account/accounthttp.h"
#include "app/account/accountui.h"
#include "app/account/openwebviewmag.h"
#include "corekit/logutils.h"
#include "uikit/boxstyle.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kTitleBlock = 56;
// Height set aside for the button row when rebuild() limits the scroll area.
constexpr int kButtonBlock = 68;

// Passed to LinkText as a function, not as text, so the colour is read when the function is
// called.
QString introHtml()
{
    const QColor c = SkinMgr::onSurface();
    return accountui::span(QStringLiteral("为了更好地保障你的用户权益，我们更新了"), c)
        + accountui::anchor(QStringLiteral("privacy"), QStringLiteral("《隐私政策》"))
        + accountui::span(QStringLiteral("。本次更新主要包括："), c);
}

QString consentHtml()
{
    const QColor c = SkinMgr::onSurface();
    return accountui::span(QStringLiteral("点击下方“同意”按钮代表你同意本次更新后的"), c)
        + accountui::anchor(QStringLiteral("privacy"), QStringLiteral("《隐私政策》"))
        + accountui::span(QStringLiteral("，并同意我们基于该隐私协议收集、处理必要的个人信息及数据。"), c);
}

// The tinted note box of the basic-version view.
class NoteBox : public QWidget {
public:
    explicit NoteBox(QWidget* parent) : QWidget(parent)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        auto* l = accountui::label(QStringLiteral("基础版本仅提供有限功能。登录、个性化服务等能力需要您同意隐私政策后方可使用。"), 13, 400,
                                   SkinRole::onSurface, this);
        l->setWordWrap(true);
        col->addWidget(l);
        // paintEvent() reads the primary colour each time, so a repaint is enough after a skin
        // change.
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = SkinMgr::primary();
        tint.setAlphaF(0.1);
        paintBox(p, QRectF(rect()), BoxStyle{.fill = tint, .radii = allCorners(6)});
    }
};

} // namespace

PrivacyPolicyUpdateDialog::PrivacyPolicyUpdateDialog(QStringList changes, Action onAgree, Action onUseBasicVersion,
                                                     QWidget* parent)
    : QWidget(parent), m_changes(std::move(changes)), m_onAgree(std::move(onAgree)), m_onBasic(std::move(onUseBasicVersion))
{
    setObjectName(QStringLiteral("PrivacyPolicyUpdateDialog"));
    // The outer column lives as long as the card; rebuild() swaps the one body widget in it.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
    SkinMgr::follow(this, [this] { update(); });
}

QStringList PrivacyPolicyUpdateDialog::builtInChanges()
{
    return {QStringLiteral("进一步明确个人信息收集、使用的目的、方式和范围"), QStringLiteral("完善个人信息存储、保护及安全措施相关说明"),
            QStringLiteral("优化用户权利行使及争议解决相关条款")};
}

QStringList PrivacyPolicyUpdateDialog::shownChangeLines() const
{
    // An empty list from the version record falls back to the built-in lines, so the card has
    // something to list.
    const QStringList src = m_changes.isEmpty() ? builtInChanges() : m_changes;
    QStringList out;
    // Numbers start at 1: {"a", "b"} gives "1. a" and "2. b". The text is inserted last, so a
    // percent sign followed by a digit in it stays as it is.
    for (int i = 0; i < src.size(); ++i)
        out << QStringLiteral("%1. %2").arg(i + 1).arg(src[i]);
    return out;
}

QString PrivacyPolicyUpdateDialog::title() const
{
    return m_basic ? QStringLiteral("使用基础版本") : QStringLiteral("隐私政策更新");
}

void PrivacyPolicyUpdateDialog::rebuild()
{
    if (m_body) {
        m_column->removeWidget(m_body);
        // deleteLater() rather than delete: a view switch runs inside the click handler of a
        // button that belongs to the old body.
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* col = new QVBoxLayout(m_body);
    col->setContentsMargins(24, 0, 24, 20);
    col->setSpacing(0);

    auto* head = accountui::label(title(), 17, 600, SkinRole::onSurface, m_body);
    head->setObjectName(QStringLiteral("privacyTitle"));
    head->setAlignment(Qt::AlignCenter);
    head->setFixedHeight(kTitleBlock);
    col->addWidget(head);

    // Made without a parent because setWidget() below takes ownership.
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto link = [this](const QString&) { openPrivacyPolicy(); };
    if (m_basic) {
        lines->addWidget(new NoteBox(content));
        auto* basicLine = accountui::label(QStringLiteral("若您确认使用基础版本，我们将仅提供基础浏览能力；如需完整功能，请点击「同意」。"), 13, 400,
                                           SkinRole::onSurfaceLow, content);
        basicLine->setWordWrap(true);
        lines->addWidget(basicLine);
    }
    auto* intro = new accountui::LinkText(introHtml, link, 13, content);
    intro->setObjectName(QStringLiteral("privacyIntro"));
    lines->addWidget(intro);
    for (const QString& line : shownChangeLines()) {
        auto* l = accountui::label(line, 13, 400, SkinRole::onSurface, content);
        l->setObjectName(QStringLiteral("privacyChange"));
        l->setWordWrap(true);
        lines->addWidget(l);
    }
    if (!m_basic) {
        auto* consent = new accountui::LinkText(consentHtml, link, 13, content);
        consent->setObjectName(QStringLiteral("privacyConsent"));
        lines->addWidget(consent);
    }
    lines->addStretch(1);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("privacyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // after setWidget, which turns it on
    // 414 less the two side margins of 24 leaves 366.
    const int contentWidth = kWidth - 48;
    content->setFixedWidth(contentWidth);
    // heightForWidth() gives -1 for a layout whose height does not depend on its width; the size
    // hint serves then.
    const int contentHeight = content->layout()->heightForWidth(contentWidth) > 0 ? content->layout()->heightForWidth(contentWidth)
                                                                                  : content->sizeHint().height();
    // 560 - 56 - 68 - 20 = 416. Longer content scrolls, so the title and the buttons stay in view.
    const int room = kMaxHeight - kTitleBlock - kButtonBlock - 20;
    scroll->setFixedHeight(std::min(contentHeight, room));
    col->addWidget(scroll);
    col->addSpacing(20);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    using Look = accountui::Button::Look;
    if (m_basic) {
        auto* back = new accountui::Button(QStringLiteral("返回"), Look::Text, 36, m_body);
        connect(back, &QAbstractButton::clicked, this, [this] { onBackTap(); });
        auto* basic = new accountui::Button(QStringLiteral("使用基础版本"), Look::Outlined, 36, m_body);
        connect(basic, &QAbstractButton::clicked, this, [this] { onUseBasicVersionTap(); });
        auto* agree = new accountui::Button(QStringLiteral("同意"), Look::Filled, 36, m_body);
        connect(agree, &QAbstractButton::clicked, this, [this] { onAgreeTap(); });
        // Stretch 1:2:2 gives each of the two choices twice the share of the back button.
        row->addWidget(back, 1);
        row->addWidget(basic, 2);
        row->addWidget(agree, 2);
    } else {
        auto* disagree = new accountui::Button(QStringLiteral("不同意"), Look::Text, 36, m_body);
        connect(disagree, &QAbstractButton::clicked, this, [this] { onDisagreeTap(); });
        auto* agree = new accountui::Button(QStringLiteral("同意"), Look::Filled, 36, m_body);
        connect(agree, &QAbstractButton::clicked, this, [this] { onAgreeTap(); });
        row->addWidget(disagree, 1);
        row->addWidget(agree, 2);
    }
    col->addLayout(row);
    m_column->addWidget(m_body);
    // Title, scroll area, gap, button height and bottom margin: with a full 416 this is 56 + 416 +
    // 20 + 36 + 20 = 548, under the limit of 560.
    const int h = kTitleBlock + scroll->height() + 20 + 36 + 20;
    setFixedSize(kWidth, std::min(h, kMaxHeight));
    // The buttons are new, so their cursors have to be set again from m_submitting.
    applyEnabled();
    // The card's size can differ between the views, so the overlay places it anew. When present()
    // constructs the card there is no parent yet and this is skipped.
    if (auto* d = qobject_cast<OverlayDialog*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        d->relayout();
}

QAbstractButton* PrivacyPolicyUpdateDialog::button(const QString& text) const
{
    if (!m_body)
        return nullptr;
    // m_body is already the new body after a rebuild, so buttons of the old one waiting for
    // deletion are not found.
    for (auto* b : m_body->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void PrivacyPolicyUpdateDialog::applyEnabled()
{
    // Shown as not reacting while the basic version is being applied.
    for (const QString& t : {QStringLiteral("使用基础版本"), QStringLiteral("返回")})
        if (QAbstractButton* b = button(t)) {
            // Just the cursor changes; the taps themselves are refused by the m_submitting tests
            // in the handlers.
            b->setCursor(m_submitting ? Qt::ArrowCursor : Qt::PointingHandCursor);
            b->update();
        }
}

void PrivacyPolicyUpdateDialog::onAgreeTap()
{
    // No guard: agreeing stays possible while anything else runs.
    if (m_onAgree)
        m_onAgree([] {});
}

void PrivacyPolicyUpdateDialog::onDisagreeTap()
{
    // Changes the view alone; nothing is reported or stored until the basic version is confirmed.
    m_basic = true;
    rebuild();
}

void PrivacyPolicyUpdateDialog::onBackTap()
{
    if (m_submitting)
        return;
    m_basic = false;
    rebuild();
}

void PrivacyPolicyUpdateDialog::onUseBasicVersionTap()
{
    if (m_submitting)
        return;
    m_submitting = true;
    applyEnabled();
    // Without an action nobody would call the function that clears the flag, so it is cleared
    // here.
    if (!m_onBasic) {
        m_submitting = false;
        applyEnabled();
        return;
    }
    // The report can end after the card is gone, hence the guarded pointer.
    QPointer<PrivacyPolicyUpdateDialog> self(this);
    m_onBasic([self] {
        if (!self)
            return;
        self->m_submitting = false;
        self->applyEnabled();
    });
}

void PrivacyPolicyUpdateDialog::openPrivacyPolicy()
{
    OpenWebViewMag::instance().launchQuvioWebView(
        QStringLiteral("privacy"),
        AccountHosts::url(AccountHost::Web, QStringLiteral("/privacy/index.html")) + QStringLiteral("#/quvio_desktop/privacy"),
        QStringLiteral("隐私政策"));
}

void PrivacyPolicyUpdateDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), BoxStyle{.fill = SkinMgr::popUpColor(), .radii = allCorners(8)});
}

OverlayDialog* PrivacyPolicyUpdateDialog::present(QWidget* context, const QStringList& changes, PrivacyConsentMag::Answer answer)
{
    // The card's actions need the overlay, which exists only after the card is made. They share
    // this holder, filled at the end of the function; while it is null, closeIt does nothing.
    auto dialog = std::make_shared<QPointer<OverlayDialog>>();
    auto closeIt = [dialog] {
        if (*dialog)
            (*dialog)->close(DialogResult::confirm);
    };
    auto* card = new PrivacyPolicyUpdateDialog(
        changes,
        [answer, closeIt](std::function<void()> finished) {
            // finished() runs first, while the card still exists, and then the overlay closes.
            answer(PrivacyConsentMag::Choice::Agree, [closeIt, finished] { finished(); closeIt(); });
        },
        [answer, closeIt](std::function<void()> finished) {
            answer(PrivacyConsentMag::Choice::BasicVersion, [closeIt, finished] { finished(); closeIt(); });
        });
    OverlayDialog* d = DialogUtils::showContentDialog(context, card, QColor(0, 0, 0, 128), {}, false);
    if (!d) {
        // No overlay took the card, so it is still this function's to delete.
        delete card;
        return nullptr;
    }
    d->setObjectName(QStringLiteral("privacy_dialog"));
    *dialog = d;
    return d;
}

void PrivacyPolicyUpdateDialog::install()
{
    PrivacyConsentMag::setDialogPresenter(
        [](QObject* context, const QString&, const QStringList& changes, PrivacyConsentMag::Answer answer) {
            // A context that is null or not a widget falls back to the toast host.
            QWidget* host = qobject_cast<QWidget*>(context);
            if (!host)
                host = MyGlobal::toastHost();
            if (!present(host, changes, std::move(answer)))
                corekit::LogUtils::e(QStringLiteral("PrivacyPolicyUpdateDialog: no window to show the dialog in"));
        });
}

} // namespace app
