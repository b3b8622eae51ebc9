#pragma once

#include <QColor>
#include <QString>

#include <array>

namespace candlegraph {

enum class MainChartTypeEnum { candle, timeLine, todayTimeLine };
[[nodiscard]] QString toString(MainChartTypeEnum value); // "MainChartTypeEnum.candle"

// The older-page request: idle (no bars), load (first page on its way), loading (older page
// requested), waiting (the app deferred it), complete (more may be asked for), end (no older
// data), fail (the request timed out).
enum class LoadStatusEnum { idle, load, loading, waiting, complete, end, fail };
[[nodiscard]] QString toString(LoadStatusEnum value); // "LoadStatusEnum.loading"

// The palette of the indicator colour pickers and of the drawing board.
enum class KLineColorEnum { blue, purple, cyan, orange, yellow, pink, red, green };
[[nodiscard]] QString toString(KLineColorEnum value);
[[nodiscard]] quint32 colorArgb(KLineColorEnum value);
[[nodiscard]] const std::array<KLineColorEnum, 8>& kLineColorValues();

} // namespace candlegraph
