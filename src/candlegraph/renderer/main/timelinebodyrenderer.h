#pragma once

#include "candlegraph/renderer/main/candlebodyrenderer.h"

namespace candlegraph {

// The closes of the visible bars as one line over a soft fill, with the extreme markers.
class TimelineBodyRender : public BaseBodyRenderer {
public:
    using BaseBodyRenderer::BaseBodyRenderer;
    void onDrawStaticBegin(QPainter& p, QSizeF bodySize) override;
    void onDrawDynamic(QPainter& p, QSizeF bodySize) override;
    void drawTimeline(QPainter& p, QSizeF bodySize);
};

// Today's trading day on a fixed scale: the close line with its fill and the average line,
// a grid of thirds with the session times, the quote in the header and price labels
// symmetric about the previous close.
class TodayTimeLineBodyRenderer : public BaseBodyRenderer {
public:
    using BaseBodyRenderer::BaseBodyRenderer;
    // The range about the previous close (its own, apart from the range pass).
    void computeRange();
    void onDrawStaticBegin(QPainter& p, QSizeF bodySize) override;
    void onDrawDynamic(QPainter& p, QSizeF bodySize) override;
    void drawTimeline(QPainter& p, QSizeF bodySize);
    void drawTodayYPrice(QPainter& p, QSizeF bodySize);
    // The header's two spans "均价: …" and "最新: …", or none without a bar average.
    [[nodiscard]] TextSpans headerSpans() const;
    // One row of price labels: the price text and colour, and the percentage text (empty
    // without a previous close).
    struct PriceLabel {
        QString price;
        QColor priceColor;
        QString percent;
    };
    [[nodiscard]] PriceLabel priceLabel(int level, double bodyHeight) const;

    // The value at `decimals`, "+" in front of 0 and above; NaN gets no sign.
    [[nodiscard]] static QString formatWithSign(double value, int decimals);
};

} // namespace candlegraph
