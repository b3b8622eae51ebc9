#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

namespace candlegraph {

// The chart names two font families of its own; both map to fonts installed with the app
// (DejaVu Sans for the figures, WenQuanYi Micro Hei behind it for CJK glyphs).
class ChartFonts {
public:
    static constexpr const char* kScaleFamily = "RerudirOdov";
    static constexpr const char* kNumberFamily = "RobotoFont";

    // Registers the substitutions process-wide; safe to call more than once.
    static void install();
};

// A text look: colour, size in logical pixels, line height as a multiple of the size, and
// the family (empty = the application font).
struct TextStyle {
    QColor color = Qt::black;
    double fontSize = 14;
    double height = 1.0;
    QString fontFamily;
    bool bold = false; // weight 600 instead of 400

    [[nodiscard]] QFont font() const;
    [[nodiscard]] TextStyle withSize(double size) const;
    [[nodiscard]] TextStyle withColor(const QColor& c) const;
    [[nodiscard]] bool operator==(const TextStyle& o) const = default;
};

// A paint: fill or stroke, colour, stroke width, anti-aliasing, caps and joins.
struct PaintStyle {
    enum class Kind { fill, stroke };
    Kind kind = Kind::fill;
    QColor color = Qt::black;
    double strokeWidth = 0;
    bool antiAlias = false;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;

    [[nodiscard]] static PaintStyle stroke(const QColor& color, double width);
    [[nodiscard]] QPen pen() const;
    [[nodiscard]] QBrush brush() const;
    [[nodiscard]] bool operator==(const PaintStyle& o) const = default;
};

} // namespace candlegraph
