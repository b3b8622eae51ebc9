#pragma once

#include "formulaalgorithm.h"
#include "formuladraw.h"
#include "formulasymboldata.h"

#include <QHash>

#include <deque>
#include <unordered_map>
#include <vector>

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

    // Which part of an own function's result becomes the call's value ("Out"): Kept leaves
    // the call's value as it is; Value is the handler's value itself (no drawing record);
    // the others keep the handler's record as the call's drawing ("Draw") and take as the
    // value an empty list, the record, its "DrawData", its "DrawData"."Value", its
    // "DrawData"."Data", or that "Data" with an empty list in place of no value.
    enum class OwnOutput : quint8 { Kept, Value, Empty, Record, DrawData, DrawDataValue, DrawDataData, DrawDataDataOrEmpty };
    // One row of the executor's own names (drawing functions, colours and the rest).
    struct OwnFunction {
        const char* checks;  // argument checks, one mark per argument (see checkArguments)
        OwnOutput output;
        Value (*handler)(const FormulaDraw& draw, const List& args, const QString& name);
    };
    [[nodiscard]] static const OwnFunction* findOwnFunction(const QString& name);

private:
    void Run();
    void RunAST();
    void VisitNode(const Value& node);
    void VisitAssignmentExpression(const Value& node);
    [[nodiscard]] Value VisitBinaryExpression(const Value& node);
    [[nodiscard]] Value VisitUnaryExpression(const Value& node);
    [[nodiscard]] bool ReadUnaryExpression(const Value& node, Value& outVar);
    [[nodiscard]] Value VisitCallExpression(const Value& node);
    [[nodiscard]] Value CallOwnFunction(const OwnFunction& row, const QString& name, const List& args, Map& node);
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

    // How an output of a name writes a text: a number text becomes a series of the
    // number either way; any other text is a text record (1001) or a failure.
    enum class TextOutput : quint8 { TitleText, NumberOnly };
    struct ClassifiedOutput {
        Value data;
        qint64 type = 0;
    };
    // The one classification of a named output's value into its "Data" and "Type".
    [[nodiscard]] ClassifiedOutput classifyOutput(const Value& v, TextOutput texts) const;

    void OutputStatement(const Value& statement, qsizetype i);
    void OutputSequence(const List& items, qsizetype i);
    void setVariable(const QString& name, const Value& v) { m_variables.insert(name, v); }
    void setVariableIfAbsent(const QString& name, const Value& v)
    {
        if (!m_variables.contains(name)) m_variables.insert(name, v);
    }

    // Expressions written more than once in the script (same operators, names, literals and
    // pure routines): made once a run and handed to each later place. Names are bound once a
    // run, so the same text gives the same value wherever it stands. A value is let go at
    // its last place.
    struct SharedValue {
        Value value;
        int uses = 0; // places not yet reached
        bool held = false;
    };
    void findSharedExpressions(const List& statements);
    [[nodiscard]] SharedValue* sharedOf(const Value& node);
    [[nodiscard]] bool takeShared(const Value& node, Value& out);
    void keepShared(const Value& node, const Value& v);

    std::unordered_map<const Map*, size_t> m_sharedSlots;
    std::vector<SharedValue> m_shared;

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
