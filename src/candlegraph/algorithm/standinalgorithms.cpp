/*
 * Logs a calculation's bar count and last bar's time, then finishes immediately.
 */
#include "candlegraph/algorithm/standinalgorithms.h"

namespace candlegraph {

void StandInAlgorithm::handle(Done done)
{
    m_calls.push_back({QStringLiteral("calculate"), int(data.size()), data.empty() ? 0 : data.back()->time});
    done();
}

} // namespace candlegraph
