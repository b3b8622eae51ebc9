/*
 * Runs drawing steps under a running translation and records where clicks and legends fall.
 * canvasTranslate moves the painter and the data holder's translateX and translateY together; the
 * region methods and scope read those two, so they must be called while the translation they
 * belong to is in force.
 */
#include "candlegraph/renderer/baserenderer.h"

#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/logutil.h"

#include <QPainter>

#include <exception>

namespace candlegraph {

// Binds references straight through the data holder's pointers, so all four holders must be set
// before a renderer is made and must outlive it.
BaseRenderer::BaseRenderer(KLineChartController* c, DataHolder& h)
    : controller(c), dataHolder(h), styleHolder(*h.styleHolder), resourceHolder(*h.resourceHolder),
      configHolder(*h.configHolder), topHolder(*h.topHolder)
{
}

void BaseRenderer::canvasSave(QPainter& p) { dataHolder.canvasSave(p); }

void BaseRenderer::canvasRestore(QPainter& p) { dataHolder.canvasRestore(p); }

void BaseRenderer::canvasTranslate(QPainter& p, double dx, double dy, const std::function<void()>& action)
{
    canvasSave(p);
    // Taken after this call's own save. If that makes 3 and the action throws at 5, the loop
    // restores down to 3 and the last restore closes this call's save.
    const int depth = dataHolder.canvasSaveCount;
    dataHolder.translateX += dx;
    dataHolder.translateY += dy;
    p.translate(dx, dy);
    try {
        action();
    } catch (...) {
        ErrorUtil::instance().recordCurrent(QString::fromLatin1(kDrawErrorLibrary), QString::fromUtf8(kDrawErrorContext));
    }
    // A step that threw may have left saves of its own open.
    while (dataHolder.canvasSaveCount > depth)
        canvasRestore(p);
    canvasRestore(p);
    dataHolder.translateX -= dx;
    dataHolder.translateY -= dy;
}

void BaseRenderer::addOnClickCallbackFromLTRB(DataHolder::ClickCallback cb, double left, double top, double right,
                                              double bottom, const ClickOptions& options)
{
    // Grows the box by 5 on each side: 10 to 30 becomes 5 to 35, and under a translateX of 100 is
    // stored as 105 to 135.
    const double e = options.isExpandClickArea ? 5 : 0;
    const double tx = dataHolder.translateX;
    const double ty = dataHolder.translateY;
    auto region = std::make_shared<PathRectMo>(PathRectMo::fromLTRB(
        QPointF(left - e + tx, bottom + e + ty), QPointF(left - e + tx, top - e + ty),
        QPointF(right + e + tx, bottom + e + ty), QPointF(right + e + tx, top - e + ty)));
    region->clickId = options.clickId;
    region->data = options.data;
    dataHolder.clickRegions.emplace_back(std::move(region), std::move(cb));
}

void BaseRenderer::addLegendRect(const QRectF& box)
{
    dataHolder.legendRects.push_back(box.translated(dataHolder.translateX, dataHolder.translateY));
}

void BaseRenderer::addOnClickCallbackFromLTWH(DataHolder::ClickCallback cb, double left, double top, double width,
                                              double height, const ClickOptions& options)
{
    ClickOptions o = options;
    // The click id and the expand flag carry over, but a region registered by width and height
    // holds no data.
    o.data.reset();
    addOnClickCallbackFromLTRB(std::move(cb), left, top, left + width, top + height, o);
}

void BaseRenderer::addOnClickCallbackFromOffset(DataHolder::ClickCallback cb, QPointF leftTop, QPointF rightTop,
                                                QPointF rightBottom, QPointF leftBottom)
{
    // Corners are stored without enlargement, click id or data; only the translation is added.
    const QPointF t(dataHolder.translateX, dataHolder.translateY);
    auto region = std::make_shared<PathRectMo>(
        PathRectMo::fromLTRB(leftBottom + t, leftTop + t, rightBottom + t, rightTop + t));
    dataHolder.clickRegions.emplace_back(std::move(region), std::move(cb));
}

void BaseRenderer::addOnClickCallbackFromCenter(DataHolder::ClickCallback cb, double x, double y)
{
    // The default options widen this 20 by 20 box to 30 by 30: x 50 reaches from 35 to 65.
    addOnClickCallbackFromLTRB(std::move(cb), x - 10, y - 10, x + 10, y + 10);
}

RenderScope BaseRenderer::scope(QSizeF size) const
{
    // The rectangle starts at the current origin; the translation beside it places that origin in
    // the chart view.
    return {QRectF(QPointF(0, 0), size), dataHolder.devicePixelRatio,
            QPointF(dataHolder.translateX, dataHolder.translateY)};
}

// Unlike canvasTranslate, this restores no painter state after a throw.
void logGuarded(const std::function<void()>& fn, const QString& tag)
{
    try {
        fn();
    } catch (const std::exception& e) {
        LogUtil::e(QString::fromUtf8(e.what()), tag);
    } catch (...) {
        LogUtil::e(QStringLiteral("unknown error"), tag);
    }
}

} // namespace candlegraph
