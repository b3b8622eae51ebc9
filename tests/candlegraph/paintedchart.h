#pragma once

#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/widget/klinechartpainter.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace charttest {

// A candle chart painted into an image, with a fake element counting the rebuilds.
struct PaintedChart {
    candlegraph::KLineChartController controller;
    FakeChartView view;
    QObject overlayLayer; // takes the overlay requests each frame hands on
    std::shared_ptr<candlegraph::KLineConfigMo> config = std::make_shared<candlegraph::KLineConfigMo>();

    explicit PaintedChart(const candlegraph::CandleList& bars,
                          const std::function<void(candlegraph::KLineConfigMo&)>& configure = {})
    {
        config->mainChartType = candlegraph::MainChartTypeEnum::candle;
        config->period = 1;
        config->fullCode = QStringLiteral("XAUUSD.FXCM");
        if (configure)
            configure(*config);
        controller.bind(&view);
        holder().topHolder->bind(&overlayLayer, [](const QList<candlegraph::TopWidgetMo>&) {});
        controller.setupConfig(config);
        holder().scrollReset();
        controller.setData(bars);
        style().mainChartHeaderHeight = style().indicatorMainHeaderHeight() + 5 + style().extremeHeight;
    }

    candlegraph::DataHolder& holder() { return controller.dataHolder(); }
    candlegraph::StyleHolder& style() { return controller.styleHolder(); }

    // One frame through the chart's painter, as the body paints it.
    QImage paint(QSize size = {960, 400})
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        candlegraph::KLineChartPainter painter(&controller, holder());
        painter.paint(p, QSizeF(size));
        return image;
    }
};

} // namespace charttest
