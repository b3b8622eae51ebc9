/*
 * Links the app to the browser backend over one named channel: calls leave through invoke(), and
 * events come back into handleEvent(), which finds the controller by the browser id in the
 * arguments. A controller starts in m_pending under a local index and moves to m_browsers when its
 * id is known. Both maps hold plain pointers without owning them, so a controller takes itself out
 * through forget() when destroyed. Events flow only after initialize() has succeeded, because that
 * is where the handler is installed.
 */
#include "webpane/webviewmanager.h"

#include "corekit/console.h"
#include "corekit/coreassert.h"
#include "platform/methodchannel.h"
#include "platform/platform.h"
#include "webpane/webauth.h"
#include "webpane/webviewcontroller.h"

#include <QTimer>

namespace webpane {
namespace {

platform::MethodChannel webpaneChannel()
{
    return platform::MethodChannel(platform::Platform::instance().channels().hostEnd(),
                                   QString::fromLatin1(WebviewManager::kChannelName));
}

// Keeps the list's order: with A at start, B at end and C at start, LOAD_START yields A, C.
QList<UserScript> scriptsOf(const QList<UserScript>& all, ScriptInjectTime time)
{
    QList<UserScript> out;
    for (const UserScript& s : all) {
        if (s.injectTime == time)
            out << s;
    }
    return out;
}

} // namespace

QList<UserScript> InjectUserScripts::retrieveLoadStartInjectScripts() const
{
    return scriptsOf(scripts, ScriptInjectTime::LOAD_START);
}

QList<UserScript> InjectUserScripts::retrieveLoadEndInjectScripts() const
{
    return scriptsOf(scripts, ScriptInjectTime::LOAD_END);
}

WebviewManager& WebviewManager::instance()
{
    static WebviewManager manager;
    return manager;
}

WebviewManager::WebviewManager() = default;

WebviewManager::~WebviewManager()
{
    // Controllers belong to their own QObject owners and can outlive the manager. With the pointer
    // null, their sends do nothing and their destructors skip forget().
    for (WebViewController* c : m_pending)
        c->m_manager = nullptr;
    for (WebViewController* c : m_browsers)
        c->m_manager = nullptr;
}

void WebviewManager::invoke(const QString& method, const QVariant& arguments, QObject* context,
                            std::function<void(const platform::MethodResult&)> done)
{
    // Without a context of its own, a call is tied to the manager's lifetime.
    webpaneChannel().invokeMethod(method, arguments, context ? context : this, std::move(done));
}

ReadyPtr WebviewManager::initialize()
{
    ReadyPtr mine = Readiness::make();
    // Set before the call goes out, so a controller initialised right afterwards already finds a
    // signal to wait for. The lambdas hold `mine`, because a later initialize() replaces
    // m_creating.
    m_creating = mine;
    invoke(QStringLiteral("init"), QString::fromLatin1(kInitArgument), this,
           [this, mine](const platform::MethodResult& r) {
               // On failure no handler is installed and value() is left as it was.
               if (!r.isSuccess()) {
                   mine->fail(r.kind == platform::MethodResult::Kind::Error
                                  ? r.errorCode + QStringLiteral(": ") + r.errorMessage
                                  : QStringLiteral("no browser backend answers the webpane channel"));
                   return;
               }
               // Installed before the delay, so events that arrive during those 300 ms are already
               // handled.
               installHandler();
               // The backend settles its first browser's surface in this time.
               QTimer::singleShot(300, this, [this, mine] {
                   // Each call completes its own signal, but valueChanged is emitted only when the
                   // value first turns true.
                   mine->complete();
                   if (!m_value) {
                       m_value = true;
                       emit valueChanged(true);
                   }
               });
           });
    return mine;
}

void WebviewManager::installHandler()
{
    webpaneChannel().setMethodCallHandler(
        [this](const platform::MethodCall& call, const platform::MethodReply& reply) { handleEvent(call, reply); });
}

WebViewController* WebviewManager::createWebView(QWidget* placeholder, QObject* owner)
{
    // Stands in as the key until the backend assigns a browser id; numbering starts at 1.
    const int index = m_nextLocalIndex++;
    auto* c = new WebViewController(*this, index, placeholder, owner);
    m_pending.insert(index, c);
    // Empties the shared script set, so scripts meant for the new browser have to be assigned
    // after this call. They are read when a load event arrives and apply to whichever browser is
    // loading.
    userScripts.reset();
    return c;
}

void WebviewManager::onBrowserCreated(int localIndex, qint64 browserId)
{
    // take() also removes the pending entry, so each index can be claimed once; an index that is
    // not pending trips the assertion and registers nothing.
    WebViewController* c = m_pending.take(localIndex);
    CORE_ASSERT(c, return);
    m_browsers.insert(browserId, c);
}

void WebviewManager::removeWebView(qint64 browserId)
{
    // 0 is the id a controller holds before its browser exists, so there is no entry to remove.
    if (browserId <= 0)
        return;
    m_browsers.remove(browserId);
}

namespace {
std::function<void(const platform::MethodResult&)> afterReply(std::function<void()> done)
{
    // An empty callback stays empty instead of being wrapped, since calling an empty std::function
    // throws. A wrapped one runs whether the reply is a success or an error.
    if (!done)
        return {};
    return [done = std::move(done)](const platform::MethodResult&) { done(); };
}
} // namespace

void WebviewManager::setCookie(const QString& token, QObject* context, std::function<void()> done)
{
    invoke(QStringLiteral("setCookie"), QVariantList{WebConfig::cookieDomain(), QStringLiteral("x-token"), token}, context,
           afterReply(std::move(done)));
}

void WebviewManager::deleteCookie(QObject* context, std::function<void()> done)
{
    // Domain and name must match those in setCookie(), or a different cookie would be addressed.
    invoke(QStringLiteral("deleteCookie"), QVariantList{WebConfig::cookieDomain(), QStringLiteral("x-token")}, context,
           afterReply(std::move(done)));
}

void WebviewManager::dispose()
{
    // Pending controllers stay registered, and no "close" is sent from here; closing a browser is
    // left to its controller.
    webpaneChannel().setMethodCallHandler({});
    m_browsers.clear();
}

void WebviewManager::resetForTests()
{
    dispose();
    // Numbering restarts at 1, so a pending controller left attached could claim a new
    // controller's index when its late reply came.
    for (WebViewController* c : m_pending)
        c->m_manager = nullptr;
    m_pending.clear();
    m_nextLocalIndex = 1;
    m_creating.reset();
    m_value = false;
    userScripts = InjectUserScripts{};
}

void WebviewManager::forget(WebViewController* controller)
{
    m_pending.remove(controller->localIndex());
    // Searched by pointer rather than by id, so every entry that refers to the dying controller
    // goes. erase() returns the next valid position, which is why the loop advances only in the
    // other branch.
    for (auto it = m_browsers.begin(); it != m_browsers.end();) {
        if (it.value() == controller)
            it = m_browsers.erase(it);
        else
            ++it;
    }
}

void WebviewManager::handleEvent(const platform::MethodCall& call, const platform::MethodReply& reply)
{
    const QVariantMap args = call.arguments.toMap();
    const QString& m = call.method;
    // A missing or non-numeric browserId reads as 0.
    WebViewController* c = m_browsers.value(args.value(QStringLiteral("browserId")).toLongLong());
    if (!c) {
        // Load and navigation events for an unregistered browser are answered with an error;
        // others, such as a title change just after closing, are acknowledged and dropped.
        if (m == QLatin1String("onLoadStart") || m == QLatin1String("onLoadEnd")
            || m == QLatin1String("onNavigationRequest") || m == QLatin1String("onPopupNavigationRequest")) {
            reply.error(QStringLiteral("unknown-browser"), QStringLiteral("no browser ") + args.value(QStringLiteral("browserId")).toString());
            return;
        }
        reply.success();
        return;
    }
    // A listener may delete the controller, which leaves `c` and `l` dangling; the guard detects
    // that after onLoadError.
    QPointer<WebViewController> guard(c);
    const WebviewEventsListener& l = c->listener();
    if (m == QLatin1String("urlChanged")) {
        if (l.onUrlChanged)
            l.onUrlChanged(args.value(QStringLiteral("url")).toString());
    } else if (m == QLatin1String("titleChanged")) {
        if (l.onTitleChanged)
            l.onTitleChanged(args.value(QStringLiteral("title")).toString());
    } else if (m == QLatin1String("javascriptChannelMessage")) {
        c->dispatchChannelMessage(args.value(QStringLiteral("channel")).toString(),
                                  JavascriptMessage{args.value(QStringLiteral("message")).toString(),
                                                    args.value(QStringLiteral("callbackId")).toString(),
                                                    args.value(QStringLiteral("frameId")).toString()});
    } else if (m == QLatin1String("onLoadStart") || m == QLatin1String("onLoadEnd")) {
        // An errorCode marks a failed load. It is reported first and then still goes on to the
        // ordinary onLoadEnd.
        if (m == QLatin1String("onLoadEnd") && args.contains(QStringLiteral("errorCode"))) {
            const LoadError e{args.value(QStringLiteral("failedUrl")).toString(), args.value(QStringLiteral("errorCode")).toInt(),
                              args.value(QStringLiteral("errorDescription")).toString()};
            // Description and address are passed in one arg() call, so a "%3" inside the
            // description is not taken for the address's placeholder.
            corekit::Console::debug(QStringLiteral("[webpane] load failed (%1 %2): %3").arg(e.code).arg(e.description, e.url));
            if (l.onLoadError)
                l.onLoadError(c, e);
            if (!guard) {
                reply.success();
                return;
            }
        }
        runLoadEvent(c, m == QLatin1String("onLoadStart"), args.value(QStringLiteral("urlId")).toString());
    }
    // The view's tooltip, cursor, focus and composition events belong to the engine's own
    // widget here; console and navigation events only need a registered browser.
    reply.success();
}

void WebviewManager::runLoadEvent(WebViewController* c, bool start, const QString& url)
{
    QList<UserScript> scripts;
    if (userScripts)
        scripts = start ? userScripts->retrieveLoadStartInjectScripts() : userScripts->retrieveLoadEndInjectScripts();
    // The listener is looked up when this runs, not when it is made, so one cleared by dispose()
    // in between is simply skipped.
    auto notify = [c, start, url] {
        const WebviewEventsListener& l = c->listener();
        const auto& fn = start ? l.onLoadStart : l.onLoadEnd;
        if (fn)
            fn(c, url);
    };
    // With no scripts or no creation attempt to wait for, the listener is told at once.
    if (scripts.isEmpty() || !c->ready()) {
        notify();
        return;
    }
    const qint64 id = c->browserId();
    c->ready()->then(c, [this, c, id, scripts, notify](bool ok, const QString&) {
        for (const UserScript& s : scripts) {
            // Checked before each script, as the browser may have been closed or unregistered
            // since the event. Stopping skips only the scripts; the listener is still notified,
            // after any that ran.
            if (!ok || m_browsers.value(id) != c)
                break;
            c->executeJavaScript(s.script);
        }
        notify();
    });
}

} // namespace webpane
