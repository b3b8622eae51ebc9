#pragma once

#include "candlegraph/renderer/basechartrenderer.h"
#include "candlegraph/renderer/main/candlebodyrenderer.h"

#include <memory>
#include <vector>

namespace candlegraph {

class BaseDrawLineRenderer;
class IndicatorHeaderRenderer;
struct MaConfigMo;
struct BollConfigMo;

// The main pane: header band, body and the 24 px time strip. Every frame it builds its
// children (the body by chart type; legend header, overlays, AI drawings and drawn lines plug
// in here) and runs them in a fixed order; itself it draws the logo, the vertical crosshair
// with its date label and the full-screen button.
class MainChartRenderer : public BaseChartRenderer {
public:
    static constexpr double kTimeStripHeight = 24;

    MainChartRenderer(KLineChartController* controller, DataHolder& dataHolder);
    ~MainChartRenderer() override;

    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void onDrawStaticBegin(QPainter& p, QSizeF size) override;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void onDrawCustom(QPainter& p, QSizeF size) override;
    void onDrawCrossVertical(QPainter& p, QSizeF size) override;

    [[nodiscard]] double getHighest() const override;
    [[nodiscard]] double getLowest() const override;
    [[nodiscard]] double dyToValue(double dy, double height) const override;
    [[nodiscard]] bool isMainPane() const override { return true; }
    [[nodiscard]] QString formatHorizontalScaleTime(qint64 epochSeconds) const;
    [[nodiscard]] int physicalLocXToScreenIndex(double x) const { return dataHolder.physicalLocXToScreenIndex(x); }

    void drawTimeAndLine(QPainter& p, QSizeF size);
    void drawBody(QPainter& p, QSizeF bodySize);

    [[nodiscard]] BaseBodyRenderer* bodyRenderer() const { return m_body.get(); }
    [[nodiscard]] IndicatorHeaderRenderer* headerRenderer() const { return m_header.get(); }
    // One per drawn line, in the order of the data holder's lines; made at every init.
    [[nodiscard]] const std::vector<std::unique_ptr<BaseDrawLineRenderer>>& drawLineRenderers() const
    {
        return m_drawLineRenderers;
    }

    std::shared_ptr<MaConfigMo> maConfig;
    std::shared_ptr<BollConfigMo> bollConfig;
    double maxHigh = 0;
    double minLow = 0;
    int maxHighIndex = 0;
    int minLowIndex = 0;
    QSizeF bodySize;

private:
    std::unique_ptr<BaseBodyRenderer> m_body;
    std::unique_ptr<IndicatorHeaderRenderer> m_header;
    std::vector<std::unique_ptr<BaseDrawLineRenderer>> m_drawLineRenderers;
};

} // namespace candlegraph
