/*
 * Maps step names to factories that build the matching computation. `standard` fills a table
 * through `set`, and `create` looks a name up and runs its factory, so the computations are
 * constructed when a step is created and not when the table is filled.
 */
#include "candlegraph/core/algorithmtable.h"

#include "candlegraph/algorithm/aidrawalgorithms.h"
#include "candlegraph/algorithm/atralgorithm.h"
#include "candlegraph/algorithm/bollalgorithm.h"
#include "candlegraph/algorithm/deltaalgorithm.h"
#include "candlegraph/algorithm/epialgorithm.h"
#include "candlegraph/algorithm/fbralgorithm.h"
#include "candlegraph/algorithm/maalgorithm.h"
#include "candlegraph/algorithm/nineturnsalgorithm.h"
#include "candlegraph/algorithm/pglalgorithm.h"
#include "candlegraph/algorithm/pinbaralgorithm.h"
#include "candlegraph/algorithm/smcalgorithm.h"
#include "candlegraph/algorithm/vpalgorithm.h"

namespace candlegraph {
namespace {

// The lambda captures nothing, so a copied table shares no state with its source, and each call
// builds a separate object owned by the caller.
template <class A>
AlgorithmTable::Factory make()
{
    return [](KLineChartController* c, DataHolder* h) -> std::unique_ptr<AbsAlgorithm> {
        return std::make_unique<A>(c, h);
    };
}

} // namespace

AlgorithmTable AlgorithmTable::standard()
{
    AlgorithmTable t;
    t.set(QStringLiteral("ma"), make<MaAlgorithm>());
    t.set(QStringLiteral("boll"), make<BollAlgorithm>());
    t.set(QStringLiteral("nineTurns"), make<NineTurnsAlgorithm>());
    t.set(QStringLiteral("delta"), make<DeltaAlgorithm>());
    t.set(QStringLiteral("pinBar"), make<PinBarAlgorithm>());
    t.set(QStringLiteral("vp"), make<VpAlgorithm>());
    t.set(QStringLiteral("pgl"), make<PglAlgorithm>());
    t.set(QStringLiteral("epi"), make<EpiAlgorithm>());
    t.set(QStringLiteral("atr"), make<AtrAlgorithm>());
    t.set(QStringLiteral("smc"), make<SmcAlgorithm>());
    t.set(QStringLiteral("fbr"), make<FbrAlgorithm>());
    t.set(QStringLiteral("aiTrend"), make<AiTrendAlgorithm>());
    t.set(QStringLiteral("aiVpc"), make<AiVpcAlgorithm>());
    t.set(QStringLiteral("aiFibonacci"), make<AiFibonacciAlgorithm>());
    return t;
}

void AlgorithmTable::set(const QString& step, Factory factory)
{
    // An empty factory removes the step instead of being stored. `create` relies on this: it calls
    // whatever it finds, and calling an empty std::function throws.
    if (factory)
        m_factories[step] = std::move(factory);
    else
        m_factories.erase(step);
}

std::unique_ptr<AbsAlgorithm> AlgorithmTable::create(const QString& step, KLineChartController* c,
                                                     DataHolder* h) const
{
    const auto it = m_factories.find(step);
    // An unknown step gives nullptr, which the caller has to check before use.
    return it == m_factories.end() ? nullptr : it->second(c, h);
}

} // namespace candlegraph
