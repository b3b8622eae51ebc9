#pragma once

#include "uikit/widgets/basestate.h"
#include "app/home/homepageindex.h"
#include "app/home/menuconfigmanager.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace app {

class MenuItemView;

// The home page's menu: in the wide window a column at the left edge (logo, five main
// tabs, login and settings), expanded with labels or collapsed to icons; in the narrow
// window a bottom tab bar. A tab choice goes to HomeMag and out as strHomeSwitch.
class HomeLeftPanel : public QWidget, public BaseState {
    Q_OBJECT
public:
    HomeLeftPanel(bool expanded, int tabValue, QWidget* parent = nullptr);
    ~HomeLeftPanel() override;

    void setExpanded(bool expanded);
    // The tab value the home page passes; only a changed value moves the selection.
    void setTabValue(int value);
    // Builds again; reads the narrow-window flag of WindowUtil: panel or bottom tab bar.
    void rebuild();
    [[nodiscard]] HomeTab selectedTab() const { return m_selected; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }

    // What the last build holds.
    [[nodiscard]] bool isBottomBar() const { return m_bottomBar; }
    [[nodiscard]] const QList<MenuItemConfig>& menuItems() const { return m_items; }
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] const QList<MenuItemView*>& mainEntries() const { return m_mainEntries; }
    [[nodiscard]] MenuItemView* loginEntry() const { return m_loginEntry; }
    [[nodiscard]] MenuItemView* settingsEntry() const { return m_settingsEntry; }
    [[nodiscard]] const QList<MenuItemView*>& bottomCells() const { return m_cells; }

private:
    void changeLeftWidget(HomeTab tab);
    void onLoginTap();
    void toggleOverlay();
    [[nodiscard]] QWidget* buildWindowsLayout();
    [[nodiscard]] QWidget* buildBottomTabBar();
    [[nodiscard]] const MenuItemConfig& itemFor(HomeTab tab, bool lastWhenMissing) const;

    bool m_expanded;
    int m_tabValue;
    HomeTab m_selected = HomeTab::news;
    bool m_bottomBar = false;
    QList<MenuItemConfig> m_items;
    QWidget* m_body = nullptr;
    QList<MenuItemView*> m_mainEntries;
    MenuItemView* m_loginEntry = nullptr; // also the profile card's anchor
    MenuItemView* m_settingsEntry = nullptr;
    QList<MenuItemView*> m_cells;
    QMetaObject::Connection m_membership;
};

} // namespace app
