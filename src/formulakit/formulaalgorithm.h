#pragma once

#include "customerror.h"

#include <QHash>

#include <functional>

namespace formulakit {

class FormulaAlgorithm;
class FormulaSymbolData;

// Named functions of the library: name -> minimum argument count (-1: no check) and
// routine. Built once, read-only afterwards; the function library adds its groups in
// FunctionRegistry's constructor.
class FunctionRegistry {
public:
    using Routine = std::function<Value(FormulaAlgorithm&, const List& args)>;
    struct Entry {
        int minArgs = -1;
        Routine routine;
    };

    [[nodiscard]] static const FunctionRegistry& instance();
    [[nodiscard]] const Entry* find(const QString& name) const;
    void add(const QString& name, int minArgs, Routine routine);

private:
    FunctionRegistry();
    QHash<QString, Entry> m_entries;
};

// The function library of one run: operator routines, named functions, window extremes.
class FormulaAlgorithm {
public:
    FormulaAlgorithm(const FormulaSymbolData* symbolData, ErrorHandler* errorHandler);

    [[nodiscard]] qsizetype barCount() const;
    [[nodiscard]] const FormulaSymbolData* symbolData() const { return m_symbolData; }

    [[nodiscard]] Value CallFunction(const QString& name, const List& args, const Value& node);

    [[nodiscard]] Value Add(const Value& a, const Value& b) const;
    [[nodiscard]] Value Subtract(const Value& a, const Value& b) const;
    [[nodiscard]] Value multiply(const Value& a, const Value& b) const;
    [[nodiscard]] Value divide(const Value& a, const Value& b) const;
    [[nodiscard]] Value GT(const Value& a, const Value& b) const;
    [[nodiscard]] Value GTE(const Value& a, const Value& b) const;
    [[nodiscard]] Value LT(const Value& a, const Value& b) const;
    [[nodiscard]] Value LTE(const Value& a, const Value& b) const;
    [[nodiscard]] Value EQ(const Value& a, const Value& b) const;
    [[nodiscard]] Value NEQ(const Value& a, const Value& b) const;
    [[nodiscard]] Value And(const Value& a, const Value& b) const;
    [[nodiscard]] Value Or(const Value& a, const Value& b) const;
    [[nodiscard]] static bool IFC(const Value& c);

    [[nodiscard]] static double getHighst(qint64 count, qint64 start, const std::vector<double>& values);
    [[nodiscard]] static double getLowest(qint64 count, qint64 start, const std::vector<double>& values);

    // Named functions used by the built-in formulas.
    [[nodiscard]] Value IF(const Value& c, const Value& a, const Value& b) const;
    [[nodiscard]] Value MAX(const List& args) const;
    [[nodiscard]] Value MIN(const List& args) const;
    [[nodiscard]] Value REF(const Value& x, const Value& n) const;
    [[nodiscard]] Value REFX(const Value& x, const Value& n) const;
    [[nodiscard]] Value ABS(const Value& x) const;
    [[nodiscard]] Value MA(const Value& x, const Value& n) const;

    // Argument i of a call, or a failure when it was not given.
    [[nodiscard]] static const Value& arg(const List& args, qsizetype i);

private:
    [[nodiscard]] Value extreme(const List& args, bool max, const char* name) const;
    [[nodiscard]] Value extremeSeries(const List& args, bool max, const char* name) const;

    const FormulaSymbolData* m_symbolData;
    ErrorHandler* m_errorHandler;
};

} // namespace formulakit
