#pragma once

#include "app/chart/layoutmodel/chartlayouttypes.h"
#include "corekit/json.h"

#include <optional>

namespace app::chart {

// Where the chart layout is kept between runs; the controller reads and writes only through
// this, so tests hand it an in-memory one.
class ChartLayoutStorage {
public:
    virtual ~ChartLayoutStorage() = default;
    virtual void save(const ChartColumnPool& pool, int focusColumnIndex, ChartGridLayoutType type) = 0;
    [[nodiscard]] virtual std::optional<ChartMultiLayoutSnapshot> load() = 0;
    [[nodiscard]] virtual bool hasSavedLayout() const = 0;
};

// The market page's layout under "spMultiChartLayout_default" in the preference store, as
// compact JSON: "layoutMode", "layoutType", "focusColumnIndex", "columns" (six entries,
// null for an empty slot). A value of the wrong kind anywhere makes the whole text unread.
class ChartMultiLayoutStore : public ChartLayoutStorage {
public:
    static constexpr const char* kKey = "spMultiChartLayout_default";

    static ChartMultiLayoutStore& instance();

    void save(const ChartColumnPool& pool, int focusColumnIndex, ChartGridLayoutType type) override;
    [[nodiscard]] std::optional<ChartMultiLayoutSnapshot> load() override;
    [[nodiscard]] bool hasSavedLayout() const override;

    // The stored text for a layout (what save writes).
    [[nodiscard]] static QString encode(const ChartColumnPool& pool, int focusColumnIndex, ChartGridLayoutType type);
    // The snapshot of a stored text; none when blank or unreadable, with the reason.
    [[nodiscard]] static std::optional<ChartMultiLayoutSnapshot> decode(const QString& text, QString* why = nullptr);
    // Slots keep their array positions; entries past the sixth, nulls, non-objects and
    // entries with an empty id or symbol are left out. Throws on a non-text id or symbol.
    [[nodiscard]] static ChartColumnPool _parseColumnPool(const ordered_json& value);

private:
    [[nodiscard]] static QString storedText();
};

} // namespace app::chart
