#pragma once

#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/util/textstyle.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace candlegraph {

// What a drawer may know of where it draws: its area in the current canvas coordinates, the
// device pixel ratio and the running canvas translation (chart-view offset of the origin).
struct RenderScope {
    QRectF rect;
    double devicePixelRatio = 1.0;
    QPointF translation;
};

// Each drawable is one small drawer: it takes a render-data value and draws it, reading no
// holder and keeping nothing between draws. Pane renderers compute the values.

struct CandleRenderData {
    struct Item {
        double x = 0;       // wick
        double left = 0;    // body
        double width = 0;
        double yHigh = 0;
        double yLow = 0;
        double yOpen = 0;
        double yClose = 0;
        QColor color;
        bool flat = false;  // a line at the close instead of a body
    };
    std::vector<Item> items;
};

class CandleDrawer {
public:
    void setData(const CandleRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    CandleRenderData m_data;
};

// Solid lines of one paint: grid rows, vertical grid lines, separators.
struct LineRenderData {
    std::vector<QLineF> lines;
    PaintStyle paint;
};

class GridDrawer {
public:
    void setData(const LineRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    LineRenderData m_data;
};

// Dashed lines of one paint: crosshair lines, the newest-price line, marker stubs, levels.
struct DashedLineRenderData {
    std::vector<QLineF> lines;
    PaintStyle paint;
    DashPattern pattern;
};

class CrosshairLineDrawer {
public:
    void setData(const DashedLineRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    DashedLineRenderData m_data;
};

// A filled box with an anchored label in it: price and date labels on the axes, the
// countdown box.
struct AxisLabelRenderData {
    struct Item {
        QRectF box;
        double radius = 0;
        QColor fill;
        TextSpans text;
        Anchor anchor = Anchor::center;
        QPointF at;
    };
    std::vector<Item> items;
};

class AxisLabelDrawer {
public:
    void setData(const AxisLabelRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    AxisLabelRenderData m_data;
};

struct TextRenderData {
    struct Item {
        Anchor anchor = Anchor::topLeft;
        QPointF at;
        TextSpans text;
    };
    std::vector<Item> items;
};

class AnchoredTextDrawer {
public:
    void setData(const TextRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    TextRenderData m_data;
};

struct ImageRenderData {
    struct Item {
        Anchor anchor = Anchor::topLeft;
        QPointF at;
        QImage image;
        std::optional<double> width;
        std::optional<double> height;
        double rotation = 0; // degrees about the drawn centre
    };
    std::vector<Item> items;
};

class AnchoredImageDrawer {
public:
    void setData(const ImageRenderData& data) { m_data = data; }
    void draw(QPainter& p, const RenderScope& scope) const;

private:
    ImageRenderData m_data;
};

} // namespace candlegraph
