#pragma once

#include "app/market/period.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app::chart {

class PeriodTabView;

// The holder through which the tool bar sets the strip's selected index.
class PeriodTabController : public QObject {
    Q_OBJECT
public:
    PeriodTabController(int length, QObject* tickerProvider = nullptr, int initialIndex = 0);

    [[nodiscard]] int length() const { return m_length; }
    [[nodiscard]] int index() const { return m_index; }
    void animateTo(int index);

    // The strip that shows this controller now (set by the strip).
    QPointer<PeriodTabView> state;

signals:
    void indexChanged(int index);

private:
    int m_length;
    int m_index;
};

// The horizontal, scrollable strip of period tabs: the selected one on a highlight box, a
// hovered label lit, taps reported by index. The strip follows whichever controller it is
// given last and lets go of the one before. When the tabs do not fit, an arrow at each end
// with tabs beyond it pages there, and only whole tabs are drawn, so a cut label never
// passes for the last period. A strip too narrow for a tab between two arrows is a plain
// scrolling row of smaller labels instead, where the chosen tab stands whole.
class PeriodTabView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kLabelPadding = 6;
    static constexpr int kIndicatorPadding = -3;
    static constexpr int kArrowWidth = 20;
    // The narrow row's labels: every one at the unselected size, closer together.
    static constexpr int kTightLabelPadding = 2;
    struct Options {
        QColor indicatorColor;
        qreal indicatorRadius = 2;
        std::optional<QColor> labelColor;
        std::optional<QColor> unselectedLabelColor;
        std::function<void(int index)> onTap;
    };

    PeriodTabView(QList<TabMo> tabs, std::shared_ptr<PeriodTabController> controller, Options options, QWidget* parent = nullptr);
    ~PeriodTabView() override;

    void setController(std::shared_ptr<PeriodTabController> controller);
    // The highlight's fill (the owner's skin colour after a skin switch).
    void setIndicatorColor(const QColor& color);
    [[nodiscard]] const std::shared_ptr<PeriodTabController>& controller() const { return m_controller; }
    [[nodiscard]] int selectedIndex() const { return m_controller ? m_controller->index() : -1; }
    [[nodiscard]] int hoveredIndex() const { return m_hovered; }
    [[nodiscard]] int buildCount() const { return m_builds; }
    [[nodiscard]] const QList<TabMo>& tabs() const { return m_tabs; }

    // Tab geometry inside the row, in row coordinates.
    [[nodiscard]] QRect tabRect(int index) const;
    [[nodiscard]] QRectF indicatorRect(int index) const;
    [[nodiscard]] QColor labelColorOf(int index) const;
    void tapTab(int index);
    void hoverTab(int index);
    // Whether the tab is drawn whole in the strip's shown part (clear of the arrows).
    [[nodiscard]] bool isTabShown(int index) const;
    // The page arrow of the end that has tabs beyond it; hidden while there are none.
    [[nodiscard]] QWidget* pageArrow(bool forward) const { return forward ? m_next : m_prev; }
    void pageForward();
    void pageBack();
    // Whether the strip is the narrow row without arrows.
    [[nodiscard]] bool isTight() const { return m_tight; }

    // No minimum of its own: beside the bar's entries it takes what is left.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, kHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The strip scrolls sideways only: the wheel's turn moves it along.
    void wheelEvent(QWheelEvent* event) override;

private:
    class Row;
    friend class Row;
    // Scrolls the selected tab into sight when the strip is narrower than its tabs.
    void showSelected();
    void relayoutRow();
    void rebuild();
    void syncArrows();
    // The row's span, in row coordinates, that is neither scrolled away nor under an arrow.
    [[nodiscard]] std::pair<int, int> shownSpan() const;
    [[nodiscard]] QFont fontOf(int index) const;
    [[nodiscard]] int tabWidth(int index) const;
    // The paging form's widest tab: the narrowest strip that pages holds it between the arrows.
    [[nodiscard]] int widestPagedTab() const;
    void syncTight();

    QList<TabMo> m_tabs;
    std::shared_ptr<PeriodTabController> m_controller;
    QMetaObject::Connection m_listening;
    Options m_o;
    Row* m_row = nullptr;
    QWidget* m_prev = nullptr;
    QWidget* m_next = nullptr;
    int m_hovered = -1;
    int m_builds = 0;
    bool m_tight = false;
};

} // namespace app::chart
