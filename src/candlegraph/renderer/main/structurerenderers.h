#pragma once

#include "candlegraph/renderer/main/overlayrenderers.h"

namespace candlegraph {

struct SmcConfigMo;

// Shared by the structure overlays: where a listed bar sits in the newest-first list.
class StructureIndRenderer : public BaseIndRenderer {
public:
    using BaseIndRenderer::BaseIndRenderer;

protected:
    // -1 when the time is not among the loaded bars.
    [[nodiscard]] int indexOfTime(qint64 time) const;
    [[nodiscard]] bool visible(int i) const;
    // A block from its bar to far past the right edge; the pane clips it.
    void fillBlock(QPainter& p, int i, double top, double bottom, quint32 color) const;
};

// The adaptive supertrend under the candles: order blocks, the line of each series with its
// band down (or up) to the bodies, and bullets where a gap agrees with both series.
class AstIndRenderer final : public StructureIndRenderer {
public:
    using StructureIndRenderer::StructureIndRenderer;
    void onDrawDynamicBottom(QPainter& p, QSizeF size);

    void renderOrderBlock(QPainter& p);
    void renderMain(QPainter& p, bool lp);
    void renderFairValueGapSingle(QPainter& p, int i);
    void renderBullet(QPainter& p, int i, bool buy);

private:
    void closeRun(QPainter& p, QPainterPath& path, int first, int count, bool lp, bool top);
};

// Smart money under the candles: order blocks, structure breaks with their labels, fair
// value gaps and equal highs and lows.
class SmcIndRenderer final : public StructureIndRenderer {
public:
    SmcIndRenderer(KLineChartController* controller, DataHolder& dataHolder);
    void onDrawDynamicBottom(QPainter& p, QSizeF size);

    void renderOrderBlock(QPainter& p);
    void renderStructureBreak(QPainter& p);
    void renderFairValueGapSingle(QPainter& p, int i);
    void renderEqualSingle(QPainter& p, int i);

    std::shared_ptr<SmcConfigMo> config;
};

} // namespace candlegraph
