#pragma once

#include <QString>
#include <functional>

namespace app {

// Opens, restores or brings forward the floating news window. Every operation on that window
// runs under one process-wide asynchronous lock, so a click during the start-up restore cannot
// make a second window.
class AloneBtn {
public:
    using Done = std::function<void(const QString& error)>; // empty = success

    // The "浮窗" entry: brings an open news window forward, else restores the saved one, else
    // creates one at the top right. Errors reach done (or the app log when there is none).
    static void openOrRestoreNewsFloatWindow(Done done = {});
    // The home page's start-up restore: at most once per process; never fails (errors are logged).
    static void tryRestoreSubWindowOnStartup(std::function<void()> done = {});

    // Runs op after every earlier one has finished. op must call finished once; a second call
    // is ignored, a throw counts as a failure, and an op that drops finished without calling it
    // releases the lock as failed. done gets op's error after the lock is released.
    using Op = std::function<void(Done finished)>;
    static void withSubWindowOpLock(Op op, Done done);

    static void resetForTests(); // empty chain, one-shot flag cleared
};

} // namespace app
