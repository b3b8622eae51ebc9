#pragma once

#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/renderer/main/overlayrenderers.h"

namespace candlegraph {

struct AiFibonacciConfigMo;
struct AiTrendConfigMo;
struct AiVpcConfigMo;

// A computed drawing over the main body. It draws at the end of the frame, unscrolled, so bars
// are placed by the static formula with the scroll remainder.
class BaseAiRenderer : public BaseIndRenderer {
public:
    BaseAiRenderer(KLineChartController* controller, DataHolder& dataHolder, AiDrawMo draw);
    virtual void onDrawStaticEnd(QPainter& p, QSizeF size) = 0;

    AiDrawMo draw;

protected:
    [[nodiscard]] double staticX(int i) const;
    // The body without the price column when the axis has its own, from the header band down.
    void clipToBars(QPainter& p, bool withAxis) const;
};

class AiFibonacciRenderer final : public BaseAiRenderer {
public:
    AiFibonacciRenderer(KLineChartController* controller, DataHolder& dataHolder, AiDrawMo draw);
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void drawFibonacci(QPainter& p);

    struct Level {
        double fraction = 0; // the level over 100
        double price = 0;
        QString label;       // "0.618(106.18)"
    };
    // The levels between the newer and the older anchor price, in drawing order: from the
    // largest down when the newer anchor is not above the older one, else from the smallest up.
    [[nodiscard]] static std::vector<Level> levels(double newer, double older, std::vector<double> percentages,
                                                   int precision);

    std::shared_ptr<AiFibonacciConfigMo> config;
};

class AiTrendRenderer final : public BaseAiRenderer {
public:
    AiTrendRenderer(KLineChartController* controller, DataHolder& dataHolder, AiDrawMo draw);
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void drawRayLine(QPainter& p, const QColor& color, const std::vector<int>& indices, bool onHighs);
    std::shared_ptr<AiTrendConfigMo> config;
};

class AiVpcRenderer final : public BaseAiRenderer {
public:
    AiVpcRenderer(KLineChartController* controller, DataHolder& dataHolder, AiDrawMo draw);
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void drawVpc(QPainter& p);
    std::shared_ptr<AiVpcConfigMo> config;
};

// One renderer per drawing of the chart's list, in its order.
[[nodiscard]] std::vector<std::unique_ptr<BaseAiRenderer>> makeAiRenderers(KLineChartController* controller,
                                                                         DataHolder& dataHolder);

} // namespace candlegraph
