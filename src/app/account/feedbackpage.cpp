/*
 * Shows the web feedback form to a signed-in user and keeps its address in step with the login
 * token and skin. The widget starts on a spinner, initializes the shared web view manager, then
 * its own controller, and swaps in the view once it exists. After the cookie step it registers the
 * script channel and subscribes to token and skin changes, each of which rebuilds the address and
 * loads it again. Messages from the page are answered over that same channel.
 */
#include "app/account/feedbackpage.h"

#include "app/account/accounthttp.h"
#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/appinfo.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/systeminfoservice.h"
#include "corekit/console.h"
#include "corekit/json.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"
#include "webpane/webauth.h"
#include "webpane/webview.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QStackedLayout>
#include <QSysInfo>
#include <QUrl>

namespace app {

QString FeedbackUrlUtil::readOsVersion()
{
    // An empty or "Unknown" answer from the service falls back to Qt's own product version.
    const QString v = SystemInfoService::osVersion();
    if (v.isEmpty() || v == QLatin1String("Unknown"))
        return QSysInfo::productVersion();
    return v;
}

QList<QPair<QString, QString>> FeedbackUrlUtil::buildQueryParams()
{
    const QString platform = SystemInfoService::getPlatform();
    return {
        {QStringLiteral("appId"), ServiceConfig::appId(HeaderFamily::FlashData)},
        {QStringLiteral("token"), webpane::WebAuth::source().token()},
        {QStringLiteral("udid"), SystemInfoService::getOrCreateLocalUuid()},
        {QStringLiteral("appVersion"), platform + QStringLiteral("_base_") + AppInfo::version()},
        {QStringLiteral("os"), platform},
        {QStringLiteral("osVersion"), readOsVersion()},
        {QStringLiteral("brand"), QStringLiteral("PC")},
        {QStringLiteral("model"), QStringLiteral("Desktop")},
        {QStringLiteral("dark"), SkinMgr::isDark() ? QStringLiteral("1") : QStringLiteral("0")},
    };
}

QString FeedbackUrlUtil::buildPageUrl()
{
    QStringList pairs;
    // Encoding each value separately keeps its own separators from splitting the query: "a&b=c"
    // becomes "a%26b%3Dc". The result is pure ASCII, so the Latin-1 conversion loses nothing. The
    // keys are fixed plain words and need no encoding.
    for (const auto& [key, value] : buildQueryParams())
        pairs << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return AccountHosts::url(AccountHost::Files, QStringLiteral("/quvioclient/dist/feedback/index.html")) + QLatin1Char('?')
        + pairs.join(QLatin1Char('&'));
}

FeedbackWebView::FeedbackWebView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("feedback_webview"));
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new webpane::PageSpinner(this);
    stack->addWidget(m_placeholder);
    m_controller = webpane::WebviewManager::instance().createWebView(m_placeholder, this);
    initWebView();
}

FeedbackWebView::~FeedbackWebView()
{
    // Both subscriptions end before the controller is disposed, so no reload can reach it during
    // teardown. The skin listener is removed only if it was registered, since m_darkListener holds
    // no valid id before that.
    disconnect(m_tokenConnection);
    if (m_listening)
        SkinMgr::removeDarkModeListener(m_darkListener);
    if (m_controller)
        m_controller->dispose();
}

webpane::WebViewController* FeedbackWebView::controller() const { return m_controller; }

bool FeedbackWebView::showingPlaceholder() const
{
    // The cast relies on the constructor having installed a QStackedLayout.
    return static_cast<QStackedLayout*>(layout())->currentWidget() == m_placeholder;
}

void FeedbackWebView::initWebView()
{
    m_currentUrl = FeedbackUrlUtil::buildPageUrl();
    // The continuation may run later, so the controller is checked again inside it. If the manager
    // fails to start, the spinner simply stays.
    webpane::WebviewManager::instance().initialize()->then(this, [this](bool ok, const QString&) {
        if (!ok || !m_controller)
            return;
        webpane::WebviewEventsListener l;
        l.onLoadStart = [this](webpane::WebViewController*, const QString&) { syncHostContext(); };
        // A finished load is one of two places that register the channel; the other follows the
        // cookie step. Whichever comes first does it.
        l.onLoadEnd = [this](webpane::WebViewController*, const QString&) {
            ensureChannels();
            syncHostContext();
        };
        // Set before initialize(), so that the load events of the first page already reach the
        // listener.
        m_controller->setListener(std::move(l));
        m_controller->initialize(m_currentUrl)->then(this, [this](bool created, const QString& why) {
            if (!created) {
                corekit::Console::debug(why);
                return;
            }
            if (webpane::WebView* view = m_controller->view()) {
                auto* stack = static_cast<QStackedLayout*>(layout());
                stack->addWidget(view);
                stack->setCurrentWidget(view);
            }
            // Subscribing only after the cookie step means a token or skin change can't trigger a
            // reload while the first setup is still running.
            setCookie(m_currentUrl, [this] {
                ensureChannels();
                m_tokenConnection = connect(&webpane::WebAuth::source(), &webpane::WebAuthSource::tokenChanged, this,
                                            [this](const QString&) { reloadWithLatestContext(); });
                // Unlike the connection above, this listener isn't tied to the widget as a
                // receiver, so it guards itself with a QPointer.
                QPointer<FeedbackWebView> self(this);
                m_darkListener = SkinMgr::addDarkModeListener([self](bool) {
                    if (self)
                        self->reloadWithLatestContext();
                });
                m_listening = true;
                update();
            });
        });
    });
}

void FeedbackWebView::syncHostContext()
{
    if (m_controller && m_controller->isCreated())
        m_controller->executeJavaScript(webpane::WebViewPanel::markerScript());
}

void FeedbackWebView::ensureChannels()
{
    // The flag makes repeated calls harmless, but it is set only once a created controller exists,
    // so a call that comes too early can be retried.
    if (!m_controller || !m_controller->isCreated() || m_channelsReady)
        return;
    m_channelsReady = true;
    m_controller->setJavaScriptChannels({webpane::JavascriptChannel{
        QString::fromLatin1(kBridge), [this](const webpane::JavascriptMessage& m) { handleBridgeMessage(m); }}});
}

void FeedbackWebView::setCookie(const QString& url, std::function<void()> then)
{
    // With no token, or an address that passes neither domain check, no cookie is written and
    // then() runs synchronously. Otherwise it is handed to the manager, so callers must not count
    // on either timing.
    const QString token = webpane::WebAuth::source().token();
    if (token.isEmpty() || !(webpane::WebConfig::urlContainsDomain(url) || webpane::WebConfig::hostInDomain(url))) {
        then();
        return;
    }
    webpane::WebviewManager::instance().setCookie(token, this, std::move(then));
}

void FeedbackWebView::reloadWithLatestContext()
{
    if (!m_controller || !m_controller->isCreated())
        return;
    // The token and the dark flag are part of the query, so reloading the old address would show
    // stale values.
    m_currentUrl = FeedbackUrlUtil::buildPageUrl();
    setCookie(m_currentUrl, [this] {
        // The controller is checked again because it may have gone while the cookie was being set.
        if (m_controller)
            m_controller->loadUrl(m_currentUrl);
    });
}

void FeedbackWebView::handleBridgeMessage(const webpane::JavascriptMessage& message)
{
    if (!m_controller)
        return;
    // Only whether the text parses as JSON within the network limits decides the answer: valid
    // JSON gets code 200, anything else 500. The callback and frame ids are passed back so the
    // reply reaches the call that asked.
    const corekit::JsonParseResult parsed = corekit::parseJsonText(message.message.toUtf8(), corekit::JsonLimits::network());
    // An unread notice ("feedbackUnread") is answered like any other message; nothing acts on it yet.
    const bool ok = parsed.ok();
    m_controller->sendJavaScriptChannelCallBack(!ok, ok ? QStringLiteral("{\"code\":200}") : QStringLiteral("{\"code\":500}"),
                                                message.callbackId, message.frameId);
}

void FeedbackPopup::open(QWidget* context)
{
    // A user record without a token also goes to the login page, since the form's address and
    // cookie both use the token.
    const UserInfoMag& user = UserInfoMag::instance();
    if (!user.hasUser() || user.token().isEmpty()) {
        LoginPageRequest::show(context);
        return;
    }
    RightSlidePopupPanel::push(context, new FeedbackWebView, RightSlidePopupPanel::title(QStringLiteral("意见反馈")), 480,
                               nullptr, true, QStringLiteral("feedback"));
}

} // namespace app
