#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

#include "corekit/json.h"
#include "formulakit/formulareach.h"

#include <optional>

#include <QString>

namespace candlegraph {

// Input rows made once per set of bars and shared by the chart's scripts; a holder changes
// them only while it is their one holder.
using PatternHistory = std::shared_ptr<std::vector<formulakit::HistoryData>>;
struct PatternMemo;

// Base of the candle-pattern marks (pin bar, inside bar, engulfing): a built-in formula
// script runs over the completed bars and its drawing output becomes a two-value mark on
// each bar, above the high and below the low. The newest, still forming bar is never
// examined or marked.
class PatternAlgorithm : public AbsAlgorithm {
public:
    static constexpr const char* kFailureLog = "FormulaCompiler 编译失败";

    // How a script's output records become marks.
    enum class Reading {
        Icons,         // each icon record's "IsDrawAbove" picks top or bottom; a later record replaces the mark
        LinesHighLow,  // line records: the first is the top, the others the bottom
        IconsLowHigh,  // icon records: the first is the bottom, the others the top
    };

    // What one run needs, copied out on the UI thread.
    struct RunInput {
        QString script;
        BarColumns bars;       // the completed bars, oldest first
        qint64 periodUnit = 0; // the chart's price decimals
        qint64 periodValue = 1;
        QString symbol;
        ordered_json arguments = ordered_json::array();
        Reading reading = Reading::Icons;

        [[nodiscard]] bool operator==(const RunInput&) const = default;
    };
    struct Marks {
        bool ran = false;      // false: the script failed and no bar changes
        std::vector<double> top, bottom; // one per bar, invalid where none
        QString failure;       // an output record of the wrong shape; the marks before it stay
    };

    // Minutes of one bar by period code; the time share and unknown codes give 1.
    [[nodiscard]] static qint64 barMinutes(int period);
    // A definition's "Args" with each named entry's "Value" set; entries not named stay.
    [[nodiscard]] static ordered_json arguments(const ordered_json& definition,
                                                std::initializer_list<std::pair<const char*, qint64>> values);
    // Runs the script; pure, so it may run away from the UI thread.
    [[nodiscard]] static Marks run(const RunInput& input);
    // The same over bars already converted for the engine (read, never copied).
    [[nodiscard]] static Marks run(const RunInput& input, formulakit::SharedHistory history);

    // The engine's rows of these bars: the chart's shared rows when they are of the same bars,
    // else made once for the chart's scripts, taking over the memo's rows of unchanged bars.
    [[nodiscard]] PatternHistory rowsOf(const BarColumns& bars, const PatternMemo* memo = nullptr);
    // Takes the completed bars of `data` as `candles` and copies out what a run needs.
    [[nodiscard]] RunInput runInput();
    // Puts the marks onto `candles` (a new record each) and asks for a repaint; a failed run
    // logs and changes nothing; a record of the wrong shape throws after the marks before it.
    void apply(const Marks& marks);

protected:
    using AbsAlgorithm::AbsAlgorithm;

    [[nodiscard]] virtual QString script() const = 0;
    [[nodiscard]] virtual ordered_json runArguments() const = 0;
    [[nodiscard]] virtual Reading reading() const = 0;
    // Puts a new mark record on the bar.
    virtual void store(CandleMo& candle, double top, double bottom) const = 0;

    void handle(Done done) override;
    // One bar appended to the bars of the last run, for a script of bounded reach: the script
    // runs over the tail window that reaches every mark the new bar can change, and only those
    // marks are put on the bars. False when the last run does not describe the bars before it.
    bool appendTail();
    // A same-time update of the newest bar, which no script examines, keeps the last marks;
    // an appended bar runs the tail window where the script allows it.
    bool handleTick(bool appended) override;

    // The bars of the last run, oldest first, without the newest.
    CandleList candles;
};

// One script's last clean run on a chart. The script is pure, so the same input gives the
// same marks: a same-time tick of the newest bar (never examined) skips the run, and a new
// bar converts only itself.
struct PatternMemo {
    PatternAlgorithm::RunInput input;
    PatternAlgorithm::Marks marks;
    // Shared with the chart's other scripts until a new bar makes this one its own.
    PatternHistory history;
    CandleList candles; // the bars the marks were put on
    // The script's reach with these arguments; none when it is not bounded.
    std::optional<formulakit::ScriptReach> reach;
};

// The engine's rows of one set of completed bars, shared by the chart's pattern scripts.
struct PatternRows {
    BarColumns bars;
    PatternHistory rows;
};

} // namespace candlegraph
