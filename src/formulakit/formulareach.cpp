/*
 * Works out how far a script looks back and ahead by parsing it and walking the tree, without
 * running it. scriptReach() hands the statements in order to one ReachWalk, which remembers the
 * reach of each variable, because later statements may read names set by earlier ones. Parts of an
 * expression combine by the widest reach, while shifts and means add their length to the reach of
 * the series they work on. One construct the walk cannot bound makes the whole answer nullopt, so
 * a returned reach covers every statement.
 */
#include "formulareach.h"

#include "formulanode.h"
#include "formulaparser.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

namespace formulakit {
namespace {

using Reach = std::optional<ScriptReach>;

// The result points into the node's own fields, so the node must outlive it. It is null for a node
// that is not a map, and callers test for that before use.
const Value* reachAt(const Value& node, const char* key)
{
    return node.isMap() ? node.fields().find(QString::fromLatin1(key)) : nullptr;
}

bool reachIsPrice(const QString& name)
{
    static const QSet<QString> prices = {QStringLiteral("C"), QStringLiteral("CLOSE"), QStringLiteral("O"),
                                         QStringLiteral("OPEN"), QStringLiteral("H"), QStringLiteral("HIGH"),
                                         QStringLiteral("L"), QStringLiteral("LOW"), QStringLiteral("V"),
                                         QStringLiteral("VOL")};
    return prices.contains(name);
}

// An unknown side makes the result unknown. Otherwise each direction takes its own maximum, so {3,
// 0} and {1, 2} give {3, 2}.
Reach reachWidest(Reach a, const Reach& b)
{
    if (!a || !b)
        return std::nullopt;
    return ScriptReach{std::max(a->back, b->back), std::max(a->ahead, b->ahead)};
}

// Holds the names known so far: m_args is fixed by the constructor, m_vars grows as assignments
// are walked. Statements must therefore be passed in script order.
class ReachWalk {
public:
    explicit ReachWalk(const ordered_json& arguments)
    {
        if (!arguments.is_array())
            return;
        for (const ordered_json& a : arguments) {
            if (!a.is_object() || !a.contains("Name") || !a["Name"].is_string())
                continue;
            const QString name = QString::fromStdString(a["Name"].get<std::string>());
            const auto v = a.find("Value");
            // A value that is not a number is kept as NaN. The name still counts as a constant in
            // identifier(), but count() refuses it as a length. A repeated name takes its last
            // entry.
            m_args.insert(name, v != a.end() && v->is_number() ? v->get<double>() : std::nan(""));
        }
    }

    Reach statement(const Value& node)
    {
        if (kindOf(node) != NodeKind::ExpressionStatement) {
            // An empty statement has reach {0, 0}, which leaves the widest reach unchanged.
            return kindOf(node) == NodeKind::EmptyStatement ? Reach(ScriptReach{}) : std::nullopt;
        }
        const Value* e = reachAt(node, "Expression");
        return e ? expression(*e) : std::nullopt;
    }

private:
    Reach expression(const Value& node)
    {
        switch (kindOf(node)) {
        case NodeKind::Literal: return ScriptReach{};
        case NodeKind::Identifier: return identifier(node);
        case NodeKind::BinaryExpression:
        case NodeKind::LogicalExpression: {
            const Value* l = reachAt(node, "Left");
            const Value* r = reachAt(node, "Right");
            if (!l || !r || operatorOf(node) == NodeOperator::Other)
                return std::nullopt;
            return reachWidest(expression(*l), expression(*r));
        }
        case NodeKind::UnaryExpression: {
            const Value* a = reachAt(node, "Argument");
            return a ? expression(*a) : std::nullopt;
        }
        case NodeKind::SequenceExpression: {
            const Value* parts = reachAt(node, "Expression");
            if (!parts || !parts->isList())
                return std::nullopt;
            // {0, 0} is the neutral start for reachWidest(). Once a part is unknown, r stays
            // nullopt through the remaining parts.
            Reach r = ScriptReach{};
            for (const Value& p : parts->items())
                r = reachWidest(r, expression(p));
            return r;
        }
        case NodeKind::AssignmentExpression: return assignment(node);
        case NodeKind::CallExpression: return call(node);
        default: return std::nullopt;
        }
    }

    Reach identifier(const Value& node)
    {
        const Value* n = reachAt(node, "Name");
        if (!n || !n->isText())
            return std::nullopt;
        const QString name = n->text();
        if (reachIsPrice(name) || m_args.contains(name) || name == QLatin1String("DRAWABOVE")
            || name.startsWith(QLatin1String("COLOR")))
            return ScriptReach{};
        // The stored reach may itself be nullopt, when the variable was assigned something
        // unbounded. A name not assigned so far ends the same way.
        const auto v = m_vars.constFind(name);
        if (v != m_vars.constEnd())
            return *v;
        return std::nullopt;
    }

    Reach assignment(const Value& node)
    {
        const Value* l = reachAt(node, "Left");
        const Value* r = reachAt(node, "Right");
        if (!l || !r || kindOf(*l) != NodeKind::Identifier)
            return std::nullopt;
        const Value* n = reachAt(*l, "Name");
        if (!n || !n->isText())
            return std::nullopt;
        // Walked before the name is stored, so a first assignment that reads its own name finds
        // nothing and is unknown.
        const Reach value = expression(*r);
        const QString name = n->text();
        // A variable keeps its first value; naming an argument or a price again is not
        // followed here.
        if (m_args.contains(name) || reachIsPrice(name))
            return std::nullopt;
        // After A:=REF(C,1), a second A:=REF(C,5) returns {5, 0} for its own statement, while
        // later reads of A still get {1, 0}.
        if (!m_vars.contains(name))
            m_vars.insert(name, value);
        return value;
    }

    // A whole number from a literal or an argument.
    std::optional<int> count(const Value& node) const
    {
        double v = std::nan("");
        if (kindOf(node) == NodeKind::Literal) {
            const Value* x = reachAt(node, "Value");
            if (x && x->isNumber())
                v = x->toReal();
        } else if (kindOf(node) == NodeKind::Identifier) {
            const Value* n = reachAt(node, "Name");
            // Looks in the arguments alone, so a length held in a script variable is refused even
            // if it was assigned a literal.
            if (n && n->isText())
                v = m_args.value(n->text(), std::nan(""));
        }
        // The negated test also catches NaN, and the upper limit is checked before the cast so
        // that int(v) is in range. A length of 2.5 fails because int(v) is 2.
        if (!(v >= 0) || v > 100000 || v != double(int(v)))
            return std::nullopt;
        return int(v);
    }

    Reach call(const Value& node)
    {
        const Value* callee = reachAt(node, "Callee");
        const Value* args = reachAt(node, "Arguments");
        if (!callee || !args || !args->isList() || kindOf(*callee) != NodeKind::Identifier)
            return std::nullopt;
        const Value* n = reachAt(*callee, "Name");
        if (!n || !n->isText())
            return std::nullopt;
        const QString name = n->text();
        const List& a = args->items();
        // These take any number of arguments and add no reach of their own. The condition of an IF
        // counts like its branches.
        static const QSet<QString> perBar = {QStringLiteral("IF"), QStringLiteral("MAX"), QStringLiteral("MIN"),
                                             QStringLiteral("ABS"), QStringLiteral("NOT"), QStringLiteral("DRAWICON"),
                                             QStringLiteral("DRAWHORLINE_PRICEANDNUM")};
        if (perBar.contains(name)) {
            Reach r = ScriptReach{};
            for (const Value& x : a)
                r = reachWidest(r, expression(x));
            return r;
        }
        // From here on a call must be a series followed by a length.
        if (a.size() != 2)
            return std::nullopt;
        Reach x = expression(a[0]);
        const std::optional<int> k = count(a[1]);
        if (!x || !k)
            return std::nullopt;
        // Lengths add up through nesting: MA(C,5) needs 4 bars before the current one, so
        // REF(MA(C,5),3) reaches 7 back. MA(C,1) adds nothing, and MA with length 0 is refused.
        if (name == QLatin1String("REF"))
            x->back += *k;
        else if (name == QLatin1String("REFX"))
            x->ahead += *k;
        else if (name == QLatin1String("MA") && *k >= 1)
            x->back += *k - 1;
        else
            return std::nullopt;
        return x;
    }

    QHash<QString, double> m_args;
    QHash<QString, Reach> m_vars;
};

} // namespace

std::optional<ScriptReach> scriptReach(const QString& script, const ordered_json& arguments)
{
    Value program;
    // Any exception from the parser counts as a script without a known reach, so none of them gets
    // out to the caller.
    try {
        FormulaParser parser(script);
        parser.Initialize();
        program = parser.ParseScript();
    } catch (...) {
        return std::nullopt;
    }
    const Value* body = reachAt(program, "Body");
    if (!body || !body->isList())
        return std::nullopt;
    ReachWalk walk(arguments);
    // A script with an empty body keeps this start value and reaches {0, 0}.
    Reach r = ScriptReach{};
    for (const Value& statement : body->items()) {
        r = reachWidest(r, walk.statement(statement));
        if (!r)
            return std::nullopt;
    }
    return r;
}

} // namespace formulakit
