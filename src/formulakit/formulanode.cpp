/*
 * Translates syntax-tree nodes between enum codes and texts, and builds their maps. makeNode
 * writes the entries and records the kind and operator codes beside them; kindOf and operatorOf
 * read a recorded code first and turn to the "Type" or "Operator" entry only when that code is 0.
 */
#include "formulanode.h"

#include <array>

namespace formulakit {

namespace {

// The index of a name is the numeric value of its NodeKind, so order and length must follow the
// enum: 5 is "AssignmentExpression" in both. Entry 0 stands for Unknown.
const std::array<QString, 13>& kindNames()
{
    static const std::array<QString, 13> names = {
        QString(),
        QStringLiteral("Program"),
        QStringLiteral("EmptyStatement"),
        QStringLiteral("ExpressionStatement"),
        QStringLiteral("SequenceExpression"),
        QStringLiteral("AssignmentExpression"),
        QStringLiteral("BinaryExpression"),
        QStringLiteral("LogicalExpression"),
        QStringLiteral("UnaryExpression"),
        QStringLiteral("CallExpression"),
        QStringLiteral("MemberExpression"),
        QStringLiteral("Identifier"),
        QStringLiteral("Literal"),
    };
    return names;
}

} // namespace

const QString& nodeKindName(NodeKind kind) { return kindNames()[size_t(kind)]; }

NodeKind nodeKindFromName(const QString& type)
{
    const auto& names = kindNames();
    for (size_t i = 1; i < names.size(); ++i)
        if (names[i] == type) return NodeKind(i);
    return NodeKind::Unknown;
}

// Compares the whole text and its case: "AND" gives And, while "and" or "%" gives Other.
NodeOperator nodeOperatorFromText(const QString& op)
{
    static const std::pair<const char*, NodeOperator> table[] = {
        {"+", NodeOperator::Add},           {"-", NodeOperator::Subtract},      {"*", NodeOperator::Multiply},
        {"/", NodeOperator::Divide},        {">", NodeOperator::Greater},       {">=", NodeOperator::GreaterEqual},
        {"<", NodeOperator::Less},          {"<=", NodeOperator::LessEqual},    {"==", NodeOperator::Equal},
        {"=", NodeOperator::Equal},         {"!=", NodeOperator::NotEqual},     {"<>", NodeOperator::NotEqual},
        {"&&", NodeOperator::And},          {"AND", NodeOperator::And},         {"||", NodeOperator::Or},
        {"OR", NodeOperator::Or},
    };
    for (const auto& [text, code] : table)
        if (op == QLatin1String(text)) return code;
    return NodeOperator::Other;
}

NodeKind kindOf(const Value& node)
{
    if (!node.isMap()) return NodeKind::Unknown;
    const Map& m = node.fields();
    if (m.nodeKind() != 0) return NodeKind(m.nodeKind());
    const Value* type = m.find(QStringLiteral("Type"));
    return type && type->isText() ? nodeKindFromName(type->text()) : NodeKind::Unknown;
}

NodeOperator operatorOf(const Value& node)
{
    if (!node.isMap()) return NodeOperator::None;
    const Map& m = node.fields();
    if (m.nodeOperator() != 0) return NodeOperator(m.nodeOperator());
    const Value* op = m.find(QStringLiteral("Operator"));
    // An operator entry with an unlisted text gives Other; no entry at all gives None.
    return op ? nodeOperatorFromText(op->toText()) : NodeOperator::None;
}

Value makeNode(NodeKind kind, std::initializer_list<std::pair<QString, Value>> items, NodeOperator op)
{
    Value node = Value::map();
    Map& m = node.fields();
    m.set(QStringLiteral("Type"), nodeKindName(kind));
    for (const auto& [k, v] : items) m.set(k, v);
    // With op left at None the recorded code is 0, so operatorOf reads the entry instead: an
    // assignment's ":=" comes out as Other.
    m.setNode(quint8(kind), quint8(op));
    return node;
}

} // namespace formulakit
