#include "formulaalgorithm.h"

#include "formulaoption.h"
#include "formulasymboldata.h"

#include <cmath>

namespace formulakit {

namespace {

const QString kTypeError = QStringLiteral("输入的数据类型不正确");

// Integer arithmetic wraps instead of overflowing.
qint64 wrapAdd(qint64 a, qint64 b) { return qint64(quint64(a) + quint64(b)); }
qint64 wrapSub(qint64 a, qint64 b) { return qint64(quint64(a) - quint64(b)); }
qint64 wrapMul(qint64 a, qint64 b) { return qint64(quint64(a) * quint64(b)); }

bool isZero(const Value& v) { return v.isInt() ? v.toInt() == 0 : v.toReal() == 0.0; }

// Ordering by value across integers and reals; NaN compares false.
int cmpKind(const Value& a, const Value& b, bool& unordered)
{
    unordered = false;
    if (a.isInt() && b.isInt()) {
        const qint64 x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toReal(), y = b.toReal();
    if (std::isnan(x) || std::isnan(y)) {
        unordered = true;
        return 0;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

enum class Arith { Add, Sub, Mul, Div };

Value arith(Arith op, const Value& a, const Value& b)
{
    if (op == Arith::Div) {
        if (isZero(b)) return Value(qint64(0));
        return Value(a.toReal() / b.toReal());
    }
    if (a.isInt() && b.isInt()) {
        switch (op) {
        case Arith::Add: return Value(wrapAdd(a.toInt(), b.toInt()));
        case Arith::Sub: return Value(wrapSub(a.toInt(), b.toInt()));
        default: return Value(wrapMul(a.toInt(), b.toInt()));
        }
    }
    const double x = a.toReal(), y = b.toReal();
    switch (op) {
    case Arith::Add: return Value(x + y);
    case Arith::Sub: return Value(x - y);
    default: return Value(x * y);
    }
}

// The common frame of the two-operand routines. itemRule gets (a item, b item) and
// returns the result item; numberRule the result of two numbers.
template <typename ItemRule, typename NumberRule>
Value binaryFrame(qsizetype barCount, const Value& a, const Value& b, bool failOnOtherKinds, NumberRule numberRule,
                  ItemRule itemRule)
{
    if (a.isAbsent() || b.isAbsent()) return Value::absentList(barCount);
    if (a.isNumber() && b.isNumber()) return numberRule(a, b);
    if (a.isList() && b.isList()) {
        const List& x = a.items();
        const List& y = b.items();
        const size_t n = std::min(x.size(), y.size());
        List out;
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) out.push_back(itemRule(x[i], y[i], 0));
        return Value::list(std::move(out));
    }
    if (a.isNumber() && b.isList()) {
        const List& y = b.items();
        List out;
        out.reserve(y.size());
        for (size_t i = 0; i < y.size(); ++i) out.push_back(itemRule(a, y[i], 1));
        return Value::list(std::move(out));
    }
    if (a.isList() && b.isNumber()) {
        const List& x = a.items();
        List out;
        out.reserve(x.size());
        for (size_t i = 0; i < x.size(); ++i) out.push_back(itemRule(x[i], b, 2));
        return Value::list(std::move(out));
    }
    if (failOnOtherKinds) fail(kTypeError);
    return Value();
}

Value arithmetic(qsizetype barCount, Arith op, const Value& a, const Value& b)
{
    return binaryFrame(
        barCount, a, b, op == Arith::Div, [op](const Value& x, const Value& y) { return arith(op, x, y); },
        [op](const Value& x, const Value& y, int) {
            if (!x.isNumber() || !y.isNumber()) return Value();
            return arith(op, x, y);
        });
}

enum class Cmp { GT, GTE, LT, LTE, EQ, NEQ };

bool cmpTest(Cmp op, const Value& a, const Value& b)
{
    bool unordered = false;
    const int c = cmpKind(a, b, unordered);
    switch (op) {
    case Cmp::GT: return !unordered && c > 0;
    case Cmp::GTE: return !unordered && c >= 0;
    case Cmp::LT: return !unordered && c < 0;
    case Cmp::LTE: return !unordered && c <= 0;
    case Cmp::EQ: return !unordered && c == 0;
    default: return unordered || c != 0;
    }
}

Value compare(qsizetype barCount, Cmp op, const Value& a, const Value& b)
{
    const bool textFails = op == Cmp::GTE || op == Cmp::LT || op == Cmp::LTE;
    return binaryFrame(
        barCount, a, b, true, [op](const Value& x, const Value& y) { return Value(qint64(cmpTest(op, x, y) ? 1 : 0)); },
        [op, textFails](const Value& x, const Value& y, int shape) {
            if (!x.isNumber() || !y.isNumber()) {
                if (textFails && ((!x.isNumber() && !x.isAbsent() && !x.isBool())
                                  || (!y.isNumber() && !y.isAbsent() && !y.isBool())))
                    fail(kTypeError);
                if (op == Cmp::EQ) return shape == 0 ? Value(0.0) : Value(qint64(0));
                if (op == Cmp::NEQ) return Value(qint64(0));
                return Value();
            }
            const bool r = cmpTest(op, x, y);
            if (shape == 0 && (op == Cmp::LTE || op == Cmp::EQ)) return Value(r ? 1.0 : 0.0);
            return Value(qint64(r ? 1 : 0));
        });
}

Value logical(qsizetype barCount, bool isAnd, const Value& a, const Value& b)
{
    auto combine = [isAnd](bool x, bool y) { return Value(qint64((isAnd ? (x && y) : (x || y)) ? 1 : 0)); };
    return binaryFrame(
        barCount, a, b, true,
        [&](const Value& x, const Value& y) { return combine(FormulaUtil::jsIsTrue(x), FormulaUtil::jsIsTrue(y)); },
        [&](const Value& x, const Value& y, int) {
            if (!x.isNumber() || !y.isNumber()) return Value();
            return combine(FormulaUtil::jsIsTrue(x), FormulaUtil::jsIsTrue(y));
        });
}

// The larger (smaller) of two numbers: NaN wins, +0.0 is larger than -0.0, ties keep the first.
Value pick(const Value& a, const Value& b, bool max)
{
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (isZero(a) && isZero(b)) {
        const bool aNeg = a.isReal() && std::signbit(a.toReal());
        const bool bNeg = b.isReal() && std::signbit(b.toReal());
        if (max) return (aNeg && !bNeg) ? b : a;
        return (!aNeg && bNeg) ? b : a;
    }
    bool unordered = false;
    const int c = cmpKind(a, b, unordered);
    if (max) return c < 0 ? b : a;
    return c > 0 ? b : a;
}

} // namespace

// ---- registry ---------------------------------------------------------------------

const FunctionRegistry& FunctionRegistry::instance()
{
    static const FunctionRegistry registry;
    return registry;
}

const FunctionRegistry::Entry* FunctionRegistry::find(const QString& name) const
{
    auto it = m_entries.constFind(name);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

void FunctionRegistry::add(const QString& name, int minArgs, Routine routine)
{
    m_entries.insert(name, Entry{minArgs, std::move(routine)});
}

FunctionRegistry::FunctionRegistry()
{
    using A = FormulaAlgorithm;
    const auto maxFn = [](A& a, const List& args) { return a.MAX(args); };
    const auto minFn = [](A& a, const List& args) { return a.MIN(args); };
    const auto refxFn = [](A& a, const List& args) { return a.REFX(A::arg(args, 0), A::arg(args, 1)); };
    const auto ifFn = [](A& a, const List& args) { return a.IF(A::arg(args, 0), A::arg(args, 1), A::arg(args, 2)); };
    add(QStringLiteral("MAX"), -1, maxFn);
    add(QStringLiteral("MAX6"), -1, maxFn);
    add(QStringLiteral("MIN"), -1, minFn);
    add(QStringLiteral("MIN6"), -1, minFn);
    add(QStringLiteral("REF"), 2, [](A& a, const List& args) { return a.REF(A::arg(args, 0), A::arg(args, 1)); });
    add(QStringLiteral("REFX"), 2, refxFn);
    add(QStringLiteral("REFX1"), 2, refxFn);
    add(QStringLiteral("ABS"), 1, [](A& a, const List& args) { return a.ABS(A::arg(args, 0)); });
    add(QStringLiteral("MA"), 2, [](A& a, const List& args) { return a.MA(A::arg(args, 0), A::arg(args, 1)); });
    add(QStringLiteral("IF"), 3, ifFn);
    add(QStringLiteral("IFF"), 3, ifFn);
    add(QStringLiteral("IFELSE"), 3, ifFn);
    add(QStringLiteral("IFN"), 3,
        [](A& a, const List& args) { return a.IF(A::arg(args, 0), A::arg(args, 2), A::arg(args, 1)); });
}

// ---- library object ---------------------------------------------------------------

FormulaAlgorithm::FormulaAlgorithm(const FormulaSymbolData* symbolData, ErrorHandler* errorHandler)
    : m_symbolData(symbolData), m_errorHandler(errorHandler)
{
}

qsizetype FormulaAlgorithm::barCount() const { return m_symbolData ? m_symbolData->barCount() : 0; }

const Value& FormulaAlgorithm::arg(const List& args, qsizetype i)
{
    if (i < 0 || i >= qsizetype(args.size())) fail(QStringLiteral("argument %1 was not given").arg(i + 1));
    return args[size_t(i)];
}

Value FormulaAlgorithm::CallFunction(const QString& name, const List& args, const Value& node)
{
    if (args.empty()) fail(name + QStringLiteral(" Error: 参数个数不能为0"));
    if (const FunctionRegistry::Entry* entry = FunctionRegistry::instance().find(name)) {
        if (entry->minArgs >= 0) {
            const Value marker = node.isMap() ? node.fields().get(QStringLiteral("Marker")) : Value();
            ErrorHandler::paramLength(name, entry->minArgs, args, marker);
        }
        return entry->routine(*this, args);
    }
    qint64 index = 0, line = 0;
    if (node.isMap()) {
        const Value i = node.fields().get(QStringLiteral("Index"));
        const Value l = node.fields().get(QStringLiteral("Line"));
        if (i.isInt() && l.isInt()) {
            index = i.toInt();
            line = l.toInt();
        }
    }
    ErrorHandler::ThrowError(index, line, QStringLiteral("函数") + name + QStringLiteral("不存在"));
}

Value FormulaAlgorithm::Add(const Value& a, const Value& b) const { return arithmetic(barCount(), Arith::Add, a, b); }
Value FormulaAlgorithm::Subtract(const Value& a, const Value& b) const
{
    return arithmetic(barCount(), Arith::Sub, a, b);
}
Value FormulaAlgorithm::multiply(const Value& a, const Value& b) const
{
    return arithmetic(barCount(), Arith::Mul, a, b);
}
Value FormulaAlgorithm::divide(const Value& a, const Value& b) const
{
    return arithmetic(barCount(), Arith::Div, a, b);
}
Value FormulaAlgorithm::GT(const Value& a, const Value& b) const { return compare(barCount(), Cmp::GT, a, b); }
Value FormulaAlgorithm::GTE(const Value& a, const Value& b) const { return compare(barCount(), Cmp::GTE, a, b); }
Value FormulaAlgorithm::LT(const Value& a, const Value& b) const { return compare(barCount(), Cmp::LT, a, b); }
Value FormulaAlgorithm::LTE(const Value& a, const Value& b) const { return compare(barCount(), Cmp::LTE, a, b); }
Value FormulaAlgorithm::EQ(const Value& a, const Value& b) const { return compare(barCount(), Cmp::EQ, a, b); }
Value FormulaAlgorithm::NEQ(const Value& a, const Value& b) const { return compare(barCount(), Cmp::NEQ, a, b); }
Value FormulaAlgorithm::And(const Value& a, const Value& b) const { return logical(barCount(), true, a, b); }
Value FormulaAlgorithm::Or(const Value& a, const Value& b) const { return logical(barCount(), false, a, b); }

bool FormulaAlgorithm::IFC(const Value& c)
{
    Value v = c;
    if (c.isList()) {
        const List& l = c.items();
        if (l.empty()) fail(QStringLiteral("IFC: empty series"));
        v = l.back();
    }
    if (!v.isNumber() || v.isNaN()) return false;
    return v.toReal() > 0;
}

double FormulaAlgorithm::getHighst(qint64 count, qint64 start, const std::vector<double>& values)
{
    if (start < 0 || start >= qint64(values.size())) fail(QStringLiteral("getHighst: start index out of range"));
    double cur = values[size_t(start)];
    const qint64 last = qint64(values.size()) - 1;
    for (qint64 k = 0; k < count; ++k) {
        const qint64 j = std::min(start + k, last);
        const double v = values[size_t(j)];
        if (!(cur > v)) cur = v;
        if (j == last) break; // every further step reads the last value again
    }
    return cur;
}

double FormulaAlgorithm::getLowest(qint64 count, qint64 start, const std::vector<double>& values)
{
    if (start < 0 || start >= qint64(values.size())) fail(QStringLiteral("getLowest: start index out of range"));
    double cur = values[size_t(start)];
    const qint64 last = qint64(values.size()) - 1;
    for (qint64 k = 0; k < count; ++k) {
        const qint64 j = std::min(start + k, last);
        const double v = values[size_t(j)];
        if (!(cur < v)) cur = v;
        if (j == last) break;
    }
    return cur;
}

// ---- named functions --------------------------------------------------------------

Value FormulaAlgorithm::IF(const Value& c, const Value& a, const Value& b) const
{
    if (c.isAbsent()) return Value::absentList(barCount());
    if (c.isNumber()) return FormulaUtil::jsIsTrue(c) ? a : b;
    const qsizetype n = c.length();
    if (n < 0) fail(QStringLiteral("IF: condition is not a series"));
    List out(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Value ci = c.at(i);
        if (ci.isAbsent()) continue;
        const bool zero = ci.isNumber() && isZero(ci);
        const Value& branch = zero ? b : a;
        if (branch.isNumber()) out[size_t(i)] = branch;
        else if (branch.isList()) out[size_t(i)] = branch.at(i);
    }
    return Value::list(std::move(out));
}

Value FormulaAlgorithm::extreme(const List& args, bool max, const char* name) const
{
    if (args.empty()) fail(QString::fromLatin1(name) + QStringLiteral("() Error: 参数个数不能为0"));
    if (args.size() == 1) {
        if (!args[0].isList()) fail(QString::fromLatin1(name) + QStringLiteral(": a single argument must be a series"));
        return args[0];
    }
    std::optional<Value> number;
    std::optional<List> series;
    for (const Value& a : args) {
        if (a.isNumber()) {
            number = number ? pick(*number, a, max) : a;
        } else if (a.isList()) {
            const List& l = a.items();
            if (!series) {
                series = l;
                continue;
            }
            if (l.size() > series->size()) fail(QString::fromLatin1(name) + QStringLiteral(": series longer than the first"));
            for (size_t i = 0; i < l.size(); ++i) {
                Value& run = (*series)[i];
                if (!run.isNumber()) {
                    run = Value();
                    continue;
                }
                if (!l[i].isNumber()) {
                    run = Value();
                    continue;
                }
                run = pick(run, l[i], max);
            }
        }
    }
    if (!number && !series) fail(QString::fromLatin1(name) + QStringLiteral(": no number or series"));
    if (!series) {
        List out(static_cast<size_t>(barCount()), *number);
        return Value::list(std::move(out));
    }
    if (number) {
        for (Value& v : *series)
            if (v.isNumber()) v = pick(v, *number, max);
            else v = Value();
    }
    return Value::list(std::move(*series));
}

Value FormulaAlgorithm::MAX(const List& args) const { return extreme(args, true, "MAX"); }
Value FormulaAlgorithm::MIN(const List& args) const { return extreme(args, false, "MIN"); }

Value FormulaAlgorithm::REF(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value::absentList(barCount());
    if (n.isNumber() && x.isNumber()) {
        const qsizetype count = barCount();
        if (n.isNaN() || n.toReal() < 0) return Value::absentList(count);
        const double from = std::trunc(n.toReal());
        List out(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            if (double(i) >= from) out[size_t(i)] = x;
        return Value::list(std::move(out));
    }
    if (n.isNumber() && x.isList()) {
        const List& xs = x.items();
        const qsizetype len = qsizetype(xs.size());
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REF: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return Value::absentList(len);
        const qsizetype gap = qsizetype(std::ceil(off));
        const qsizetype keep = len - qsizetype(std::trunc(off));
        List out(static_cast<size_t>(gap));
        out.insert(out.end(), xs.begin(), xs.begin() + keep);
        return Value::list(std::move(out));
    }
    if (n.isList() && x.isList()) {
        const List& xs = x.items();
        const List& ns = n.items();
        const size_t len = xs.size();
        List out(len);
        for (size_t i = 0; i < len; ++i) {
            if (i >= ns.size()) continue;
            const Value& o = ns[i];
            if (o.isNumber() && !o.isNaN() && o.toReal() >= 0 && o.toReal() <= double(i)) {
                out[i] = xs[i - size_t(truncToInt(o))];
            } else {
                out[i] = i == 0 ? xs[0] : out[i - 1];
            }
        }
        return Value::list(std::move(out));
    }
    fail(QStringLiteral("REF: unsupported arguments"));
}

Value FormulaAlgorithm::REFX(const Value& x, const Value& n) const
{
    if (!x.isList()) fail(QStringLiteral("REFX: the first argument must be a series"));
    const List& xs = x.items();
    const qsizetype len = qsizetype(xs.size());
    if (n.isNumber()) {
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFX: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return xs.back();
        const qsizetype shift = qsizetype(std::trunc(off));
        List out(xs.begin() + shift, xs.end());
        out.insert(out.end(), size_t(shift), xs.back());
        return Value::list(std::move(out));
    }
    if (n.isList()) {
        const List& ns = n.items();
        List out(static_cast<size_t>(len));
        for (qsizetype i = 0; i < len; ++i) {
            if (i >= qsizetype(ns.size())) continue;
            const Value& o = ns[size_t(i)];
            if (o.isNumber() && !o.isNaN() && o.toReal() >= 0 && double(i) + o.toReal() < double(len)) {
                out[size_t(i)] = xs[size_t(i + truncToInt(o))];
            } else {
                out[size_t(i)] = i == 0 ? xs[0] : out[size_t(i - 1)];
            }
        }
        return Value::list(std::move(out));
    }
    fail(QStringLiteral("REFX: unsupported offset"));
}

Value FormulaAlgorithm::ABS(const Value& x) const
{
    if (!x.isList()) fail(QStringLiteral("ABS: the argument must be a series"));
    const List& xs = x.items();
    List out(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const Value& v = xs[i];
        if (v.isInt()) out[i] = Value(v.toInt() < 0 ? wrapSub(0, v.toInt()) : v.toInt());
        else if (v.isReal()) out[i] = Value(std::fabs(v.toReal()));
    }
    return Value::list(std::move(out));
}

Value FormulaAlgorithm::MA(const Value& x, const Value& n) const
{
    ErrorHandler::isList(QStringLiteral("MA"), x);
    ErrorHandler::isListOrNum(QStringLiteral("MA"), n);
    const List& xs = x.items();
    const size_t len = xs.size();
    List out(len);
    if (n.isNumber()) {
        if (!n.isNaN() && n.toReal() <= 0) return Value::list(std::move(out));
        const qint64 b = std::max<qint64>(truncToInt(n), 1);
        size_t f = 0;
        while (f < len && !xs[f].isNumber()) ++f;
        if (f >= len || qint64(len - f) < b) return Value::list(std::move(out));
        // A private copy in which a gap takes the value before it, window by window.
        std::vector<std::optional<double>> copy(len);
        for (size_t i = 0; i < len; ++i)
            if (xs[i].isNumber()) copy[i] = xs[i].toReal();
        for (size_t i = f + size_t(b) - 1; i < len; ++i) {
            const size_t first = i + 1 - size_t(b);
            double sum = 0;
            for (size_t j = first; j <= i; ++j) {
                if (!copy[j] && j > first && copy[j - 1]) copy[j] = copy[j - 1];
                if (copy[j]) sum += *copy[j];
            }
            out[i] = Value(sum / double(b));
        }
        return Value::list(std::move(out));
    }
    const List& ns = n.items();
    for (size_t i = 0; i < len; ++i) {
        if (i >= ns.size() || !ns[i].isNumber() || ns[i].isNaN() || ns[i].toReal() <= 0) continue;
        const double want = ns[i].toReal();
        double sum = 0;
        qint64 taken = 0;
        for (qint64 j = qint64(i); j >= 0 && double(taken) < want; --j, ++taken) {
            if (!xs[size_t(j)].isNumber()) fail(QStringLiteral("MA: empty item inside a window"));
            sum += xs[size_t(j)].toReal();
        }
        out[i] = Value(sum / double(taken));
    }
    return Value::list(std::move(out));
}

} // namespace formulakit
