#include "candlegraph/algorithm/patternalgorithm.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/logutil.h"

#include "formulakit/formulacompiler.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>
#include <mutex>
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

// The reach depends on the script and its arguments alone, and a chart's scripts and their
// settings are few: each is worked out once per process, not once per chart.
std::optional<formulakit::ScriptReach> reachOf(const QString& script, const ordered_json& arguments)
{
    static std::mutex lock;
    static std::map<std::pair<QString, std::string>, std::optional<formulakit::ScriptReach>> known;
    std::pair<QString, std::string> key{script, arguments.dump()};
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
    }
    auto reach = formulakit::scriptReach(script, arguments);
    const std::lock_guard<std::mutex> hold(lock);
    if (known.size() >= 64) // settings edited many times over: start again rather than grow
        known.clear();
    known.emplace(std::move(key), reach);
    return reach;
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

bool PatternAlgorithm::RunInput::operator==(const RunInput& o) const
{
    const bool sameBars = bars == o.bars || (bars && o.bars && *bars == *o.bars);
    return sameBars && script == o.script && periodUnit == o.periodUnit && periodValue == o.periodValue
           && symbol == o.symbol && arguments == o.arguments && reading == o.reading;
}

PatternAlgorithm::Marks PatternAlgorithm::run(const RunInput& in)
{
    Marks marks;
    const size_t n = in.bars->size();
    // Each present item of a record, in record order; folded per bar below, so that a later
    // record replaces what an earlier one put on the same side.
    struct Item {
        size_t bar;
        double value;
        bool top;
        bool clearsOther; // an icon replaces the whole mark
    };
    std::vector<Item> items;
    formulakit::FormulaOption option = formulakit::FormulaOption::fromBarInput(in.bars, in.periodUnit, in.periodValue,
                                                                               in.symbol, in.arguments);
    formulakit::FormulaCompiler::executeRecords(
        in.script, option, [](const QString&, formulakit::FormulaOption&, const ordered_json&) {},
        [](const QString&) {},
        [&](const formulakit::List& records, formulakit::FormulaOption&) {
            marks.ran = true;
            marks.bars = n;
            items.clear();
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
                        forEachItem(need(draw, "DrawData"), n,
                                    [&](size_t j, double v) { items.push_back({j, v, above, true}); });
                        break;
                    }
                    case Reading::LinesHighLow:
                        forEachItem(need(need(draw, "DrawData"), "Data"), n,
                                    [&](size_t j, double v) { items.push_back({j, v, q == 0, false}); });
                        break;
                    case Reading::IconsLowHigh:
                        readIconSymbol(draw);
                        forEachItem(need(draw, "DrawData"), n,
                                    [&](size_t j, double v) { items.push_back({j, v, q != 0, false}); });
                        break;
                    }
                }
            } catch (const std::exception& e) {
                marks.failure = QString::fromUtf8(e.what());
            }
        });
    // Items come bar-ordered within a record: a stable sort by bar keeps the record order.
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.bar < y.bar; });
    for (size_t i = 0; i < items.size();) {
        Mark m;
        m.bar = items[i].bar;
        for (; i < items.size() && items[i].bar == m.bar; ++i) {
            const Item& it = items[i];
            if (it.clearsOther)
                m.top = m.bottom = CandleMo::invalid;
            (it.top ? m.top : m.bottom) = it.value;
        }
        if (m.top != CandleMo::invalid || m.bottom != CandleMo::invalid)
            marks.marks.push_back(m);
    }
    return marks;
}

PatternRows& PatternRows::operator=(PatternRows&& o) noexcept
{
    if (this != &o) {
        waitForRuns();
        count = o.count;
        newest = o.newest;
        oldest = o.oldest;
        bars = std::move(o.bars);
        marked = std::move(o.marked);
        started = std::move(o.started);
    }
    return *this;
}

PatternRows::~PatternRows() { waitForRuns(); }

void PatternRows::waitForRuns()
{
    // A run no step took is only waited for: its marks and its failure go unused.
    for (Started& s : started) {
        try {
            s.marks.waitForFinished();
        } catch (...) {
        }
    }
    started.clear();
}

std::optional<PatternAlgorithm::Marks> PatternRows::take(const PatternAlgorithm::RunInput& input)
{
    const auto it = std::find_if(started.begin(), started.end(), [&](const Started& s) { return s.input == input; });
    if (it == started.end())
        return std::nullopt;
    QFuture<PatternAlgorithm::Marks> marks = std::move(it->marks);
    started.erase(it);
    try {
        // Not started yet: the pool hands the run to this thread instead of waiting.
        marks.waitForFinished();
        return marks.takeResult();
    } catch (const QUnhandledException& e) {
        // The run's own failure, as an inline run would have thrown it.
        if (e.exception())
            std::rethrow_exception(e.exception());
        throw;
    }
}

bool PatternRows::isOf(const CandleList& shown) const
{
    const size_t m = shown.empty() ? 0 : shown.size() - 1;
    return m == count && (m == 0 || (shown[1].get() == newest && shown.back().get() == oldest));
}

namespace {

// One walk over the shown bars (newest first; the forming one takes no part): the completed
// bars' columns, oldest first, and which of them carry a mark in each slot. A bar without
// records costs one test.
PatternRows takeRows(const CandleList& shown)
{
    const size_t m = shown.empty() ? 0 : shown.size() - 1;
    PatternRows rows;
    rows.count = m;
    rows.newest = m ? shown[1].get() : nullptr;
    rows.oldest = m ? shown.back().get() : nullptr;
    auto columns = std::make_shared<BarColumns>();
    columns->reserve(m);
    using Slot = PatternAlgorithm::MarkSlot;
    std::vector<size_t>& pinBar = rows.marked[size_t(Slot::pinBar)];
    std::vector<size_t>& pgl = rows.marked[size_t(Slot::pgl)];
    std::vector<size_t>& epi = rows.marked[size_t(Slot::epi)];
    for (size_t j = 0; j < m; ++j) {
        const CandleMo& c = *shown[m - j];
        columns->open.push_back(c.open);
        columns->high.push_back(c.high);
        columns->low.push_back(c.low);
        columns->close.push_back(c.close);
        columns->volume.push_back(c.volume);
        columns->time.push_back(c.time);
        if (c.hasRecords()) {
            if (c.hasRecord(&CandleRecords::pinBar))
                pinBar.push_back(j);
            if (c.hasRecord(&CandleRecords::pgl))
                pgl.push_back(j);
            if (c.hasRecord(&CandleRecords::epi))
                epi.push_back(j);
        }
    }
    rows.bars = std::move(columns);
    return rows;
}

} // namespace

PatternAlgorithm::RunInput PatternAlgorithm::runInput()
{
    const CandleList& shown = dataHolder->candles;
    // Inside the chart's pattern pass the bars do not change between its scripts: the first
    // one takes them in one walk, the others share what it took.
    const std::shared_ptr<PatternRows>& shared = dataHolder->patternRows;
    if (shared && shared->bars && shared->isOf(shown)) {
        pass = shared;
    } else if (shared) {
        *shared = takeRows(shown);
        pass = shared;
    } else {
        pass = std::make_shared<const PatternRows>(takeRows(shown));
    }
    RunInput in;
    in.script = script();
    in.bars = pass->bars;
    in.periodUnit = dataHolder->precision;
    in.periodValue = barMinutes(dataHolder->period);
    in.symbol = dataHolder->fullCode;
    in.arguments = runArguments();
    in.reading = reading();
    return in;
}

void PatternAlgorithm::startRun()
{
    if (!dataHolder || !dataHolder->patternRows)
        return;
    RunInput in = runInput();
    const auto memo = dataHolder->patternMemos.find(in.script);
    if (memo != dataHolder->patternMemos.end() && memo->second && memo->second->input == in)
        return;
    // The run holds its own copy of the input; the columns are only read while it runs.
    QFuture<Marks> marks = QtConcurrent::run([in] { return run(in); });
    dataHolder->patternRows->started.push_back({std::move(in), std::move(marks)});
}

void PatternAlgorithm::apply(const Marks& marks)
{
    if (!marks.ran) {
        // The engine's own message is not logged; the earlier marks stay.
        LogUtil::e(QString::fromUtf8(kFailureLog));
        return;
    }
    const CandleList& shown = dataHolder->candles; // completed bar j is shown[m - j]
    if (!pass || !pass->isOf(shown)) {
        // Marks are placed by their bar's place: on other bars they would land on the wrong ones.
        LogUtil::e(QStringLiteral("pattern marks of bars no longer shown are dropped"), QStringLiteral("PatternAlgorithm"));
        return;
    }
    const size_t m = pass->count;
    const size_t n = std::min(m, marks.bars);
    // Only the bars that carried this script's mark and those that get one can change.
    const std::vector<size_t>& carried = pass->marked[size_t(markSlot())];
    auto was = carried.begin();
    auto now = marks.marks.begin();
    while (was != carried.end() || now != marks.marks.end()) {
        const size_t j = was == carried.end()          ? now->bar
                         : now == marks.marks.end() ? *was
                                                    : std::min(*was, now->bar);
        if (j >= n)
            break;
        if (now != marks.marks.end() && now->bar == j)
            store(*shown[m - j], now->top, now->bottom);
        else
            store(*shown[m - j], CandleMo::invalid, CandleMo::invalid);
        if (was != carried.end() && *was == j)
            ++was;
        if (now != marks.marks.end() && now->bar == j)
            ++now;
    }
    repaint();
    if (!marks.failure.isEmpty())
        throw std::runtime_error(marks.failure.toStdString());
}

void PatternAlgorithm::repaint() const
{
    if (controller && !(dataHolder && dataHolder->patternRows))
        controller->rebuild();
}

void PatternAlgorithm::takeEnds(PatternMemo& memo) const
{
    const CandleList& shown = dataHolder->candles;
    memo.candleCount = shown.empty() ? 0 : shown.size() - 1;
    memo.oldest = memo.candleCount ? shown.back() : nullptr;
    memo.newest = memo.candleCount ? shown[1] : nullptr;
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
    const size_t m = memo.candleCount;
    if (m == 0 || m + 1 != shown.size() || memo.newest != shown[1] || memo.oldest != shown.back())
        return false;
    const BarColumns last = BarColumns::of(CandleList{shown[1]});
    const RunInput& in = memo.input;
    return in.bars->size() == m && last.sameBar(0, *in.bars, m - 1) && in.periodUnit == dataHolder->precision
           && in.periodValue == barMinutes(dataHolder->period) && in.symbol == dataHolder->fullCode
           && in.reading == reading() && in.arguments == runArguments() && in.script == script();
}

void PatternAlgorithm::handle(Done done)
{
    RunInput in = runInput();
    std::shared_ptr<PatternMemo>* slot = dataHolder ? &dataHolder->patternMemos[in.script] : nullptr;
    const PatternMemo* memo = slot ? slot->get() : nullptr;
    if (memo && memo->input == in) {
        // The same numbers give the same marks. Applying them visits only the bars that carry
        // a mark or get one, and keeps every unchanged record: on the very bars the memo was
        // put on it changes nothing.
        apply(memo->marks);
        takeEnds(**slot);
        done();
        return;
    }
    std::optional<Marks> started = dataHolder && dataHolder->patternRows ? dataHolder->patternRows->take(in)
                                                                         : std::nullopt;
    Marks marks = started ? std::move(*started) : run(in);
    // Only a clean run is kept: a failed one runs (and reports) again next time.
    if (slot && marks.ran && marks.failure.isEmpty()) {
        auto reach = memo && memo->input.script == in.script && memo->input.arguments == in.arguments
                         ? memo->reach
                         : reachOf(in.script, in.arguments);
        // The memo takes the marks over: a long history's list is not copied.
        *slot = std::make_shared<PatternMemo>(
            PatternMemo{std::move(in), std::move(marks), 0, nullptr, nullptr, std::move(reach)});
        takeEnds(**slot);
        apply((*slot)->marks);
    } else {
        if (slot)
            slot->reset();
        apply(marks);
    }
    done();
}

bool PatternAlgorithm::appendTail()
{
    const auto it = dataHolder->patternMemos.find(script());
    if (it == dataHolder->patternMemos.end() || !it->second || !it->second->reach)
        return false;
    const CandleList& shown = dataHolder->candles; // newest first; the forming bar takes no part
    const PatternMemo& memo = *it->second;
    const size_t m = memo.candleCount;
    const size_t n = m + 1;
    if (m == 0 || shown.size() != n + 1 || memo.input.bars->size() != m || memo.marks.bars != m
        || shown.back() != memo.oldest || shown[2] != memo.newest)
        return false;
    const RunInput& was = memo.input;
    if (!BarColumns::of(CandleList{shown[2]}).sameBar(0, *was.bars, m - 1) || was.periodUnit != dataHolder->precision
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
    auto slice = std::make_shared<BarColumns>(BarColumns::of(bars));
    // Numbered as the whole run numbers them.
    slice->firstNumber = was.bars->firstNumber + qint64(from);
    tail.bars = std::move(slice);
    tail.periodUnit = was.periodUnit;
    tail.periodValue = was.periodValue;
    tail.symbol = was.symbol;
    tail.arguments = was.arguments;
    tail.reading = was.reading;
    const Marks part = run(tail);
    if (!part.ran || !part.failure.isEmpty() || part.bars != window)
        return false;

    // The memo grows by the bar in place: copying long columns per bar would cost what the
    // window saves. The parts it shares with the chart's other scripts are copied once, the
    // first time; from then on each new bar goes on in place.
    if (it->second.use_count() != 1)
        it->second = std::make_shared<PatternMemo>(memo);
    PatternMemo& grown = *it->second;
    if (grown.input.bars.use_count() != 1) {
        // A copy with room for the new bar: growing it must not copy the long columns once more.
        const BarColumns& shared = *grown.input.bars;
        auto mine = std::make_shared<BarColumns>();
        mine->reserve(shared.size() + 1);
        mine->open.assign(shared.open.begin(), shared.open.end());
        mine->high.assign(shared.high.begin(), shared.high.end());
        mine->low.assign(shared.low.begin(), shared.low.end());
        mine->close.assign(shared.close.begin(), shared.close.end());
        mine->volume.assign(shared.volume.begin(), shared.volume.end());
        mine->time.assign(shared.time.begin(), shared.time.end());
        mine->firstNumber = shared.firstNumber;
        grown.input.bars = std::move(mine);
    }
    grown.input.bars->append(added.open[0], added.high[0], added.low[0], added.close[0], added.volume[0],
                             added.time[0]);
    grown.candleCount = n;
    grown.newest = shown[1];
    // The new bar reaches the marks of the last `ahead` bars before it and its own.
    const size_t first = n - 1 - ahead;
    std::vector<Mark>& marks = grown.marks.marks;
    marks.erase(std::lower_bound(marks.begin(), marks.end(), first,
                                 [](const Mark& k, size_t bar) { return k.bar < bar; }),
                marks.end());
    for (const Mark& k : part.marks)
        if (k.bar + from >= first)
            marks.push_back({k.bar + from, k.top, k.bottom});
    grown.marks.bars = n;
    // Completed bar j is shown[n - j].
    auto next = std::lower_bound(marks.begin(), marks.end(), first, [](const Mark& k, size_t bar) { return k.bar < bar; });
    for (size_t j = first; j < n; ++j) {
        if (next != marks.end() && next->bar == j) {
            store(*shown[n - j], next->top, next->bottom);
            ++next;
        } else {
            store(*shown[n - j], CandleMo::invalid, CandleMo::invalid);
        }
    }
    repaint();
    return true;
}

} // namespace candlegraph
