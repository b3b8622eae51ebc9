#pragma once

#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/renderer/main/basemainchartrenderer.h"

#include <vector>

namespace candlegraph {

// What every body form shares: the older-page request when the bars do not fill the pane,
// the load-more label beside the oldest bar, and the extreme markers.
class BaseBodyRenderer : public BaseMainChartRenderer {
public:
    using BaseMainChartRenderer::BaseMainChartRenderer;

    virtual void onDrawStaticBegin(QPainter& p, QSizeF bodySize);
    virtual void onDrawDynamic(QPainter& p, QSizeF bodySize);
    void drawLoadMoreStatus(QPainter& p, QSizeF bodySize, double x);
    void drawExtremeSingle(QPainter& p, QSizeF bodySize, int screenIndex, double value, double yOffset);
    void drawExtreme(QPainter& p, QSizeF bodySize);
    // Where the high and low labels will stand, in the pane's unscrolled frame, when the
    // bars are drawn shifted by dx: what the watermark keeps clear of.
    [[nodiscard]] std::vector<QRectF> extremeLabelRects(QSizeF bodySize, double dx) const;

private:
    struct ExtremeLabel {
        ExtremeMarkerGeometry geometry;
        QString text;
        TextStyle style;
        double textWidth = 0;
    };
    [[nodiscard]] ExtremeLabel extremeLabel(QSizeF bodySize, int screenIndex, double value, double yOffset,
                                            double translateX) const;
};

// Candles and wicks, the extreme markers and the resistance and support lines.
class CandleBodyRenderer : public BaseBodyRenderer {
public:
    using BaseBodyRenderer::BaseBodyRenderer;

    void onDrawStaticBegin(QPainter& p, QSizeF bodySize) override;
    void onDrawDynamic(QPainter& p, QSizeF bodySize) override;
    // The candles of the window as drawn; the oldest bar's body left edge when it is visible.
    [[nodiscard]] CandleRenderData candleRenderData(QSizeF bodySize, std::optional<double>* oldestLeft = nullptr) const;
    void drawCandle(QPainter& p, QSizeF bodySize);
    void drawRS(QPainter& p, QSizeF bodySize);
};

} // namespace candlegraph
