/*
 * Keeps the tab list of a small web window and, beside it, a map from tab id to the browser
 * controller of that tab. Opening an address trims it, checks its scheme, then either activates
 * the tab that already has it or appends a new one with an icon address worked out from its host.
 * Both singletons hold an active id, and setActive writes the two together. The back, forward and
 * reload commands act on the controller registered under that id.
 */
#include "app/windows/webminitabs.h"

#include "corekit/console.h"
#include "corekit/localstorageutil.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QRandomGenerator>
#include <QUrl>
#include <chrono>

namespace app {
namespace {
// A blank value counts as unset at each step, so the search moves on to the next source. Nothing
// is cached: a changed setting shows on the next call, and before the store is initialised only
// the environment and the default count.
QString webMiniConfigValue(const char* env, const QString& key, const QString& def)
{
    const QString fromEnv = qEnvironmentVariable(env).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (corekit::LocalStorageUtil::store().isInitialised()) {
        const QString v = corekit::LocalStorageUtil::getString(key).value_or(QString()).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return def;
}
} // namespace

QString WebMiniConfig::ownDomain()
{
    // Lower case because faviconUrlForPageUrl compares it with a lower-cased host.
    return webMiniConfigValue("QUVIO_OWN_DOMAIN", QStringLiteral("svc_own_domain"), QStringLiteral("quvio.com")).toLower();
}
QString WebMiniConfig::homePage()
{
    return webMiniConfigValue("QUVIO_HOME_PAGE_URL", QStringLiteral("svc_home_page_url"), QStringLiteral("https://www.quvio.com"));
}
QString WebMiniConfig::ownIconUrl()
{
    return webMiniConfigValue("QUVIO_ICON_URL", QStringLiteral("svc_icon_url"), QStringLiteral("https://www.quvio.com/favicon.ico"));
}

QString faviconUrlForPageUrl(const QString& pageUrl)
{
    const QUrl u(pageUrl.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return {};
    const QString host = u.host().toLower();
    const QString own = WebMiniConfig::ownDomain();
    // The added dot makes the match stop at a label border: with the own domain "b.c", the host
    // "a.b.c" matches and "ab.c" does not.
    if (!own.isEmpty() && (host == own || host.endsWith(QLatin1Char('.') + own)))
        return WebMiniConfig::ownIconUrl();
    const QString scheme = u.scheme().toLower();
    const QString outScheme = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? scheme : QStringLiteral("https");
    return outScheme + QStringLiteral("://") + host + QStringLiteral("/favicon.ico");
}

bool webMiniAcceptsUrl(const QString& url)
{
    const QString t = url.trimmed();
    const QString scheme = QUrl(t).scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // "host:8080/x" reads as a scheme "host"; it is a host with a port, not another protocol.
    const QString rest = t.mid(scheme.size() + 1);
    return !rest.isEmpty() && rest.front().isDigit();
}

WebMiniTabItem WebMiniTabItem::create(const QString& title, const QString& url)
{
    WebMiniTabItem t;
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    t.id = QStringLiteral("wm_%1_%2")
               .arg(qint64(micros))
               .arg(QRandomGenerator::global()->bounded(1073741824));
    t.url = url.trimmed();
    t.title = title;
    t.avatarUrl = faviconUrlForPageUrl(t.url);
    return t;
}

WebMiniTabMag& WebMiniTabMag::instance()
{
    static WebMiniTabMag m;
    return m;
}

// Gives a copy. Empty also while the active id has no row, as during the first tabsChanged that
// closeTab emits for the active tab.
std::optional<WebMiniTabItem> WebMiniTabMag::activeTab() const
{
    if (!m_active)
        return std::nullopt;
    for (const WebMiniTabItem& t : m_tabs) {
        if (t.id == *m_active)
            return t;
    }
    return std::nullopt;
}

void WebMiniTabMag::setActive(const std::optional<QString>& id)
{
    // Comes before the equality check because unregisterController may have dropped the id on the
    // controller side while m_active stayed the same. It also means that listeners of
    // activeChanged already find the new id there.
    WebMiniWebController::instance().setActiveId(id);
    if (m_active == id)
        return;
    m_active = id;
    emit activeChanged();
}

bool WebMiniTabMag::openTab(const QString& title, const QString& url)
{
    const QString u = url.trimmed();
    if (!webMiniAcceptsUrl(u)) {
        corekit::Console::warning(QStringLiteral("[WebMini] not a web page, no tab: ") + QUrl(u).scheme());
        return false;
    }
    for (const WebMiniTabItem& t : m_tabs) {
        // The trimmed text has to match exactly, and the open tab keeps its title. Two empty
        // addresses match as well, so a second blank tab only activates the first.
        if (t.url == u) {
            setActive(t.id);
            return true;
        }
    }
    const QString trimmedTitle = title.trimmed();
    const QString name = !trimmedTitle.isEmpty() ? trimmedTitle : !u.isEmpty() ? u : QString::fromUtf8(kNewTabTitle);
    const WebMiniTabItem tab = WebMiniTabItem::create(name, u);
    m_tabs.append(tab);
    // The row is announced before it becomes active, so a listener of activeChanged can find it in
    // the list.
    emit tabsChanged();
    setActive(tab.id);
    return true;
}

void WebMiniTabMag::selectTab(const QString& id)
{
    for (const WebMiniTabItem& t : m_tabs) {
        if (t.id == id) {
            setActive(id);
            return;
        }
    }
}

void WebMiniTabMag::closeTab(const QString& id)
{
    WebMiniWebController::instance().unregisterController(id);
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].id == id)
            at = i;
    }
    if (at < 0)
        return;
    const bool wasActive = m_active == id;
    m_tabs.removeAt(at);
    emit tabsChanged();
    if (!m_tabs.isEmpty()) {
        // The left neighbour takes over, or the new first tab when there is none: closing index 2
        // activates index 1, and closing index 0 clamps -1 to 0. The list is not empty here, which
        // clamp needs for its upper bound.
        if (wasActive)
            setActive(m_tabs[std::clamp<qsizetype>(at - 1, 0, m_tabs.size() - 1)].id);
        else
            WebMiniWebController::instance().setActiveId(m_active);
        return;
    }
    // The last tab is replaced by a fresh home tab with a new id, even when it was a home tab
    // itself.
    const WebMiniTabItem home = WebMiniTabItem::create(QString::fromUtf8(kHomeTitle), WebMiniConfig::homePage());
    m_tabs = {home};
    emit tabsChanged();
    setActive(home.id);
}

void WebMiniTabMag::updateTabTitle(const QString& id, const QString& title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    for (WebMiniTabItem& tab : m_tabs) {
        if (tab.id == id) {
            tab.title = t;
            emit tabsChanged();
            return;
        }
    }
}

// Leaves no tab at all, unlike closeTab, and keeps the registered controllers, which clearAll
// drops.
void WebMiniTabMag::reset()
{
    m_tabs.clear();
    emit tabsChanged();
    setActive(std::nullopt);
}

WebMiniWebController& WebMiniWebController::instance()
{
    static WebMiniWebController c;
    return c;
}

void WebMiniWebController::registerController(const QString& tabId, webpane::WebViewController* controller)
{
    m_map.insert(tabId, controller);
}

void WebMiniWebController::unregisterController(const QString& tabId)
{
    m_map.remove(tabId);
    if (m_active == tabId)
        m_active.reset();
}

void WebMiniWebController::clearAll()
{
    m_map.clear();
    m_active.reset();
}

// The map holds QPointers: a destroyed controller reads as null here, while its entry still counts
// in count() until it is removed or replaced.
webpane::WebViewController* WebMiniWebController::controller(const QString& tabId) const { return m_map.value(tabId).data(); }
int WebMiniWebController::count() const { return int(m_map.size()); }

webpane::WebViewController* WebMiniWebController::active() const
{
    return m_active ? m_map.value(*m_active).data() : nullptr;
}

void WebMiniWebController::goBack()
{
    if (auto* c = active())
        c->goBack();
}

void WebMiniWebController::goForward()
{
    if (auto* c = active())
        c->goForward();
}

void WebMiniWebController::reload()
{
    auto* c = active();
    if (c && c->isCreated())
        c->reload();
}

void WebMiniWebController::syncDarkModeToAll(bool dark)
{
    const QString script = webpane::WebViewPanel::darkModeScript(dark);
    for (const QPointer<webpane::WebViewController>& c : std::as_const(m_map)) {
        if (c && c->isCreated())
            c->executeJavaScript(script);
    }
}

} // namespace app
