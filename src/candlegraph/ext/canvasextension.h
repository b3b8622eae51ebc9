#pragma once

#include "candlegraph/util/textstyle.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace candlegraph {

// Where a label or picture sits relative to the point it is drawn at.
enum class Anchor { topLeft, topCenter, topRight, centerLeft, center, centerRight, bottomLeft, bottomCenter, bottomRight };

// The two callers of the dashed line give dash and gap in different orders: take them by name,
// `{.dash = 5, .gap = 5}`.
struct DashPattern {
    double dash = 5;
    double gap = 5;
};

// One styled piece of a label; a label may mix fonts (the crosshair's date and its button).
struct TextSpan {
    QString text;
    TextStyle style;
};
using TextSpans = std::vector<TextSpan>;

// Stateless drawing helpers every renderer uses, with their geometry apart so it is tested
// without a painter.
class CanvasExtension {
public:
    // The drawn stretches of a dashed contour of length L: whole periods, then the trailing rest
    // as one piece (empty pieces are left out).
    [[nodiscard]] static std::vector<std::pair<double, double>> dashPieces(double length, DashPattern pattern);
    // The top-left corner of a box of size s drawn at (x, y) with the anchor.
    [[nodiscard]] static QPointF anchorTopLeft(Anchor anchor, double x, double y, QSizeF s);
    // Laid out on one line without a width limit.
    [[nodiscard]] static QSizeF measureSpans(const TextSpans& spans);
    // A third of the pixel size unless a size is given.
    [[nodiscard]] static QSizeF imageDrawSize(const QImage& image, std::optional<double> width = std::nullopt,
                                              std::optional<double> height = std::nullopt);

    static void drawDottedLineExt(QPainter& p, QPointF from, QPointF to, const PaintStyle& paint, DashPattern pattern);
    static QSizeF drawTextExt(QPainter& p, Anchor anchor, double x, double y, const QString& text,
                              const TextStyle& style);
    static QSizeF drawTextExtByTextSpan(QPainter& p, Anchor anchor, double x, double y, const TextSpans& spans);
    static QSizeF drawImageExt(QPainter& p, Anchor anchor, double x, double y, const QImage& image,
                               std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);
};

} // namespace candlegraph
