/*
 * Checks a SecretCore through seal and unseal. Rows either send bytes through both and compare, or
 * hand unseal something damaged and expect no value. Each row seals what it needs, so the order of
 * rows does not matter.
 */
#pragma once

// The secret protection's case table, Qt-free: the Linux tests run it over the sodium sealer
// (and the Qt adapter), the cross build over DPAPI.

#include "platform/native/cores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace cases {

struct SecretCase {
    const char* name;
    void (*run)(native::SecretCore& core);
};

inline void PrintTo(const SecretCase& row, std::ostream* os) { *os << row.name; }

inline native::Bytes bytesOf(const std::string& s) { return native::Bytes(s.begin(), s.end()); }

// An empty needle counts as found, unless hay is empty too.
inline bool contains(const native::Bytes& hay, const native::Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The ASSERT leaves this helper, not the calling row; the rows do nothing after the call, so that
// is enough.
inline void expectRoundTrip(native::SecretCore& core, const native::Bytes& plain)
{
    const auto sealed = core.seal(plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(core.unseal(*sealed), plain);
}

inline std::vector<SecretCase> secretCases()
{
    return {
        {"TokenRoundTrips", [](native::SecretCore& core) { expectRoundTrip(core, bytesOf("token-123")); }},
        {"EmptyRoundTrips", [](native::SecretCore& core) { expectRoundTrip(core, {}); }},
        {"SixtyFourKiBRoundTrip", [](native::SecretCore& core) {
             native::Bytes big(64 * 1024);
             // The bytes run 7, 38, 69 and so on modulo 256. As 31 is odd the pattern repeats only
             // after 256 bytes, so a shorter shift shows up.
             for (std::size_t i = 0; i < big.size(); ++i)
                 big[i] = static_cast<std::uint8_t>(i * 31 + 7);
             expectRoundTrip(core, big);
         }},
        {"SealedHidesThePlainText", [](native::SecretCore& core) {
             const auto sealed = core.seal(bytesOf("token-123"));
             ASSERT_TRUE(sealed);
             EXPECT_FALSE(contains(*sealed, bytesOf("token-123")));
         }},
        {"OneChangedByteUnsealsToNothing", [](native::SecretCore& core) {
             auto sealed = core.seal(bytesOf("token-123"));
             ASSERT_TRUE(sealed);
             // The smallest possible change, with the length left alone.
             sealed->back() ^= 1;
             EXPECT_FALSE(core.unseal(*sealed));
         }},
        {"CutBlobUnsealsToNothing", [](native::SecretCore& core) {
             auto sealed = core.seal(bytesOf("token-123"));
             ASSERT_TRUE(sealed);
             // Without this, resize could lengthen a short blob instead of cutting it.
             ASSERT_GT(sealed->size(), 20u);
             sealed->resize(20);
             EXPECT_FALSE(core.unseal(*sealed));
         }},
        {"GarbageUnsealsToNothing", [](native::SecretCore& core) {
             EXPECT_FALSE(core.unseal(native::Bytes(64, 'x')));
             // No value here, whereas a sealed empty secret unseals to a value that is empty.
             EXPECT_FALSE(core.unseal({}));
         }},
    };
}

} // namespace cases
