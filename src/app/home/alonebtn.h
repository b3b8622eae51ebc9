/*
 * Declares static entry points taking completion callbacks; two of them default the callback to an
 * empty function, so callers may omit it.
 */
#pragma once
#include <QString>
#include <functional>
namespace app {
class AloneBtn {
public:
    using Done = std::function<void(const QString& error)>;
    static void openOrRestoreNewsFloatWindow(Done done = {});
    static void tryRestoreSubWindowOnStartup(std::function<void()> done = {});
    using Op = std::function<void(Done finished)>;
    static void withSubWindowOpLock(Op op, Done done);
    static void resetForTests();
};
}
