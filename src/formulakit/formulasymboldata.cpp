/*
 * Turns the built-in names of a script into values taken from the chart, the bar positions or the
 * clock. read() is the dispatcher: it compares the name with one group after another and returns
 * at the first match. Results are per-bar series, single values for the whole chart, or absent
 * lists. Price columns come ready from the chart, position series need just the bar count, and
 * date and time series go through the chart's rows. Names based on the clock are worked out anew
 * on each call, so two reads may differ.
 */
#include "formulasymboldata.h"

#include "corekit/clock.h"

#include <QSet>
#include <QStringList>

#include <cmath>

namespace formulakit {

// Built on the first call and shared by reference afterwards. read() does not consult this list,
// so a name added here needs its own branch there to give a value.
const QStringList& reservedNames()
{
    static const QStringList names = {
        "CLOSE", "VOL", "OPEN", "HIGH", "LOW", "AMOUNT", "C", "V", "O", "H", "L", "AMO", "VOLR", "VOLINSTK", "OPI",
        "QHJSJ", "SETTLE", "ZSTJJ", "ISEQUAL", "ISUP", "ISDOWN", "DATE", "YEAR", "MONTH", "PERIOD", "WEEK",
        "WEEKDAY", "TIME", "DAY", "DATETIME", "TIME2", "WEEKOFYEAR", "DAYSTOTODAY", "HOUR", "MINUTE", "INDEXA",
        "INDEXC", "INDEXH", "INDEXL", "INDEXO", "INDEXV", "INDEXADV", "INDEXDEC", "ADVANCE", "DECLINE", "FROMOPEN",
        "TOTALFZNUM", "CURRBARSCOUNT", "TOTALBARSCOUNT", "ISLASTBAR", "BARSTATUS", "BARPOS", "CAPITAL",
        "TOTALCAPITAL", "EXCHANGE", "SETCODE", "CODE", "STKNAME", "TQFLAG", "HYBLOCK", "DYBLOCK", "GNBLOCK",
        "FGBLOCK", "ZSBLOCK", "ZHBLOCK", "ZDBLOCK", "HYZSCODE", "GNBLOCKNUM", "FGBLOCKNUM", "ZSBLOCKNUM",
        "ZHBLOCKNUM", "ZDBLOCKNUM", "HYSYL", "HYSJL", "DRAWNULL", "NULL", "MACHINEDATE", "MACHINETIME",
        "MACHINEWEEK", "TR", "AUTOFILTER", "DAYBARPOS", "PERIODBARPOS", "SEASONOFYEAR", "CURRENTDATE",
        "CURRENTTIME", "TIMETOT0"};
    return names;
}

// The callback may be empty; GetSymbolPeriodCacheData() tests it before the call.
FormulaSymbolData::FormulaSymbolData(const FormulaOption* option, std::function<void()> requestPeriodData)
    : m_option(option), m_requestPeriodData(std::move(requestPeriodData))
{
}

namespace {
// A per-bar series of numbers, written straight into a series.
template <typename F>
Value perBar(const std::vector<HistoryData>& bars, F f)
{
    SeriesPtr out = Series::make(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) out->set(i, f(bars[i], i));
    return Value(std::move(out));
}

// The same from the bar's place alone: the rows need not be made.
template <typename F>
Value perPlace(qsizetype n, F f)
{
    // n must not be negative, since the cast would make it a huge size. An empty chart gives an
    // empty series.
    SeriesPtr out = Series::make(size_t(n));
    for (size_t i = 0; i < size_t(n); ++i) out->set(i, f(i));
    return Value(std::move(out));
}

// The comparison is exact and case-sensitive, so lower-case names do not match.
bool oneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}
} // namespace

// Any other name gives an empty list here, while read() ends with a default Value. read() passes
// on just the names matched below, so the fallback concerns direct callers.
Value FormulaSymbolData::getSymbolCacheData(const QString& name) const
{
    const ChartData& c = chart();
    if (oneOf(name, {"CLOSE", "C"})) return c.GetClose();
    if (oneOf(name, {"VOL", "V"})) return c.GetVol();
    if (oneOf(name, {"OPEN", "O"})) return c.GetOpen();
    if (oneOf(name, {"HIGH", "H"})) return c.GetHigh();
    if (oneOf(name, {"LOW", "L"})) return c.GetLow();
    if (oneOf(name, {"AMOUNT", "AMO"})) return c.GetAmount();
    return Value::list();
}

Value FormulaSymbolData::GetSymbolPeriodCacheData(const QString&, const QString&) const
{
    // Built before the callback runs, so its length is the bar count from before the request.
    // Whatever the callback brings in is not part of this result, and neither argument affects it.
    Value result = Value::absentList(barCount());
    if (m_requestPeriodData) m_requestPeriodData();
    return result;
}

// Turns unit and value into a length in minutes and returns the position of that length in a
// table. Unit 3 with value 2 is 120 minutes and gives 11. Only the product counts, so unit 3 with
// value 24 gives 7, just like unit 4 with value 1. Unit 0 gives 0 whatever the value.
qint64 FormulaSymbolData::PERIOD() const
{
    const qint64 unit = chart().iPeriodUint;
    const qint64 value = chart().iPeriodValue;
    qint64 factor = 1;
    switch (unit) {
    case 0: return 0;
    case 3: factor = 60; break;
    case 4: factor = 1440; break;
    case 5: factor = 10080; break;
    case 6: factor = 43200; break;
    case 7: factor = 172800; break;
    case 8: factor = 525600; break;
    default: break;
    }
    // Wraps instead of overflowing for absurd period values; such a length matches nothing.
    const qint64 minutes = qint64(quint64(value) * quint64(factor));
    // The index is the result, so the order is fixed even though it is not sorted.
    static const qint64 lengths[] = {1, 3, 5, 10, 15, 30, 60, 1440, 10080, 43200, 525600, 120, 180, 240, 172800};
    for (qint64 i = 0; i < qint64(std::size(lengths)); ++i)
        if (lengths[i] == minutes) return i;
    // One past the last index, 14. A further table entry would get this same number and could no
    // longer be told from an unmatched length.
    return 15;
}

qint64 FormulaSymbolData::weekNumber(const QDateTime& dateTime)
{
    const QDateTime first(QDate(dateTime.date().year(), 1, 1), QTime(0, 0));
    // Qt numbers the weekdays from Monday as 1 to Sunday as 7.
    const qint64 w1 = first.date().dayOfWeek();
    // The difference is scaled to microseconds and the divisor is one day in that unit. The
    // integer division drops the time of day.
    const qint64 d = first.msecsTo(dateTime) * 1000 / 86400000000LL;
    const qint64 k = qint64(std::ceil(double(d + w1 - 1) / 7.0));
    // A year that begins on Friday, Saturday or Sunday counts one week less: when 1 January is a
    // Friday, that day gives ceil(4 / 7) - 1 = 0.
    return w1 <= 4 ? k : k - 1;
}

// Numbers the bars within each run of equal local dates, starting at 1. Three bars on one day and
// two on the next give 1, 2, 3, 1, 2. Each date is compared with that of the current run alone, so
// the bars must be in time order.
Value FormulaSymbolData::DayBarPos() const
{
    const auto& bars = chart().data();
    List out;
    out.reserve(bars.size());
    // Must come before front(), which is undefined on an empty vector.
    if (bars.empty()) return Value::list();
    QDate mark = bars.front().localDate;
    qint64 counter = 1;
    for (const HistoryData& b : bars) {
        const QDate d = b.localDate;
        if (d == mark) {
            out.emplace_back(counter++);
        } else {
            out.emplace_back(qint64(1));
            mark = d;
            // This bar has already taken 1, so the next one on the same day gets 2.
            counter = 2;
        }
    }
    return Value::list(std::move(out));
}

Value FormulaSymbolData::read(const QString& name) const
{
    const ChartData& c = chart();
    // Only the names that read dates, clock or bar numbers make the rows.
    const auto rows = [&c]() -> const std::vector<HistoryData>& { return c.data(); };
    const qsizetype n = barCount();
    if (oneOf(name, {"CLOSE", "C", "VOL", "V", "OPEN", "O", "HIGH", "H", "LOW", "L", "AMOUNT", "AMO"}))
        return getSymbolCacheData(name);
    if (oneOf(name, {"OPI", "VOLINSTK"})) return c.GetPosition();
    if (oneOf(name, {"SETTLE", "QHJSJ"})) return c.GetSettlementPrice();
    if (name == QLatin1String("ISEQUAL")) return c.GetIsEqual();
    if (name == QLatin1String("ISUP")) return c.GetIsUp();
    if (name == QLatin1String("ISDOWN")) return c.GetIsDown();
    // Counts down to 1 at the last bar, the mirror of BARPOS: five bars give 5, 4, 3, 2, 1.
    if (name == QLatin1String("CURRBARSCOUNT"))
        return perPlace(n, [n](size_t i) { return Value(qint64(n - qsizetype(i))); });
    if (name == QLatin1String("BARPOS"))
        return perPlace(n, [](size_t i) { return Value(qint64(i + 1)); });
    if (name == QLatin1String("DAYBARPOS")) return DayBarPos();
    if (name == QLatin1String("PERIODBARPOS"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(b.iTimeShareIndex); });
    if (name == QLatin1String("TOTALBARSCOUNT")) return Value(qint64(n));
    if (name == QLatin1String("TOTALFZNUM")) return Value(qint64(243));
    if (name == QLatin1String("ISLASTBAR"))
        return perPlace(n, [n](size_t i) { return Value(qint64(qsizetype(i) == n - 1 ? 1 : 0)); });
    if (name == QLatin1String("BARSTATUS"))
        return perPlace(n, [n](size_t i) {
            // The last bar is tested before the first, so a chart with a single bar gives 2, not
            // 1. Four bars give 1, 0, 0, 2.
            if (qsizetype(i) == n - 1) return Value(qint64(2));
            return Value(qint64(i == 0 ? 1 : 0));
        });
    if (oneOf(name, {"TOTALCAPITAL", "CAPITAL", "EXCHANGE", "HYBLOCK"})) return Value(QStringLiteral("未实现HYBLOCK"));
    if (name == QLatin1String("DYBLOCK")) return Value(QStringLiteral("DYBLOCK"));
    if (name == QLatin1String("GNBLOCK")) return Value(QStringLiteral("未实现GNBLOCK"));
    if (oneOf(name, {"FGBLOCK", "ZSBLOCK", "ZHBLOCK", "ZDBLOCK", "HYZSCODE", "GNBLOCKNUM", "FGBLOCKNUM",
                     "ZSBLOCKNUM", "ZHBLOCKNUM", "ZDBLOCKNUM", "HYSYL", "HYSJL", "DRAWNULL", "NULL"}))
        return Value::absentList(n);
    // Packs the date as year, month and day digits with the years counted from 1900: 20240305
    // becomes 1240305.
    const auto machineDate = [] {
        const QDate d = corekit::Clock::now().date();
        return qint64(d.year()) * 10000 + d.month() * 100 + d.day() - 19000000;
    };
    // Packs the time as hour, minute and second digits in a plain number, so 09:05:07 gives 90507
    // without the leading zero.
    const auto machineTime = [] {
        const QTime t = corekit::Clock::now().time();
        return qint64(t.hour()) * 10000 + t.minute() * 100 + t.second();
    };
    if (name == QLatin1String("MACHINEDATE")) return Value(machineDate());
    if (name == QLatin1String("MACHINETIME")) return Value(machineTime());
    if (name == QLatin1String("MACHINEWEEK")) return Value(qint64(corekit::Clock::now().date().dayOfWeek()));
    // Takes the bar's iTime in the machine's local time zone, whereas the other calendar names
    // here use localDate.
    if (name == QLatin1String("WEEKOFYEAR"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(weekNumber(QDateTime::fromSecsSinceEpoch(b.iTime))); });
    // Integer division groups the months by three: month 5 gives 4 / 3 + 1 = 2.
    if (name == QLatin1String("SEASONOFYEAR"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(qint64((b.localDate.month() - 1) / 3 + 1)); });
    if (oneOf(name, {"TR", "AUTOFILTER"})) return Value();
    if (oneOf(name, {"FROMOPEN", "SETCODE"})) return Value(qint64(c.strSymbol.contains(QLatin1String(".SH")) ? 1 : 0));
    if (name == QLatin1String("CODE")) return Value(c.strSymbol);
    if (name == QLatin1String("STKNAME")) return Value(QString());
    if (name == QLatin1String("TIME"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(b.iHourMinuteTime); });
    // iHourMinuteTime holds hours times 100 plus minutes, and this adds two zeros for the seconds.
    // A bar at 930 gives 93000 here, 9 for HOUR and 30 for MINUTE.
    if (name == QLatin1String("TIME2"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(b.iHourMinuteTime * 100); });
    // The same 1900-based form as MACHINEDATE, but stored as a double.
    if (name == QLatin1String("DATE"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(double(b.Date - 19000000)); });
    if (name == QLatin1String("DATETIME")) {
        // For units 1 and 2 the time follows the date: 20240305 and 930 give 202403050930. Other
        // units give the date alone. The year stays whole in both cases, unlike in DATE.
        const bool intraday = c.iPeriodUint == 1 || c.iPeriodUint == 2;
        return perBar(rows(), [intraday](const HistoryData& b, size_t) {
            return Value(intraday ? b.Date * 10000 + b.iHourMinuteTime : b.Date);
        });
    }
    if (name == QLatin1String("YEAR"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(qint64(b.localDate.year())); });
    if (name == QLatin1String("MONTH"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(qint64(b.localDate.month())); });
    if (oneOf(name, {"WEEK", "WEEKDAY"}))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(qint64(b.localDate.dayOfWeek())); });
    if (name == QLatin1String("DAY"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(qint64(b.localDate.day())); });
    if (name == QLatin1String("PERIOD")) return Value(PERIOD());
    if (name == QLatin1String("HOUR"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(b.iHourMinuteTime / 100); });
    // The clock is read once before the fill, so every bar holds the same number even if midnight
    // passes meanwhile. MACHINEDATE gives this number as a single value instead of a series.
    if (name == QLatin1String("CURRENTDATE")) {
        const qint64 d = machineDate();
        return Value(Series::filled(size_t(n), Value(d)));
    }
    if (name == QLatin1String("CURRENTTIME")) {
        const qint64 t = machineTime();
        return Value(Series::filled(size_t(n), Value(t)));
    }
    if (name == QLatin1String("MINUTE"))
        return perBar(rows(), [](const HistoryData& b, size_t) { return Value(b.iHourMinuteTime % 100); });
    // A name without a match is no error here; it gives the same default Value as TR and
    // AUTOFILTER.
    return Value();
}

} // namespace formulakit
