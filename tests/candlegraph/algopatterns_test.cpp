/*
 * Checks the three script-driven pattern algorithms, from their input to the marks on the bars.
 * Each works in three stages: runInput() gathers script, settings and price columns, the static
 * run() executes them and returns marks, and apply() writes those into the bars' records;
 * calculate() does the whole. The fixture tests look at the stages one by one on patternBars(),
 * while the PatternMarks tests drive a chart through updates or start many runs at once and
 * compare with marks made separately. Marks are listed by position from the oldest bar, and the
 * newest bar never takes part in a run.
 */
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/algorithm/epialgorithm.h"
#include "candlegraph/algorithm/pglalgorithm.h"
#include "candlegraph/algorithm/pinbaralgorithm.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/logutil.h"

#include "formulakit/builtinformulas.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <random>

using namespace candlegraph;
using algotest::I;
using algotest::Ohlc;

namespace {

using algotest::patternBars;

// "top@j" / "bottom@j" of every mark, oldest first.
template <class Mo>
QStringList marksOf(const CandleList& newestFirst, RecordSlot<Mo> slot)
{
    // Positions count from the oldest bar, so they match the indices of patternBars() directly.
    QStringList out;
    const CandleList oldest = algotest::oldestFirst(newestFirst);
    for (size_t j = 0; j < oldest.size(); ++j) {
        const Mo& m = oldest[j]->record(slot);
        if (m.top != I)
            out << QStringLiteral("top@%1").arg(j);
        if (m.bottom != I)
            out << QStringLiteral("bottom@%1").arg(j);
    }
    return out;
}

class Patterns : public ::testing::Test {
protected:
    // The bars are assigned to the holder directly, so no pass runs and a mark can come only from
    // the algorithm a test starts.
    void SetUp() override
    {
        h().period = 14;
        h().fullCode = QStringLiteral("XAUUSD.GOODS");
        h().candles = algotest::chart(patternBars());
    }
    DataHolder& h() { return controller.dataHolder(); }
    // Turns a position from the oldest into one from the newest: with 29 bars, at(16) reads
    // candles[12].
    CandlePtr at(size_t oldestIndex) { return h().candles[h().candles.size() - 1 - oldestIndex]; }

    KLineChartController controller;
};

TEST_F(Patterns, ScriptTexts)
{
    // Exact lengths and line counts pin the script texts: one added or missing blank fails as
    // well.
    EXPECT_EQ(PinBarAlgorithm::variantScript().size(), 683);
    EXPECT_EQ(PinBarAlgorithm::variantScript().count(QLatin1Char('\n')), 14);
    EXPECT_EQ(EpiAlgorithm::variantScript().size(), 748);
    EXPECT_EQ(EpiAlgorithm::variantScript().count(QLatin1Char('\n')), 26);
    EXPECT_EQ(QString::fromStdString(formulakit::pglDefinition()["Script"].get<std::string>()).size(), 264);
    // A test below appends a statement to the pin bar script, which works only if the text ends
    // with a complete one.
    for (const QString* s : {&PinBarAlgorithm::variantScript(), &EpiAlgorithm::variantScript()})
        EXPECT_TRUE(s->endsWith(QStringLiteral(";\n")));
}

TEST_F(Patterns, MarksLandOnThePatternBarsAndNeverOnTheNewest)
{
    PinBarAlgorithm(&controller, &h()).calculate();
    EXPECT_EQ(marksOf(h().candles, &CandleRecords::pinBar), QStringList{QStringLiteral("top@16")});
    // Bar 16 opens at 101.6 and reaches 3.0 above that.
    EXPECT_DOUBLE_EQ(at(16)->pinBar().top, 104.6) << "at the bar's high";

    EpiAlgorithm(&controller, &h()).calculate();
    EXPECT_EQ(marksOf(h().candles, &CandleRecords::epi), (QStringList{QStringLiteral("bottom@19"), QStringLiteral("bottom@20")}))
        << "both bars of the pair, under their lows";
    // The lows are 101.9 - 0.1 for bar 19 and 101.9 - 0.3 for bar 20.
    EXPECT_DOUBLE_EQ(at(19)->epi().bottom, 101.8);
    EXPECT_DOUBLE_EQ(at(20)->epi().bottom, 101.6);

    PglAlgorithm(&controller, &h()).calculate();
    EXPECT_EQ(marksOf(h().candles, &CandleRecords::pgl), (QStringList{QStringLiteral("top@24"), QStringLiteral("bottom@24")}));
    // High and low of the inside bar itself: 102.3 + 2.5 and 102.3 - 1.5.
    EXPECT_DOUBLE_EQ(at(24)->pgl().top, 104.8);
    EXPECT_DOUBLE_EQ(at(24)->pgl().bottom, 100.8);
    EXPECT_EQ(at(24)->pgl().toString(), QStringLiteral("PglMo{top: 104.8, bottom: 100.8}"));

    // "位置" 1: the lines stand on the bar before the inside bar.
    auto config = std::make_shared<PglConfigMo>();
    config->location = 1;
    controller.configHolder().pglConfig = config;
    PglAlgorithm(&controller, &h()).calculate();
    // The list has no entry for bar 24, so the second run also took away the marks of the first.
    // Bar 23 reaches 102.3 + 3.0 = 105.3.
    EXPECT_EQ(marksOf(h().candles, &CandleRecords::pgl), (QStringList{QStringLiteral("top@23"), QStringLiteral("bottom@23")}));
    EXPECT_DOUBLE_EQ(at(23)->pgl().top, 105.3);
}

TEST_F(Patterns, SettingsReachTheScriptAndTheBarLengthIsThePeriodValue)
{
    // A stricter shorter shadow than the pin bar has: no mark.
    auto strict = std::make_shared<PinBarConfigMo>();
    // Stays set for the loop below, where the same 1 must turn up as the script's SHORT argument.
    strict->shortValue = 1;
    controller.configHolder().pinBarConfig = strict;
    PinBarAlgorithm(&controller, &h()).calculate();
    EXPECT_TRUE(marksOf(h().candles, &CandleRecords::pinBar).isEmpty());

    struct Row { int period; qint64 minutes; };
    // periodUnit stays 3 while periodValue counts minutes: code 5 gives 1440, one day, and code 9
    // gives 365 * 1440 = 525600.
    for (const Row& r : {Row{14, 15}, Row{22, 1}, Row{5, 1440}, Row{9, 525600}, Row{21, 720}, Row{220, 1}}) {
        h().period = r.period;
        h().precision = 3;
        PinBarAlgorithm pin(&controller, &h());
        const PatternAlgorithm::RunInput in = pin.runInput();
        EXPECT_EQ(in.periodValue, r.minutes) << r.period;
        EXPECT_EQ(in.periodUnit, 3);
        EXPECT_EQ(in.symbol, QStringLiteral("XAUUSD.GOODS"));
        EXPECT_EQ(in.bars->size(), 28u) << "the newest bar stays out";
        for (const auto& a : in.arguments) {
            if (a["Name"] == "SHORT") {
                EXPECT_EQ(a["Value"], 1);
            }
        }
    }
}

TEST_F(Patterns, AFailingScriptLogsAndLeavesThePreviousMarks)
{
    QStringList lines;
    // The sink captures a local list, so it has to be taken off again before the test returns.
    LogUtil::setSink([&](const QString& line) { lines << line; });
    PinBarAlgorithm pin(&controller, &h());
    pin.calculate();
    // Kept as a pointer: the check after the failed run asks for the same record object, not for
    // an equal one.
    const auto before = at(16)->sharedRecord(&CandleRecords::pinBar);
    ASSERT_TRUE(before);
    ASSERT_NE(before->top, I);

    PinBarAlgorithm again(&controller, &h());
    PatternAlgorithm::RunInput in = again.runInput();
    // The unclosed bracket keeps the script from compiling, so run() has no marks to give, and
    // apply() logs one line and leaves the bars as they are.
    in.script = QStringLiteral("X:=(HIGH;\n");
    again.apply(PatternAlgorithm::run(in));
    LogUtil::setSink({});
    EXPECT_EQ(at(16)->sharedRecord(&CandleRecords::pinBar), before);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("FormulaCompiler 编译失败"))) << lines[0].toStdString();
}

TEST_F(Patterns, ARecordOfTheWrongShapeFailsAfterTheMarksBeforeIt)
{
    PinBarAlgorithm pin(&controller, &h());
    PatternAlgorithm::RunInput in = pin.runInput();
    // A third drawing without an icon.
    in.script = PinBarAlgorithm::variantScript() + QStringLiteral("DRAWHORLINE_PRICEANDNUM(C>0,H,0,4);\n");
    const PatternAlgorithm::Marks marks = PatternAlgorithm::run(in);
    // run() does not throw: it reports the failure beside the marks gathered so far, and apply()
    // puts those on the bars before it throws.
    ASSERT_TRUE(marks.ran);
    EXPECT_FALSE(marks.failure.isEmpty());
    EXPECT_THROW(pin.apply(marks), std::runtime_error);
    EXPECT_NE(at(16)->pinBar().top, I) << "the records before the bad one keep their marks";
}

// The scripts read prices alone: they run over the chart's columns and no input rows are made.
TEST_F(Patterns, TheScriptsRunOverTheBarColumnsAndMakeNoRows)
{
    PinBarAlgorithm pin(&controller, &h());
    PglAlgorithm pgl(&controller, &h());
    EpiAlgorithm epi(&controller, &h());
    for (PatternAlgorithm* a : std::initializer_list<PatternAlgorithm*>{&pin, &pgl, &epi}) {
        const PatternAlgorithm::RunInput in = a->runInput();
        const PatternAlgorithm::Marks marks = PatternAlgorithm::run(in);
        ASSERT_TRUE(marks.ran);
        EXPECT_FALSE(marks.marks.empty());
        // Asked after the run, so rows made while it ran would show.
        EXPECT_FALSE(in.bars->hasRows());
    }
}

TEST_F(Patterns, OneCandleRunsOverNoBars)
{
    // The list is newest first, so the bar that stays is the newest one, which is kept out of the
    // input: the script runs over zero bars.
    h().candles.resize(1);
    EpiAlgorithm epi(&controller, &h());
    epi.calculate();
    EXPECT_TRUE(marksOf(h().candles, &CandleRecords::epi).isEmpty());
}

// Every mark of the three scripts, oldest first; a bar whose record holds no mark is listed
// too, as a long history must carry records only where there is a mark.
QStringList allMarks(const CandleList& newestFirst)
{
    QStringList out;
    const CandleList oldest = algotest::oldestFirst(newestFirst);
    for (size_t j = 0; j < oldest.size(); ++j) {
        const auto one = [&](const char* name, const std::shared_ptr<const TwoValueMarkMo>& r) {
            if (!r)
                return;
            const QString at = QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(j);
            if (r->top == I && r->bottom == I)
                out << at + QStringLiteral(" empty record");
            if (r->top != I)
                out << at + QStringLiteral(" top %1").arg(r->top);
            if (r->bottom != I)
                out << at + QStringLiteral(" bottom %1").arg(r->bottom);
        };
        one("pinBar", oldest[j]->sharedRecord(&CandleRecords::pinBar));
        one("pgl", oldest[j]->sharedRecord(&CandleRecords::pgl));
        one("epi", oldest[j]->sharedRecord(&CandleRecords::epi));
    }
    return out;
}

// Leaves the bars to the caller, who either starts a pass with setData or assigns them to the
// holder without one.
void patternChart(KLineChartController& c)
{
    c.dataHolder().period = 14;
    c.dataHolder().fullCode = QStringLiteral("XAUUSD.GOODS");
    algotest::selectMain(c, {&MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl, &MainIndicatorEnum::epi});
}

// The marks a chart that never saw these bars puts on fresh copies of them in one full run.
QStringList freshMarks(const CandleList& newestFirst)
{
    KLineChartController fresh;
    patternChart(fresh);
    CandleList copy;
    // Copying the pointers would bring the old marks along; candle() makes new bars from time,
    // prices and volume alone.
    for (const CandlePtr& c : newestFirst)
        copy.push_back(algotest::candle(c->time, {c->open, c->high, c->low, c->close, c->volume}));
    fresh.setData(copy);
    return allMarks(fresh.dataHolder().candles);
}

// Marks follow the bars through what a chart lives through: each step's marks equal a fresh
// chart's full run over the same bars, with no stale or empty record left behind.
TEST(PatternMarks, FollowTheBarsThroughTicksHistoryAndReshapedBars)
{
    constexpr int kLead = 6;
    const CandleList all = algotest::chart(patternBars(kLead)); // newest first
    // The six oldest of the 35 bars are held back. Once they come in as history, positions move up
    // by six: the pin bar goes from 16 to 22.
    const CandleList older(all.end() - kLead, all.end());
    KLineChartController controller;
    patternChart(controller);
    DataHolder& h = controller.dataHolder();
    const auto shown = [&] { return allMarks(h.candles); };

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps build on each other and must run in this order.
    const Step steps[] = {
        {"data in", [&] { controller.setData(CandleList(all.begin(), all.end() - kLead)); }},
        {"a new bar",
         [&] {
             // A reference into the list that is about to change; its time is read before that,
             // while the argument is built.
             const CandlePtr& newest = h.candles.front();
             // The bar that was newest until now is read by the scripts from here on, so it may
             // gain a mark.
             controller.addOrUpdate(algotest::candle(newest->time + 900, {102.9, 103.2, 102.7, 103.0}));
         }},
        {"the newest bar ticks",
         [&] {
             const CandlePtr& newest = h.candles.front();
             // Same time, new prices: only the newest bar is replaced, and the bars the scripts
             // read stay as they were.
             controller.addOrUpdate(algotest::candle(newest->time, {102.9, 103.4, 102.7, 103.3}));
         }},
        {"older history comes in",
         [&] {
             h.changeLoadMoreStatus(LoadStatusEnum::loading);
             controller.addData(older);
         }},
        {"the same bars again", [&] { controller.setData(CandleList(h.candles)); }},
        {"the pin bar reshaped in place",
         [&] {
             // From the newest end this is index 35 - 1 - 22 = 12.
             CandleMo& pin = *all[all.size() - 1 - (kLead + 16)];
             // The chart shares this object, so pointer and time stay the same and only a price
             // tells of the change: the high drops from 104.6 to 101.8 + 0.2 = 102.0, which takes
             // the long shadow away.
             pin.high = pin.close + 0.2;
             controller.setData(CandleList(h.candles));
         }},
        {"the same numbers on new bars",
         [&] {
             // The prices equal those of the last run, but the new bars carry no records, so the
             // marks have to be put on again even though the scripts' results are the same.
             CandleList copy;
             for (const CandlePtr& c : h.candles)
                 copy.push_back(algotest::candle(c->time, {c->open, c->high, c->low, c->close, c->volume}));
             controller.setData(std::move(copy));
         }},
        {"then a new bar on them",
         [&] {
             const CandlePtr& newest = h.candles.front();
             controller.addOrUpdate(algotest::candle(newest->time + 900, {103.0, 103.5, 102.8, 103.1}));
         }},
    };
    for (const Step& step : steps) {
        step.act();
        // The fresh chart has no earlier runs or records to lean on, so a mark that is stale,
        // missing or on the wrong bar after this step shows as a difference.
        EXPECT_EQ(shown().join(QStringLiteral(", ")), freshMarks(h.candles).join(QStringLiteral(", "))) << step.name;
        // The scripts read prices alone: the chart's pass makes no input rows.
        for (const auto& [script, memo] : h.patternMemos) {
            if (memo) {
                EXPECT_FALSE(memo->input.bars->hasRows()) << step.name;
            }
        }
    }
    // The fixture marks bars for each script, so the steps above compare real marks.
    controller.setData(algotest::chart(patternBars(kLead)));
    const QString marks = shown().join(QLatin1Char(' '));
    for (const char* name : {"pinBar@", "pgl@", "epi@"})
        EXPECT_TRUE(marks.contains(QLatin1String(name))) << name << " in " << marks.toStdString();
}

// A long walk with shadows of random length, where each script marks many bars.
CandleList wickWalk(int n)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0.0, 1.5);
    // Exponential wicks are mostly short with a few long ones, which gives bars whose shadow
    // stands out.
    std::exponential_distribution<double> wick(1.0);
    std::normal_distribution<double> gap(0.0, 0.3);
    std::vector<Ohlc> bars;
    double price = 2000;
    for (int i = 0; i < n; ++i) {
        // The gap lets a bar open beyond the previous close, so its body can cover the body before
        // it.
        const double open = price + gap(rng);
        const double close = open + step(rng);
        bars.push_back({open, std::max(open, close) + wick(rng), std::min(open, close) - wick(rng), close, 1000});
        price = close;
    }
    return algotest::chart(bars);
}

// Each script's marks from its own run, alone on this thread, as "name@bar top bottom".
QStringList aloneMarks(const CandleList& newestFirst, qint64 epiN = EpiConfigMo().n)
{
    KLineChartController alone;
    patternChart(alone);
    alone.dataHolder().configHolder->epiConfig->n = epiN;
    // Assigned without a pass, and only run() is called below: the shared bars are read but get no
    // marks, so it does not matter whether a chart has marked them already.
    alone.dataHolder().candles = newestFirst;
    PinBarAlgorithm pin(&alone, &alone.dataHolder());
    PglAlgorithm pgl(&alone, &alone.dataHolder());
    EpiAlgorithm epi(&alone, &alone.dataHolder());
    QStringList out;
    // The order and the line format must match chartMarks(), since the two lists are compared as
    // joined text.
    const std::pair<const char*, PatternAlgorithm*> scripts[] = {{"pinBar", &pin}, {"pgl", &pgl}, {"epi", &epi}};
    for (const auto& [name, a] : scripts)
        for (const PatternAlgorithm::Mark& m : PatternAlgorithm::run(a->runInput()).marks)
            out << QStringLiteral("%1@%2 %3 %4").arg(QLatin1String(name)).arg(m.bar).arg(m.top).arg(m.bottom);
    return out;
}

QStringList chartMarks(const CandleList& newestFirst)
{
    QStringList out;
    const CandleList oldest = algotest::oldestFirst(newestFirst);
    const auto one = [&](const char* name, auto slot) {
        // Stops before the newest bar, which the scripts do not read. An unset side is printed as
        // the value of I, as in aloneMarks().
        for (size_t j = 0; j + 1 < oldest.size(); ++j)
            if (const auto r = oldest[j]->sharedRecord(slot))
                out << QStringLiteral("%1@%2 %3 %4").arg(QLatin1String(name)).arg(j).arg(r->top).arg(r->bottom);
    };
    one("pinBar", &CandleRecords::pinBar);
    one("pgl", &CandleRecords::pgl);
    one("epi", &CandleRecords::epi);
    return out;
}

// A full pass starts the scripts' runs side by side on the pool: each script's step puts on
// its own bars the marks that script makes alone, on data in and when the settings change.
TEST(PatternMarks, ScriptsRunSideBySideEachMarkTheirOwnSlot)
{
    const CandleList bars = wickWalk(3000);
    KLineChartController controller;
    patternChart(controller);
    controller.setData(bars);
    const QStringList want = aloneMarks(bars);
    // A script that marked nothing would have nothing to compare, so each must appear first.
    for (const char* name : {"pinBar@", "pgl@", "epi@"})
        ASSERT_TRUE(want.join(QLatin1Char(' ')).contains(QLatin1String(name))) << name;
    EXPECT_EQ(chartMarks(controller.dataHolder().candles).join(QLatin1Char('\n')).toStdString(),
              want.join(QLatin1Char('\n')).toStdString());
    EXPECT_FALSE(controller.dataHolder().patternRows) << "the pass's runs end with it";

    // New settings make a new run for that script alone; the others keep their memos.
    controller.dataHolder().configHolder->epiConfig->n = 7;
    controller.setData(CandleList(bars));
    EXPECT_EQ(chartMarks(controller.dataHolder().candles).join(QLatin1Char('\n')).toStdString(),
              aloneMarks(bars, 7).join(QLatin1Char('\n')).toStdString());
}

// The engine's runs share nothing but their read-only columns: many at once on the pool give
// what each gives alone.
TEST(PatternMarks, RunsAtOnceOverSharedColumnsGiveTheirMarksAlone)
{
    const CandleList bars = wickWalk(4000);
    KLineChartController controller;
    patternChart(controller);
    // Set without a pass, so the inputs below are built straight from the bars and no earlier run
    // has touched them.
    controller.dataHolder().candles = bars;
    PinBarAlgorithm pin(&controller, &controller.dataHolder());
    PglAlgorithm pgl(&controller, &controller.dataHolder());
    EpiAlgorithm epi(&controller, &controller.dataHolder());
    std::vector<PatternAlgorithm::RunInput> inputs = {pin.runInput(), pgl.runInput(), epi.runInput()};
    std::vector<std::vector<PatternAlgorithm::Mark>> alone;
    // The reference marks are made one after the other on this thread, before any pool run starts.
    for (const auto& in : inputs)
        alone.push_back(PatternAlgorithm::run(in).marks);
    std::vector<QFuture<PatternAlgorithm::Marks>> runs;
    // Eight rounds of three give 24 runs. Each task copies its RunInput, but the columns behind
    // the bars pointer are shared between the copies, which is the case under test.
    for (int round = 0; round < 8; ++round)
        for (const auto& in : inputs)
            runs.push_back(QtConcurrent::run([in] { return PatternAlgorithm::run(in); }));
    for (size_t i = 0; i < runs.size(); ++i) {
        // result() blocks until that run has finished. The runs were queued in rounds of three, so
        // run 7 belongs to input 7 % 3 = 1, the pgl one.
        const PatternAlgorithm::Marks got = runs[i].result();
        EXPECT_TRUE(got.ran);
        EXPECT_EQ(got.marks, alone[i % inputs.size()]) << "run " << i;
    }
}

} // namespace
