#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace corekit {
class AppLanguageCubit;
}

namespace app {

// The narrow window's page of the route "/miniWindowRoute": three tabs over a bottom bar and
// a floating button back to the home page.
class BottomNavigation : public QWidget {
    Q_OBJECT
public:
    // arguments: the route's arguments ({"iPageTag": tab} selects a tab); backHome replaces
    // the route stack with the home page.
    BottomNavigation(const QVariant& arguments, std::function<void()> backHome, QWidget* parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selected; }
    void select(int index);
    // Rebuilds the tab labels whenever the app's locale changes.
    void followLanguage(corekit::AppLanguageCubit* cubit);
    [[nodiscard]] QStackedWidget* pages() const { return m_pages; }
    [[nodiscard]] QWidget* bar() const { return m_bar; }
    [[nodiscard]] QWidget* floatingButton() const { return m_fab; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildBar();
    void placeFab();

    int m_selected = 0;
    std::function<void()> m_backHome;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_fab = nullptr;
};

} // namespace app
