#include "formulaexecutor.h"

#include "formularesource.h"

#include <QSet>

#include <cmath>

namespace formulakit {

namespace {

const QString kType = QStringLiteral("Type");
const QString kName = QStringLiteral("Name");
const QString kOut = QStringLiteral("Out");
const QString kDraw = QStringLiteral("Draw");
const QString kData = QStringLiteral("Data");
const QString kMarker = QStringLiteral("Marker");

QString typeOf(const Value& node) { return node.isMap() ? node.fields().get(kType).toText() : QString(); }
Value field(const Value& node, const QString& key) { return node.isMap() ? node.fields().get(key) : Value(); }
bool is(const QString& s, const char* t) { return s == QLatin1String(t); }
bool isBinaryType(const QString& t) { return is(t, "BinaryExpression") || is(t, "LogicalExpression"); }

// Entry of a record field: absent for an absent value, a failure for a non-map.
Value member(const Value& v, const char* key)
{
    if (v.isAbsent()) return Value();
    return v.fields().get(QString::fromLatin1(key));
}

const QSet<QString>& reservedSet()
{
    static const QSet<QString> set(reservedNames().begin(), reservedNames().end());
    return set;
}

bool textHasDollarAfterFirst(const Value& v) { return v.isText() && v.text().indexOf(QLatin1Char('$'), 1) > 0; }

QString calleeName(const Value& call)
{
    const Value callee = field(call, QStringLiteral("Callee"));
    const Value name = field(callee, kName);
    return name.isText() ? name.text() : QString();
}

} // namespace

FormulaExecutor::FormulaExecutor(Value body, FormulaOption* option, PeriodDataCallback onPeriodData)
    : m_option(option)
    , m_body(std::move(body))
    , m_onPeriodData(std::move(onPeriodData))
    , m_symbolData(option, [this] {
        AppendJob(kJobDownloadPeriodData);
        RunNextJob();
    })
    , m_algorithm(&m_symbolData, &m_errorHandler)
    , m_draw(&m_symbolData)
{
}

void FormulaExecutor::Execute()
{
    m_outputs.clear();
    m_variables.clear();
    m_drawVariables.clear();
    if (m_option->vtArguments.is_array()) {
        for (const auto& a : m_option->vtArguments) {
            if (!a.is_object()) continue;
            const QString name = corekit::jsonString(a, "Name");
            auto it = a.find("Value");
            setVariableIfAbsent(name, it == a.end() ? Value() : Value::fromJson(*it));
        }
    }
    RunNextJob();
}

void FormulaExecutor::RunNextJob()
{
    if (m_jobs.empty()) return;
    const FormulaJobID job = m_jobs.front();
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
    m_option->iStatus = 0;
}

void FormulaExecutor::RunAST()
{
    if (!m_body.isList()) fail(QStringLiteral("AST Body is not initialized"));
    const List statements = m_body.items();
    for (size_t i = 0; i < statements.size(); ++i) {
        VisitNode(statements[i]);
        OutputStatement(statements[i], qsizetype(i));
    }
}

void FormulaExecutor::ThrowUnexpectedNode(const Value& node, const QString& message)
{
    const auto [index, line] = markerPosition(field(node, kMarker));
    ErrorHandler::ThrowError(index, line, message.isEmpty() ? QStringLiteral("执行异常") : message);
}

void FormulaExecutor::VisitNode(const Value& node)
{
    const QString t = typeOf(node);
    if (is(t, "SequenceExpression")) {
        const Value items = field(node, QStringLiteral("Expression"));
        const List list = items.items();
        for (const Value& item : list) VisitNode(item);
    } else if (is(t, "ExpressionStatement")) {
        VisitNode(field(node, QStringLiteral("Expression")));
    } else if (is(t, "AssignmentExpression")) {
        VisitAssignmentExpression(node);
    } else if (isBinaryType(t)) {
        (void)VisitBinaryExpression(node);
    } else if (is(t, "CallExpression")) {
        (void)VisitCallExpression(node);
    } else if (is(t, "UnaryExpression")) {
        (void)VisitUnaryExpression(node);
    }
}

void FormulaExecutor::VisitAssignmentExpression(const Value& node)
{
    const Value left = field(node, QStringLiteral("Left"));
    if (!is(typeOf(left), "Identifier")) ThrowUnexpectedNode(node);
    const QString name = field(left, kName).toText();
    const Value right = field(node, QStringLiteral("Right"));
    const QString t = typeOf(right);
    Value value;
    Value draw;
    if (isBinaryType(t)) {
        value = VisitBinaryExpression(right);
    } else if (is(t, "CallExpression")) {
        value = VisitCallExpression(right);
        draw = field(right, kDraw);
    } else if (is(t, "Literal")) {
        value = field(right, QStringLiteral("Value"));
        if (textHasDollarAfterFirst(value)) value = Value::list();
    } else if (is(t, "Identifier")) {
        value = ReadVariable(field(right, kName).toText(), right);
    } else if (is(t, "MemberExpression")) {
        value = ReadMemberVariable(right);
    } else if (is(t, "UnaryExpression")) {
        value = VisitUnaryExpression(right);
    }
    if (!draw.isAbsent() && !m_drawVariables.contains(name)) m_drawVariables.insert(name, draw);
    setVariableIfAbsent(name, value);
}

Value FormulaExecutor::VisitBinaryExpression(const Value& root)
{
    // Post-order walk with an explicit stack: long operator chains need no recursion.
    std::vector<Value> stack{root};
    Value last;
    while (!stack.empty()) {
        const Value top = stack.back();
        const Value left = field(top, QStringLiteral("Left"));
        const Value right = field(top, QStringLiteral("Right"));
        const bool hasLeft = top.isMap() && top.fields().contains(QStringLiteral("Left"));
        const bool hasRight = top.isMap() && top.fields().contains(QStringLiteral("Right"));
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
        const QString t = typeOf(top);
        if (!isBinaryType(t)) continue;
        const Value a = GetNodeValue(left);
        const Value b = GetNodeValue(right);
        Map& m = top.fields();
        m.set(kOut, Value());
        const QString op = m.get(QStringLiteral("Operator")).toText();
        Value out;
        if (is(t, "BinaryExpression")) {
            if (is(op, "-")) out = m_algorithm.Subtract(a, b);
            else if (is(op, "*")) out = m_algorithm.multiply(a, b);
            else if (is(op, "/")) out = m_algorithm.divide(a, b);
            else if (is(op, "+")) out = m_algorithm.Add(a, b);
            else if (is(op, ">")) out = m_algorithm.GT(a, b);
            else if (is(op, ">=")) out = m_algorithm.GTE(a, b);
            else if (is(op, "<")) out = m_algorithm.LT(a, b);
            else if (is(op, "<=")) out = m_algorithm.LTE(a, b);
            else if (is(op, "==") || is(op, "=")) out = m_algorithm.EQ(a, b);
            else if (is(op, "!=") || is(op, "<>")) out = m_algorithm.NEQ(a, b);
        } else {
            if (is(op, "&&") || is(op, "AND")) out = m_algorithm.And(a, b);
            else if (is(op, "||") || is(op, "OR")) out = m_algorithm.Or(a, b);
        }
        m.set(kOut, out);
    }
    return field(root, kOut);
}

Value FormulaExecutor::GetNodeValue(const Value& node)
{
    const QString t = typeOf(node);
    if (is(t, "Literal")) return field(node, QStringLiteral("Value"));
    if (is(t, "UnaryExpression")) return VisitUnaryExpression(node);
    if (is(t, "Identifier")) return ReadVariable(field(node, kName).toText(), node);
    if (isBinaryType(t)) return field(node, kOut);
    if (is(t, "CallExpression")) return VisitCallExpression(node);
    if (is(t, "MemberExpression")) return ReadMemberVariable(node);
    ThrowUnexpectedNode(node);
}

Value FormulaExecutor::GetNodeValueEx(const Value& node)
{
    if (isBinaryType(typeOf(node))) return VisitBinaryExpression(node);
    return GetNodeValue(node);
}

Value FormulaExecutor::VisitUnaryExpression(const Value& node)
{
    const Value v = GetNodeValueEx(field(node, QStringLiteral("Argument")));
    if (field(node, QStringLiteral("Operator")).toText() == QLatin1String("-"))
        return m_algorithm.Subtract(Value(qint64(0)), v);
    return v;
}

bool FormulaExecutor::ReadUnaryExpression(const Value& node, Value& outVar)
{
    const Value arg = field(node, QStringLiteral("Argument"));
    const QString t = typeOf(arg);
    Value v;
    if (is(t, "Literal")) {
        v = field(arg, QStringLiteral("Value"));
    } else if (is(t, "Identifier")) {
        v = ReadVariable(field(arg, kName).toText(), arg);
    } else if (is(t, "BinaryExpression")) {
        v = field(arg, kOut);
    } else if (is(t, "CallExpression")) {
        const QString name = calleeName(arg);
        if (FormulaDraw::IsDrawFunction(name)) return false;
        if (name == QLatin1String("IFC") && FormulaUtil::jsIsTrue(field(arg, kDraw))) return false;
        v = field(arg, kOut);
    } else {
        return false;
    }
    if (!v.isList()) v = SingleDataToArrayData(v);
    if (field(node, QStringLiteral("Operator")).toText() == QLatin1String("-"))
        v = m_algorithm.Subtract(Value(qint64(0)), v);
    outVar = v;
    return true;
}

Value FormulaExecutor::ReadVariable(const QString& name, const Value& node)
{
    if (reservedSet().contains(name)) {
        auto it = m_reserved.constFind(name);
        if (it != m_reserved.constEnd()) return it.value();
        const Value v = m_symbolData.read(name);
        if (!v.isAbsent()) m_reserved.insert(name, v);
        return v;
    }
    if (FormulaResource::isCustomVariant(name)) return Value(QString());
    if (auto it = m_variables.constFind(name); it != m_variables.constEnd()) return it.value();
    if (name.indexOf(QLatin1Char('#')) > 0) {
        const QStringList parts = name.split(QLatin1Char('#'));
        return m_symbolData.GetSymbolPeriodCacheData(parts.value(0), parts.value(1));
    }
    if (name.startsWith(QLatin1String("COLOR"))) return Value(colorVarToRGB(name));
    ThrowUnexpectedNode(node, QStringLiteral("变量") + name + QStringLiteral("不存在"));
}

Value FormulaExecutor::ReadMemberVariable(const Value& node)
{
    const Value object = field(node, QStringLiteral("Object"));
    const QString property = field(field(node, QStringLiteral("Property")), kName).toText();
    const QString t = typeOf(object);
    if (isBinaryType(t) || is(t, "CallExpression")) {
        const Value v = isBinaryType(t) ? VisitBinaryExpression(object) : VisitCallExpression(object);
        if (v.isAbsent()) return Value();
        const Value entry = v.fields().get(property);
        if (!entry.isAbsent() && !entry.isText()) fail(QStringLiteral("member entry is not a text"));
        return entry;
    }
    const QString objectName = field(object, kName).toText();
    if (property.indexOf(QLatin1Char('#')) <= 0) return Value(objectName + QStringLiteral("的") + property);
    const QStringList parts = property.split(QLatin1Char('#'));
    return Value(objectName + QStringLiteral("的") + parts.value(0) + QStringLiteral("[周期") + parts.value(1)
                 + QStringLiteral("]"));
}

Value FormulaExecutor::GetDynamicScriptIndex(const Value& node, const List& args)
{
    const QString callee = field(field(node, QStringLiteral("Callee")), QStringLiteral("Value")).toText();
    const QStringList parts = callee.split(QLatin1Char('.'));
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
    if (it == m_variables.constEnd()) return Value();
    return it.value().fields().get(key);
}

Value FormulaExecutor::SingleDataToArrayData(const Value& v) const
{
    return Value::list(List(size_t(m_symbolData.barCount()), v));
}

Value FormulaExecutor::GetOutIconData(const Value& v, const Value& icon)
{
    if (!v.isList()) return FormulaUtil::jsIsTrue(v) ? icon : Value();
    if (!icon.isMap()) return icon;
    const Value drawData = icon.fields().get(QStringLiteral("DrawData"));
    if (!drawData.isList()) return icon;
    List& cells = drawData.items();
    const List& items = v.items();
    const size_t n = std::min(items.size(), cells.size());
    for (size_t i = 0; i < n; ++i) {
        const Value& item = items[i];
        if (item.isAbsent() || (item.isNumber() && !(item.toReal() > 0))) cells[i] = Value();
    }
    return icon;
}

Value FormulaExecutor::EvaluateArgument(const Value& node)
{
    const QString t = typeOf(node);
    if (isBinaryType(t)) return VisitBinaryExpression(node);
    if (is(t, "CallExpression")) return VisitCallExpression(node);
    return GetNodeValue(node);
}

Value FormulaExecutor::VisitCallExpression(const Value& node)
{
    Map& m = node.fields();
    const Value callee = m.get(QStringLiteral("Callee"));
    const QString name = calleeName(node);
    const List argNodes = m.get(QStringLiteral("Arguments")).items();
    const bool isIfc = name == QLatin1String("IFC") && is(typeOf(callee), "Identifier");
    List args;
    for (size_t i = 0; i < argNodes.size(); ++i) {
        args.push_back(EvaluateArgument(argNodes[i]));
        if (isIfc) break;
    }

    if (is(typeOf(callee), "Literal")) {
        m.set(kOut, Value::list());
        m.set(kDraw, Value());
        const Value r = GetDynamicScriptIndex(node, args);
        if (!r.isAbsent()) m.set(kOut, r);
        return m.get(kOut);
    }
    if (isIfc) {
        const bool c = FormulaAlgorithm::IFC(FormulaAlgorithm::arg(args, 0));
        const qsizetype pick = c ? 1 : 2;
        if (pick >= qsizetype(argNodes.size())) fail(QStringLiteral("IFC: missing branch"));
        const Value branch = argNodes[size_t(pick)];
        const Value v = EvaluateArgument(branch);
        m.set(kOut, v);
        const Value draw = field(branch, kDraw);
        if (!draw.isAbsent()) m.set(kDraw, draw);
        return v;
    }
    bool handled = false;
    const Value own = CallOwnFunction(name, args, node, handled);
    if (handled) return own;

    Value out;
    try {
        out = m_algorithm.CallFunction(name, args, node);
    } catch (const CustomError& e) {
        if (!m.contains(kMarker)) throw;
        const auto [index, line] = markerPosition(m.get(kMarker));
        ErrorHandler::ThrowError(index, line, e.message());
    } catch (const FormulaFailure&) {
        if (!m.contains(kMarker)) throw;
        const auto [index, line] = markerPosition(m.get(kMarker));
        ErrorHandler::ThrowError(index, line, QStringLiteral("函数错误!"));
    }
    m.set(kOut, out);
    return out;
}

Value FormulaExecutor::CallOwnFunction(const QString& name, const List& args, const Value& node, bool& handled)
{
    Map& m = node.fields();
    handled = true;
    const auto a = [&args](qsizetype position) -> const Value& { return FormulaAlgorithm::arg(args, position - 1); };
    const auto series = [&a](qsizetype position) -> const Value& {
        const Value& v = a(position);
        if (!v.isList()) fail(QStringLiteral("argument %1 is not a series").arg(position));
        return v;
    };
    const auto number = [&a](qsizetype position) -> const Value& {
        const Value& v = a(position);
        if (!v.isNumber()) fail(QStringLiteral("argument %1 is not a number").arg(position));
        return v;
    };
    const auto real = [&a](qsizetype position) -> const Value& {
        const Value& v = a(position);
        if (!v.isReal()) fail(QStringLiteral("argument %1 is not a real number").arg(position));
        return v;
    };
    const auto text = [&a](qsizetype position) -> const Value& {
        const Value& v = a(position);
        if (!v.isText()) fail(QStringLiteral("argument %1 is not a text").arg(position));
        return v;
    };
    const auto drawn = [&m](const Value& rec, const Value& out) {
        m.set(kDraw, rec);
        m.set(kOut, out);
        return out;
    };
    const Value empty = Value::list();
    auto n = [&name](const char* s) { return name == QLatin1String(s); };

    if (n("DYNAINFO") || n("DRAWTEXT_LINE")) return m.get(kOut);
    if (n("STICKLINE")) {
        const Value& c = a(1);
        const Value &p1 = a(2), &p2 = a(3);
        return drawn(m_draw.STICKLINE(c, p1, p2, number(4), number(5)), empty);
    }
    if (n("DRAWTEXT")) {
        const Value &c = a(1), &p = a(2);
        return drawn(m_draw.DRAWTEXT(c, p, text(3)), empty);
    }
    if (n("DRAWTEXTS")) {
        const Value &c = a(1), &p = a(2);
        const Value& texts = series(3);
        for (const Value& t : texts.items())
            if (!t.isAbsent() && !t.isText()) fail(QStringLiteral("argument 3 is not a list of texts"));
        return drawn(m_draw.DRAWTEXTS(c, p, texts), empty);
    }
    if (n("DRAWTEXT_FIX")) return drawn(m_draw.DRAWTEXT_FIX(a(1), a(2), a(3), a(4), a(5)), empty);
    if (n("SUPERDRAWTEXT")) {
        const Value& c = series(1);
        const Value& p = a(2);
        const Value& t = text(3);
        return drawn(m_draw.SUPERDRAWTEXT(c, p, t, number(4), number(5)), empty);
    }
    if (n("DRAWICON")) {
        const Value rec = m_draw.DRAWICON(a(1), a(2), a(3));
        return drawn(rec, rec);
    }
    if (n("ICON")) {
        const Value rec = m_draw.ICON(a(1), a(2));
        return drawn(rec, rec);
    }
    if (n("TIPICON")) return drawn(m_draw.TIPICON(a(1), a(2), a(3), a(4)), empty);
    if (n("BACKGROUND")) {
        (void)a(6);
        return drawn(m_draw.BACKGROUND(args), empty);
    }
    if (n("CKLINE")) return drawn(m_draw.CKLINE(a(1), a(2), a(3), a(4)), empty);
    if (n("DRAWLINE0")) {
        const Value &c1 = series(1), &p1 = a(2), &c2 = series(3), &p2 = a(4);
        const Value rec = m_draw.DRAWLINE0(c1, p1, c2, p2, a(5));
        return drawn(rec, member(rec, "DrawData"));
    }
    if (n("DRAWLINE") || n("DRAWLINE1")) {
        const Value &c1 = series(1), &p1 = a(2), &c2 = series(3), &p2 = a(4);
        const qint64 expand = truncToInt(a(5));
        const Value rec = n("DRAWLINE") ? m_draw.DRAWLINE(c1, p1, c2, p2, expand) : m_draw.DRAWLINE1(c1, p1, c2, p2, expand);
        return drawn(rec, member(rec, "DrawData"));
    }
    if (n("DRAWLINE3")) {
        const Value &c1 = series(1), &p1 = series(2), &o1 = a(3), &c2 = series(4), &p2 = series(5), &o2 = a(6);
        const Value rec = m_draw.DRAWLINE3(c1, p1, o1, c2, p2, o2, truncToInt(a(7)));
        return drawn(rec, member(rec, "DrawData"));
    }
    if (n("DRAWBAND")) return drawn(m_draw.DRAWBAND(a(1), a(2), a(3), a(4)), empty);
    if (n("FILLRGN")) {
        if (args.size() < 4) return drawn(m_draw.FILLRGN(a(1), a(2), a(3)), empty);
        return drawn(m_draw.FILLRGN2(args), empty);
    }
    if (n("FLOATRGN")) return drawn(m_draw.FLOATRGN(args), empty);
    if (n("FILLTOPRGN")) return drawn(m_draw.FILLBGRGN(1, args), empty);
    if (n("FILLBOTTOMRGN")) return drawn(m_draw.FILLBGRGN(0, args), empty);
    if (n("FILLVERTICALRGN")) return drawn(m_draw.FILLVERTICALRGN(args), empty);
    if (n("DRAWKLINE") || n("DRAWKLINE1")) return drawn(m_draw.DRAWKLINE(a(1), a(2), a(3), a(4)), empty);
    if (n("DRAWKLINE_IF")) return drawn(m_draw.DRAWKLINE_IF(a(1), a(2), a(3), a(4), a(5)), empty);
    if (n("KLINETYPE")) {
        const Value v = a(1);
        m.set(kOut, v);
        return v;
    }
    if (n("DRAWOVERLAYKLINE")) return drawn(m_draw.DRAWOVERLAYKLINE(a(1), a(2), a(3), a(4)), empty);
    if (n("DRAWCOLORKLINE")) return drawn(m_draw.DRAWCOLORKLINE(a(1), a(2), a(3)), empty);
    if (n("PLOYLINE") || n("POLYLINE")) {
        const Value rec = m_draw.POLYLINE(a(1), a(2));
        return drawn(rec, member(rec, "DrawData"));
    }
    if (n("DRAWNUMBER_FIX")) {
        const Value rec = m_draw.DRAWNUMBER_FIX(a(1), a(2), a(3), a(4), a(5));
        return drawn(rec, member(member(rec, "DrawData"), "Value"));
    }
    if (n("DRAWCHANNEL")) return drawn(m_draw.DRAWCHANNEL(a(1), a(2), a(3), a(4), a(5), a(6), a(7)), empty);
    if (n("DRAWNUMBER")) {
        const Value rec = m_draw.DRAWNUMBER(a(1), a(2), a(3));
        return drawn(rec, member(member(rec, "DrawData"), "Value"));
    }
    if (n("RGB")) {
        const Value v = FormulaDraw::RGB(a(1), a(2), a(3));
        m.set(kOut, v);
        return v;
    }
    if (n("RGBA")) {
        const Value v = FormulaDraw::RGBA(a(1), a(2), a(3), a(4));
        m.set(kOut, v);
        return v;
    }
    if (n("UPCOLOR") || n("PANX") || n("DOWNCOLOR") || n("XMOVE") || n("YMOVE") || n("FIRSTDRAW")) {
        const Value v = a(1);
        m.set(kOut, v);
        return v;
    }
    if (n("PARTLINE")) return drawn(m_draw.PARTLINE(args), empty);
    if (n("DRAWCOLORLINE")) {
        const Value &c = series(1), &d = series(2);
        return drawn(m_draw.DRAWCOLORLINE(c, d, a(3), a(4)), empty);
    }
    if (n("DRAWGBK")) return drawn(m_draw.DRAWGBK(a(1), a(2), a(3), a(4)), empty);
    if (n("DRAWGBK2")) return drawn(m_draw.DRAWGBK2(a(1), a(2), a(3), a(4)), empty);
    if (n("DRAWGBK_DIV")) return drawn(m_draw.DRAWGBK_DIV(a(1), a(2), a(3), a(4), a(5)), empty);
    if (n("DRAWRECTREL") || n("DRAWRECTREL_PRICE")) {
        const Value &l = real(1), &t = real(2), &r = real(3), &b = real(4);
        return drawn(m_draw.DRAWRECTREL(l, t, r, b, a(5), name), empty);
    }
    if (n("DRAWHORLINE_PRICE")) {
        const Value& p = number(1);
        return drawn(m_draw.DRAWHORLINE_PRICE(p, a(2)), empty);
    }
    if (n("DRAWTEXTREL") || n("DRAWTEXTABS")) return drawn(m_draw.DRAWTEXTABS(a(1), a(2), a(3), name), empty);
    if (n("DRAWOVERLAYLINE")) {
        const Value rec = m_draw.DRAWOVERLAYLINE(a(1), a(2), a(3));
        return drawn(rec, member(member(rec, "DrawData"), "Data"));
    }
    if (n("DRAWSL")) {
        for (qsizetype k = 3; k <= 5; ++k) {
            const Value& v = a(k);
            if (!v.isReal() && !v.isAbsent()) ErrorHandler::ThrowError(0, 0, QStringLiteral("DRAWSL"));
        }
        return drawn(m_draw.DRAWSL(a(1), a(2), a(3), a(4), a(5)), empty);
    }
    if (n("VERTLINE")) {
        const Value rec = m_draw.VERTLINE(a(1), a(2));
        return drawn(rec, member(member(rec, "DrawData"), "Data"));
    }
    if (n("HORLINE")) {
        const Value rec = m_draw.HORLINE(a(1), a(2), a(3), a(4));
        return drawn(rec, member(member(rec, "DrawData"), "Data"));
    }
    if (n("DRAWHORLINE_PRICEANDNUM") || n("DRAWHORLINE_PRICEANDNUM1")) {
        const Value rec = n("DRAWHORLINE_PRICEANDNUM") ? m_draw.DRAWHORLINE_PRICEANDNUM(a(1), a(2), a(3), a(4))
                                                       : m_draw.DRAWHORLINE_PRICEANDNUM1(a(1), a(2), a(3), a(4));
        return drawn(rec, member(member(rec, "DrawData"), "Data"));
    }
    if (n("DRAWRECTS")) {
        const Value rec = m_draw.DRAWRECTS(a(1), a(2), a(3), a(4), a(5));
        return drawn(rec, member(member(rec, "DrawData"), "Data"));
    }
    if (n("DRAWRECTS1")) {
        const Value& c = series(1);
        const Value rec = m_draw.DRAWRECTS1(c, a(2), a(3));
        const Value data = member(member(rec, "DrawData"), "Data");
        return drawn(rec, data.isAbsent() ? empty : data);
    }
    static const QSet<QString> inert = {
        "CODELIKE", "NAMELIKE", "NAMEINCLUDE", "REFDATE", "FINANCE", "FINVALUE", "FINONE", "GPJYVALUE",
        "SCJYVALUE", "MARGIN", "HK2SHSZ", "NEWS", "UPCOUNT", "DOWNCOUNT", "SF", "LOADAPIDATA", "STKINDI",
        "CALCSTOCKINDEX", "SOUND", "PLAYSOUND", "CLOSE", "C", "VOL", "V", "OPEN", "O", "HIGH", "H", "LOW", "L"};
    if (inert.contains(name)) return m.get(kOut);
    handled = false;
    return Value();
}

// ---- output step --------------------------------------------------------------------

void FormulaExecutor::OutputStatement(const Value& statement, qsizetype i)
{
    if (!is(typeOf(statement), "ExpressionStatement")) return;
    const Value expr = field(statement, QStringLiteral("Expression"));
    const QString t = typeOf(expr);
    const QString si = QString::number(i);
    auto temp = [&](const QString& name, const Value& data) {
        m_outputs.push_back(makeMap({{kName, name}, {kData, data}, {kType, Value(qint64(0))},
                                     {QStringLiteral("NoneName"), true}}));
    };
    auto drawRecord = [&](const QString& name, const Value& draw) {
        m_outputs.push_back(makeMap({{kName, name}, {kDraw, draw}, {kType, Value(qint64(1))}}));
    };

    if (is(t, "SequenceExpression")) {
        OutputSequence(field(expr, QStringLiteral("Expression")).items(), i);
        return;
    }
    if (is(t, "AssignmentExpression")) {
        if (field(expr, QStringLiteral("Operator")).toText() != QLatin1String(":")) return;
        const QString name = field(field(expr, QStringLiteral("Left")), kName).toText();
        if (auto d = m_drawVariables.constFind(name); d != m_drawVariables.constEnd()) {
            drawRecord(name, d.value());
            return;
        }
        const Value v = m_variables.value(name);
        Value data;
        qint64 type = 0;
        if (v.isMap() && v.fields().get(QStringLiteral("__Type__")).isMap()) {
            data = v;
            type = 1000;
        } else if (v.isList()) {
            data = v;
        } else if (v.isText()) {
            bool ok = false;
            const double d = v.text().trimmed().toDouble(&ok);
            if (ok) {
                data = SingleDataToArrayData(Value(d));
            } else {
                data = SingleDataToArrayData(v);
                type = 1001;
            }
        } else {
            data = SingleDataToArrayData(v);
        }
        m_outputs.push_back(makeMap({{kName, name}, {kData, data}, {kType, Value(type)}}));
        return;
    }
    if (is(t, "CallExpression")) {
        const QString name = calleeName(expr);
        if (FormulaDraw::IsDrawFunction(name)) {
            const Value draw = field(expr, kDraw);
            draw.fields().set(kName, name);
            drawRecord(name, draw);
            return;
        }
        if (name == QLatin1String("IFC") && FormulaUtil::jsIsTrue(field(expr, kDraw))) {
            const Value draw = field(expr, kDraw);
            const Value drawType = draw.fields().get(QStringLiteral("DrawType"));
            draw.fields().set(kName, drawType);
            drawRecord(drawType.toText(), draw);
            return;
        }
        temp(QStringLiteral("__temp_c_") + name + QLatin1Char('_') + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    }
    if (is(t, "Identifier")) {
        const Value v = ReadVariable(field(expr, kName).toText(), expr);
        Value data;
        qint64 type = 0;
        if (v.isMap() && v.fields().get(QStringLiteral("__Type__")).isMap()) {
            data = v;
            type = 1000;
        } else if (v.isList()) {
            data = v;
        } else if (v.isText()) {
            bool ok = false;
            const double d = v.text().trimmed().toDouble(&ok);
            if (!ok) fail(QStringLiteral("Invalid double"));
            data = SingleDataToArrayData(Value(d));
        } else {
            data = SingleDataToArrayData(v);
        }
        m_outputs.push_back(makeMap({{kName, QStringLiteral("__temp_i_") + si + QStringLiteral("__")}, {kData, data},
                                     {kType, Value(type)}, {QStringLiteral("NoneName"), true}}));
        return;
    }
    if (is(t, "Literal")) {
        Value v = field(expr, QStringLiteral("Value"));
        if (textHasDollarAfterFirst(v)) v = Value::list();
        temp(QStringLiteral("__temp_li_") + si + QStringLiteral("__"), widen(v));
        return;
    }
    if (is(t, "BinaryExpression")) {
        temp(QStringLiteral("__temp_b_") + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    }
    if (is(t, "LogicalExpression")) {
        temp(QStringLiteral("__temp_l_") + si + QStringLiteral("__"), widen(field(expr, kOut)));
        return;
    }
    if (is(t, "UnaryExpression")) {
        Value outVar;
        if (ReadUnaryExpression(expr, outVar)) temp(QStringLiteral("__temp_l_") + si + QStringLiteral("__"), outVar);
        return;
    }
    if (is(t, "MemberExpression")) {
        const Value v = ReadMemberVariable(expr);
        if (!v.isAbsent()) temp(QStringLiteral("__temp_di_") + si + QStringLiteral("__"), SingleDataToArrayData(v));
    }
}

void FormulaExecutor::OutputSequence(const List& items, qsizetype i)
{
    const QString si = QString::number(i);
    std::optional<QString> name;
    Value draw;
    QString drawName;
    bool generated = false;
    Value color, lineWidth, upColor, downColor, panX, xOffset, yOffset, kLineType, background, verticalLine;
    bool hasColor = false, hasLineWidth = false, hasUpColor = false, hasDownColor = false, hasPanX = false;
    std::optional<bool> firstDraw;
    bool colorStick = false, pointDot = false, circleDot = false, upDownDot = false, lineStick = false,
         stick = false, volStick = false, lineArea = false, dotLine = false, stepLine = false, noDraw = false,
         exData = false, overlay = false, noTitle = false, drawAbove = false, drawCenter = false, drawBelow = false,
         hasBackground = false, hasVerticalLine = false;
    qint64 align = -1, valign = -1, fontSize = -1;

    auto attributeWord = [&](const QString& w) -> bool {
        auto eq = [&w](const char* s) { return w == QLatin1String(s); };
        auto starts = [&w](const char* s) { return w.startsWith(QLatin1String(s)); };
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
            color = w;
            hasColor = true;
        } else if (starts("LINETHICK")) {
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
            fontSize = w.mid(8).toLongLong(&ok);
            if (!ok) fail(QStringLiteral("For input string: \"") + w.mid(8) + QStringLiteral("\""));
        } else return false;
        return true;
    };

    for (size_t j = 0; j < items.size(); ++j) {
        const Value item = items[j];
        const QString t = typeOf(item);
        if (is(t, "Identifier") && attributeWord(field(item, kName).toText())) continue;
        if (j == 0) {
            if (is(t, "AssignmentExpression")) {
                if (field(item, QStringLiteral("Operator")).toText() != QLatin1String(":")) continue;
                const QString n = field(field(item, QStringLiteral("Left")), kName).toText();
                name = n;
                if (auto d = m_drawVariables.constFind(n); d != m_drawVariables.constEnd()) {
                    draw = d.value();
                    drawName = n;
                } else {
                    const Value v = m_variables.value(n);
                    if (!v.isList()) setVariable(n, SingleDataToArrayData(v));
                }
            } else if (is(t, "CallExpression")) {
                const QString f = calleeName(item);
                if (FormulaDraw::IsDrawFunction(f)) {
                    draw = field(item, kDraw);
                    draw.fields().set(kName, f);
                    drawName = f;
                } else {
                    name = QStringLiteral("__temp_sc_") + f + QLatin1Char('_') + si + QStringLiteral("__");
                    setVariableIfAbsent(*name, field(item, kOut));
                    generated = true;
                }
            } else if (is(t, "BinaryExpression")) {
                name = QStringLiteral("__temp_sb_") + si + QStringLiteral("__");
                setVariable(*name, field(item, kOut));
                generated = true;
            } else if (is(t, "UnaryExpression")) {
                name = QStringLiteral("__temp_su_") + si + QStringLiteral("__");
                Value outVar;
                if (ReadUnaryExpression(item, outVar)) {
                    setVariableIfAbsent(*name, outVar);
                    generated = true;
                }
            } else if (is(t, "MemberExpression")) {
                const Value v = ReadMemberVariable(item);
                if (v.isText()) {
                    name = QStringLiteral("__temp_di_") + si + QStringLiteral("__");
                    setVariableIfAbsent(*name, SingleDataToArrayData(v));
                    generated = true;
                }
            } else if (is(t, "Literal")) {
                const Value v = field(item, QStringLiteral("Value"));
                name = v.toText();
                setVariableIfAbsent(*name, widen(v));
            } else if (is(t, "Identifier")) {
                name = QStringLiteral("__temp_si_") + si + QStringLiteral("__");
                setVariable(*name, widen(ReadVariable(field(item, kName).toText(), item)));
                generated = true;
            }
            continue;
        }
        if (!is(t, "CallExpression")) continue;
        const QString f = calleeName(item);
        const Value out = field(item, kOut);
        if (f == QLatin1String("RGB") || f == QLatin1String("RGBA")) {
            color = out;
            hasColor = true;
        } else if (f == QLatin1String("UPCOLOR")) {
            upColor = out;
            hasUpColor = true;
        } else if (f == QLatin1String("DOWNCOLOR")) {
            downColor = out;
            hasDownColor = true;
        } else if (f == QLatin1String("XMOVE")) {
            xOffset = out;
        } else if (f == QLatin1String("PANX")) {
            panX = out;
            hasPanX = true;
        } else if (f == QLatin1String("YMOVE")) {
            yOffset = out;
        } else if (f == QLatin1String("KLINETYPE")) {
            kLineType = out;
        } else if (f == QLatin1String("FIRSTDRAW")) {
            firstDraw = !(out.isNumber() && out.toReal() == 0.0);
        } else if (f == QLatin1String("SOUND")) {
            name.reset();
        } else if (f == QLatin1String("ICON")) {
            if (name) {
                const Value v = m_variables.value(*name);
                if (!v.isAbsent()) {
                    const Value icon = GetOutIconData(v, field(item, kDraw));
                    if (!icon.isAbsent()) {
                        draw = icon;
                        drawName = QStringLiteral("ICON");
                        draw.fields().set(kName, QStringLiteral("ICON"));
                    }
                }
            }
            name.reset();
        } else if (f == QLatin1String("BACKGROUND")) {
            background = field(item, kDraw);
            hasBackground = true;
            name.reset();
        } else if (f == QLatin1String("CKLINE")) {
            verticalLine = field(item, kDraw);
            hasVerticalLine = true;
            name.reset();
        }
    }

    Value rec = Value::map();
    Map& r = rec.fields();
    auto put = [&r](const char* key, const Value& v) { r.set(QString::fromLatin1(key), v); };
    auto stored = [&]() { return m_variables.value(*name); };
    auto styles = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const QString k = QString::fromLatin1(key);
            if (k == QLatin1String("Color") && hasColor) put(key, color);
            else if (k == QLatin1String("LineWidth") && hasLineWidth) put(key, lineWidth);
            else if (k == QLatin1String("UpColor") && hasUpColor) put(key, upColor);
            else if (k == QLatin1String("DownColor") && hasDownColor) put(key, downColor);
            else if (k == QLatin1String("IsShow") && noDraw) put(key, false);
            else if (k == QLatin1String("IsExData") && exData) put(key, true);
            else if (k == QLatin1String("IsDotLine") && dotLine) put(key, true);
            else if (k == QLatin1String("IsOverlayLine") && overlay) put(key, true);
            else if (k == QLatin1String("NoneName") && generated) put(key, true);
            else if (k == QLatin1String("IsShowTitle") && noTitle) put(key, false);
            else if (k == QLatin1String("panX") && hasPanX) put(key, panX);
        }
    };

    if (name && (pointDot || circleDot)) {
        put("Name", *name);
        put("Data", widen(stored()));
        put("Radius", pointDot ? FormulaResource::pointDotRadius() : FormulaResource::circleDotRadius());
        put("Type", qint64(3));
        styles({"Color", "LineWidth"});
    } else if (name && upDownDot) {
        put("Name", *name);
        put("Data", widen(stored()));
        put("Radius", FormulaResource::circleDotRadius());
        put("Type", qint64(3));
        put("UpDownDot", true);
        styles({"Color", "LineWidth", "UpColor", "DownColor"});
    } else if (name && (lineStick || stick)) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(lineStick ? 4 : 5));
        styles({"Color", "LineWidth"});
    } else if (name && (volStick || lineArea)) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(volStick ? 6 : 9));
        styles({"Color", "UpColor", "DownColor", "LineWidth"});
    } else if (name && colorStick) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(2));
        put("Color", color);
        styles({"LineWidth", "UpColor", "DownColor"});
    } else if (name && hasColor && draw.isAbsent()) {
        put("Name", *name);
        put("Data", widen(stored()));
        put("Color", color);
        put("Type", qint64(stepLine ? 7 : 0));
        styles({"LineWidth", "IsShow", "IsExData", "IsDotLine", "IsOverlayLine", "NoneName", "IsShowTitle", "panX"});
    } else if (name && draw.isAbsent()) {
        put("Name", *name);
        put("Data", stored());
        put("Type", qint64(stepLine ? 7 : 0));
        styles({"LineWidth", "panX", "IsShow", "IsExData", "IsDotLine", "IsOverlayLine", "IsShowTitle"});
    } else if (!draw.isAbsent()) {
        put("Name", drawName);
        put("Draw", draw);
        put("Type", qint64(1));
        styles({"Color", "IsDotLine", "LineWidth"});
        if (drawAbove) put("IsDrawAbove", true);
        if (drawCenter) put("IsDrawCenter", true);
        if (drawBelow) put("IsDrawBelow", true);
        if (align >= 0) put("DrawAlign", align);
        if (valign >= 0) put("DrawVAlign", valign);
        if (fontSize > 0) put("DrawFontSize", fontSize);
        if (hasBackground) put("Background", background);
        if (hasVerticalLine) put("VerticalLine", verticalLine);
        styles({"panX"});
        if (xOffset.isNumber()) put("XOffset", xOffset);
        if (yOffset.isNumber()) put("YOffset", yOffset);
        if (firstDraw) put("IsFirstDraw", *firstDraw);
        if (kLineType.isNumber()) put("KLineType", kLineType);
    } else {
        return;
    }
    m_outputs.push_back(rec);
}

} // namespace formulakit
