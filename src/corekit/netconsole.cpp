#include "corekit/netconsole.h"

#include <QTextStream>

namespace corekit {
namespace {
NetConsole::Hook& hook() { static NetConsole::Hook h; return h; }
} // namespace

void NetConsole::write(const QString& line)
{
    if (hook()) {
        hook()(line);
        return;
    }
    QTextStream out(stdout);
    out << line << '\n';
}

void NetConsole::setHook(Hook h) { hook() = std::move(h); }

} // namespace corekit
