#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

#include "corekit/json.h"
#include "formulakit/formulareach.h"

#include <array>
#include <optional>

#include <QFuture>
#include <QString>

namespace candlegraph {

// The bars' columns, made once per set of bars and shared by the chart's scripts (the engine
// reads them in place); a holder changes them only while it is their one holder.
using PatternColumns = std::shared_ptr<BarColumns>;
struct PatternMemo;
struct PatternRows;

// Base of the candle-pattern marks (pin bar, inside bar, engulfing): a built-in formula
// script runs over the completed bars and its drawing output becomes a two-value mark on
// each bar, above the high and below the low. The newest, still forming bar is never
// examined or marked.
class PatternAlgorithm : public AbsAlgorithm {
public:
    static constexpr const char* kFailureLog = "FormulaCompiler 编译失败";

    // The record slot each script writes its marks into.
    enum class MarkSlot : unsigned char { pinBar, pgl, epi };
    static constexpr size_t kMarkSlots = 3;

    // How a script's output records become marks.
    enum class Reading {
        Icons,         // each icon record's "IsDrawAbove" picks top or bottom; a later record replaces the mark
        LinesHighLow,  // line records: the first is the top, the others the bottom
        IconsLowHigh,  // icon records: the first is the bottom, the others the top
    };

    // What one run needs, copied out on the UI thread.
    struct RunInput {
        QString script;
        PatternColumns bars;   // the completed bars, oldest first; never null
        qint64 periodUnit = 0; // the chart's price decimals
        qint64 periodValue = 1;
        QString symbol;
        ordered_json arguments = ordered_json::array();
        Reading reading = Reading::Icons;

        // The bars compare by their numbers.
        [[nodiscard]] bool operator==(const RunInput& o) const;
    };
    // The mark of one bar; a side without one holds CandleMo::invalid.
    struct Mark {
        size_t bar = 0;
        double top = CandleMo::invalid;
        double bottom = CandleMo::invalid;

        [[nodiscard]] bool operator==(const Mark&) const = default;
    };
    // A long history carries few marks: only the bars with one are listed.
    struct Marks {
        bool ran = false;      // false: the script failed and no bar changes
        size_t bars = 0;       // the bars the run covered
        std::vector<Mark> marks; // the bars that carry a mark, oldest first
        QString failure;       // an output record of the wrong shape; the marks before it stay
    };

    // Minutes of one bar by period code; the time share and unknown codes give 1.
    [[nodiscard]] static qint64 barMinutes(int period);
    // A definition's "Args" with each named entry's "Value" set; entries not named stay.
    [[nodiscard]] static ordered_json arguments(const ordered_json& definition,
                                                std::initializer_list<std::pair<const char*, qint64>> values);
    // Runs the script over the input's columns, read in place (never copied); pure, so it
    // may run away from the UI thread.
    [[nodiscard]] static Marks run(const RunInput& input);
    // At the start of the chart's pattern pass: the script's run starts on the thread pool
    // over the pass's shared columns, unless its memo already holds the marks; its step
    // takes them in handle(), so the pass's scripts run side by side with the rest of it.
    void startRun();
    // What a run needs, with the columns of the chart's completed bars; in the chart's
    // pattern pass they are taken once and shared by its scripts.
    [[nodiscard]] RunInput runInput();
    // Puts the marks onto the completed bars that runInput() took (still the chart's shown
    // bars) and clears the bars without one, then asks for a repaint; a failed run logs and
    // changes nothing; a record of the wrong shape throws after the marks before it.
    void apply(const Marks& marks);

protected:
    using AbsAlgorithm::AbsAlgorithm;

    [[nodiscard]] virtual QString script() const = 0;
    [[nodiscard]] virtual ordered_json runArguments() const = 0;
    [[nodiscard]] virtual Reading reading() const = 0;
    [[nodiscard]] virtual MarkSlot markSlot() const = 0;
    // Puts the mark on the bar; both sides invalid clears it.
    virtual void store(CandleMo& candle, double top, double bottom) const = 0;
    // store() for a record slot: a bar without a mark gets no record, an unchanged mark keeps
    // its record, a changed one gets a new record.
    template <class Mo>
    static void putMark(CandleMo& candle, RecordSlot<Mo> slot, double top, double bottom)
    {
        if (top == CandleMo::invalid && bottom == CandleMo::invalid) {
            candle.setRecord<Mo>(slot, nullptr);
            return;
        }
        // A bar without a record reads as both sides invalid, which never matches here.
        if (const Mo& was = candle.record(slot); was.top == top && was.bottom == bottom)
            return;
        auto mark = std::make_shared<Mo>();
        mark->top = top;
        mark->bottom = bottom;
        candle.setRecord(slot, std::move(mark));
    }

    void handle(Done done) override;
    // The run reads the chart's own list once, in runInput().
    [[nodiscard]] bool copiesBars() const override { return false; }
    // One bar appended to the bars of the last run, for a script of bounded reach: the script
    // runs over the tail window that reaches every mark the new bar can change, and only those
    // marks are put on the bars. False when the last run does not describe the bars before it.
    bool appendTail();
    // A same-time update of the newest bar, which no script examines, keeps the last marks;
    // an appended bar runs the tail window where the script allows it.
    bool handleTick(bool appended) override;

    // The completed bars runInput() took, shared with the chart's other scripts in its
    // pattern pass: it knows which bars carried a mark when it took them, so that applying
    // visits only those and the new marks.
    std::shared_ptr<const PatternRows> pass;

private:
    // Asks the chart for a repaint, unless its pattern pass is running: the pass ends in one.
    void repaint() const;
    // The memo's marks stand on the chart's completed bars as they are now.
    void takeEnds(PatternMemo& memo) const;
};

// One script's last clean run on a chart. The script is pure, so the same input gives the
// same marks: a same-time tick of the newest bar (never examined) skips the run, and a new
// bar runs only the window it reaches.
struct PatternMemo {
    // Its columns are shared with the chart's other scripts until a new bar makes them this
    // one's own.
    PatternAlgorithm::RunInput input;
    PatternAlgorithm::Marks marks;
    // The completed bars the marks were put on: how many, and the oldest and the newest of
    // them (held, so that another bar cannot take either's place in memory).
    size_t candleCount = 0;
    CandlePtr oldest;
    CandlePtr newest;
    // The script's reach with these arguments; none when it is not bounded.
    std::optional<formulakit::ScriptReach> reach;
};

// The chart's completed bars as one walk over its shown list takes them: their columns,
// shared by the chart's pattern scripts in its pass. The bars themselves are not copied:
// completed bar j (oldest first) is shown[count - j].
struct PatternRows {
    // The shown list the rows were taken from: its completed bars and its two ends (the
    // list does not change while the pass lives).
    size_t count = 0;
    const CandleMo* newest = nullptr;
    const CandleMo* oldest = nullptr;
    PatternColumns bars;
    // Per record slot, the bars (oldest first, by place) that carried a mark there when the
    // columns were taken; a script writes only its own slot, so this holds for each in turn.
    std::array<std::vector<size_t>, PatternAlgorithm::kMarkSlots> marked;

    // The runs started at the start of the pass (startRun()), each with its input.
    struct Started {
        PatternAlgorithm::RunInput input;
        QFuture<PatternAlgorithm::Marks> marks;
    };
    std::vector<Started> started;

    PatternRows() = default;
    PatternRows(const PatternRows&) = delete;
    PatternRows& operator=(const PatternRows&) = delete;
    PatternRows(PatternRows&&) = default;
    // Runs still going are waited for: none outlives its pass.
    PatternRows& operator=(PatternRows&& o) noexcept;
    ~PatternRows();

    // Whether these columns are of `shown` (newest first, the forming bar first of all).
    [[nodiscard]] bool isOf(const CandleList& shown) const;
    // The marks of the run started with `input`, taken once; none when no such run started.
    [[nodiscard]] std::optional<PatternAlgorithm::Marks> take(const PatternAlgorithm::RunInput& input);

private:
    void waitForRuns();
};

} // namespace candlegraph
