#pragma once

#include "candlegraph/renderer/chartrenderer.h"
#include "candlegraph/ext/canvasextension.h"

#include <QPainterPath>

#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

struct MacdConfigMo;
struct KdjConfigMo;
struct RsiConfigMo;
struct AtrConfigMo;

// The frame every indicator pane shares: a split line at the top, a 28 px header strip with
// the legend, the body below it (clipped to the bar area) and two scale labels on the right.
class BaseSecondaryChartRenderer : public SecondaryPaneSlot {
public:
    static constexpr double kSettingsAreaHeight = 28.0;
    static constexpr double kSplitBottom = 0.3;

    BaseSecondaryChartRenderer(KLineChartController* controller, DataHolder& dataHolder,
                               const AbsSecondaryIndicatorEnum* indicator)
        : SecondaryPaneSlot(controller, dataHolder, indicator)
    {
    }

    void onInit(QSizeF parentSize, QSizeF size) override;
    void onDrawBasic(QPainter& p, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;

    virtual void drawHeader(QPainter& p, QSizeF size) = 0;
    virtual void drawBody(QPainter& p, QSizeF size) = 0;
    virtual void drawScale(QPainter& p, QSizeF size);
    // The value the settings icon reports, or none for a pane without settings.
    [[nodiscard]] virtual const AbsSecondaryIndicatorEnum* getSecondaryIndicator() const { return nullptr; }

    double settingsAreaHeight = kSettingsAreaHeight;
    double splitBottom = kSplitBottom;
    double bodyTop = kSettingsAreaHeight + 0.3;

protected:
    // Slot geometry of the bar at index i: centre x and body left.
    [[nodiscard]] double slotCenter(int i) const;
    [[nodiscard]] double y(double value) const { return valueToDy(value, bodyHeight); }
    // The bar the legend reads: the one under the crosshair, else the newest drawn.
    [[nodiscard]] const CandleMo* legendCandle() const;
    [[nodiscard]] int windowEnd() const;
    // A line through the window's bars: the start bar opens it whatever its value, later bars
    // join only with a value, so a gap is bridged.
    [[nodiscard]] QPainterPath bridgedLine(double CandleMo::*slot) const;
    // The legend line at (0, 14), then the settings icon after it when the pane offers one.
    void drawHeaderSpans(QPainter& p, const TextSpans& spans);
    QSizeF drawSettingsImg(QPainter& p, double x, double y); // the icon's size, empty when not drawn
    [[nodiscard]] TextSpan span(const QString& text, std::optional<quint32> color = std::nullopt) const;
    // Value at the chart's precision; the no-value marker prints as 0.
    [[nodiscard]] QString fixed(double value) const;
};

class SecondaryVolumeChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onComputeData(QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    [[nodiscard]] QString formatVerticalScaleValue(double value) const override;
    // A flat bar takes its colour from the older bars (see the .cpp).
    [[nodiscard]] static bool isRise(const CandleList& list, size_t i);
};

class SecondaryMacdChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    [[nodiscard]] const AbsSecondaryIndicatorEnum* getSecondaryIndicator() const override;
    [[nodiscard]] TextSpans headerSpans() const;
    std::shared_ptr<MacdConfigMo> config;
};

class SecondaryKdjChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    [[nodiscard]] const AbsSecondaryIndicatorEnum* getSecondaryIndicator() const override;
    std::shared_ptr<KdjConfigMo> config;
};

class SecondaryRsiChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    void drawScale(QPainter& p, QSizeF size) override;
    [[nodiscard]] QString formatVerticalScaleValue(double value) const override;
    [[nodiscard]] const AbsSecondaryIndicatorEnum* getSecondaryIndicator() const override;
    std::shared_ptr<RsiConfigMo> config;
    int overbought = 80;
    int oversold = 20;
};

class SecondaryAtrChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onInit(QSizeF parentSize, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    [[nodiscard]] const AbsSecondaryIndicatorEnum* getSecondaryIndicator() const override;
    std::shared_ptr<AtrConfigMo> config;
};

class SecondaryFssChartRenderer final : public BaseSecondaryChartRenderer {
public:
    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;
    void onComputeData(QSizeF size) override;
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void onDrawCrossHorizontal(QPainter& p) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    // The spread line broken at missing values: one path per run of values.
    [[nodiscard]] std::vector<QPainterPath> segments() const;
};

} // namespace candlegraph
