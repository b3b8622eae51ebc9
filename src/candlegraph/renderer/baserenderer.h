#pragma once

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/renderer/drawers.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QPainter;

namespace candlegraph {

class KLineChartController;
struct ConfigHolder;
struct ResourceHolder;
class StyleHolder;
class TopHolder;

// The library name and context every contained draw failure is recorded with.
inline constexpr const char* kDrawErrorLibrary = "vidaz_orezo";
inline constexpr const char* kDrawErrorContext = "绘制K线图异常";

struct ClickOptions {
    QString clickId;
    std::optional<QVariantMap> data;
    bool isExpandClickArea = true;

    [[nodiscard]] static ClickOptions unexpanded()
    {
        ClickOptions o;
        o.isExpandClickArea = false;
        return o;
    }
    [[nodiscard]] static ClickOptions withId(QString id)
    {
        ClickOptions o;
        o.clickId = std::move(id);
        return o;
    }
};

// What every renderer holds: the chart's holders (never owned), the translated drawing step
// that contains failures, and click-region registration. Renderers live for one build of the
// chart body and keep nothing between frames but what they write back to the holders.
class BaseRenderer {
public:
    BaseRenderer(KLineChartController* controller, DataHolder& dataHolder);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Counted saves, so a failed paint can undo what is still open.
    void canvasSave(QPainter& p);
    void canvasRestore(QPainter& p);
    // Runs action translated by (dx, dy), the running translation kept in the data holder; a
    // throw is recorded and drawing goes on with the next step, the canvas and translation
    // restored whatever the action left open.
    void canvasTranslate(QPainter& p, double dx, double dy, const std::function<void()>& action);

    // Regions are given in the current drawing coordinates and stored in chart-view ones.
    void addOnClickCallbackFromLTRB(DataHolder::ClickCallback cb, double left, double top, double right, double bottom,
                                    const ClickOptions& options = {});
    void addOnClickCallbackFromLTWH(DataHolder::ClickCallback cb, double left, double top, double width,
                                    double height, const ClickOptions& options = {});
    void addOnClickCallbackFromOffset(DataHolder::ClickCallback cb, QPointF leftTop, QPointF rightTop,
                                      QPointF rightBottom, QPointF leftBottom);
    void addOnClickCallbackFromCenter(DataHolder::ClickCallback cb, double x, double y);
    // A legend's box in the current drawing coordinates, kept in chart-view ones so floating
    // tools can stay off it.
    void addLegendRect(const QRectF& box);

protected:
    [[nodiscard]] RenderScope scope(QSizeF size) const;

    KLineChartController* const controller;
    DataHolder& dataHolder;
    StyleHolder& styleHolder;
    ResourceHolder& resourceHolder;
    ConfigHolder& configHolder;
    TopHolder& topHolder;
};

// Runs fn; a throw is logged with the tag and swallowed (the children's own guards).
void logGuarded(const std::function<void()>& fn, const QString& tag);

} // namespace candlegraph
