/*
 * Turns prepared render data into painter calls, one small drawer per kind of shape. The caller
 * hands over the values with setData() and then calls draw(), which leaves the data as it is, so
 * it can be repeated. Positions are taken as given, in the painter's current coordinates, and
 * empty data draws nothing.
 */
#include "candlegraph/renderer/drawers.h"

#include <QPainter>

#include <optional>

namespace candlegraph {

void CandleDrawer::draw(QPainter& p, const RenderScope&) const
{
    p.save();
    // Crisp one-pixel wicks and bodies, as the bars are laid out on whole slots.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Bars come in runs of one tone: the pen is set again only when the colour changes, as
    // each new pen makes the raster engine set up its spans anew.
    std::optional<QColor> penColor;
    for (const auto& c : m_data.items) {
        if (penColor != c.color) {
            QPen pen(c.color);
            pen.setWidthF(1.0);
            p.setPen(pen);
            penColor = c.color;
        }
        // A flat bar would give a rectangle of no height, which fills no pixels, so it gets a line
        // across its width.
        if (c.flat) {
            p.drawLine(QPointF(c.left, c.yClose), QPointF(c.left + c.width, c.yClose));
        } else {
            // Pixels grow downwards, so a rising bar has yClose above yOpen; sorting the two keeps
            // the rectangle's height positive either way.
            p.fillRect(QRectF(QPointF(c.left, std::min(c.yOpen, c.yClose)),
                              QPointF(c.left + c.width, std::max(c.yOpen, c.yClose))),
                       c.color);
        }
        p.drawLine(QPointF(c.x, c.yHigh), QPointF(c.x, c.yLow));
    }
    p.restore();
}

void GridDrawer::draw(QPainter& p, const RenderScope&) const
{
    if (m_data.lines.empty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, m_data.paint.antiAlias);
    p.setPen(m_data.paint.pen());
    p.drawLines(m_data.lines.data(), int(m_data.lines.size()));
    p.restore();
}

void CrosshairLineDrawer::draw(QPainter& p, const RenderScope&) const
{
    for (const QLineF& l : m_data.lines)
        CanvasExtension::drawDottedLineExt(p, l.p1(), l.p2(), m_data.paint, m_data.pattern);
}

void AxisLabelDrawer::draw(QPainter& p, const RenderScope&) const
{
    for (const auto& item : m_data.items) {
        p.save();
        // Only rounded corners need smoothing; a plain box keeps sharp edges.
        p.setRenderHint(QPainter::Antialiasing, item.radius > 0);
        p.setPen(Qt::NoPen);
        p.setBrush(item.fill);
        if (item.radius > 0)
            p.drawRoundedRect(item.box, item.radius, item.radius);
        else
            p.drawRect(item.box);
        // The state is restored before the text, so the missing pen and the box's brush do not
        // reach it.
        p.restore();
        if (!item.text.empty())
            CanvasExtension::drawTextExtByTextSpan(p, item.anchor, item.at.x(), item.at.y(), item.text);
    }
}

void AnchoredTextDrawer::draw(QPainter& p, const RenderScope&) const
{
    for (const auto& item : m_data.items)
        CanvasExtension::drawTextExtByTextSpan(p, item.anchor, item.at.x(), item.at.y(), item.text);
}

void AnchoredImageDrawer::draw(QPainter& p, const RenderScope&) const
{
    for (const auto& item : m_data.items) {
        if (item.image.isNull())
            continue;
        if (item.rotation == 0) {
            CanvasExtension::drawImageExt(p, item.anchor, item.at.x(), item.at.y(), item.image, item.width, item.height);
            continue;
        }
        // Rotation has to turn about the image's centre, not its anchor. The anchor is resolved to
        // a top left corner first, and the origin then goes to the middle: a 20 by 10 image
        // anchored topLeft at (100, 50) turns about (110, 55).
        const QSizeF s = CanvasExtension::imageDrawSize(item.image, item.width, item.height);
        const QPointF tl = CanvasExtension::anchorTopLeft(item.anchor, item.at.x(), item.at.y(), s);
        p.save();
        p.translate(tl + QPointF(s.width() / 2, s.height() / 2));
        p.rotate(item.rotation);
        CanvasExtension::drawImageExt(p, Anchor::center, 0, 0, item.image, s.width(), s.height());
        p.restore();
    }
}

} // namespace candlegraph
