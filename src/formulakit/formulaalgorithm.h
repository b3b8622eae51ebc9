/*
 * Computes the functions of a formula run over whole bar series: a routine takes Values, and the
 * averages write into a new Series whose unwritten bars stay empty. Window means slide a sum where
 * it can give the result and add the window up afresh where it cannot. Recursive averages seed one
 * bar and carry the value forward, so their bars must be taken in order. EMA and EMA2 share
 * emaFamily, which splits long columns of reals into parallel lanes and keeps a lane's block only
 * if it joins the scalar chain bit for bit. Those lanes take settings from, and add counts to, the
 * process-wide emaLaneHooks.
 */
#pragma once

#include "customerror.h"
#include "functionregistry.h"

#include <atomic>
#include <vector>

namespace formulakit {

// Only pointers to it appear in this header, so a forward declaration is enough and includers are
// spared its definition.
class FormulaSymbolData;

// The function library of one run: the operator routines and every named function of the
// dispatch table (FunctionRegistry). Routines take and give formula values; a list they
// receive is never changed, a result is a new series or, where the function says so, one
// of the arguments itself. A wrong kind or an empty item where a number is needed fails
// the call (FormulaFailure); the executor reports it as "函数错误!" at the call.
class FormulaAlgorithm {
public:
    FormulaAlgorithm(const FormulaSymbolData* symbolData, ErrorHandler* errorHandler);

    [[nodiscard]] qsizetype barCount() const;
    [[nodiscard]] const FormulaSymbolData* symbolData() const { return m_symbolData; }

    [[nodiscard]] Value CallFunction(const QString& name, const List& args, const Value& node);

    // ---- operators -------------------------------------------------------------------
    [[nodiscard]] Value Add(const Value& a, const Value& b) const;
    [[nodiscard]] Value Subtract(const Value& a, const Value& b) const;
    [[nodiscard]] Value multiply(const Value& a, const Value& b) const;
    [[nodiscard]] Value divide(const Value& a, const Value& b) const;
    [[nodiscard]] Value GT(const Value& a, const Value& b) const;
    [[nodiscard]] Value GTE(const Value& a, const Value& b) const;
    [[nodiscard]] Value LT(const Value& a, const Value& b) const;
    [[nodiscard]] Value LTE(const Value& a, const Value& b) const;
    [[nodiscard]] Value EQ(const Value& a, const Value& b) const;
    [[nodiscard]] Value NEQ(const Value& a, const Value& b) const;
    [[nodiscard]] Value And(const Value& a, const Value& b) const;
    [[nodiscard]] Value Or(const Value& a, const Value& b) const;
    // The same operators on operands the caller gives up: a series operand that nothing
    // else holds is written over with the result instead of a new series being made.
    enum class Operator : quint8 { Add, Subtract, Multiply, Divide, GT, GTE, LT, LTE, EQ, NEQ, And, Or };
    // By value, so a caller must std::move an operand in to give it up; an lvalue passed plainly
    // is copied and the caller keeps its own.
    [[nodiscard]] Value operate(Operator op, Value a, Value b) const;
    [[nodiscard]] Value NOT(const Value& x) const;
    [[nodiscard]] static bool IFC(const Value& c);

    // ---- value routines --------------------------------------------------------------
    [[nodiscard]] static bool isNum(const Value& v) { return v.isNumber(); }
    [[nodiscard]] static bool isNaN(const Value& v) { return v.isNaN(); }
    [[nodiscard]] static bool isNumNot_0(const Value& v);
    [[nodiscard]] static qint64 parseInt(const Value& v) { return truncToInt(v); }
    // First index of a list holding a number / holding anything; the length when none.
    [[nodiscard]] static qsizetype getFirstValidIndex(const Value& list);
    [[nodiscard]] static qsizetype _getFirstValidIndex(const Value& list);
    // Argument i of a call, or a failure when it was not given.
    [[nodiscard]] static const Value& arg(const List& args, qsizetype i);

    // ---- forward window searches over a list of doubles ------------------------------
    [[nodiscard]] static double getHighst(qint64 count, qint64 start, const std::vector<double>& values);
    [[nodiscard]] static double getLowest(qint64 count, qint64 start, const std::vector<double>& values);
    [[nodiscard]] static qint64 getHighstIndex(qint64 count, qint64 start, const std::vector<double>& values);
    [[nodiscard]] static qint64 getLowestIndex(qint64 count, qint64 start, const std::vector<double>& values);

    // ---- moving averages over windows ------------------------------------------------
    [[nodiscard]] Value MA(const Value& x, const Value& n) const;
    // Weights run from 1 on the oldest bar to p on the newest, divided by p(p+1)/2: items 1, 2, 4
    // with period 3 give (1 + 4 + 12) / 6 = 2.83. With a single period, empty items after the
    // first number repeat the value before them, but a period of one bar fails on them. A per-bar
    // period must be whole and reach no further back than bar 0, and its window may hold no empty
    // item; zero or less leaves that bar empty.
    [[nodiscard]] Value WMA(const Value& x, const Value& n) const;
    // The window is centred, so it reads later bars and the newest results change as bars are
    // added. For n = 5, s is trunc(1.5) = 1 and bar b averages b-2 to b+2. At the ends the window
    // is clipped, and the divisor is the count of items present, not n. A NaN n fails; zero or
    // less leaves all bars empty.
    [[nodiscard]] Value XMA(const Value& x, const Value& n) const;
    // Fits a least-squares line to the last c items at positions 1 to c and reads it at c+1. Items
    // 1, 2, 4 have mean 2.33 and slope 1.5, so the result is 2.33 + 1.5 · (4 - 2) = 5.33. Empty
    // items after the first number count as 0, and a window as long as the series or longer gives
    // no values.
    [[nodiscard]] Value TSMA(const Value& x, const Value& n) const;
    // Divides the window length by the sum of reciprocals: 1, 2, 4 give 3 / 1.75 = 1.71. Zeros and
    // empty items are counted apart and kept out of the sliding sum, because one infinite
    // reciprocal would spoil it for good; bars stay empty until the last such item has left the
    // window.
    [[nodiscard]] Value HARMEAN(const Value& x, const Value& n) const;
    // Runs MA twice with half-length windows that together span n bars: 5 becomes 3 and 3, 4
    // becomes 2 and 3. The second pass begins at the first value of the first, since MA skips
    // leading empty items.
    [[nodiscard]] Value TRMA(const Value& x, const Value& n) const;
    // The running mean of n values (empty items and bars before 0 as 0), from the first
    // full window on.
    [[nodiscard]] static Value CalculateAverage(const Value& s, qint64 n);

    // ---- references, extremes of arguments, sums and products ------------------------
    [[nodiscard]] Value REF(const Value& x, const Value& n) const;
    [[nodiscard]] Value REFV(const Value& x, const Value& n) const;
    [[nodiscard]] Value REFX(const Value& x, const Value& n) const;
    [[nodiscard]] Value REFXV(const Value& x, const Value& n) const;
    [[nodiscard]] Value ABS(const Value& x) const;
    [[nodiscard]] Value MAX(const List& args) const;
    [[nodiscard]] Value MIN(const List& args) const;
    [[nodiscard]] Value SUM(const Value& x, const Value& n) const;
    [[nodiscard]] Value SUMBARS(const Value& x, const Value& a) const;
    [[nodiscard]] Value MULAR(const Value& x, const Value& n) const;

    // ---- statistics and regression ---------------------------------------------------
    [[nodiscard]] Value STD(const Value& x, const Value& n) const;
    [[nodiscard]] Value STDDEV(const Value& x, const Value& n) const;
    [[nodiscard]] Value STDP(const Value& x, const Value& n) const;
    [[nodiscard]] Value VAR(const Value& x, const Value& n) const;
    [[nodiscard]] Value VARP(const Value& x, const Value& n) const;
    [[nodiscard]] Value AVEDEV(const Value& x, const Value& n) const;
    [[nodiscard]] Value DEVSQ(const Value& x, const Value& n) const;
    [[nodiscard]] Value SLOPE(const Value& x, const Value& n) const;
    [[nodiscard]] Value FORCAST(const Value& x, const Value& n) const;
    [[nodiscard]] Value RELATE(const Value& x, const Value& y, const Value& n) const;
    [[nodiscard]] Value COVAR(const Value& x, const Value& y, const Value& n) const;
    [[nodiscard]] Value BETA2(const Value& x, const Value& y, const Value& n) const;

    // ---- zigzag, peaks, troughs, parabolic SAR ---------------------------------------
    [[nodiscard]] Value ZIG(const Value& k, const Value& n) const;
    [[nodiscard]] static std::vector<double> ZIG_Calculate(const std::vector<double>& values, double rate);
    [[nodiscard]] Value PEAK(const Value& x, const Value& n, const Value& m) const;
    [[nodiscard]] Value PEAKBARS(const Value& x, const Value& n, const Value& m) const;
    [[nodiscard]] Value TROUGH(const Value& x, const Value& n, const Value& m) const;
    [[nodiscard]] Value TROUGHBARS(const Value& x, const Value& n, const Value& m) const;
    [[nodiscard]] Value ZigZagWithHighLow2(qint64 depth, qint64 deviation, qint64 backstep) const;
    [[nodiscard]] static Value ZigZagWithHighLow(qint64 depth, qint64 deviation, qint64 backstep,
                                                 const std::vector<double>& highs, const std::vector<double>& lows);
    [[nodiscard]] Value SAR(const Value& n, const Value& s, const Value& m) const;
    [[nodiscard]] Value SARTURN(const Value& n, const Value& s, const Value& m) const;

    // ---- window extremes and their positions -----------------------------------------
    [[nodiscard]] Value HHV(const Value& x, const Value& n) const;
    [[nodiscard]] Value LLV(const Value& x, const Value& n) const;
    [[nodiscard]] Value HV(const Value& x, const Value& n) const;
    [[nodiscard]] Value LV(const Value& x, const Value& n) const;
    [[nodiscard]] Value HHVBARS(const Value& x, const Value& n) const;
    [[nodiscard]] Value LLVBARS(const Value& x, const Value& n) const;
    [[nodiscard]] Value HHBARPOS(const Value& c, const Value& x, const Value& n) const;
    [[nodiscard]] Value LLBARPOS(const Value& c, const Value& x, const Value& n) const;

    // ---- ranks and ordered picks -----------------------------------------------------
    [[nodiscard]] Value HOD(const Value& x, const Value& n) const;
    [[nodiscard]] Value LOD(const Value& x, const Value& n) const;
    [[nodiscard]] Value FINDHIGH(const Value& x, const Value& n, const Value& m, const Value& t) const;
    [[nodiscard]] Value FINDLOW(const Value& x, const Value& n, const Value& m, const Value& t) const;
    [[nodiscard]] Value FINDHIGHBARS(const Value& x, const Value& n, const Value& m, const Value& t) const;
    [[nodiscard]] Value FINDLOWBARS(const Value& x, const Value& n, const Value& m, const Value& t) const;
    [[nodiscard]] Value TOPRANGE(const Value& x) const;
    [[nodiscard]] Value LOWRANGE(const Value& x) const;

    // ---- counting and window tests ---------------------------------------------------
    [[nodiscard]] Value COUNT(const Value& x, const Value& n) const;
    [[nodiscard]] Value EVERY(const Value& x, const Value& n) const;
    [[nodiscard]] Value EXIST(const Value& x, const Value& n) const;
    [[nodiscard]] Value EXISTR(const Value& x, const Value& a, const Value& b) const;
    [[nodiscard]] Value LAST(const Value& x, const Value& a, const Value& b) const;
    [[nodiscard]] Value UPNDAY(const Value& x, const Value& m) const;
    [[nodiscard]] Value DOWNNDAY(const Value& x, const Value& m) const;
    [[nodiscard]] Value NDAY(const Value& x, const Value& y, const Value& n) const;

    // ---- bar distances ---------------------------------------------------------------
    [[nodiscard]] Value BARSLAST(const Value& x) const;
    [[nodiscard]] Value BARSSINCE(const Value& x) const;
    [[nodiscard]] Value BARSSINCEN(const Value& x, const Value& n) const;
    [[nodiscard]] Value BARSCOUNT(const Value& x) const;
    [[nodiscard]] Value BARSLASTCOUNT(const Value& x) const;
    [[nodiscard]] Value BARSNEXT(const Value& x) const;

    // ---- conditions and signals ------------------------------------------------------
    [[nodiscard]] Value CROSS(const Value& a, const Value& b) const;
    [[nodiscard]] Value LONGCROSS(const Value& a, const Value& b, const Value& n) const;
    [[nodiscard]] Value FILTER(const Value& x, const Value& n) const;
    [[nodiscard]] Value TFILTER(const Value& buy, const Value& sell, const Value& n) const;
    [[nodiscard]] Value IF(const Value& c, const Value& a, const Value& b) const;
    [[nodiscard]] Value RANGE(const Value& a, const Value& b, const Value& c) const;
    [[nodiscard]] Value BETWEEN(const Value& a, const Value& b, const Value& c) const;
    [[nodiscard]] Value ISVALID(const Value& x) const;
    [[nodiscard]] Value VALUEWHEN(const Value& c, const Value& x) const;
    [[nodiscard]] Value ALL(const Value& x, const Value& n) const;
    [[nodiscard]] Value ANY(const Value& x, const Value& n) const;
    [[nodiscard]] Value BACKSET(const Value& x, const Value& n) const;

    // ---- mathematics -----------------------------------------------------------------
    enum class Function { Atan, Cos, Sin, Tan, Ln, Log, Exp, Sqrt };
    [[nodiscard]] Value POW(const Value& a, const Value& b) const;
    [[nodiscard]] Value MOD(const Value& a, const Value& b) const;
    [[nodiscard]] static Value MOD1(const Value& a, const Value& b);
    [[nodiscard]] Value CEILING(const Value& x) const;
    [[nodiscard]] Value FLOOR(const Value& x) const;
    [[nodiscard]] Value ROUND(const Value& x) const;
    [[nodiscard]] Value ROUND2(const Value& x, const Value& n) const;
    [[nodiscard]] Value INTPART(const Value& x) const;
    [[nodiscard]] Value FRACPART(const Value& x) const;
    [[nodiscard]] Value SIGN(const Value& x) const;
    [[nodiscard]] Value CONST(const Value& x) const;
    [[nodiscard]] Value REVERSE(const Value& x) const;
    [[nodiscard]] Value Trigonometric(const Value& x, Function f) const;
    [[nodiscard]] Value ASIN(const Value& x) const;
    [[nodiscard]] Value ACOS(const Value& x) const;
    [[nodiscard]] Value RAND(const Value& n) const;

    // ---- texts -----------------------------------------------------------------------
    // A number as text with n decimals; NaN gives the number itself.
    [[nodiscard]] static Value ToFixed(const Value& x, const Value& n);
    [[nodiscard]] Value STRCAT(const Value& a, const Value& b) const;
    [[nodiscard]] Value CON2STR(const Value& x, const Value& n) const;
    [[nodiscard]] Value VAR2STR(const Value& x, const Value& n) const;
    [[nodiscard]] Value VARCAT(const Value& a, const Value& b) const;
    [[nodiscard]] Value STRSPACE(const Value& x) const;
    [[nodiscard]] Value FINDSTR(const Value& a, const Value& b) const;
    [[nodiscard]] Value STRCMP(const Value& a, const Value& b) const;
    [[nodiscard]] Value STRLEN(const Value& x) const;

    // ---- dates, times, limit prices --------------------------------------------------
    [[nodiscard]] Value DATETODAY(const Value& d) const;
    [[nodiscard]] Value DAYTODATE(const Value& n) const;
    [[nodiscard]] Value TIMETOSEC(const Value& t) const;
    [[nodiscard]] Value SECTOTIME(const Value& s) const;
    [[nodiscard]] Value TIMETOT0(const Value& t) const;
    [[nodiscard]] Value T0TOTIME(const Value& s) const;
    [[nodiscard]] Value ZTPRICE(const Value& x, const Value& r) const;
    [[nodiscard]] Value DTPRICE(const Value& x, const Value& r) const;
    [[nodiscard]] Value TESTSKIP(const Value& x) const;
    [[nodiscard]] Value ALIGNRIGHT(const Value& x) const;

    // ---- recursive smoothing ---------------------------------------------------------
    [[nodiscard]] Value EMA(const Value& x, const Value& n) const;
    // With a single period the step is (2·X + (n - m)·Y′) / (n + m), so m = 1 gives the weights of
    // EMA.
    [[nodiscard]] Value EMA2(const Value& x, const Value& n, const Value& m) const;
    // Each step is (m·X + (n - m)·Y′) / n; with n = 3 and m = 1, a previous 6 and an item 9 give
    // (9 + 12) / 3 = 7. A single n is used untruncated, and an empty item after the seed fails.
    // With a per-bar period each bar restarts the recursion over its own window, cut to the bars
    // that exist, and the result is as long as the period series.
    [[nodiscard]] Value SMA(const Value& x, const Value& n, const Value& m) const;
    // Below 1 the weight w blends w·X + (1 - w)·Y′: weight 0.25, item 12 and previous 8 give 3 + 6
    // = 9. A weight of 1 or more, or NaN, takes the item itself. A bar lacking its item or weight
    // stays empty, and so do those after it until such a weight starts the chain again. Series of
    // unequal length give no values.
    [[nodiscard]] Value DMA(const Value& x, const Value& a) const;
    // Steps by (2·X + (n - 1)·Y′) / (n + 1), and an empty item repeats the value before it. The
    // negative check must come before the seed search, where the period is converted to an
    // unsigned index.
    [[nodiscard]] Value EXPMA(const Value& x, const Value& n) const;
    // Seeds with the sum of the first window over n, placed on that window's last bar, then steps
    // as EXPMA does: items 2, 4, 6 with n = 3 seed 4, and a following 8 gives (16 + 8) / 4 = 6.
    // Inside the seed window an empty or NaN item is replaced by the item before it; after the
    // window a NaN is not skipped and carries into all later values.
    [[nodiscard]] Value EXPMEMA(const Value& x, const Value& n) const;
    // Seeds with a plain mean in which empty items repeat the last number, then steps by (X + (n -
    // 1)·Y′) / n: n = 4, previous 10 and item 14 give 44 / 4 = 11. When n is below 1, or no more
    // than n bars remain from the first number on, the result has only as many items as precede
    // that number, so callers cannot count on the length of x.
    [[nodiscard]] Value MEMA(const Value& x, const Value& n) const;
    // Steps by a·Y′ + b·X from a seed of a·X: with a = 0.5 and b = 0.4, items 10 and 20 give 5,
    // then 2.5 + 8 = 10.5. An empty item leaves its bar empty, and a number after that gap fails
    // for want of a previous value.
    [[nodiscard]] Value TMA(const Value& x, const Value& a, const Value& b) const;
    // Moves the previous value by a fixed share of its distance to the item: factor 0.5, previous
    // 8 and item 10 give 9. A factor series is not read per bar; its last present item serves for
    // the whole run. A missing factor or one above 1 leaves all bars empty, and an integer first
    // value fails.
    [[nodiscard]] Value AMA(const Value& x, const Value& a) const;

private:
    [[nodiscard]] Value extreme(const List& args, bool max, const char* name) const;
    [[nodiscard]] Value extremeSeries(const List& args, bool max, const char* name) const;
    [[nodiscard]] Value windowExtreme(const Value& x, const Value& n, bool high) const;
    [[nodiscard]] Value extremeBars(const Value& x, const Value& n, bool high) const;
    [[nodiscard]] Value barPosition(const Value& c, const Value& x, const Value& n, bool high) const;
    [[nodiscard]] Value rank(const Value& x, const Value& n, bool high) const;
    [[nodiscard]] Value findPick(const Value& x, const Value& n, const Value& m, const Value& t, bool high, bool bars) const;
    [[nodiscard]] Value rangeOf(const Value& x, bool high) const;
    [[nodiscard]] Value peakTrough(const Value& x, const Value& n, const Value& m, bool peak, bool bars) const;
    [[nodiscard]] Value nDay(const Value& x, const Value& m, bool up) const;
    [[nodiscard]] Value limitPrice(const Value& x, const Value& r, bool up) const;
    [[nodiscard]] Value roundTo(const Value& x, int mode) const;
    [[nodiscard]] Value arc(const Value& x, bool sine) const;
    [[nodiscard]] Value dispersion(const Value& x, const Value& n, int kind) const;
    [[nodiscard]] Value regression(const Value& x, const Value& n, bool forecast) const;
    [[nodiscard]] Value pairStatistic(const Value& x, const Value& y, const Value& n, bool relate) const;
    // A null m stands for 1, and name only labels failures. The first item neither empty nor NaN
    // is copied as the seed; then n = 5 gives keep 4 and div 6, so previous 3 and item 9 make (18
    // + 12) / 6 = 5. Columns of reals try the lanes first; others are checked for empty items up
    // front, as the recursion reads numbers without testing for presence. A per-bar period
    // restarts the recursion in each window: period 3 at bar 1 is cut to 2, with weights 2/3 and
    // 1/3.
    [[nodiscard]] Value emaFamily(const Value& x, const Value& n, const Value* m, const char* name) const;

    // Borrowed: the class declares no destructor to free it, so the data must outlive this object.
    const FormulaSymbolData* m_symbolData;
    // Borrowed like the symbol data. The averages check argument kinds through static ErrorHandler
    // calls, not through this pointer.
    ErrorHandler* m_errorHandler;
};

// For tests of EMA's multi-lane road: a warm-up to take in place of the computed one and a lane
// count, 4 or 8, to keep to (0 leaves either to the routine), and the counts of later blocks
// whose lane met the chain and of those redone.
struct EmaLaneHooks {
    // Rounded up to a multiple of 4, the bars one vector round takes. For EMA with n = 20 the
    // computed value is ceil(60 / log2(21/19)) = 416, so eight lanes need 65 · 416 = 27040 bars
    // and four need 33 · 416 = 13728. Too short a warm-up costs time but not accuracy, since
    // blocks that miss the chain are redone.
    std::atomic<size_t> warmup{0};
    // A forced count is not swapped for the other one: if the series is too short for it, the
    // scalar loop runs.
    std::atomic<size_t> lanes{0};
    // Block 0 starts from the true value and is not counted, so one run adds 7 or 3 to kept and
    // redone together.
    std::atomic<size_t> kept{0};
    // Blocks are compared in order, each against the possibly redone end of the one before. The
    // counters use relaxed atomics and order no other memory, so read them once the runs have
    // finished.
    std::atomic<size_t> redone{0};
};
// Returns one function-local static, created on first use and shared by all threads. A setting
// stays in force for later runs until it is stored back to 0.
EmaLaneHooks& emaLaneHooks();

} // namespace formulakit
