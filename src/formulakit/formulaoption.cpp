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
    return qint64(y) * 10000 + m * 100 + d;
}

} // namespace

HistoryData::HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time,
                         qint64 barNumber)
    : iTime(time), High(high), Open(open), Low(low), Close(close), Vol(volume), iTimeShareIndex(barNumber)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
    localDate = local.date();
    const QTime t = local.time();
    iHourMinuteTime = t.hour() * 100 + t.minute();
    Date = dateNumber(localDate);
}

HistoryData::HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time,
                         qint64 barNumber, corekit::LocalOffsets& offsets)
    : iTime(time), High(high), Open(open), Low(low), Close(close), Vol(volume), iTimeShareIndex(barNumber)
{
    const corekit::LocalOffsets::Clock clock = offsets.clockAt(time);
    localDate = clock.date;
    iHourMinuteTime = clock.hour() * 100 + clock.minute();
    Date = clock.dateNumber;
}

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

ChartData::ChartData(std::vector<HistoryData> bars, qint64 periodUnit, qint64 periodValue, QString symbol)
    : ChartData(std::make_shared<const std::vector<HistoryData>>(std::move(bars)), periodUnit, periodValue,
                std::move(symbol))
{
}

ChartData::ChartData(SharedHistory bars, qint64 periodUnit, qint64 periodValue, QString symbol)
    : strSymbol(std::move(symbol)), iPeriodUint(periodUnit), iPeriodValue(periodValue), m_bars(std::move(bars))
{
}

const std::vector<HistoryData>& ChartData::data() const
{
    static const std::vector<HistoryData> none;
    return m_bars ? *m_bars : none;
}

void ChartData::setData(std::vector<HistoryData> bars)
{
    m_bars = std::make_shared<const std::vector<HistoryData>>(std::move(bars));
}

namespace {
// One column of the bars, read straight into a series (no value per bar).
template <typename F>
Value barColumn(const std::vector<HistoryData>& bars, F f)
{
    const size_t n = bars.size();
    SeriesPtr out = Series::make(n);
    // Words first, tags in one fill after: a tag store (a byte) would otherwise make each
    // step reload the series' pointers.
    using Item = decltype(f(bars.front()));
    constexpr bool real = std::is_floating_point_v<Item>;
    quint64* words = out->words();
    const HistoryData* bar = bars.data();
    for (size_t i = 0; i < n; ++i) {
        if constexpr (real) words[i] = std::bit_cast<quint64>(double(f(bar[i])));
        else words[i] = quint64(qint64(f(bar[i])));
    }
    if (n > 0) std::memset(out->tags(), real ? Series::Real : Series::Int, n);
    return Value(std::move(out));
}
} // namespace

namespace {

// The four price columns of the rows a thread ran over last, made in one pass over the rows
// (a row is 112 bytes, a column item 9) and shared by every run over the same rows: the
// chart's pattern scripts read them all, and one script reads each under two names. No
// routine writes into an argument's series, so a column stays as made. The owner of rows it
// holds alone may still add a bar or change the last one in place: the rows' length, storage
// and last bar are compared as well.
struct PriceColumns {
    std::weak_ptr<const std::vector<HistoryData>> rows;
    const HistoryData* data = nullptr;
    size_t size = 0;
    HistoryData last;
    SeriesPtr close, open, high, low;
};
thread_local PriceColumns t_prices;

bool sameBar(const HistoryData& a, const HistoryData& b)
{
    return a.iTime == b.iTime && std::bit_cast<quint64>(a.Close) == std::bit_cast<quint64>(b.Close)
        && std::bit_cast<quint64>(a.Open) == std::bit_cast<quint64>(b.Open)
        && std::bit_cast<quint64>(a.High) == std::bit_cast<quint64>(b.High)
        && std::bit_cast<quint64>(a.Low) == std::bit_cast<quint64>(b.Low);
}

const PriceColumns& priceColumns(const SharedHistory& rows)
{
    PriceColumns& p = t_prices;
    const bool same = p.close && !p.rows.expired() && !p.rows.owner_before(rows) && !rows.owner_before(p.rows)
        && p.data == rows->data() && p.size == rows->size() && (p.size == 0 || sameBar(p.last, rows->back()));
    if (same) return p;
    const std::vector<HistoryData>& bars = *rows;
    const size_t n = bars.size();
    p = {};
    p.close = Series::make(n);
    p.open = Series::make(n);
    p.high = Series::make(n);
    p.low = Series::make(n);
    quint64 *c = p.close->words(), *o = p.open->words(), *h = p.high->words(), *l = p.low->words();
    for (size_t i = 0; i < n; ++i) {
        const HistoryData& b = bars[i];
        c[i] = std::bit_cast<quint64>(b.Close);
        o[i] = std::bit_cast<quint64>(b.Open);
        h[i] = std::bit_cast<quint64>(b.High);
        l[i] = std::bit_cast<quint64>(b.Low);
    }
    if (n > 0)
        for (const SeriesPtr& s : {p.close, p.open, p.high, p.low}) std::memset(s->tags(), Series::Real, n);
    p.rows = rows;
    p.data = bars.data();
    p.size = n;
    if (n > 0) p.last = bars.back();
    return p;
}

} // namespace

Value ChartData::GetClose() const { return m_bars ? Value(priceColumns(m_bars).close) : barColumn(data(), [](const HistoryData& b) { return b.Close; }); }
Value ChartData::GetOpen() const { return m_bars ? Value(priceColumns(m_bars).open) : barColumn(data(), [](const HistoryData& b) { return b.Open; }); }
Value ChartData::GetHigh() const { return m_bars ? Value(priceColumns(m_bars).high) : barColumn(data(), [](const HistoryData& b) { return b.High; }); }
Value ChartData::GetLow() const { return m_bars ? Value(priceColumns(m_bars).low) : barColumn(data(), [](const HistoryData& b) { return b.Low; }); }
Value ChartData::GetVol() const { return barColumn(data(), [](const HistoryData& b) { return double(b.Vol) / 1; }); }
Value ChartData::GetAmount() const { return barColumn(data(), [](const HistoryData& b) { return b.Turnover; }); }
Value ChartData::GetPosition() const { return barColumn(data(), [](const HistoryData& b) { return b.Position; }); }
Value ChartData::GetIsUp() const
{
    return barColumn(data(), [](const HistoryData& b) { return qint64(b.Close > b.Open ? 1 : 0); });
}
Value ChartData::GetIsDown() const
{
    return barColumn(data(), [](const HistoryData& b) { return qint64(b.Close < b.Open ? 1 : 0); });
}
Value ChartData::GetIsEqual() const
{
    return barColumn(data(), [](const HistoryData& b) { return qint64(b.Close == b.Open ? 1 : 0); });
}

ordered_json ChartData::toJson() const
{
    ordered_json j;
    j["strSymbol"] = strSymbol.toStdString();
    j["strName"] = strName.toStdString();
    j["iPeriodUint"] = iPeriodUint;
    j["iPeriodValue"] = iPeriodValue;
    ordered_json bars = ordered_json::array();
    for (const HistoryData& b : data()) bars.push_back(b.toJson());
    j["data"] = bars;
    return j;
}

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
    o.vtArguments = arguments.is_array() ? std::move(arguments) : ordered_json::array();
    return o;
}

FormulaOption FormulaOption::fromSharedHistory(SharedHistory bars, qint64 periodUnit, qint64 periodValue,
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

bool FormulaUtil::jsIsTrue(const Value& v)
{
    if (v.isBool()) return v.toBool();
    if (v.isAbsent()) return false;
    if (v.isInt()) return v.toInt() != 0;
    if (v.isReal()) {
        const double d = v.toReal();
        return d != 0.0 || std::isnan(d);
    }
    return true;
}

bool IFrameSplitOperator::IsPlusNumber(const Value& v)
{
    if (v.isAbsent() || v.isNaN() || !v.isNumber()) return false;
    return v.toReal() > 0;
}

} // namespace formulakit
