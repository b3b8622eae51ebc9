/*
 * Holds the bars of a run, either as rows or as columns, and hands them to scripts as one series
 * per quantity. The FormulaOption factories put the bars into a ChartData; its getters read the
 * columns directly when there are any and the rows otherwise, so rows over columns are made only
 * on demand. Price series go through a cache kept per thread, which is checked against the bars on
 * each request; the other series are built anew on each call. The same types also convert to and
 * from JSON, where bars are written as rows.
 */
#include "formulaoption.h"

#include "corekit/jsonfields.h"

#include <QDateTime>

#include <bit>
#include <cmath>
#include <cstring>

namespace formulakit {

using corekit::jsonfield::boolOf;
using corekit::jsonfield::intOf;
using corekit::jsonfield::numberOf;
using corekit::jsonfield::stringOf;

namespace {

// yyyymmdd from one calendar conversion: year(), month() and day() would each convert again.
qint64 dateNumber(QDate date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // Decimal places keep the parts apart: 5 March 2024 gives 20240000 + 300 + 5 = 20240305, so
    // these numbers sort like the dates.
    return qint64(y) * 10000 + m * 100 + d;
}

} // namespace

// The prices come as close, high, low, open, unlike BarInput::append, which takes open, high, low,
// close. All are doubles, so the compiler does not notice a swap.
HistoryData::HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time,
                         qint64 barNumber)
    : iTime(time), High(high), Open(open), Low(low), Close(close), Vol(volume), iTimeShareIndex(barNumber)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
    localDate = local.date();
    const QTime t = local.time();
    // Hours times 100 plus minutes, local time: 14:05 gives 1405 and 00:05 gives 5.
    iHourMinuteTime = t.hour() * 100 + t.minute();
    Date = dateNumber(localDate);
}

// Fills the same fields from one clockAt() call; the caller keeps a single offsets object for its
// whole loop, as makeRows() does.
HistoryData::HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time,
                         qint64 barNumber, corekit::LocalOffsets& offsets)
    : iTime(time), High(high), Open(open), Low(low), Close(close), Vol(volume), iTimeShareIndex(barNumber)
{
    const corekit::LocalOffsets::Clock clock = offsets.clockAt(time);
    localDate = clock.date;
    iHourMinuteTime = clock.hour() * 100 + clock.minute();
    Date = clock.dateNumber;
}

// localDate is not written, as fromJson derives it again from iTime.
ordered_json HistoryData::toJson() const
{
    ordered_json j;
    j["iTime"] = iTime;
    j["High"] = High;
    j["Open"] = Open;
    j["Low"] = Low;
    j["Close"] = Close;
    j["Vol"] = Vol;
    j["Position"] = Position;
    j["Turnover"] = Turnover;
    j["fPercent"] = fPercent;
    j["iTimeShareIndex"] = iTimeShareIndex;
    j["iHourMinuteTime"] = iHourMinuteTime;
    j["Date"] = Date;
    return j;
}

// A field that yields no value becomes 0. "iHourMinuteTime" and "Date" are not read back: the
// constructor computes them from iTime in the reader's time zone, so they can differ from the
// written ones if that zone is another.
HistoryData HistoryData::fromJson(const ordered_json& j)
{
    HistoryData h(numberOf(j, "Close").value_or(0.0), numberOf(j, "High").value_or(0.0), numberOf(j, "Low").value_or(0.0),
                  numberOf(j, "Open").value_or(0.0), intOf(j, "Vol").value_or(0), intOf(j, "iTime").value_or(0),
                  intOf(j, "iTimeShareIndex").value_or(0));
    h.Position = intOf(j, "Position").value_or(0);
    h.Turnover = intOf(j, "Turnover").value_or(0);
    h.fPercent = numberOf(j, "fPercent").value_or(0.0);
    return h;
}

// Written out because a std::mutex can be neither copied nor moved. The copy starts with a lock of
// its own and null rows, and since o's rows are not touched, o's lock is not needed.
BarInput::BarInput(const BarInput& o)
    : open(o.open), high(o.high), low(o.low), close(o.close), volume(o.volume), time(o.time),
      firstNumber(o.firstNumber)
{
}

// Takes the made rows along with the columns they belong to. This happens without o's lock, so no
// other thread may be using o.
BarInput::BarInput(BarInput&& o) noexcept
    : open(std::move(o.open)), high(std::move(o.high)), low(std::move(o.low)), close(std::move(o.close)),
      volume(std::move(o.volume)), time(std::move(o.time)), firstNumber(o.firstNumber), m_rows(std::move(o.m_rows))
{
}

BarInput& BarInput::operator=(const BarInput& o)
{
    if (this != &o) {
        open = o.open, high = o.high, low = o.low, close = o.close, volume = o.volume, time = o.time;
        firstNumber = o.firstNumber;
        // Rows made from the former columns would no longer fit the new ones.
        m_rows.reset();
    }
    return *this;
}

BarInput& BarInput::operator=(BarInput&& o) noexcept
{
    if (this != &o) {
        open = std::move(o.open), high = std::move(o.high), low = std::move(o.low), close = std::move(o.close);
        volume = std::move(o.volume), time = std::move(o.time);
        firstNumber = o.firstNumber;
        // Replaces the old rows even when o has none, so no rows of the former columns stay
        // behind.
        m_rows = std::move(o.m_rows);
    }
    return *this;
}

void BarInput::reserve(size_t n)
{
    for (auto* v : {&open, &high, &low, &close})
        v->reserve(n);
    volume.reserve(n);
    time.reserve(n);
}

// Needs sole access, as neither the columns nor m_rows are locked here. A reference obtained from
// rows() must not be kept across this call, since the reset gives up the vector behind it.
void BarInput::append(double o, double h, double l, double c, qint64 v, qint64 t)
{
    open.push_back(o);
    high.push_back(h);
    low.push_back(l);
    close.push_back(c);
    volume.push_back(v);
    time.push_back(t);
    m_rows.reset();
}

// Prices are compared as doubles: a column holding NaN makes the object unequal even to itself,
// and 0.0 equals -0.0. The same bars with another firstNumber are not equal.
bool BarInput::operator==(const BarInput& o) const
{
    return firstNumber == o.firstNumber && time == o.time && close == o.close && open == o.open && high == o.high
        && low == o.low && volume == o.volume;
}

// Bars are numbered on from firstNumber: with 101, three bars get 101, 102 and 103. size() is the
// length of close, so the other columns must be at least that long.
std::vector<HistoryData> BarInput::makeRows() const
{
    std::vector<HistoryData> out;
    out.reserve(size());
    corekit::LocalOffsets offsets;
    for (size_t i = 0; i < size(); ++i)
        out.emplace_back(close[i], high[i], low[i], open[i], volume[i], time[i], firstNumber + qint64(i), offsets);
    return out;
}

const std::vector<HistoryData>& BarInput::rows() const
{
    // Held while the rows are being made, so threads asking at the same time wait and then share
    // one vector. The returned reference is used after the lock is released, which is why shared
    // columns must stay unchanged.
    std::lock_guard lock(m_rowsLock);
    // Columns pushed onto directly (not by append()) are caught by their length.
    if (!m_rows || m_rows->size() != size())
        m_rows = std::make_shared<const std::vector<HistoryData>>(makeRows());
    return *m_rows;
}

bool BarInput::hasRows() const
{
    std::lock_guard lock(m_rowsLock);
    return m_rows != nullptr;
}

ChartData::ChartData(std::vector<HistoryData> bars, qint64 periodUnit, qint64 periodValue, QString symbol)
    : ChartData(std::make_shared<const std::vector<HistoryData>>(std::move(bars)), periodUnit, periodValue,
                std::move(symbol))
{
}

ChartData::ChartData(SharedHistory bars, qint64 periodUnit, qint64 periodValue, QString symbol)
    : strSymbol(std::move(symbol)), iPeriodUint(periodUnit), iPeriodValue(periodValue), m_bars(std::move(bars))
{
}

// Sets m_columns and leaves m_bars null, which keeps the rule that at most one of them is set.
ChartData::ChartData(std::shared_ptr<const BarInput> bars, qint64 periodUnit, qint64 periodValue, QString symbol)
    : strSymbol(std::move(symbol)), iPeriodUint(periodUnit), iPeriodValue(periodValue), m_columns(std::move(bars))
{
}

const std::vector<HistoryData>& ChartData::data() const
{
    // The result is a reference, so the case without bars needs an empty vector that outlives the
    // call.
    static const std::vector<HistoryData> none;
    if (m_columns) return m_columns->rows();
    return m_bars ? *m_bars : none;
}

// Asks the columns for their length instead of going through data(), which would make the rows.
qsizetype ChartData::count() const
{
    if (m_columns) return qsizetype(m_columns->size());
    return m_bars ? qsizetype(m_bars->size()) : 0;
}

void ChartData::setData(std::vector<HistoryData> bars)
{
    m_bars = std::make_shared<const std::vector<HistoryData>>(std::move(bars));
    // data() and the getters look at m_columns first; left set, it would hide the new rows.
    m_columns.reset();
}

namespace {
// One column of the bars, item i from f(i), read straight into a series (no value per bar).
template <typename F>
Value barColumn(size_t n, F f)
{
    SeriesPtr out = Series::make(n);
    // Words first, tags in one fill after: a tag store (a byte) would otherwise make each
    // step reload the series' pointers.
    using Item = decltype(f(size_t(0)));
    // The return type of f decides the tag of the whole column at compile time: a double gives
    // Real, an integer gives Int. Integers keep their bit pattern, so -1 is stored as a word with
    // all bits set.
    constexpr bool real = std::is_floating_point_v<Item>;
    quint64* words = out->words();
    for (size_t i = 0; i < n; ++i) {
        if constexpr (real) words[i] = std::bit_cast<quint64>(double(f(i)));
        else words[i] = quint64(qint64(f(i)));
    }
    if (n > 0) std::memset(out->tags(), real ? Series::Real : Series::Int, n);
    return Value(std::move(out));
}

// The four price columns of the bars a thread ran over last, shared by every run over the
// same bars: the chart's pattern scripts read them all, and one script reads each under two
// names. No routine writes into an argument's series, so a column stays as made. Series are
// not shared across threads (a series makes its list lazily). The one holder of bars may
// still add a bar or change the last one in place: the length, storage and last bar are
// compared as well.
struct LastBar {
    qint64 time = 0;
    // Prices are kept as bits so that the defaulted comparison finds a NaN equal to the same NaN.
    // Compared as doubles, a last bar with a NaN price would never match and the columns would be
    // rebuilt on every request.
    quint64 close = 0, open = 0, high = 0, low = 0;
    bool operator==(const LastBar&) const = default;
};
LastBar lastBar(qint64 time, double close, double open, double high, double low)
{
    return {time, std::bit_cast<quint64>(close), std::bit_cast<quint64>(open), std::bit_cast<quint64>(high),
            std::bit_cast<quint64>(low)};
}

struct PriceColumns {
    // Weak, so the cache does not keep the bars of a finished run in memory.
    std::weak_ptr<const void> owner;
    // Address of the rows or of the close column; it is only compared, never read through.
    const void* data = nullptr;
    size_t size = 0;
    LastBar last;
    SeriesPtr close, open, high, low;

    [[nodiscard]] bool holds(const std::shared_ptr<const void>& bars, const void* storage, size_t n,
                             const LastBar& newest) const
    {
        // A null close means nothing was made yet. Neither pointer ordering before the other means
        // both belong to the same owner. Beyond that, new storage shows in the address, a bar
        // added within the capacity shows in the size, and a last bar changed in place shows in
        // its numbers. A change to an earlier bar would go unnoticed, so only the last may be
        // altered in place.
        return close && !owner.expired() && !owner.owner_before(bars) && !bars.owner_before(owner)
            && data == storage && size == n && (n == 0 || last == newest);
    }
    void make(size_t n)
    {
        close = Series::make(n);
        open = Series::make(n);
        high = Series::make(n);
        low = Series::make(n);
    }
    void tag(size_t n)
    {
        if (n > 0)
            for (const SeriesPtr& s : {close, open, high, low}) std::memset(s->tags(), Series::Real, n);
    }
};
// One set per thread, used by both overloads below: a thread that alternates between two sets of
// bars rebuilds the columns at each switch.
thread_local PriceColumns t_prices;

// Dereferences rows, so it must not be null; priceColumn() checks that. The returned reference
// points into the thread's cache and shows other bars after a call for them, so a caller copies
// what it needs at once.
const PriceColumns& priceColumns(const SharedHistory& rows)
{
    PriceColumns& p = t_prices;
    const std::vector<HistoryData>& bars = *rows;
    const size_t n = bars.size();
    // back() must not be called on an empty vector, so no bars give a default LastBar.
    const LastBar newest = n ? lastBar(bars.back().iTime, bars.back().Close, bars.back().Open, bars.back().High,
                                       bars.back().Low)
                             : LastBar{};
    if (p.holds(rows, bars.data(), n, newest)) return p;
    // Starts from new series instead of refilling the old ones, which earlier runs may still hold.
    // The owner is empty from here until the columns are filled, so if an exception ends the work
    // halfway, holds() refuses the unfinished set next time.
    p = {};
    p.make(n);
    quint64 *c = p.close->words(), *o = p.open->words(), *h = p.high->words(), *l = p.low->words();
    for (size_t i = 0; i < n; ++i) {
        const HistoryData& b = bars[i];
        c[i] = std::bit_cast<quint64>(b.Close);
        o[i] = std::bit_cast<quint64>(b.Open);
        h[i] = std::bit_cast<quint64>(b.High);
        l[i] = std::bit_cast<quint64>(b.Low);
    }
    p.tag(n);
    p.owner = rows;
    p.data = bars.data();
    p.size = n;
    p.last = newest;
    return p;
}

// The same steps for columns. The address of close stands for the whole set, and the other three
// price columns must be as long as close, because n items are copied from each.
const PriceColumns& priceColumns(const std::shared_ptr<const BarInput>& columns)
{
    PriceColumns& p = t_prices;
    const BarInput& bars = *columns;
    const size_t n = bars.size();
    const LastBar newest = n ? lastBar(bars.time[n - 1], bars.close[n - 1], bars.open[n - 1], bars.high[n - 1],
                                       bars.low[n - 1])
                             : LastBar{};
    if (p.holds(columns, bars.close.data(), n, newest)) return p;
    p = {};
    p.make(n);
    // A double's word is its bits: the columns are copied as they stand.
    static_assert(sizeof(double) == sizeof(quint64));
    // An empty vector may give a null data(), which must not be passed to memcpy.
    if (n > 0) {
        std::memcpy(p.close->words(), bars.close.data(), n * sizeof(double));
        std::memcpy(p.open->words(), bars.open.data(), n * sizeof(double));
        std::memcpy(p.high->words(), bars.high.data(), n * sizeof(double));
        std::memcpy(p.low->words(), bars.low.data(), n * sizeof(double));
    }
    p.tag(n);
    p.owner = columns;
    p.data = bars.close.data();
    p.size = n;
    p.last = newest;
    return p;
}

// A per-bar column read from the rows or from the columns, whichever the run was given.
template <typename FromRow, typename FromColumns>
Value eachBar(const ChartData& chart, FromRow fromRow, FromColumns fromColumns)
{
    // Tests for columns before calling data(), which would otherwise make all the rows. Both
    // readers must return the same type, or the tag of the series would depend on how the bars
    // were given.
    if (const std::shared_ptr<const BarInput>& c = chart.columns())
        return barColumn(c->size(), [&b = *c, &fromColumns](size_t i) { return fromColumns(b, i); });
    const std::vector<HistoryData>& bars = chart.data();
    return barColumn(bars.size(), [&bars, &fromRow](size_t i) { return fromRow(bars[i]); });
}

// A price column: from the columns or the rows, whichever the run was given.
Value priceColumn(const std::shared_ptr<const BarInput>& columns, const SharedHistory& rows,
                  SeriesPtr PriceColumns::*which)
{
    // The chosen series pointer goes into the Value, so the result does not depend on the cache
    // keeping that set. Without rows or columns the result is a series of length 0.
    if (columns) return Value(priceColumns(columns).*which);
    return rows ? Value(priceColumns(rows).*which) : Value(Series::make(0));
}
} // namespace

// The first of these four getters fills all four price columns; the others then find them in the
// cache as long as the bars are unchanged.
Value ChartData::GetClose() const { return priceColumn(m_columns, m_bars, &PriceColumns::close); }
Value ChartData::GetOpen() const { return priceColumn(m_columns, m_bars, &PriceColumns::open); }
Value ChartData::GetHigh() const { return priceColumn(m_columns, m_bars, &PriceColumns::high); }
Value ChartData::GetLow() const { return priceColumn(m_columns, m_bars, &PriceColumns::low); }
Value ChartData::GetVol() const
{
    // Volumes become doubles, so the series is tagged Real and counts beyond 2^53 may be rounded.
    return eachBar(
        *this, [](const HistoryData& b) { return double(b.Vol) / 1; },
        [](const BarInput& c, size_t i) { return double(c.volume[i]) / 1; });
}
// Columns carry no turnover or open interest: their rows hold 0 there too.
Value ChartData::GetAmount() const
{
    return eachBar(
        *this, [](const HistoryData& b) { return b.Turnover; }, [](const BarInput&, size_t) { return qint64(0); });
}
Value ChartData::GetPosition() const
{
    return eachBar(
        *this, [](const HistoryData& b) { return b.Position; }, [](const BarInput&, size_t) { return qint64(0); });
}
// Gives 1 or 0 as integers. For open 10 and close 10.5, this getter gives 1 and the two below give
// 0. If either price is NaN, all three give 0.
Value ChartData::GetIsUp() const
{
    return eachBar(
        *this, [](const HistoryData& b) { return qint64(b.Close > b.Open ? 1 : 0); },
        [](const BarInput& c, size_t i) { return qint64(c.close[i] > c.open[i] ? 1 : 0); });
}
Value ChartData::GetIsDown() const
{
    return eachBar(
        *this, [](const HistoryData& b) { return qint64(b.Close < b.Open ? 1 : 0); },
        [](const BarInput& c, size_t i) { return qint64(c.close[i] < c.open[i] ? 1 : 0); });
}
Value ChartData::GetIsEqual() const
{
    return eachBar(
        *this, [](const HistoryData& b) { return qint64(b.Close == b.Open ? 1 : 0); },
        [](const BarInput& c, size_t i) { return qint64(c.close[i] == c.open[i] ? 1 : 0); });
}

ordered_json ChartData::toJson() const
{
    ordered_json j;
    j["strSymbol"] = strSymbol.toStdString();
    j["strName"] = strName.toStdString();
    j["iPeriodUint"] = iPeriodUint;
    j["iPeriodValue"] = iPeriodValue;
    ordered_json bars = ordered_json::array();
    // Over columns this call makes the rows and keeps them with the columns.
    for (const HistoryData& b : data()) bars.push_back(b.toJson());
    j["data"] = bars;
    return j;
}

// The result holds rows, never columns, even if the chart was written from columns. A missing
// "data", or one that is not an array, gives a chart without bars.
ChartData ChartData::fromJson(const ordered_json& j)
{
    ChartData c;
    c.strSymbol = stringOf(j, "strSymbol").value_or(QString());
    c.strName = stringOf(j, "strName").value_or(QString());
    c.iPeriodUint = intOf(j, "iPeriodUint").value_or(0);
    c.iPeriodValue = intOf(j, "iPeriodValue").value_or(0);
    std::vector<HistoryData> bars;
    auto it = j.find("data");
    if (it != j.end() && it->is_array())
        for (const auto& b : *it) bars.push_back(HistoryData::fromJson(b));
    c.setData(std::move(bars));
    return c;
}

FormulaOption FormulaOption::fromHistoryData(std::vector<HistoryData> bars, qint64 periodUnit, qint64 periodValue,
                                             const QString& symbol, ordered_json arguments)
{
    FormulaOption o;
    o.chartData = ChartData(std::move(bars), periodUnit, periodValue, symbol);
    // Anything but an array is replaced by an empty one, so vtArguments can be walked as an array.
    o.vtArguments = arguments.is_array() ? std::move(arguments) : ordered_json::array();
    return o;
}

// Only the pointer is passed on, so the rows stay shared with the caller.
FormulaOption FormulaOption::fromSharedHistory(SharedHistory bars, qint64 periodUnit, qint64 periodValue,
                                             const QString& symbol, ordered_json arguments)
{
    FormulaOption o;
    o.chartData = ChartData(std::move(bars), periodUnit, periodValue, symbol);
    o.vtArguments = arguments.is_array() ? std::move(arguments) : ordered_json::array();
    return o;
}

// No rows are made here; the price getters will copy straight from these columns.
FormulaOption FormulaOption::fromBarInput(std::shared_ptr<const BarInput> bars, qint64 periodUnit, qint64 periodValue,
                                          const QString& symbol, ordered_json arguments)
{
    FormulaOption o;
    o.chartData = ChartData(std::move(bars), periodUnit, periodValue, symbol);
    o.vtArguments = arguments.is_array() ? std::move(arguments) : ordered_json::array();
    return o;
}

ordered_json FormulaOption::toJson() const
{
    ordered_json j;
    j["vtArguments"] = vtArguments;
    j["bIsSectionMode"] = bIsSectionMode;
    j["iStatus"] = iStatus;
    j["callbackParam"] = callbackParam;
    j["outNames"] = outNames;
    j["chartData"] = chartData.toJson();
    return j;
}

// An entry that is absent keeps the member's default, and so does a "vtArguments" that is no array
// or a "chartData" that is no object. "callbackParam" and "outNames" are taken whatever their
// type.
FormulaOption FormulaOption::fromJson(const ordered_json& j)
{
    FormulaOption o;
    auto args = j.find("vtArguments");
    if (args != j.end() && args->is_array()) o.vtArguments = *args;
    o.bIsSectionMode = boolOf(j, "bIsSectionMode").value_or(false);
    o.iStatus = intOf(j, "iStatus").value_or(0);
    if (auto it = j.find("callbackParam"); it != j.end()) o.callbackParam = *it;
    if (auto it = j.find("outNames"); it != j.end()) o.outNames = *it;
    if (auto it = j.find("chartData"); it != j.end() && it->is_object()) o.chartData = ChartData::fromJson(*it);
    return o;
}

// Absent values, false and zero are false. What passes all the tests, such as a text or a list,
// counts as true without a look at its content.
bool FormulaUtil::jsIsTrue(const Value& v)
{
    if (v.isBool()) return v.toBool();
    if (v.isAbsent()) return false;
    if (v.isInt()) return v.toInt() != 0;
    if (v.isReal()) {
        const double d = v.toReal();
        // 0.0 and -0.0 are false, while NaN counts as true.
        return d != 0.0 || std::isnan(d);
    }
    return true;
}

bool IFrameSplitOperator::IsPlusNumber(const Value& v)
{
    // toReal() is read only once the value is known to be a number. Zero is not positive, so it
    // gives false.
    if (v.isAbsent() || v.isNaN() || !v.isNumber()) return false;
    return v.toReal() > 0;
}

} // namespace formulakit
