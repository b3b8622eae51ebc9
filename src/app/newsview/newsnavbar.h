#pragma once

#include "app/news/newscategory.h"
#include "uikit/widgets/basestate.h"

#include <QFont>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace app {

class HoverBtn;
class NavGroupDropDown;
class ExpandableMenu;

// Every classify group with its sub-categories, for the "更多" button's panel.
class MoreSectionView : public QWidget {
    Q_OBJECT
public:
    MoreSectionView(NewsCategoryPtr current, std::function<void(NewsCategoryPtr)> onSelected, QWidget* parent = nullptr);
    [[nodiscard]] qint64 highlightedId() const { return m_highlighted ? m_highlighted->id : 0; }
    // A tap on sub-category `sub` of classify group `group`.
    void choose(int group, int sub);

private:
    void rebuild();
    QList<NewsClassifyModel> m_classify;
    NewsCategoryPtr m_highlighted;
    std::function<void(NewsCategoryPtr)> m_onSelected;
    QWidget* m_body = nullptr;
};

// The mini-window form of the bar: one drop-down menu of every group.
class NewMiniWindowBar : public QWidget {
    Q_OBJECT
public:
    NewMiniWindowBar(QStringList names, std::function<void(NewsCategoryPtr)> onSelected, QWidget* parent = nullptr);
    [[nodiscard]] int chosenIndex() const { return m_chosen; }
    [[nodiscard]] ExpandableMenu* menu() const { return m_menu; }
    void choose(int index);

private:
    QStringList m_names;
    std::function<void(NewsCategoryPtr)> m_onSelected;
    int m_chosen = 0;
    ExpandableMenu* m_menu = nullptr;
};

// The row of category heads of the news page, in the home page's navigation row.
class NewNavbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeadFontPx = 16;
    static constexpr int kHeadPadding = 24;
    static constexpr int kReserved = 101;
    static constexpr int kMaxHeads = 5;
    static constexpr int kMoreMinWidth = 130;

    explicit NewNavbarView(QWidget* parent = nullptr);
    ~NewNavbarView() override;

    [[nodiscard]] static QStringList _calculateVisibleItems(const QStringList& names, int width, bool miniWindow);

    void _updateCurCategMol(const NewsCategoryPtr& category);
    void _removeOverlay();
    [[nodiscard]] int _getSelectedSubItem(int group) const;
    void _updateSelectedSubItem(int group, int sub);

    // What a tap runs: a head, a sub-category of the open drop-down, the "更多" button and a
    // choice in its panel.
    void tapHead(int index);
    void chooseSub(int group, int sub);
    void tapMore();
    void chooseFromMore(const NewsCategoryPtr& category);

    // Asks for a fresh history page (the engine's; tests record the calls).
    std::function<void(const QDateTime& from, NewsCategoryPtr category, bool clean)> requestHistory;

    [[nodiscard]] NewsCategoryPtr curCategory() const { return _curCategory; }
    [[nodiscard]] QStringList visibleNames() const { return m_visible; }
    [[nodiscard]] int selectedGroup() const { return _selectedGroup; }
    [[nodiscard]] int selectedSub() const { return _selectedSub; }
    [[nodiscard]] int highlightedGroup() const { return m_highlightedGroup; }
    [[nodiscard]] HoverBtn* moreButton() const { return m_more; }
    [[nodiscard]] NavGroupDropDown* dropDown() const { return _overlayEntry; }
    [[nodiscard]] NewMiniWindowBar* miniBar() const { return m_mini; }
    [[nodiscard]] QWidget* head(int index) const { return _headKeys.value(index); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void moreToggled(bool expanded);
    void _createOverlayEntry(int group);

    BaseState m_state;
    NewsCategoryPtr _curCategory;
    QStringList _groupNames;
    QPointer<NavGroupDropDown> _overlayEntry;
    QMap<int, QWidget*> _headKeys;
    int _selectedGroup = 0;
    int _selectedSub = 0;
    int m_highlightedGroup = 0;  // the row's highlighted head; -1 none
    QMap<int, int> _selectedSubNotifier; // at most one entry
    QStringList m_visible;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_heads = nullptr;
    HoverBtn* m_more = nullptr;
    NewMiniWindowBar* m_mini = nullptr;
    int m_builtWidth = -1;
    bool m_moreOpen = false; // the "更多" panel is open
};

// The drop-down of one group's sub-categories under its head; a tap below the window bar
// outside it closes it.
class NavGroupDropDown : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopBand = 54;
    NavGroupDropDown(QWidget* host, QRect anchor, QStringList names, int selected, std::function<void(int)> onChosen);
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] QStringList names() const { return m_names; }
    void choose(int index);

protected:
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(qreal t);
    QStringList m_names;
    QRect m_anchor;
    QWidget* m_panel = nullptr;
    std::function<void(int)> m_onChosen;
    qreal m_t = 0;
};

} // namespace app
