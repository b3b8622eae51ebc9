#pragma once

#include "formulaalgorithm.h"
#include "formuladraw.h"
#include "formulasymboldata.h"

#include <QHash>

#include <deque>

namespace formulakit {

// Runs one parsed script over the bars of one run: the statement walk, the variables,
// the call step and the output step. Created per run; keeps nothing afterwards.
class FormulaExecutor {
public:
    using PeriodDataCallback = std::function<void(const QString& period)>;

    FormulaExecutor(Value body, FormulaOption* option, PeriodDataCallback onPeriodData);
    FormulaExecutor(const FormulaExecutor&) = delete;
    FormulaExecutor& operator=(const FormulaExecutor&) = delete;

    void AppendJob(const QString& id) { m_jobs.push_back(FormulaJobID{id}); }
    void Execute();
    void RunNextJob();
    [[nodiscard]] const List& outputs() const { return m_outputs; }

private:
    void Run();
    void RunAST();
    void VisitNode(const Value& node);
    void VisitAssignmentExpression(const Value& node);
    [[nodiscard]] Value VisitBinaryExpression(const Value& node);
    [[nodiscard]] Value VisitUnaryExpression(const Value& node);
    [[nodiscard]] bool ReadUnaryExpression(const Value& node, Value& outVar);
    [[nodiscard]] Value VisitCallExpression(const Value& node);
    [[nodiscard]] Value CallOwnFunction(const QString& name, const List& args, const Value& node, bool& handled);
    [[nodiscard]] Value ReadVariable(const QString& name, const Value& node);
    [[nodiscard]] Value ReadMemberVariable(const Value& node);
    [[nodiscard]] Value GetNodeValue(const Value& node);
    [[nodiscard]] Value GetNodeValueEx(const Value& node);
    [[nodiscard]] Value EvaluateArgument(const Value& node);
    [[nodiscard]] Value GetDynamicScriptIndex(const Value& node, const List& args);
    [[nodiscard]] Value SingleDataToArrayData(const Value& v) const;
    [[nodiscard]] Value widen(const Value& v) const { return v.isList() ? v : SingleDataToArrayData(v); }
    [[nodiscard]] static Value GetOutIconData(const Value& v, const Value& icon);
    [[noreturn]] static void ThrowUnexpectedNode(const Value& node, const QString& message = {});

    void OutputStatement(const Value& statement, qsizetype i);
    void OutputSequence(const List& items, qsizetype i);
    void setVariable(const QString& name, const Value& v) { m_variables.insert(name, v); }
    void setVariableIfAbsent(const QString& name, const Value& v)
    {
        if (!m_variables.contains(name)) m_variables.insert(name, v);
    }

    FormulaOption* m_option;
    Value m_body;
    PeriodDataCallback m_onPeriodData;
    ErrorHandler m_errorHandler;
    FormulaSymbolData m_symbolData;
    FormulaAlgorithm m_algorithm;
    FormulaDraw m_draw;
    QHash<QString, Value> m_variables;
    QHash<QString, Value> m_drawVariables;
    QHash<QString, Value> m_reserved;
    List m_outputs;
    std::deque<FormulaJobID> m_jobs;
};

} // namespace formulakit
