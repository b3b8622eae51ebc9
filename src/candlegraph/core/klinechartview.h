#pragma once

#include <memory>

class QObject;

namespace candlegraph {

struct KLineConfigMo;

// What the controller asks of the chart element it is bound to. The element implements it
// and binds itself when it starts; requests made while nothing is bound are dropped.
class KLineChartView {
public:
    virtual ~KLineChartView() = default;

    // The element's object: its death ends the binding and owns the controller's animations.
    [[nodiscard]] virtual QObject* viewObject() = 0;
    // Rebuild the whole element (body, overlay layer, panel, drawing board).
    virtual void rebuild() = 0;
    // Rebuild only the chart body.
    virtual void rebuildKline() = 0;
    virtual void rebuildBombPanel() = 0;
    virtual void updateBombPanel() = 0;
    virtual void closeBombPanel() = 0;
    virtual void execBulletUpAnim() = 0;
    virtual void execBulletDownAnim() = 0;
    // Takes a new configuration and applies it to the controller's holders now.
    virtual void applyConfig(const std::shared_ptr<KLineConfigMo>& config) { (void)config; }
};

// The chart's gesture handler, as the controller reaches it: only to stop a running fling.
class KLineGestureLink {
public:
    virtual ~KLineGestureLink() = default;
    virtual void stopFling() = 0;
};

} // namespace candlegraph
