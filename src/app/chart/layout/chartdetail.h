#pragma once

#include "app/chart/cell/chartpanelwidget.h"
#include "app/detail/detailtabs.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chart/orderdistribution/orderdistributionsupport.h"
#include "app/chart/pagestate.h"
#include "app/chart/view/klineorderlink.h"
#include "app/core/collectdatamag.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketdatamo.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QHBoxLayout;

namespace app::chart {

// What the single chart hands its head: the symbol, the side-tab callback, the current
// layout and, when the head may switch layouts, the layout callback and the offered types.
struct ChartDetailHeadArgs {
    MarketCategoryMo symbol;
    std::function<void(int index, const detail::TabItem& tab)> onTabChanged;
    ChartGridLayoutType layoutType = ChartGridLayoutType::single;
    // Empty: the head offers no layout switch.
    std::function<void(ChartGridLayoutType)> onLayoutGridSelected;
    QList<ChartGridLayoutType> layoutTypes;
};

// The chart head as the single chart drives it. The head lives as long as the body; a new
// symbol or layout reaches the same head.
class ChartDetailHead {
public:
    virtual ~ChartDetailHead() = default;
    [[nodiscard]] virtual QWidget* view() = 0;
    virtual void updateArgs(const ChartDetailHeadArgs& args) = 0;
    // Selects the first side tab without calling the tab callback.
    virtual void switchToFirstTab() = 0;
};
// Builds the head as a child of parent; the widget's life is the parent's.
using ChartDetailHeadFactory = std::function<ChartDetailHead*(const ChartDetailHeadArgs& args, QWidget* parent)>;

// The content of a side tab other than the chart.
class ChartHostTabContent {
public:
    static constexpr const char* kNoProText = "暂时不提供该指标";
    // A new widget owned by parent: the pivot, fluctuation, PRO and watch-tool views; the other tabs'
    // views stand as empty named views until they are wired in.
    [[nodiscard]] static QWidget* build(const detail::TabItem& tab, bool fullscreen, QWidget* parent);
};

// The page around the single chart's content: it lays the content over the skin's surface
// colour, fills the height, and is the page the chart states below it register with.
class ChartHostDetailHost : public BaseWindowsPage {
    Q_OBJECT
public:
    explicit ChartHostDetailHost(QWidget* content, QWidget* parent = nullptr) : BaseWindowsPage(content, parent) {}
};

// The chart area on the single layout: the head, the tool bar row, and below them either the
// chart (one panel with the order-distribution side) or the content of the chosen side tab.
// It follows the first column of the controller, resets the side tab when its symbol
// changes, and records the tab usage and the recently browsed symbols.
class ChartHostSingleDetailBody : public QWidget, public BaseState {
    Q_OBJECT
public:
    static constexpr int kToolBarPlaceHeight = 36;
    static constexpr int kBandHeight = 8;
    static constexpr const char* kFallbackSymbol = "XAUUSD.GOODS";
    using Usage = std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)>;

    struct Options {
        QPointer<ChartLayoutController> controller;
        std::function<void(ChartGridLayoutType)> onLayoutGridSelected;
        QPointer<MultiChartVisualSettingsHost> visualSettingsHost;
        bool showLayoutMenuInSingle = true;
        // Empty: all four types.
        QList<ChartGridLayoutType> layoutGridOptions;
        // Empty: the chart head.
        ChartDetailHeadFactory headFactory;
        // Empty: the app's usage records.
        Usage usage;
    };

    explicit ChartHostSingleDetailBody(Options options, QWidget* parent = nullptr);
    ~ChartHostSingleDetailBody() override;

    void dispose() override;

    // The head's side-tab callback.
    void onTabChanged(int index, const detail::TabItem& tab);

    [[nodiscard]] std::optional<MarketCategoryMo> orderMarketCategory() const;
    [[nodiscard]] ChartConfigMo orderChartConfig() const;
    [[nodiscard]] static std::optional<MarketCategoryMo> _resolveCategory(const QString& symbol);

    // --- what owners and tests read
    [[nodiscard]] const std::shared_ptr<ChartSession>& tabScopeSession() const { return m_tabScopeSession; }
    [[nodiscard]] const QString& lastSymbol() const { return m_lastSymbol; }
    [[nodiscard]] int selectedTabIndex() const { return m_selectedTabIndex; }
    [[nodiscard]] const std::optional<detail::TabItem>& selectedTab() const { return m_selectedTab; }
    [[nodiscard]] bool isChartTabShown() const;
    [[nodiscard]] bool initialChartTabRecorded() const { return m_initialChartTabRecorded; }
    [[nodiscard]] ChartDetailHead* head() const { return m_headView ? m_head : nullptr; }
    [[nodiscard]] ChartPanelWidget* panel() const { return m_panel; }
    [[nodiscard]] KLineView* klineView() const { return m_klineKey ? m_klineKey->currentState() : nullptr; }
    [[nodiscard]] ChartToolBar* toolBar() const { return m_toolBarKey ? m_toolBarKey->currentState() : nullptr; }
    // The tool bar row: the 36 px place until the panel's session is loaded, then the bar.
    [[nodiscard]] QWidget* toolBarRow() const { return m_toolBarRow; }
    [[nodiscard]] bool toolBarRowIsPlace() const { return m_toolBarRowIsPlace; }
    [[nodiscard]] QWidget* nonChartPane() const { return m_nonChartView; }
    [[nodiscard]] QWidget* chartLayer() const { return m_chartLayer; }
    [[nodiscard]] ChartHostDetailHost* detailHost() const { return m_page; }
    [[nodiscard]] ChartHostSingleOrderSupport& orderSupport() { return *m_order; }
    [[nodiscard]] KLineViewOrderLink& orderLink() { return m_orderLink; }
    // The centred text ("加载中...", "品种数据未就绪"), empty while the detail shows.
    [[nodiscard]] QString statusText() const;

private:
    void _initTabScopeSession();
    void _onControllerChanged();
    void rebuild();
    void buildPage();
    void updateHead(const MarketCategoryMo& category);
    void _buildChartToolbarRow();
    void retireToolBarRow();
    void _buildNonChartPane();
    void _onPanelSessionReady();
    void _onHostRequestRebuild();
    void onChartConfigChanged();
    void _recordTabChangeEventData();
    void _recordInitialChartTabIfNeeded();
    void _recordRecentBrowse(const std::optional<MarketCategoryMo>& category);
    void _recordRecentBrowseForSymbol(const QString& symbol);
    void setTabScopeSymbol(const QString& symbol);
    [[nodiscard]] ChartPanelWidget::Args panelArgs() const;
    [[nodiscard]] QList<ChartGridLayoutType> layoutTypes() const;
    [[nodiscard]] std::optional<ChartColumnConfig> firstColumn() const;
    void afterFrame(std::function<void()> fn);

    Options m_options;
    std::shared_ptr<ChartSession> m_tabScopeSession;
    QPointer<ChartSessionScope> m_tabScope;
    std::shared_ptr<ChartSessionHost> m_tabScopeHost;
    QString m_lastSymbol;
    std::optional<QString> m_lastRecentFullCode;
    int m_selectedTabIndex = 0;
    std::optional<detail::TabItem> m_selectedTab;
    bool m_initialChartTabRecorded = false;

    KLineViewKey* m_klineKey = nullptr;
    ChartToolBarKey* m_toolBarKey = nullptr;
    KLineViewOrderLink m_orderLink;
    ChartHostSingleOrderSupport* m_order = nullptr;

    QLabel* m_status = nullptr;
    QPointer<ChartHostDetailHost> m_page;
    QWidget* m_column = nullptr;
    QWidget* m_headInset = nullptr;
    ChartDetailHead* m_head = nullptr;
    QPointer<QWidget> m_headView;
    QWidget* m_band = nullptr;
    QWidget* m_toolBarInset = nullptr;
    QPointer<QWidget> m_toolBarRow;
    bool m_toolBarRowIsPlace = true;
    std::optional<bool> m_toolBarRowCrossPanel;
    const ChartSession* m_toolBarRowSession = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_stackHost = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_chartLayer = nullptr;
    QHBoxLayout* m_chartRow = nullptr;
    QPointer<ChartPanelWidget> m_panel;
    QString m_panelSessionId;
    bool m_panelReady = false;
    QWidget* m_nonChartHolder = nullptr;
    QPointer<QWidget> m_nonChartView;
    QString m_nonChartKey;
    QMetaObject::Connection m_controllerWatch;
    bool m_disposed = false;
};

} // namespace app::chart
