#pragma once

#include "candlegraph/renderer/main/basemainchartrenderer.h"

#include <memory>
#include <vector>

namespace candlegraph {

// One legend of the header row: its text spans, and the name the settings callback gets.
class BaseHeaderRenderer : public BaseMainChartRenderer {
public:
    static constexpr double kHeight = 20;

    BaseHeaderRenderer(KLineChartController* controller, DataHolder& dataHolder, QString callbackName)
        : BaseMainChartRenderer(controller, dataHolder), callbackName(std::move(callbackName))
    {
    }
    [[nodiscard]] virtual TextSpans spans() const = 0;
    // The legend's size; paints (text, settings icon and its tap area) only with isDraw.
    QSizeF onComputeAndDraw(QPainter& p, QSizeF size, bool isDraw);
    QSizeF onDrawReturnSize(QPainter& p, QSizeF size) { return onComputeAndDraw(p, size, true); }

    const QString callbackName;

protected:
    [[nodiscard]] TextSpan span(const QString& text, std::optional<quint32> color = std::nullopt) const;
    // The bar whose values the MA and BOLL legends show.
    [[nodiscard]] const CandleMo* shownCandle() const;
    [[nodiscard]] QString price(double v) const;
};

// The legend row of the main pane: the row/column toggle, the tutorial tag and one legend per
// selected main indicator and AI drawing, in a fixed order.
class IndicatorHeaderRenderer : public BaseMainChartRenderer {
public:
    static constexpr double kGap = 8;

    IndicatorHeaderRenderer(KLineChartController* controller, DataHolder& dataHolder);
    ~IndicatorHeaderRenderer() override;

    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData() override;
    void onDrawStaticEnd(QPainter& p, QSizeF size);
    void drawBody(QPainter& p, QSizeF childSize);

    [[nodiscard]] const std::vector<std::unique_ptr<BaseHeaderRenderer>>& children() const { return m_children; }
    // Where each legend went in the last drawBody, in legend-frame coordinates.
    [[nodiscard]] const std::vector<QPointF>& childOrigins() const { return m_origins; }

    // 10.0 -> "10", 10.26 -> "10.3", 7.5 -> "7.5".
    [[nodiscard]] static QString formatThreshold(double x);

private:
    std::vector<std::unique_ptr<BaseHeaderRenderer>> m_children;
    std::vector<QPointF> m_origins;
    QSizeF m_childSize;
};

} // namespace candlegraph
