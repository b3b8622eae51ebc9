#include "app/root/approuter.h"

#include "app/common/widgets/networkbanner.h"
#include "app/root/bootstrappage.h"
#include "app/root/placeholderpage.h"

namespace app {

AppRouter::AppRouter(std::vector<Route> routes, QWidget* parent)
    : QStackedWidget(parent)
    , m_routes(std::move(routes))
{
}

std::vector<AppRouter::Route> AppRouter::desktopRoutePages()
{
    auto empty = [](const QString& key) {
        return [key](QWidget* parent) -> QWidget* { return new PlaceholderPage(key, parent); };
    };
    return {
        {QStringLiteral("/bootstrapRoute"), [](QWidget* p) -> QWidget* { return new AppBootstrapPage(p); }},
        {QStringLiteral("/loginRoute"), empty({})},
        {QStringLiteral("/homeRoute"), empty(QStringLiteral("home"))},
        {QStringLiteral("/miniWindowRoute"), empty(QStringLiteral("miniWindow"))},
        {QStringLiteral("/registerRoute"), empty({})},
        {QStringLiteral("/settingRoute"), empty({})},
        {QStringLiteral("/guideRoute"), empty({})},
        {QStringLiteral("/chatGptRoute"), empty({})},
    };
}

QWidget* AppRouter::build(const QString& name)
{
    for (const Route& r : m_routes)
        if (r.name == name)
            return r.build(this);
    return nullptr;
}

void AppRouter::pushNamed(const QString& name)
{
    QString shown = name;
    QWidget* page = build(name);
    if (!page) {
        shown = QStringLiteral("/notfound");
        page = new NotFoundPage([this] { pushNamedAndRemoveUntil(QStringLiteral("/homeRoute")); }, this);
    }
    page->setObjectName(shown);
    addWidget(page);
    setCurrentWidget(page);
    m_stack.append(shown);
    emit routeChanged(shown);
}

void AppRouter::pushNamedAndRemoveUntil(const QString& name)
{
    while (count() > 0) {
        QWidget* w = widget(0);
        removeWidget(w);
        w->deleteLater();
    }
    m_stack.clear();
    pushNamed(name);
}

QString AppRouter::currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }

} // namespace app
