#pragma once

#include <QMap>
#include <QString>

namespace app::chart {

// The grids of the market page's chart area, in the order of the layout menu.
enum class ChartGridLayoutType { single, double_, four, multi };

// `chartPage` only comes out of older stored layouts and means the single layout.
enum class ChartLayoutMode { chartPage, multi };

// The names, labels and grid shapes of the layout types.
struct ChartGridLayoutTypeX {
    [[nodiscard]] static QString storageValue(ChartGridLayoutType t);
    // The first type whose name equals the text, else `double`.
    [[nodiscard]] static ChartGridLayoutType fromStorage(const QString& text);
    [[nodiscard]] static QString label(ChartGridLayoutType t);
    [[nodiscard]] static int count(ChartGridLayoutType t);
    [[nodiscard]] static int columnsPerRow(ChartGridLayoutType t);
    [[nodiscard]] static int rowCount(ChartGridLayoutType t);
    static constexpr ChartGridLayoutType all[] = {ChartGridLayoutType::single, ChartGridLayoutType::double_,
                                                  ChartGridLayoutType::four, ChartGridLayoutType::multi};
};

struct ChartLayoutModeCodec {
    [[nodiscard]] static QString storageValue(ChartLayoutMode m);
    // The first mode whose name equals the text, else `chartPage`.
    [[nodiscard]] static ChartLayoutMode fromStorage(const QString& text);
};

// One chart cell. The session id scopes the cell's own chart settings and stays with the
// cell when its symbol changes or it moves to another slot.
struct ChartColumnConfig {
    QString sessionId;
    QString symbol;
    bool operator==(const ChartColumnConfig&) const = default;
};

// Slot (0..5) -> cell.
using ChartColumnPool = QMap<int, ChartColumnConfig>;

struct ChartMultiLayoutSnapshot {
    ChartLayoutMode mode = ChartLayoutMode::multi;
    ChartGridLayoutType layoutType = ChartGridLayoutType::single;
    int focusColumnIndex = 0;
    ChartColumnPool columnPool;
};

inline constexpr int kMaxLayoutColumns = 6;

} // namespace app::chart
