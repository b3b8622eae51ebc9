#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>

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

    // The virtual desktop: every monitor's geometry together.
    [[nodiscard]] QRect virtualGeometry() const
    {
        QRect all;
        for (const ScreenDesc& s : screens())
            all = all.united(s.geometry);
        return all.isEmpty() ? primary().geometry : all;
    }
    // The monitor a rectangle belongs to: the one it overlaps most, else the nearest.
    [[nodiscard]] ScreenDesc nearest(const QRect& r) const
    {
        const QList<ScreenDesc> all = screens();
        if (all.isEmpty())
            return primary();
        qint64 bestArea = 0;
        qsizetype best = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QRect in = all.at(i).geometry.intersected(r);
            const qint64 a = in.isEmpty() ? 0 : qint64(in.width()) * in.height();
            if (a > bestArea) {
                bestArea = a;
                best = i;
            }
        }
        if (best < 0) {
            qint64 bestDistance = -1;
            const QPoint c = r.center();
            for (qsizetype i = 0; i < all.size(); ++i) {
                const QRect g = all.at(i).geometry;
                const qint64 dx = std::max({qint64(g.left()) - c.x(), qint64(0), qint64(c.x()) - g.right()});
                const qint64 dy = std::max({qint64(g.top()) - c.y(), qint64(0), qint64(c.y()) - g.bottom()});
                const qint64 d = dx * dx + dy * dy;
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
        }
        return all.at(best);
    }
};

} // namespace platform
