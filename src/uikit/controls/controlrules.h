#pragma once

// Geometry and timing rules of the kit's controls, as plain functions so they can be
// checked without a display. Each widget calls its rule; nothing here keeps state.

#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace app {

namespace sliderrules {
inline constexpr double kStopMargin = 60;   // three-stop slider
inline constexpr double kRangeMargin = 16;  // integer-range slider
// Stop 0..2 under a pointer x in a three-stop slider of the given width (a half rounds up).
[[nodiscard]] int stopForX(double x, double width);
[[nodiscard]] double stopCentreX(int stop, double width);
// Value min..max under a pointer x in the integer-range slider.
[[nodiscard]] int valueForX(double x, double width, int min, int max);
[[nodiscard]] double thumbCentreX(int value, double width, int min, int max);
} // namespace sliderrules

namespace marqueerules {
inline constexpr int kMinCycleMs = 3000;
inline constexpr int kMaxCycleMs = 60000;
// One scroll cycle covers `distance` (text width + gap) at `velocity` px/s.
[[nodiscard]] int cycleMs(double distance, double velocity);
} // namespace marqueerules

namespace zoomrules {
inline constexpr double kInitialScale = 0.8;
// Zoom bar: +-0.1, rounded to 2 decimals, held to 0.5..2.0.
[[nodiscard]] double barStep(double scale, bool zoomIn);
// Wheel: x0.9 towards the user, x1.1 otherwise; held to 0.2..5.0 when applied.
[[nodiscard]] double wheelStep(double scale, int verticalDelta);
[[nodiscard]] double clampApplied(double scale);
// The bar's label: integer part of scale x 100, then "%".
[[nodiscard]] QString percentText(double scale);
// Address of the full-size image: a trailing "/mini" removed.
[[nodiscard]] QString fullSizeUrl(const QString& url);
} // namespace zoomrules

namespace menurules {
inline constexpr int kPanelGap = 8;
inline constexpr int kCloseGuardMs = 300;
inline constexpr int kDropdownGap = 5;
inline constexpr int kDropdownMaxHeight = 200;
// The expandable menu opens below only when more than 108 px remain under the title.
[[nodiscard]] bool opensBelow(int windowHeight, int titleTop, int titleHeight);
// The select box list: under the box (gap 5), as wide as the box, at most 200 high,
// never past the overlay's bottom.
[[nodiscard]] QRect dropdownListRect(const QRect& box, const QSize& overlay, int width);
} // namespace menurules

namespace listrules {
inline constexpr double kLoadMoreShare = 0.8;
inline constexpr double kRefreshOverscroll = -5;
[[nodiscard]] bool shouldLoadMore(double offset, double maxExtent, bool hasMore, bool loading);
// The same, for lists that ask once within `distance` pixels of the end instead of a share.
[[nodiscard]] bool shouldLoadMoreNearEnd(double offset, double maxExtent, double distance, bool hasMore, bool loading);
[[nodiscard]] bool shouldRefresh(double overscroll, bool refreshing);
} // namespace listrules

namespace tabrules {
inline constexpr double kIndicatorWidth = 20;
// The fixed-width underline in the label rectangle (bottom padding already removed).
[[nodiscard]] QLineF indicatorLine(const QRectF& rect, double width, double strokeWidth);
} // namespace tabrules

namespace phonerules {
// Width of the country-code box for a measured code width: + margins, arrow, gap, spare.
[[nodiscard]] int countryBoxWidth(int textWidth);
} // namespace phonerules

} // namespace app
