#pragma once

#include "candlegraph/algorithm/indicatorfunction.h"
#include "candlegraph/model/candle/candlemo.h"

#include <functional>

namespace candlegraph {

class DataHolder;
class KLineChartController;
struct ConfigHolder;

// Base of the indicator computations. The controller builds one per computation (the AST
// and FSS ones live as long as the chart) and calls the entry operations below; none of them
// lets an exception reach the caller: a failure is recorded and the call ends normally, with
// what was written before it left on the bars.
class AbsAlgorithm : public IndicatorFunction {
public:
    using Done = std::function<void()>;

    AbsAlgorithm(KLineChartController* controller, DataHolder* dataHolder);
    virtual ~AbsAlgorithm();
    AbsAlgorithm(const AbsAlgorithm&) = delete;
    AbsAlgorithm& operator=(const AbsAlgorithm&) = delete;

    // A new full list (newest first), an older page, one live bar.
    void setData(const CandleList& list);
    void addData(const CandleList& page);
    void addOrUpdate(const CandlePtr& candle);
    // Takes the shown bars oldest first and runs the computation; `done` runs once it has
    // finished (at once for the computations that do not wait). Nothing runs on no bars.
    void calculate(Done done = {});
    // A live tick: the newest bar was updated in place (`appended` false) or one bar was
    // added before it; every older bar is as the last run saw it. True when the computation
    // brought its results up to date from the tail alone; false asks for calculate().
    [[nodiscard]] bool calculateTick(bool appended);
    // Clears the algorithm's results from the bars and the holder; unguarded.
    virtual void reset() {}
    // The same after a live tick of an unselected computation: the older bars were cleared
    // when it was last reset, so only the newest may hold anything.
    virtual void resetNewest() { reset(); }
    // True when a full run writes every slot reset() clears, and clears them itself when it
    // fails: the reset before such a run is left out (one pass less over a long history).
    [[nodiscard]] virtual bool runCoversReset() const { return false; }

protected:
    virtual void handle(Done done) = 0;
    virtual void handleData(const CandleList& list) { Q_UNUSED(list); }
    virtual void handleMoreData(const CandleList& page) { Q_UNUSED(page); }
    virtual void handleAddOrUpdate(const CandlePtr& candle) { Q_UNUSED(candle); }
    virtual bool handleTick(bool appended) { Q_UNUSED(appended); return false; }
    // Whether the full run reads the shown bars through `data`, a copy taken before it. A
    // computation that finishes before it returns may read the chart's own list instead: a
    // long chart's copy costs a reference count per bar each way.
    [[nodiscard]] virtual bool copiesBars() const { return true; }

    // The numbers of the first `count` bars of `data`, for a computation to read.
    [[nodiscard]] BarColumns columns(size_t count = std::numeric_limits<size_t>::max()) const
    {
        return BarColumns::of(data, count);
    }

    // The shown bars, oldest first, as of the last calculate (empty before it: a long chart's
    // copy is not made for an object that only resets).
    CandleList data;
    KLineChartController* const controller;
    DataHolder* const dataHolder;
    ConfigHolder* const configHolder;

    void takeSnapshot();
};

} // namespace candlegraph
