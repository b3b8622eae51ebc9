#pragma once

#include "value.h"

#include "corekit/localoffsets.h"

#include <QDate>

#include <functional>
#include <memory>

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

// The bars (oldest first) and the symbol of one run.
struct ChartData {
    ChartData() = default;
    ChartData(std::vector<HistoryData> bars, qint64 periodUnit, qint64 periodValue, QString symbol);
    ChartData(SharedHistory bars, qint64 periodUnit, qint64 periodValue, QString symbol);

    [[nodiscard]] const std::vector<HistoryData>& data() const;
    [[nodiscard]] const SharedHistory& shared() const { return m_bars; }
    void setData(std::vector<HistoryData> bars);

    QString strSymbol;
    QString strName;
    qint64 iPeriodUint = 0;
    qint64 iPeriodValue = 0;

    [[nodiscard]] qsizetype count() const { return qsizetype(data().size()); }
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
    SharedHistory m_bars; // null: no bars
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
