#pragma once

#include <cmath>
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

// Lane by lane the correctly rounded square root, as std::sqrt gives it for each lane.
[[nodiscard]] inline PackedPair sqrtPair(PackedPair v)
{
#if defined(__SSE2__)
    return __builtin_ia32_sqrtpd(v);
#else
    return PackedPair{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

#if defined(__x86_64__) && !defined(_WIN32)
// Four doubles as one operand, for kernels built for the wider registers; a kernel takes them
// only after wideLanes() said yes. Not on Windows, where such stack slots are not aligned.
#define CANDLEGRAPH_WIDE_LANES 1
using PackedQuad = double __attribute__((vector_size(32)));

[[nodiscard, gnu::target("avx")]] inline PackedQuad loadQuad(const double* at)
{
    PackedQuad v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

[[nodiscard]] inline bool wideLanes()
{
    static const bool ok = __builtin_cpu_supports("avx");
    return ok;
}
#endif

} // namespace candlegraph
