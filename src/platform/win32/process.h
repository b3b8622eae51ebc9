#pragma once

#include "platform/native/process.h"

#include <string>
#include <vector>

namespace win32 {

// Runs a program with CreateProcessW, never through a shell: the arguments are quoted so the
// program's own split gives each back exactly. Both streams come back through pipes; past
// timeoutMs the program is ended (TerminateProcess) and timedOut is set.
[[nodiscard]] native::ProcessOutcome runProcess(const std::u16string& program,
                                                const std::vector<std::u16string>& arguments,
                                                int timeoutMs = 30000);

} // namespace win32
