/*
 * Draws one frame in a fixed order, background, panes, render callback and then overlay rebuild,
 * and brings the shared DataHolder back to a usable state if any of these throws.
 */
#include "candlegraph/widget/klinechartpainter.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/renderer/baserenderer.h"
#include "candlegraph/renderer/chartrenderer.h"
#include "candlegraph/util/errorutil.h"

#include <QPainter>

namespace candlegraph {

KLineChartPainter::KLineChartPainter(KLineChartController* controller, DataHolder& dataHolder)
    : m_controller(controller), m_dataHolder(dataHolder),
      m_background(std::make_unique<BackgroundRenderer>(controller, dataHolder)),
      m_chart(std::make_unique<ChartRenderer>(controller, dataHolder))
{
}

KLineChartPainter::~KLineChartPainter() = default;

void KLineChartPainter::paint(QPainter& p, QSizeF size)
{
    DataHolder& h = m_dataHolder;
    try {
        // Emptied before drawing, so regions and legend areas of the previous frame cannot outlive
        // it.
        h.clickRegions.clear();
        h.legendRects.clear();
        h.topHolder->clear();
        m_background->onDraw(p, size);
        m_chart->paint(p, size);
        if (h.onRender)
            h.onRender();
        h.topHolder->rebuild();
    } catch (...) {
        // Copied before the restores, so the loop bound and the reported number are both the count
        // at the moment of the throw.
        const int n = h.canvasSaveCount;
        for (int i = 0; i < n; ++i)
            h.canvasRestore(p);
        h.translateX = 0;
        h.translateY = 0;
        h.scrollReset();
        h.scaleReset();
        ErrorUtil::instance().recordCurrent(QString::fromLatin1(kDrawErrorLibrary),
                                            QString::fromUtf8(kDrawErrorContext) + QStringLiteral(", canvasSaveCount: ")
                                                + QString::number(n));
    }
    // Outside the try block, so it runs after a failed frame as well as a good one.
    h.releaseReplacedBars();
}

} // namespace candlegraph
