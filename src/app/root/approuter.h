#pragma once

#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace app {

// Named routes over a stack of pages. The app only ever replaces the whole stack.
class AppRouter : public QStackedWidget {
    Q_OBJECT
public:
    // Builds a route's page with the arguments it was opened with.
    using Builder = std::function<QWidget*(QWidget* parent, const QVariant& arguments)>;
    struct Route {
        QString name;
        Builder build;
    };

    explicit AppRouter(std::vector<Route> routes, QWidget* parent = nullptr);

    // Pushes a route; a name outside the table opens "/notfound".
    void pushNamed(const QString& name, const QVariant& arguments = {});
    // Replaces every page on the stack by the named route.
    void pushNamedAndRemoveUntil(const QString& name, const QVariant& arguments = {});

    [[nodiscard]] QString currentRoute() const;
    [[nodiscard]] QStringList routeStack() const { return m_stack; }
    [[nodiscard]] static std::vector<Route> desktopRoutePages();

signals:
    void routeChanged(const QString& name);

private:
    QWidget* build(const QString& name, const QVariant& arguments);
    std::vector<Route> m_routes;
    QStringList m_stack;
};

} // namespace app
