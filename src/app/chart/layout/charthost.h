#pragma once

#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/layout/chartdetail.h"
#include "app/chart/layout/chartgrid.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/market/marketdatamo.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app::chart {

// What the chart area hands the multi-chart top bar.
struct ChartTopBarArgs {
    QPointer<ChartLayoutController> controller;
    std::function<void(ChartGridLayoutType)> onLayoutGridSelected;
    QPointer<MultiChartVisualSettingsHost> visualSettingsHost;
    QList<ChartGridLayoutType> layoutTypes;
};
// Builds the top bar as a child of parent.
using ChartTopBarFactory = std::function<QWidget*(const ChartTopBarArgs& args, QWidget* parent)>;
// Opens the favourites for picking one symbol; onPicked runs with the row picked.
using ChartFavoritePicker = std::function<void(QWidget* anchor, std::function<void(const MarketCategoryMo&)> onPicked)>;

// The chart area of the market page. It follows the controller: on the single layout the
// single-chart detail, otherwise the top bar over a grid of chart cells with a focus frame
// each. Within a grid a cell keeps its panel while the same session id stays at its slot.
class ChartHostLayoutWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridInset = 8;

    struct Options {
        QPointer<ChartLayoutController> controller;
        std::function<void(ChartGridLayoutType)> onLayoutGridSelected;
        // None: no cell offers the detail.
        std::function<void()> onFocusColumnEnterDetail;
        bool showLayoutMenuInSingle = true;
        // None: all four types in their order.
        std::optional<QList<ChartGridLayoutType>> layoutGridOptions;
        // Empty: the multi-chart top bar, the chart head, the favourites side panel.
        ChartTopBarFactory topBarFactory;
        ChartDetailHeadFactory headFactory;
        ChartFavoritePicker favoritePicker;
        ChartHostSingleDetailBody::Usage usage;
    };

    explicit ChartHostLayoutWidget(Options options, QWidget* parent = nullptr);
    ~ChartHostLayoutWidget() override;

    [[nodiscard]] QList<ChartGridLayoutType> _layoutGridOptions() const;
    void _onColumnSymbolTap(int slot);
    void _applyColumnSymbol(int slot, const MarketCategoryMo& record);

    // --- what owners and tests read
    [[nodiscard]] MultiChartVisualSettingsHost* visualSettingsHost() const { return m_visual; }
    [[nodiscard]] ChartHostSingleDetailBody* singleBody() const { return m_single; }
    [[nodiscard]] QWidget* topBar() const { return m_topBar; }
    [[nodiscard]] ChartGridLayout* grid() const { return m_grid; }
    [[nodiscard]] ChartColumnFocus* focusAt(int slot) const;
    [[nodiscard]] ChartPanelWidget* panelAt(int slot) const;
    [[nodiscard]] int gridGeometryTraces() const { return m_gridTraces; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        QString sessionId;
        QPointer<ChartColumnFocus> focus;
        QPointer<ChartPanelWidget> panel;
    };

    void build();
    void _buildSingleLayout();
    void _buildMultiLayout();
    void _buildPanelGrid();
    void _logGridGeometryIfNeeded(QSize area);
    void retireContent();
    [[nodiscard]] ChartPanelWidget::Args cellArgs(int slot, const ChartColumnConfig& column, bool focused) const;
    [[nodiscard]] QWidget* cellFor(int slot);

    Options m_options;
    MultiChartVisualSettingsHost* m_visual = nullptr;
    QPointer<QWidget> m_content;
    QPointer<ChartHostSingleDetailBody> m_single;
    QPointer<QWidget> m_topBar;
    QPointer<ChartGridLayout> m_grid;
    std::vector<Cell> m_cells;
    QList<ChartColumnConfig> m_buildColumns;
    int m_buildFocus = 0;
    std::optional<QSize> m_lastLoggedGrid;
    int m_gridTraces = 0;
};

} // namespace app::chart
