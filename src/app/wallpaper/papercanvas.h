#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace app {

// What a drawing put where, for tests that check placement and colours without reading
// pixels. Painters add to it only when a canvas carries one.
struct PaperDrawRecord {
    struct Text {
        QString text;
        QPointF pos;     // top-left as painted
        QSizeF size;     // laid-out width and height
        QColor colour;   // with the alpha it was painted at
        double fontSize = 0;
        int weight = 400;
    };
    // Fills, strokes, pictures and blurs: "panel", "blur", "veil", "sheen", "edge", "shade",
    // "card", "cardBlur", "cardShade", "ring", "box", "logo".
    struct Shape {
        QString kind;
        QRectF rect;
        double radius = 0;
        QColor colour;
        QRectF clip; // the clip in force, when one is
    };
    std::vector<Text> texts;
    std::vector<Shape> shapes;

    [[nodiscard]] const Text* findText(const QString& text) const;
    [[nodiscard]] std::vector<const Text*> textsStartingWith(const QString& head) const;
    [[nodiscard]] std::vector<const Shape*> shapesOf(const QString& kind) const;
};

// The screen-sized picture a composition draws into, with its painter. One unit is one
// pixel of the picture: no device pixel ratio.
class PaperCanvasData {
public:
    // A transparent picture of width × height pixels, the painter antialiased with smooth
    // picture scaling.
    PaperCanvasData(int width, int height);
    ~PaperCanvasData();
    PaperCanvasData(const PaperCanvasData&) = delete;
    PaperCanvasData& operator=(const PaperCanvasData&) = delete;

    [[nodiscard]] QPainter& painter() const { return *canvas; }
    // Ends the painter and hands over the picture; nothing may draw after it.
    [[nodiscard]] QImage finish();

    QImage image; // ARGB32 premultiplied
    std::unique_ptr<QPainter> canvas;
    double width = 0;
    double height = 0;
    PaperDrawRecord* record = nullptr;
};

} // namespace app
