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

// A pixel's four 8-bit channels in four 16-bit lanes, so one add moves all four sums.
inline uint64_t paperBlurLanes(uint32_t p)
{
    const uint64_t v = p;
    return (v & 0xFF) | ((v & 0xFF00) << 8) | ((v & 0xFF0000) << 16) | ((v & 0xFF000000) << 24);
}

// One box pass along a line of `count` pixels, with edges clamped. A box is at most 257
// wide, so a lane's sum (at most 255 per pixel) stays below 2^16.
void paperBoxLine(const uint32_t* in, uint32_t* out, int count, int radius)
{
    const int width = 2 * radius + 1;
    const uint64_t half = static_cast<uint64_t>(width / 2);
    // Dividing by the width as a multiply: exact for these small sums (n · width < 2^32).
    const uint64_t reciprocal = ((uint64_t(1) << 32) + static_cast<uint64_t>(width) - 1) / static_cast<uint64_t>(width);
    auto at = [&](int i) { return in[std::clamp(i, 0, count - 1)]; };
    uint64_t sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += paperBlurLanes(at(i));
    for (int i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= static_cast<uint32_t>((((sum >> (16 * c)) & 0xFFFF) + half) * reciprocal >> 32) << (8 * c);
        out[i] = v;
        // The leaving pixel is part of the sum, so no lane borrows from the next.
        sum = sum + paperBlurLanes(at(i + radius + 1)) - paperBlurLanes(at(i - radius));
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

    // Boxes stay under the lanes' 257 (sigma 70 gives 141), far above what the panel uses.
    const std::array<int, 3> boxes = paperBlurBoxes(std::min(sigma, 70.0));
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
                paperBoxLine(a.data() + at, b.data() + at, rowLength, box / 2);
            }
            a.swap(b);
        }
    };
    // In tiles, so both sides of the copy stay in cache.
    auto transpose = [&](int rowLength, int rows) {
        constexpr int kTile = 32;
        for (int ty = 0; ty < rows; ty += kTile)
            for (int tx = 0; tx < rowLength; tx += kTile)
                for (int y = ty; y < std::min(ty + kTile, rows); ++y)
                    for (int x = tx; x < std::min(tx + kTile, rowLength); ++x)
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
