#pragma once

// Reads what a widget shows in an area: the ground (the colour most pixels have) and the
// pixel that stands out most from it, as the contrast ratio of the two (1 = invisible,
// 21 = black on white). Tests of the skins check text and grounds with it.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace testsupport {

// Relative luminance of an opaque colour (sRGB).
inline double luminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct AreaReading {
    QColor ground;
    QColor ink;          // the pixel of most contrast with the ground
    double contrast = 1; // of ink against ground
    [[nodiscard]] bool darkGround() const { return luminance(ground) < 0.2; }
};

inline AreaReading readArea(const QImage& shot, const QRect& area)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(img.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[img.pixel(x, y)];
    AreaReading out;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            out.ground = QColor(it.key());
        }
    out.ink = out.ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrastRatio(QColor(it.key()), out.ground);
        if (c > out.contrast) {
            out.contrast = c;
            out.ink = QColor(it.key());
        }
    }
    return out;
}

// `part`'s rect as `top` shows it, read from a fresh grab of `top`.
inline AreaReading readWidget(QWidget* top, QWidget* part)
{
    const QRect area(part->mapTo(top, QPoint(0, 0)), part->size());
    return readArea(top->grab().toImage(), area);
}

} // namespace testsupport
