/*
 * Takes one browser from request to close, using a small shared state of created, disposed and
 * browser id. initialize() sends "create", after the manager's own start-up if one was begun, and
 * onCreateReply() then stores the id, registers it with the manager, builds the view and completes
 * the readiness. Until that point, and again after dispose(), the per-browser commands return
 * without sending anything. Events travel the other way: the manager finds the controller by
 * browser id and calls its listener or dispatchChannelMessage().
 */
#include "webpane/webviewcontroller.h"

#include "corekit/console.h"
#include "platform/messagecodec.h"
#include "webpane/webview.h"

namespace webpane {

WebViewController::WebViewController(WebviewManager& manager, int localIndex, QWidget* placeholder, QObject* parent)
    : QObject(parent)
    , m_manager(&manager)
    , m_localIndex(localIndex)
    , m_placeholder(placeholder)
{
}

WebViewController::~WebViewController()
{
    // dispose() comes first because its "close" still goes through m_manager; forget() then drops
    // whatever entry is left, such as a pending one that never got a browser.
    dispose();
    if (m_manager)
        m_manager->forget(this);
    // The view may already have been deleted by a parent widget it was placed in; the QPointer is
    // null then and the delete does nothing.
    delete m_view;
}

// The cast holds because onCreateReply() is the one place that fills m_view, and it stores a
// WebView. Null before creation and after the widget is destroyed.
WebView* WebViewController::view() const { return static_cast<WebView*>(m_view.data()); }

void WebViewController::send(const QString& method, const QVariant& arguments)
{
    if (m_manager)
        m_manager->invoke(method, arguments);
}

ReadyPtr WebViewController::initialize(const QString& url)
{
    // An attempt already under way or settled is returned as it stands; a fresh, failed one is
    // made only when there was none, so callers get a signal to wait on in either case.
    if (m_s->disposed || !m_manager) {
        if (!m_creating) {
            m_creating = Readiness::make();
            m_creating->fail(QStringLiteral("[webpane] controller disposed"));
        }
        return m_creating;
    }
    m_creating = Readiness::make();
    ReadyPtr mine = m_creating;
    ReadyPtr managerReady = m_manager->ready();
    QPointer<WebViewController> self(this);
    std::shared_ptr<State> state = m_s;
    WebviewManager* manager = m_manager;
    auto create = [self, state, manager, mine, url] {
        // Bound to the manager: a reply that comes after the page went away still closes
        // the browser it made.
        manager->invoke(QStringLiteral("create"), url, manager,
                        [self, state, manager, mine](const platform::MethodResult& r) {
                            // A live controller handles the reply itself, including the case where
                            // it was disposed in the meantime.
                            if (self) {
                                self->onCreateReply(r.value, !r.isSuccess(), r.errorCode + QStringLiteral(": ") + r.errorMessage);
                                return;
                            }
                            // With the controller gone nobody else learns the new id, so the
                            // browser is closed from here. A reply of [7, 3] sends "close" with 7;
                            // an empty list means there is nothing to close.
                            const QVariantList ids = r.isSuccess() ? r.value.toList() : QVariantList{};
                            if (!ids.isEmpty())
                                manager->invoke(QStringLiteral("close"), ids.at(0).toLongLong());
                            mine->fail(QStringLiteral("[webpane] controller disposed"));
                        });
    };
    // Without a manager initialisation to wait for, the request goes out at once. Otherwise it
    // waits, and a failed initialisation fails this attempt with the same error.
    if (!managerReady) {
        create();
        return mine;
    }
    managerReady->then(m_manager, [create, mine](bool ok, const QString& error) {
        if (!ok) {
            mine->fail(error);
            return;
        }
        create();
    });
    return mine;
}

// Settles the attempt. The failure exits leave `created` false, so later commands stay no-ops.
void WebViewController::onCreateReply(const QVariant& reply, bool platformError, const QString& error)
{
    ReadyPtr mine = m_creating;
    if (platformError) {
        mine->fail(error);
        return;
    }
    const QVariantList ids = reply.toList();
    if (ids.isEmpty()) {
        mine->fail(QString::fromLatin1(kCreateFailed));
        return;
    }
    // Stored before the disposed test, since closing the late browser needs the id.
    m_s->browserId = ids.at(0).toLongLong();
    // The second element is optional: [5, 9] gives browser 5 and texture 9, while [5] leaves the
    // texture at 0.
    m_textureId = ids.size() > 1 ? ids.at(1).toLongLong() : 0;
    if (m_s->disposed) {
        // Disposed while the browser was being made: close it now, once.
        send(QStringLiteral("close"), m_s->browserId);
        mine->fail(QStringLiteral("[webpane] controller disposed"));
        return;
    }
    // Must be set before the two routing calls below, which send nothing unless isCreated() holds.
    m_s->created = true;
    // Moves the controller from the pending map to the one keyed by browser id, where backend
    // events look it up.
    if (m_manager)
        m_manager->onBrowserCreated(m_localIndex, m_s->browserId);
    setRouteLinkClicksToApp();
    setRoutePopupsToApp();
    // Built before the signal and the completion, so whoever reacts to either finds view() filled.
    m_view = new WebView(this);
    emit valueChanged(true);
    mine->complete();
}

void WebViewController::loadUrl(const QString& url)
{
    if (isCreated() && !isDisposed())
        send(QStringLiteral("loadUrl"), QVariantList{m_s->browserId, url});
}

void WebViewController::goBack()
{
    if (isCreated() && !isDisposed())
        send(QStringLiteral("goBack"), m_s->browserId);
}

void WebViewController::goForward()
{
    if (isCreated() && !isDisposed())
        send(QStringLiteral("goForward"), m_s->browserId);
}

void WebViewController::reload()
{
    if (isCreated() && !isDisposed())
        send(QStringLiteral("reload"), m_s->browserId);
}

void WebViewController::executeJavaScript(const QString& script)
{
    if (isCreated() && !isDisposed())
        send(QStringLiteral("executeJavaScript"), QVariantList{m_s->browserId, script});
}

void WebViewController::evaluateJavascript(const QString& script, QObject* context,
                                           std::function<void(const QVariant&)> done)
{
    // `done` is not called on this exit; after a request that was sent but failed, it gets an
    // invalid QVariant.
    if (!isCreated() || isDisposed() || !m_manager)
        return;
    m_manager->invoke(QStringLiteral("evaluateJavascript"), QVariantList{m_s->browserId, script}, context ? context : this,
                      [done = std::move(done)](const platform::MethodResult& r) {
                          if (done)
                              done(r.isSuccess() ? r.value : QVariant());
                      });
}

void WebViewController::setJavaScriptChannels(const QList<JavascriptChannel>& channels)
{
    if (isDisposed())
        return;
    QVariantList names;
    for (const JavascriptChannel& c : channels) {
        // A channel of the same name replaces the earlier one, and names missing from this list
        // keep their handlers. Before creation the channels are just stored, with nothing sent.
        m_channels.insert(c.name, c);
        names << c.name;
    }
    if (isCreated())
        send(QStringLiteral("setJavaScriptChannels"), QVariantList{m_s->browserId, names});
}

void WebViewController::sendJavaScriptChannelCallBack(bool flag, const QString& result, const QString& callbackId,
                                                      const QString& frameId)
{
    // The browser id is the fourth argument here, not the first as in the other calls.
    if (isCreated() && !isDisposed())
        send(QStringLiteral("sendJavaScriptChannelCallBack"), QVariantList{flag, result, callbackId, m_s->browserId, frameId});
}

void WebViewController::setHidden(bool hidden, std::function<void()> done)
{
    if (!isCreated() || isDisposed() || !m_manager)
        return;
    // The result is ignored, so `done` also runs when the backend answers with an error.
    m_manager->invoke(QStringLiteral("setHidden"), QVariantList{m_s->browserId, hidden}, this,
                      [done = std::move(done)](const platform::MethodResult&) {
                          if (done)
                              done();
                      });
}

// The local flag changes even without a browser; the backend is told only when one exists.
void WebViewController::setRouteLinkClicksToApp()
{
    m_routeLinks = false;
    if (isCreated() && !isDisposed())
        send(QStringLiteral("setRouteLinkClicksToApp"), QVariantList{m_s->browserId, false});
}

void WebViewController::setRoutePopupsToApp()
{
    m_routePopups = false;
    if (isCreated() && !isDisposed())
        send(QStringLiteral("setRoutePopupsToApp"), QVariantList{m_s->browserId, false});
}

void WebViewController::dispose()
{
    // A repeated call sends no second "close" but still drops a listener set since the first.
    if (m_s->disposed) {
        m_listener = {};
        return;
    }
    m_s->disposed = true;
    m_listener = {};
    // A creation still under way closes its browser when the reply comes.
    if (m_s->created)
        close();
}

void WebViewController::close()
{
    // Unregistered before "close" is sent, so events still arriving for this id no longer reach
    // the controller. send() does not test `disposed`, which lets this last call through.
    if (m_manager)
        m_manager->removeWebView(m_s->browserId);
    send(QStringLiteral("close"), m_s->browserId);
}

void WebViewController::dispatchChannelMessage(const QString& channel, const JavascriptMessage& message)
{
    auto it = m_channels.constFind(channel);
    if (it == m_channels.constEnd() || !it->onMessageReceived) {
        corekit::Console::debug(QStringLiteral("Channel \"") + channel + QStringLiteral("\" is not exstis"));
        return;
    }
    // Copied because the handler may register its channel name again while running, which would
    // replace the stored function under it.
    const auto handler = it->onMessageReceived;
    handler(message);
}

} // namespace webpane
