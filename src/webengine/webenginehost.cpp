/*
 * Runs the embedded browsers and connects them to the app through one method channel. Calls arrive
 * in handle(), which finds the browser by id and acts on its page; page signals and overrides
 * travel back through sendEvent() with that id. Page scripts reach the app through ChannelObject:
 * post() sends an event with a callback id, and the app's later answer with the same id settles
 * the promise in the page. A browser must be created before calls on it have an effect, and
 * close() ends it. The browsers share one in-memory profile, so a cookie set once serves them all.
 */
#include "webengine/webenginehost.h"

#include "corekit/console.h"
#include "platform/methodchannel.h"
#include "platform/platform.h"
#include "webengine/channelobject.h"
#include "webpane/browsersurfaces.h"
#include "webpane/webviewmanager.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <optional>

namespace webengine {
namespace {

// Makes a short-lived handle under the one channel name; install(), uninstall() and sendEvent()
// each take their own instead of keeping a member.
platform::MethodChannel pluginChannel(platform::BinaryMessenger& pluginEnd)
{
    return platform::MethodChannel(pluginEnd, QString::fromLatin1(webpane::WebviewManager::kChannelName));
}

// The key under which setChannels() finds the earlier script in the page's collection and replaces
// it.
const char* const kBootstrapName = "webpane-channels";

// Qt's client of the web channel, then the names bound as `window.<Name>.postMessage`.
QString bootstrapScript(const QStringList& names)
{
    // Read once and kept for later calls. If the resource can't be opened the text is empty, and
    // the typeof test in the script below makes it return without binding anything.
    static const QString client = [] {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    // A compact JSON array is also a valid script literal, so quotes and backslashes in names
    // arrive escaped.
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    // arg() applies to the literal alone, so percent signs in Qt's client stay untouched. In the
    // script, `pending` maps the id returned by post() to the promise's resolve function. The
    // entry is deleted at the first answer, so a second one with the same id is ignored. An answer
    // with a false flag still resolves the promise; the page has to look at `flag` itself.
    return client + QStringLiteral(R"JS(
;(function(){
  if (!window.qt || !window.qt.webChannelTransport || typeof QWebChannel !== 'function') return;
  var names = %1;
  new QWebChannel(window.qt.webChannelTransport, function(ch){
    var pending = {};
    names.forEach(function(n){
      var o = ch.objects[n];
      if (!o) return;
      o.answered.connect(function(id, flag, result){
        var settle = pending[id];
        if (settle) { delete pending[id]; settle({flag: flag, result: result}); }
      });
      window[n] = { postMessage: function(text){
        return new Promise(function(resolve){ o.post(String(text), function(id){ pending[id] = resolve; }); });
      } };
    });
  });
})();
)JS")
        .arg(list);
}

// The code is an HTTP status or a network error number, depending on the error domain of the load.
struct LoadFailure {
    int code = 0;
    QString description;
};

// A load that ended without the page: no answer, or an HTTP error status (whose body, often
// a bare JSON error, is not the page). A load replaced by the next navigation is no failure.
std::optional<LoadFailure> loadFailure(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return std::nullopt;
    constexpr int kAborted = -3; // the network layer's ERR_ABORTED
    // The domain is checked too, since the number means an aborted load only outside HTTP
    // statuses. A failed load with code 404 in the HTTP domain returns {404, text}; -3 from the
    // network layer returns nothing, and the load then ends without error fields.
    if (info.errorCode() == kAborted && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return std::nullopt;
    return LoadFailure{info.errorCode(), info.errorString()};
}

// Turns the engine's virtual hooks into events for the app. It sends through the function it is
// given and so needs no knowledge of the method channel.
class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, WebEngineHost* host, qint64 id, std::function<void(const QString&, const QVariantMap&)> send,
               QObject* parent)
        : QWebEnginePage(profile, parent), m_id(id), m_send(std::move(send))
    {
    }

protected:
    // Only a notice: the app is told of main-frame navigations, and the load goes ahead without
    // waiting for its answer.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame)
            m_send(QStringLiteral("onNavigationRequest"), {{QStringLiteral("browserId"), m_id}, {QStringLiteral("url"), url.toString()}});
        return true;
    }
    // A popup's address loads in this same browser.
    QWebEnginePage* createWindow(WebWindowType) override
    {
        // The engine needs a page to open the popup in, so a temporary one on the same profile
        // receives the address. Its first non-empty URL is reported, loaded in this page, and the
        // temporary page is dropped. As a child of this page it also goes away if no address ever
        // comes.
        auto* popup = new QWebEnginePage(profile(), this);
        QPointer<EnginePage> self(this);
        connect(popup, &QWebEnginePage::urlChanged, this, [self, popup](const QUrl& url) {
            if (!self || url.isEmpty())
                return;
            self->m_send(QStringLiteral("onPopupNavigationRequest"),
                         {{QStringLiteral("browserId"), self->m_id}, {QStringLiteral("url"), url.toString()}});
            self->load(url);
            // Deferred, because this code runs inside a signal of the popup itself.
            popup->deleteLater();
        });
        return popup;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line, const QString& source) override
    {
        m_send(QStringLiteral("onConsoleMessage"), {{QStringLiteral("browserId"), m_id},
                                                   {QStringLiteral("message"), message},
                                                   {QStringLiteral("line"), line},
                                                   {QStringLiteral("source"), source}});
    }

private:
    qint64 m_id;
    std::function<void(const QString&, const QVariantMap&)> m_send;
};

// Hands right clicks to a callback in place of the engine's own menu. The event is accepted even
// with no callback set, so it does not travel on to a parent widget.
class EngineView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;
    std::function<void(const QPoint&)> onMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onMenu)
            onMenu(event->globalPos());
        event->accept();
    }
};

// What the surface registry sees of a browser: its widget, the state for a context menu, and the
// edit actions.
class EngineSurface : public webpane::BrowserSurface {
public:
    explicit EngineSurface(EngineView* view) : m_view(view)
    {
        // The lambda holds a bare pointer to this surface, so the view must be destroyed first;
        // WebEngineHost::close() keeps that order.
        view->onMenu = [this](const QPoint& pos) {
            if (onContextMenu)
                onContextMenu(pos);
        };
    }
    [[nodiscard]] QWidget* widget() const override { return m_view; }
    [[nodiscard]] MenuContext menuContext() const override
    {
        MenuContext c;
        if (!m_view)
            return c;
        // Without a menu request there is nothing to read, and the caller gets the default
        // context.
        if (QWebEngineContextMenuRequest* r = m_view->lastContextMenuRequest()) {
            c.selectedText = r->selectedText();
            c.editable = r->isContentEditable();
        }
        return c;
    }
    void trigger(Action action) override
    {
        if (!m_view)
            return;
        // Whatever is neither Copy nor SelectAll becomes Paste, so a new Action needs its own
        // branch here.
        const QWebEnginePage::WebAction a = action == Action::Copy       ? QWebEnginePage::Copy
                                            : action == Action::SelectAll ? QWebEnginePage::SelectAll
                                                                          : QWebEnginePage::Paste;
        m_view->page()->triggerAction(a);
    }

private:
    // Guarded, as the view may be deleted along with a widget it was placed in.
    QPointer<EngineView> m_view;
};

} // namespace

// The state of one browser, shared between m_browsers and whoever is using it at the moment. The
// QPointers refer to objects that Qt's parent chain owns and turn null when those die; only the
// surface is owned here. Calls from the app use id, while surfaceId is the key in the surface
// registry.
struct WebEngineHost::Browser {
    qint64 id = 0;
    qint64 surfaceId = 0;
    QPointer<EngineView> view;
    QPointer<QWebEnginePage> page;
    QPointer<QWebChannel> channel;
    std::unique_ptr<EngineSurface> surface;
    QStringList channelNames;
    QHash<QString, QPointer<ChannelObject>> channels;
    QHash<QString, QString> callbackChannel; // callbackId -> channel name
};

QString ChannelObject::post(const QString& text) { return m_host->post(m_browserId, m_name, text); }

WebEngineHost::WebEngineHost(QObject* parent)
    : WebEngineHost(platform::Platform::instance().channels().pluginEnd(), webpane::BrowserSurfaces::instance(), parent)
{
}

// Both references are kept, so the messenger and the registry must outlive the host. The module's
// start function passes in the app's own ones.
WebEngineHost::WebEngineHost(platform::BinaryMessenger& pluginEnd, webpane::BrowserSurfaces& surfaces, QObject* parent)
    : QObject(parent)
    , m_pluginEnd(pluginEnd)
    , m_surfaces(surfaces)
    // No storage name: off the record, so the login cookie and page storage stay in memory.
    , m_profile(new QWebEngineProfile(this))
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

// The handler goes first, so no call arrives during the teardown. The ids are copied because
// close() changes m_browsers. The browsers must be gone before the base class deletes m_profile,
// since a page may not outlive its profile.
WebEngineHost::~WebEngineHost()
{
    uninstall();
    const auto ids = m_browsers.keys();
    for (qint64 id : ids)
        close(id);
}

// The handler captures this host, so it has to be removed before the host dies; the destructor
// does so through uninstall().
void WebEngineHost::install()
{
    m_installed = true;
    pluginChannel(m_pluginEnd).setMethodCallHandler(
        [this](const platform::MethodCall& call, const platform::MethodReply& reply) { handle(call, reply); });
}

void WebEngineHost::uninstall()
{
    // A host that never installed itself must not clear a handler set by another.
    if (!m_installed)
        return;
    m_installed = false;
    pluginChannel(m_pluginEnd).setMethodCallHandler({});
}

// Null for an unknown id and also when the view has already been destroyed.
QWebEngineView* WebEngineHost::viewOf(qint64 browserId) const
{
    const auto b = m_browsers.value(browserId);
    return b ? b->view.data() : nullptr;
}

void WebEngineHost::sendEvent(const QString& event, const QVariantMap& args)
{
    pluginChannel(m_pluginEnd).invokeMethod(event, args, this);
}

// Returns the browser id and writes the surface id through surfaceId, which must not be null.
qint64 WebEngineHost::create(const QString& url, qint64* surfaceId)
{
    auto b = std::make_shared<Browser>();
    b->id = m_nextBrowser++;
    // Starts without a parent, so close() has to delete it. The page is a child of the view and
    // the web channel a child of the page, so that one delete takes all three.
    auto* view = new EngineView;
    auto send = [this](const QString& e, const QVariantMap& a) { sendEvent(e, a); };
    auto* page = new EnginePage(m_profile, this, b->id, send, view);
    view->setPage(page);
    b->view = view;
    b->page = page;
    b->channel = new QWebChannel(page);
    page->setWebChannel(b->channel);
    b->surface = std::make_unique<EngineSurface>(view);
    // The registry gets a bare pointer while the Browser keeps ownership, so the entry must be
    // removed before the surface dies.
    b->surfaceId = m_surfaces.add(b->surface.get());
    const qint64 id = b->id;
    // The app draws its own failed state; the engine's page would be English and unskinned.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(page, &QWebEnginePage::loadingChanged, this, [this, id, page](const QWebEngineLoadingInfo& info) {
        QVariantMap args{{QStringLiteral("browserId"), id}, {QStringLiteral("urlId"), page->url().toString()}};
        // A load that has started is reported at once. Any other status, a stopped load included,
        // ends in onLoadEnd, and the error fields are present only when loadFailure() found one.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            sendEvent(QStringLiteral("onLoadStart"), args);
            return;
        }
        if (const auto failure = loadFailure(info)) {
            args.insert(QStringLiteral("errorCode"), failure->code);
            args.insert(QStringLiteral("errorDescription"), failure->description);
            args.insert(QStringLiteral("failedUrl"), info.url().toString());
        }
        sendEvent(QStringLiteral("onLoadEnd"), args);
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, id](const QUrl& u) {
        sendEvent(QStringLiteral("urlChanged"), {{QStringLiteral("browserId"), id}, {QStringLiteral("url"), u.toString()}});
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this, id](const QString& t) {
        sendEvent(QStringLiteral("titleChanged"), {{QStringLiteral("browserId"), id}, {QStringLiteral("title"), t}});
    });
    // Stored before the load begins, so a call the app makes in response to the first load event
    // finds the browser.
    m_browsers.insert(id, b);
    page->load(QUrl(url));
    *surfaceId = b->surfaceId;
    return id;
}

// take() removes the entry first, so further calls for this id find nothing and a second close
// does nothing. The local pointer keeps the surface alive until the function ends, after the view
// that points to it is deleted.
void WebEngineHost::close(qint64 browserId)
{
    const auto b = m_browsers.take(browserId);
    if (!b)
        return;
    m_surfaces.remove(b->surfaceId);
    // The page goes with its view; its profile outlives both.
    delete b->view.data();
}

// Names add up over calls. After a list with A, a list with A and B registers only B, while the
// script is rebuilt for both. A name missing from a later list stays registered.
void WebEngineHost::setChannels(Browser& b, const QStringList& names)
{
    for (const QString& name : names) {
        if (b.channels.contains(name))
            continue;
        // Owned by the web channel, so it goes away together with the page.
        auto* obj = new ChannelObject(this, b.id, name, b.channel);
        b.channels.insert(name, obj);
        b.channel->registerObject(name, obj);
        b.channelNames << name;
    }
    if (!b.page)
        return;
    const QString source = bootstrapScript(b.channelNames);
    QWebEngineScriptCollection& scripts = b.page->scripts();
    // Without the removal, the older script would also run in each new document.
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kBootstrapName)))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kBootstrapName));
    // Runs before the page's own scripts and in their world, so the bound names land on the
    // `window` they see. Subframes get no binding.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    scripts.insert(script);
    // The inserted script takes effect from the next document on; this call covers the one already
    // open.
    b.page->runJavaScript(source, QWebEngineScript::MainWorld);
}

QString WebEngineHost::post(qint64 browserId, const QString& channel, const QString& text)
{
    const auto b = m_browsers.value(browserId);
    if (!b)
        return {};
    // The counter belongs to the host, so ids do not repeat between browsers.
    const QString callbackId = QString::number(m_nextCallback++);
    // Recorded before the event goes out, so an answer that comes straight back can find its
    // channel.
    b->callbackChannel.insert(callbackId, channel);
    sendEvent(QStringLiteral("javascriptChannelMessage"), {{QStringLiteral("browserId"), browserId},
                                                           {QStringLiteral("channel"), channel},
                                                           {QStringLiteral("message"), text},
                                                           {QStringLiteral("callbackId"), callbackId},
                                                           {QStringLiteral("frameId"), QStringLiteral("main")}});
    return callbackId;
}

// Sets or deletes a cookie through the same steps, since a deletion must match the stored cookie's
// name, domain and path. An empty name, or a domain made only of dots, is ignored.
void WebEngineHost::setCookie(const QString& domain, const QString& name, const QString& value, bool remove)
{
    QString bare = domain;
    // The origin needs a plain host: .a.b gives a.b here, while the cookie's domain keeps the
    // leading dot.
    while (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    if (bare.isEmpty() || name.isEmpty())
        return;
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    QHostAddress address;
    const bool isAddress = address.setAddress(bare);
    QUrl origin;
    if (isAddress) {
        // An IP address takes an exact-host cookie.
        origin = QUrl(QStringLiteral("http://") + bare + QLatin1Char('/'));
        cookie.setSecure(!address.isLoopback());
    } else {
        cookie.setDomain(domain);
        // A secure cookie is not sent over plain http, so localhost goes without the flag.
        cookie.setSecure(bare != QLatin1String("localhost"));
        origin = QUrl(QStringLiteral("https://") + bare + QLatin1Char('/'));
    }
    QWebEngineCookieStore* store = m_profile->cookieStore();
    if (remove)
        store->deleteCookie(cookie, origin);
    else
        store->setCookie(cookie, origin);
}

// Branches down to the browser check work without a live browser or look theirs up themselves;
// those after it rely on b and its page being there. A new method belongs on the side that fits.
void WebEngineHost::handle(const platform::MethodCall& call, const platform::MethodReply& reply)
{
    const QString& m = call.method;
    const QVariantList list = call.arguments.toList();
    auto browserAt = [this](const QVariant& v) { return m_browsers.value(v.toLongLong()); };
    // The bare-id methods carry the id alone; the others a list starting with it.
    const auto b = list.isEmpty() ? browserAt(call.arguments) : browserAt(list.value(0));

    if (m == QLatin1String("init")) {
        reply.success();
    } else if (m == QLatin1String("create")) {
        qint64 surface = 0;
        const qint64 id = create(call.arguments.toString(), &surface);
        reply.success(QVariantList{id, surface});
    } else if (m == QLatin1String("setCookie") && list.size() == 3) {
        setCookie(list[0].toString(), list[1].toString(), list[2].toString(), false);
        reply.success();
    } else if (m == QLatin1String("deleteCookie") && list.size() == 2) {
        setCookie(list[0].toString(), list[1].toString(), {}, true);
        reply.success();
    } else if (m == QLatin1String("close")) {
        close(call.arguments.toLongLong());
        reply.success();
    } else if (m == QLatin1String("sendJavaScriptChannelCallBack") && list.size() == 5) {
        // The list holds flag, result, callback id and browser id, so the target is at index 3 and
        // `b` is not used. take() lets an id be answered once; an unknown id or a closed browser
        // sends nothing, and the call still succeeds.
        if (const auto target = browserAt(list[3])) {
            const QString callbackId = list[2].toString();
            const QString channel = target->callbackChannel.take(callbackId);
            if (ChannelObject* obj = target->channels.value(channel))
                emit obj->answered(callbackId, list[0].toBool(), list[1].toString());
        }
        // A call that comes after its browser has closed is answered as a success, not an error.
        // An unknown method therefore reaches notImplemented() only while the addressed browser is
        // alive.
        reply.success();
    } else if (!b || !b->page) {
        reply.success();
    } else if (m == QLatin1String("loadUrl")) {
        b->page->load(QUrl(list.value(1).toString()));
        reply.success();
    } else if (m == QLatin1String("goBack")) {
        b->page->triggerAction(QWebEnginePage::Back);
        reply.success();
    } else if (m == QLatin1String("goForward")) {
        b->page->triggerAction(QWebEnginePage::Forward);
        reply.success();
    } else if (m == QLatin1String("reload")) {
        b->page->triggerAction(QWebEnginePage::Reload);
        reply.success();
    } else if (m == QLatin1String("executeJavaScript")) {
        // Replies at once and drops the script's result; evaluateJavascript is the variant that
        // returns it.
        b->page->runJavaScript(list.value(1).toString(), QWebEngineScript::MainWorld);
        reply.success();
    } else if (m == QLatin1String("evaluateJavascript")) {
        // The reply is copied into the callback and sent when the script has finished, so this
        // branch must not answer by itself.
        b->page->runJavaScript(list.value(1).toString(), QWebEngineScript::MainWorld,
                               [reply](const QVariant& v) { reply.success(v); });
    } else if (m == QLatin1String("setJavaScriptChannels")) {
        setChannels(*b, list.value(1).toStringList());
        reply.success();
    } else if (m == QLatin1String("setHidden")) {
        const bool hidden = list.value(1).toBool();
        // Shown only inside the app's view, never as a window of its own.
        if (b->view && (hidden || b->view->parentWidget()))
            b->view->setVisible(!hidden);
        reply.success();
    } else if (m == QLatin1String("setRouteLinkClicksToApp") || m == QLatin1String("setRoutePopupsToApp")) {
        // Links and popups stay with the engine; their navigation events still reach the app.
        reply.success();
    } else {
        reply.notImplemented();
    }
}

} // namespace webengine
