#pragma once

// What a program run by the Qt-free process core gives back.

#include <cstdint>
#include <string>
#include <vector>

namespace native {

struct ProcessOutcome {
    bool started = false; // false: not started, errorText says why
    bool timedOut = false; // ended at the time limit
    int exitCode = -1;
    std::vector<std::uint8_t> standardOutput;
    std::vector<std::uint8_t> standardError;
    std::u16string errorText;
};

} // namespace native
