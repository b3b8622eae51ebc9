#pragma once

#include <QSizeF>

#include <memory>

class QPainter;

namespace candlegraph {

class BackgroundRenderer;
class ChartRenderer;
class DataHolder;
class KLineChartController;

// The frame entry: clears the frame's click regions and overlay requests, runs the
// background and the pane stack, reports the render and hands the overlay requests on. A
// paint that throws is undone: open saves restored, translation, scroll and zoom reset.
class KLineChartPainter {
public:
    KLineChartPainter(KLineChartController* controller, DataHolder& dataHolder);
    ~KLineChartPainter();

    void paint(QPainter& p, QSizeF size);

    [[nodiscard]] ChartRenderer& chartContainerRenderer() { return *m_chart; }

private:
    KLineChartController* m_controller;
    DataHolder& m_dataHolder;
    const std::unique_ptr<BackgroundRenderer> m_background;
    const std::unique_ptr<ChartRenderer> m_chart;
};

} // namespace candlegraph
