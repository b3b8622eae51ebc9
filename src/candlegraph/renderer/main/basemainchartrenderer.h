#pragma once

#include "candlegraph/renderer/baserenderer.h"

#include <optional>
#include <utility>
#include <vector>

namespace candlegraph {

// The base of everything drawn inside the main pane: its window, candles and value range,
// index and value conversions, and the main pane's scales (grid, price labels, newest-price
// line with its countdown, time axis). It lives for one frame.
class BaseMainChartRenderer : public BaseRenderer {
public:
    using BaseRenderer::BaseRenderer;

    virtual void onInit(QSizeF parentSize, QSizeF size);
    virtual void onComputeData();

    [[nodiscard]] virtual double getHighest() const { return highest; }
    [[nodiscard]] virtual double getLowest() const { return lowest; }
    [[nodiscard]] double valueToDy(double value, double height) const;
    [[nodiscard]] double dyToValue(double dy, double height) const;
    [[nodiscard]] double indexToLocX(int index) const;
    [[nodiscard]] double screenIndexToLocX(int screenIndex) const;

    void drawYLine(QPainter& p, QSizeF bodySize);
    void drawYPrice(QPainter& p, QSizeF bodySize);
    void drawNewestPriceLine(QPainter& p, QSizeF bodySize);
    // The rows the newest price's tag (and its countdown) covers, when it is drawn.
    [[nodiscard]] std::optional<std::pair<double, double>> newestPriceTagSpan(QSizeF bodySize) const;
    void drawTimeAndLine(QPainter& p, QSizeF paneSize);

    [[nodiscard]] QString formatHorizontalScaleTime(qint64 epochSeconds) const;
    [[nodiscard]] QString formatVerticalScaleValue(double value) const;

    QSizeF size;
    int startIndex = 0;
    int endIndex = 0;
    const CandleList* candleList = nullptr;
    double highest = 0;
    double lowest = 0;
    std::vector<CandlePointMo> candlePoints;

protected:
    [[nodiscard]] const CandleList& candles() const;
};

} // namespace candlegraph
