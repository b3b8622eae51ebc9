// Process start through CreateProcessW: the shared argument table reaches the partner's wmain
// exactly; exit code and both streams come back; a missing program and a sleeper.
#include "platform/cases/processcases.h"
#include "platform/win32/process.h"
#include "win32/support/win32testkit.h"

namespace {

// Runs the echo partner beside the test program and compares what comes back through runProcess:
// exit code, both streams, the started and timedOut flags and the error text. The tests cover
// awkward arguments, a path with blanks, a program that is not there and one that outlives its
// limit.
std::u16string echoProgram() { return win32test::programFolder() + u"\\orvanta_echo.exe"; }

TEST(RunProcess, ArgumentsArriveExactlyWithExitCodeAndBothStreams)
{
    // The first argument picks the partner's mode and is not echoed, so it has no line in the
    // expected text.
    std::vector<std::u16string> args{u"echo"};
    std::string expected;
    for (const auto& a : cases::verbatimArguments()) {
        args.push_back(a);
        expected += win32test::utf8(a) + "\n";
    }
    const auto r = win32::runProcess(echoProgram(), args, 20000);
    ASSERT_TRUE(r.started) << win32test::utf8(r.errorText);
    EXPECT_FALSE(r.timedOut);
    // The partner's own exit code, which neither a default of 0 nor the -1 of a failed start could
    // imitate.
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(std::string(r.standardOutput.begin(), r.standardOutput.end()), expected);
    EXPECT_EQ(std::string(r.standardError.begin(), r.standardError.end()), "to stderr");
}

TEST(RunProcess, ProgramInAFolderWithABlank)
{
    win32test::ScopedFolder folder(u"with blank");
    // Blanks in both the folder and the file name, so an unquoted program path would break at
    // either one.
    const std::u16string copy = folder.path() + u"\\echo copy.exe";
    ASSERT_TRUE(CopyFileW(win32::wide(echoProgram()).c_str(), win32::wide(copy).c_str(), FALSE));
    const auto r = win32::runProcess(copy, {u"echo", u"x"}, 20000);
    ASSERT_TRUE(r.started) << win32test::utf8(r.errorText);
    EXPECT_EQ(std::string(r.standardOutput.begin(), r.standardOutput.end()), "x\n");
}

TEST(RunProcess, MissingProgramIsNotStartedAndSaysWhy)
{
    const auto r = win32::runProcess(u"C:\\no\\such\\program.exe", {}, 5000);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.errorText.empty());
    // No process ran, so -1 stands in for an exit code.
    EXPECT_EQ(r.exitCode, -1);
}

TEST(RunProcess, SleeperPastTheLimitIsEnded)
{
    const DWORD start = GetTickCount();
    // The limit is 500 ms against a sleep of 10 seconds, which leaves a wide gap for the check on
    // elapsed time.
    const auto r = win32::runProcess(echoProgram(), {u"sleep"}, 500);
    // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
    const DWORD took = GetTickCount() - start;
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_LT(took, 8000u) << "ended at the limit, not after the ten-second sleep";
}

} // namespace
