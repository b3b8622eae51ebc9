#pragma once

// Division by an integral divisor d in [2, 2^31) as a multiply-add, for the recursions whose
// values are defined by the division: 1/d carried in two doubles (rh + rl, ~106 bits) gives
// the correctly rounded quotient, since a/d never lies within ulp·2^-32 of a rounding midpoint
// (an odd 54-bit midpoint times d is no double) and the error is ~2^-100 of it. Values near
// the ends of the range, 0, NaN and infinity divide. x86-64 with FMA (checked at run time),
// not Windows.
#include <cmath>

#if defined(__x86_64__) && !defined(_WIN32)
#define COREKIT_EXACT_DIVISION 1

namespace corekit {

// A rounded product handed on as it is: under FMA the compiler may otherwise fuse it into the
// addition that takes it, which changes the sum's last bits.
inline double held(double v)
{
    asm("" : "+x"(v));
    return v;
}

struct ExactDivisor {
    double d, rh, rl;
};

[[gnu::target("fma")]] inline ExactDivisor exactDivisor(double d)
{
    const double rh = 1.0 / d;
    return {d, rh, std::fma(-d, rh, 1.0) / d}; // 1 - d·rh is exact under fma
}

// Whether the processor and the divisor allow it.
inline bool exactDivisionFits(double d)
{
    static const bool hasFma = __builtin_cpu_supports("fma");
    return hasFma && d >= 2 && d < 0x1p31 && d == std::floor(d);
}

// a / q.d, rounded as the division rounds it.
[[gnu::target("fma")]] inline double exactQuotient(double a, const ExactDivisor& q)
{
    const double m = std::fabs(a);
    if (m >= 0x1p-900 && m <= 0x1p1000) [[likely]]
        return std::fma(a, q.rh, held(a * q.rl));
    return a / q.d;
}

} // namespace corekit
#endif
