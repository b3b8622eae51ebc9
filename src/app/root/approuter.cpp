/*
 * Keeps the app's pages as a stack of widgets chosen by name from a route table. Opening a route
 * looks up its builder, runs it with the router as parent, puts the page on top and records its
 * name in a parallel list. Pages get back to the router through their parent or a callback, to
 * replace the whole stack.
 */
#include "app/root/approuter.h"

#include "uikit/widgets/networkbanner.h"
#include "app/home/bottomnavigation.h"
#include "app/home/homepage.h"
#include "uikit/widgets/placeholderpage.h"
#include "app/root/bootstrappage.h"

#include <QPointer>

namespace app {

AppRouter::AppRouter(std::vector<Route> routes, QWidget* parent)
    : QStackedWidget(parent)
    , m_routes(std::move(routes))
{
}

std::vector<AppRouter::Route> AppRouter::desktopRoutePages()
{
    auto empty = [](const QString& key) {
        return [key](QWidget* parent, const QVariant&) -> QWidget* { return new PlaceholderPage(key, parent); };
    };
    return {
        {QStringLiteral("/bootstrapRoute"), [](QWidget* p, const QVariant&) -> QWidget* { return new AppBootstrapPage(p); }},
        {QStringLiteral("/loginRoute"), empty({})},
        {QStringLiteral("/homeRoute"), [](QWidget* p, const QVariant&) -> QWidget* { return new HomePage(p); }},
        {QStringLiteral("/miniWindowRoute"),
         [](QWidget* p, const QVariant& args) -> QWidget* {
             // The callback may outlive the router, so it holds a guarded pointer; this is also
             // null when the parent is not a router, and going home then does nothing.
             QPointer<AppRouter> router = qobject_cast<AppRouter*>(p);
             auto backHome = [router] {
                 if (router)
                     router->pushNamedAndRemoveUntil(QStringLiteral("/homeRoute"));
             };
             return new BottomNavigation(args, backHome, p);
         }},
        {QStringLiteral("/registerRoute"), empty({})},
        {QStringLiteral("/settingRoute"), empty({})},
        {QStringLiteral("/guideRoute"), empty({})},
        {QStringLiteral("/chatGptRoute"), empty({})},
    };
}

// The first entry with the name wins; null tells pushNamed to show the not-found page.
QWidget* AppRouter::build(const QString& name, const QVariant& arguments)
{
    for (const Route& r : m_routes)
        if (r.name == name)
            return r.build(this, arguments);
    return nullptr;
}

void AppRouter::pushNamed(const QString& name, const QVariant& arguments)
{
    QString shown = name;
    QWidget* page = build(name, arguments);
    if (!page) {
        shown = QStringLiteral("/notfound");
        page = new NotFoundPage([this] { pushNamedAndRemoveUntil(QStringLiteral("/homeRoute")); }, this);
    }
    page->setObjectName(shown);
    addWidget(page);
    setCurrentWidget(page);
    m_stack.append(shown);
    // Emitted last, so a listener already sees the new page and currentRoute().
    emit routeChanged(shown);
}

void AppRouter::pushNamedAndRemoveUntil(const QString& name, const QVariant& arguments)
{
    while (count() > 0) {
        QWidget* w = widget(0);
        removeWidget(w);
        // removeWidget does not delete the page, and deletion has to wait for the event loop
        // because the call may come from that page's own code, such as the not-found button.
        w->deleteLater();
    }
    m_stack.clear();
    pushNamed(name, arguments);
}

QString AppRouter::currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }

} // namespace app
