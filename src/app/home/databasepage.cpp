/*
 * Shows a web site in an embedded browser while its tab is current, and supplies the bar that goes
 * with it. The page and its bar hold no pointer to each other: the bar's back button posts
 * strDatasWebGoback and the page, which listens for it, steps its browser back. Tab switches
 * arrive as strHomeSwitch, and rebuild() then destroys or recreates the browser with its refresh
 * button. The controller is handed over by a callback from the browser panel, so refresh() and
 * goBack() check that it exists and is created.
 */
#include "app/home/databasepage.h"

#include "app/account/openwebviewmag.h"
#include "corekit/console.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/backarrow.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/onelinetext.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/windowutil.h"
#include "app/home/homepageindex.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>

namespace app {

DataBasePage::DataBasePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("数据库"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    addNotify(corekit::NotifyKey::strHomeSwitch, [this](const QVariant& v) { onHomeSwitch(v.toInt()); });
    addNotify(corekit::NotifyKey::strDatasWebGoback, [this](const QVariant&) { goBack(); });
    // m_showing is still false, so nothing is built until a switch to the database tab is
    // announced.
    rebuild();
}

webpane::WebViewPanel* DataBasePage::panel() const { return m_panel; }

// m_panel is a QPointer and clears itself when rebuild() deletes the content, so a controller is
// never returned without a living panel.
webpane::WebViewController* DataBasePage::controller() const { return m_panel ? m_controller.data() : nullptr; }

void DataBasePage::onHomeSwitch(int value)
{
    // A notification for the database tab while it is already showing also ends in rebuild(),
    // which loads the site again.
    m_showing = false;
    if (value == HomePageIndex::value(HomeTab::database)) {
        corekit::LogUtils::i(QStringLiteral("=== DataBasePage 通知触发 ==="));
        m_showing = true;
    }
    rebuild();
}

void DataBasePage::goBack()
{
    corekit::LogUtils::i(QStringLiteral("=== 返回按钮被点击 ==="));
    if (auto* c = controller(); c && c->isCreated()) {
        c->goBack();
        corekit::LogUtils::i(QStringLiteral("✅ goBack() 调用成功"));
    }
}

void DataBasePage::refresh()
{
    auto* c = controller();
    if (!c || !c->isCreated())
        return;
    c->reload();
    corekit::Console::debug(QStringLiteral("刷新页面"));
}

void DataBasePage::rebuild()
{
    // Deleting the container takes the panel and the refresh button with it, as its children.
    // Deleting null is harmless on the first run.
    delete m_content;
    m_content = nullptr;
    m_controller = nullptr;
    if (!m_showing)
        return;

    m_content = new QWidget(this);
    auto* stack = new QGridLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    webpane::WebViewPanel::Options o;
    o.url = ServiceConfig::dataSiteUrl();
    // Runs when the panel has its controller; until then refresh() and goBack() do nothing.
    o.onWebViewCreated = [this](webpane::WebViewController* c) { m_controller = c; };
    o.onTitleChanged = [](const QString& title) {
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVipWebTitle, title);
    };
    o.visible = true;
    o.vipAuth = false;
    m_panel = new webpane::WebViewPanel(std::move(o), m_content);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
    m_panel->setPalette(pal);
    stack->addWidget(m_panel, 0, 0);

    HoverLightContainer::Options bo;
    bo.message = QStringLiteral("刷新");
    bo.onTap = [this] { refresh(); };
    auto* icon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/svg/refresh.svg")), SkinMgr::onSurfaceLow(),
                                   QSize(24, 24));
    auto* refreshButton = new HoverLightContainer(icon, std::move(bo), m_content);
    refreshButton->setObjectName(QStringLiteral("database_refresh"));
    // Shares cell 0,0 with the browser, so the button lies over its lower right corner instead of
    // taking space from it.
    stack->addWidget(refreshButton, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    static_cast<QGridLayout*>(layout())->addWidget(m_content, 0, 0);
}

DataBaseBarView::DataBaseBarView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DataBaseBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(WindowUtil::instance().isMiniWindow() ? 0 : 4, 0, 0, 0);
    row->setSpacing(0);

    HoverLightContainer::Options own;
    own.padding = {};
    own.message = QStringLiteral("独立窗口");
    own.onTap = [] {
        OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("database"), ServiceConfig::dataSiteUrl());
    };
    auto* ownIcon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/dark/dark_sub_windows.svg")),
                                      SkinMgr::onSurfaceHigh(), QSize(24, 24));
    auto* ownButton = new HoverLightContainer(ownIcon, std::move(own), this);
    ownButton->setObjectName(QStringLiteral("database_own_window"));
    row->addWidget(ownButton);
    row->addSpacing(8);

    HoverLightContainer::Options back;
    back.padding = {};
    back.height = 24;
    back.onTap = [] { corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strDatasWebGoback); };
    auto* backButton = new HoverLightContainer(new BackArrowIcon, std::move(back), this);
    backButton->setObjectName(QStringLiteral("database_back"));
    row->addWidget(backButton);

    auto* title = new OneLineText(QStringLiteral("数据库"), MyTextStyle{14, 600, std::nullopt}, [] { return SkinMgr::primary(); }, this);
    title->setObjectName(QStringLiteral("database_title"));
    row->addWidget(title, 1);
    // The icon was given a fixed colour when it was built, so a skin switch must set it again; the
    // title has a function to read its colour from instead.
    SkinMgr::follow(this, [ownIcon] { ownIcon->setColor(SkinMgr::onSurfaceHigh()); });
}

} // namespace app
