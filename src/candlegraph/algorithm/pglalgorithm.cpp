/*
 * Feeds the built-in inside-bar script and three configured settings to the shared pattern runner,
 * and stores the resulting marks in the bars' pgl record slot.
 */
#include "candlegraph/algorithm/pglalgorithm.h"

#include "candlegraph/holder/configholder.h"

#include "formulakit/builtinformulas.h"

#include <stdexcept>

namespace candlegraph {

PglAlgorithm::PglAlgorithm(KLineChartController* c, DataHolder* holder)
    : PatternAlgorithm(c, holder), config(configHolder->pglConfig)
{
}

QString PglAlgorithm::script() const
{
    const ordered_json def = formulakit::pglDefinition();
    const auto it = def.find("Script");
    // A definition without a text script throws here, so the runner is not handed an empty one.
    if (it == def.end() || !it->is_string())
        throw std::runtime_error("the inside-bar definition has no script");
    return corekit::fromStd(it->get<std::string>());
}

ordered_json PglAlgorithm::runArguments() const
{
    return arguments(formulakit::pglDefinition(),
                     {{"N", config->n}, {"长度", config->length}, {"位置", config->location}});
}

void PglAlgorithm::store(CandleMo& candle, double top, double bottom) const
{
    putMark(candle, &CandleRecords::pgl, top, bottom);
}

} // namespace candlegraph
