#include "candlegraph/algorithm/patternalgorithm.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/logutil.h"

#include "formulakit/formulacompiler.h"

#include <stdexcept>

namespace candlegraph {
namespace {

using formulakit::Value;

[[noreturn]] void shape(const char* what) { throw std::runtime_error(std::string("pattern output: ") + what); }

const Value& need(const Value& map, const char* key)
{
    if (!map.isMap())
        shape("a record part is not a map");
    const Value* v = map.fields().find(QString::fromLatin1(key));
    if (!v)
        shape(key);
    return *v;
}

// Calls fn(j, value) for every present item of a per-bar list.
template <class Fn>
void forEachItem(const Value& list, size_t bars, Fn fn)
{
    if (!list.isList())
        shape("drawing data is not a list");
    if (size_t(list.length()) > bars)
        shape("more items than bars");
    if (const formulakit::Series* s = list.series()) {
        for (size_t j = 0; j < s->size(); ++j)
            if (s->present(j))
                fn(j, s->number(j));
        return;
    }
    const formulakit::List& items = list.items();
    for (size_t j = 0; j < items.size(); ++j) {
        const Value& v = items[j];
        if (v.isAbsent())
            continue;
        if (!v.isNumber())
            shape("an item is not a number");
        fn(j, v.toReal());
    }
}

void readIconSymbol(const Value& draw)
{
    if (!need(need(draw, "Icon"), "Symbol").isText())
        shape("the icon has no text symbol");
}

} // namespace

qint64 PatternAlgorithm::barMinutes(int period)
{
    switch (period) {
    case 1: return 1;
    case 2: return 5;
    case 3: return 30;
    case 4: return 60;
    case 5: return 1440;
    case 6: return 10080;
    case 7: return 43200;
    case 8: return 172800;
    case 9: return 525600;
    case 13: return 10;
    case 14: return 15;
    case 16: return 120;
    case 18: return 240;
    case 19: return 360;
    case 20: return 480;
    case 21: return 720;
    default: return 1;
    }
}

ordered_json PatternAlgorithm::arguments(const ordered_json& definition,
                                         std::initializer_list<std::pair<const char*, qint64>> values)
{
    const auto it = definition.find("Args");
    if (it == definition.end() || !it->is_array())
        throw std::runtime_error("pattern definition without arguments");
    ordered_json args = *it;
    for (ordered_json& a : args) {
        if (!a.is_object() || !a.contains("Name") || !a["Name"].is_string())
            continue;
        const std::string name = a["Name"].get<std::string>();
        for (const auto& [key, value] : values)
            if (name == key)
                a["Value"] = value;
    }
    return args;
}

PatternAlgorithm::Marks PatternAlgorithm::run(const RunInput& in)
{
    return run(in, std::make_shared<const std::vector<formulakit::HistoryData>>(formulaBars(in.bars)));
}

PatternAlgorithm::Marks PatternAlgorithm::run(const RunInput& in, formulakit::SharedHistory history)
{
    Marks marks;
    const size_t n = in.bars.size();
    formulakit::FormulaOption option = formulakit::FormulaOption::fromSharedHistory(
        std::move(history), in.periodUnit, in.periodValue, in.symbol, in.arguments);
    formulakit::FormulaCompiler::executeRecords(
        in.script, option, [](const QString&, formulakit::FormulaOption&, const ordered_json&) {},
        [](const QString&) {},
        [&](const formulakit::List& records, formulakit::FormulaOption&) {
            marks.ran = true;
            marks.top.assign(n, CandleMo::invalid);
            marks.bottom.assign(n, CandleMo::invalid);
            try {
                for (size_t q = 0; q < records.size(); ++q) {
                    const Value& record = records[q];
                    const Value& draw = need(record, "Draw");
                    switch (in.reading) {
                    case Reading::Icons: {
                        const Value* flag = record.fields().find(QStringLiteral("IsDrawAbove"));
                        if (flag && !flag->isBool())
                            shape("IsDrawAbove is not a truth value");
                        const bool above = flag && flag->toBool();
                        readIconSymbol(draw);
                        forEachItem(need(draw, "DrawData"), n, [&](size_t j, double v) {
                            marks.top[j] = above ? v : CandleMo::invalid;
                            marks.bottom[j] = above ? CandleMo::invalid : v;
                        });
                        break;
                    }
                    case Reading::LinesHighLow:
                        forEachItem(need(need(draw, "DrawData"), "Data"), n,
                                    [&](size_t j, double v) { (q == 0 ? marks.top : marks.bottom)[j] = v; });
                        break;
                    case Reading::IconsLowHigh:
                        readIconSymbol(draw);
                        forEachItem(need(draw, "DrawData"), n,
                                    [&](size_t j, double v) { (q == 0 ? marks.bottom : marks.top)[j] = v; });
                        break;
                    }
                }
            } catch (const std::exception& e) {
                marks.failure = QString::fromUtf8(e.what());
            }
        });
    return marks;
}

PatternAlgorithm::RunInput PatternAlgorithm::runInput()
{
    takeSnapshot();
    candles.assign(data.begin(), data.empty() ? data.end() : data.end() - 1);
    RunInput in;
    in.script = script();
    in.bars = BarColumns::of(candles);
    in.periodUnit = dataHolder->precision;
    in.periodValue = barMinutes(dataHolder->period);
    in.symbol = dataHolder->fullCode;
    in.arguments = runArguments();
    in.reading = reading();
    return in;
}

PatternHistory PatternAlgorithm::rowsOf(const BarColumns& bars, const PatternMemo* memo)
{
    auto rows = [&] {
        return std::make_shared<std::vector<formulakit::HistoryData>>(
            memo && memo->history ? formulaBars(bars, memo->input.bars, *memo->history) : formulaBars(bars));
    };
    if (!dataHolder)
        return rows();
    std::shared_ptr<PatternRows>& shared = dataHolder->patternRows;
    if (!shared || !(shared->bars == bars))
        shared = std::make_shared<PatternRows>(PatternRows{bars, rows()});
    return shared->rows;
}

void PatternAlgorithm::apply(const Marks& marks)
{
    if (!marks.ran) {
        // The engine's own message is not logged; the earlier marks stay.
        LogUtil::e(QString::fromUtf8(kFailureLog));
        return;
    }
    for (size_t j = 0; j < candles.size() && j < marks.top.size(); ++j)
        store(*candles[j], marks.top[j], marks.bottom[j]);
    if (controller)
        controller->rebuild();
    if (!marks.failure.isEmpty())
        throw std::runtime_error(marks.failure.toStdString());
}

bool PatternAlgorithm::handleTick(bool appended)
{
    if (appended)
        return appendTail();
    const auto it = dataHolder->patternMemos.find(script());
    if (it == dataHolder->patternMemos.end() || !it->second)
        return false;
    const PatternMemo& memo = *it->second;
    const CandleList& shown = dataHolder->candles; // newest first
    const size_t m = memo.candles.size();
    if (m == 0 || m + 1 != shown.size() || memo.candles.back() != shown[1] || memo.candles.front() != shown.back())
        return false;
    const BarColumns last = BarColumns::of(CandleList{shown[1]});
    const RunInput& in = memo.input;
    return in.bars.size() == m && last.sameBar(0, in.bars, m - 1) && in.periodUnit == dataHolder->precision
           && in.periodValue == barMinutes(dataHolder->period) && in.symbol == dataHolder->fullCode
           && in.reading == reading() && in.arguments == runArguments() && in.script == script();
}

void PatternAlgorithm::handle(Done done)
{
    RunInput in = runInput();
    std::shared_ptr<PatternMemo>* slot = dataHolder ? &dataHolder->patternMemos[in.script] : nullptr;
    const PatternMemo* memo = slot ? slot->get() : nullptr;
    if (memo && memo->input == in) {
        // Marks already stand on these very bars: nothing to do.
        if (memo->candles == candles) {
            done();
            return;
        }
        apply(memo->marks);
        (*slot)->candles = candles;
        done();
        return;
    }
    PatternHistory history = rowsOf(in.bars, memo);
    Marks marks = run(in, history);
    if (slot) {
        // Only a clean run is kept: a failed one runs (and reports) again next time.
        if (marks.ran && marks.failure.isEmpty())
        {
            auto reach = formulakit::scriptReach(in.script, in.arguments);
            *slot = std::make_shared<PatternMemo>(
                PatternMemo{std::move(in), marks, std::move(history), candles, reach});
        }
        else
            slot->reset();
    }
    apply(marks);
    done();
}

bool PatternAlgorithm::appendTail()
{
    const auto it = dataHolder->patternMemos.find(script());
    if (it == dataHolder->patternMemos.end() || !it->second || !it->second->reach)
        return false;
    const CandleList& shown = dataHolder->candles; // newest first; the forming bar takes no part
    const PatternMemo& memo = *it->second;
    const size_t m = memo.candles.size();
    const size_t n = m + 1;
    if (m == 0 || shown.size() != n + 1 || memo.input.bars.size() != m || !memo.history || memo.history->size() != m
        || memo.marks.top.size() != m || memo.marks.bottom.size() != m || shown.back() != memo.candles.front()
        || shown[2] != memo.candles.back())
        return false;
    const RunInput& was = memo.input;
    if (!BarColumns::of(CandleList{shown[2]}).sameBar(0, was.bars, m - 1) || was.periodUnit != dataHolder->precision
        || was.periodValue != barMinutes(dataHolder->period) || was.symbol != dataHolder->fullCode
        || was.reading != reading() || was.script != script() || was.arguments != runArguments())
        return false;
    const size_t back = size_t(memo.reach->back);
    const size_t ahead = size_t(memo.reach->ahead);
    const size_t window = back + ahead + 1;
    if (window > n)
        return false;

    // The bars of the window, oldest first: completed bar j is shown[n - j].
    const size_t from = n - window;
    CandleList bars;
    bars.reserve(window);
    for (size_t j = from; j < n; ++j)
        bars.push_back(shown[n - j]);
    const BarColumns added = BarColumns::of(CandleList{shown[1]});
    RunInput tail;
    tail.script = was.script;
    tail.bars = BarColumns::of(bars);
    tail.periodUnit = was.periodUnit;
    tail.periodValue = was.periodValue;
    tail.symbol = was.symbol;
    tail.arguments = was.arguments;
    tail.reading = was.reading;
    // Numbered as the whole run numbers them.
    const formulakit::HistoryData record(added.close[0], added.high[0], added.low[0], added.open[0], added.volume[0],
                                         added.time[0], qint64(n));
    auto history = std::make_shared<std::vector<formulakit::HistoryData>>(memo.history->begin() + qint64(from),
                                                                          memo.history->end());
    history->push_back(record);
    const Marks part = run(tail, std::move(history));
    if (!part.ran || !part.failure.isEmpty() || part.top.size() != window)
        return false;

    // The memo grows by the bar in place: copying a long history per bar would cost what the
    // window saves. The new bar reaches the marks of the last `ahead` bars before it and its own.
    if (it->second.use_count() != 1)
        it->second = std::make_shared<PatternMemo>(memo);
    PatternMemo& grown = *it->second;
    BarColumns& columns = grown.input.bars;
    columns.open.push_back(added.open[0]);
    columns.high.push_back(added.high[0]);
    columns.low.push_back(added.low[0]);
    columns.close.push_back(added.close[0]);
    columns.volume.push_back(added.volume[0]);
    columns.time.push_back(added.time[0]);
    // The rows are shared with the chart's other scripts until one copy is this memo's alone;
    // from then on each new bar goes on in place.
    if (grown.history.use_count() == 1) {
        grown.history->push_back(record);
    } else {
        auto own = std::make_shared<std::vector<formulakit::HistoryData>>();
        own->reserve(grown.history->size() + 1);
        own->assign(grown.history->begin(), grown.history->end());
        own->push_back(record);
        grown.history = std::move(own);
    }
    grown.candles.push_back(shown[1]);
    Marks& marks = grown.marks;
    marks.top.resize(n, CandleMo::invalid);
    marks.bottom.resize(n, CandleMo::invalid);
    for (size_t j = n - 1 - ahead; j < n; ++j) {
        marks.top[j] = part.top[j - from];
        marks.bottom[j] = part.bottom[j - from];
        store(*grown.candles[j], marks.top[j], marks.bottom[j]);
    }
    if (controller)
        controller->rebuild();
    return true;
}

} // namespace candlegraph
