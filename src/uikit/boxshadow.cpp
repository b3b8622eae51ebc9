/*
 * Draws soft shadows by blurring the alpha mask of a rounded box, tinting it and keeping the
 * finished image for reuse. Painting looks the image up by box size, corner radius, blur and
 * colour; a miss renders it and puts it at the front of a short list that drops its back entry
 * when over the limit. The offset is not part of the look-up, since it only moves where the image
 * is drawn. List and counter are per thread, so they need no lock.
 */
#include "uikit/boxshadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <deque>
#include <vector>

namespace app {
namespace {

// Three box-blur passes approximate a Gaussian; done on the alpha channel only.
void blurAlpha(QImage& img, int radius)
{
    if (radius <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : j;
                const int y = horizontal ? j : i;
                return img.scanLine(y)[x];
            };
            // The pass writes back into the same pixels, so it averages from a copy of the line;
            // otherwise it would read values already blurred.
            for (int i = 0; i < n; ++i)
                line[static_cast<size_t>(i)] = at(i);
            int sum = 0;
            const int win = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < n) ? line[static_cast<size_t>(i)] : 0;
            // The sum slides instead of being rebuilt: with radius 2 the window is 5 wide, and
            // after pixel 4 is written pixel 2 leaves and pixel 7 enters.
            for (int i = 0; i < n; ++i) {
                at(i) = static_cast<uchar>(sum / win);
                const int out = i - radius;
                const int in = i + radius + 1;
                if (out >= 0)
                    sum -= line[static_cast<size_t>(out)];
                if (in < n)
                    sum += line[static_cast<size_t>(in)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// The blurred, tinted shadows painted last, newest first. Popups and toasts repaint with the
// same box many times (a drag, a fade), so the blur is done once per look and size.
struct CachedShadow {
    QSizeF box;
    qreal radius;
    qreal blur;
    QRgb color;
    QImage image;
};
constexpr size_t kShadowCacheSize = 24;

std::deque<CachedShadow>& shadowCache()
{
    thread_local std::deque<CachedShadow> cache;
    return cache;
}

int& shadowRenders()
{
    thread_local int n = 0;
    return n;
}

QImage renderShadow(const QSizeF& box, qreal radius, const QColor& color, qreal blur)
{
    ++shadowRenders();
    // Room for the blur on each side: a 100 x 40 box with blur 10 gets a 120 x 60 image, and three
    // passes of radius 3 spread 9 pixels, within that margin.
    const int margin = static_cast<int>(std::ceil(blur));
    const QSize size(static_cast<int>(std::ceil(box.width())) + 2 * margin,
                     static_cast<int>(std::ceil(box.height())) + 2 * margin);
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, box.width(), box.height()), radius, radius);
        p.fillPath(path, Qt::black);
    }
    // A blur radius r spreads the edge over about r pixels: three passes of r/3 each side.
    blurAlpha(alpha, static_cast<int>(std::lround(blur / 3.0)));
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
    }
    return tinted;
}

const QImage& cachedShadow(const QSizeF& box, qreal radius, const QColor& color, qreal blur)
{
    std::deque<CachedShadow>& cache = shadowCache();
    const QRgb rgba = color.rgba();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->box == box && it->radius == radius && it->blur == blur && it->color == rgba) {
            if (it != cache.begin()) {
                // Moved out before the erase, which destroys the entry and invalidates the
                // iterator.
                CachedShadow hit = std::move(*it);
                cache.erase(it);
                cache.push_front(std::move(hit));
            }
            return cache.front().image;
        }
    }
    cache.push_front({box, radius, blur, rgba, renderShadow(box, radius, color, blur)});
    // The new entry is at the front, so trimming the back cannot remove the image being returned.
    // Use the returned reference before the next call, which may change the list.
    if (cache.size() > kShadowCacheSize)
        cache.pop_back();
    return cache.front().image;
}

} // namespace

qreal BoxShadow::extent() const
{
    return blur + std::max(std::abs(offset.x()), std::abs(offset.y()));
}

QMargins BoxShadow::reach(qreal spread) const
{
    const qreal around = blur + spread;
    const auto side = [](qreal v) { return std::max(0, static_cast<int>(std::ceil(v))); };
    // Offset (-2, 0) with blur 10 and no spread gives left 12, top 10, right 8, bottom 10. An
    // offset larger than the blur would make one side negative, so that side stops at 0.
    return {side(around - offset.x()), side(around - offset.y()), side(around + offset.x()), side(around + offset.y())};
}

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    if (shadow.color.alpha() == 0 || box.isEmpty())
        return;
    // Must round the blur as renderShadow does, or the box inside the image would not line up with
    // the painted one.
    const qreal margin = std::ceil(shadow.blur);
    painter.drawImage(box.topLeft() + shadow.offset - QPointF(margin, margin),
                      cachedShadow(box.size(), radius, shadow.color, shadow.blur));
}

int boxShadowRenders() { return shadowRenders(); }

} // namespace app
