/*
 * Shows one web page inside a widget, with a spinner in its place until the browser exists. The
 * constructor starts a chain: the manager initialises, the listener is set, the controller creates
 * its browser, and afterCreated() brings in the view and pushes visibility, login cookie and dark
 * mode. Changes made earlier are kept in m_o and m_currentUrl and applied along that chain, since
 * calls to the controller are skipped until its browser exists. m_currentUrl follows the page as
 * it navigates and decides both cookie use and whether a verification message is accepted.
 */
#include "webpane/webviewpanel.h"

#include "corekit/console.h"
#include "corekit/logutils.h"
#include "uikit/skinmgr.h"
#include "webpane/pagecover.h"
#include "webpane/vipwebauth.h"
#include "webpane/webauth.h"
#include "webpane/webview.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"

#include <QPainter>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QUrl>

namespace webpane {

PageSpinner::PageSpinner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webpane_placeholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    app::SkinMgr::follow(this, [this] { update(); });
}

void PageSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = 32;
    // Centres the square: in a width of 200 its left edge is at (200 - 32) / 2 = 84.
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(app::SkinMgr::primary(), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negative start turns
    // the arc clockwise. At angle 12 it starts at -192 and spans 4320, three quarters of a circle.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void PageSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // 12 degrees per 33 ms tick makes 30 steps, about one second a turn; 348 wraps to 0.
    m_angle = (m_angle + 12) % 360;
    update();
}

void PageSpinner::showEvent(QShowEvent*)
{
    // The timer runs only while the spinner is shown; the test keeps a repeated show event from
    // starting a second one.
    if (!m_timer)
        m_timer = startTimer(33);
}

void PageSpinner::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    // 0 stands for "no timer", which lets the next show event start one again.
    m_timer = 0;
}

QString WebViewPanel::markerScript()
{
    // An existing object is kept, so running this at both the start and the end of a load does no
    // harm.
    return QStringLiteral("(function(){try{if(!window._quvio_desktop){window._quvio_desktop={};}}catch(e){}})();");
}

QString WebViewPanel::darkModeScript(bool dark)
{
    // Does nothing on a page without the bridge function. %1 becomes a bare true or false, not a
    // string.
    return QStringLiteral("(function(){try{if(window.webBridge&&typeof window.webBridge.setDark==='function')"
                          "{window.webBridge.setDark(%1);}}catch(e){}})();")
        .arg(dark ? QStringLiteral("true") : QStringLiteral("false"));
}

WebViewPanel::WebViewPanel(Options options, QWidget* parent)
    : QWidget(parent)
    , m_o(std::move(options))
    , m_currentUrl(m_o.url)
{
    // Started before anything else, because the engine, browser and page times in the log are all
    // measured from here.
    m_since.start();
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new PageSpinner(this);
    stack->addWidget(m_placeholder);
    m_cover = new PageCover(this);
    m_cover->setFace(PageCover::Face::Loading);
    connect(m_cover, &PageCover::retryRequested, this, [this](const QString& failed) {
        // An empty failed address falls back to the page's current one.
        if (m_controller && m_controller->isCreated())
            m_controller->loadUrl(failed.isEmpty() ? m_currentUrl : failed);
    });
    m_controller = WebviewManager::instance().createWebView(m_placeholder, this);
    // Runs before any browser exists and after createWebView() has cleared the shared scripts, so
    // scripts can be set here. A listener set here is replaced once initialisation succeeds.
    if (m_o.onWebViewCreated)
        m_o.onWebViewCreated(m_controller);
    initPlatformState();
    m_tokenConnection = connect(&WebAuth::source(), &WebAuthSource::tokenChanged, this,
                                [this](const QString& token) { onTokenChanged(token); });
    // The dark-mode listener is a plain callback with no QObject tied to it, hence the guarded
    // pointer here and the explicit removal in the destructor.
    QPointer<WebViewPanel> self(this);
    m_darkListener = app::SkinMgr::addDarkModeListener([self](bool dark) {
        if (self)
            self->syncDarkModeToWeb(dark);
    });
}

WebViewPanel::~WebViewPanel()
{
    // Disposed here, before the panel's members go, because the listener's lambdas capture the
    // panel and dispose() clears them.
    if (m_controller)
        m_controller->dispose();
    disconnect(m_tokenConnection);
    app::SkinMgr::removeDarkModeListener(m_darkListener);
}

WebViewController* WebViewPanel::controller() const { return m_controller; }

bool WebViewPanel::showingPlaceholder() const
{
    // The cast relies on the constructor having installed a QStackedLayout.
    auto* stack = static_cast<QStackedLayout*>(layout());
    return stack->currentWidget() == m_placeholder;
}

void WebViewPanel::initPlatformState()
{
    WebviewManager::instance().initialize()->then(this, [this](bool ok, const QString& error) {
        if (!ok || !m_controller) {
            corekit::Console::debug(QStringLiteral("[webpane] init failed: ") + error);
            return;
        }
        m_engineMs = m_since.elapsed();
        WebviewEventsListener l;
        l.onTitleChanged = [this](const QString& title) {
            if (m_o.onTitleChanged)
                m_o.onTitleChanged(title);
            update();
        };
        // Covers navigation inside the page too, so later cookie and host checks use the address
        // actually shown.
        l.onUrlChanged = [this](const QString& url) { m_currentUrl = url; };
        l.onLoadStart = [this](WebViewController* c, const QString&) {
            m_cover->loadStarted();
            c->executeJavaScript(markerScript());
        };
        l.onLoadError = [this](WebViewController*, const LoadError& e) {
            m_cover->loadFailed(e.url);
            // The onLoadEnd that follows a failed load also logs, but only the first call counts,
            // so the failure has to be recorded here.
            logFirstLoad(true);
        };
        l.onLoadEnd = [this](WebViewController* c, const QString&) {
            m_cover->loadEnded();
            logFirstLoad(false);
            c->executeJavaScript(markerScript());
            // The push right after creation runs before the page defines its bridge.
            syncDarkModeToWeb(app::SkinMgr::isDark());
            if (m_o.onVerifyCallback)
                registerVerifyChannel();
        };
        // Set before the browser is requested, so the events of its first load find the listener
        // in place.
        m_controller->setListener(std::move(l));
        // Without a login token, a panel with vipAuth clears the native cookie before its first
        // page is requested.
        if (m_o.vipAuth && WebAuth::source().token().isEmpty())
            VipWebAuth::clearNativeCookie();
        // Uses m_currentUrl so that a setUrl() made while the backend was starting, when loadUrl()
        // still did nothing, decides the first page.
        m_controller->initialize(m_currentUrl)->then(this, [this](bool created, const QString& why) {
            if (!created) {
                corekit::Console::debug(why);
                return;
            }
            afterCreated();
        });
    });
}

void WebViewPanel::logFirstLoad(bool failed)
{
    if (m_firstLoadLogged)
        return;
    m_firstLoadLogged = true;
    const qint64 total = m_since.elapsed();
    // A load can finish before afterCreated() has noted its time; the total is used then and the
    // page share becomes 0. With engine 400, browser 900 and total 1500, the log shows 1500, 400,
    // 500 and 600.
    const qint64 browser = m_browserMs >= 0 ? m_browserMs : total;
    // Address without its query: a page's query may carry the login token.
    const QUrl url(m_o.url);
    corekit::LogUtils::i(QStringLiteral("[webpane] 首次加载%1 %2 ms (引擎 %3 ms, 浏览器 %4 ms, 页面 %5 ms): %6")
                             .arg(failed ? QStringLiteral("失败") : QString())
                             .arg(total)
                             .arg(m_engineMs)
                             .arg(browser - qMax<qint64>(m_engineMs, 0))
                             .arg(total - browser)
                             .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)));
}

void WebViewPanel::afterCreated()
{
    m_browserMs = m_since.elapsed();
    if (!m_controller)
        return;
    // From here on showingPlaceholder() is false.
    if (WebView* view = m_controller->view()) {
        auto* stack = static_cast<QStackedLayout*>(layout());
        stack->addWidget(view);
        stack->setCurrentWidget(view);
    }
    syncHiddenState();
    // The first page was requested before this cookie was written, so it is loaded again once the
    // backend has answered.
    if (!WebAuth::source().token().isEmpty())
        setCookie(m_currentUrl, [this] { reload(); });
    syncDarkModeToWeb(app::SkinMgr::isDark());
}

void WebViewPanel::setCookie(const QString& url, std::function<void()> then)
{
    const QString token = WebAuth::source().token();
    // The token is sent only for an address in the configured domain. `then` runs on this path as
    // well, immediately, so a caller's reload happens either way.
    if (!WebConfig::urlContainsDomain(url) || token.isEmpty()) {
        if (then)
            then();
        return;
    }
    WebviewManager::instance().setCookie(token, this, std::move(then));
}

void WebViewPanel::reload()
{
    if (m_controller && m_controller->isCreated())
        m_controller->reload();
}

void WebViewPanel::syncDarkModeToWeb(bool dark)
{
    if (m_controller && m_controller->isCreated())
        m_controller->executeJavaScript(darkModeScript(dark));
}

void WebViewPanel::syncHiddenState()
{
    // Sends the inverse of `visible`. A change made before creation is stored in m_o and reaches
    // the browser through afterCreated().
    if (m_controller && m_controller->isCreated())
        m_controller->setHidden(!m_o.visible);
}

void WebViewPanel::loadUrl(const QString& url)
{
    if (m_controller && m_controller->isCreated())
        m_controller->loadUrl(url);
}

void WebViewPanel::setUrl(const QString& url)
{
    // Compared with the last assigned address, not with where the page has navigated since;
    // loadUrl() makes no such comparison.
    if (url == m_o.url)
        return;
    m_o.url = url;
    m_currentUrl = url;
    loadUrl(url);
}

void WebViewPanel::setPageVisible(bool visible)
{
    if (visible == m_o.visible)
        return;
    m_o.visible = visible;
    syncHiddenState();
}

void WebViewPanel::onTokenChanged(const QString& token)
{
    // A new token is written as a cookie before the reload. An empty one means logout, which only
    // panels with vipAuth act on.
    if (!token.isEmpty()) {
        setCookie(m_currentUrl, [this] { reload(); });
        return;
    }
    if (m_o.vipAuth)
        VipWebAuth::clearOnLogout(m_controller, m_currentUrl);
}

void WebViewPanel::registerVerifyChannel()
{
    if (!m_controller)
        return;
    JavascriptChannel channel;
    channel.name = QString::fromLatin1(kVerifyChannel);
    channel.onMessageReceived = [this](const JavascriptMessage& m) { onVerifyMessage(m); };
    m_controller->setJavaScriptChannels({channel});
}

bool WebViewPanel::onOpeningHost() const
{
    const QUrl opened(m_o.url);
    const QUrl now(m_currentUrl);
    // Host case is ignored and an empty opening host never matches. QUrl gives -1 for an unstated
    // port, so an address without one differs from the same address that spells out 443.
    return !opened.host().isEmpty() && opened.host().compare(now.host(), Qt::CaseInsensitive) == 0
        && opened.port() == now.port();
}

void WebViewPanel::onVerifyMessage(const JavascriptMessage& message)
{
    if (!m_controller)
        return;
    bool handled = false;
    // The result starts an SMS request: only the page the panel opened may send it.
    if (onOpeningHost() && m_o.onVerifyCallback) {
        const corekit::JsonParseResult parsed = corekit::parseJsonText(message.message.toUtf8(), corekit::JsonLimits::network());
        // Only a JSON object reaches the callback; malformed text, arrays and plain values leave
        // `handled` false.
        if (parsed.ok() && parsed.value.is_object()) {
            try {
                m_o.onVerifyCallback(parsed.value);
                // Set after the callback returns, so one that throws is answered as a failure.
                handled = true;
            } catch (const std::exception& e) {
                corekit::Console::debug(QStringLiteral("[webpane] verify callback failed: ") + QString::fromUtf8(e.what()));
            }
        }
    } else {
        corekit::Console::debug(QStringLiteral("[webpane] verify message from another page: ") + QUrl(m_currentUrl).host());
    }
    // The result goes back with the ids that came with the message, which tie it to the waiting
    // call and its frame. Rejected messages get the failure answer too.
    m_controller->sendJavaScriptChannelCallBack(handled, QString::fromLatin1(handled ? kVerifyOk : kVerifyFailed),
                                                message.callbackId, message.frameId);
}

} // namespace webpane
