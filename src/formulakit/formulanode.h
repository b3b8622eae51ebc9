#pragma once

#include "value.h"

namespace formulakit {

// The kinds of syntax-tree nodes. The parser records a node's kind (and an operator's
// code) on the node once; the executor switches on them instead of comparing texts.
enum class NodeKind : quint8 {
    Unknown = 0,
    Program,
    EmptyStatement,
    ExpressionStatement,
    SequenceExpression,
    AssignmentExpression,
    BinaryExpression,
    LogicalExpression,
    UnaryExpression,
    CallExpression,
    MemberExpression,
    Identifier,
    Literal,
};

enum class NodeOperator : quint8 {
    None = 0,
    Add, Subtract, Multiply, Divide,
    Greater, GreaterEqual, Less, LessEqual, Equal, NotEqual,
    And, Or,
    Other, // an operator the executor leaves without a value ("%", "^", "|", …)
};

// The entry of a node that says where in the source it stands (line, column, index).
inline const QString kMarker = QStringLiteral("Marker");

[[nodiscard]] const QString& nodeKindName(NodeKind kind);
[[nodiscard]] NodeKind nodeKindFromName(const QString& type);
[[nodiscard]] NodeOperator nodeOperatorFromText(const QString& op);

// The node's kind: the recorded one, or for a map built elsewhere the one its "Type" names.
[[nodiscard]] NodeKind kindOf(const Value& node);
// The operator of a binary, logical or unary node: recorded, or read from "Operator".
[[nodiscard]] NodeOperator operatorOf(const Value& node);

// A node map of that kind: "Type" first, then the given entries; kind and operator recorded.
[[nodiscard]] Value makeNode(NodeKind kind, std::initializer_list<std::pair<QString, Value>> items,
                             NodeOperator op = NodeOperator::None);

} // namespace formulakit
