#pragma once

#include "candlegraph/core/klinechartview.h"
#include "candlegraph/model/klineconfigmo.h"
#include "candlegraph/widget/chartlayers.h"
#include "candlegraph/widget/drawboardwidget.h"
#include "candlegraph/widget/repaintlevel.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace candlegraph {

class BombPanelWidget;
class DataHolder;
class KLineChartController;
class KLineChartPainter;
class KLineGestureHandler;
class StyleHolder;
struct ResourceHolder;

// The painted chart body: the gesture handler takes its input, a new painter draws each
// build (so the pane list follows the selection), and a cursor frame repaints with the same
// painter.
class KLineChartBodyWidget : public QWidget {
    Q_OBJECT
public:
    KLineChartBodyWidget(DataHolder* dataHolder, KLineChartController* controller, std::function<void()> onBuild,
                         std::function<void(RepaintLevel)> requestRepaint, QWidget* parent = nullptr);
    ~KLineChartBodyWidget() override;

    // Runs onBuild, makes a new painter and schedules a paint.
    void build();
    [[nodiscard]] KLineGestureHandler& gestureHandler() { return *m_handler; }
    [[nodiscard]] KLineChartPainter* painter() const { return m_painter.get(); }
    [[nodiscard]] int paintCount() const { return m_paints; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DataHolder* m_dataHolder;
    KLineChartController* m_controller;
    std::function<void()> m_onBuild;
    std::unique_ptr<KLineGestureHandler> m_handler;
    std::unique_ptr<KLineChartPainter> m_painter;
    int m_paints = 0;
    int m_traceId = 0;
};

// The chart as a widget: binds its controller, loads the chart's images, measures its width
// and re-applies configuration and style before each build, and stacks the body, the overlay
// layer, the capital-bomb panel, the drawing board, the bullet flight and the loading notice.
// Repaint requests of one event-loop turn merge into one frame at the highest level raised.
class KLineChartWidget : public QWidget, public KLineChartView {
    Q_OBJECT
public:
    static constexpr int kHeightMeasureMs = 50;
    static constexpr int kOrientationRecomputeMs = 100;

    KLineChartWidget(std::shared_ptr<KLineConfigMo> config, KLineChartController* controller,
                     QWidget* parent = nullptr);
    ~KLineChartWidget() override;

    // KLineChartView
    QObject* viewObject() override { return this; }
    void rebuild() override;
    void rebuildKline() override;
    void rebuildBombPanel() override;
    void updateBombPanel() override;
    void closeBombPanel() override;
    void execBulletUpAnim() override;
    void execBulletDownAnim() override;
    void applyConfig(const std::shared_ptr<KLineConfigMo>& config) override;

    void setupBulletResource();
    // A new configuration: applied at the next build, the height measured 50 ms later.
    void setConfig(std::shared_ptr<KLineConfigMo> config);
    void requestRepaint(RepaintLevel level);

    void prepareBuild();
    void setupStyle();
    [[nodiscard]] double computeFixedHeight() const;
    // Takes a positive, finite width as the chart width; otherwise tries again next turn.
    bool captureKlineWidth(double width);
    // Runs the merged frame now (the event loop does it on its next turn).
    void flushFrame();

    // The capital-bomb panel a marker tap opens, third in the stack.
    [[nodiscard]] BombPanelWidget* bombPanel() const { return m_bombPanel; }
    // While a drawn line is selected, else none.
    [[nodiscard]] DrawBoardWidget* drawBoard() const { return m_drawBoard; }

    [[nodiscard]] bool isMeasured() const;
    [[nodiscard]] KLineChartBodyWidget* body() const { return m_body; }
    [[nodiscard]] TopLayoutWidget* topLayout() const { return m_topLayout; }
    [[nodiscard]] LoadingWidget* loading() const { return m_loading; }
    [[nodiscard]] BulletAnimWidget* bullet() const { return m_bullet; }
    [[nodiscard]] GifDrawUtil& gifDrawUtil() { return m_gifDrawUtil; }
    [[nodiscard]] const RepaintMerger& repaints() const { return m_repaints; }
    [[nodiscard]] int frameCount() const { return m_frames; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void bindController();
    void setupData();
    void setupResource();
    void setupNetResource(int generation);
    void setupLocalResource(int generation);
    void layoutLayers();
    void applyHeight();
    void scheduleHeightMeasure();

    std::shared_ptr<KLineConfigMo> m_config;
    QPointer<KLineChartController> m_controller;
    DataHolder* m_dataHolder = nullptr;
    StyleHolder* m_styleHolder = nullptr;
    ResourceHolder* m_resourceHolder = nullptr;
    GifDrawUtil m_gifDrawUtil;

    KLineChartBodyWidget* m_body = nullptr;
    TopLayoutWidget* m_topLayout = nullptr;
    BombPanelWidget* m_bombPanel = nullptr;
    QPointer<DrawBoardWidget> m_drawBoard;
    BulletAnimWidget* m_bullet = nullptr;
    LoadingWidget* m_loading = nullptr;

    RepaintMerger m_repaints;
    QVariantAnimation m_heightAnim;
    int m_resourceGeneration = 0;
    int m_frames = 0;
    bool m_widthRetryPending = false;
};

} // namespace candlegraph
