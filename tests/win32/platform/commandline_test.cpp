// The quoting rule against the system's own split (CommandLineToArgvW).
#include "platform/cases/processcases.h"
#include "platform/native/commandline.h"
#include "win32/support/win32testkit.h"

#include <shellapi.h>

namespace {

// Builds command lines with the project's quoting and splits each one twice, with Windows'
// CommandLineToArgvW and with the project's own splitter. Both must agree and give back the
// original argument.
std::vector<std::u16string> systemSplit(const std::u16string& line)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(win32::wide(line).c_str(), &argc);
    std::vector<std::u16string> out;
    // A failed split returns null, which yields an empty list here.
    for (int i = 0; argv && i < argc; ++i)
        out.push_back(win32::narrow16(argv[i]));
    // The strings live in the same block as the pointer array, so one call frees both, after the
    // copies are made.
    LocalFree(argv);
    return out;
}

TEST(CommandLineToArgvW, SplitsOurLinesAsOurRuleDoes)
{
    auto args = cases::verbatimArguments();
    args.insert(args.end(), {u"a\\\\b c", u"\\\\\\\"x", u" ", u"\t", u"x\"y z"});
    for (const auto& arg : args) {
        const std::u16string line = native::buildCommandLine(u"C:\\Program Files\\p.exe", {arg, u"after"});
        const auto split = systemSplit(line);
        EXPECT_EQ(split, native::splitCommandLine(line)) << win32test::utf8(line);
        // Program, argument and the trailing "after": a badly closed quote would merge the last
        // two or split one of them.
        ASSERT_EQ(split.size(), 3u) << win32test::utf8(line);
        EXPECT_EQ(split[1], arg) << win32test::utf8(line);
    }
}

} // namespace
