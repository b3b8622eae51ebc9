#pragma once

#include <QImage>
#include <QRect>

namespace app {

// A Gaussian blur of image, computed only for region (in the image's pixels) and returned as
// a picture of region's size: three box passes per axis, reading image pixels up to 3σ
// around region, with the picture's edges clamped (pixels beyond an edge repeat it). Pure,
// so it may run off the UI thread.
[[nodiscard]] QImage blurred(const QImage& image, const QRect& region, double sigma);

} // namespace app
