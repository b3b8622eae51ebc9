#pragma once

#include "uikit/widgets/basestate.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QLabel;

namespace app {

class CalendarDayList;
class CalendarWidget;
class ExpandableMenu;
class HoverLightContainer;

// The economic calendar tab: the date bar over one day of the kind on show. The home page
// keys it by the date, so the first rebuild after midnight starts it afresh.
class CalendarHomePage : public QWidget, public BaseState {
    Q_OBJECT
public:
    static const QStringList& kindTitles();
    // Kinds without a date bar (holidays, A shares).
    [[nodiscard]] static bool hasDateBar(int kind) { return kind != 2 && kind != 4; }

    explicit CalendarHomePage(bool narrow, QWidget* parent = nullptr);
    [[nodiscard]] bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);

    [[nodiscard]] int kind() const { return m_kind; }
    [[nodiscard]] QString strDateTime() const { return _strDateTime; }
    [[nodiscard]] QDateTime selectedDate() const { return m_selected; }
    [[nodiscard]] QDateTime focusedDate() const { return m_focused; }
    [[nodiscard]] CalendarDayList* listView() const { return m_list; }
    [[nodiscard]] CalendarWidget* weekStrip() const { return m_strip; }
    [[nodiscard]] QWidget* dateBar() const { return m_dateBar; }
    [[nodiscard]] QString jumpText() const;

    // The date bar's actions, as its controls run them.
    void stepWeek(int step);
    void _jumpToToday();
    void _onPressJumpTime();
    void tapDay(const QDateTime& selected, const QDateTime& focused);
    void pageWeek(const QDateTime& focused);

private:
    void onSwitch(int kind);
    void rebuildDateBar();
    void rebuildList();
    void redrawDateBar();
    bool signedInOrToast();

    bool m_narrow;
    int m_kind = 0;
    QString _strDateTime;
    QDateTime m_selected, m_focused;
    QVBoxLayout* m_layout;
    QWidget* m_dateBar = nullptr;
    CalendarWidget* m_strip = nullptr;
    QLabel* m_jumpLabel = nullptr;
    HoverLightContainer* m_jumpButton = nullptr;
    CalendarDayList* m_list = nullptr;
};

// The kind bar: tabs, or a drop-down in the mini window. The selection lives in the
// macro-data manager, so it survives rebuilds and the switch between layouts.
class CalendarBarView : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit CalendarBarView(bool narrow, QWidget* parent = nullptr);
    [[nodiscard]] bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);
    // Re-reads the selection (the page resets it when it is made anew).
    void refresh();
    static void refreshAll();
    // A choice from either layout.
    void choose(int index);
    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] ExpandableMenu* menu() const { return m_menu; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void rebuild();
    bool m_narrow;
    QWidget* m_content = nullptr;
    ExpandableMenu* m_menu = nullptr;
    class KindTabs* m_tabs = nullptr;
};

} // namespace app
