#pragma once

#include "corekit/localoffsets.h"

#include <QHash>
#include <QString>

#include <map>
#include <vector>

namespace candlegraph {

// One built-in session, Beijing time "HH:MM:SS".
struct TradePeriod {
    QString startText;
    QString endText;
};

// A call-auction window in Beijing clock seconds; the end is not part of it.
struct CallMatchTime {
    int auctionStart = -1;
    int auctionEnd = -1;
    [[nodiscard]] bool operator==(const CallMatchTime& o) const = default;
};

// One bar: its first second and the first second after it (Beijing clock; the close may be
// 86400). (-1, -1) is no bar.
struct BarTime {
    int openTime = -1;
    int closeTime = -1;
    [[nodiscard]] bool isNone() const { return openTime == -1 || closeTime == -1; }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] bool operator==(const BarTime& o) const = default;
};

enum class BarType { minute };
[[nodiscard]] QString toString(BarType type); // "BarType.minute"

struct KlineTime {
    qint64 barCloseTime = -1; // epoch s; -1 when there is no bar
};

// Bars of the domestic futures and stock exchanges. They are counted in trading seconds from
// the day's first session (the evening one where there is one), so a bar may start in one
// session and end in the next, and the day's last bar may be short. Auction minutes belong
// to the bar that opens when the auction ends. Each owner keeps its own instance; the series
// hold the bar length of the last init only.
class KlineTimeUtil {
public:
    KlineTimeUtil();

    // Rebuilds both series for bars of `minutes`; below 1 leaves them empty.
    void init(int minutes);
    [[nodiscard]] KlineTime getKlineTime(qint64 time, const QString& symbol, int minutes) const;
    [[nodiscard]] BarTime getBarTime(int clock, const QString& symbol, int minutes, BarType type) const;
    [[nodiscard]] CallMatchTime getCallMatchTime(int clock, const QString& exchange) const;

    // One symbol's rows for bars of `minutes`, looked up once for a run of bars (a long
    // history asks for each). Points into the series: valid until the next init.
    struct SymbolSeries {
        const std::vector<CallMatchTime>* auctions = nullptr;
        const std::vector<BarTime>* exchangeBars = nullptr;
        const std::vector<BarTime>* productBars = nullptr;
        int minutes = 0;
    };
    [[nodiscard]] SymbolSeries seriesFor(const QString& symbol, int minutes) const;
    // The same answers over a looked-up symbol; the local weekday read through `offsets`.
    [[nodiscard]] static BarTime getBarTime(int clock, const SymbolSeries& series);
    [[nodiscard]] static KlineTime getKlineTime(qint64 time, const SymbolSeries& series, corekit::LocalOffsets& offsets);

    // "HH:MM:SS" as seconds, or -1.
    [[nodiscard]] static int stringTimeToSeconds(const QString& text);
    // The bar of the list holding t: open <= t < close (for a bar over midnight, t >= open
    // or t < close); the close variant also takes t equal to the close.
    [[nodiscard]] static BarTime findBar(const std::vector<BarTime>& bars, int t);
    [[nodiscard]] static BarTime findCloseBar(const std::vector<BarTime>& bars, int t);

    using Series = QHash<QString, std::map<BarType, std::map<int, std::vector<BarTime>>>>;
    [[nodiscard]] const QHash<QString, std::vector<TradePeriod>>& productSessions() const { return m_productSessions; }
    [[nodiscard]] const QHash<QString, std::vector<TradePeriod>>& exchangeSessions() const { return m_exchangeSessions; }
    [[nodiscard]] const Series& productSeries() const { return m_productSeries; }
    [[nodiscard]] const Series& exchangeSeries() const { return m_exchangeSeries; }

    // The bars of one session list for bars of `minutes` (what init stores per key).
    [[nodiscard]] static std::vector<BarTime> buildSeries(const std::vector<TradePeriod>& sessions, int minutes);

private:
    void initTradeTime();
    void initCallMatchTime();
    [[nodiscard]] static const std::vector<BarTime>* seriesOf(const Series& series, const QString& key, BarType type,
                                                              int minutes);

    QHash<QString, std::vector<TradePeriod>> m_productSessions;
    QHash<QString, std::vector<TradePeriod>> m_exchangeSessions;
    Series m_productSeries;
    Series m_exchangeSeries;
    QHash<QString, std::vector<CallMatchTime>> m_callMatchTimes;
};

} // namespace candlegraph
