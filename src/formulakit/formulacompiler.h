#pragma once

#include "formulaoption.h"

namespace formulakit {

// The one entry of the formula language: a script and bars in, output records out.
// A run is synchronous; every callback has been called by the time execute returns.
class FormulaCompiler {
public:
    using ErrorCallback = std::function<void(const QString& message, FormulaOption& option, const ordered_json& position)>;
    using PeriodDataCallback = std::function<void(const QString& period)>;
    using ResultCallback = std::function<void(const ordered_json& outputs, FormulaOption& option)>;

    // The output records as values, for a caller that wants typed columns without JSON:
    // each record is a map with the keys of its JSON form, and its "Data" (or the
    // "DrawData" of a drawing) is, for numbers, a Series (`Value::series()`): doubles and
    // integers by item, with empty items marked, exactly what the JSON form writes.
    using RecordsCallback = std::function<void(const List& records, FormulaOption& option)>;

    static bool execute(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                        const PeriodDataCallback& onPeriodData, const ResultCallback& onResult);
    // The same run; the records are handed over as values and never turned into JSON.
    static bool executeRecords(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                               const PeriodDataCallback& onPeriodData, const RecordsCallback& onRecords);

private:
    static bool run(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                    const PeriodDataCallback& onPeriodData, const ResultCallback& onResult,
                    const RecordsCallback& onRecords);
};

} // namespace formulakit
