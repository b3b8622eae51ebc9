#pragma once

#include "uikit/widgets/basestate.h"
#include "app/home/homepageindex.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class CalendarHomePage;
class CalendarBarView;
class HomeLeftPanel;
class MiddleToggleHandle;
class PageStayTracker;
class WindowAppBar;

// The main window's screen after the bootstrap: the left panel (or, in the narrow window,
// the bottom tab bar), the window bar showing the current tab's bar, and the tab pages, all
// kept alive; exactly one page and one bar are visible.
class HomePage : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    [[nodiscard]] HomeTab currentTab() const { return m_current; }
    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] bool isPanelExpanded() const { return m_expanded; }
    [[nodiscard]] bool quotesPageCreated() const { return m_quotesCreated; }

    // The page and the bar of a tab (none for login, none for quotation before its first
    // visit).
    [[nodiscard]] QWidget* page(HomeTab tab) const;
    [[nodiscard]] QWidget* bar(HomeTab tab) const;
    [[nodiscard]] QWidget* visiblePage() const;
    [[nodiscard]] QWidget* visibleBar() const;
    [[nodiscard]] HomeLeftPanel* leftPanel() const { return m_leftPanel; }
    [[nodiscard]] WindowAppBar* appBar() const { return m_appBar; }
    [[nodiscard]] MiddleToggleHandle* toggleHandle() const { return m_toggle; }

    // The window bar's search box submits here.
    void onSearch(const QString& keyword);
    // The search page's address for a keyword.
    [[nodiscard]] static QString searchUrl(const QString& keyword);

    // Delays of the start-up chores (tests shorten them).
    static void setChoreDelaysForTests(int updateCheckMs, int restoreMs);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initializeApp();
    void reEventData(HomeTab tab, bool isClick);
    void setupEventListeners();
    void checkUpdate();
    void afterFirstFrame();
    void showDialogs();
    void askAutoStart();
    void offerWallpaperTips();
    void onHomeSwitch(int value);
    void onScreenEvent(const QString& text);
    void onChangeWindows(bool narrow);

    void buildBody();
    void applyLayout();
    void applyCurrentTab();
    void ensureCalendarForToday();
    void placeToggle();
    [[nodiscard]] static int slot(HomeTab tab);

    HomeTab m_current = HomeTab::news;
    bool m_narrow = false;
    bool m_expanded = false;
    bool m_quotesCreated = false;
    bool m_firstFrameSeen = false;
    QString m_calendarKey;

    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_row = nullptr;
    HomeLeftPanel* m_leftPanel = nullptr;
    WindowAppBar* m_appBar = nullptr;
    MiddleToggleHandle* m_toggle = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_bars = nullptr;
    std::array<QWidget*, 7> m_pageOf{};
    std::array<QWidget*, 7> m_barOf{};
    std::array<PageStayTracker*, 7> m_stay{};
    QPointer<CalendarHomePage> m_calendarPage;
    QPointer<CalendarBarView> m_calendarBar;
    QMetaObject::Connection m_unlock;
};

} // namespace app
