#pragma once

// Command lines as Windows programs read them (the CommandLineToArgvW rules): CreateProcessW
// takes one string, and each program splits it again, so every argument is quoted such that
// the split gives it back exactly. No shell ever sees the line.

#include <string>
#include <string_view>
#include <vector>

namespace native {

// One argument: as it stands when it has no blank, tab, line break or double quote and is not
// empty; otherwise in double quotes, with the backslashes before a quote (or the closing one)
// doubled and each quote escaped.
[[nodiscard]] std::u16string quoteArgument(std::u16string_view arg);
// The program name is read up to the next quote when it starts with one, so it is quoted
// when it holds a blank and never escaped (a path cannot hold a double quote).
[[nodiscard]] std::u16string quoteProgram(std::u16string_view program);
[[nodiscard]] std::u16string buildCommandLine(std::u16string_view program,
                                              const std::vector<std::u16string>& arguments);
// The split a program's runtime makes: the first entry is the program name.
[[nodiscard]] std::vector<std::u16string> splitCommandLine(std::u16string_view line);

} // namespace native
