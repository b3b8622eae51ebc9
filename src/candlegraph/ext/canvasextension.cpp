/*
 * Measures and paints styled text, images and dashed lines around an anchored point. Measuring and
 * drawing text share layoutLines, so a label's measured size equals the size it is drawn at. Text
 * and images take the same path: work out the box, let anchorTopLeft turn the anchor into a
 * corner, then paint there and return the box's size. Painter changes sit between save and
 * restore, so the caller's pen, font and hints survive.
 */
#include "candlegraph/ext/canvasextension.h"

#include "candlegraph/util/viewutil.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// One laid-out line: its pieces with their widths, and the line's height.
struct Line {
    std::vector<std::pair<TextSpan, double>> pieces;
    double width = 0;
    double height = 0;
};

// A newline starts a new line, while a new span goes on along the current one: "a\nb" followed by
// "c" gives the lines "a" and "bc". With no spans the result is a single line of zero size.
std::vector<Line> layoutLines(const TextSpans& spans)
{
    std::vector<Line> lines(1);
    for (const TextSpan& span : spans) {
        const QStringList parts = span.text.split(QLatin1Char('\n'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                lines.emplace_back();
            Line& line = lines.back();
            const double w = ViewUtil::layoutTextWidth(parts[i], span.style);
            // A blank line is measured as a space so that it keeps its font's height; its width
            // still comes from the empty text.
            const double h = ViewUtil::measureTextHeight(parts[i].isEmpty() ? QStringLiteral(" ") : parts[i], span.style);
            line.pieces.emplace_back(TextSpan{parts[i], span.style}, w);
            line.width += w;
            line.height = std::max(line.height, h);
        }
    }
    return lines;
}

} // namespace

std::vector<std::pair<double, double>> CanvasExtension::dashPieces(double length, DashPattern pattern)
{
    std::vector<std::pair<double, double>> pieces;
    const double period = pattern.dash + pattern.gap;
    // Written as negated comparisons so that NaN is turned away too; an infinite length would have
    // no usable count of periods.
    if (!(length > 0) || !(period > 0) || !std::isfinite(length))
        return pieces;
    const auto n = static_cast<long long>(std::floor(length / period));
    pieces.reserve(size_t(n) + 1);
    for (long long i = 0; i < n; ++i)
        pieces.emplace_back(period * double(i), period * double(i) + pattern.dash);
    // The rest is one solid piece even when longer than a dash. With dash 5 and gap 5, length 23
    // gives 0–5, 10–15 and 20–23, while length 18 gives 0–5 and 10–18.
    const double rest = std::fmod(length, period);
    if (rest > 0)
        pieces.emplace_back(length - rest, length);
    return pieces;
}

QPointF CanvasExtension::anchorTopLeft(Anchor anchor, double x, double y, QSizeF s)
{
    const double w = s.width();
    const double h = s.height();
    // The anchor names the part of the box that lies on (x, y): a 40 by 20 box at (100, 50) with
    // bottomRight starts at (60, 30).
    switch (anchor) {
    case Anchor::topLeft: return {x, y};
    case Anchor::topCenter: return {x - w / 2, y};
    case Anchor::topRight: return {x - w, y};
    case Anchor::centerLeft: return {x, y - h / 2};
    case Anchor::center: return {x - w / 2, y - h / 2};
    case Anchor::centerRight: return {x - w, y - h / 2};
    case Anchor::bottomLeft: return {x, y - h};
    case Anchor::bottomCenter: return {x - w / 2, y - h};
    case Anchor::bottomRight: return {x - w, y - h};
    }
    return {x, y};
}

QSizeF CanvasExtension::measureSpans(const TextSpans& spans)
{
    double w = 0;
    double h = 0;
    for (const Line& line : layoutLines(spans)) {
        w = std::max(w, line.width);
        h += line.height;
    }
    return {w, h};
}

QSizeF CanvasExtension::imageDrawSize(const QImage& image, std::optional<double> width, std::optional<double> height)
{
    // Each side falls back on its own, so giving one does not keep the proportions: a 90 by 60
    // image with width 45 is drawn 45 by 20.
    return {width.value_or(image.width() / 3.0), height.value_or(image.height() / 3.0)};
}

void CanvasExtension::drawDottedLineExt(QPainter& p, QPointF from, QPointF to, const PaintStyle& paint,
                                        DashPattern pattern)
{
    const QLineF line(from, to);
    const double length = line.length();
    // Two equal points have no direction, and the unit vector below would divide by zero.
    if (!(length > 0))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    p.setPen(paint.pen());
    const QPointF unit = (to - from) / length;
    for (const auto& [a, b] : dashPieces(length, pattern))
        p.drawLine(from + unit * a, from + unit * b);
    p.restore();
}

QSizeF CanvasExtension::drawTextExt(QPainter& p, Anchor anchor, double x, double y, const QString& text,
                                    const TextStyle& style)
{
    return drawTextExtByTextSpan(p, anchor, x, y, {TextSpan{text, style}});
}

QSizeF CanvasExtension::drawTextExtByTextSpan(QPainter& p, Anchor anchor, double x, double y, const TextSpans& spans)
{
    const std::vector<Line> lines = layoutLines(spans);
    double w = 0;
    double h = 0;
    for (const Line& line : lines) {
        w = std::max(w, line.width);
        h += line.height;
    }
    const QPointF topLeft = anchorTopLeft(anchor, x, y, {w, h});
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    double top = topLeft.y();
    for (const Line& line : lines) {
        // Lines are centred within the box, each piece on the line's common baseline.
        double left = topLeft.x() + (w - line.width) / 2;
        double ascent = 0;
        double descent = 0;
        for (const auto& [span, pw] : line.pieces) {
            const QFontMetricsF fm(span.style.font());
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        // The height left over by the tallest ascent and descent is split evenly: line height 20,
        // ascent 11 and descent 4 put the baseline at top + 2.5 + 11.
        const double baseline = top + (line.height - (ascent + descent)) / 2 + ascent;
        for (const auto& [span, pw] : line.pieces) {
            p.setFont(span.style.font());
            p.setPen(span.style.color);
            p.drawText(QPointF(left, baseline), span.text);
            left += pw;
        }
        top += line.height;
    }
    p.restore();
    return {w, h};
}

QSizeF CanvasExtension::drawImageExt(QPainter& p, Anchor anchor, double x, double y, const QImage& image,
                                     std::optional<double> width, std::optional<double> height)
{
    const QSizeF s = imageDrawSize(image, width, height);
    // A null image paints nothing but still reports the size asked for, so a caller's layout
    // holds.
    if (image.isNull())
        return s;
    const QPointF topLeft = anchorTopLeft(anchor, x, y, s);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(topLeft, s), image);
    p.restore();
    return s;
}

} // namespace candlegraph
