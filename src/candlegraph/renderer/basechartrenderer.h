#pragma once

#include "candlegraph/renderer/baserenderer.h"

#include <QPainterPath>

namespace candlegraph {

// One pane of the stack: its sizes, visible window, value range and body position, and the
// draw steps the stack runs in a fixed order (init, basic, compute, static begin, dynamic
// inside the scroll, static end; then custom and the crosshair in the overlay pass).
class BaseChartRenderer : public BaseRenderer {
public:
    using BaseRenderer::BaseRenderer;

    virtual void onInit(QSizeF parentSize, QSizeF size);
    virtual void onDrawBasic(QPainter&, QSizeF) {}
    virtual void onComputeData(QSizeF size);
    virtual void onDrawStaticBegin(QPainter&, QSizeF) {}
    virtual void onDrawDynamic(QPainter&, QSizeF) {}
    virtual void onDrawStaticEnd(QPainter&, QSizeF) {}
    virtual void onDrawCustom(QPainter&, QSizeF) {}
    virtual void onDrawCrossHorizontal(QPainter& p);
    virtual void onDrawCrossVertical(QPainter&, QSizeF) {}

    [[nodiscard]] virtual double getHighest() const { return highest; }
    [[nodiscard]] virtual double getLowest() const { return lowest; }
    [[nodiscard]] virtual double valueToDy(double value, double height) const;
    [[nodiscard]] virtual double dyToValue(double dy, double height) const;
    [[nodiscard]] virtual QString formatVerticalScaleValue(double value) const;
    // The main pane writes the crosshair value; the others write 0.
    [[nodiscard]] virtual bool isMainPane() const { return false; }

protected:
    // An indicator curve in the chart's curve style, with the item's colour and width.
    void strokeCurve(QPainter& p, const QPainterPath& path, quint32 color, double width) const;

public:

    QSizeF parentSize;
    QSizeF size;
    int startIndex = 0;
    int drawCount = 0;
    int endIndex = 0;
    const CandleList* candleList = nullptr;
    double highest = 0;
    double lowest = 0;
    double paneTop = 0;
    double globalTop = 0;
    double bodyHeight = 0;
    double globalBottom = 0;

protected:
    [[nodiscard]] const CandleList& candles() const;
};

} // namespace candlegraph
