#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

namespace app {

class PaperCanvasData;

// One text style of the wallpaper: a single run in the UI font.
struct PaperTextStyle {
    QColor color = Qt::white;
    double fontSize = 14;
    int fontWeight = 400; // 400..700
    double letterSpacing = 1.0;
    double wordSpacing = 1.0;
    // Lines are this many font sizes apart; 0 keeps the font's own line spacing.
    double height = 0;

    [[nodiscard]] QFont font() const;
    [[nodiscard]] PaperTextStyle withSize(double size) const;
    [[nodiscard]] PaperTextStyle withColour(const QColor& c) const;
};

// The colour with its alpha replaced by the opacity (255 × opacity, to the nearest whole).
[[nodiscard]] QColor paperColourAt(const QColor& colour, double opacity);

// How texts measure: QTextLayout in the app, a fixed-metrics fake in placement tests.
class PaperTextMetrics {
public:
    virtual ~PaperTextMetrics() = default;
    // The widest line's natural width and the height of all lines, wrapped at maxWidth.
    [[nodiscard]] virtual QSizeF measure(const QString& text, const PaperTextStyle& style, double maxWidth) const = 0;
};

// A text laid out for painting.
struct PaperTextPainter {
    QString text;
    PaperTextStyle style;
    double maxWidth = 0;
    Qt::Alignment align = Qt::AlignLeft;
    double width = 0;
    double height = 0;
};

class TextRenderer {
public:
    [[nodiscard]] static PaperTextPainter createHighQualityTextPainter(const QString& text, const PaperTextStyle& style,
                                                                       double maxWidth,
                                                                       Qt::Alignment textAlign = Qt::AlignLeft);
    // Paints with the top-left at the offset taken to whole units (halves away from zero).
    static void paintHighQualityText(PaperCanvasData& canvas, const PaperTextPainter& painter, QPointF offset);
    // Paints at the exact offset (the texts inside boxes).
    static void paintTextAt(PaperCanvasData& canvas, const PaperTextPainter& painter, QPointF offset);
    [[nodiscard]] static double getTextHeight(const QString& text, const PaperTextStyle& style, double maxWidth);

    [[nodiscard]] static const PaperTextMetrics& metrics();
    // Tests: measure through another metrics; nullptr puts QTextLayout back.
    static void setMetrics(const PaperTextMetrics* metrics);
};

} // namespace app
