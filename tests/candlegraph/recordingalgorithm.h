#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

#include <QString>

#include <vector>

namespace charttest {

// Put in a kept computation's place, it records what the controller hands it.
class RecordingAlgorithm : public candlegraph::AbsAlgorithm {
public:
    struct Call {
        QString operation; // "setData", "addData", "addOrUpdate", "calculate"
        int count = 0;     // bars handed over
        qint64 time = 0;   // the first bar's time
    };

    using AbsAlgorithm::AbsAlgorithm;

    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

protected:
    void handle(Done done) override
    {
        m_calls.push_back({QStringLiteral("calculate"), int(data.size()), data.empty() ? 0 : data.back()->time});
        done();
    }
    void handleData(const candlegraph::CandleList& list) override { log(QStringLiteral("setData"), list); }
    void handleMoreData(const candlegraph::CandleList& page) override { log(QStringLiteral("addData"), page); }
    void handleAddOrUpdate(const candlegraph::CandlePtr& candle) override
    {
        m_calls.push_back({QStringLiteral("addOrUpdate"), 1, candle ? candle->time : 0});
    }

private:
    void log(const QString& op, const candlegraph::CandleList& list)
    {
        m_calls.push_back({op, int(list.size()), list.empty() ? 0 : list.front()->time});
    }
    std::vector<Call> m_calls;
};

} // namespace charttest
