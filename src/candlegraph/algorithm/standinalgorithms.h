#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

#include <QString>

#include <vector>

namespace candlegraph {

// A long-lived computation holds its place in the controller before its maths lands: it
// keeps a log of what the controller handed it, so the bar operations can be followed end
// to end.
class StandInAlgorithm : public AbsAlgorithm {
public:
    struct Call {
        QString operation; // "setData", "addData", "addOrUpdate", "calculate", "reset"
        int count = 0;     // bars handed over
        qint64 time = 0;   // the first bar's time
    };

    using AbsAlgorithm::AbsAlgorithm;

    void reset() override { m_calls.push_back({QStringLiteral("reset"), 0, 0}); }
    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

protected:
    void handle(Done done) override;
    void handleData(const CandleList& list) override { log(QStringLiteral("setData"), list); }
    void handleMoreData(const CandleList& page) override { log(QStringLiteral("addData"), page); }
    void handleAddOrUpdate(const CandlePtr& candle) override
    {
        m_calls.push_back({QStringLiteral("addOrUpdate"), 1, candle ? candle->time : 0});
    }

private:
    void log(const QString& op, const CandleList& list)
    {
        m_calls.push_back({op, int(list.size()), list.empty() ? 0 : list.front()->time});
    }
    std::vector<Call> m_calls;
};

// Adaptive supertrend, key "银弹".
class AstAlgorithm final : public StandInAlgorithm {
public:
    using StandInAlgorithm::StandInAlgorithm;
};

} // namespace candlegraph
