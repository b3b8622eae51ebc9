#pragma once

#include "formulakit/formulacompiler.h"

#include <QString>

namespace formulakit::test {

// Six 5-minute bars from 2024-01-05 09:30 (UTC+8), oldest first.
std::vector<HistoryData> sixBars();

struct RunResult {
    bool ok = false;
    QString error;
    ordered_json position;
    ordered_json outputs;
    int periodRequests = 0;
    qint64 statusAfter = -1;
};

RunResult run(const QString& script, std::vector<HistoryData> bars, const ordered_json& args = ordered_json::array(),
              qint64 periodUnit = 2, qint64 periodValue = 5);
// The same over an input made by the caller.
RunResult run(const QString& script, FormulaOption option);

// The syntax tree the parser builds of the script.
Value parse(const QString& script);

} // namespace formulakit::test
