#pragma once

// The per-bar and per-chart result records of the indicator computations. The chart holds
// and reads them; the computations fill them.

#include "corekit/json.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace candlegraph {

inline constexpr double kInvalidValue = -0.0000101;

// Smart-money result of one bar: working state of the swing detection, the order blocks,
// structure break, fair value gaps and equal highs/lows that originate at this bar.
struct SmcMo {
    qint64 swingSide = -1;
    double atr = 0;
    double topPrice = 0;
    qint64 topIndex = 0;
    double btmPrice = 0;
    qint64 btmIndex = 0;
    double swingObTop = kInvalidValue;
    double swingObBottom = kInvalidValue;
    qint64 swingObType = 0;
    quint32 bullColor = 0;
    quint32 bearColor = 0;
    double internalObTop = kInvalidValue;
    double internalObBottom = kInvalidValue;
    qint64 internalObType = 0;
    quint32 internalBullColor = 0;
    quint32 internalBearColor = 0;
    double structurePrice = kInvalidValue;
    qint64 structureSpan = 0;
    QString structureLabel;
    bool structureBullish = true;
    bool structureInternal = true;
    double bullFvgTop = kInvalidValue;
    double bullFvgBottom = kInvalidValue;
    double bearFvgTop = kInvalidValue;
    double bearFvgBottom = kInvalidValue;
    double eqHighPrice = kInvalidValue;
    double eqLowPrice = kInvalidValue;
    qint64 eqSpan = 0;
};

// A false-breakout box to draw from its origin bar to the right edge.
struct ObBox {
    qint64 obTime = 0;
    double top = 0;
    qint64 endTime = 0;
    double bottom = 0;
    quint32 color = 0;
};

// False-breakout-radar result of one bar.
struct FbrMo {
    double swingTop = 0;
    qint64 swingTopIndex = 0;
    double swingBtm = 0;
    qint64 swingBtmIndex = 0;
    double internalTop = 0;
    qint64 internalTopIndex = 0;
    double internalBtm = 0;
    qint64 internalBtmIndex = 0;
    double trailUp = 0;
    qint64 trailUpIndex = 0;
    double trailDn = 0;
    qint64 trailDnIndex = 0;
    bool swingTopArmed = true;
    bool swingBtmArmed = true;
    bool internalTopArmed = true;
    bool internalBtmArmed = true;
    double atr = 0;
    double downSignalPrice = kInvalidValue;
    double upSignalPrice = kInvalidValue;
    ObBox swingBox;
    ObBox internalBox;
};

// Adaptive-supertrend result of one bar; computed once `superTrend` holds a value.
struct AstMo {
    double volatility = 0.0;
    std::optional<double> assignedCentroid;
    std::optional<double> upperBand = 0.0;
    std::optional<double> lowerBand = 0.0;
    std::optional<double> superTrend;
    std::optional<qint64> direction;
    qint64 candleTime = 0;
    qint64 candleIndex = 0;
    QString text;
    qint64 type = -1;
    qint64 cluster = -1;
    double close = kInvalidValue;
    double bullFvg = kInvalidValue;
    double bearFvg = kInvalidValue;

    // "volatility", "assignedCentroid", "upperBand", "lowerBand", "superTrend", "direction",
    // "text", "type", "cluster", "close"; the time, index and bullet levels stay out.
    [[nodiscard]] ordered_json toJson() const;
    // From a new record: a missing, null or mistyped key gives 0.0 for the volatility, null
    // for the centroid, bands, line and direction, "" for the text, -1 for the type and the
    // cluster, and invalid for the close.
    [[nodiscard]] static AstMo fromJson(const ordered_json& j);
};

// A two-value mark of a pattern indicator: a price above the bar and one below it.
struct TwoValueMarkMo {
    double top = kInvalidValue;
    double bottom = kInvalidValue;
};
struct PinBarMo : TwoValueMarkMo {};
struct PglMo : TwoValueMarkMo {
    [[nodiscard]] QString toString() const;
};
struct EpiMo : TwoValueMarkMo {};

// The volume profile of a chart.
struct VpMo {
    std::vector<double> volumes;       // rising volume of row k at k, falling at num + k
    std::vector<bool> valueAreaFlags;  // row k lies in the value area
    std::vector<double> prices;        // num + 1 ascending row boundaries
    qint64 pocIndex = 0;
    double rowHeight = 0;
};

// One delta (order-flow) alert of the service.
struct DeltaItemMo {
    std::optional<QString> alertType; // "TOP" for a top
    std::optional<qint64> klineTime;  // the marked bar's time
    QList<QImage> images;

    // "alert_type" (text or null), "kline_time" (integer or null). Unlike most records a
    // value of the wrong type, or an item that is no object, throws: the reply is refused.
    [[nodiscard]] static DeltaItemMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace candlegraph
