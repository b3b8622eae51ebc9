/*
 * Runs a child program to its end or to a time limit and collects its exit code and both output
 * streams. runProcess makes the pipes, starts the child, then lets two threads read the pipes
 * while the calling thread waits on the process. The write ends held here must be closed before
 * the readers are joined, or the reads would never end.
 */
#include "platform/win32/process.h"

#include "platform/native/commandline.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <thread>

namespace win32 {
namespace {

// Owns one handle and closes it once. INVALID_HANDLE_VALUE counts as empty as well as null, since
// CreateFileW reports failure with it.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset()
    {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = nullptr;
    }
    // For an empty Handle only: the API writes straight into m_h, and an old value would be lost
    // unclosed.
    HANDLE* out() { return &m_h; }
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h = nullptr;
};

void drain(HANDLE pipe, std::vector<std::uint8_t>& into)
{
    std::uint8_t buffer[4096];
    DWORD n = 0;
    // ReadFile fails once the last write end is closed and the pipe is empty, which ends the loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        into.insert(into.end(), buffer, buffer + n);
}

} // namespace

native::ProcessOutcome runProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                  int timeoutMs)
{
    native::ProcessOutcome outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(outRead.out(), outWrite.out(), &inherit, 0)
        || !CreatePipe(errRead.out(), errWrite.out(), &inherit, 0)) {
        outcome.errorText = systemMessage(GetLastError());
        return outcome;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0);
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();

    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring line = wide(native::buildCommandLine(program, arguments));
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &info)) {
        outcome.errorText = systemMessage(GetLastError());
        return outcome;
    }
    outcome.started = true;
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    // Our copies of the child's ends go, so the reads end when the child does.
    outWrite.reset();
    errWrite.reset();
    input.reset();

    // One thread for each pipe: a child blocks when a pipe is full, so reading them in turn could
    // stall both sides.
    std::thread errReader([&] { drain(errRead.get(), outcome.standardError); });
    std::thread outReader([&] { drain(outRead.get(), outcome.standardOutput); });
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (WaitForSingleObject(process.get(), limit) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 1);
        // TerminateProcess only starts the end; after this wait the exit code is final.
        WaitForSingleObject(process.get(), INFINITE);
        outcome.timedOut = true;
        outcome.errorText = u"the program did not finish in time";
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code))
        outcome.exitCode = static_cast<int>(code);
    // Both threads write into outcome, so they must be done before it is returned.
    outReader.join();
    errReader.join();
    return outcome;
}

} // namespace win32
