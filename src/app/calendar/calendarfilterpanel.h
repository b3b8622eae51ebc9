#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QWidget>
#include <functional>

namespace app {

class SelectableItem;
class CustomSwitchAdvanced;

// The importance choices: "全部" or a set of star levels, with "只看重要" standing for
// exactly 3, 4 and 5. Pure state, so the panel and its tests share one set of rules.
struct ImportantChoice {
    int mode = 0; // 0: all; -1: the levels in `levels`
    QList<qint64> levels;
    bool major = false;

    static ImportantChoice opening(bool storedMajor, QList<qint64> storedLevels);
    void tapAll();
    void tapStar(qint64 level);
    void setSwitch(bool on);
};

// The area choices: "全部" or a set of the manager's countries.
struct AreaChoice {
    bool all = true;
    QList<bool> selected;

    static AreaChoice opening(const QList<bool>& countries);
    void tapAll();
    void tapCountry(int index);
};

class ImportantView : public QWidget {
    Q_OBJECT
public:
    explicit ImportantView(QWidget* parent = nullptr);
    [[nodiscard]] const ImportantChoice& choice() const { return m_choice; }
    void tapAll();
    void tapStar(qint64 level);
    void setSwitch(bool on);
    [[nodiscard]] CustomSwitchAdvanced* majorSwitch() const { return m_switch; }

private:
    void save();
    void refresh();
    ImportantChoice m_choice;
    CustomSwitchAdvanced* m_switch = nullptr;
    QList<SelectableItem*> m_items; // "全部", then stars 1..5
};

class AreaView : public QWidget {
    Q_OBJECT
public:
    explicit AreaView(QWidget* parent = nullptr);
    [[nodiscard]] const AreaChoice& choice() const { return m_choice; }
    void tapAll();
    void tapCountry(int index);

private:
    void save();
    void refresh();
    AreaChoice m_choice;
    QList<SelectableItem*> m_items; // "全部", then the countries
};

// The drop-down of the date bar: publication state, importance and area.
class CalendarFilterPanel : public QWidget {
    Q_OBJECT
public:
    static const QStringList& stateOptions();
    explicit CalendarFilterPanel(QWidget* parent = nullptr);
    [[nodiscard]] int stateIndex() const { return m_stateIndex; }
    [[nodiscard]] SelectableItem* stateItem(int i) const { return m_states.value(i); }
    [[nodiscard]] ImportantView* importantView() const { return m_important; }
    [[nodiscard]] AreaView* areaView() const { return m_area; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void chooseState(int index);
    int m_stateIndex = 0;
    QElapsedTimer m_lastStateTap;
    QList<SelectableItem*> m_states;
    ImportantView* m_important;
    AreaView* m_area;
};

} // namespace app
