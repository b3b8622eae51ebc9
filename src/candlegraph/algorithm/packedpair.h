#pragma once

#include <cstring>

namespace candlegraph {

// Two doubles as one packed operand, for window kernels that keep several independent chains
// of additions going; lane by lane the arithmetic is the scalar one.
using PackedPair = double __attribute__((vector_size(16)));

[[nodiscard]] inline PackedPair loadPair(const double* at)
{
    PackedPair v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

} // namespace candlegraph
