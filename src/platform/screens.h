#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace platform {

struct ScreenDesc {
    QString name;
    QRect geometry;  // logical pixels
    QRect workArea;  // the geometry without panels and task bars
    double devicePixelRatio = 1.0;
    double logicalDpi = 96.0;
    bool primary = false;
};

// The monitors, in logical pixels.
class Screens {
public:
    virtual ~Screens() = default;
    [[nodiscard]] virtual QList<ScreenDesc> screens() const = 0;
    // The primary screen; a 1920x1080 default when there is none.
    [[nodiscard]] virtual ScreenDesc primary() const = 0;
    // The screen holding the point, else the primary screen.
    [[nodiscard]] virtual ScreenDesc screenAt(const QPoint& point) const = 0;
};

} // namespace platform
