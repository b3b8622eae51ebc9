#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace candlegraph {

class AbsAlgorithm;
class DataHolder;
class KLineChartController;

// Which computation each pipeline step builds: step name (the indicator's identifier, "ma",
// "boll", ..., and "aiTrend", "aiVpc", "aiFibonacci") to a factory. Every controller owns
// one, filled with the computations that exist; a step without an entry does nothing, and
// a test swaps an entry to watch or fake a step.
class AlgorithmTable {
public:
    using Factory = std::function<std::unique_ptr<AbsAlgorithm>(KLineChartController*, DataHolder*)>;

    // The computations of the chart library.
    [[nodiscard]] static AlgorithmTable standard();

    void set(const QString& step, Factory factory);
    void remove(const QString& step) { m_factories.erase(step); }
    [[nodiscard]] bool has(const QString& step) const { return m_factories.count(step) != 0; }
    // A new computation for the step, or none.
    [[nodiscard]] std::unique_ptr<AbsAlgorithm> create(const QString& step, KLineChartController* controller,
                                                       DataHolder* holder) const;

private:
    std::map<QString, Factory> m_factories;
};

} // namespace candlegraph
