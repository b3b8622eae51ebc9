/*
 * Evaluates a parsed formula body statement by statement and turns the results into output records
 * of values or drawings. VisitNode computes a statement and leaves results on its nodes under
 * "Out" and "Draw"; assignments also store them in m_variables and m_drawVariables.
 * OutputStatement then reads those places, so it has to run after VisitNode and before the
 * statement's last-used names are dropped. Two passes ahead of the walk save memory and work:
 * lastMentions finds where each name dies, and findSharedExpressions finds equal pure expressions
 * to compute once. Calls try the executor's own table of names before going to m_algorithm.
 */
#include "formulaexecutor.h"

#include "corekit/jsonfields.h"
#include "formulanode.h"
#include "formularesource.h"
#include "seriesmath.h"

#include <QSet>

#include <algorithm>

#include <cmath>
#include <optional>

namespace formulakit {

namespace {

// These keys serve the syntax nodes and the output records alike. Out and Draw are written onto
// nodes during evaluation, while Type, Data and NoneName go into records, and Name occurs in both.
const QString kType = QStringLiteral("Type");
const QString kName = QStringLiteral("Name");
const QString kOut = QStringLiteral("Out");
const QString kDraw = QStringLiteral("Draw");
const QString kData = QStringLiteral("Data");
const QString kValue = QStringLiteral("Value");
const QString kLeft = QStringLiteral("Left");
const QString kRight = QStringLiteral("Right");
const QString kArgument = QStringLiteral("Argument");
const QString kExpression = QStringLiteral("Expression");
const QString kOperator = QStringLiteral("Operator");
// Marks a record whose name was made up here, such as "__temp_b_3__", and does not come from the
// formula.
const QString kNoneName = QStringLiteral("NoneName");

// A non-map gives an absent value and no failure, so lookups can be nested, as in
// field(field(expr, kLeft), kName), without a check at each level.
Value field(const Value& node, const QString& key) { return node.isMap() ? node.fields().get(key) : Value(); }
bool isBinaryKind(NodeKind k) { return k == NodeKind::BinaryExpression || k == NodeKind::LogicalExpression; }
// A node whose value its parent has taken: a later step reads it again by evaluating it,
// never from the node, so the node lets its value go.
void releaseOut(const Value& node)
{
    // Of the evaluated kinds only operators and calls keep a result under Out, so other nodes have
    // nothing to let go. Draw is left in place.
    const NodeKind k = kindOf(node);
    if (isBinaryKind(k) || k == NodeKind::CallExpression) node.fields().set(kOut, Value());
}
// Decides whether an assignment is shown. With ":" it becomes an output record; with another
// operator the variable is set and the output step makes no record for it.
bool isDefineOperator(const Value& node) { return field(node, kOperator).toText() == QLatin1String(":"); }

// Entry of a record field: absent for an absent value, a failure for a non-map.
Value member(const Value& v, const char* key)
{
    // Lets lookups nest: when member(result, "DrawData") is absent, asking that for "Data" is
    // absent too and does not fail.
    if (v.isAbsent()) return Value();
    return v.fields().get(QString::fromLatin1(key));
}

const QSet<QString>& reservedSet()
{
    // Built once, since ReadVariable tests each name it reads against it. begin and end come from
    // two separate calls, so reservedNames() has to hand out the same container both times.
    static const QSet<QString> set(reservedNames().begin(), reservedNames().end());
    return set;
}

// The search starts at index 1, so a leading dollar alone does not count: "$AB" is false, "AB$C"
// is found at 2 and is true. Assignments and outputs replace a literal that passes this test with
// an empty list.
bool textHasDollarAfterFirst(const Value& v) { return v.isText() && v.text().indexOf(QLatin1Char('$'), 1) > 0; }

// Empty when the callee carries no text name. Dynamic calls are therefore recognised by the callee
// being a literal, not by this result.
QString calleeName(const Value& call)
{
    const Value callee = field(call, QStringLiteral("Callee"));
    const Value name = field(callee, kName);
    return name.isText() ? name.text() : QString();
}

} // namespace

// The callback captures this, and m_algorithm and m_draw are given the address of m_symbolData, so
// the object has to stay where it was built for as long as they are used.
FormulaExecutor::FormulaExecutor(Value body, FormulaOption* option, PeriodDataCallback onPeriodData)
    : m_option(option)
    , m_body(std::move(body))
    , m_onPeriodData(std::move(onPeriodData))
    , m_symbolData(option, [this] {
        // Queues the download and then runs whatever job is at the front, which is the download
        // itself only if the queue was empty.
        AppendJob(kJobDownloadPeriodData);
        RunNextJob();
    })
    , m_algorithm(&m_symbolData, &m_errorHandler)
    , m_draw(&m_symbolData)
{
}

// Starts a run: results and variables of an earlier run go first, then the option's arguments are
// stored, and then one queued job is run. With an empty queue nothing is evaluated, so the script
// job has to be queued beforehand.
void FormulaExecutor::Execute()
{
    m_outputs.clear();
    m_variables.clear();
    m_drawVariables.clear();
    if (m_option->vtArguments.is_array()) {
        for (const auto& a : m_option->vtArguments) {
            // An entry that is not an object is skipped. In an object, a missing "Name" becomes an
            // empty name and a missing "Value" an absent value.
            if (!a.is_object()) continue;
            const QString name = corekit::jsonfield::stringOf(a, "Name").value_or(QString());
            auto it = a.find("Value");
            // Arguments go into the same table as the script's own assignments and through the
            // same call, before any statement runs.
            setVariableIfAbsent(name, it == a.end() ? Value() : Value::fromJson(*it));
        }
    }
    RunNextJob();
}

void FormulaExecutor::RunNextJob()
{
    // Takes exactly one job per call, in the order of queueing. Nothing here loops, so further
    // jobs wait until someone calls again.
    if (m_jobs.empty()) return;
    const FormulaJobID job = m_jobs.front();
    // Removed before it is carried out, so a job that calls back into RunNextJob meets the next
    // entry and not itself.
    m_jobs.pop_front();
    if (job.ID == kJobDownloadPeriodData) {
        // The answer arrives later and feeds nothing.
        if (m_onPeriodData) m_onPeriodData(QStringLiteral("MIN1"));
    } else if (job.ID == kJobExecuteIndex) {
        // Index binding over the outputs changes nothing.
    } else if (job.ID == kJobRunScript) {
        Run();
    }
}

void FormulaExecutor::Run()
{
    RunAST();
    // Reached only when RunAST returns. An evaluation that throws leaves the status as it was.
    m_option->iStatus = 0;
}

namespace {

// For each statement, the names that no later statement mentions (an identifier, or the
// script of a dynamic call "X.Y"): their values are dropped once the statement is output,
// so a long script holds the series it still needs and not every one it made.
std::vector<std::vector<QString>> lastMentions(const List& statements)
{
    // Maps each name to the index of the last statement that mentions it. Statements are walked in
    // ascending order and insert overwrites, so the highest index remains: a name used in
    // statements 0 and 2 ends at 2 and is dropped after statement 2.
    QHash<QString, size_t> last;
    std::vector<const Value*> pending;
    for (size_t i = 0; i < statements.size(); ++i) {
        // The stack holds pointers into the tree, which this walk only reads. Being explicit, it
        // copes with operator chains too deep for recursion.
        pending.assign(1, &statements[i]);
        while (!pending.empty()) {
            const Value* v = pending.back();
            pending.pop_back();
            if (v->isMap()) {
                const Map& m = v->fields();
                const NodeKind kind = kindOf(*v);
                // The target of an assignment is an identifier too, so a variable that is set and
                // never read still has an entry and dies right after its own statement.
                if (kind == NodeKind::Identifier) {
                    if (const Value* name = m.find(kName); name && name->isText()) last.insert(name->text(), i);
                } else if (kind == NodeKind::CallExpression) {
                    const Value callee = m.get(QStringLiteral("Callee"));
                    // A dynamic call names its variable inside a text. For "X.Y#W" the part before
                    // the first dot, "X", is the key GetDynamicScriptIndex looks up, so dropping X
                    // earlier would make that lookup come back absent.
                    const Value script = field(callee, kValue);
                    if (kindOf(callee) == NodeKind::Literal && script.isText())
                        last.insert(script.text().section(QLatin1Char('.'), 0, 0), i);
                }
                // Only maps and plain lists can hold further nodes. A series is skipped, which
                // also avoids going through its values one by one.
                for (const auto& entry : m.entries())
                    if (entry.second.isMap() || (entry.second.isList() && !entry.second.isSeries()))
                        pending.push_back(&entry.second);
            } else if (v->isList() && !v->isSeries()) {
                for (const Value& item : v->items()) pending.push_back(&item);
            }
        }
    }
    // One list per statement, often empty. Each name lands in exactly one of them, as the hash
    // holds it once.
    std::vector<std::vector<QString>> dying(statements.size());
    for (auto it = last.cbegin(); it != last.cend(); ++it) dying[it.value()].push_back(it.key());
    return dying;
}

} // namespace

namespace {

// Routines whose value hangs on their arguments alone and which write into no argument.
bool isPureRoutine(const QString& name)
{
    // Equal calls to these names are computed once and the result reused, so a name may be added
    // only if equal arguments give an equal result and the routine changes nothing else. A name
    // that ownFunctionRows lists as well would gain nothing, because that path never calls
    // keepShared.
    static const char* const names[] = {"REF", "REFX", "MA", "EMA", "SMA", "ABS", "MAX", "MIN", "IF", "HHV", "LLV", "SUM"};
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

// The child nodes of a node, in the order the executor evaluates them.
template <typename F>
void forEachChild(const Value& v, F f)
{
    // Passes on maps and plain lists alike, so a callback also receives lists such as Arguments,
    // which are no nodes themselves. Scalars and series are left out, as they hold no nodes.
    if (v.isMap()) {
        for (const auto& entry : v.fields().entries())
            if (entry.second.isMap() || (entry.second.isList() && !entry.second.isSeries())) f(entry.second);
    } else if (v.isList() && !v.isSeries()) {
        for (const Value& item : v.items()) f(item);
    }
}

} // namespace

// Prepares the reuse of repeated expressions in two passes: the first numbers the pure subtrees
// and counts each form, the second gives every repeated operator or call a slot in m_shared with
// the number of places that will ask for it. An identifier's form is just its name, so reuse rests
// on a name keeping its value through the script.
void FormulaExecutor::findSharedExpressions(const List& statements)
{
    // m_sharedSlots finds a slot by the address of a node's field map, and the slots carry running
    // use counts. Both belong to one run and are emptied before the next is prepared.
    m_sharedSlots.clear();
    m_shared.clear();
    // Each pure subtree gets the id of its form: equal ids, equal expressions. Bottom-up
    // with an explicit stack, as operator chains may be very long.
    std::unordered_map<const Map*, int> idOf;
    // ids turns a form into its number and count holds, at that number, how many places have the
    // form. The two grow together.
    std::unordered_map<std::string, int> ids;
    std::vector<int> count;
    // A result of -1 means the node has no form. It spreads upwards: an operator or call with such
    // a child gets no form either.
    const auto idOfNode = [&](const Value& v) {
        if (!v.isMap()) return -1;
        auto it = idOf.find(&v.fields());
        return it == idOf.end() ? -1 : it->second;
    };
    // Builds the text that stands for an expression; empty means it must not be shared. The
    // leading letter keeps kinds apart, so the integer 5 is "I5" and the text "5" is "T5".
    // Operators and calls refer to their children by number, which keeps the text short however
    // deep the tree is.
    const auto formOf = [&](const Value& node) -> std::string {
        const NodeKind kind = kindOf(node);
        switch (kind) {
        case NodeKind::Literal: {
            const Value v = field(node, kValue);
            if (v.isInt()) return "I" + std::to_string(v.toInt());
            // dump writes enough digits to tell reals apart. std::to_string stops at six decimals
            // and would give 0.0000001 and 0.0000002 the same form.
            if (v.isReal()) return "R" + v.toJson().dump();
            // A text with a dollar after its first character gets no form, which keeps the
            // expressions around it out of sharing as well.
            if (v.isText() && !textHasDollarAfterFirst(v)) return "T" + v.text().toStdString();
            return {};
        }
        case NodeKind::Identifier: return "V" + field(node, kName).toText().toStdString();
        case NodeKind::BinaryExpression:
        case NodeKind::LogicalExpression: {
            const NodeOperator op = operatorOf(node);
            // None and Other do not say which operator was written, so two such nodes cannot be
            // taken as equal.
            if (op == NodeOperator::None || op == NodeOperator::Other) return {};
            // The children already have their numbers, since the walk below finishes them first.
            // Their order is part of the form, so A+B and B+A count as different expressions.
            const int l = idOfNode(field(node, kLeft)), r = idOfNode(field(node, kRight));
            if (l < 0 || r < 0) return {};
            return "B" + std::to_string(int(kind)) + "," + std::to_string(int(op)) + "," + std::to_string(l) + ","
                + std::to_string(r);
        }
        case NodeKind::CallExpression: {
            const Value callee = field(node, QStringLiteral("Callee"));
            const QString name = calleeName(node);
            // A dynamic call has a literal callee and depends on a variable's content, so only
            // plain names from the list of pure routines go on.
            if (kindOf(callee) != NodeKind::Identifier || !isPureRoutine(name)) return {};
            std::string form = "C" + name.toStdString();
            // For MA(C,5) with C numbered 0 and 5 numbered 1 the form becomes "CMA,0,1". The
            // argument count shows in the form too, so calls with fewer arguments never match.
            for (const Value& a : field(node, QStringLiteral("Arguments")).items()) {
                const int id = idOfNode(a);
                if (id < 0) return {};
                form += "," + std::to_string(id);
            }
            return form;
        }
        // Unary and member expressions end here, so an operator or call that contains one is not
        // shared.
        default: return {};
        }
    };
    // Each entry is pushed twice: first unexpanded, to put its children on top, then expanded, to
    // be numbered once those children are done.
    std::vector<std::pair<const Value*, bool>> stack;
    for (const Value& statement : statements) {
        stack.assign(1, {&statement, false});
        while (!stack.empty()) {
            // A copy of the entry, because the entry itself is popped on the next line.
            auto [v, expanded] = stack.back();
            stack.pop_back();
            if (!expanded) {
                stack.push_back({v, true});
                forEachChild(*v, [&](const Value& c) { stack.push_back({&c, false}); });
                continue;
            }
            // Lists of arguments or items were only passed through to reach their nodes; they get
            // no number.
            if (!v->isMap()) continue;
            const std::string form = formOf(*v);
            if (form.empty()) continue;
            // The size is read before the insertion, so new forms are numbered 0, 1, 2 and so on,
            // matching the element pushed onto count next. A known form keeps its first number.
            const auto [it, fresh] = ids.emplace(form, int(ids.size()));
            if (fresh) count.push_back(0);
            ++count[size_t(it->second)];
            idOf.emplace(&v->fields(), it->second);
        }
    }
    // Places of the operators and calls written more than once, top-down in evaluation
    // order; inside a later place nothing is counted, as nothing there is evaluated.
    std::unordered_map<int, size_t> slotOf;
    std::vector<const Value*> pending;
    for (const Value& statement : statements) {
        pending.assign(1, &statement);
        while (!pending.empty()) {
            const Value* v = pending.back();
            pending.pop_back();
            const NodeKind kind = kindOf(*v);
            // Literals and identifiers have numbers but get no slot of their own; reading them
            // again costs no calculation.
            const int id = (isBinaryKind(kind) || kind == NodeKind::CallExpression) ? idOfNode(*v) : -1;
            // If MA(C,5)+1 is written twice, the sum gets a slot with 2 uses. The MA inside also
            // has a count of 2, but only the first sum is entered, so its slot gets 1 use and
            // keepShared will hold nothing for it.
            if (id >= 0 && count[size_t(id)] >= 2) {
                const auto [it, first] = slotOf.emplace(id, m_shared.size());
                if (first) m_shared.emplace_back();
                ++m_shared[it->second].uses;
                m_sharedSlots.emplace(&v->fields(), it->second);
                // A later place takes the finished value and never evaluates its operands.
                // Counting uses in there would leave slots waiting for reads that do not come.
                if (!first) continue;
            }
            // Children are pushed in order and that stretch is then reversed, so the first child
            // is popped first. The place met first here has to be the one evaluated first, as only
            // its operands are entered.
            const size_t mark = pending.size();
            forEachChild(*v, [&](const Value& c) { pending.push_back(&c); });
            std::reverse(pending.begin() + qsizetype(mark), pending.end());
        }
    }
}

// Gives the slot of a node, or null for one that is not shared. The pointer stays valid through
// the evaluation because m_shared grows only in findSharedExpressions.
FormulaExecutor::SharedValue* FormulaExecutor::sharedOf(const Value& node)
{
    if (m_sharedSlots.empty() || !node.isMap()) return nullptr;
    auto it = m_sharedSlots.find(&node.fields());
    return it == m_sharedSlots.end() ? nullptr : &m_shared[it->second];
}

// Hands out a value made at an earlier place and counts down its uses. False means the caller has
// to compute it, either because the node is not shared or because this is the first place reached.
bool FormulaExecutor::takeShared(const Value& node, Value& out)
{
    SharedValue* s = sharedOf(node);
    if (!s || !s->held) return false;
    out = s->value;
    // The last place to ask empties the slot, so a shared series lives no longer than it is
    // needed. With 3 uses, keepShared takes the count to 2 and the two later reads take it to 1
    // and 0.
    if (--s->uses <= 0) {
        s->value = Value();
        s->held = false;
    }
    return true;
}

// Called by the place that computed the value. That place counts as a use itself, so the value is
// held only if others are still to come.
void FormulaExecutor::keepShared(const Value& node, const Value& v)
{
    SharedValue* s = sharedOf(node);
    if (!s) return;
    if (--s->uses > 0) {
        s->value = v;
        s->held = true;
    }
}

// Runs the script: both preparing passes need the whole list of statements, so they come before
// the first one is evaluated.
void FormulaExecutor::RunAST()
{
    if (!m_body.isList()) fail(QStringLiteral("AST Body is not initialized"));
    const List statements = m_body.items();
    const std::vector<std::vector<QString>> dying = lastMentions(statements);
    findSharedExpressions(statements);
    for (size_t i = 0; i < statements.size(); ++i) {
        // Evaluation leaves its results on the nodes and in the variables, and the output step
        // picks them up from there. The names are dropped last, because the output step still
        // reads them.
        VisitNode(statements[i]);
        OutputStatement(statements[i], qsizetype(i));
        for (const QString& name : dying[i]) {
            m_variables.remove(name);
            // Series of reserved names are cached apart from the script's variables and are let go
            // by the same rule.
            m_reserved.remove(name);
        }
    }
}

// Reports an error at the position stored in the node's marker, with a general "execution error"
// text when no message is given. GetNodeValue and ReadVariable end on this call without a return,
// so it must not come back.
void FormulaExecutor::ThrowUnexpectedNode(const Value& node, const QString& message)
{
    const auto [index, line] = markerPosition(field(node, kMarker));
    ErrorHandler::ThrowError(index, line, message.isEmpty() ? QStringLiteral("执行异常") : message);
}

// Evaluates one node for its effects; return values are discarded since operators and calls keep
// theirs under Out. Bare identifiers, literals and member expressions need nothing here, as the
// output step reads them itself.
void FormulaExecutor::VisitNode(const Value& node)
{
    switch (kindOf(node)) {
    case NodeKind::SequenceExpression: {
        const List list = field(node, kExpression).items();
        // Items are evaluated in order, attribute calls such as RGB included. OutputSequence
        // relies on that, as it reads their Out and Draw without evaluating the calls.
        for (const Value& item : list) VisitNode(item);
        break;
    }
    case NodeKind::ExpressionStatement: VisitNode(field(node, kExpression)); break;
    case NodeKind::AssignmentExpression: VisitAssignmentExpression(node); break;
    case NodeKind::BinaryExpression:
    case NodeKind::LogicalExpression: (void)VisitBinaryExpression(node); break;
    case NodeKind::CallExpression: (void)VisitCallExpression(node); break;
    case NodeKind::UnaryExpression: (void)VisitUnaryExpression(node); break;
    default: break;
    }
}

// Evaluates the right side by its kind and stores the value under the left side's name. If the
// right side is a call that draws, its record is kept as well, and the output step will prefer it
// to the value.
void FormulaExecutor::VisitAssignmentExpression(const Value& node)
{
    const Value left = field(node, kLeft);
    // Only a plain name can be assigned to. The error is raised before the right side is
    // evaluated.
    if (kindOf(left) != NodeKind::Identifier) ThrowUnexpectedNode(node);
    const QString name = field(left, kName).toText();
    const Value right = field(node, kRight);
    Value value;
    Value draw;
    switch (kindOf(right)) {
    case NodeKind::BinaryExpression:
    case NodeKind::LogicalExpression: value = VisitBinaryExpression(right); break;
    case NodeKind::CallExpression:
        value = VisitCallExpression(right);
        // Read after the call, because it is the call that writes Draw onto the node.
        draw = field(right, kDraw);
        break;
    case NodeKind::Literal:
        value = field(right, kValue);
        if (textHasDollarAfterFirst(value)) value = Value::list();
        break;
    case NodeKind::Identifier: value = ReadVariable(field(right, kName).toText(), right); break;
    case NodeKind::MemberExpression: value = ReadMemberVariable(right); break;
    case NodeKind::UnaryExpression: value = VisitUnaryExpression(right); break;
    // Another kind of right side leaves the value absent, and the name is stored with that.
    default: break;
    }
    // The first drawing stored under a name stays; a later assignment to the same name does not
    // replace it.
    if (!draw.isAbsent() && !m_drawVariables.contains(name)) m_drawVariables.insert(name, draw);
    setVariableIfAbsent(name, value);
    // The variable holds the value from here on and OutputStatement reads it there, so the node
    // need not keep it.
    releaseOut(right);
}

// Evaluates an operator tree and leaves the result under Out on the root, which is also returned.
// Operators are walked on the explicit stack; calls, unary and member expressions among the
// operands are evaluated through GetNodeValue and do recurse.
Value FormulaExecutor::VisitBinaryExpression(const Value& root)
{
    // Post-order walk with an explicit stack: long operator chains need no recursion.
    std::vector<Value> stack{root};
    // The node finished last. Comparing it with the operands of the top entry tells how far that
    // entry is: neither means new, left means the right side is due, right means it can be
    // computed. For A+B the order is A, B, then the sum.
    Value last;
    while (!stack.empty()) {
        const Value top = stack.back();
        const Value left = field(top, kLeft);
        const Value right = field(top, kRight);
        if (!last.sameRef(left) && !last.sameRef(right)) {
            // First visit: an expression made at an earlier place needs no operands.
            if (Value made; takeShared(top, made)) {
                // The reused value goes under Out, where the parent, or the return at the end,
                // looks for a computed one. The operands are never pushed.
                top.fields().set(kOut, std::move(made));
                stack.pop_back();
                last = top;
                continue;
            }
        }
        // Operands such as literals, identifiers and calls have no Left and Right, so they pass
        // both tests below and are popped at once.
        const bool hasLeft = top.isMap() && top.fields().contains(kLeft);
        const bool hasRight = top.isMap() && top.fields().contains(kRight);
        if (hasLeft && !last.sameRef(left) && !last.sameRef(right)) {
            stack.push_back(left);
            continue;
        }
        if (hasRight && !last.sameRef(right)) {
            stack.push_back(right);
            continue;
        }
        stack.pop_back();
        last = top;
        const NodeKind kind = kindOf(top);
        // For a leaf being popped is all; its value is fetched by GetNodeValue when the parent is
        // computed.
        if (kind != NodeKind::BinaryExpression && kind != NodeKind::LogicalExpression) continue;
        // The left operand is read before the right. For a nested operator this only picks up its
        // Out, which the walk has filled by now.
        Value a = GetNodeValue(left);
        Value b = GetNodeValue(right);
        Map& m = top.fields();
        // If the operator matches no step below, Out stays absent and does not show a result from
        // an earlier evaluation.
        m.set(kOut, Value());
        // The operands' values were read just now and by nothing after: the nodes let them
        // go, so that a long chain holds one series at a time rather than one per operator,
        // and an operand this step alone holds becomes the result's storage.
        releaseOut(left);
        releaseOut(right);
        const NodeOperator op = operatorOf(top);
        using Op = FormulaAlgorithm::Operator;
        // Stays empty for an operator that does not fit the node's kind: arithmetic and comparison
        // belong to binary nodes, And and Or to logical ones.
        std::optional<Op> step;
        if (kind == NodeKind::BinaryExpression) {
            switch (op) {
            case NodeOperator::Subtract: step = Op::Subtract; break;
            case NodeOperator::Multiply: step = Op::Multiply; break;
            case NodeOperator::Divide: step = Op::Divide; break;
            case NodeOperator::Add: step = Op::Add; break;
            case NodeOperator::Greater: step = Op::GT; break;
            case NodeOperator::GreaterEqual: step = Op::GTE; break;
            case NodeOperator::Less: step = Op::LT; break;
            case NodeOperator::LessEqual: step = Op::LTE; break;
            case NodeOperator::Equal: step = Op::EQ; break;
            case NodeOperator::NotEqual: step = Op::NEQ; break;
            default: break;
            }
        } else if (op == NodeOperator::And) {
            step = Op::And;
        } else if (op == NodeOperator::Or) {
            step = Op::Or;
        }
        if (step) {
            m.set(kOut, m_algorithm.operate(*step, std::move(a), std::move(b)));
            // Counts this place as done, and keeps the value if equal expressions further on will
            // ask for it.
            keepShared(top, *m.find(kOut));
        }
    }
    return field(root, kOut);
}

// Yields the value of an operand. Operators are only read from Out, so they must have been
// evaluated before; the other kinds are evaluated or looked up on the spot.
Value FormulaExecutor::GetNodeValue(const Value& node)
{
    switch (kindOf(node)) {
    case NodeKind::Literal: return field(node, kValue);
    case NodeKind::UnaryExpression: return VisitUnaryExpression(node);
    case NodeKind::Identifier: return ReadVariable(field(node, kName).toText(), node);
    case NodeKind::BinaryExpression:
    case NodeKind::LogicalExpression: return field(node, kOut);
    case NodeKind::CallExpression: return VisitCallExpression(node);
    case NodeKind::MemberExpression: return ReadMemberVariable(node);
    default: ThrowUnexpectedNode(node);
    }
}

// For callers outside the operator walk, whose operand may be an operator that has not been
// evaluated yet.
Value FormulaExecutor::GetNodeValueEx(const Value& node)
{
    if (isBinaryKind(kindOf(node))) return VisitBinaryExpression(node);
    return GetNodeValue(node);
}

Value FormulaExecutor::VisitUnaryExpression(const Value& node)
{
    const Value v = GetNodeValueEx(field(node, kArgument));
    // A minus sign is computed as 0 - v, so it follows the same rules as an ordinary subtraction.
    // Any other unary operator returns the operand unchanged. The result is not stored on the
    // node.
    if (operatorOf(node) == NodeOperator::Subtract) return m_algorithm.Subtract(Value(qint64(0)), v);
    return v;
}

// Rebuilds a unary value for output from what evaluation left on the argument, since the unary
// node stores none. False means there is no value to show, as when the argument is a drawing call.
bool FormulaExecutor::ReadUnaryExpression(const Value& node, Value& outVar)
{
    const Value arg = field(node, kArgument);
    Value v;
    switch (kindOf(arg)) {
    case NodeKind::Literal: v = field(arg, kValue); break;
    case NodeKind::Identifier: v = ReadVariable(field(arg, kName).toText(), arg); break;
    case NodeKind::BinaryExpression: v = field(arg, kOut); break;
    case NodeKind::CallExpression: {
        const QString name = calleeName(arg);
        if (FormulaDraw::IsDrawFunction(name)) return false;
        // An IFC counts as a drawing only if the branch it took left a record under Draw.
        if (name == QLatin1String("IFC") && FormulaUtil::jsIsTrue(field(arg, kDraw))) return false;
        v = field(arg, kOut);
        break;
    }
    default: return false;
    }
    // Widened before the sign is applied, so a constant ends as a series too: with 3 bars, -5
    // becomes 5, 5, 5 and then -5, -5, -5.
    if (!v.isList()) v = SingleDataToArrayData(v);
    if (operatorOf(node) == NodeOperator::Subtract) v = m_algorithm.Subtract(Value(qint64(0)), v);
    outVar = v;
    return true;
}

// Resolves a name, and the order of the tests is the precedence: reserved names, custom variants,
// script variables, names with a period, colours. A script variable that shares a reserved name is
// therefore never seen here.
Value FormulaExecutor::ReadVariable(const QString& name, const Value& node)
{
    if (reservedSet().contains(name)) {
        auto it = m_reserved.constFind(name);
        if (it != m_reserved.constEnd()) return it.value();
        const Value v = m_symbolData.read(name);
        // Only a present value is cached. After an absent one the next read asks m_symbolData
        // again.
        if (!v.isAbsent()) m_reserved.insert(name, v);
        return v;
    }
    if (FormulaResource::isCustomVariant(name)) return Value(QString());
    if (auto it = m_variables.constFind(name); it != m_variables.constEnd()) return it.value();
    // A "#" past the first character splits the name: "X#Y" asks for X with period Y. It comes
    // after the variables, so a variable stored under the full name goes first.
    if (name.indexOf(QLatin1Char('#')) > 0) {
        const QStringList parts = name.split(QLatin1Char('#'));
        return m_symbolData.GetSymbolPeriodCacheData(parts.value(0), parts.value(1));
    }
    // Tested after the variables as well, so a script can define a name of its own that begins
    // with COLOR.
    if (name.startsWith(QLatin1String("COLOR"))) return Value(colorVarToRGB(name));
    ThrowUnexpectedNode(node, QStringLiteral("变量") + name + QStringLiteral("不存在"));
}

// Works in two ways. If the object is an operator or a call, it is evaluated and the named entry
// of its result is returned; otherwise the two names are only joined into a label and no value is
// looked up.
Value FormulaExecutor::ReadMemberVariable(const Value& node)
{
    const Value object = field(node, QStringLiteral("Object"));
    const QString property = field(field(node, QStringLiteral("Property")), kName).toText();
    const NodeKind kind = kindOf(object);
    if (isBinaryKind(kind) || kind == NodeKind::CallExpression) {
        const Value v = isBinaryKind(kind) ? VisitBinaryExpression(object) : VisitCallExpression(object);
        if (v.isAbsent()) return Value();
        const Value entry = v.fields().get(property);
        // An entry must be a text or absent; a number or series is refused here and not passed on.
        if (!entry.isAbsent() && !entry.isText()) fail(QStringLiteral("member entry is not a text"));
        return entry;
    }
    const QString objectName = field(object, kName).toText();
    // For object X, property "Y" gives "X的Y", and "Y#W" gives "X的Y[周期W]". A "#" in first position
    // does not count as a separator.
    if (property.indexOf(QLatin1Char('#')) <= 0) return Value(objectName + QStringLiteral("的") + property);
    const QStringList parts = property.split(QLatin1Char('#'));
    return Value(objectName + QStringLiteral("的") + parts.value(0) + QStringLiteral("[周期") + parts.value(1)
                 + QStringLiteral("]"));
}

// Finds an output of another script among the variables. The callee "X.Y#W" with the argument
// texts 5 and 10 looks in variable X for the key "Y#(5,10)#W"; without period and arguments the
// key is "Y#()".
Value FormulaExecutor::GetDynamicScriptIndex(const Value& node, const List& args)
{
    const QString callee = field(field(node, QStringLiteral("Callee")), QStringLiteral("Value")).toText();
    const QStringList parts = callee.split(QLatin1Char('.'));
    // Exactly one dot is allowed. A text without a dot, or with a second one anywhere, is reported
    // as a wrong call format.
    if (parts.size() != 2)
        ThrowUnexpectedNode(node, QStringLiteral("调用指标格式'") + callee + QStringLiteral("'错误"));
    const QString indexName = parts[0];
    QString outName = parts[1];
    QString period;
    const qsizetype hash = outName.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        period = outName.mid(hash + 1);
        outName = outName.left(hash);
    }
    QStringList argTexts;
    for (const Value& a : args) argTexts << a.toText();
    QString key = outName + QStringLiteral("#(") + argTexts.join(QLatin1Char(',')) + QStringLiteral(")");
    if (hash >= 0) key += QLatin1Char('#') + period;
    auto it = m_variables.constFind(indexName);
    // An unknown script is no error: the result is absent, and VisitCallExpression then leaves an
    // empty list as the value.
    if (it == m_variables.constEnd()) return Value();
    return it.value().fields().get(key);
}

// Repeats one value for every bar. Numbers and absent values give a Series, anything else a plain
// list. A list passed in would be repeated as an item, so callers test isList first.
Value FormulaExecutor::SingleDataToArrayData(const Value& v) const
{
    const size_t n = size_t(m_symbolData.barCount());
    if (v.isNumber() || v.isAbsent()) return Value(Series::filled(n, v));
    return Value::list(List(n, v));
}

// Limits an icon to the bars where v holds. A single v shows or drops the icon as a whole; a list
// v clears the cells of the icon's DrawData, changing that record itself and not a copy made here.
Value FormulaExecutor::GetOutIconData(const Value& v, const Value& icon)
{
    if (!v.isList()) return FormulaUtil::jsIsTrue(v) ? icon : Value();
    if (!icon.isMap()) return icon;
    const Value drawData = icon.fields().get(QStringLiteral("DrawData"));
    if (!drawData.isList()) return icon;
    const auto masked = [](const Value& item) {
        // Written as !(x > 0) so that NaN is masked along with zero and negative numbers; x <= 0
        // would let it through. For 1, 0, absent the first cell stays and the other two are
        // cleared. An item of another type, such as a text, masks nothing.
        return item.isAbsent() || (item.isNumber() && !(item.toReal() > 0));
    };
    if (Series* cells = drawData.series()) {
        // Masked in place, as a list of values would be.
        const size_t n = std::min(size_t(v.length()), cells->size());
        for (size_t i = 0; i < n; ++i)
            if (masked(v.at(qsizetype(i)))) cells->setAbsent(i);
        return icon;
    }
    List& cells = drawData.items();
    const List& items = v.items();
    // The same rule for a plain list of cells, where an absent value takes the place of a masked
    // item.
    const size_t n = std::min(items.size(), cells.size());
    for (size_t i = 0; i < n; ++i) {
        if (masked(items[i])) cells[i] = Value();
    }
    return icon;
}

Value FormulaExecutor::EvaluateArgument(const Value& node)
{
    const NodeKind kind = kindOf(node);
    // GetNodeValue would only read an operator's Out, so operators are sent through the full walk.
    if (isBinaryKind(kind)) return VisitBinaryExpression(node);
    if (kind == NodeKind::CallExpression) return VisitCallExpression(node);
    return GetNodeValue(node);
}

// Evaluates a call and leaves the value under Out, with Draw beside it for a drawing. The order is
// a shared value first, then the arguments, then dynamic calls, IFC, the executor's own names, and
// last the routines of m_algorithm.
Value FormulaExecutor::VisitCallExpression(const Value& node)
{
    Map& m = node.fields();
    if (Value made; takeShared(node, made)) {
        m.set(kOut, made);
        return made;
    }
    const Value callee = m.get(QStringLiteral("Callee"));
    const QString name = calleeName(node);
    const List argNodes = m.get(QStringLiteral("Arguments")).items();
    const NodeKind calleeKind = kindOf(callee);
    const bool isIfc = name == QLatin1String("IFC") && calleeKind == NodeKind::Identifier;
    List args;
    for (size_t i = 0; i < argNodes.size(); ++i) {
        args.push_back(EvaluateArgument(argNodes[i]));
        // Only the condition of an IFC is evaluated here, so the branch that is not chosen never
        // runs.
        if (isIfc) break;
    }

    if (calleeKind == NodeKind::Literal) {
        // The empty list stands as the value when the lookup below finds nothing. Draw is cleared
        // because a dynamic call yields values only.
        m.set(kOut, Value::list());
        m.set(kDraw, Value());
        const Value r = GetDynamicScriptIndex(node, args);
        if (!r.isAbsent()) m.set(kOut, r);
        return m.get(kOut);
    }
    if (isIfc) {
        const bool c = FormulaAlgorithm::IFC(FormulaAlgorithm::arg(args, 0));
        // Index into the argument nodes: IFC(c,x,y) takes x at 1 when c holds and y at 2
        // otherwise. A two-argument call whose condition is false thus fails on the next line.
        const qsizetype pick = c ? 1 : 2;
        if (pick >= qsizetype(argNodes.size())) fail(QStringLiteral("IFC: missing branch"));
        const Value branch = argNodes[size_t(pick)];
        const Value v = EvaluateArgument(branch);
        m.set(kOut, v);
        // The branch's drawing is passed up, so an IFC around a drawing call can be output as that
        // drawing.
        const Value draw = field(branch, kDraw);
        if (!draw.isAbsent()) m.set(kDraw, draw);
        return v;
    }
    if (const OwnFunction* own = findOwnFunction(name)) {
        Value v = CallOwnFunction(*own, name, args, m);
        // The handler is done with the arguments, so their nodes need not hold the values any
        // longer.
        for (const Value& a : argNodes) releaseOut(a);
        return v;
    }

    Value out;
    // Gives errors from the routine the position of this call. The arguments were evaluated
    // outside the try, so an error in a nested call keeps the position of the inner one.
    try {
        out = m_algorithm.CallFunction(name, args, node);
    } catch (const CustomError& e) {
        // Without a marker there is no position to add, and the error goes on unchanged.
        if (!m.contains(kMarker)) throw;
        const auto [index, line] = markerPosition(m.get(kMarker));
        ErrorHandler::ThrowError(index, line, e.message());
    } catch (const FormulaFailure&) {
        // A failure of this kind reaches the user as a general "function error" text; only a
        // CustomError keeps its own message.
        if (!m.contains(kMarker)) throw;
        const auto [index, line] = markerPosition(m.get(kMarker));
        ErrorHandler::ThrowError(index, line, QStringLiteral("函数错误!"));
    }
    m.set(kOut, out);
    // Reached only after success. Calls that come from the own-name table or fail never fill a
    // shared slot.
    keepShared(node, out);
    for (const Value& a : argNodes) releaseOut(a);
    return out;
}

// ---- the executor's own names: one table row per name -------------------------------

namespace {

using A = FormulaAlgorithm;
// Counts from 1, so the rows below and the error messages number arguments as a formula's writer
// does: at(a, 1) is args[0].
const Value& at(const List& args, qsizetype position) { return A::arg(args, position - 1); }

// Argument checks of a row, one mark per argument from the first: '-' not checked, 'A' must
// be given, 'S' a series, 'N' a number, 'R' a real number, 'X' a text, 'T' a series of texts
// (or empty items), 'd' a real number or no value (else the formula error "DRAWSL").
void checkArguments(const char* marks, const List& args)
{
    // The length of the marks decides how many arguments are looked at. An empty string checks
    // nothing, and arguments beyond the marks are not examined.
    for (qsizetype k = 1; marks[k - 1] != '\0'; ++k) {
        const char mark = marks[k - 1];
        if (mark == '-') continue;
        // For 'A' this read through at() is all that happens; it has no case of its own below.
        const Value& v = at(args, k);
        switch (mark) {
        case 'S':
            if (!v.isList()) fail(QStringLiteral("argument %1 is not a series").arg(k));
            break;
        case 'N':
            if (!v.isNumber()) fail(QStringLiteral("argument %1 is not a number").arg(k));
            break;
        case 'R':
            if (!v.isReal()) fail(QStringLiteral("argument %1 is not a real number").arg(k));
            break;
        case 'X':
            if (!v.isText()) fail(QStringLiteral("argument %1 is not a text").arg(k));
            break;
        case 'T':
            if (!v.isList()) fail(QStringLiteral("argument %1 is not a series").arg(k));
            for (qsizetype i = 0, n = v.length(); i < n; ++i) {
                const Value t = v.at(i);
                if (!t.isAbsent() && !t.isText()) fail(QStringLiteral("argument %1 is not a list of texts").arg(k));
            }
            break;
        case 'd':
            // Raised with position 0, 0. CallOwnFunction is called outside the try in
            // VisitCallExpression, so the position of the call is not filled in afterwards.
            if (!v.isReal() && !v.isAbsent()) ErrorHandler::ThrowError(0, 0, QStringLiteral("DRAWSL"));
            break;
        default: break;
        }
    }
}

using O = FormulaExecutor::OwnOutput;
using D = const FormulaDraw&;
using L = const List&;
using N = const QString&;

// name, argument checks, which part of the handler's record is the call's value, handler.
const std::vector<std::pair<const char*, FormulaExecutor::OwnFunction>>& ownFunctionRows()
{
    // In a row, "AAANN" asks for five arguments with the last two numbers, and "-----A" looks only
    // at the sixth. Some names share a handler: PLOYLINE runs POLYLINE, DRAWKLINE1 runs DRAWKLINE,
    // and FILLRGN picks one by the number of arguments. DRAWRECTREL and DRAWTEXTREL pass the
    // called name on, as one handler serves two names there. Rows such as UPCOLOR or XMOVE return
    // their first argument for OutputSequence to pick up. A row without a handler must be Kept,
    // since CallOwnFunction calls the handler for every other kind.
    static const std::vector<std::pair<const char*, FormulaExecutor::OwnFunction>> rows = {
        {"DYNAINFO", {"", O::Kept, nullptr}},
        {"DRAWTEXT_LINE", {"", O::Kept, nullptr}},
        {"STICKLINE", {"AAANN", O::Empty, [](D d, L a, N) { return d.STICKLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWTEXT", {"AAX", O::Empty, [](D d, L a, N) { return d.DRAWTEXT(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"DRAWTEXTS", {"AAT", O::Empty, [](D d, L a, N) { return d.DRAWTEXTS(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"DRAWTEXT_FIX", {"AAAAA", O::Empty, [](D d, L a, N) { return d.DRAWTEXT_FIX(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"SUPERDRAWTEXT", {"SAXNN", O::Empty, [](D d, L a, N) { return d.SUPERDRAWTEXT(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWICON", {"AAA", O::Record, [](D d, L a, N) { return d.DRAWICON(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"ICON", {"AA", O::Record, [](D d, L a, N) { return d.ICON(at(a, 1), at(a, 2)); }}},
        {"TIPICON", {"AAAA", O::Empty, [](D d, L a, N) { return d.TIPICON(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"BACKGROUND", {"-----A", O::Empty, [](D d, L a, N) { return d.BACKGROUND(a); }}},
        {"CKLINE", {"AAAA", O::Empty, [](D d, L a, N) { return d.CKLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWLINE0", {"SASAA", O::DrawData, [](D d, L a, N) { return d.DRAWLINE0(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWLINE", {"SASAA", O::DrawData, [](D d, L a, N) { return d.DRAWLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4), truncToInt(at(a, 5))); }}},
        {"DRAWLINE1", {"SASAA", O::DrawData, [](D d, L a, N) { return d.DRAWLINE1(at(a, 1), at(a, 2), at(a, 3), at(a, 4), truncToInt(at(a, 5))); }}},
        {"DRAWLINE3", {"SSASSAA", O::DrawData, [](D d, L a, N) { return d.DRAWLINE3(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), at(a, 6), truncToInt(at(a, 7))); }}},
        {"DRAWBAND", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWBAND(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"FILLRGN", {"", O::Empty, [](D d, L a, N) { return a.size() < 4 ? d.FILLRGN(at(a, 1), at(a, 2), at(a, 3)) : d.FILLRGN2(a); }}},
        {"FLOATRGN", {"", O::Empty, [](D d, L a, N) { return d.FLOATRGN(a); }}},
        {"FILLTOPRGN", {"", O::Empty, [](D d, L a, N) { return d.FILLBGRGN(1, a); }}},
        {"FILLBOTTOMRGN", {"", O::Empty, [](D d, L a, N) { return d.FILLBGRGN(0, a); }}},
        {"FILLVERTICALRGN", {"", O::Empty, [](D d, L a, N) { return d.FILLVERTICALRGN(a); }}},
        {"DRAWKLINE", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWKLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWKLINE1", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWKLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWKLINE_IF", {"AAAAA", O::Empty, [](D d, L a, N) { return d.DRAWKLINE_IF(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"KLINETYPE", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"DRAWOVERLAYKLINE", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWOVERLAYKLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWCOLORKLINE", {"AAA", O::Empty, [](D d, L a, N) { return d.DRAWCOLORKLINE(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"PLOYLINE", {"AA", O::DrawData, [](D d, L a, N) { return d.POLYLINE(at(a, 1), at(a, 2)); }}},
        {"POLYLINE", {"AA", O::DrawData, [](D d, L a, N) { return d.POLYLINE(at(a, 1), at(a, 2)); }}},
        {"DRAWNUMBER_FIX", {"AAAAA", O::DrawDataValue, [](D d, L a, N) { return d.DRAWNUMBER_FIX(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWCHANNEL", {"AAAAAAA", O::Empty, [](D d, L a, N) { return d.DRAWCHANNEL(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), at(a, 6), at(a, 7)); }}},
        {"DRAWNUMBER", {"AAA", O::DrawDataValue, [](D d, L a, N) { return d.DRAWNUMBER(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"RGB", {"AAA", O::Value, [](D, L a, N) { return FormulaDraw::RGB(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"RGBA", {"AAAA", O::Value, [](D, L a, N) { return FormulaDraw::RGBA(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"UPCOLOR", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"PANX", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"DOWNCOLOR", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"XMOVE", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"YMOVE", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"FIRSTDRAW", {"A", O::Value, [](D, L a, N) { return at(a, 1); }}},
        {"PARTLINE", {"", O::Empty, [](D d, L a, N) { return d.PARTLINE(a); }}},
        {"DRAWCOLORLINE", {"SSAA", O::Empty, [](D d, L a, N) { return d.DRAWCOLORLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWGBK", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWGBK(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWGBK2", {"AAAA", O::Empty, [](D d, L a, N) { return d.DRAWGBK2(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWGBK_DIV", {"AAAAA", O::Empty, [](D d, L a, N) { return d.DRAWGBK_DIV(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWRECTREL", {"RRRRA", O::Empty, [](D d, L a, N n) { return d.DRAWRECTREL(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), n); }}},
        {"DRAWRECTREL_PRICE", {"RRRRA", O::Empty, [](D d, L a, N n) { return d.DRAWRECTREL(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), n); }}},
        {"DRAWHORLINE_PRICE", {"NA", O::Empty, [](D d, L a, N) { return d.DRAWHORLINE_PRICE(at(a, 1), at(a, 2)); }}},
        {"DRAWTEXTREL", {"AAA", O::Empty, [](D d, L a, N n) { return d.DRAWTEXTABS(at(a, 1), at(a, 2), at(a, 3), n); }}},
        {"DRAWTEXTABS", {"AAA", O::Empty, [](D d, L a, N n) { return d.DRAWTEXTABS(at(a, 1), at(a, 2), at(a, 3), n); }}},
        {"DRAWOVERLAYLINE", {"AAA", O::DrawDataData, [](D d, L a, N) { return d.DRAWOVERLAYLINE(at(a, 1), at(a, 2), at(a, 3)); }}},
        {"DRAWSL", {"AAddd", O::Empty, [](D d, L a, N) { return d.DRAWSL(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"VERTLINE", {"AA", O::DrawDataData, [](D d, L a, N) { return d.VERTLINE(at(a, 1), at(a, 2)); }}},
        {"HORLINE", {"AAAA", O::DrawDataData, [](D d, L a, N) { return d.HORLINE(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWHORLINE_PRICEANDNUM", {"AAAA", O::DrawDataData, [](D d, L a, N) { return d.DRAWHORLINE_PRICEANDNUM(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWHORLINE_PRICEANDNUM1", {"AAAA", O::DrawDataData, [](D d, L a, N) { return d.DRAWHORLINE_PRICEANDNUM1(at(a, 1), at(a, 2), at(a, 3), at(a, 4)); }}},
        {"DRAWRECTS", {"AAAAA", O::DrawDataData, [](D d, L a, N) { return d.DRAWRECTS(at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)); }}},
        {"DRAWRECTS1", {"SAA", O::DrawDataDataOrEmpty, [](D d, L a, N) { return d.DRAWRECTS1(at(a, 1), at(a, 2), at(a, 3)); }}},
        // Names that keep the call's value as it is.
        {"CODELIKE", {"", O::Kept, nullptr}}, {"NAMELIKE", {"", O::Kept, nullptr}},
        {"NAMEINCLUDE", {"", O::Kept, nullptr}}, {"REFDATE", {"", O::Kept, nullptr}},
        {"FINANCE", {"", O::Kept, nullptr}}, {"FINVALUE", {"", O::Kept, nullptr}},
        {"FINONE", {"", O::Kept, nullptr}}, {"GPJYVALUE", {"", O::Kept, nullptr}},
        {"SCJYVALUE", {"", O::Kept, nullptr}}, {"MARGIN", {"", O::Kept, nullptr}},
        {"HK2SHSZ", {"", O::Kept, nullptr}}, {"NEWS", {"", O::Kept, nullptr}},
        {"UPCOUNT", {"", O::Kept, nullptr}}, {"DOWNCOUNT", {"", O::Kept, nullptr}},
        {"SF", {"", O::Kept, nullptr}}, {"LOADAPIDATA", {"", O::Kept, nullptr}},
        {"STKINDI", {"", O::Kept, nullptr}}, {"CALCSTOCKINDEX", {"", O::Kept, nullptr}},
        {"SOUND", {"", O::Kept, nullptr}}, {"PLAYSOUND", {"", O::Kept, nullptr}},
        {"CLOSE", {"", O::Kept, nullptr}}, {"C", {"", O::Kept, nullptr}},
        {"VOL", {"", O::Kept, nullptr}}, {"V", {"", O::Kept, nullptr}},
        {"OPEN", {"", O::Kept, nullptr}}, {"O", {"", O::Kept, nullptr}},
        {"HIGH", {"", O::Kept, nullptr}}, {"H", {"", O::Kept, nullptr}},
        {"LOW", {"", O::Kept, nullptr}}, {"L", {"", O::Kept, nullptr}},
    };
    return rows;
}

} // namespace

const FormulaExecutor::OwnFunction* FormulaExecutor::findOwnFunction(const QString& name)
{
    // Built from the rows on first use and not changed afterwards, so the returned pointers stay
    // valid. Null tells the caller to try m_algorithm.
    static const QHash<QString, OwnFunction> table = [] {
        QHash<QString, OwnFunction> t;
        for (const auto& [n, row] : ownFunctionRows()) t.insert(QString::fromLatin1(n), row);
        return t;
    }();
    auto it = table.constFind(name);
    return it == table.constEnd() ? nullptr : &it.value();
}

// Runs one table row and splits its result: the whole record goes under Draw for the output step,
// and the part named by the row's output kind goes under Out as the call's value in the formula.
Value FormulaExecutor::CallOwnFunction(const OwnFunction& row, const QString& name, const List& args, Map& m)
{
    // Returns what Out already holds, with no checks and no change to Draw. It has to come before
    // the handler is called, as these rows have none.
    if (row.output == OwnOutput::Kept) return m.get(kOut);
    checkArguments(row.checks, args);
    seriesmath::clearUpperVectorState();
    const Value result = row.handler(m_draw, args, name);
    // Colours, offsets and similar results are plain values and no drawings, so Draw is not
    // touched.
    if (row.output == OwnOutput::Value) {
        m.set(kOut, result);
        return result;
    }
    Value out;
    switch (row.output) {
    case OwnOutput::Record: out = result; break;
    case OwnOutput::DrawData: out = member(result, "DrawData"); break;
    case OwnOutput::DrawDataValue: out = member(member(result, "DrawData"), "Value"); break;
    case OwnOutput::DrawDataData: out = member(member(result, "DrawData"), "Data"); break;
    case OwnOutput::DrawDataDataOrEmpty: {
        const Value data = member(member(result, "DrawData"), "Data");
        // Differs from DrawDataData only when the record has no Data: the formula then gets an
        // empty list and not an absent value.
        out = data.isAbsent() ? Value::list() : data;
        break;
    }
    // Covers the drawings that have no value of their own to calculate with; used in an expression
    // they act as an empty list.
    default: out = Value::list(); break;
    }
    m.set(kDraw, result);
    m.set(kOut, out);
    return out;
}

// ---- output step --------------------------------------------------------------------

FormulaExecutor::ClassifiedOutput FormulaExecutor::classifyOutput(const Value& v, TextOutput texts) const
{
    // Pairs the data to show with its record type: 1000 for a map marked by a "__Type__" map, 1001
    // for a title text, 0 for ordinary values. Lists pass unchanged; other values are repeated per
    // bar.
    if (v.isMap() && v.fields().get(QStringLiteral("__Type__")).isMap()) return {v, 1000};
    if (v.isList()) return {v, 0};
    if (v.isText()) {
        bool ok = false;
        const double d = v.text().trimmed().toDouble(&ok);
        // A text that reads as a number is shown as that number: " 12.5 " becomes 12.5 on every
        // bar with type 0. Other texts are accepted only where titles are allowed.
        if (ok) return {SingleDataToArrayData(Value(d)), 0};
        if (texts == TextOutput::NumberOnly) fail(QStringLiteral("Invalid double"));
        return {SingleDataToArrayData(v), 1001};
    }
    return {SingleDataToArrayData(v), 0};
}

// Turns an evaluated statement into at most one record. It reads Out, Draw and the variables, so
// VisitNode must have run on the same statement.
void FormulaExecutor::OutputStatement(const Value& statement, qsizetype i)
{
    if (kindOf(statement) != NodeKind::ExpressionStatement) return;
    const Value expr = field(statement, kExpression);
    // The statement's index goes into made-up names and keeps them distinct: MA(C,5) as statement
    // 3 is called "__temp_c_MA_3__".
    const QString si = QString::number(i);
    // The two helpers make the basic records: type 0 with Data for values, type 1 with Draw for
    // drawings.
    auto temp = [&](const QString& name, const Value& data) {
        m_outputs.push_back(makeMap({{kName, name}, {kData, data}, {kType, Value(qint64(0))}, {kNoneName, true}}));
    };
    auto drawRecord = [&](const QString& name, const Value& draw) {
        m_outputs.push_back(makeMap({{kName, name}, {kDraw, draw}, {kType, Value(qint64(1))}}));
    };

    switch (kindOf(expr)) {
    case NodeKind::SequenceExpression: OutputSequence(field(expr, kExpression).items(), i); return;
    case NodeKind::AssignmentExpression: {
        if (!isDefineOperator(expr)) return;
        const QString name = field(field(expr, kLeft), kName).toText();
        // A name that holds a drawing is output as one; its value in m_variables is then not
        // shown.
        if (auto d = m_drawVariables.constFind(name); d != m_drawVariables.constEnd()) {
            drawRecord(name, d.value());
            return;
        }
        // An assigned text may be shown as a title, whereas the same text read through a bare
        // identifier below has to be a number or fails.
        const ClassifiedOutput out = classifyOutput(m_variables.value(name), TextOutput::TitleText);
        m_outputs.push_back(makeMap({{kName, name}, {kData, out.data}, {kType, Value(out.type)}}));
        return;
    }
    case NodeKind::CallExpression: {
        const QString name = calleeName(expr);
        if (FormulaDraw::IsDrawFunction(name)) {
            const Value draw = field(expr, kDraw);
            // The name is written into the record on the node itself, so whoever holds that record
            // sees it as well.
            draw.fields().set(kName, name);
            drawRecord(name, draw);
            return;
        }
        if (name == QLatin1String("IFC") && FormulaUtil::jsIsTrue(field(expr, kDraw))) {
            const Value draw = field(expr, kDraw);
            // The record is named after what the chosen branch drew, as the name IFC would not
            // tell. An IFC without a drawing falls through to the value record.
            const Value drawType = draw.fields().get(QStringLiteral("DrawType"));
            draw.fields().set(kName, drawType);
            drawRecord(drawType.toText(), draw);
            return;
        }
        temp(QStringLiteral("__temp_c_") + name + QLatin1Char('_') + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    }
    case NodeKind::Identifier: {
        const ClassifiedOutput out =
            classifyOutput(ReadVariable(field(expr, kName).toText(), expr), TextOutput::NumberOnly);
        m_outputs.push_back(makeMap({{kName, QStringLiteral("__temp_i_") + si + QStringLiteral("__")},
                                     {kData, out.data}, {kType, Value(out.type)}, {kNoneName, true}}));
        return;
    }
    case NodeKind::Literal: {
        Value v = field(expr, kValue);
        if (textHasDollarAfterFirst(v)) v = Value::list();
        temp(QStringLiteral("__temp_li_") + si + QStringLiteral("__"), widen(v));
        return;
    }
    case NodeKind::BinaryExpression:
        temp(QStringLiteral("__temp_b_") + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    case NodeKind::LogicalExpression:
        temp(QStringLiteral("__temp_l_") + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    case NodeKind::UnaryExpression: {
        Value outVar;
        // Uses the same name prefix as the logical case, which cannot clash because a statement
        // index occurs only once.
        if (ReadUnaryExpression(expr, outVar)) temp(QStringLiteral("__temp_l_") + si + QStringLiteral("__"), outVar);
        return;
    }
    case NodeKind::MemberExpression: {
        const Value v = ReadMemberVariable(expr);
        // An absent entry gives no record; a text is repeated for every bar.
        if (!v.isAbsent()) temp(QStringLiteral("__temp_di_") + si + QStringLiteral("__"), SingleDataToArrayData(v));
        return;
    }
    default: return;
    }
}

namespace {

// The attributes of one output sequence: the attribute words and the attribute calls
// after its first item, read once.
struct OutputAttributes {
    // Absent until an attribute sets them. The has-flags are kept apart because a given attribute
    // may itself carry an absent value.
    Value color, lineWidth, upColor, downColor, panX, xOffset, yOffset, kLineType, background, verticalLine;
    bool hasColor = false, hasLineWidth = false, hasUpColor = false, hasDownColor = false, hasPanX = false;
    // Has three states: FIRSTDRAW not given, given as false, given as true. Only the last two are
    // written to the record.
    std::optional<bool> firstDraw;
    bool colorStick = false, pointDot = false, circleDot = false, upDownDot = false, lineStick = false,
         stick = false, volStick = false, lineArea = false, dotLine = false, stepLine = false, noDraw = false,
         exData = false, overlay = false, noTitle = false, drawAbove = false, drawCenter = false, drawBelow = false,
         hasBackground = false, hasVerticalLine = false;
    // -1 means not given, since 0 is a real choice for the alignments, as in ALIGN0.
    qint64 align = -1, valign = -1, fontSize = -1;

    // An attribute word; false when the word is none.
    bool readWord(const QString& w)
    {
        auto eq = [&w](const char* s) { return w == QLatin1String(s); };
        auto starts = [&w](const char* s) { return w.startsWith(QLatin1String(s)); };
        // Whole words are tested before prefixes. COLORSTICK has to come ahead of the COLOR
        // prefix, or it would be taken for a colour.
        if (eq("COLORSTICK")) colorStick = true;
        else if (eq("POINTDOT")) pointDot = true;
        else if (eq("CIRCLEDOT")) circleDot = true;
        else if (eq("DOTLINE") || eq("DASHDOT") || eq("DASHDOTDOT") || eq("DASHLINE") || eq("DOT") || eq("DASH")) dotLine = true;
        else if (eq("UPDOWNDOT")) upDownDot = true;
        else if (eq("LINESTICK")) lineStick = true;
        else if (eq("STICK")) stick = true;
        else if (eq("VOLSTICK")) volStick = true;
        else if (eq("LINEAREA")) lineArea = true;
        else if (eq("DRAWABOVE")) drawAbove = true;
        else if (eq("DRAWCENTER")) drawCenter = true;
        else if (eq("DRAWBELOW")) drawBelow = true;
        else if (eq("STEPLINE")) stepLine = true;
        else if (starts("COLOR") || (starts("RGBX") && w.size() == 10)) {
            // The whole word is kept, prefix included. An RGBX word counts only with 10
            // characters, that is 4 for the prefix and 6 after it.
            color = w;
            hasColor = true;
        } else if (starts("LINETHICK")) {
            // Stored as the full text, as in "LINETHICK2"; no number is taken out of it here.
            lineWidth = w;
            hasLineWidth = true;
        } else if (eq("ALIGN0") || eq("ALIGN1") || eq("ALIGN2")) align = w.back().digitValue();
        else if (eq("VALIGN0") || eq("VALIGN1") || eq("VALIGN2")) valign = w.back().digitValue();
        else if (starts("NODRAW")) noDraw = true;
        else if (starts("EXDATA")) exData = true;
        else if (starts("LINEOVERLAY")) overlay = true;
        else if (starts("NOTEXT") || starts("NOTITLE")) noTitle = true;
        else if (starts("FONTSIZE")) {
            bool ok = false;
            // The prefix has 8 characters, so "FONTSIZE12" gives 12. The bare word, or anything
            // else that is not a whole number after it, fails.
            fontSize = w.mid(8).toLongLong(&ok);
            if (!ok) fail(QStringLiteral("For input string: \"") + w.mid(8) + QStringLiteral("\""));
        } else return false;
        return true;
    }
};

} // namespace

// Outputs one comma-separated sequence as at most one record. The first item supplies a named
// value or a drawing, the later ones are collected as attributes, and only then is the record type
// chosen, so the order among style words does not matter.
void FormulaExecutor::OutputSequence(const List& items, qsizetype i)
{
    const QString si = QString::number(i);
    // Set while there is a value to show in m_variables under this name. Some attribute calls
    // reset it, and then only a drawing can still be output.
    std::optional<QString> name;
    Value draw;
    QString drawName;
    bool generated = false;
    OutputAttributes at;

    for (size_t j = 0; j < items.size(); ++j) {
        const Value item = items[j];
        const NodeKind kind = kindOf(item);
        // Applies to the first position too: a sequence that starts with an attribute word has no
        // value item.
        if (kind == NodeKind::Identifier && at.readWord(field(item, kName).toText())) continue;
        if (j == 0) {
            switch (kind) {
            case NodeKind::AssignmentExpression: {
                if (!isDefineOperator(item)) break;
                const QString n = field(field(item, kLeft), kName).toText();
                name = n;
                if (auto d = m_drawVariables.constFind(n); d != m_drawVariables.constEnd()) {
                    draw = d.value();
                    drawName = n;
                } else {
                    const Value v = m_variables.value(n);
                    // The record's Data is read back from m_variables, so the widened series has
                    // to be stored there and not just used.
                    if (!v.isList()) setVariable(n, SingleDataToArrayData(v));
                }
                break;
            }
            case NodeKind::CallExpression: {
                const QString f = calleeName(item);
                if (FormulaDraw::IsDrawFunction(f)) {
                    // The call's value is not needed for a drawing, so no name is set and the
                    // record comes from the draw branch at the end.
                    draw = field(item, kDraw);
                    draw.fields().set(kName, f);
                    drawName = f;
                } else {
                    name = QStringLiteral("__temp_sc_") + f + QLatin1Char('_') + si + QStringLiteral("__");
                    setVariableIfAbsent(*name, field(item, kOut));
                    generated = true;
                }
                break;
            }
            case NodeKind::BinaryExpression:
                name = QStringLiteral("__temp_sb_") + si + QStringLiteral("__");
                setVariable(*name, field(item, kOut));
                generated = true;
                break;
            case NodeKind::UnaryExpression: {
                name = QStringLiteral("__temp_su_") + si + QStringLiteral("__");
                Value outVar;
                if (ReadUnaryExpression(item, outVar)) {
                    setVariableIfAbsent(*name, outVar);
                    generated = true;
                }
                break;
            }
            case NodeKind::MemberExpression: {
                const Value v = ReadMemberVariable(item);
                if (v.isText()) {
                    name = QStringLiteral("__temp_di_") + si + QStringLiteral("__");
                    setVariableIfAbsent(*name, SingleDataToArrayData(v));
                    generated = true;
                }
                break;
            }
            case NodeKind::Literal: {
                const Value v = field(item, kValue);
                // A literal is named by its own text and does not count as generated.
                name = v.toText();
                setVariableIfAbsent(*name, widen(v));
                break;
            }
            case NodeKind::Identifier:
                name = QStringLiteral("__temp_si_") + si + QStringLiteral("__");
                // Copied to a name of its own, so widening does not alter the variable that was
                // read.
                setVariable(*name, widen(ReadVariable(field(item, kName).toText(), item)));
                generated = true;
                break;
            default: break;
            }
            // The first item never acts as an attribute call, even if it is one by name.
            continue;
        }
        if (kind != NodeKind::CallExpression) continue;
        const QString f = calleeName(item);
        // Evaluation of the sequence left the value here; the calls are not run again.
        const Value out = field(item, kOut);
        if (f == QLatin1String("RGB") || f == QLatin1String("RGBA")) {
            at.color = out;
            at.hasColor = true;
        } else if (f == QLatin1String("UPCOLOR")) {
            at.upColor = out;
            at.hasUpColor = true;
        } else if (f == QLatin1String("DOWNCOLOR")) {
            at.downColor = out;
            at.hasDownColor = true;
        } else if (f == QLatin1String("XMOVE")) {
            at.xOffset = out;
        } else if (f == QLatin1String("PANX")) {
            at.panX = out;
            at.hasPanX = true;
        } else if (f == QLatin1String("YMOVE")) {
            at.yOffset = out;
        } else if (f == QLatin1String("KLINETYPE")) {
            at.kLineType = out;
        } else if (f == QLatin1String("FIRSTDRAW")) {
            // Only the number 0 turns it off. Anything else, an absent value included, counts as
            // true.
            at.firstDraw = !(out.isNumber() && out.toReal() == 0.0);
        } else if (f == QLatin1String("SOUND")) {
            // Takes the value out of the output; a drawing found before stays.
            name.reset();
        } else if (f == QLatin1String("ICON")) {
            if (name) {
                const Value v = m_variables.value(*name);
                if (!v.isAbsent()) {
                    // The first item's value acts as the condition: the icon stays on bars where
                    // it is above zero. If nothing of the icon is left, no drawing is set.
                    const Value icon = GetOutIconData(v, field(item, kDraw));
                    if (!icon.isAbsent()) {
                        draw = icon;
                        drawName = QStringLiteral("ICON");
                        draw.fields().set(kName, QStringLiteral("ICON"));
                    }
                }
            }
            // The icon replaces the series, so the value itself is not output. A second ICON in
            // the sequence finds no name and does nothing.
            name.reset();
        } else if (f == QLatin1String("BACKGROUND")) {
            at.background = field(item, kDraw);
            at.hasBackground = true;
            // The background is carried only by a drawing record. With the name gone and no
            // drawing in the sequence, nothing is output.
            name.reset();
        } else if (f == QLatin1String("CKLINE")) {
            at.verticalLine = field(item, kDraw);
            at.hasVerticalLine = true;
            // Handled like the background: the line travels with a drawing or not at all.
            name.reset();
        }
    }

    Value rec = Value::map();
    Map& r = rec.fields();
    auto put = [&r](const char* key, const Value& v) { r.set(QString::fromLatin1(key), v); };
    // Dereferences name, so it may be used only in branches that have tested it.
    auto stored = [&]() { return m_variables.value(*name); };
    // Writes those of the listed attributes that were given. Each branch lists what its record
    // type takes, and the rest is dropped: a dotted-line word beside STICK leaves no trace.
    auto styles = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const QString k = QString::fromLatin1(key);
            if (k == QLatin1String("Color") && at.hasColor) put(key, at.color);
            else if (k == QLatin1String("LineWidth") && at.hasLineWidth) put(key, at.lineWidth);
            else if (k == QLatin1String("UpColor") && at.hasUpColor) put(key, at.upColor);
            else if (k == QLatin1String("DownColor") && at.hasDownColor) put(key, at.downColor);
            else if (k == QLatin1String("IsShow") && at.noDraw) put(key, false);
            else if (k == QLatin1String("IsExData") && at.exData) put(key, true);
            else if (k == QLatin1String("IsDotLine") && at.dotLine) put(key, true);
            else if (k == QLatin1String("IsOverlayLine") && at.overlay) put(key, true);
            else if (k == QLatin1String("NoneName") && generated) put(key, true);
            else if (k == QLatin1String("IsShowTitle") && at.noTitle) put(key, false);
            else if (k == QLatin1String("panX") && at.hasPanX) put(key, at.panX);
        }
    };

    // The first matching branch wins, so with both POINTDOT and STICK the record has type 3. Style
    // words are also tested before drawings, so they take precedence when a name and a drawing are
    // both present.
    if (name && (at.pointDot || at.circleDot)) {
        put("Name", *name);
        put("Data", widen(stored()));
        put("Radius", at.pointDot ? FormulaResource::pointDotRadius() : FormulaResource::circleDotRadius());
        put("Type", qint64(3));
        styles({"Color", "LineWidth"});
    } else if (name && at.upDownDot) {
        put("Name", *name);
        put("Data", widen(stored()));
        put("Radius", FormulaResource::circleDotRadius());
        put("Type", qint64(3));
        // Shares type 3 with the plain dots; this flag is what tells the two apart.
        put("UpDownDot", true);
        styles({"Color", "LineWidth", "UpColor", "DownColor"});
    } else if (name && (at.lineStick || at.stick)) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(at.lineStick ? 4 : 5));
        styles({"Color", "LineWidth"});
    } else if (name && (at.volStick || at.lineArea)) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(at.volStick ? 6 : 9));
        styles({"Color", "UpColor", "DownColor", "LineWidth"});
    } else if (name && at.colorStick) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(2));
        // Written without a check, so the key is set even when no colour was given. The other
        // colour keys appear only on request.
        put("Color", at.color);
        styles({"LineWidth", "UpColor", "DownColor"});
    } else if (name && at.hasColor && draw.isAbsent()) {
        // The plain line with a colour. The two line branches require an absent drawing, which
        // leaves a name that stands for a drawing to the draw branch.
        put("Name", *name);
        put("Data", widen(stored()));
        put("Color", at.color);
        put("Type", qint64(at.stepLine ? 7 : 0));
        styles({"LineWidth", "IsShow", "IsExData", "IsDotLine", "IsOverlayLine", "NoneName", "IsShowTitle", "panX"});
    } else if (name && draw.isAbsent()) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(at.stepLine ? 7 : 0));
        styles({"LineWidth", "panX", "IsShow", "IsExData", "IsDotLine", "IsOverlayLine", "IsShowTitle"});
    } else if (!draw.isAbsent()) {
        // The Name is that of the drawing call, or of the variable that holds the drawing.
        put("Name", drawName);
        put("Draw", draw);
        put("Type", qint64(1));
        styles({"Color", "IsDotLine", "LineWidth"});
        if (at.drawAbove) put("IsDrawAbove", true);
        if (at.drawCenter) put("IsDrawCenter", true);
        if (at.drawBelow) put("IsDrawBelow", true);
        // Compared with >= 0 because 0 is a valid alignment, while the font size below has to be
        // above 0.
        if (at.align >= 0) put("DrawAlign", at.align);
        if (at.valign >= 0) put("DrawVAlign", at.valign);
        if (at.fontSize > 0) put("DrawFontSize", at.fontSize);
        if (at.hasBackground) put("Background", at.background);
        if (at.hasVerticalLine) put("VerticalLine", at.verticalLine);
        styles({"panX"});
        // Offsets and the K-line type are taken over only as single numbers; a series or text is
        // left out without an error.
        if (at.xOffset.isNumber()) put("XOffset", at.xOffset);
        if (at.yOffset.isNumber()) put("YOffset", at.yOffset);
        if (at.firstDraw) put("IsFirstDraw", *at.firstDraw);
        if (at.kLineType.isNumber()) put("KLineType", at.kLineType);
    } else {
        // Nothing to show: the first item gave neither value nor drawing, or an attribute call
        // took the value away.
        return;
    }
    m_outputs.push_back(rec);
}

} // namespace formulakit
