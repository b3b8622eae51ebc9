/*
 * Parses a formula script, runs the resulting program and hands the outputs to a callback. The two
 * public entry points differ only in the form of the result, JSON or value records, and share one
 * private routine for everything else. The option's iStatus moves from 1 to 3 as the stages begin
 * and returns to 0 on success or on a reported failure. Exceptions caught along the way become one
 * error callback and a false result.
 */
#include "formulacompiler.h"

#include "formulaexecutor.h"
#include "formulaparser.h"

#include <new>

namespace formulakit {

bool FormulaCompiler::execute(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                              const PeriodDataCallback& onPeriodData, const ResultCallback& onResult)
{
    return run(script, option, onError, onPeriodData, onResult, {});
}

bool FormulaCompiler::executeRecords(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                                     const PeriodDataCallback& onPeriodData, const RecordsCallback& onRecords)
{
    return run(script, option, onError, onPeriodData, {}, onRecords);
}

bool FormulaCompiler::run(const QString& script, FormulaOption& option, const ErrorCallback& onError,
                          const PeriodDataCallback& onPeriodData, const ResultCallback& onResult,
                          const RecordsCallback& onRecords)
{
    // The status is cleared before the callback sees the option. Failures without a script
    // position pass -1 for line and index.
    auto report = [&](const QString& message, qint64 line, qint64 index) {
        option.iStatus = 0;
        ordered_json position;
        position["line"] = line;
        position["index"] = index;
        if (onError) onError(message, option, position);
        return false;
    };
    ordered_json outputs;
    List records;
    try {
        option.iStatus = 1;
        FormulaParser parser(script);
        parser.Initialize();
        const Value program = parser.ParseScript();
        const Value marker = program.fields().get(QStringLiteral("Marker"));
        for (const char* key : {"Line", "Column", "Index"}) {
            const Value v = marker.fields().get(QString::fromLatin1(key));
            if (!v.isAbsent() && !v.isInt()) fail(QStringLiteral("bad program marker"));
        }
        const Value body = program.fields().get(QStringLiteral("Body"));
        option.iStatus = 2;
        FormulaExecutor executor(body, &option, onPeriodData);
        executor.AppendJob(kJobRunScript);
        option.iStatus = 3;
        executor.Execute();
        if (onRecords) records = executor.outputs();
        else outputs = Value::list(executor.outputs()).toJson();
    } catch (const CustomError& e) {
        return report(QStringLiteral("脚本编译错误:") + e.toString(), e.line(), e.index());
    } catch (const FormulaFailure& e) {
        return report(QStringLiteral("编译出错:") + e.message(), -1, -1);
    } catch (const std::bad_alloc&) {
        return report(QStringLiteral("编译出错:out of memory"), -1, -1);
    } catch (const std::exception& e) {
        return report(QStringLiteral("编译出错:") + QString::fromUtf8(e.what()), -1, -1);
    }
    // From here on the code is outside the try block, so an exception thrown by a result callback
    // reaches the caller and is not reported as a script error.
    option.iStatus = 0;
    if (onRecords) onRecords(records, option);
    else if (onResult) onResult(outputs, option);
    // Recycling must follow the callback, which still reads the outputs.
    jsonarrays::recycle(outputs);
    return true;
}

} // namespace formulakit
