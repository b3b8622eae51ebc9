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

    static bool execute(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                        const PeriodDataCallback& onPeriodData, const ResultCallback& onResult);
};

} // namespace formulakit
