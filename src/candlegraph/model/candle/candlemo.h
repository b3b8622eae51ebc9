#pragma once

#include "candlegraph/enum/aidrawenum.h"
#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/model/candle/resultmos.h"
#include "corekit/json.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

// One price bar with every result the indicator computations attach to it. Bars are shared,
// never copied: the chart's lists, its time maps, the computations and the renderers all hold
// the same object, and a computation writes its results straight into the slots.
struct CandleMo {
    // A result slot holding exactly this value has no result for the bar.
    static constexpr double invalid = kInvalidValue;

    double high = 0;
    double open = 0;
    double low = 0;
    double close = 0;
    qint64 volume = 0;
    qint64 time = 0;       // bar start, epoch s; the bar's identity
    qint64 updateTime = 0; // last update as the feed delivered it, epoch s
    qint64 precision = 2;
    double emaFast = 0;
    double emaSlow = 0;
    double dif = invalid;
    double dea = invalid;
    double macd = invalid;
    double k = invalid;
    double d = invalid;
    double j = invalid;
    double rsi1 = invalid;
    double rsi2 = invalid;
    double rsi3 = invalid;
    double ma1 = invalid;
    double ma2 = invalid;
    double ma3 = invalid;
    double ma4 = invalid;
    double bollUp = invalid;
    double bollMb = invalid;
    double bollDn = invalid;
    double avgPrice = invalid;
    QString fullCode;
    BombList bombs;
    QString nineUp;
    QString nineDown;
    double atr = 0.0;
    // Each bar owns its result records; a computation may put a new one in place.
    std::shared_ptr<SmcMo> smc = std::make_shared<SmcMo>();
    std::shared_ptr<FbrMo> fbr = std::make_shared<FbrMo>();
    std::shared_ptr<AstMo> ast = std::make_shared<AstMo>();
    std::shared_ptr<AstMo> astLp = std::make_shared<AstMo>();
    std::shared_ptr<PinBarMo> pinBar = std::make_shared<PinBarMo>();
    std::shared_ptr<PglMo> pgl = std::make_shared<PglMo>();
    std::shared_ptr<EpiMo> epi = std::make_shared<EpiMo>();
    double fss = invalid;

    CandleMo() = default;
    // A copy would share the result records with its source; bars are passed by pointer.
    CandleMo(const CandleMo&) = delete;
    CandleMo& operator=(const CandleMo&) = delete;
    CandleMo(CandleMo&&) = default;
    CandleMo& operator=(CandleMo&&) = default;

    // Reads only "time" and "updateTime", both integers; anything else fails with the reason.
    [[nodiscard]] static std::optional<CandleMo> fromJson(const ordered_json& j, QString* error = nullptr);
    // "high", "open", "low", "close", "volume", "time", "updateTime", "precision", "avgPrice".
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString toString() const;

    // Bars are matched by their time.
    [[nodiscard]] bool operator==(const CandleMo& o) const { return time == o.time; }
};

using CandlePtr = std::shared_ptr<CandleMo>;
using CandleList = std::vector<CandlePtr>;
using CandleMap = std::map<qint64, CandlePtr>;

// The crosshair's bar and the next older one (the same bar when it is the oldest).
struct LongPressDataMo {
    CandlePtr candle = std::make_shared<CandleMo>();
    CandlePtr preCandle = std::make_shared<CandleMo>();
};

// A bar with the x of its slot centre, collected for the time-axis labels.
struct CandlePointMo {
    CandlePtr candle;
    double x = 0;
};

// A clickable region registered while painting; the corners in canvas coordinates.
struct PathRectMo {
    QString clickId;
    std::optional<QVariantMap> data;
    QList<QPointF> points;

    // Corners given as (left-bottom, left-top, right-bottom, right-top) are stored as
    // left-top, right-top, right-bottom, left-bottom, so the outline runs round the region.
    [[nodiscard]] static PathRectMo fromLTRB(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d);
    // Even-odd crossing test over the outline.
    [[nodiscard]] bool contains(const QPointF& point) const;
};

// A selected AI drawing; selections compare by kind, whatever the hidden flag says.
struct AiDrawMo {
    bool isHide = false;
    AiDrawEnum type = AiDrawEnum::trend;

    [[nodiscard]] bool operator==(const AiDrawMo& o) const { return type == o.type; }
};

// Time-point marker records: nothing in the system creates them yet.
struct TimePointMo {};
struct TimePointAnimTaskMo {};
struct WhaleMo {};
struct CalendarMo {};

} // namespace candlegraph

template <>
struct std::hash<candlegraph::CandleMo> {
    std::size_t operator()(const candlegraph::CandleMo& c) const noexcept { return std::hash<qint64>()(c.time); }
};
template <>
struct std::hash<candlegraph::AiDrawMo> {
    std::size_t operator()(const candlegraph::AiDrawMo& a) const noexcept { return std::hash<int>()(int(a.type)); }
};
