/*
 * Builds the about panel from three parts that work on their own: the update button, the cache row
 * and the legal footer. The button's text follows the update checker, asked once on construction
 * and again on each tap. The cache row goes busy, clears on the UI thread, then measures on a
 * worker and shows the result. The footer renders its links from two flags, so a change to either
 * shows only after the links are rebuilt. Answers that come back later are tied to a context
 * object or a QPointer, because the widgets may be gone by then.
 */
#include "app/account/aboutpage.h"

#include "app/account/accounthttp.h"
#include "app/account/accountui.h"
#include "app/account/openwebviewmag.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/updatechecker.h"
#include "app/account/updatepage.h"
#include "app/account/userinfomag.h"
#include "app/core/appinfo.h"
#include "corekit/backgroundguard.h"
#include "corekit/logutils.h"
#include "uikit/fonttable.h"
#include "corekit/toastsink.h"
#include "uikit/imagecacheutil.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// One slot shared by all cache rows. A member left empty means the image cache's own function is
// used, so measure and clear can be replaced separately.
ClearCacheWidget::CacheOps& cacheOps()
{
    static ClearCacheWidget::CacheOps ops;
    return ops;
}

// Runs on the UI thread and may throw; clearCache() catches that.
void clearImageCache()
{
    if (cacheOps().clear)
        cacheOps().clear();
    else
        ImageCacheUtil::clearCacheManually();
}

// The update button: a text link in the primary colour.
class UpdateLinkButton : public QAbstractButton {
public:
    explicit UpdateLinkButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(FontTable::uiFont(13, 500));
        setFixedHeight(28);
        SkinMgr::follow(this, [this] { update(); });
    }
    // The 24 leaves 12 pixels on each side of the text. setAvailable() fixes the button's width
    // from this value.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 24, 28}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = SkinMgr::primary();
        if (underMouse())
            fill.setAlphaF(0.9);
        // The radius of 14 is half the fixed height of 28, which makes the ends full half circles.
        paintBox(p, QRectF(rect()), BoxStyle{.fill = fill, .radii = allCorners(14)});
        p.setPen(SkinMgr::onPrimary());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The id is both the anchor's href in the footer and the key openLink() looks up, so the two must
// stay equal. The fragment is appended to the page address, and the title goes to the web view.
struct LegalLink {
    const char* id;
    const char* text;
    const char* fragment;
    const char* title;
};
constexpr LegalLink kLegalLinks[] = {
    {"agreement", "《用户协议》", "#/quvio_desktop/agreement", "用户协议"},
    {"privacy", "《隐私政策》", "#/quvio_desktop/privacy", "用户隐私"},
};

} // namespace

// ---------------------------------------------------------------- ContactUsWidget

ContactUsWidget::ContactUsWidget(const QString& label, const QString& value, bool arrow, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    row->addWidget(accountui::label(label, 14, 400, SkinRole::onSurface, this));
    row->addStretch(1);
    m_value = accountui::label(value, 14, 400, SkinRole::onSurfaceLow, this);
    m_value->setObjectName(QStringLiteral("contactValue"));
    row->addWidget(m_value);
    if (arrow)
        row->addWidget(new accountui::Icon(QStringLiteral("assets/svg/arrowRight.svg"), QStringLiteral("assets/dark/dark_arrowRight.svg"),
                                           QSize(16, 16), std::nullopt, this));
}

void ContactUsWidget::setValue(const QString& value) { m_value->setText(value); }
QString ContactUsWidget::value() const { return m_value->text(); }

// ---------------------------------------------------------------- ClearCacheWidget

void ClearCacheWidget::setCacheOps(CacheOps ops) { cacheOps() = std::move(ops); }

// The guard and the row must exist before loadCacheSize() uses them at the end. m_busy starts out
// true, so taps are ignored until the first measurement has finished.
ClearCacheWidget::ClearCacheWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ClearCacheWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_measure = new corekit::BackgroundGuard(this);
    m_row = new ContactUsWidget(QStringLiteral("清理缓存"), QStringLiteral("计算中..."), true);
    HoverLightContainer::Options o;
    o.padding = {};
    o.normalColor = QColor(Qt::transparent);
    o.hoverColor = QColor(Qt::transparent);
    o.onTap = [this] { tap(); };
    auto* area = new HoverLightContainer(m_row, o, this);
    // An empty alignment lets the row fill the container's whole cell instead of keeping to its
    // size hint, so the value stays at the right edge.
    area->layout()->setAlignment(m_row, Qt::Alignment());
    col->addWidget(area);
    loadCacheSize();
}

QString ClearCacheWidget::shownValue() const { return m_row->value(); }

// Leaving the busy state shows m_size, so a new size has to be stored before this is called with
// false.
void ClearCacheWidget::setBusy(bool busy)
{
    m_busy = busy;
    m_row->setValue(m_busy ? QStringLiteral("计算中...") : m_size);
}

// A tap during a measurement or a clearing is dropped, not queued, so two clearings cannot
// overlap.
void ClearCacheWidget::tap()
{
    if (m_busy)
        return;
    clearCache();
}

// Success and failure both end in finish, so the row leaves the busy state and the follow-up runs
// either way. The follow-up comes last and finds the new size already shown.
void ClearCacheWidget::loadCacheSize(std::function<void()> then)
{
    // The folders are walked off the UI thread; a failed walk shows "0 B".
    auto finish = [this, then](QString size) {
        m_size = std::move(size);
        setBusy(false);
        if (then)
            then();
    };
    // The measure is copied here: the worker never reads the shared slot.
    m_measure->run([measure = cacheOps().measure] { return measure ? measure() : ImageCacheUtil::getFormattedCacheSize(); },
                   finish, [finish] { finish(QStringLiteral("0 B")); });
}

// Clears, then measures again even when clearing failed; the second step is what ends the busy
// state.
void ClearCacheWidget::clearCache()
{
    setBusy(true);
    // Clearing blocks the UI thread, so it waits for the next turn of the event loop, which gives
    // the busy text a chance to be painted. With this as the context, the call is dropped if the
    // row is destroyed first.
    QTimer::singleShot(0, this, [this] {
        bool cleared = true;
        try {
            clearImageCache();
        } catch (const std::exception& e) {
            // The row must not stay busy: it measures again and shows what is left.
            corekit::LogUtils::e(QStringLiteral("ClearCacheWidget: 缓存清理失败: ") + QString::fromUtf8(e.what()));
            cleared = false;
        }
        // The toast waits for the new measurement, so the row already shows the remaining size
        // when it appears. A failed clearing is only logged.
        loadCacheSize([cleared] {
            if (cleared)
                corekit::ToastSink::show(corekit::ToastKind::Success, QStringLiteral("缓存清理完成"));
        });
    });
}

// ---------------------------------------------------------------- AboutLegalFooter

AboutLegalFooter::AboutLegalFooter(UserInfoMag* users, QWidget* parent)
    : QWidget(parent), m_users(users ? users : &UserInfoMag::instance())
{
    setObjectName(QStringLiteral("AboutLegalFooter"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(6);
    // The first function is called on each rebuild and reads both flags afresh. During a
    // withdrawal the word is a plain span instead of an anchor, so it stays visible but cannot be
    // clicked.
    m_links = new accountui::LinkText(
        [this] {
            const QColor c = SkinMgr::onSurfaceLow();
            QString html;
            if (m_showWithdraw)
                html += (m_withdrawing ? accountui::span(QStringLiteral("撤回"), SkinMgr::primary())
                                       : accountui::anchor(QStringLiteral("withdraw"), QStringLiteral("撤回")))
                    + accountui::span(QStringLiteral(" "), c);
            html += accountui::span(QStringLiteral("收集的相关个人信息可见 "), c)
                + accountui::anchor(QStringLiteral("agreement"), QStringLiteral("《用户协议》")) + accountui::span(QStringLiteral(" 及 "), c)
                + accountui::anchor(QStringLiteral("privacy"), QStringLiteral("《隐私政策》"));
            return html;
        },
        [this](const QString& id) {
            // The withdrawal has its own flow; the other ids are looked up among the legal
            // documents.
            if (id == QLatin1String("withdraw"))
                onWithdrawTap();
            else
                openLink(id);
        },
        12, this);
    m_links->setObjectName(QStringLiteral("legalLinks"));
    m_links->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_links);
    for (const QString& notice : {QStringLiteral("本软件由 Quvio 团队开发并提供服务"), QStringLiteral("网站备案信息以官方网站公示为准")}) {
        auto* l = accountui::label(notice, 11, 400, SkinRole::onSurfaceLower, this);
        l->setObjectName(QStringLiteral("legalNotice"));
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
    }
    // The first refresh reads the consent state for the initial links; the notification below
    // repeats it whenever the consent changes elsewhere.
    refresh();
    addNotify(corekit::NotifyKey::strPrivacyConsentChanged, [this](const QVariant&) { refresh(); });
}

// The flag has to be set before the rebuild, because the html function reads it.
void AboutLegalFooter::refresh()
{
    m_showWithdraw = PrivacyConsentMag::isFullVersion();
    m_links->rebuild();
}

// An id outside the table does nothing. For "agreement" the address is the web host followed by
// /privacy/index.html#/quvio_desktop/agreement.
void AboutLegalFooter::openLink(const QString& id)
{
    for (const LegalLink& l : kLegalLinks)
        if (id == QLatin1String(l.id)) {
            OpenWebViewMag::instance().launchQuvioWebView(
                id, AccountHosts::url(AccountHost::Web, QStringLiteral("/privacy/index.html")) + QString::fromLatin1(l.fragment),
                QString::fromUtf8(l.title));
            return;
        }
}

// Asks for confirmation, withdraws the consent, and signs the user out only if that succeeded. It
// does nothing while a withdrawal is running or when the link is not shown.
void AboutLegalFooter::onWithdrawTap()
{
    if (m_withdrawing || !m_showWithdraw)
        return;
    DialogUtils::ConfirmOptions o;
    o.confirmText = QStringLiteral("确认撤回");
    o.cancelText = QStringLiteral("取消");
    // The dialog and the withdrawal can both answer after the footer has been destroyed, so each
    // callback checks this pointer before touching a member.
    QPointer<AboutLegalFooter> self(this);
    OverlayDialog* d = DialogUtils::showConfirmDialog(
        QStringLiteral("撤回后将使用基础版本，登录等功能需重新同意隐私政策。\n若当前已登录，将退出账号。\n是否确认撤回？"), this,
        QStringLiteral("撤回隐私同意"), o, [self](std::optional<DialogResult> r) {
            // m_withdrawing is set only on confirmation, not when the dialog opens, so it is
            // tested again here: of two open dialogs, only the first confirmed one starts a
            // withdrawal.
            if (!self || r != DialogResult::confirm || self->m_withdrawing)
                return;
            self->m_withdrawing = true;
            self->m_links->rebuild();
            // Read before the withdrawal starts, so the callback acts on the state the user
            // confirmed in.
            const bool signedIn = self->m_users->hasUser();
            PrivacyConsentMag::withdrawConsent(self, [self, signedIn](bool ok) {
                if (!self)
                    return;
                if (ok && signedIn)
                    self->m_users->clearnUserInfo();
                // Reset on failure as well, and before refresh(), so the rebuilt html offers a
                // clickable link again if the consent is still in place.
                self->m_withdrawing = false;
                self->refresh();
            });
        });
    if (d)
        d->setObjectName(QStringLiteral("withdraw_dialog"));
}

// ---------------------------------------------------------------- AboutPage

AboutPage::AboutPage(UpdateChecker* checker, UserInfoMag* users, QWidget* parent)
    : QWidget(parent), m_checker(checker ? checker : &UpdateChecker::instance())
{
    setObjectName(QStringLiteral("AboutPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 28, 0, 0);
    col->setSpacing(0);

    auto* logo = new accountui::Icon(QStringLiteral("assets/svg/logo_svg.svg"), {}, QSize(64, 64), std::nullopt, this);
    col->addWidget(logo, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* name = accountui::label(QStringLiteral("Quvio桌面端"), 18, 600, SkinRole::onSurface, this);
    col->addWidget(name, 0, Qt::AlignHCenter);
    col->addSpacing(6);
    auto* version = accountui::label(QStringLiteral("版本号:") + AppInfo::version(), 13, 400, SkinRole::onSurfaceLow, this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    col->addWidget(version, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    // The button must exist before setAvailable() below, which gives it its text and width.
    m_updateButton = new UpdateLinkButton(this);
    m_updateButton->setObjectName(QStringLiteral("aboutUpdate"));
    connect(m_updateButton, &QAbstractButton::clicked, this, [this] { onUpdateTap(); });
    col->addWidget(m_updateButton, 0, Qt::AlignHCenter);
    col->addSpacing(28);

    col->addWidget(new ContactUsWidget(QStringLiteral("联系我们"), AppInfo::contactNumber(), false, this));
    col->addWidget(accountui::divider(this));
    m_cache = new ClearCacheWidget(this);
    col->addWidget(m_cache);
    col->addWidget(accountui::divider(this));
    col->addStretch(1);
    m_footer = new AboutLegalFooter(users, this);
    col->addWidget(m_footer);
    // Shows the plain check text first; the answer to checkUpdate() may then change it.
    setAvailable(false);
    checkUpdate();
}

// The text is set before the width, because sizeHint() measures the current text and the two
// captions differ in length.
void AboutPage::setAvailable(bool available)
{
    m_available = available;
    m_updateButton->setText(available ? QStringLiteral("发现新版本，立即更新") : QStringLiteral("检查更新"));
    m_updateButton->setFixedWidth(m_updateButton->sizeHint().width());
}

// The error is ignored here, unlike in onUpdateTap(): the user did not ask for this check, so the
// button simply takes whatever the checker now reports.
void AboutPage::checkUpdate()
{
    m_checker->ensureRemoteVersionInfo(this, [this](std::optional<AppVersionModel>, const QString&) {
        setAvailable(m_checker->isUpdateAvailable());
    });
}

void AboutPage::onUpdateTap()
{
    // A build published since start-up must be found without a restart.
    m_checker->refreshRemoteVersionInfo(this, [this](std::optional<AppVersionModel>, const QString& error) {
        // A version file that cannot be read ends the tap without a word.
        if (!error.isEmpty())
            return;
        // The choice below rests on this fresh answer, not on what the button said when it was
        // tapped. A tap on the plain check text can therefore open the update page.
        setAvailable(m_checker->isUpdateAvailable());
        if (m_available)
            openUpdatePage();
        else
            corekit::ToastSink::show(corekit::ToastKind::Info, QStringLiteral("已是最新版本"));
    });
}

void AboutPage::openUpdatePage()
{
    if (auto* d = UpdatePage::open(this, m_checker))
        d->setObjectName(QStringLiteral("update_dialog"));
}

} // namespace app
