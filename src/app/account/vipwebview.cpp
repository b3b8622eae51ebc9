/*
 * Shows the VIP page in an embedded browser and supplies the bar that goes with it. The two
 * widgets hold no pointer to each other: the bar posts strVipWebGoback, and the view posts page
 * titles as strVipWebTitle. Tab switches and log-outs lead to rebuild(), which drops the old
 * content and makes a new browser only while the tab is selected.
 */
#include "app/account/vipwebview.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/core/windowutil.h"
#include "corekit/console.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/backarrow.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/onelinetext.h"
#include "webpane/vipwebauth.h"
#include "webpane/webauth.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace app {
namespace {

// The strHomeSwitch value that selects this page; any other value hides it.
constexpr int kVipTabValue = 1;

} // namespace

QString VipWebView::vipUrl() { return AccountHosts::url(AccountHost::Web, QStringLiteral("/")) + QStringLiteral("?quvio_desktop=1"); }

VipWebView::VipWebView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIP专区"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&webpane::WebAuth::source(), &webpane::WebAuthSource::tokenChanged, this,
            [this](const QString& token) { onTokenChanged(token); });
    // The constructor builds no browser. The first one appears when a home switch brings the VIP
    // tab's value.
    addNotify(corekit::NotifyKey::strHomeSwitch, [this](const QVariant& v) { onHomeSwitch(v.toInt()); });
    addNotify(corekit::NotifyKey::strVipWebGoback, [this](const QVariant&) { goBack(); });
}

VipWebView::~VipWebView() = default;

webpane::WebViewController* VipWebView::controller() const { return m_controller; }

webpane::WebViewPanel* VipWebView::panel() const { return m_panel; }

void VipWebView::onHomeSwitch(int value)
{
    const bool visible = value == kVipTabValue;
    // A repeated notification for the same state stops here; otherwise selecting the open tab
    // again would throw away the page and load it anew.
    if (visible == m_visible)
        return;
    m_visible = visible;
    rebuild();
}

void VipWebView::onTokenChanged(const QString& token)
{
    // Only an empty token, a log-out, acts here. A new or changed token leaves the current page
    // alone.
    if (!token.isEmpty())
        return;
    // Done before the visibility test, so a log-out on another tab clears the cookie too, and
    // before rebuild(), so the new browser does not start with it.
    webpane::VipWebAuth::clearNativeCookie();
    if (!m_visible)
        return;
    // A new key: a new panel with a new browser that never saw the old login.
    ++m_generation;
    m_controller = nullptr;
    rebuild();
}

void VipWebView::goBack()
{
    corekit::LogUtils::i(QStringLiteral("=== 返回按钮被点击 ==="));
    if (m_controller && m_controller->isCreated()) {
        m_controller->goBack();
        corekit::LogUtils::i(QStringLiteral("✅ goBack() 调用成功"));
    }
}

void VipWebView::refresh()
{
    // A tap while there is no created browser is ignored.
    if (!m_controller || !m_controller->isCreated())
        return;
    m_controller->reload();
    corekit::Console::debug(QStringLiteral("刷新页面"));
}

void VipWebView::rebuild()
{
    // Deleting the container takes its children, the panel and the refresh button, with it, and
    // the QPointer to the panel becomes null by itself. m_content is a raw pointer and must be
    // reset by hand: the early return below would otherwise leave it dangling for the next delete.
    delete m_content;
    m_content = nullptr;
    if (!m_visible)
        return;
    m_content = new QWidget(this);
    auto* stack = new QGridLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    webpane::WebViewPanel::Options o;
    o.url = vipUrl();
    o.onWebViewCreated = [this](webpane::WebViewController* c) { m_controller = c; };
    o.onTitleChanged = [](const QString& title) {
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVipWebTitle, title);
    };
    o.visible = true;
    o.vipAuth = true;
    m_panel = new webpane::WebViewPanel(std::move(o), m_content);
    // The number counts log-outs that happened while the tab was selected: vip_webview_0 at first,
    // vip_webview_1 after one such log-out. Leaving the tab and coming back makes a new panel with
    // the same number.
    m_panel->setObjectName(QStringLiteral("vip_webview_%1").arg(m_generation));
    stack->addWidget(m_panel, 0, 0);

    HoverLightContainer::Options bo;
    bo.message = QStringLiteral("刷新");
    bo.onTap = [this] { refresh(); };
    auto* icon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/svg/refresh.svg")), SkinMgr::onSurfaceLow(),
                                   QSize(24, 24));
    auto* refreshButton = new HoverLightContainer(icon, std::move(bo), m_content);
    refreshButton->setObjectName(QStringLiteral("vip_refresh"));
    // Same cell as the panel. The button is the later child, so it lies above the page, in the
    // bottom right corner.
    stack->addWidget(refreshButton, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    SkinMgr::follow(refreshButton, [icon] { icon->setColor(SkinMgr::onSurfaceLow()); });
    // The cast relies on the QGridLayout installed in the constructor; another layout type there
    // would break it.
    static_cast<QGridLayout*>(layout())->addWidget(m_content, 0, 0);
    // A child added to a parent already on screen is not visible at once, so it is shown
    // explicitly.
    m_content->show();
}

VipBarView::VipBarView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VipBarView"));
    auto* row = new QHBoxLayout(this);
    // The window mode is read once, so an existing bar keeps its margin if the mode changes.
    row->setContentsMargins(WindowUtil::instance().isMiniWindow() ? 0 : 4, 0, 0, 0);
    row->setSpacing(0);

    HoverLightContainer::Options own;
    own.padding = {};
    own.message = QStringLiteral("独立窗口");
    own.onTap = [] { OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("vip"), VipWebView::vipUrl()); };
    auto* ownIcon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/dark/dark_sub_windows.svg")),
                                      SkinMgr::onSurfaceHigh(), QSize(24, 24));
    auto* ownButton = new HoverLightContainer(ownIcon, std::move(own), this);
    ownButton->setObjectName(QStringLiteral("vip_own_window"));
    row->addWidget(ownButton);
    row->addSpacing(8);

    HoverLightContainer::Options back;
    back.padding = {};
    back.height = 24;
    back.onTap = [] { corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVipWebGoback); };
    auto* backButton = new HoverLightContainer(new BackArrowIcon, std::move(back), this);
    backButton->setObjectName(QStringLiteral("vip_back"));
    row->addWidget(backButton);

    // m_title still holds its initial text here, so the bar shows that until the first page title
    // arrives.
    m_titleText = new OneLineText(m_title, MyTextStyle{14, 600, std::nullopt}, [] { return SkinMgr::primary(); }, this);
    m_titleText->setObjectName(QStringLiteral("vip_title"));
    row->addWidget(m_titleText, 1);
    SkinMgr::follow(this, [ownIcon] { ownIcon->setColor(SkinMgr::onSurfaceHigh()); });

    // The database page posts its titles under the same name: only the bar on screen takes one.
    addNotify(corekit::NotifyKey::strVipWebTitle, [this](const QVariant& v) {
        // A title that comes while the bar is hidden is dropped, not kept for later; the bar then
        // still shows its previous one.
        if (v.isNull() || !v.isValid() || !isVisible())
            return;
        m_title = v.toString();
        m_titleText->setText(m_title);
    });
}

} // namespace app
