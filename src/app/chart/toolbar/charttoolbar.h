#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/pagestate.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/chart/view/klineview.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/period.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {
class CommonPopupPanel;
}

class QSpacerItem;

namespace app::chart {

class PeriodTabController;
class PeriodTabView;

// What a cell hands the tool bar above its chart: the VIP-indicator flag, the four choice
// callbacks, the chart view that takes the drawing and display commands, and whether the
// settings entry is shown.
struct ChartToolBarInputs {
    bool showVipIndicator = true;
    std::function<void(const TabMo& tab)> onPeriodSelected;
    std::function<void(const PriIndMo& entry)> onPrimaryIndicatorChanged;
    std::function<void(const PriIndMo& entry)> onSecondaryIndicatorChanged;
    std::function<void(const PriIndMo& entry)> onIndicatorSetting;
    QPointer<KLineViewKey> klineKey;
    bool showSettings = false;
};

// The 44 px bar above one chart pane: "指标" (the indicator picker), the period strip,
// "画线" (the drawing panel) and, when asked for, the settings menu. It keeps no chart
// settings: it reads the session's record, hands period and indicator choices to its
// owner and sends drawing and display commands to its chart view.
class ChartToolBar : public QWidget, public BaseState, public ChartParamsMixin {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kPopupWidth = 414;
    // Below this width "指标" drops its arrow and "画线" shows its pen alone, leaving the
    // periods more room.
    static constexpr int kCompactWidth = 360;
    static constexpr int kGapBeforeStrip = 6;
    static constexpr int kGapAfterStrip = 12;
    static constexpr int kCompactGap = 2;
    // Below this the compact entries pad less, so a narrow row of periods keeps a tab.
    static constexpr int kTightWidth = 160;

    // What the bar reaches outside itself; the app's services unless a test gives its own.
    struct Deps {
        DrawLinePanel::Deps::Usage usage;
        // Handed to the drawing panel (its popup close is the bar's).
        DrawLinePanel::Deps drawLinePanel;
    };

    explicit ChartToolBar(ChartToolBarInputs inputs, QWidget* parent = nullptr, Deps deps = {});
    ~ChartToolBar() override;

    // Selects the tab of the period (0 is the time-share) and rebuilds; a removed bar does
    // nothing.
    void syncPeriodFromConfig(int period);

    // The chart view's state: the key's, else the one registered with the page; may be null.
    [[nodiscard]] KLineViewState* klineState() const;

    void tapIndicator();
    void tapDrawLine();
    void tapTab(int index);

    [[nodiscard]] const ChartToolBarInputs& inputs() const { return m_inputs; }
    [[nodiscard]] const QList<TabMo>& tabs() const { return m_tabs; }
    [[nodiscard]] const std::shared_ptr<PeriodTabController>& controller() const { return m_controller; }
    [[nodiscard]] PeriodTabView* periodStrip() const { return m_strip; }
    [[nodiscard]] ChartSettingsMenu* settingsMenu() const { return m_settings; }
    [[nodiscard]] QWidget* indicatorEntry() const { return m_indicatorEntry; }
    [[nodiscard]] QWidget* drawLineEntry() const { return m_drawEntry; }
    [[nodiscard]] QWidget* divider() const { return m_divider; }
    // The bar's pieces left to right.
    [[nodiscard]] QList<QWidget*> rowWidgets() const;
    [[nodiscard]] CommonPopupPanel* drawLinePopup() const;
    [[nodiscard]] DrawLinePanel* drawLinePanel() const;
    [[nodiscard]] CommonPopupPanel* indicatorPopup() const;

    void dispose() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncPeriodTabs(int period);
    void ensureController();
    void showDrawLinePanel();
    void onColorTypeChanged(int scheme);
    void onShowCrossInfoPanelChanged(bool show);
    [[nodiscard]] ChartSettingsInputs settingsInputs() const;
    void recordEvent(const QString& opo) const;
    void rebuild();

    ChartToolBarInputs m_inputs;
    Deps m_deps;
    QList<TabMo> m_tabs;
    std::shared_ptr<PeriodTabController> m_controller;
    PeriodTabView* m_strip = nullptr;
    QWidget* m_indicatorEntry = nullptr;
    QWidget* m_drawEntry = nullptr;
    QSpacerItem* m_stripGapBefore = nullptr;
    QSpacerItem* m_stripGapAfter = nullptr;
    QWidget* m_divider = nullptr;
    ChartSettingsMenu* m_settings = nullptr;
    QPointer<CommonPopupPanel> m_drawPopup;
    QPointer<DrawLinePanel> m_drawPanel;
    QPointer<CommonPopupPanel> m_indicatorPopup;
};

using ChartToolBarState = ChartToolBar;

// The owner's handle of its tool bar.
class ChartToolBarKey : public QObject {
public:
    explicit ChartToolBarKey(QObject* parent = nullptr) : QObject(parent) {}
    [[nodiscard]] ChartToolBar* currentState() const { return m_bar.data(); }
    void setCurrentState(ChartToolBar* bar) { m_bar = bar; }

private:
    QPointer<ChartToolBar> m_bar;
};

} // namespace app::chart
