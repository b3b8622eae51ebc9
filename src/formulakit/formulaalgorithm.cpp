#include "formulaalgorithm.h"

#include "formulaoption.h"
#include "formulasymboldata.h"
#include "seriesmath.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formulakit {

using namespace seriesmath;

namespace {

const QString kTypeError = QStringLiteral("输入的数据类型不正确");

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

enum class Cmp { GT, GTE, LT, LTE, EQ, NEQ };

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

// `into`, when given, is an operand whose series may be written over with the result.
Value arithmeticSeries(Arith op, const Value& a, const Value& b, const Value* into);
Value compareSeries(Cmp op, const Value& a, const Value& b, const Value* into);
Value logicalSeries(bool isAnd, const Value& a, const Value& b, const Value* into);
bool takesSeriesRoad(const Value& a, const Value& b);

Value arithmetic(qsizetype barCount, Arith op, const Value& a, const Value& b, const Value* into = nullptr)
{
    if (takesSeriesRoad(a, b)) return arithmeticSeries(op, a, b, into);
    return binaryFrame(
        barCount, a, b, op == Arith::Div, [op](const Value& x, const Value& y) { return arith(op, x, y); },
        [op](const Value& x, const Value& y, int) {
            if (!x.isNumber() || !y.isNumber()) return Value();
            return arith(op, x, y);
        });
}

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

Value compare(qsizetype barCount, Cmp op, const Value& a, const Value& b, const Value* into = nullptr)
{
    if (takesSeriesRoad(a, b)) return compareSeries(op, a, b, into);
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

Value logical(qsizetype barCount, bool isAnd, const Value& a, const Value& b, const Value* into = nullptr)
{
    if (takesSeriesRoad(a, b)) return logicalSeries(isAnd, a, b, into);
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

// ---- series kernels -----------------------------------------------------------------
// The same rules as above, item by item on the words and tags of series, for operands that
// are series or numbers. Each returns no value when an operand is of another form (a list of
// values, a text…), and the caller takes the general road.

// A series operand or a number operand; anything else does not take the series road.
bool seriesOrNumber(const Value& v) { return v.isSeries() || v.isNumber(); }

// The one kind the operand's present items share (a number is one item): Real or Int, and
// Absent when there are both kinds or no present item. Empty items may lie among them.
quint8 uniformTag(const Value& v)
{
    if (v.isInt()) return Series::Int;
    if (v.isReal()) return Series::Real;
    const Series* s = v.series();
    if (!s) return Series::Absent;
    // The tags are 0, 1 and 2: or-ing them tells which kinds occur. Eight a step.
    static_assert(Series::Absent == 0 && Series::Real == 1 && Series::Int == 2);
    const quint8* tags = s->tags();
    const size_t n = s->size();
    quint64 seen = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 eight;
        std::memcpy(&eight, tags + i, sizeof eight);
        seen |= eight;
    }
    quint8 kinds = 0;
    for (int k = 0; k < 8; ++k) kinds |= quint8(seen >> (8 * k));
    for (; i < n; ++i) kinds |= tags[i];
    return kinds == Series::Real || kinds == Series::Int ? kinds : quint8(Series::Absent);
}

// The loop of zipSeries with the operands' kinds and shapes fixed, so the rule's tests on
// kinds fold away and only its test for empty items is left per item.
template <quint8 TA, quint8 TB, int Shape, typename Rule>
void zipUniform(const quint8* ta, const quint64* wa, quint64 ca, const quint8* tb, const quint64* wb, quint64 cb,
                size_t n, quint64* ow, quint8* ot, Rule rule)
{
    // The rule's answer for an empty operand hangs on neither operand's value: it is worked
    // out once, and each item picks it or the rule's answer on its words without a branch.
    const Num none = rule(Num{}, Num{}, Shape);
    for (size_t i = 0; i < n; ++i) {
        const bool present = (Shape == 1 || ta[i] != Series::Absent) & (Shape == 2 || tb[i] != Series::Absent);
        const Num r = rule(Num{TA, Shape == 1 ? ca : wa[i]}, Num{TB, Shape == 2 ? cb : wb[i]}, Shape);
        ow[i] = present ? r.w : none.w;
        ot[i] = present ? r.tag : none.tag;
    }
}

template <quint8 TA, quint8 TB, typename Rule>
void zipUniformShape(int shape, const Series* sa, quint64 ca, const Series* sb, quint64 cb, size_t n, quint64* ow,
                     quint8* ot, Rule rule)
{
    const quint8* ta = sa ? sa->tags() : nullptr;
    const quint64* wa = sa ? sa->words() : nullptr;
    const quint8* tb = sb ? sb->tags() : nullptr;
    const quint64* wb = sb ? sb->words() : nullptr;
    if (shape == 0) zipUniform<TA, TB, 0>(ta, wa, ca, tb, wb, cb, n, ow, ot, rule);
    else if (shape == 1) zipUniform<TA, TB, 1>(ta, wa, ca, tb, wb, cb, n, ow, ot, rule);
    else zipUniform<TA, TB, 2>(ta, wa, ca, tb, wb, cb, n, ow, ot, rule);
}

// Runs rule(x, y, shape) over the items of a and b (at least one a series): shape 0 both
// series (the shorter length), 1 number and series, 2 series and number. The result goes
// into the series of `into` (an operand given up) when that has the result's length: each
// item is read before its own place is written, so a or b may be that series.
template <typename Rule>
Value zipSeries(const Value& a, const Value& b, Rule rule, const Value* into)
{
    const Series* sa = a.series();
    const Series* sb = b.series();
    const int shape = sa && sb ? 0 : (sb ? 1 : 2);
    const size_t n = shape == 0 ? std::min(sa->size(), sb->size()) : (sa ? sa->size() : sb->size());
    const Num ca = sa ? Num{} : numOf(a), cb = sb ? Num{} : numOf(b);
    Series* target = into ? into->series() : nullptr;
    if (target && target->size() != n) target = nullptr;
    SeriesPtr out = target ? nullptr : Series::make(n);
    if (target) target->dropList();
    Series& dest = target ? *target : *out;
    quint64* ow = dest.words();
    quint8* ot = dest.tags();
    const auto result = [&] { return target ? *into : Value(std::move(out)); };
    // Bar columns and the results of operators on them hold one kind throughout.
    const quint8 ta = uniformTag(a), tb = uniformTag(b);
    if (ta != Series::Absent && tb != Series::Absent) {
        constexpr quint8 R = Series::Real, I = Series::Int;
        if (ta == R && tb == R) zipUniformShape<R, R>(shape, sa, ca.w, sb, cb.w, n, ow, ot, rule);
        else if (ta == R) zipUniformShape<R, I>(shape, sa, ca.w, sb, cb.w, n, ow, ot, rule);
        else if (tb == R) zipUniformShape<I, R>(shape, sa, ca.w, sb, cb.w, n, ow, ot, rule);
        else zipUniformShape<I, I>(shape, sa, ca.w, sb, cb.w, n, ow, ot, rule);
        return result();
    }
    for (size_t i = 0; i < n; ++i) {
        const Num x = sa ? Num{sa->tags()[i], sa->words()[i]} : ca;
        const Num y = sb ? Num{sb->tags()[i], sb->words()[i]} : cb;
        const Num r = rule(x, y, shape);
        ow[i] = r.w;
        ot[i] = r.tag;
    }
    return result();
}

// Inlined into the series kernels, where the kinds of a and b are known.
// The machine comparisons are the rule itself: NaN is unordered, so every test but "not
// equal" is false on it, and -0.0 equals 0.0. No branch per item: on real data the
// outcome is a coin toss, and a mispredicted branch costs more than the whole item.
template <typename T>
[[gnu::always_inline]] inline bool cmpOf(Cmp op, T x, T y)
{
    switch (op) {
    case Cmp::GT: return x > y;
    case Cmp::GTE: return x >= y;
    case Cmp::LT: return x < y;
    case Cmp::LTE: return x <= y;
    case Cmp::EQ: return x == y;
    default: return x != y;
    }
}

[[gnu::always_inline]] inline bool cmpTestNum(Cmp op, const Num& a, const Num& b)
{
    if (a.isInt() && b.isInt()) return cmpOf(op, a.i(), b.i());
    return cmpOf(op, a.d(), b.d());
}

// Each kernel is built once per operator: with the operator a constant, the loop over a
// long series carries no test on it, and the rule is inlined into the loop.
template <Arith Op>
Value arithmeticSeriesOf(const Value& a, const Value& b, const Value* into)
{
    return zipSeries(a, b, [](const Num& x, const Num& y, int) __attribute__((always_inline)) {
        if (!x.present() || !y.present()) return Num{};
        return arithNum(Op, x, y);
    }, into);
}

template <Cmp Op>
Value compareSeriesOf(const Value& a, const Value& b, const Value* into)
{
    return zipSeries(a, b, [](const Num& x, const Num& y, int shape) __attribute__((always_inline)) {
        if (!x.present() || !y.present()) {
            if (Op == Cmp::EQ) return shape == 0 ? realNum(0.0) : intNum(0);
            if (Op == Cmp::NEQ) return intNum(0);
            return Num{};
        }
        const bool r = cmpTestNum(Op, x, y);
        if (shape == 0 && (Op == Cmp::LTE || Op == Cmp::EQ)) return realNum(double(r));
        return intNum(qint64(r));
    }, into);
}

template <bool IsAnd>
Value logicalSeriesOf(const Value& a, const Value& b, const Value* into)
{
    return zipSeries(a, b, [](const Num& x, const Num& y, int) __attribute__((always_inline)) {
        if (!x.present() || !y.present()) return Num{};
        // Both sides are read anyway: & and | instead of a branch per item.
        const bool p = x.truth(), q = y.truth();
        return intNum(qint64(IsAnd ? (p & q) : (p | q)));
    }, into);
}

Value arithmeticSeries(Arith op, const Value& a, const Value& b, const Value* into)
{
    switch (op) {
    case Arith::Add: return arithmeticSeriesOf<Arith::Add>(a, b, into);
    case Arith::Sub: return arithmeticSeriesOf<Arith::Sub>(a, b, into);
    case Arith::Mul: return arithmeticSeriesOf<Arith::Mul>(a, b, into);
    default: return arithmeticSeriesOf<Arith::Div>(a, b, into);
    }
}

Value compareSeries(Cmp op, const Value& a, const Value& b, const Value* into)
{
    switch (op) {
    case Cmp::GT: return compareSeriesOf<Cmp::GT>(a, b, into);
    case Cmp::GTE: return compareSeriesOf<Cmp::GTE>(a, b, into);
    case Cmp::LT: return compareSeriesOf<Cmp::LT>(a, b, into);
    case Cmp::LTE: return compareSeriesOf<Cmp::LTE>(a, b, into);
    case Cmp::EQ: return compareSeriesOf<Cmp::EQ>(a, b, into);
    default: return compareSeriesOf<Cmp::NEQ>(a, b, into);
    }
}

Value logicalSeries(bool isAnd, const Value& a, const Value& b, const Value* into)
{
    return isAnd ? logicalSeriesOf<true>(a, b, into) : logicalSeriesOf<false>(a, b, into);
}

bool takesSeriesRoad(const Value& a, const Value& b)
{
    return (a.isSeries() || b.isSeries()) && seriesOrNumber(a) && seriesOrNumber(b);
}

} // namespace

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
    if (const FunctionRegistry::Row* row = FunctionRegistry::instance().find(name)) {
        if (row->minArgs >= 0) {
            const Value marker = node.isMap() ? node.fields().get(QStringLiteral("Marker")) : Value();
            ErrorHandler::paramLength(name, row->minArgs, args, marker);
        }
        if (row->marks[0] == '\0') {
            clearUpperVectorState();
            return row->routine(*this, args);
        }
        const List converted = FunctionRegistry::convert(*row, args);
        clearUpperVectorState();
        return row->routine(*this, converted);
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

Value FormulaAlgorithm::operate(Operator op, Value a, Value b) const
{
    const Value* into = a.soleSeries() ? &a : (b.soleSeries() ? &b : nullptr);
    const qsizetype n = barCount();
    clearUpperVectorState();
    switch (op) {
    case Operator::Add: return arithmetic(n, Arith::Add, a, b, into);
    case Operator::Subtract: return arithmetic(n, Arith::Sub, a, b, into);
    case Operator::Multiply: return arithmetic(n, Arith::Mul, a, b, into);
    case Operator::Divide: return arithmetic(n, Arith::Div, a, b, into);
    case Operator::GT: return compare(n, Cmp::GT, a, b, into);
    case Operator::GTE: return compare(n, Cmp::GTE, a, b, into);
    case Operator::LT: return compare(n, Cmp::LT, a, b, into);
    case Operator::LTE: return compare(n, Cmp::LTE, a, b, into);
    case Operator::EQ: return compare(n, Cmp::EQ, a, b, into);
    case Operator::NEQ: return compare(n, Cmp::NEQ, a, b, into);
    case Operator::And: return logical(n, true, a, b, into);
    default: return logical(n, false, a, b, into);
    }
}

Value FormulaAlgorithm::NOT(const Value& x) const
{
    if (x.isNumber()) return Value(qint64(isZero(x) ? 1 : 0)); // NaN is not 0
    if (x.isAbsent() || x.isBool() || !(x.isList() || x.isText())) fail(QStringLiteral("NOT: not a number or a list"));
    const SeriesView v = SeriesView::listOrText(x);
    SeriesPtr out = Series::make(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        if (v.has(i)) out->setInt(i, v.num(i).isZero() ? 1 : 0);
    return Value(std::move(out));
}

bool FormulaAlgorithm::isNumNot_0(const Value& v) { return v.isNumber() && !isZero(v); }

qsizetype FormulaAlgorithm::getFirstValidIndex(const Value& list)
{
    const List& items = list.items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].isNumber()) return qsizetype(i);
    return qsizetype(items.size());
}

qsizetype FormulaAlgorithm::_getFirstValidIndex(const Value& list)
{
    const List& items = list.items();
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].isAbsent()) return qsizetype(i);
    return qsizetype(items.size());
}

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

namespace {

// The forward search of getHighst and friends: the value and the bar of the extreme of
// values[start] … values[start + count - 1], an index past the end read as the last value.
// Equal values keep the earlier bar.
std::pair<double, qint64> forwardExtreme(qint64 count, qint64 start, const std::vector<double>& values, bool high)
{
    if (start < 0 || start >= qint64(values.size())) fail(QStringLiteral("window start out of range"));
    double cur = values[size_t(start)];
    qint64 pos = start;
    const qint64 last = qint64(values.size()) - 1;
    for (qint64 k = 0; k < count; ++k) {
        const qint64 j = std::min(start + k, last);
        const double v = values[size_t(j)];
        if (high ? v > cur : v < cur) pos = j;
        if (!(high ? cur > v : cur < v)) cur = v;
        if (j == last) break; // every further step reads the last value again
    }
    return {cur, pos};
}

} // namespace

qint64 FormulaAlgorithm::getHighstIndex(qint64 count, qint64 start, const std::vector<double>& values)
{
    return forwardExtreme(count, start, values, true).second;
}

qint64 FormulaAlgorithm::getLowestIndex(qint64 count, qint64 start, const std::vector<double>& values)
{
    return forwardExtreme(count, start, values, false).second;
}

double FormulaAlgorithm::getHighst(qint64 count, qint64 start, const std::vector<double>& values)
{
    return forwardExtreme(count, start, values, true).first;
}

double FormulaAlgorithm::getLowest(qint64 count, qint64 start, const std::vector<double>& values)
{
    return forwardExtreme(count, start, values, false).first;
}

// ---- named functions --------------------------------------------------------------

Value FormulaAlgorithm::extreme(const List& args, bool max, const char* name) const
{
    if (args.empty()) fail(QString::fromLatin1(name) + QStringLiteral("() Error: 参数个数不能为0"));
    if (args.size() == 1) {
        if (!args[0].isList()) fail(QString::fromLatin1(name) + QStringLiteral(": a single argument must be a series"));
        return args[0];
    }
    bool seriesRoad = true;
    for (const Value& a : args)
        if (a.isList() && !a.isSeries()) seriesRoad = false;
    if (seriesRoad) return extremeSeries(args, max, name);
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

namespace {

// pickNum item by item over the first other.size() items of two series of reals and empty
// items, into dest (which may be run itself): the same rule (NaN wins, +0.0 over -0.0, ties
// keep the first; an empty item on either side is empty), with masks instead of a branch
// per item.
template <bool Max>
void pickRealsOf(Series& dest, const Series& run, const Series& other)
{
    constexpr quint64 negZero = quint64(1) << 63;
    const quint8* rt = run.tags();
    const quint64* rw = run.words();
    const quint8* ot = other.tags();
    const quint64* ow = other.words();
    quint8* dt = dest.tags();
    quint64* dw = dest.words();
    const size_t n = other.size();
    // The words first, two at a time, as if every item were present; item i is read
    // before its own place is written, so dest may be run.
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_loadu_pd(reinterpret_cast<const double*>(rw + i));
        const __m128d y = _mm_loadu_pd(reinterpret_cast<const double*>(ow + i));
        const __m128d order = Max ? _mm_cmplt_pd(x, y) : _mm_cmpgt_pd(x, y);
        // Two zeros never order: b wins then by sign alone (-0.0 below +0.0).
        const __m128d zeros = _mm_and_pd(_mm_cmpeq_pd(x, _mm_setzero_pd()), _mm_cmpeq_pd(y, _mm_setzero_pd()));
        const __m128i xi = _mm_castpd_si128(x), yi = _mm_castpd_si128(y);
        const __m128i xNeg = _mm_srai_epi32(_mm_shuffle_epi32(xi, _MM_SHUFFLE(3, 3, 1, 1)), 31);
        const __m128i yNeg = _mm_srai_epi32(_mm_shuffle_epi32(yi, _MM_SHUFFLE(3, 3, 1, 1)), 31);
        const __m128i signRule = Max ? _mm_andnot_si128(yNeg, xNeg) : _mm_andnot_si128(xNeg, yNeg);
        const __m128d zeroRule = _mm_and_pd(zeros, _mm_castsi128_pd(signRule));
        const __m128d takeB = _mm_and_pd(_mm_cmpord_pd(x, x),
                                         _mm_or_pd(_mm_cmpunord_pd(y, y), _mm_or_pd(order, zeroRule)));
        const __m128d r = _mm_or_pd(_mm_and_pd(takeB, y), _mm_andnot_pd(takeB, x));
        _mm_storeu_pd(reinterpret_cast<double*>(dw + i), r);
    }
#endif
    for (; i < n; ++i) {
        const quint64 wa = rw[i], wb = ow[i];
        const double x = std::bit_cast<double>(wa), y = std::bit_cast<double>(wb);
        const bool zeroRule = Max ? ((wa == negZero) & (wb == 0)) : ((wa == 0) & (wb == negZero));
        const bool order = Max ? (x < y) : (x > y);
        const bool takeB = (x == x) & ((y != y) | order | zeroRule);
        dw[i] = takeB ? wb : wa;
    }
    // Then the tags: an empty item on either side is empty. Empty items are few (the
    // first bars of a reference), so the branch is all but free.
    for (i = 0; i < n; ++i) {
        const bool present = (rt[i] != Series::Absent) & (ot[i] != Series::Absent);
        dt[i] = quint8(present ? Series::Real : Series::Absent);
        if (!present) dw[i] = 0;
    }
}

void pickReals(Series& dest, const Series& run, const Series& other, bool max)
{
    if (max) pickRealsOf<true>(dest, run, other);
    else pickRealsOf<false>(dest, run, other);
}

} // namespace

// extreme() over series and numbers only, on words and tags.
Value FormulaAlgorithm::extremeSeries(const List& args, bool max, const char* name) const
{
    std::optional<Num> number;
    SeriesPtr run;
    // The first series is only read until a second one comes: the two are then picked
    // into fresh storage in one pass, instead of copying the first and picking over it.
    const Series* first = nullptr;
    const auto ownRun = [&] {
        if (run || !first) return;
        run = Series::make(first->size());
        run->copyFrom(*first, 0, 0, first->size());
    };
    for (const Value& a : args) {
        if (a.isNumber()) {
            const Num v = numOf(a);
            number = number ? pickNum(*number, v, max) : v;
        } else if (const Series* l = a.series()) {
            if (!run && !first) {
                first = l;
                continue;
            }
            const Series& left = run ? *run : *first;
            if (l->size() > left.size()) fail(QString::fromLatin1(name) + QStringLiteral(": series longer than the first"));
            if (left.realsOrEmpty() && l->realsOrEmpty()) {
                if (!run) {
                    run = Series::make(first->size());
                    pickReals(*run, *first, *l, max);
                    // Items past the shorter series stay those of the first.
                    run->copyFrom(*first, l->size(), l->size(), first->size() - l->size());
                } else {
                    pickReals(*run, *run, *l, max);
                }
                continue;
            }
            ownRun();
            for (size_t i = 0; i < l->size(); ++i) {
                const Num r{run->tags()[i], run->words()[i]};
                const Num v{l->tags()[i], l->words()[i]};
                if (!r.present() || !v.present()) {
                    run->setRaw(i, Series::Absent, 0);
                    continue;
                }
                const Num p = pickNum(r, v, max);
                run->setRaw(i, p.tag, p.w);
            }
        }
    }
    ownRun();
    if (!number && !run) fail(QString::fromLatin1(name) + QStringLiteral(": no number or series"));
    if (!run) {
        run = Series::make(size_t(barCount()));
        for (size_t i = 0; i < run->size(); ++i) run->setRaw(i, number->tag, number->w);
        return Value(std::move(run));
    }
    if (number) {
        for (size_t i = 0; i < run->size(); ++i) {
            const Num r{run->tags()[i], run->words()[i]};
            if (!r.present()) {
                run->setRaw(i, Series::Absent, 0);
                continue;
            }
            const Num p = pickNum(r, *number, max);
            run->setRaw(i, p.tag, p.w);
        }
    }
    return Value(std::move(run));
}

Value FormulaAlgorithm::MAX(const List& args) const { return extreme(args, true, "MAX"); }
Value FormulaAlgorithm::MIN(const List& args) const { return extreme(args, false, "MIN"); }

} // namespace formulakit
