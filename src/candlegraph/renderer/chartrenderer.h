#pragma once

#include "candlegraph/renderer/basechartrenderer.h"

#include <memory>
#include <vector>

namespace candlegraph {

class AbsSecondaryIndicatorEnum;

// A pane of the stack that the indicator panes fill: it keeps the indicator's place and
// height and draws nothing of its own yet.
class SecondaryPaneSlot : public BaseChartRenderer {
public:
    SecondaryPaneSlot(KLineChartController* controller, DataHolder& dataHolder,
                      const AbsSecondaryIndicatorEnum* indicator)
        : BaseChartRenderer(controller, dataHolder), indicator(indicator)
    {
    }
    void onComputeData(QSizeF paneSize) override;
    const AbsSecondaryIndicatorEnum* const indicator;
};

// The pane stack: the main pane, then one pane per selected secondary indicator. Each frame
// it sets the chart width, the visible count and the pane heights, then runs every pane's
// steps in the fixed order.
class ChartRenderer : public BaseRenderer {
public:
    ChartRenderer(KLineChartController* controller, DataHolder& dataHolder);
    ~ChartRenderer() override;

    void paint(QPainter& p, QSizeF size);
    void onDraw(QPainter& p, QSizeF size);

    [[nodiscard]] double computeSpecialSecondaryChartHeight() const;
    [[nodiscard]] int getSpecialSecondaryChartCount() const;
    [[nodiscard]] bool hasSpecialSecondaryChart() const { return getSpecialSecondaryChartCount() > 0; }

    // The pane renderer an indicator gets, or none for a value without a pane.
    [[nodiscard]] static std::unique_ptr<BaseChartRenderer>
    createSecondaryRenderer(KLineChartController* controller, DataHolder& dataHolder,
                            const AbsSecondaryIndicatorEnum* indicator);

    [[nodiscard]] const std::vector<std::unique_ptr<BaseChartRenderer>>& renderers() const { return m_renderers; }

private:
    [[nodiscard]] double paneHeight(const BaseChartRenderer& pane, size_t index, double main, double secondary) const;

    std::vector<std::unique_ptr<BaseChartRenderer>> m_renderers;
};

// The optional frame round the whole chart.
class BackgroundRenderer : public BaseRenderer {
public:
    using BaseRenderer::BaseRenderer;
    void onDraw(QPainter& p, QSizeF size);
};

} // namespace candlegraph
