#pragma once

#include "candlegraph/model/drawlinemo.h"
#include "candlegraph/renderer/main/basemainchartrenderer.h"
#include "candlegraph/renderer/main/drawlinegeometry.h"

#include <QColor>

#include <array>
#include <memory>
#include <optional>

namespace candlegraph {

class MainChartRenderer;

using ClickOutline = std::array<QPointF, 4>;

// Paints one drawn line in the main pane's area below the legend header (the 24 px time
// strip left free), places its anchors from their stored times and prices every frame, and
// for a finished line registers the region a tap selects it by.
class BaseDrawLineRenderer : public BaseMainChartRenderer {
public:
    BaseDrawLineRenderer(KLineChartController* controller, DataHolder& dataHolder, std::shared_ptr<DrawLineMo> line,
                         const MainChartRenderer* main);

    void onDraw(QPainter& p, QSizeF size);
    virtual void onDrawBody(QPainter& p, QSizeF area) = 0;
    // The tap outline in drawing-area coordinates; none when the line has no extent to tap.
    [[nodiscard]] virtual std::optional<ClickOutline> onCreateClickAreaPath() const = 0;
    void addClickArea(const ClickOutline& points);
    [[nodiscard]] static bool isAllPointsOutsideVerticalBounds(const ClickOutline& points, QSizeF area,
                                                               double headerHeight);

    [[nodiscard]] const std::shared_ptr<DrawLineMo>& line() const { return m_line; }
    [[nodiscard]] DrawLineAxis axis() const;

protected:
    void initBeginPoint(QSizeF area);
    void initEndPoint(QSizeF area);
    void drawPoint(QPainter& p, QSizeF area, QPointF at, bool highlighted);
    void drawBeginPoint(QPainter& p, QSizeF area);
    void drawEndPoint(QPainter& p, QSizeF area);
    void drawHorizontalScale(QPainter& p, QSizeF area, QPointF at, qint64 time, bool isDrawAuxiliaryLine = false);
    void drawVerticalScale(QPainter& p, QSizeF area, QPointF at, bool isDrawAuxiliaryLine = false);
    void drawBeginToEndArea(QPainter& p, QSizeF area);
    void drawBeginToEndLine(QPainter& p, QSizeF area, bool dotted);
    // A stroke in the line's colour and width, dashed by its step and span when dotted.
    void strokeLine(QPainter& p, QPointF from, QPointF to, bool dotted);
    [[nodiscard]] PaintStyle drawLinePaint() const;
    [[nodiscard]] QColor lineColor() const { return QColor::fromRgba(m_line->color); }
    [[nodiscard]] double priceLabelWidth() const;
    [[nodiscard]] double priceAt(double y, double h) const;
    [[nodiscard]] QString priceText(double value) const;

    std::shared_ptr<DrawLineMo> m_line;
    const MainChartRenderer* m_main;
};

class DrawTrendLineRenderer : public BaseDrawLineRenderer {
public:
    using BaseDrawLineRenderer::BaseDrawLineRenderer;
    void onDrawBody(QPainter& p, QSizeF area) override;
    [[nodiscard]] std::optional<ClickOutline> onCreateClickAreaPath() const override;
};

class DrawHorizontalLineRenderer final : public BaseDrawLineRenderer {
public:
    using BaseDrawLineRenderer::BaseDrawLineRenderer;
    void onDrawBody(QPainter& p, QSizeF area) override;
    [[nodiscard]] std::optional<ClickOutline> onCreateClickAreaPath() const override;
};

class DrawVerticalLineRenderer final : public BaseDrawLineRenderer {
public:
    using BaseDrawLineRenderer::BaseDrawLineRenderer;
    void onDrawBody(QPainter& p, QSizeF area) override;
    [[nodiscard]] std::optional<ClickOutline> onCreateClickAreaPath() const override;
};

// The retracement levels, in drawing order.
enum class LevelEnum { l0, l0236, l0382, l05, l0618, l0786, l1, l1618, l2618, l3618 };
struct FibonacciLevel {
    LevelEnum level;
    double ratio;
    quint32 bandFill;
    quint32 lineColor;
};
[[nodiscard]] const std::array<FibonacciLevel, 10>& fibonacciLevels();
[[nodiscard]] QString toString(LevelEnum value); // "_LevelEnum.l0236"

class DrawFibonacciLineRenderer final : public DrawTrendLineRenderer {
public:
    DrawFibonacciLineRenderer(KLineChartController* controller, DataHolder& dataHolder,
                              std::shared_ptr<DrawLineMo> line, const MainChartRenderer* main,
                              std::vector<LevelEnum> levels);
    void onDrawBody(QPainter& p, QSizeF area) override;
    [[nodiscard]] const std::vector<LevelEnum>& levels() const { return m_levels; }
    // The level's y between the anchors' y: ratio 0 at the end anchor, 1 at the begin one.
    [[nodiscard]] static double levelY(double beginY, double endY, double ratio) { return endY - (endY - beginY) * ratio; }
    [[nodiscard]] static QString levelText(double ratio, const QString& price);

private:
    void drawLevels(QPainter& p, QSizeF area);
    std::vector<LevelEnum> m_levels;
};

// A line that cannot be placed on the loaded bars: nothing drawn, nothing to tap.
class DrawEmptyRenderer final : public BaseDrawLineRenderer {
public:
    using BaseDrawLineRenderer::BaseDrawLineRenderer;
    void onDrawBody(QPainter&, QSizeF) override {}
    [[nodiscard]] std::optional<ClickOutline> onCreateClickAreaPath() const override { return ClickOutline{}; }
};

// The renderer for one line: empty without bars or with an anchor before the oldest loaded bar.
[[nodiscard]] std::unique_ptr<BaseDrawLineRenderer> makeDrawLineRenderer(KLineChartController* controller,
                                                                         DataHolder& dataHolder,
                                                                         const std::shared_ptr<DrawLineMo>& line,
                                                                         const MainChartRenderer* main);

} // namespace candlegraph
