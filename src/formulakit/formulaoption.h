#pragma once

#include "value.h"

#include "corekit/localoffsets.h"

#include <QDate>

#include <functional>
#include <memory>
#include <mutex>

namespace formulakit {

// One input bar. Dates are read in the computer's local time zone.
struct HistoryData {
    HistoryData() = default;
    HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time, qint64 barNumber);
    // The same, reading the local clock through the run's offsets (a long run of bars).
    HistoryData(double close, double high, double low, double open, qint64 volume, qint64 time, qint64 barNumber,
                corekit::LocalOffsets& offsets);

    qint64 iTime = 0;
    double High = 0, Open = 0, Low = 0, Close = 0;
    qint64 Vol = 0;
    qint64 Position = 0;
    qint64 Turnover = 0;
    double fPercent = 0;
    qint64 iTimeShareIndex = 0;
    QDate localDate;
    qint64 iHourMinuteTime = 0;
    qint64 Date = 0;

    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static HistoryData fromJson(const ordered_json& j);
};

// Input rows are read-only once made, so runs over the same bars share one copy.
using SharedHistory = std::shared_ptr<const std::vector<HistoryData>>;

// The numbers of a run of bars, oldest first, as columns: what a chart holds. A run reads
// the prices straight from them; the rows (local dates, clock, bar numbers) are made only
// when a script reads something the columns lack, once per set of columns, and under a lock,
// as runs on several threads may share one set. Whoever shares the columns must not change
// them; their one holder may append().
struct BarInput {
    std::vector<double> open;
    std::vector<double> high;
    std::vector<double> low;
    std::vector<double> close;
    std::vector<qint64> volume;
    std::vector<qint64> time;
    // The number of the first bar: a window of a longer run keeps that run's numbers.
    qint64 firstNumber = 1;

    BarInput() = default;
    // A copy has the columns alone: its rows are made again when read.
    BarInput(const BarInput& o);
    BarInput(BarInput&& o) noexcept;
    BarInput& operator=(const BarInput& o);
    BarInput& operator=(BarInput&& o) noexcept;
    ~BarInput() = default;

    [[nodiscard]] size_t size() const { return close.size(); }
    [[nodiscard]] bool empty() const { return close.empty(); }
    void reserve(size_t n);
    // One bar more at the end; rows made before are dropped.
    void append(double o, double h, double l, double c, qint64 v, qint64 t);

    // Bar i holds the same numbers in both.
    [[nodiscard]] bool sameBar(size_t i, const BarInput& other, size_t j) const
    {
        return time[i] == other.time[j] && close[i] == other.close[j] && open[i] == other.open[j]
               && high[i] == other.high[j] && low[i] == other.low[j] && volume[i] == other.volume[j];
    }
    // The columns and the numbering; made rows do not count.
    [[nodiscard]] bool operator==(const BarInput& o) const;

    // One row per bar, made on first use and kept.
    [[nodiscard]] const std::vector<HistoryData>& rows() const;
    [[nodiscard]] bool hasRows() const;
    // Rows made now, not kept.
    [[nodiscard]] std::vector<HistoryData> makeRows() const;

private:
    mutable std::mutex m_rowsLock;
    mutable SharedHistory m_rows;
};

// The bars (oldest first) and the symbol of one run.
struct ChartData {
    ChartData() = default;
    ChartData(std::vector<HistoryData> bars, qint64 periodUnit, qint64 periodValue, QString symbol);
    ChartData(SharedHistory bars, qint64 periodUnit, qint64 periodValue, QString symbol);
    // Over columns shared with other runs: rows are made only if a script reads them.
    ChartData(std::shared_ptr<const BarInput> bars, qint64 periodUnit, qint64 periodValue, QString symbol);

    // The rows; over columns, made on first call.
    [[nodiscard]] const std::vector<HistoryData>& data() const;
    // The columns when the run was given columns, else null.
    [[nodiscard]] const std::shared_ptr<const BarInput>& columns() const { return m_columns; }
    void setData(std::vector<HistoryData> bars);

    QString strSymbol;
    QString strName;
    qint64 iPeriodUint = 0;
    qint64 iPeriodValue = 0;

    [[nodiscard]] qsizetype count() const;
    [[nodiscard]] Value GetClose() const;
    [[nodiscard]] Value GetOpen() const;
    [[nodiscard]] Value GetHigh() const;
    [[nodiscard]] Value GetDoubleHigh() const { return GetHigh(); }
    [[nodiscard]] Value GetLow() const;
    [[nodiscard]] Value GetDoubleLow() const { return GetLow(); }
    [[nodiscard]] Value GetVol() const;
    [[nodiscard]] Value GetAmount() const;
    [[nodiscard]] Value GetPosition() const;
    [[nodiscard]] Value GetSettlementPrice() const { return GetClose(); }
    [[nodiscard]] Value GetIsUp() const;
    [[nodiscard]] Value GetIsDown() const;
    [[nodiscard]] Value GetIsEqual() const;

    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static ChartData fromJson(const ordered_json& j);

private:
    // At most one of them is set; neither: no bars.
    SharedHistory m_bars;
    std::shared_ptr<const BarInput> m_columns;
};

// Options and input of one run.
struct FormulaOption {
    ordered_json vtArguments = ordered_json::array(); // [{"Name": text, "Value": any}]
    bool bIsSectionMode = false;
    qint64 iStatus = 0;
    ordered_json callbackParam;
    ordered_json outNames;
    ChartData chartData;

    [[nodiscard]] static FormulaOption fromHistoryData(std::vector<HistoryData> bars, qint64 periodUnit,
                                                       qint64 periodValue, const QString& symbol,
                                                       ordered_json arguments);
    // The same over rows shared with other runs; none of them is copied.
    [[nodiscard]] static FormulaOption fromSharedHistory(SharedHistory bars, qint64 periodUnit, qint64 periodValue,
                                                         const QString& symbol, ordered_json arguments);
    // The same over bar columns shared with other runs, read in place.
    [[nodiscard]] static FormulaOption fromBarInput(std::shared_ptr<const BarInput> bars, qint64 periodUnit,
                                                    qint64 periodValue, const QString& symbol,
                                                    ordered_json arguments);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static FormulaOption fromJson(const ordered_json& j);
};

inline const QString kJobRunScript = QStringLiteral("JOB_RUN_SCRIPT");
inline const QString kJobExecuteIndex = QStringLiteral("JOB_EXECUTE_INDEX");
inline const QString kJobDownloadPeriodData = QStringLiteral("JOB_DOWNLOAD_SYMBOL_PERIOD_DATA");

struct FormulaJobID {
    QString ID;
};

struct FormulaUtil {
    [[nodiscard]] static bool jsIsTrue(const Value& v);
};

struct IFrameSplitOperator {
    [[nodiscard]] static bool IsNumber(const Value& v) { return v.isNumber(); }
    [[nodiscard]] static bool isNaN(const Value& v) { return v.isNaN(); }
    [[nodiscard]] static bool IsPlusNumber(const Value& v);
    [[nodiscard]] static bool IsNonEmptyArray(const Value& v) { return v.isList() && v.length() > 0; }
};

} // namespace formulakit
