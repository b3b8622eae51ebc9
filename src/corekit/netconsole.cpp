/*
 * Forwards lines to the shared console and fits a text-only hook to the console's tap.
 */
#include "corekit/netconsole.h"

#include "corekit/console.h"

namespace corekit {

void NetConsole::write(const QString& line) { Console::out(line); }

void NetConsole::setHook(Hook hook)
{
    // An empty hook must not be wrapped, as calling it would throw.
    if (!hook) {
        Console::setTap({});
        return;
    }
    Console::setTap([hook = std::move(hook)](ConsoleLevel, const QString& line) { hook(line); });
}

} // namespace corekit
