/*
 * Hosts an embedded browser in a box with a stacked layout, first showing a spinner and later the
 * browser's view. Starting runs in two asynchronous steps: the web view manager is initialized,
 * then the controller loads the address, and then the view replaces the spinner. Load events
 * travel from the controller to the cover and on to the caller's callbacks. The box and the
 * controller are held by guarded pointers, so methods called after either is gone do nothing or
 * return empty or false.
 */
#include "app/detail/probrowserpage.h"

#include "corekit/console.h"
#include "webpane/pagecover.h"
#include "webpane/webview.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QStackedLayout>

namespace app::detail {

namespace {

// Puts the browser's view in front of the spinner. It accepts null for both arguments, as the
// guarded pointers passed in may have been cleared by then. Without a view the spinner stays. The
// cast relies on the constructor giving the box a QStackedLayout.
void showBrowserView(QWidget* box, webpane::WebViewController* controller)
{
    if (!box || !controller)
        return;
    if (webpane::WebView* view = controller->view()) {
        auto* stack = static_cast<QStackedLayout*>(box->layout());
        stack->addWidget(view);
        stack->setCurrentWidget(view);
    }
}

} // namespace

BrowserProPage::BrowserProPage(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("proBrowserPage"));
    auto* stack = new QStackedLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new webpane::PageSpinner(box);
    stack->addWidget(m_placeholder);
    m_box = box;
    // Made on the box but not added to the stack, so switching from the spinner to the browser
    // view does not hide it.
    m_cover = new webpane::PageCover(box);
    m_cover->setFace(webpane::PageCover::Face::Loading);
    // Owned by the box, so the browser closes with the view even without dispose().
    m_controller = webpane::WebviewManager::instance().createWebView(m_placeholder, box);
}

// Deletes neither the box nor the controller. The box belongs to its Qt parent, and a caller who
// wants it gone sooner deletes widget() itself.
BrowserProPage::~BrowserProPage() = default;

QWidget* BrowserProPage::widget() { return m_box; }

webpane::WebViewController* BrowserProPage::controller() const { return m_controller.data(); }

bool BrowserProPage::showingPlaceholder() const
{
    return m_box && static_cast<QStackedLayout*>(m_box->layout())->currentWidget() == m_placeholder;
}

// May be called when the box or controller has gone; then nothing starts and no event callback is
// run.
void BrowserProPage::initialize(const QString& url, Events events)
{
    if (!m_box || !m_controller)
        return;
    // Bound to the box and holding no pointer to this page, so a late reply finds nothing gone.
    QPointer<webpane::WebViewController> controller = m_controller;
    QPointer<QWidget> box = m_box;
    QPointer<webpane::PageCover> cover = m_cover;
    QObject::connect(m_cover, &webpane::PageCover::retryRequested, m_box, [controller, url](const QString& failed) {
        // Retries the address that failed, which may be one reached later than the first; with
        // none given, the first address is loaded again.
        if (controller && controller->isCreated())
            controller->loadUrl(failed.isEmpty() ? url : failed);
    });
    webpane::WebviewManager::instance().initialize()->then(m_box, [box, controller, cover, url, events](bool ok, const QString& error) {
        // The page may have been disposed while the manager was starting; a listener or a load
        // would then come too late.
        if (!controller || controller->isDisposed())
            return;
        if (!ok) {
            corekit::Console::debug(QStringLiteral("[ProView] browser init failed: ") + error);
            return;
        }
        webpane::WebviewEventsListener l;
        // The callbacks are copied into the listener because they outlive this call. Each one is
        // optional and tested before use, and the cover is updated before the caller hears of the
        // event.
        l.onLoadStart = [events, cover](webpane::WebViewController*, const QString& u) {
            if (cover)
                cover->loadStarted();
            if (events.loadStart)
                events.loadStart(u);
        };
        l.onLoadError = [cover](webpane::WebViewController*, const webpane::LoadError& e) {
            if (cover)
                cover->loadFailed(e.url);
        };
        l.onLoadEnd = [events, cover](webpane::WebViewController*, const QString&) {
            if (cover)
                cover->loadEnded();
            if (events.loadEnd)
                events.loadEnd();
        };
        // Set before the controller is initialized, so the events of the first load already find
        // the listener.
        controller->setListener(std::move(l));
        controller->initialize(url)->then(box, [box, controller](bool created, const QString& why) {
            if (!created) {
                corekit::Console::debug(why);
                return;
            }
            showBrowserView(box, controller);
        });
    });
}

// True between creation and disposal. Callers ask this before running scripts or reloading.
bool BrowserProPage::isReady() const { return m_controller && m_controller->isCreated() && !m_controller->isDisposed(); }

void BrowserProPage::setJavaScriptChannels(const QMap<QString, ChannelHandler>& channels)
{
    if (!m_controller)
        return;
    QList<webpane::JavascriptChannel> list;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        // Copied for each channel, because messages arrive after the caller's map may have gone. A
        // message for an empty handler is ignored.
        ChannelHandler handler = it.value();
        list.push_back({it.key(), [handler](const webpane::JavascriptMessage& m) {
                            if (handler)
                                handler(m.message, m.callbackId, m.frameId);
                        }});
    }
    m_controller->setJavaScriptChannels(list);
}

// Without a result callback the script is just run; with one it is evaluated and the value handed
// back. If the controller has gone, the callback is not called, so callers must not wait for it.
void BrowserProPage::executeJavaScript(const QString& script, ScriptResult result)
{
    if (!m_controller)
        return;
    if (!result) {
        m_controller->executeJavaScript(script);
        return;
    }
    m_controller->evaluateJavascript(script, m_box, std::move(result));
}

void BrowserProPage::sendJavaScriptChannelCallBack(bool error, const QString& result, const QString& callbackId,
                                                   const QString& frameId)
{
    // The flag goes through as this page's error flag.
    if (m_controller)
        m_controller->sendJavaScriptChannelCallBack(error, result, callbackId, frameId);
}

void BrowserProPage::reload()
{
    if (m_controller)
        m_controller->reload();
}

// Closes the browser but leaves the box, so widget() can still be read afterwards to delete it.
void BrowserProPage::dispose()
{
    if (m_controller)
        m_controller->dispose();
}

std::unique_ptr<ProWebPage> makeBrowserProPage(QWidget* parent) { return std::make_unique<BrowserProPage>(parent); }

} // namespace app::detail
