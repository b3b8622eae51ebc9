#pragma once

#include "value.h"

#include <QHash>

#include <vector>

namespace formulakit {

class FormulaAlgorithm;

// The named functions of the library, one row per name: the minimum argument count (-1:
// none), the argument conversions and the routine. Built once, read-only afterwards; the
// library adds its families in the constructor.
//
// Conversions are one mark per argument from the first; an argument past the marks is
// passed as it is, and a marked argument that was not given fails the call:
//   '-' given, passed as it is        'S' a series (numbers and empty items only)
//   's' a series or no value          'L' a list of any items
//   'N' a number                      'T' a number, cut to a whole count (saturating)
//   'I' an integer number             'D' a real number
//   'X' a text
class FunctionRegistry {
public:
    using Routine = Value (*)(FormulaAlgorithm&, const List& args);
    struct Row {
        QString name;
        int minArgs = -1;
        const char* marks = "";
        Routine routine = nullptr;
    };

    [[nodiscard]] static const FunctionRegistry& instance();
    [[nodiscard]] const Row* find(const QString& name) const;
    [[nodiscard]] const std::vector<Row>& rows() const { return m_rows; }

    // The arguments after the row's conversions (a failing one fails the call).
    [[nodiscard]] static List convert(const Row& row, const List& args);

private:
    FunctionRegistry();
    void add(const char* name, int minArgs, const char* marks, Routine routine);
    void addReferences();
    void addAverages();
    void addStatistics();
    void addZigzag();
    void addExtremes();
    void addCounting();
    void addConditions();
    void addMathematics();
    void addTexts();

    std::vector<Row> m_rows;
    QHash<QString, size_t> m_index;
};

} // namespace formulakit
