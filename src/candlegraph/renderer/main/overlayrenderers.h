#pragma once

#include "candlegraph/renderer/basechartrenderer.h"

#include <QPainterPath>

#include <memory>

namespace candlegraph {

struct MaConfigMo;
struct BollConfigMo;
class IndicatorConfigItemMo;

// An overlay over the candles of the main body: it maps with the main pane's range and
// window, in the scrolled body frame.
class BaseIndRenderer : public BaseChartRenderer {
public:
    using BaseChartRenderer::BaseChartRenderer;
    // The window and range of the main pane for this frame.
    void setFrame(const BaseChartRenderer& main, QSizeF body);

protected:
    [[nodiscard]] double slotX(int i) const;
    [[nodiscard]] double y(double value) const { return valueToDy(value, size.height()); }
    // The valid values of the window joined in order; a missing bar is bridged.
    [[nodiscard]] QPainterPath seriesPath(double CandleMo::*slot) const;
};

class MaIndRenderer final : public BaseIndRenderer {
public:
    MaIndRenderer(KLineChartController* controller, DataHolder& dataHolder);
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    // One line; its width stays 1.0 whatever the item says.
    void drawMaSingle(QPainter& p, const IndicatorConfigItemMo& item, double CandleMo::*slot);
    std::shared_ptr<MaConfigMo> config;
};

class BollIndRenderer final : public BaseIndRenderer {
public:
    BollIndRenderer(KLineChartController* controller, DataHolder& dataHolder);
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    void drawBollSingle(QPainter& p, const IndicatorConfigItemMo& item, double CandleMo::*slot);
    std::shared_ptr<BollConfigMo> config;
};

// The nine-turns counts above and below the bars.
class NineIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
};

// Engulfing (arrows) and pin-bar (triangles) marks: one above the bar, one below it.
class EpiIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    // Three strokes from the tip; direction 0 points down, 1 up.
    static void renderArrow(QPainter& p, QPointF tip, const QColor& color, int direction);
};

class PinBarIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    static void renderTriangle(QPainter& p, QPointF tip, const QColor& color, int direction);
};

// Inside-bar lines from the bar towards the newer bars.
class PglIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
};

// The false-breakout radar marks over and under the bars, older bars first.
class FbrIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    // Under the candles: the order-block boxes from their first bar to past the right edge.
    void onDrawDynamicBottom(QPainter& p, QSizeF size);
};

// The delta marks: a tall stem with a badge above a top or below a bottom, sized by the zoom.
class DeltaIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawDynamicBottom(QPainter& p, QSizeF size);
    struct Mark {
        QRectF background;
        QPointF dot;
        QRectF foreground;
    };
    // Where the mark of bar i goes (`top` for a "TOP" alert).
    [[nodiscard]] Mark markAt(int i, bool top) const;
};

// The volume profile: one bar per price row hanging left from the price labels, the value area
// stronger, its edges dotted and the point of control solid. Drawn in the static step: it
// does not scroll.
class VpIndRenderer final : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;
    void onDrawStaticBegin(QPainter& p, QSizeF size);
    // The profile itself, in the translated frame.
    void drawProfile(QPainter& p, QSizeF size);
};

} // namespace candlegraph
