/*
 * Draws the lines placed on the main pane and makes finished ones tappable. makeDrawLineRenderer
 * picks the renderer, onDraw sets up the drawing area, and onDrawBody places the anchors and
 * paints by status: 0 sets the begin anchor, 1 the end anchor, 2 is editing and 3 is finished.
 * Placed anchors are written back into the shared DrawLineMo, and the drawing and tap outlines
 * read them from there. The begin anchor must be placed before the end one, which may copy it.
 * onInit and onComputeData must have run, since the anchors need the candle list and price range.
 */
#include "candlegraph/renderer/main/drawlinerenderers.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/main/mainchartrenderer.h"
#include "candlegraph/util/viewutil.h"
#include "formulakit/value.h"

#include <QPainter>

#include <cmath>

namespace candlegraph {
namespace {

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Fills through the label drawer: a box without text.
void fillBox(QPainter& p, const QRectF& box, const QColor& fill, double radius = 0)
{
    if (fill.alpha() == 0)
        return; // the clear level-0 band would only cost a blend over its area
    AxisLabelRenderData data;
    // Callers pass corners in whatever order the anchors lie, so the box is normalized to keep its
    // width and height from being negative.
    data.items.push_back({box.normalized(), radius, fill, {}, Anchor::center, {}});
    AxisLabelDrawer d;
    d.setData(data);
    d.draw(p, {});
}

// Narrows the current clip and does not undo it, so callers wrap it in save and restore.
void clipTo(QPainter& p, QSizeF area) { p.setClipRect(QRectF(QPointF(0, 0), area), Qt::IntersectClip); }

} // namespace

// drawLevels indexes this table by the enum's value, so the rows must stay in enum order. A row's
// bandFill colours the band between the previous level and its own, which is why the first row's
// fill is clear.
const std::array<FibonacciLevel, 10>& fibonacciLevels()
{
    static const std::array<FibonacciLevel, 10> levels = {{
        {LevelEnum::l0, 0, 0x00000000u, 0xFF888888u},
        {LevelEnum::l0236, 0.236, 0x1FFE5E57u, 0xFFFE5E57u},
        {LevelEnum::l0382, 0.382, 0x1F21AF92u, 0xFF21AF92u},
        {LevelEnum::l05, 0.5, 0x1F7443F2u, 0xFF7443F2u},
        {LevelEnum::l0618, 0.618, 0x1FFE5E57u, 0xFFFE5E57u},
        {LevelEnum::l0786, 0.786, 0x1F5A82E6u, 0xFF5A82E6u},
        {LevelEnum::l1, 1, 0x1F888888u, 0xFF888888u},
        {LevelEnum::l1618, 1.618, 0x1FFE5E57u, 0xFFFE5E57u},
        {LevelEnum::l2618, 2.618, 0x1F21AF92u, 0xFF21AF92u},
        {LevelEnum::l3618, 3.618, 0x1F7443F2u, 0xFF7443F2u},
    }};
    return levels;
}

// The names are looked up by the enum's value, so a new level needs its name at the same position
// here.
QString toString(LevelEnum value)
{
    static const char* names[] = {"l0", "l0236", "l0382", "l05", "l0618", "l0786", "l1", "l1618", "l2618", "l3618"};
    return QStringLiteral("_LevelEnum.") + QLatin1String(names[int(value)]);
}

BaseDrawLineRenderer::BaseDrawLineRenderer(KLineChartController* c, DataHolder& h, std::shared_ptr<DrawLineMo> line,
                                           const MainChartRenderer* main)
    : BaseMainChartRenderer(c, h), m_line(std::move(line)), m_main(main)
{
}

// Built anew from the holder on each call, so it follows the current scroll and zoom. It points at
// the candle list without copying it, and before onInit that list is the empty one.
DrawLineAxis BaseDrawLineRenderer::axis() const
{
    DrawLineAxis a;
    a.candles = &candles();
    a.chartWidth = dataHolder.chartWidth;
    a.scrollRemainder = dataHolder.scrollRemainder;
    a.startIndex = dataHolder.startIndex;
    a.candleRange = dataHolder.candleRange();
    a.visibleCount = dataHolder.visibleCount;
    a.period = dataHolder.period;
    return a;
}

void BaseDrawLineRenderer::onDraw(QPainter& p, QSizeF size)
{
    if (!m_line || m_line->isHidden)
        return;
    // A new line under the mouse has no anchor until the first click places one.
    const DrawLineMo& l = *m_line;
    if (l.status == 0 && !l.beginPoint && !l.beginTime && dataHolder.lastPointerKind == PointerKind::mouse)
        return;
    const double header = styleHolder.mainChartHeaderHeight;
    // Inside this translation y 0 is the lower edge of the header band, and negative y reaches up
    // into the header. The area leaves out the time strip, which begins at y = area.height().
    canvasTranslate(p, 0, header, [&] {
        const QSizeF area(size.width(), size.height() - header - MainChartRenderer::kTimeStripHeight);
        // The outlines of horizontal and vertical lines read size, so it must hold the drawing
        // area here, not the full pane.
        this->size = area;
        canvasSave(p);
        onDrawBody(p, area);
        // Only a finished line takes taps. The outline is asked for after onDrawBody, because that
        // call sets this frame's draw points.
        if (m_line->status == 3) {
            const auto outline = onCreateClickAreaPath();
            if (outline && !isAllPointsOutsideVerticalBounds(*outline, area, header))
                addClickArea(*outline);
        }
        canvasRestore(p);
    });
}

// Tells whether an outline lies wholly above the header or wholly below the area. With header 40
// and height 400, points at -50 and -45 are outside, but points at -50 and 450 are not, since the
// line between them crosses the area.
bool BaseDrawLineRenderer::isAllPointsOutsideVerticalBounds(const ClickOutline& points, QSizeF area, double header)
{
    bool above = true, below = true;
    for (const QPointF& pt : points) {
        above = above && pt.y() < -header;
        below = below && pt.y() > area.height();
    }
    return above || below;
}

void BaseDrawLineRenderer::addClickArea(const ClickOutline& pts)
{
    // The tap comes after this one-frame renderer is gone, so the callback captures no this. The
    // weak pointer keeps the callback from holding a removed line alive, and a tap on such a line
    // does nothing. The holder and the controller are raw pointers and must outlive the callback.
    std::weak_ptr<DrawLineMo> weak = m_line;
    DataHolder* holder = &dataHolder;
    KLineChartController* chart = controller;
    addOnClickCallbackFromOffset(
        [weak, holder, chart](const PathRectMo&, const TapEvent&) {
            const auto line = weak.lock();
            if (!line)
                return;
            // Puts the line back into editing: with status 2 the anchors get their highlights and
            // scale labels again, and the line no longer registers a tap area.
            line->isEdit = true;
            line->status = 2;
            holder->isDrawMode = true;
            holder->isShowDrawBoard = true;
            if (chart)
                chart->rebuild();
        },
        pts[0], pts[1], pts[2], pts[3]);
}

void BaseDrawLineRenderer::initBeginPoint(QSizeF area)
{
    DrawLineMo& l = *m_line;
    const DrawAnchor a = initPoint(axis(), {area.height(), highest, lowest, dataHolder.isDrawMode, l.status == 3},
                                   l.beginPoint, l.beginYValue, l.beginTime);
    // Writing the result back fixes the anchor to a bar: while beginTime stays set, the next frame
    // finds the index from the time, not from the pointer, so the line moves with its bar when the
    // chart scrolls. beginTouchPoint is the same spot with the holder's translation added.
    l.beginPoint = a.point;
    l.beginDrawPoint = a.drawPoint;
    l.beginYValue = a.yValue;
    l.beginTime = a.virtualTime;
    l.beginTouchPoint = a.drawPoint + QPointF(dataHolder.translateX, dataHolder.translateY);
}

void BaseDrawLineRenderer::initEndPoint(QSizeF area)
{
    DrawLineMo& l = *m_line;
    // Until the end anchor has a time or a point it sits on the begin anchor, so initBeginPoint
    // must have run this frame. The two then coincide, and neither Fibonacci levels nor a tap
    // outline are made.
    if (!l.endTime && !l.endPoint) {
        l.endPoint = l.beginPoint;
        l.endDrawPoint = l.beginDrawPoint;
        l.endYValue = l.beginYValue;
        l.endTime = l.beginTime;
    } else {
        const DrawAnchor a = initPoint(axis(), {area.height(), highest, lowest, dataHolder.isDrawMode, l.status == 3},
                                       l.endPoint, l.endYValue, l.endTime);
        l.endPoint = a.point;
        l.endDrawPoint = a.drawPoint;
        l.endYValue = a.yValue;
        l.endTime = a.virtualTime;
    }
    if (l.endDrawPoint)
        l.endTouchPoint = *l.endDrawPoint + QPointF(dataHolder.translateX, dataHolder.translateY);
}

PaintStyle BaseDrawLineRenderer::drawLinePaint() const
{
    PaintStyle s = PaintStyle::stroke(lineColor(), 1.0);
    s.antiAlias = true;
    return s;
}

// The inverse of the price to y step in initPoint: with highest 50, lowest 40 and height 400, y
// 100 gives 47.5.
double BaseDrawLineRenderer::priceAt(double y, double h) const { return highest - (highest - lowest) / h * y; }

// Without a main renderer the text falls back to this class's own formatting.
QString BaseDrawLineRenderer::priceText(double value) const
{
    return m_main ? m_main->formatVerticalScaleValue(value) : formatVerticalScaleValue(value);
}

// Measured from the highest price, not from the label's own text, so the labels and the shaded
// band of a frame share one width.
double BaseDrawLineRenderer::priceLabelWidth() const
{
    return ViewUtil::measureTextWidth(priceText(highest), styleHolder.verticalScaleTextStyle)
         + 2 * styleHolder.scaleTextPadding;
}

void BaseDrawLineRenderer::strokeLine(QPainter& p, QPointF from, QPointF to, bool dotted)
{
    // The shared paint is 1 wide for the guides; the line itself takes its own size. step is the
    // dash length and span the gap, and callers ask for dots only when step is not 0.
    PaintStyle paint = drawLinePaint();
    paint.strokeWidth = m_line->size;
    if (dotted) {
        DashedLineRenderData data;
        data.lines.emplace_back(from, to);
        data.paint = paint;
        data.pattern = {.dash = m_line->step, .gap = m_line->span};
        CrosshairLineDrawer d;
        d.setData(data);
        d.draw(p, {});
    } else {
        LineRenderData data;
        data.lines.emplace_back(from, to);
        data.paint = paint;
        GridDrawer d;
        d.setData(data);
        d.draw(p, {});
    }
}

void BaseDrawLineRenderer::drawPoint(QPainter& p, QSizeF area, QPointF at, bool highlighted)
{
    p.save();
    clipTo(p, area);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // The halo goes first at 30 percent opacity, so the solid dot stays on top of it.
    if (highlighted) {
        const double r = styleHolder.drawPointStrokeDiameter / 2;
        p.setBrush(withOpacity(lineColor(), 0.3));
        p.drawEllipse(at, r, r);
    }
    const double d = styleHolder.drawPointDiameter;
    p.setBrush(lineColor());
    p.drawEllipse(QRectF(at - QPointF(d / 2, d / 2), QSizeF(d, d)));
    p.restore();
}

void BaseDrawLineRenderer::drawBeginPoint(QPainter& p, QSizeF area)
{
    const DrawLineMo& l = *m_line;
    if (!l.beginDrawPoint || l.status == 3)
        return;
    drawPoint(p, area, *l.beginDrawPoint, l.status == 2);
    // Labels show while this anchor is placed or edited, but the dashed guides only at status 0.
    // At status 1 the begin anchor is a plain dot, and drawEndPoint shows the labels and guides
    // for the end anchor instead.
    if (l.status == 0 || l.status == 2) {
        drawVerticalScale(p, area, *l.beginDrawPoint, l.status == 0);
        drawHorizontalScale(p, area, *l.beginDrawPoint, l.beginTime.value_or(0), l.status == 0);
    }
}

void BaseDrawLineRenderer::drawEndPoint(QPainter& p, QSizeF area)
{
    const DrawLineMo& l = *m_line;
    if (!l.endDrawPoint || l.status == 3)
        return;
    drawPoint(p, area, *l.endDrawPoint, l.status == 1 || l.status == 2);
    if (l.status == 1 || l.status == 2) {
        drawVerticalScale(p, area, *l.endDrawPoint, l.status == 1);
        drawHorizontalScale(p, area, *l.endDrawPoint, l.endTime.value_or(0), l.status == 1);
    }
}

void BaseDrawLineRenderer::drawHorizontalScale(QPainter& p, QSizeF area, QPointF at, qint64 time,
                                               bool isDrawAuxiliaryLine)
{
    const double h = area.height();
    const double x = at.x();
    if (isDrawAuxiliaryLine) {
        DashedLineRenderData guide;
        // Starts above the area so the guide also crosses the header band. This method sets no
        // clip to the area, because the label lies below it in the time strip and would be cut
        // away.
        guide.lines.emplace_back(x, -styleHolder.mainChartHeaderHeight, x, h);
        guide.paint = drawLinePaint();
        guide.pattern = {.dash = 5, .gap = 5};
        CrosshairLineDrawer d;
        d.setData(guide);
        d.draw(p, {});
    }
    const QString text = m_main ? m_main->formatHorizontalScaleTime(time) : formatHorizontalScaleTime(time);
    const TextStyle white = styleHolder.horizontalScaleTextStyle.withColor(Qt::white);
    // Leaves 5 on either side of the text: a 70 wide text gives a box of 80 centred on x.
    const double w = ViewUtil::measureTextWidth(text, white) + 10;
    AxisLabelRenderData label;
    label.items.push_back({QRectF(x - w / 2, h, w, MainChartRenderer::kTimeStripHeight), 1, lineColor(),
                           {TextSpan{text, white}}, Anchor::center, QPointF(x, h + 12)});
    AxisLabelDrawer d;
    d.setData(label);
    d.draw(p, {});
    fillBox(p, QRectF(x - 0.5, h, 1, 3), Qt::white);
}

void BaseDrawLineRenderer::drawVerticalScale(QPainter& p, QSizeF area, QPointF at, bool isDrawAuxiliaryLine)
{
    const double W = area.width();
    const double y = at.y();
    p.save();
    // Near the top or bottom edge the 20 high label would spill into the header or the time strip
    // without this clip.
    clipTo(p, area);
    if (isDrawAuxiliaryLine) {
        DashedLineRenderData guide;
        guide.lines.emplace_back(0, y, W, y);
        guide.paint = drawLinePaint();
        guide.pattern = {.dash = 5, .gap = 5};
        CrosshairLineDrawer d;
        d.setData(guide);
        d.draw(p, {});
    }
    const double w = priceLabelWidth();
    TextStyle white = styleHolder.verticalScaleTextStyle.withColor(Qt::white);
    white.height = 1.0;
    AxisLabelRenderData label;
    // The price shown is worked out from y, not read from the stored value, so it matches the
    // height at which the label stands.
    label.items.push_back({QRectF(QPointF(W - w, y - 10), QPointF(W, y + 10)), 1, lineColor(),
                           {TextSpan{priceText(priceAt(y, area.height())), white}}, Anchor::centerRight,
                           QPointF(W - styleHolder.scaleTextPadding, y)});
    AxisLabelDrawer d;
    d.setData(label);
    d.draw(p, {});
    fillBox(p, QRectF(W - w, y - 0.5, 3, 1), Qt::white);
    p.restore();
}

void BaseDrawLineRenderer::drawBeginToEndArea(QPainter& p, QSizeF area)
{
    const DrawLineMo& l = *m_line;
    if (!l.beginDrawPoint || !l.endDrawPoint)
        return;
    const QColor fill = withOpacity(styleHolder.accentColor, 0.3);
    const double W = area.width();
    const double h = area.height();
    p.save();
    clipTo(p, area);
    // The price band lies inside the area and needs the clip. The time band is filled only after
    // the restore, because it lies below the area and the clip would remove it.
    fillBox(p, QRectF(QPointF(W - priceLabelWidth(), l.beginDrawPoint->y()), QPointF(W, l.endDrawPoint->y())), fill);
    p.restore();
    fillBox(p, QRectF(QPointF(l.beginDrawPoint->x(), h), QPointF(l.endDrawPoint->x(), h + MainChartRenderer::kTimeStripHeight)),
            fill);
}

void BaseDrawLineRenderer::drawBeginToEndLine(QPainter& p, QSizeF area, bool dotted)
{
    const DrawLineMo& l = *m_line;
    if (!l.beginDrawPoint || !l.endDrawPoint)
        return;
    p.save();
    clipTo(p, area);
    strokeLine(p, *l.beginDrawPoint, *l.endDrawPoint, dotted);
    p.restore();
}

void DrawTrendLineRenderer::onDrawBody(QPainter& p, QSizeF area)
{
    const int status = m_line->status;
    // Status 0 has no end anchor yet, so only the begin point is drawn. Later the order is
    // shading, line, then dots, which keeps the dots on top.
    initBeginPoint(area);
    if (status == 0) {
        drawBeginPoint(p, area);
        return;
    }
    initEndPoint(area);
    if (status == 2)
        drawBeginToEndArea(p, area);
    drawBeginToEndLine(p, area, m_line->step != 0);
    drawBeginPoint(p, area);
    drawEndPoint(p, area);
}

std::optional<ClickOutline> DrawTrendLineRenderer::onCreateClickAreaPath() const
{
    const DrawLineMo& l = *m_line;
    if (!l.beginDrawPoint || !l.endDrawPoint)
        return std::nullopt;
    const QPointF b = *l.beginDrawPoint, e = *l.endDrawPoint;
    const double length = std::hypot(e.x() - b.x(), e.y() - b.y());
    // Coincident anchors give the band no direction: nothing to tap rather than NaN corners.
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    // u is the unit direction and n the perpendicular scaled to the band's half width. From (0, 0)
    // to (30, 40) the length is 50 and u is (0.6, 0.8); with r 10, n is (-8, 6), so the band is 20
    // wide. The corners go round the band in order.
    const QPointF u = (e - b) / length;
    const double r = styleHolder.drawPointStrokeDiameter / 2;
    const QPointF n = QPointF(-u.y(), u.x()) * r;
    return ClickOutline{b - n, e - n, e + n, b + n};
}

void DrawHorizontalLineRenderer::onDrawBody(QPainter& p, QSizeF area)
{
    const int status = m_line->status;
    initBeginPoint(area);
    // One anchor is enough for this line, so initEndPoint is not called, and statuses other than 2
    // and 3 show just the anchor.
    if (status != 2 && status != 3) {
        drawBeginPoint(p, area);
        return;
    }
    // initBeginPoint has just set beginDrawPoint, so the optional holds a value here.
    const QPointF b = *m_line->beginDrawPoint;
    p.save();
    clipTo(p, area);
    // Only the anchor's y matters: the line spans the full width, and the anchor's x just places
    // the dot shown while editing.
    strokeLine(p, QPointF(0, b.y()), QPointF(area.width(), b.y()), m_line->step != 0);
    p.restore();
    if (status == 2)
        drawPoint(p, area, b, true);
    drawVerticalScale(p, area, b);
}

std::optional<ClickOutline> DrawHorizontalLineRenderer::onCreateClickAreaPath() const
{
    if (!m_line->beginDrawPoint)
        return std::nullopt;
    // The band reaches r above and below the line: y 120 with r 8 gives 112 to 128. The width
    // comes from size, which onDraw sets beforehand.
    const double y = m_line->beginDrawPoint->y();
    const double r = styleHolder.drawPointStrokeRadius;
    const double W = size.width();
    return ClickOutline{QPointF(0, y - r), QPointF(W, y - r), QPointF(W, y + r), QPointF(0, y + r)};
}

void DrawVerticalLineRenderer::onDrawBody(QPainter& p, QSizeF area)
{
    const int status = m_line->status;
    initBeginPoint(area);
    if (status != 2 && status != 3) {
        drawBeginPoint(p, area);
        return;
    }
    const QPointF b = *m_line->beginDrawPoint;
    // Left unclipped, since it runs up through the header band, where a clip to the area would cut
    // it.
    strokeLine(p, QPointF(b.x(), -styleHolder.mainChartHeaderHeight), QPointF(b.x(), area.height()),
               m_line->step != 0);
    if (status == 2)
        drawPoint(p, area, b, true);
    drawHorizontalScale(p, area, b, m_line->beginTime.value_or(0));
}

std::optional<ClickOutline> DrawVerticalLineRenderer::onCreateClickAreaPath() const
{
    if (!m_line->beginDrawPoint)
        return std::nullopt;
    const double x = m_line->beginDrawPoint->x();
    const double r = styleHolder.drawPointStrokeRadius;
    const double h = size.height();
    // The tap band starts at y 0, so the part of the line inside the header takes no taps. x 200
    // with r 8 gives 192 to 208.
    return ClickOutline{QPointF(x - r, 0), QPointF(x + r, 0), QPointF(x + r, h), QPointF(x - r, h)};
}

DrawFibonacciLineRenderer::DrawFibonacciLineRenderer(KLineChartController* c, DataHolder& h,
                                                     std::shared_ptr<DrawLineMo> line, const MainChartRenderer* main,
                                                     std::vector<LevelEnum> levels)
    : DrawTrendLineRenderer(c, h, std::move(line), main), m_levels(std::move(levels))
{
}

QString DrawFibonacciLineRenderer::levelText(double ratio, const QString& price)
{
    return formulakit::formatReal(ratio) + QLatin1Char('(') + price + QLatin1Char(')');
}

void DrawFibonacciLineRenderer::onDrawBody(QPainter& p, QSizeF area)
{
    const int status = m_line->status;
    initBeginPoint(area);
    if (status == 0) {
        drawBeginPoint(p, area);
        return;
    }
    initEndPoint(area);
    if (status == 2)
        drawBeginToEndArea(p, area);
    // The levels go before the line and the dots, so their filled bands do not cover either.
    drawLevels(p, area);
    drawBeginToEndLine(p, area, m_line->step != 0);
    drawBeginPoint(p, area);
    drawEndPoint(p, area);
}

void DrawFibonacciLineRenderer::drawLevels(QPainter& p, QSizeF area)
{
    const DrawLineMo& l = *m_line;
    // Coincident anchors span no height to divide into levels, so nothing is drawn.
    if (!l.beginDrawPoint || !l.endDrawPoint || *l.beginDrawPoint == *l.endDrawPoint)
        return;
    const QPointF b = *l.beginDrawPoint, e = *l.endDrawPoint;
    p.save();
    clipTo(p, area);
    TextStyle text;
    text.fontSize = 10;
    text.height = 3.0;
    text.fontFamily = QString::fromLatin1(ChartFonts::kScaleFamily);
    // The first band reaches from y 0 to the first level. It stays invisible only because level 0
    // has a clear fill, so a list that starts with another level would show a band from the top of
    // the area.
    double previous = 0;
    LineRenderData lines;
    TextRenderData labels;
    for (LevelEnum level : m_levels) {
        const FibonacciLevel& def = fibonacciLevels()[size_t(level)];
        const double y = levelY(b.y(), e.y(), def.ratio);
        fillBox(p, QRectF(QPointF(b.x(), previous), QPointF(e.x(), y)), QColor::fromRgba(def.bandFill));
        previous = y;
        // Each level has its own colour, so its line is drawn by itself. The labels are collected
        // and drawn after the loop, so no later band covers them.
        LineRenderData one;
        one.lines.emplace_back(b.x(), y, e.x(), y);
        one.paint = PaintStyle::stroke(QColor::fromRgba(def.lineColor), 1.0);
        GridDrawer d;
        d.setData(one);
        d.draw(p, {});
        // The text ends 6 left of the leftmost anchor: with anchors at x 300 and 180 it ends at
        // 174.
        labels.items.push_back({Anchor::bottomRight, QPointF(std::min(b.x(), e.x()) - 6, y),
                                {TextSpan{levelText(def.ratio, priceText(priceAt(y, area.height()))),
                                          text.withColor(QColor::fromRgba(def.lineColor))}}});
    }
    AnchoredTextDrawer d;
    d.setData(labels);
    d.draw(p, {});
    p.restore();
}

std::unique_ptr<BaseDrawLineRenderer> makeDrawLineRenderer(KLineChartController* c, DataHolder& h,
                                                           const std::shared_ptr<DrawLineMo>& line,
                                                           const MainChartRenderer* main)
{
    const CandleList& list = h.candles;
    // Must come before list.back(), which is undefined on an empty list. The empty renderer also
    // stands in for a null line.
    if (list.empty() || !line)
        return std::make_unique<DrawEmptyRenderer>(c, h, line, main);
    const qint64 oldest = list.back()->time;
    // A line with both anchors set is left out as soon as one is older than the oldest bar in the
    // list. With only the begin time set, the branch below checks that one, which also covers
    // lines with a single anchor.
    if (hasTwoAnchors(line->lineEnum) && line->beginTime && line->endTime) {
        if (*line->beginTime < oldest || *line->endTime < oldest)
            return std::make_unique<DrawEmptyRenderer>(c, h, line, main);
    } else if (line->beginTime && *line->beginTime < oldest) {
        return std::make_unique<DrawEmptyRenderer>(c, h, line, main);
    }
    switch (line->lineEnum) {
    case DrawLineEnum::horizontalLine: return std::make_unique<DrawHorizontalLineRenderer>(c, h, line, main);
    case DrawLineEnum::verticalLine: return std::make_unique<DrawVerticalLineRenderer>(c, h, line, main);
    case DrawLineEnum::fibonacciLine: {
        std::vector<LevelEnum> levels;
        // Keeps the table's order, so level 0 comes first, as drawLevels needs for its bands.
        for (const FibonacciLevel& l : fibonacciLevels())
            levels.push_back(l.level);
        return std::make_unique<DrawFibonacciLineRenderer>(c, h, line, main, std::move(levels));
    }
    case DrawLineEnum::trendLine: return std::make_unique<DrawTrendLineRenderer>(c, h, line, main);
    }
    // Reached only by a lineEnum value with no case above, which then draws nothing of its own.
    return std::make_unique<DrawEmptyRenderer>(c, h, line, main);
}

} // namespace candlegraph
