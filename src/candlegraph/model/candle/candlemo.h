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

// The pattern and structure records of one bar. Most bars of a long history carry none, so
// the block, and each record in it, is made only when a computation writes one.
struct CandleRecords {
    std::shared_ptr<SmcMo> smc;
    std::shared_ptr<FbrMo> fbr;
    std::shared_ptr<AstMo> ast;
    std::shared_ptr<AstMo> astLp;
    std::shared_ptr<PinBarMo> pinBar;
    std::shared_ptr<PglMo> pgl;
    std::shared_ptr<EpiMo> epi;
};

// One record of CandleRecords, named by its member.
template <class T>
using RecordSlot = std::shared_ptr<T> CandleRecords::*;

// One price bar with every result the indicator computations attach to it. Bars are shared,
// never copied: the chart's lists, the computations and the renderers all hold the same
// object, and a computation writes its results straight into the slots. Prices, times and the
// indicator values live in this one block; the rarer records in one more, made on demand.
struct CandleMo {
    // A result slot holding exactly this value has no result for the bar.
    static constexpr double invalid = kInvalidValue;

    // The close and the lines a chart's data-in writes on every bar (MA, BOLL, MACD) come
    // first, side by side: a long history's walks over them reach two cache lines a bar, not
    // four spread over the block.
    double close = 0;
    double ma1 = invalid;
    double ma2 = invalid;
    double ma3 = invalid;
    double ma4 = invalid;
    double bollUp = invalid;
    double bollMb = invalid;
    double bollDn = invalid;
    double emaFast = 0;
    double emaSlow = 0;
    double dif = invalid;
    double dea = invalid;
    double macd = invalid;
    double high = 0;
    double open = 0;
    double low = 0;
    qint64 volume = 0;
    qint64 time = 0;       // bar start, epoch s; the bar's identity
    qint64 updateTime = 0; // last update as the feed delivered it, epoch s
    qint64 precision = 2;
    double k = invalid;
    double d = invalid;
    double j = invalid;
    double rsi1 = invalid;
    double rsi2 = invalid;
    double rsi3 = invalid;
    double avgPrice = invalid;
    QString fullCode;
    BombList bombs;
    double atr = 0.0;
    double fss = invalid;
    // The nine-turn counts drawn above (rising) and below (falling) the bar; 0 draws none.
    qint8 nineUp = 0;
    qint8 nineDown = 0;

    CandleMo() = default;
    // A copy would share the result records with its source; bars are passed by pointer.
    CandleMo(const CandleMo&) = delete;
    CandleMo& operator=(const CandleMo&) = delete;
    CandleMo(CandleMo&&) = default;
    CandleMo& operator=(CandleMo&&) = default;

    // The record in `slot`, or an empty one (shared and never written) when the bar has none.
    template <class T>
    [[nodiscard]] const T& record(RecordSlot<T> slot) const
    {
        if (m_records)
            if (const std::shared_ptr<T>& r = (*m_records).*slot)
                return *r;
        return emptyRecord<T>();
    }
    // The record in `slot` to write into, made empty first when the bar has none.
    template <class T>
    T& editRecord(RecordSlot<T> slot)
    {
        std::shared_ptr<T>& r = records().*slot;
        if (!r)
            r = std::make_shared<T>();
        return *r;
    }
    // The record itself, null when the bar has none: to share it with another bar.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> sharedRecord(RecordSlot<T> slot) const
    {
        return m_records ? (*m_records).*slot : std::shared_ptr<T>();
    }
    // Whether the bar holds any record, and one in `slot`: a walk over a long history asks
    // this of every bar, most of which hold none.
    [[nodiscard]] bool hasRecords() const { return m_records != nullptr; }
    template <class T>
    [[nodiscard]] bool hasRecord(RecordSlot<T> slot) const
    {
        return m_records && (*m_records).*slot;
    }
    // Puts `r` in place (null clears the slot without making the block).
    template <class T>
    void setRecord(RecordSlot<T> slot, std::shared_ptr<T> r)
    {
        if (r || m_records)
            records().*slot = std::move(r);
    }
    [[nodiscard]] const SmcMo& smc() const { return record(&CandleRecords::smc); }
    [[nodiscard]] const FbrMo& fbr() const { return record(&CandleRecords::fbr); }
    [[nodiscard]] const AstMo& ast() const { return record(&CandleRecords::ast); }
    [[nodiscard]] const AstMo& astLp() const { return record(&CandleRecords::astLp); }
    [[nodiscard]] const PinBarMo& pinBar() const { return record(&CandleRecords::pinBar); }
    [[nodiscard]] const PglMo& pgl() const { return record(&CandleRecords::pgl); }
    [[nodiscard]] const EpiMo& epi() const { return record(&CandleRecords::epi); }

    // Reads only "time" and "updateTime", both integers; anything else fails with the reason.
    [[nodiscard]] static std::optional<CandleMo> fromJson(const ordered_json& j, QString* error = nullptr);
    // "high", "open", "low", "close", "volume", "time", "updateTime", "precision", "avgPrice".
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString toString() const;

    // Bars are matched by their time.
    [[nodiscard]] bool operator==(const CandleMo& o) const { return time == o.time; }

private:
    template <class T>
    static const T& emptyRecord()
    {
        static const T empty;
        return empty;
    }
    CandleRecords& records()
    {
        if (!m_records)
            m_records = std::make_unique<CandleRecords>();
        return *m_records;
    }

    std::unique_ptr<CandleRecords> m_records;
};

using CandlePtr = std::shared_ptr<CandleMo>;
using CandleList = std::vector<CandlePtr>;

// Asks for the memory of `bar` from slot `first` to slot `last` ahead of a walk that reads or
// writes them: a long history's bars are far apart and seldom cached, and a walk that waits
// on each bar in turn spends most of its time there.
template <class First, class Last>
inline void prefetchBarSlots(const CandleMo* bar, First CandleMo::*first, Last CandleMo::*last, bool forWriting)
{
#if defined(__GNUC__)
    if (forWriting) {
        __builtin_prefetch(&(bar->*first), 1);
        __builtin_prefetch(&(bar->*last), 1);
    } else {
        __builtin_prefetch(&(bar->*first), 0);
        __builtin_prefetch(&(bar->*last), 0);
    }
#else
    (void)bar, (void)first, (void)last, (void)forWriting;
#endif
}
using CandleMap = std::map<qint64, CandlePtr>;

// The bar of `time` in a list ordered newest first (a binary search; the last of equal times
// wins), or null.
[[nodiscard]] CandlePtr candleAtTime(const CandleList& newestFirst, qint64 time);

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
