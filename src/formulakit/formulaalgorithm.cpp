#include "formulaalgorithm.h"

#include "formulaoption.h"
#include "formulasymboldata.h"

#include <bit>
#include <cmath>
#include <limits>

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

Value arithmeticSeries(Arith op, const Value& a, const Value& b);
Value compareSeries(Cmp op, const Value& a, const Value& b);
Value logicalSeries(bool isAnd, const Value& a, const Value& b);
bool takesSeriesRoad(const Value& a, const Value& b);

Value arithmetic(qsizetype barCount, Arith op, const Value& a, const Value& b)
{
    if (takesSeriesRoad(a, b)) return arithmeticSeries(op, a, b);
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

Value compare(qsizetype barCount, Cmp op, const Value& a, const Value& b)
{
    if (takesSeriesRoad(a, b)) return compareSeries(op, a, b);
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
    if (takesSeriesRoad(a, b)) return logicalSeries(isAnd, a, b);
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

struct Num {
    quint8 tag = Series::Absent;
    quint64 w = 0;
    [[nodiscard]] bool present() const { return tag != Series::Absent; }
    [[nodiscard]] bool isInt() const { return tag == Series::Int; }
    [[nodiscard]] qint64 i() const { return qint64(w); }
    [[nodiscard]] double d() const { return tag == Series::Int ? double(qint64(w)) : std::bit_cast<double>(w); }
    [[nodiscard]] bool isNaN() const { return tag == Series::Real && std::isnan(std::bit_cast<double>(w)); }
    [[nodiscard]] bool isZero() const { return tag == Series::Int ? qint64(w) == 0 : d() == 0.0; }
    [[nodiscard]] bool truth() const { return tag == Series::Int ? qint64(w) != 0 : (d() != 0.0 || std::isnan(d())); }
};

Num numOf(const Value& v)
{
    if (v.isInt()) return {Series::Int, quint64(v.toInt())};
    if (v.isReal()) return {Series::Real, std::bit_cast<quint64>(v.toReal())};
    return {};
}
Num realNum(double d) { return {Series::Real, std::bit_cast<quint64>(d)}; }
Num intNum(qint64 i) { return {Series::Int, quint64(i)}; }

// A series operand or a number operand; anything else does not take the series road.
bool seriesOrNumber(const Value& v) { return v.isSeries() || v.isNumber(); }

// Runs rule(x, y, shape) over the items of a and b (at least one a series): shape 0 both
// series (the shorter length), 1 number and series, 2 series and number.
template <typename Rule>
Value zipSeries(const Value& a, const Value& b, Rule rule)
{
    const Series* sa = a.series();
    const Series* sb = b.series();
    const int shape = sa && sb ? 0 : (sb ? 1 : 2);
    const size_t n = shape == 0 ? std::min(sa->size(), sb->size()) : (sa ? sa->size() : sb->size());
    const Num ca = sa ? Num{} : numOf(a), cb = sb ? Num{} : numOf(b);
    SeriesPtr out = Series::make(n);
    quint64* ow = out->words();
    quint8* ot = out->tags();
    for (size_t i = 0; i < n; ++i) {
        const Num x = sa ? Num{sa->tags()[i], sa->words()[i]} : ca;
        const Num y = sb ? Num{sb->tags()[i], sb->words()[i]} : cb;
        const Num r = rule(x, y, shape);
        ow[i] = r.w;
        ot[i] = r.tag;
    }
    return Value(std::move(out));
}

Num arithNum(Arith op, const Num& x, const Num& y)
{
    if (op == Arith::Div) {
        if (y.isZero()) return intNum(0);
        return realNum(x.d() / y.d());
    }
    if (x.isInt() && y.isInt()) {
        switch (op) {
        case Arith::Add: return intNum(wrapAdd(x.i(), y.i()));
        case Arith::Sub: return intNum(wrapSub(x.i(), y.i()));
        default: return intNum(wrapMul(x.i(), y.i()));
        }
    }
    switch (op) {
    case Arith::Add: return realNum(x.d() + y.d());
    case Arith::Sub: return realNum(x.d() - y.d());
    default: return realNum(x.d() * y.d());
    }
}

int cmpNum(const Num& a, const Num& b, bool& unordered)
{
    unordered = false;
    if (a.isInt() && b.isInt()) return a.i() < b.i() ? -1 : (a.i() > b.i() ? 1 : 0);
    const double x = a.d(), y = b.d();
    if (std::isnan(x) || std::isnan(y)) {
        unordered = true;
        return 0;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool cmpTestNum(Cmp op, const Num& a, const Num& b)
{
    bool unordered = false;
    const int c = cmpNum(a, b, unordered);
    switch (op) {
    case Cmp::GT: return !unordered && c > 0;
    case Cmp::GTE: return !unordered && c >= 0;
    case Cmp::LT: return !unordered && c < 0;
    case Cmp::LTE: return !unordered && c <= 0;
    case Cmp::EQ: return !unordered && c == 0;
    default: return unordered || c != 0;
    }
}

Num pickNum(const Num& a, const Num& b, bool max)
{
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (a.isZero() && b.isZero()) {
        const bool aNeg = a.tag == Series::Real && std::signbit(a.d());
        const bool bNeg = b.tag == Series::Real && std::signbit(b.d());
        if (max) return (aNeg && !bNeg) ? b : a;
        return (!aNeg && bNeg) ? b : a;
    }
    bool unordered = false;
    const int c = cmpNum(a, b, unordered);
    if (max) return c < 0 ? b : a;
    return c > 0 ? b : a;
}

Value arithmeticSeries(Arith op, const Value& a, const Value& b)
{
    return zipSeries(a, b, [op](const Num& x, const Num& y, int) {
        if (!x.present() || !y.present()) return Num{};
        return arithNum(op, x, y);
    });
}

Value compareSeries(Cmp op, const Value& a, const Value& b)
{
    return zipSeries(a, b, [op](const Num& x, const Num& y, int shape) {
        if (!x.present() || !y.present()) {
            if (op == Cmp::EQ) return shape == 0 ? realNum(0.0) : intNum(0);
            if (op == Cmp::NEQ) return intNum(0);
            return Num{};
        }
        const bool r = cmpTestNum(op, x, y);
        if (shape == 0 && (op == Cmp::LTE || op == Cmp::EQ)) return realNum(r ? 1.0 : 0.0);
        return intNum(r ? 1 : 0);
    });
}

Value logicalSeries(bool isAnd, const Value& a, const Value& b)
{
    return zipSeries(a, b, [isAnd](const Num& x, const Num& y, int) {
        if (!x.present() || !y.present()) return Num{};
        const bool p = x.truth(), q = y.truth();
        return intNum((isAnd ? (p && q) : (p || q)) ? 1 : 0);
    });
}

bool takesSeriesRoad(const Value& a, const Value& b)
{
    return (a.isSeries() || b.isSeries()) && seriesOrNumber(a) && seriesOrNumber(b);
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
    if (const Series* cs = c.series(); cs && !(a.isList() && !a.isSeries()) && !(b.isList() && !b.isSeries())) {
        // Series road: the branches are numbers, series, or give empty items.
        const size_t n = cs->size();
        const Series* as = a.series();
        const Series* bs = b.series();
        const Num an = numOf(a), bn = numOf(b);
        SeriesPtr out = Series::make(n);
        for (size_t i = 0; i < n; ++i) {
            const Num ci{cs->tags()[i], cs->words()[i]};
            if (!ci.present()) continue;
            const bool zero = ci.isZero();
            const Series* bs_ = zero ? bs : as;
            if (bs_) {
                if (i >= bs_->size())
                    fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg(bs_->size()));
                out->setRaw(i, bs_->tags()[i], bs_->words()[i]);
            } else {
                const Num& v = zero ? bn : an;
                if (v.present()) out->setRaw(i, v.tag, v.w);
            }
        }
        return Value(std::move(out));
    }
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

// extreme() over series and numbers only, on words and tags.
Value FormulaAlgorithm::extremeSeries(const List& args, bool max, const char* name) const
{
    std::optional<Num> number;
    SeriesPtr run;
    for (const Value& a : args) {
        if (a.isNumber()) {
            const Num v = numOf(a);
            number = number ? pickNum(*number, v, max) : v;
        } else if (const Series* l = a.series()) {
            if (!run) {
                run = Series::make(l->size());
                run->copyFrom(*l, 0, 0, l->size());
                continue;
            }
            if (l->size() > run->size()) fail(QString::fromLatin1(name) + QStringLiteral(": series longer than the first"));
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

Value FormulaAlgorithm::REF(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value::absentList(barCount());
    if (n.isNumber() && x.isNumber()) {
        const qsizetype count = barCount();
        if (n.isNaN() || n.toReal() < 0) return Value::absentList(count);
        const double from = std::trunc(n.toReal());
        SeriesPtr out = Series::make(size_t(count));
        const Num v = numOf(x);
        for (qsizetype i = 0; i < count; ++i)
            if (double(i) >= from) out->setRaw(size_t(i), v.tag, v.w);
        return Value(std::move(out));
    }
    if (const Series* xs = x.series(); xs && n.isNumber()) {
        const qsizetype len = qsizetype(xs->size());
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REF: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return Value::absentList(len);
        const qsizetype gap = qsizetype(std::ceil(off));
        const qsizetype keep = len - qsizetype(std::trunc(off));
        SeriesPtr out = Series::make(size_t(gap + keep));
        out->copyFrom(*xs, 0, size_t(gap), size_t(keep));
        return Value(std::move(out));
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
    if (const Series* s = x.series(); s && n.isNumber()) {
        const size_t len = s->size();
        if (len == 0) return Value::list();
        if (n.isNaN() || n.toReal() < 0) fail(QStringLiteral("REFX: negative offset"));
        const double off = n.toReal();
        if (off >= double(len)) return s->at(len - 1);
        const size_t shift = size_t(std::trunc(off));
        SeriesPtr out = Series::make(len);
        out->copyFrom(*s, shift, 0, len - shift);
        for (size_t i = len - shift; i < len; ++i) out->setRaw(i, s->tags()[len - 1], s->words()[len - 1]);
        return Value(std::move(out));
    }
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
    if (const Series* s = x.series()) {
        SeriesPtr out = Series::make(s->size());
        for (size_t i = 0; i < s->size(); ++i) {
            const Num v{s->tags()[i], s->words()[i]};
            if (v.isInt()) out->setInt(i, v.i() < 0 ? wrapSub(0, v.i()) : v.i());
            else if (v.present()) out->setReal(i, std::fabs(v.d()));
        }
        return Value(std::move(out));
    }
    const List& xs = x.items();
    List out(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const Value& v = xs[i];
        if (v.isInt()) out[i] = Value(v.toInt() < 0 ? wrapSub(0, v.toInt()) : v.toInt());
        else if (v.isReal()) out[i] = Value(std::fabs(v.toReal()));
    }
    return Value::list(std::move(out));
}

namespace {

// Sum of a sliding window of finite doubles, compensated (Neumaier) so that adding and
// taking out the same values leaves no drift; NaN and infinities are counted apart, as a
// plain sum over the window would let them decide the result.
class WindowSum {
public:
    void add(double v)
    {
        if (!std::isfinite(v)) {
            count(v, 1);
            return;
        }
        const double t = m_s + v;
        m_c += std::fabs(m_s) >= std::fabs(v) ? (m_s - t) + v : (v - t) + m_s;
        m_s = t;
    }
    void remove(double v)
    {
        if (!std::isfinite(v)) {
            count(v, -1);
            return;
        }
        add(-v);
    }
    // The window's sum; nullopt when the finite part overflowed (the caller sums plainly).
    [[nodiscard]] std::optional<double> value() const
    {
        if (m_nan > 0 || (m_posInf > 0 && m_negInf > 0)) return std::numeric_limits<double>::quiet_NaN();
        if (m_posInf > 0) return std::numeric_limits<double>::infinity();
        if (m_negInf > 0) return -std::numeric_limits<double>::infinity();
        const double r = m_s + m_c;
        if (!std::isfinite(r)) return std::nullopt;
        return r;
    }

private:
    void count(double v, int d)
    {
        if (std::isnan(v)) m_nan += d;
        else if (v > 0) m_posInf += d;
        else m_negInf += d;
    }
    double m_s = 0, m_c = 0;
    qint64 m_nan = 0, m_posInf = 0, m_negInf = 0;
};

// The mean of the p items ending at each i from f + p - 1 on, item j read by y(j).
// a + b rounded, and in err what the rounding dropped (Knuth's two-sum).
inline double twoSum(double a, double b, double& err)
{
    const double t = a + b;
    const double bp = t - a;
    err = (a - (t - bp)) + (b - bp);
    return t;
}

template <typename Read>
void slideMean(size_t f, size_t p, size_t len, Read y, Series& out)
{
    const double div = double(p);
    quint64* ow = out.words();
    quint8* ot = out.tags();
    // Main road: every value finite and small enough that no window sum can overflow. The
    // window moves by one exact difference a step, and what rounding drops is carried
    // apart, so the sum does not drift over a million bars.
    const double limit = 1e300 / div;
    bool plain = true;
    for (size_t j = f; j < len; ++j) plain &= std::fabs(y(j)) < limit;
    if (plain) {
        double s = 0, c = 0, e = 0, dl = 0;
        for (size_t j = f; j + 1 < f + p; ++j) {
            s = twoSum(s, y(j), e);
            c += e;
        }
        for (size_t i = f + p - 1; i < len; ++i) {
            if (i == f + p - 1) {
                s = twoSum(s, y(i), e);
                c += e;
            } else {
                const double d = twoSum(y(i), -y(i - p), dl);
                s = twoSum(s, d, e);
                c += e + dl;
            }
            ow[i] = std::bit_cast<quint64>((s + c) / div);
            ot[i] = Series::Real;
        }
        return;
    }
    WindowSum sum;
    for (size_t j = f; j + 1 < f + p; ++j) sum.add(y(j));
    for (size_t i = f + p - 1; i < len; ++i) {
        sum.add(y(i));
        std::optional<double> total = sum.value();
        if (!total) {
            double plain = 0;
            for (size_t j = i + 1 - p; j <= i; ++j) plain += y(j);
            total = plain;
        }
        ow[i] = std::bit_cast<quint64>(*total / div);
        ot[i] = Series::Real;
        sum.remove(y(i + 1 - p));
    }
}

} // namespace

Value FormulaAlgorithm::MA(const Value& x, const Value& n) const
{
    ErrorHandler::isList(QStringLiteral("MA"), x);
    ErrorHandler::isListOrNum(QStringLiteral("MA"), n);
    SeriesPtr held;
    const Series* xs = x.series();
    if (!xs) {
        held = Series::numbersOf(x.items()); // a text or truth item counts as empty
        xs = held.get();
    }
    const size_t len = xs->size();
    SeriesPtr out = Series::make(len);
    if (n.isNumber()) {
        if (!n.isNaN() && n.toReal() <= 0) return Value(std::move(out));
        // A period beyond the series leaves every item empty, however large it is.
        const qint64 b = std::max<qint64>(truncToCount(n), 1);
        size_t f = 0;
        while (f < len && !xs->present(f)) ++f;
        if (f >= len || quint64(len - f) < quint64(b)) return Value(std::move(out));
        const size_t p = size_t(b);
        if (p == 1) {
            // A window of one: the item, and 0.0 for an empty item after the first number.
            for (size_t i = f; i < len; ++i) out->setReal(i, xs->present(i) ? xs->number(i) : 0.0);
            return Value(std::move(out));
        }
        // From the first number on, an empty item takes the value before it.
        if (xs->allReal(f)) {
            const quint64* w = xs->words();
            slideMean(f, p, len, [w](size_t j) { return std::bit_cast<double>(w[j]); }, *out);
        } else {
            std::vector<double> filled(len);
            double last = 0;
            for (size_t i = f; i < len; ++i) {
                if (xs->present(i)) last = xs->number(i);
                filled[i] = last;
            }
            const double* y = filled.data();
            slideMean(f, p, len, [y](size_t j) { return y[j]; }, *out);
        }
        return Value(std::move(out));
    }
    const List& ns = n.items();
    for (size_t i = 0; i < len; ++i) {
        if (i >= ns.size() || !ns[i].isNumber() || ns[i].isNaN() || ns[i].toReal() <= 0) continue;
        const double want = ns[i].toReal();
        double sum = 0;
        qint64 taken = 0;
        for (qint64 j = qint64(i); j >= 0 && double(taken) < want; --j, ++taken) {
            if (!xs->present(size_t(j))) fail(QStringLiteral("MA: empty item inside a window"));
            sum += xs->number(size_t(j));
        }
        out->setReal(i, sum / double(taken));
    }
    return Value(std::move(out));
}

} // namespace formulakit
