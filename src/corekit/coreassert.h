#pragma once

#include <atomic>

namespace corekit::detail {
void coreAssertFailed(const char* condition, const char* file, int line);
} // namespace corekit::detail

// A soft assertion for a state that should not happen. The first time a site sees it, the
// condition is logged with file and line (console and app log); every time, the action runs
// (`return`, `continue`, a fallback) so the code recovers instead of going on silently.
#define CORE_ASSERT(cond, action)                                                    \
    do {                                                                             \
        if (!(cond)) [[unlikely]] {                                                  \
            static std::atomic<bool> coreAssertLogged{false};                        \
            if (!coreAssertLogged.exchange(true))                                    \
                ::corekit::detail::coreAssertFailed(#cond, __FILE__, __LINE__);      \
            action;                                                                  \
        }                                                                            \
    } while (false)
