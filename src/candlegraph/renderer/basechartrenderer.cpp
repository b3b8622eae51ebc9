/*
 * Gives a pane its window of candles, converts between values and heights, and draws the
 * crosshair's horizontal line with its value label. Window and pane top come from the data holder
 * in onInit, the candles in onComputeData. The crosshair step also needs globalBottom, bodyHeight
 * and the value range set before it runs.
 */
#include "candlegraph/renderer/basechartrenderer.h"

#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/util/viewutil.h"

#include <QPainter>

#include <algorithm>

namespace candlegraph {

// Must run inside the pane's translation, since translateY becomes its top. endIndex is exclusive:
// start 40 and count 60 give 100.
void BaseChartRenderer::onInit(QSizeF parent, QSizeF paneSize)
{
    parentSize = parent;
    size = paneSize;
    startIndex = dataHolder.klineStartIndex;
    drawCount = dataHolder.klineDrawCount();
    endIndex = startIndex + drawCount;
    paneTop = dataHolder.translateY;
    globalTop = paneTop;
}

void BaseChartRenderer::onComputeData(QSizeF) { candleList = &dataHolder.candles; }

const CandleList& BaseChartRenderer::candles() const
{
    // Stands in until onComputeData has set the list; being static, it outlives the returned
    // reference.
    static const CandleList empty;
    return candleList ? *candleList : empty;
}

double BaseChartRenderer::valueToDy(double value, double height) const
{
    return candlegraph::valueToDy(value, getHighest(), getLowest(), height);
}

double BaseChartRenderer::dyToValue(double dy, double height) const
{
    return candlegraph::dyToValue(dy, getHighest(), getLowest(), height);
}

QString BaseChartRenderer::formatVerticalScaleValue(double value) const
{
    return QString::number(value, 'f', std::max(0, dataHolder.precision));
}

void BaseChartRenderer::onDrawCrossHorizontal(QPainter& p)
{
    // A long press wins over hovering; a hover offset negative in both coordinates means no
    // pointer.
    const QPointF* point = dataHolder.isLongPressIng() ? &dataHolder.longPressOffset
                         : (dataHolder.hoverOffset.x() >= 0 || dataHolder.hoverOffset.y() >= 0) ? &dataHolder.hoverOffset
                                                                                                 : nullptr;
    if (!point)
        return;
    // A pointer up to 10 outside snaps to the edge: for a pane from 100 to 300, 92 gives 100 and
    // 85 none.
    const std::optional<double> v = crossHorizontalY(point->y(), globalTop, globalBottom);
    if (!v)
        return;
    // At 50 down a body of 200 that runs from 110 to 100, the value is 107.5. The bounds are
    // ordered first because std::clamp needs low <= high.
    const double value = std::clamp(dyToValue(*v - globalTop, bodyHeight), std::min(getLowest(), getHighest()),
                                    std::max(getLowest(), getHighest()));
    const double cross = isMainPane() ? value : 0.0;
    if (!dataHolder.crossValue || *dataHolder.crossValue != cross)
        dataHolder.crossValue = cross;

    const TextStyle& ts = styleHolder.verticalScaleTextStyle;
    // Measured on the highest value, not the pointed one, so the label's width holds while the
    // pointer moves.
    const double w = ViewUtil::measureTextWidth(formatVerticalScaleValue(getHighest()), ts)
                   + 2 * styleHolder.scaleTextPadding;
    // Back to drawing coordinates: 150 in the chart view under a translateY of 100 is drawn at 50.
    const double y = *v - dataHolder.translateY;
    DashedLineRenderData line;
    line.lines.emplace_back(0, y, parentSize.width() - w, y);
    line.paint = styleHolder.crossLinePaint();
    line.pattern = {.dash = 5, .gap = 5};
    CrosshairLineDrawer lineDrawer;
    lineDrawer.setData(line);
    lineDrawer.draw(p, scope(parentSize));

    // Only the label is held back, not the line: in a height of 200, y 198 centres it at 190.
    const double cy = std::clamp(y, 0.0, std::max(0.0, parentSize.height() - 10));
    AxisLabelRenderData label;
    label.items.push_back({QRectF(QPointF(parentSize.width() - w, cy - 10), QPointF(parentSize.width(), cy + 10)), 1,
                           styleHolder.crossColor,
                           {TextSpan{formatVerticalScaleValue(value), ts.withColor(Qt::white)}}, Anchor::centerRight,
                           QPointF(parentSize.width() - styleHolder.scaleTextPadding, cy)});
    AxisLabelDrawer labelDrawer;
    labelDrawer.setData(label);
    labelDrawer.draw(p, scope(parentSize));
}

} // namespace candlegraph

namespace candlegraph {

void BaseChartRenderer::strokeCurve(QPainter& p, const QPainterPath& path, quint32 color, double width) const
{
    PaintStyle paint = styleHolder.curveLinePaint();
    paint.color = QColor::fromRgba(color);
    paint.strokeWidth = width;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    p.setPen(paint.pen());
    // A brush left on the painter would otherwise fill the area under the open path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

} // namespace candlegraph
