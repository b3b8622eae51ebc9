#include "app/wallpaper/paperblur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace app {
namespace {

// Widths of the three boxes whose succession approximates a Gaussian of sigma.
std::array<int, 3> paperBlurBoxes(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(1, lower);
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, 3> boxes{};
    for (int i = 0; i < n; ++i)
        boxes[i] = i < lowerCount ? lower : upper;
    return boxes;
}

// One box pass along a line of `count` pixels, `stride` apart, with edges clamped.
void paperBoxLine(const uint32_t* in, uint32_t* out, int count, int stride, int radius)
{
    const int width = 2 * radius + 1;
    const uint32_t half = static_cast<uint32_t>(width / 2);
    auto at = [&](int i) { return in[static_cast<ptrdiff_t>(std::clamp(i, 0, count - 1)) * stride]; };
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i) {
        const uint32_t p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xFF;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= ((sum[c] + half) / static_cast<uint32_t>(width)) << (8 * c);
        out[static_cast<ptrdiff_t>(i) * stride] = v;
        const uint32_t leaving = at(i - radius);
        const uint32_t entering = at(i + radius + 1);
        for (int c = 0; c < 4; ++c)
            sum[c] += ((entering >> (8 * c)) & 0xFF) - ((leaving >> (8 * c)) & 0xFF);
    }
}

} // namespace

QImage blurred(const QImage& image, const QRect& region, double sigma)
{
    const QRect wanted = region.intersected(image.rect());
    if (wanted.isEmpty())
        return {};
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!(sigma > 0))
        return source.copy(wanted);

    const std::array<int, 3> boxes = paperBlurBoxes(sigma);
    int margin = 0;
    for (int b : boxes)
        margin += b / 2;
    // The work area: the region and what its blur reads, inside the picture. Pixels beyond
    // the picture's edge are its edge pixels, so clamping at the work area's picture sides is
    // exact; at its inner sides the margin keeps the error out of the region.
    const QRect work = wanted.adjusted(-margin, -margin, margin, margin).intersected(source.rect());
    const int w = work.width();
    const int h = work.height();
    std::vector<uint32_t> a(static_cast<size_t>(w) * h);
    std::vector<uint32_t> b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(source.constScanLine(work.top() + y)) + work.left();
        std::copy(line, line + w, a.begin() + static_cast<ptrdiff_t>(y) * w);
    }
    // Rows, then columns as the rows of the transposed picture: both passes walk memory in order.
    auto boxRows = [&](int rowLength, int rows) {
        for (int box : boxes) {
            for (int y = 0; y < rows; ++y) {
                const ptrdiff_t at = static_cast<ptrdiff_t>(y) * rowLength;
                paperBoxLine(a.data() + at, b.data() + at, rowLength, 1, box / 2);
            }
            a.swap(b);
        }
    };
    auto transpose = [&](int rowLength, int rows) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < rowLength; ++x)
                b[static_cast<size_t>(x) * rows + y] = a[static_cast<size_t>(y) * rowLength + x];
        a.swap(b);
    };
    boxRows(w, h);
    transpose(w, h);
    boxRows(h, w);
    transpose(h, w);

    QImage out(wanted.size(), QImage::Format_ARGB32_Premultiplied);
    const int dx = wanted.left() - work.left();
    const int dy = wanted.top() - work.top();
    for (int y = 0; y < out.height(); ++y) {
        const uint32_t* row = a.data() + static_cast<ptrdiff_t>(y + dy) * w + dx;
        std::copy(row, row + out.width(), reinterpret_cast<uint32_t*>(out.scanLine(y)));
    }
    return out;
}

} // namespace app
