/*
 * Converts candles to and from JSON, finds the bar at a given time and tests whether a point lies
 * in a four-cornered shape. The lookup is a binary search, so it relies on a list sorted newest
 * first. The hit test relies on the corner order that fromLTRB sets up.
 */
#include "candlegraph/model/candle/candlemo.h"

#include "candlegraph/util/periodutil.h"

#include <algorithm>
#include <iterator>

namespace candlegraph {

// Both times are required, and null counts as missing. The prices, volume and other fields are not
// read and keep their defaults.
std::optional<CandleMo> CandleMo::fromJson(const ordered_json& j, QString* error)
{
    auto readTime = [&](const char* key, qint64& out) {
        auto it = j.is_object() ? j.find(key) : j.end();
        if (it == j.end() || !it->is_number_integer()) {
            if (error)
                *error = QStringLiteral("\"%1\" is missing or not an integer").arg(QLatin1String(key));
            return false;
        }
        out = it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
        return true;
    };
    CandleMo c;
    if (!readTime("time", c.time) || !readTime("updateTime", c.updateTime))
        return std::nullopt;
    return c;
}

ordered_json CandleMo::toJson() const
{
    ordered_json out = ordered_json::object();
    out["high"] = high;
    out["open"] = open;
    out["low"] = low;
    out["close"] = close;
    out["volume"] = volume;
    out["time"] = time;
    out["updateTime"] = updateTime;
    out["precision"] = precision;
    out["avgPrice"] = avgPrice;
    return out;
}

QString CandleMo::toString() const
{
    return QStringLiteral("CandleMo{high: ") + formatDouble(high) + QStringLiteral(", open: ") + formatDouble(open)
        + QStringLiteral(", low: ") + formatDouble(low) + QStringLiteral(", close: ") + formatDouble(close)
        + QStringLiteral(", volume: ") + QString::number(volume) + QStringLiteral(", time: ") + QString::number(time)
        + QStringLiteral(", precision: ") + QString::number(precision) + QLatin1Char('}');
}

// With times 300, 200, 200, 100, asking for 200 returns the second of the two equal bars, and
// asking for 250 lands on 300 and returns null. An empty list, or a time newer than the first bar,
// ends at the begin check.
CandlePtr candleAtTime(const CandleList& newestFirst, qint64 time)
{
    // The first bar older than `time`; the one before it is the last bar at `time`, if any.
    const auto older = std::partition_point(newestFirst.begin(), newestFirst.end(),
                                            [time](const CandlePtr& c) { return !c || c->time >= time; });
    if (older == newestFirst.begin())
        return nullptr;
    const CandlePtr& c = *std::prev(older);
    return c && c->time == time ? c : nullptr;
}

PathRectMo PathRectMo::fromLTRB(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    PathRectMo r;
    // The corners are stored in walking order, so a and d are opposite, as are b and c. Storing
    // them as a, b, c, d would make the outline of such a shape cross itself.
    r.points = {b, d, c, a};
    return r;
}

// Counts the edges crossed by a ray running right from the point; an odd count means inside.
bool PathRectMo::contains(const QPointF& point) const
{
    bool inside = false;
    const int n = int(points.size());
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& pi = points[i];
        const QPointF& pj = points[j];
        // Having one end strictly below the test and the other not counts a shared corner once and
        // skips horizontal edges, so the division has no zero divisor. In a square from 0 to 10,
        // (0, 5) is inside and (10, 5) outside.
        if ((point.y() < pi.y()) != (point.y() < pj.y())) {
            const double x = (pj.x() - pi.x()) * (point.y() - pi.y()) / (pj.y() - pi.y()) + pi.x();
            if (point.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace candlegraph
