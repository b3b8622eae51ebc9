// Series (contiguous words and tags) against lists of values: every routine that has a
// series road gives, item for item and kind for kind, what the list road gives; the sliding
// MA matches a straightforward re-summing MA to 1e-9; buffers come back across runs.
#include "fixture.h"

#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulacompiler.h"
#include "formulakit/formulasymboldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace formulakit;

namespace {

// Which kinds of number a list holds besides its empty items.
enum class Kinds { Mixed, RealsOnly, IntsOnly };

// A list of mixed items: reals, integers (0 among them), empty items, NaN, ±0.0, infinities;
// or, for one kind only, that kind's items among empty ones.
List mixedItems(std::mt19937& rng, size_t n, bool specials, Kinds kinds = Kinds::Mixed)
{
    std::uniform_int_distribution<int> kind(0, specials ? 9 : 3);
    std::uniform_real_distribution<double> real(-50, 50);
    std::uniform_int_distribution<qint64> integer(-5, 5);
    List out(n);
    for (Value& v : out) {
        int k = kind(rng);
        if (kinds == Kinds::RealsOnly && (k == 2 || k == 8)) k = 0;
        if (kinds == Kinds::IntsOnly) k = k == 3 ? 3 : 2;
        switch (k) {
        case 0: case 1: v = Value(real(rng)); break;
        case 2: v = Value(integer(rng)); break;
        case 3: break;
        case 4: v = Value(std::nan("")); break;
        case 5: v = Value(-0.0); break;
        case 6: v = Value(0.0); break;
        case 7: v = Value(std::numeric_limits<double>::infinity()); break;
        case 8: v = Value(qint64(0)); break;
        default: v = Value(std::trunc(real(rng))); break;
        }
    }
    return out;
}

Value asSeries(const List& items) { return Value(Series::fromList(items)); }

class SeriesRoad : public ::testing::Test {
protected:
    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    FormulaSymbolData symbols{&option, {}};
    ErrorHandler errors;
    FormulaAlgorithm lib{&symbols, &errors};
};

TEST_F(SeriesRoad, OperatorsMatchTheListRoadKindForKind)
{
    std::mt19937 rng(11);
    using Op = Value (FormulaAlgorithm::*)(const Value&, const Value&) const;
    const std::pair<const char*, Op> ops[] = {
        {"Add", &FormulaAlgorithm::Add}, {"Subtract", &FormulaAlgorithm::Subtract},
        {"multiply", &FormulaAlgorithm::multiply}, {"divide", &FormulaAlgorithm::divide},
        {"GT", &FormulaAlgorithm::GT}, {"GTE", &FormulaAlgorithm::GTE}, {"LT", &FormulaAlgorithm::LT},
        {"LTE", &FormulaAlgorithm::LTE}, {"EQ", &FormulaAlgorithm::EQ}, {"NEQ", &FormulaAlgorithm::NEQ},
        {"And", &FormulaAlgorithm::And}, {"Or", &FormulaAlgorithm::Or}};
    // Mixed lists, and lists of one kind with gaps (as bar columns and operator results are).
    const Kinds pairs[][2] = {{Kinds::Mixed, Kinds::Mixed},         {Kinds::RealsOnly, Kinds::RealsOnly},
                              {Kinds::IntsOnly, Kinds::IntsOnly},   {Kinds::RealsOnly, Kinds::IntsOnly},
                              {Kinds::IntsOnly, Kinds::RealsOnly},  {Kinds::RealsOnly, Kinds::Mixed}};
    for (int round = 0; round < 40 * int(std::size(pairs)); ++round) {
        const Kinds* kinds = pairs[size_t(round) % std::size(pairs)];
        const List a = mixedItems(rng, 30 + size_t(round % 3), true, kinds[0]),
                   b = mixedItems(rng, 30, true, kinds[1]);
        const Value la = Value::list(a), lb = Value::list(b), sa = asSeries(a), sb = asSeries(b);
        const Value numbers[] = {Value(qint64(0)), Value(qint64(3)), Value(2.5), Value(-0.0), Value(std::nan(""))};
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(name);
            EXPECT_EQ((lib.*op)(sa, sb).toJson().dump(), (lib.*op)(la, lb).toJson().dump());
            for (const Value& k : numbers) {
                EXPECT_EQ((lib.*op)(sa, k).toJson().dump(), (lib.*op)(la, k).toJson().dump());
                EXPECT_EQ((lib.*op)(k, sb).toJson().dump(), (lib.*op)(k, lb).toJson().dump());
            }
            EXPECT_TRUE((lib.*op)(sa, sb).isSeries());
        }
    }
}

// The operators on operands given up write the result over an operand that nothing else
// holds; what they answer is what the operators answer, an operand still held elsewhere is
// left as it was, and the list form of a reused series shows the new items.
TEST_F(SeriesRoad, OperandsGivenUpGiveTheSameAndLeaveHeldOnesAlone)
{
    using Op = FormulaAlgorithm::Operator;
    using Plain = Value (FormulaAlgorithm::*)(const Value&, const Value&) const;
    const std::pair<Op, Plain> ops[] = {
        {Op::Add, &FormulaAlgorithm::Add}, {Op::Subtract, &FormulaAlgorithm::Subtract},
        {Op::Multiply, &FormulaAlgorithm::multiply}, {Op::Divide, &FormulaAlgorithm::divide},
        {Op::GT, &FormulaAlgorithm::GT}, {Op::GTE, &FormulaAlgorithm::GTE}, {Op::LT, &FormulaAlgorithm::LT},
        {Op::LTE, &FormulaAlgorithm::LTE}, {Op::EQ, &FormulaAlgorithm::EQ}, {Op::NEQ, &FormulaAlgorithm::NEQ},
        {Op::And, &FormulaAlgorithm::And}, {Op::Or, &FormulaAlgorithm::Or}};
    std::mt19937 rng(13);
    for (int round = 0; round < 30; ++round) {
        // Lengths apart in some rounds: the result has the shorter one.
        const List a = mixedItems(rng, 24 + size_t(round % 3), true, round % 2 ? Kinds::RealsOnly : Kinds::Mixed);
        const List b = mixedItems(rng, 24, true);
        const Value numbers[] = {Value(qint64(2)), Value(-0.0), Value(std::nan("")), Value()};
        for (const auto& [op, plain] : ops) {
            const std::string want = (lib.*plain)(asSeries(a), asSeries(b)).toJson().dump();
            EXPECT_EQ(lib.operate(op, asSeries(a), asSeries(b)).toJson().dump(), want);
            for (const Value& k : numbers) {
                EXPECT_EQ(lib.operate(op, asSeries(a), k).toJson().dump(), (lib.*plain)(asSeries(a), k).toJson().dump());
                EXPECT_EQ(lib.operate(op, k, asSeries(b)).toJson().dump(), (lib.*plain)(k, asSeries(b)).toJson().dump());
            }
            // Held elsewhere: left alone.
            const Value held = asSeries(a);
            const std::string before = held.toJson().dump();
            EXPECT_EQ(lib.operate(op, held, asSeries(b)).toJson().dump(), want);
            EXPECT_EQ(held.toJson().dump(), before);
            // A series read as a list before it is reused.
            Value sole = asSeries(a);
            (void)sole.items();
            const Value r = lib.operate(op, std::move(sole), asSeries(b));
            EXPECT_EQ(Value::list(r.items()).toJson().dump(), want);
        }
    }
}

TEST_F(SeriesRoad, RoutinesMatchTheListRoadKindForKind)
{
    std::mt19937 rng(12);
    for (int round = 0; round < 40; ++round) {
        const List c = mixedItems(rng, 20, true), a = mixedItems(rng, 20, true), b = mixedItems(rng, 20, true);
        const Value lc = Value::list(c), la = Value::list(a), lb = Value::list(b);
        const Value sc = asSeries(c), sa = asSeries(a), sb = asSeries(b);
        auto same = [](const Value& x, const Value& y) { EXPECT_EQ(x.toJson().dump(), y.toJson().dump()); };
        same(lib.IF(sc, sa, sb), lib.IF(lc, la, lb));
        same(lib.IF(sc, Value(qint64(1)), sb), lib.IF(lc, Value(qint64(1)), lb));
        same(lib.IF(sc, Value(2.5), Value("t")), lib.IF(lc, Value(2.5), Value("t")));
        // Mixed branch kinds: series and number either way, no value, NaN.
        same(lib.IF(sc, sa, Value(qint64(0))), lib.IF(lc, la, Value(qint64(0))));
        same(lib.IF(sc, Value(), sb), lib.IF(lc, Value(), lb));
        same(lib.IF(sc, Value(std::nan("")), Value()), lib.IF(lc, Value(std::nan("")), Value()));
        same(lib.MAX({sa, sb}), lib.MAX({la, lb}));
        same(lib.MIN({sa, Value(qint64(0)), sb, Value(-0.0)}), lib.MIN({la, Value(qint64(0)), lb, Value(-0.0)}));
        same(lib.MAX({Value(qint64(2)), Value(1.5)}), lib.MAX({Value(qint64(2)), Value(1.5)}));
        for (const Value& n : {Value(qint64(0)), Value(qint64(3)), Value(1.5), Value(25.0)}) {
            same(lib.REF(sa, n), lib.REF(la, n));
            same(lib.REFX(sa, n), lib.REFX(la, n));
        }
        same(lib.ABS(sa), lib.ABS(la));
        EXPECT_TRUE(lib.ABS(sa).isSeries());
        // Reals with gaps, NaN, ±0.0 and infinities, as bar columns and their differences are.
        const List ra = mixedItems(rng, 20, true, Kinds::RealsOnly), rb = mixedItems(rng, 20, true, Kinds::RealsOnly);
        const Value lra = Value::list(ra), lrb = Value::list(rb), sra = asSeries(ra), srb = asSeries(rb);
        same(lib.MAX({sra, srb}), lib.MAX({lra, lrb}));
        same(lib.MIN({sra, srb, sra}), lib.MIN({lra, lrb, lra}));
        same(lib.MAX({sra, srb, Value(qint64(0))}), lib.MAX({lra, lrb, Value(qint64(0))}));
        // A shorter second series: the first's items past it are kept.
        const List rs(rb.begin(), rb.begin() + 7);
        same(lib.MIN({sra, asSeries(rs)}), lib.MIN({lra, Value::list(rs)}));
        same(lib.MAX({sra, asSeries(rs), srb}), lib.MAX({lra, Value::list(rs), lrb}));
        // The first series is only read: it keeps its items.
        const std::string firstBefore = sra.toJson().dump();
        (void)lib.MAX({sra, srb});
        EXPECT_EQ(sra.toJson().dump(), firstBefore);
        same(lib.ABS(sra), lib.ABS(lra));
    }
    // A series of integers stays one of integers.
    const Value ints = asSeries({Value(qint64(5)), Value(qint64(-2)), Value()});
    EXPECT_EQ(lib.Add(ints, Value(qint64(1))).toJson().dump(), "[6,-1,null]");
    EXPECT_EQ(lib.Add(ints, Value(1.0)).toJson().dump(), "[6.0,-1.0,null]");
    EXPECT_EQ(lib.ABS(ints).toJson().dump(), "[5,2,null]");
    EXPECT_EQ(lib.divide(ints, Value(qint64(0))).toJson().dump(), "[0,0,null]");
}

// The MA of the text, re-summing every window on a copy in which a gap after the first
// number takes the value before it.
List straightMa(const List& xs, qint64 period)
{
    const size_t len = xs.size();
    List out(len);
    const qint64 b = std::max<qint64>(period, 1);
    size_t f = 0;
    while (f < len && !xs[f].isNumber()) ++f;
    if (f >= len || qint64(len - f) < b) return out;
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
    return out;
}

void expectClose(const Value& got, const List& want)
{
    ASSERT_EQ(got.length(), qsizetype(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const Value g = got.at(qsizetype(i));
        const Value& w = want[i];
        ASSERT_EQ(g.isAbsent(), w.isAbsent()) << i;
        if (w.isAbsent()) continue;
        ASSERT_TRUE(g.isReal()) << i;
        const double x = g.toReal(), y = w.toReal();
        if (std::isnan(y) || std::isinf(y)) {
            EXPECT_EQ(std::isnan(x), std::isnan(y)) << i;
            if (std::isinf(y)) {
                EXPECT_EQ(x, y) << i;
            }
            continue;
        }
        EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(y))) << i;
    }
}

TEST_F(SeriesRoad, SlidingMaMatchesTheStraightComputation)
{
    std::mt19937 rng(13);
    for (int round = 0; round < 60; ++round) {
        const bool specials = round % 2 == 1;
        const List xs = mixedItems(rng, 200, specials);
        for (qint64 period : {1, 2, 3, 7, 20, 199, 200, 201}) {
            SCOPED_TRACE(period);
            const List want = straightMa(xs, period);
            expectClose(lib.MA(Value::list(xs), Value(period)), want);
            expectClose(lib.MA(asSeries(xs), Value(double(period) + 0.5)), want);
        }
    }
    // Prices over a million bars: no drift of the sliding sum.
    std::vector<HistoryData> bars;
    List closes;
    double p = 1000;
    std::uniform_real_distribution<double> step(-1, 1);
    for (int i = 0; i < 1000000; ++i) {
        p += step(rng);
        closes.push_back(Value(p));
    }
    const Value x = asSeries(closes);
    const Value ma = lib.MA(x, Value(qint64(20)));
    for (size_t i : {size_t(19), size_t(500000), size_t(999999)}) {
        double sum = 0;
        for (size_t j = i - 19; j <= i; ++j) sum += closes[j].toReal();
        EXPECT_NEAR(ma.at(qsizetype(i)).toReal(), sum / 20, 1e-9 * sum / 20);
    }
    // A huge value passing through the window leaves no trace behind it.
    List spike(40, Value(1.0));
    spike[5] = Value(1e200);
    expectClose(lib.MA(asSeries(spike), Value(qint64(3))), straightMa(spike, 3));
}

TEST(SeriesRuns, BarColumnsAndOutputsAreSeriesAndJsonIsUnchanged)
{
    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    const QString script = QStringLiteral("A:C;B:C>O;M:MA(C,2);D:=V;E:BARPOS*0x2;");
    ordered_json json;
    ASSERT_TRUE(FormulaCompiler::execute(script, option, {}, {}, [&json](const ordered_json& o, FormulaOption&) { json = o; }));
    List records;
    ASSERT_TRUE(FormulaCompiler::executeRecords(script, option, {}, {},
                                                [&records](const List& r, FormulaOption&) { records = r; }));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Value::list(records).toJson().dump(), json.dump());
    for (const Value& r : records) EXPECT_TRUE(r.fields().get("Data").isSeries());
    const Series& close = *records[0].fields().get("Data").series();
    EXPECT_EQ(close.tag(0), Series::Real);
    EXPECT_EQ(close.real(5), 13.0);
    EXPECT_EQ(json[1]["Data"].dump(), "[1,1,0,1,0,1]"); // integers stay integers
    EXPECT_EQ(json[3]["Data"].dump(), "[2,4,6,8,10,12]");
    EXPECT_EQ(json[2]["Data"].dump(), "[null,10.5,10.75,11.25,12.0,12.5]");
}

TEST(SeriesRuns, ASecondRunTakesItsBuffersBack)
{
    std::vector<HistoryData> bars;
    for (int i = 0; i < 5000; ++i) bars.emplace_back(10 + i % 7, 11 + i % 7, 9, 10, 100, 1704418200 + i * 300, i + 1);
    FormulaOption option = FormulaOption::fromHistoryData(bars, 2, 5, "X", ordered_json::array());
    const QString script = QStringLiteral("M:MA(CLOSE,20);N:C-O;");
    size_t firstLength = 0;
    const auto runOnce = [&] {
        return FormulaCompiler::execute(script, option, {}, {}, [&](const ordered_json& o, FormulaOption&) {
            firstLength = o[0]["Data"].size();
        });
    };
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(firstLength, 5000u);
    const size_t idle = SeriesPool::idleBytes();
    const size_t kept = jsonarrays::keptItems();
    EXPECT_GT(idle, 5000u * 8);
    EXPECT_GE(kept, 10000u);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(runOnce());
    // The same blocks went out and came back: nothing new was kept.
    EXPECT_EQ(SeriesPool::idleBytes(), idle);
    EXPECT_EQ(jsonarrays::keptItems(), kept);
}

// A kept array is written over in place: shorter, longer and of other kinds than what it
// held, the JSON is what a fresh list of the same values gives.
TEST(SeriesRuns, AKeptJsonArrayIsWrittenOverExactly)
{
    const auto mixed = [](size_t n, int shift) {
        SeriesPtr s = Series::make(n);
        List items(n);
        for (size_t i = 0; i < n; ++i) {
            switch ((i + size_t(shift)) % 3) {
            case 0: s->setReal(i, double(i) + 0.25); items[i] = Value(double(i) + 0.25); break;
            case 1: s->setInt(i, qint64(i) * 2); items[i] = Value(qint64(i) * 2); break;
            default: break; // absent: null
            }
        }
        return std::pair{Value(std::move(s)), Value::list(std::move(items))};
    };
    for (const auto& [first, second] : {std::pair<size_t, size_t>{3000, 2000}, {2000, 4000}, {4000, 4000}}) {
        ordered_json kept = mixed(first, 0).first.toJson();
        jsonarrays::recycle(kept);
        const auto [series, list] = mixed(second, 1);
        ordered_json written = series.toJson();
        EXPECT_EQ(written.dump(), list.toJson().dump()) << first << " -> " << second;
        jsonarrays::recycle(written);
    }
}

} // namespace
