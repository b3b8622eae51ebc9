/*
 * Holds the arithmetic behind the controls as free functions without state, so each result depends
 * on the arguments and fixed constants alone. The slider functions come in pairs, one turning a
 * pointer position into a stop or value and the other placing the thumb for it. The rest decide
 * timing, zoom steps, geometry and when a list loads or refreshes.
 */
#include "uikit/controls/controlrules.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace sliderrules {
int stopForX(double x, double width)
{
    const double span = (width - 2 * kStopMargin) / 2;
    if (span <= 0)
        return 0;
    const double raw = std::clamp((x - kStopMargin) / span, 0.0, 2.0);
    // Halves go to the higher stop: raw 1.5 gives 2, raw 1.4 gives 1.
    return int(std::floor(raw + 0.5));
}

double stopCentreX(int stop, double width)
{
    return kStopMargin + (width - 2 * kStopMargin) / 2 * stop;
}

int valueForX(double x, double width, int min, int max)
{
    const int range = max - min;
    const double unit = (width - 2 * kRangeMargin) / range;
    if (range <= 0 || unit <= 0)
        return min;
    // Limited before rounding, so a pointer past either end gives min or max. From 10 to 20, a raw
    // 3.6 gives 14.
    const double raw = std::clamp((x - kRangeMargin) / unit, 0.0, double(range));
    return min + int(std::floor(raw + 0.5));
}

double thumbCentreX(int value, double width, int min, int max)
{
    if (max <= min)
        return kRangeMargin;
    return kRangeMargin + (width - 2 * kRangeMargin) / (max - min) * (value - min);
}
} // namespace sliderrules

namespace marqueerules {
int cycleMs(double distance, double velocity)
{
    // Written as a negation so that a NaN velocity is caught too. A distance of 300 at velocity 50
    // comes to 6000 ms before the limits apply.
    if (!(velocity > 0) || !std::isfinite(distance))
        return kMaxCycleMs;
    const double ms = std::round(distance / velocity * 1000.0);
    return int(std::clamp(ms, double(kMinCycleMs), double(kMaxCycleMs)));
}
} // namespace marqueerules

namespace zoomrules {
double barStep(double scale, bool zoomIn)
{
    const double next = zoomIn ? scale + 0.1 : scale - 0.1;
    // Rounding to two decimals keeps binary error from piling up over steps: 0.7 + 0.1 is
    // 0.7999999999999999 and becomes 0.8.
    const double rounded = QString::number(next, 'f', 2).toDouble();
    return std::clamp(rounded, 0.5, 2.0);
}

double wheelStep(double scale, int verticalDelta)
{
    // Steps multiply, so one in each direction ends at 0.99 of the start. The result is not
    // limited here.
    return verticalDelta > 0 ? scale * 0.9 : scale * 1.1;
}

double clampApplied(double scale)
{
    return std::clamp(scale, 0.2, 5.0);
}

QString percentText(double scale)
{
    return QString::number(static_cast<long long>(std::trunc(scale * 100))) + QLatin1Char('%');
}

QString fullSizeUrl(const QString& url)
{
    return url.endsWith(QLatin1String("/mini")) ? url.chopped(5) : url;
}
} // namespace zoomrules

namespace menurules {
bool opensBelow(int windowHeight, int titleTop, int titleHeight)
{
    return windowHeight > titleTop + titleHeight + kPanelGap + 100;
}

QRect dropdownListRect(const QRect& box, const QSize& overlay, int width)
{
    const int top = box.y() + box.height() + kDropdownGap;
    // Shrinks to the room left in the overlay, down to 0 when the list would start beyond its
    // lower edge.
    const int height = std::clamp(overlay.height() - top, 0, kDropdownMaxHeight);
    return {box.x(), top, width, height};
}
} // namespace menurules

namespace listrules {
bool shouldLoadMore(double offset, double maxExtent, bool hasMore, bool loading)
{
    // A list too short to scroll has offset 0 and extent 0, so it passes this test at once.
    return hasMore && !loading && offset >= kLoadMoreShare * maxExtent;
}

bool shouldLoadMoreNearEnd(double offset, double maxExtent, double distance, bool hasMore, bool loading)
{
    return hasMore && !loading && offset >= maxExtent - distance;
}

bool shouldRefresh(double overscroll, bool refreshing)
{
    return !refreshing && overscroll < kRefreshOverscroll;
}
} // namespace listrules

namespace tabrules {
QLineF indicatorLine(const QRectF& rect, double width, double strokeWidth)
{
    const double x = rect.left() + (rect.width() - width) / 2;
    const double y = rect.bottom() - strokeWidth;
    return {x, y, x + width, y};
}
} // namespace tabrules

namespace phonerules {
int countryBoxWidth(int textWidth)
{
    // The fixed parts add 48: text 30 wide gives 78, while text 5 wide is raised to 60 and text 90
    // wide is cut to 120.
    return std::clamp(textWidth + 16 + 22 + 2 + 8, 60, 120);
}
} // namespace phonerules

} // namespace app
