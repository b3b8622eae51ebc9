/*
 * Builds the bars, runs scripts and parses them for the tests. Both run overloads end in the one
 * that takes a ready option; its callbacks write the error, position and outputs into a RunResult,
 * which is returned once execution has ended.
 */
#include "fixture.h"

#include "formulakit/formulaparser.h"

namespace formulakit::test {

std::vector<HistoryData> sixBars()
{
    // The order here is close, high, low, open, which is also the order passed to HistoryData.
    struct Row { double c, h, l, o; };
    const Row rows[] = {{10, 11, 9, 9.5}, {11, 12, 10, 10.5}, {10.5, 11.5, 10, 11},
                        {12, 12.5, 10.5, 10.5}, {12, 13, 11, 12}, {13, 14, 12, 12.5}};
    std::vector<HistoryData> bars;
    qint64 t = 1704418200; // 2024-01-05 09:30 in UTC+8
    // Steps of 300 seconds put the last of the six bars at 09:55.
    for (int i = 0; i < 6; ++i, t += 300)
        bars.emplace_back(rows[i].c, rows[i].h, rows[i].l, rows[i].o, 100 * (i + 1), t, i + 1);
    return bars;
}

RunResult run(const QString& script, std::vector<HistoryData> bars, const ordered_json& args, qint64 periodUnit,
              qint64 periodValue)
{
    return run(script, FormulaOption::fromHistoryData(std::move(bars), periodUnit, periodValue,
                                                      QStringLiteral("600000.SH"), args));
}

RunResult run(const QString& script, FormulaOption option)
{
    RunResult r;
    r.ok = FormulaCompiler::execute(
        script, option,
        [&r](const QString& message, FormulaOption&, const ordered_json& position) {
            r.error = message;
            r.position = position;
        },
        [&r](const QString& period) {
            if (period == QLatin1String("MIN1")) ++r.periodRequests;
        },
        [&r](const ordered_json& outputs, FormulaOption&) { r.outputs = outputs; });
    // The status is read after execute returns, from this call's own copy of the option.
    r.statusAfter = option.iStatus;
    return r;
}

Value parse(const QString& script)
{
    FormulaParser p(script);
    p.Initialize();
    return p.ParseScript();
}

} // namespace formulakit::test
