// EMA and EMA2 item for item and bit for bit against the recursion as the language writes
// it, Y = (2·X + (a−M)·Y′) / (a+M): multiplied, added and divided in that order. The routine
// may reach the quotient another way; these series hold it to every bit, through the bars
// where that way must give up (cancellation, zeros, the ends of the range, NaN, infinity).
#include "fixture.h"

#include "formulakit/customerror.h"
#include "formulakit/formulaalgorithm.h"
#include "formulakit/formulasymboldata.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>

using namespace formulakit;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Input {
    std::vector<double> x; // x[0] is the seed, never NaN
    bool ints = false;     // items tagged as integers (the values must be whole)
};

// A series of n items, built for the weights it will meet: keep = a−M, div = a+M.
using Make = std::function<Input(size_t n, double keep, double div, std::mt19937& rng)>;

std::vector<double> walk(std::mt19937& rng, size_t n, double start, double step)
{
    std::normal_distribution<double> d(0, step);
    std::vector<double> v(n);
    double p = start;
    for (double& x : v) x = p += d(rng);
    return v;
}

// Closes to the cent, as quotes come.
std::vector<double> cents(std::mt19937& rng, size_t n)
{
    std::vector<double> v = walk(rng, n, 50, 0.3);
    for (double& x : v) x = std::round(std::fabs(x) * 100) / 100;
    return v;
}

// Every other bar cancels the carried term: X ≈ −(a−M)·Y′/2, so 2·X + (a−M)·Y′ is a sliver of
// either term (or exactly 0).
std::vector<double> cancelling(std::mt19937& rng, size_t n, double keep, double div)
{
    const double eps[] = {0, 0x1p-52, -0x1p-52, 1e-12, -1e-9, 1e-5};
    std::uniform_int_distribution<size_t> pick(0, std::size(eps) - 1);
    std::normal_distribution<double> d(0, 1);
    std::vector<double> v(n);
    double y = v[0] = 100, p = 100;
    for (size_t j = 1; j < n; ++j) {
        v[j] = j % 2 ? -(keep * y) / 2 * (1 + eps[pick(rng)]) : (p += d(rng));
        y = (2 * v[j] + keep * y) / div;
    }
    return v;
}

std::vector<double> scaled(std::vector<double> v, double by)
{
    for (double& x : v) x *= by;
    return v;
}

std::vector<double> withAt(std::vector<double> v, std::initializer_list<std::pair<size_t, double>> items)
{
    for (auto [i, x] : items) v[i] = x;
    return v;
}

// Jumps between 1 and 1e6 every few bars: the items never settle, so a lane started from a
// guess must contract all of it away before it meets the chain.
std::vector<double> jumping(std::mt19937& rng, size_t n)
{
    std::uniform_int_distribution<int> hold(1, 5);
    std::vector<double> v(n);
    double level = 1;
    for (size_t i = 0; i < n;) {
        level = level == 1 ? 1e6 : 1;
        for (int k = hold(rng); k > 0 && i < n; --k, ++i) v[i] = level * (1 + 1e-3 * double(i % 7));
    }
    return v;
}

struct SeriesCase {
    const char* name;
    size_t n;
    Make make;
};

const std::vector<SeriesCase>& seriesCases()
{
    static const std::vector<SeriesCase> cases = {
        {"random walk", 3000, [](size_t n, double, double, std::mt19937& r) { return Input{walk(r, n, 100, 1)}; }},
        {"long walk", 70000, [](size_t n, double, double, std::mt19937& r) { return Input{walk(r, n, 1000, 2)}; }},
        {"walk of 100k", 100000, [](size_t n, double, double, std::mt19937& r) { return Input{walk(r, n, 100, 0.5)}; }},
        {"jumping", 70000, [](size_t n, double, double, std::mt19937& r) { return Input{jumping(r, n)}; }},
        {"NaN and infinities in later blocks", 70000, [](size_t n, double, double, std::mt19937& r) {
             const std::vector<double> v = walk(r, n, 100, 1);
             return Input{withAt(v, {{n / 4 + 3, kInf}, {n / 2 - 1, std::nan("")}, {n * 3 / 4 + 1, -kInf},
                                     {n * 3 / 4 + 2, 7}})};
         }},
        {"a zero run across a block start", 70000, [](size_t n, double, double, std::mt19937& r) {
             std::vector<double> v = walk(r, n, 10, 1);
             std::fill(v.begin() + n / 2 - 50, v.begin() + n / 2 + 50, 0.0);
             return Input{v};
         }},
        {"cents", 3000, [](size_t n, double, double, std::mt19937& r) { return Input{cents(r, n)}; }},
        {"walk across zero", 3000, [](size_t n, double, double, std::mt19937& r) { return Input{walk(r, n, 0.5, 0.4)}; }},
        {"leading zeros", 1000, [](size_t n, double, double, std::mt19937& r) {
             std::vector<double> v = walk(r, n, 10, 1);
             std::fill(v.begin(), v.begin() + 200, 0.0);
             return Input{v};
         }},
        {"zeros between", 1000, [](size_t n, double, double, std::mt19937& r) {
             std::vector<double> v = walk(r, n, 10, 1);
             std::fill(v.begin() + 300, v.begin() + 600, 0.0);
             v[700] = -0.0;
             return Input{v};
         }},
        {"cancelling", 2000, [](size_t n, double k, double d, std::mt19937& r) { return Input{cancelling(r, n, k, d)}; }},
        {"tiny 1e-300", 1000, [](size_t n, double, double, std::mt19937& r) { return Input{scaled(walk(r, n, 5, 1), 1e-300)}; }},
        {"tiny 2^-890", 1000, [](size_t n, double, double, std::mt19937& r) { return Input{scaled(walk(r, n, 5, 1), 0x1p-890)}; }},
        {"subnormal", 1000, [](size_t n, double, double, std::mt19937& r) { return Input{scaled(walk(r, n, 5, 1), 1e-310)}; }},
        {"huge 1e300", 1000, [](size_t n, double, double, std::mt19937& r) { return Input{scaled(walk(r, n, 5, 1), 1e300)}; }},
        {"huge 1e307", 1000, [](size_t n, double, double, std::mt19937& r) { return Input{scaled(walk(r, n, 5, 1), 1e307)}; }},
        {"NaN in the middle", 1000, [](size_t n, double, double, std::mt19937& r) {
             return Input{withAt(walk(r, n, 100, 1), {{500, std::nan("")}})};
         }},
        {"infinity in the middle", 1000, [](size_t n, double, double, std::mt19937& r) {
             return Input{withAt(walk(r, n, 100, 1), {{400, kInf}})};
         }},
        {"-infinity then finite", 1000, [](size_t n, double, double, std::mt19937& r) {
             return Input{withAt(walk(r, n, 100, 1), {{400, -kInf}, {401, 5}})};
         }},
        {"integer items", 2000, [](size_t n, double, double, std::mt19937& r) {
             std::uniform_int_distribution<qint64> vol(0, 5'000'000);
             std::vector<double> v(n);
             for (double& x : v) x = double(vol(r));
             return Input{v, true};
         }},
    };
    return cases;
}

// The weights: EMA's period N, or EMA2's N and M.
struct Weights {
    double n;
    std::optional<double> m = std::nullopt;
};

std::string nameOf(const Weights& w)
{
    return w.m ? "EMA2(" + std::to_string(w.n) + ", " + std::to_string(*w.m) + ")" : "EMA(" + std::to_string(w.n) + ")";
}

const Weights kWeights[] = {
    {1}, {2}, {3}, {12}, {26}, {99}, {1000}, {65535}, {0x1p30},
    {12, 1}, {12, 3}, {12, 12},   // keep 0
    {12, 20},                     // keep < 0
    {12, -3},                     // keep > div: the items grow past the range
    {12, 0.5}, {26, 2.5},         // divisors of 12.5 and 28.5
    {12, 0.1},                    // a divisor that is no fraction of a power of 2
    {5, 0x1p30},                  // a divisor of 2^30 + 5
    {5, 0x1p31 - 6},              // 2^31 − 1, the largest integral divisor given to the fast road
    {5, 0x1p31 - 5},              // 2^31
};

// warmup, lanes: the multi-lane road's warm-up and lane count forced to them, 0 leaving them
// to the routine.
void checkAll(FormulaAlgorithm& lib, size_t warmup, size_t lanes)
{
    emaLaneHooks().warmup = warmup;
    emaLaneHooks().lanes = lanes;
    std::mt19937 rng(7);
    for (const SeriesCase& sc : seriesCases()) {
        for (const Weights& w : kWeights) {
            // The period as the routine takes it: whole, and past the series as just past it.
            const double a = std::min(std::trunc(w.n), double(sc.n + 2));
            const double m = w.m.value_or(1.0);
            const double keep = a - m, div = a + m;
            const Input in = sc.make(sc.n, keep, div, rng);
            const size_t len = in.x.size();
            SCOPED_TRACE(std::string(sc.name) + ", " + nameOf(w));

            SeriesPtr s = Series::make(len);
            for (size_t i = 0; i < len; ++i) {
                if (in.ints) s->setInt(i, qint64(in.x[i]));
                else s->setReal(i, in.x[i]);
            }
            const Value x(s);
            const Value got = w.m ? lib.EMA2(x, Value(w.n), Value(*w.m)) : lib.EMA(x, Value(w.n));
            const Series* out = got.series();
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(out->size(), len);
            ASSERT_EQ(out->number(0), in.x[0]);

            double y = in.x[0];
            for (size_t j = 1; j < len; ++j) {
                y = (2 * in.x[j] + keep * y) / div;
                ASSERT_EQ(out->tag(j), Series::Real) << "bar " << j;
                const double g = out->real(j);
                if (std::isnan(y)) {
                    ASSERT_TRUE(std::isnan(g)) << "bar " << j << ": " << g;
                    continue;
                }
                ASSERT_EQ(out->word(j), std::bit_cast<quint64>(y))
                    << "bar " << j << ": got " << std::hexfloat << g << ", want " << y;
            }
        }
    }
}

bool hasLanes()
{
#if defined(__x86_64__) && !defined(_WIN32)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

class EmaExact : public ::testing::Test {
protected:
    void TearDown() override
    {
        emaLaneHooks().warmup = 0;
        emaLaneHooks().lanes = 0;
    }

    FormulaOption option = FormulaOption::fromHistoryData(test::sixBars(), 2, 5, "X", ordered_json::array());
    FormulaSymbolData symbols{&option, {}};
    ErrorHandler errors;
    FormulaAlgorithm lib{&symbols, &errors};
};

TEST_F(EmaExact, ItemsAreTheRecursionBitForBit)
{
    const size_t kept = emaLaneHooks().kept;
    checkAll(lib, 0, 0);
    // The long series went through the lanes, and their blocks stood.
    if (hasLanes()) {
        EXPECT_GT(emaLaneHooks().kept, kept);
    }
}

// A warm-up of 4 bars leaves most lanes short of the chain: those blocks are redone in order,
// the rest (where keep is 0, or the weights contract fast) stand. Short series take the lanes too.
TEST_F(EmaExact, ItemsAreTheRecursionBitForBitWhenLanesMissTheChain)
{
    const size_t kept = emaLaneHooks().kept, redone = emaLaneHooks().redone;
    for (size_t lanes : {4, 8}) {
        SCOPED_TRACE(std::to_string(lanes) + " lanes");
        checkAll(lib, 4, lanes);
    }
    if (hasLanes()) {
        EXPECT_GT(emaLaneHooks().redone, redone);
        EXPECT_GT(emaLaneHooks().kept, kept);
    }
}

} // namespace
