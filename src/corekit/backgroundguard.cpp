/*
 * Turns a failed background job's message, read as UTF-8, into a console warning.
 */
#include "corekit/backgroundguard.h"

#include "corekit/console.h"

namespace corekit {

void BackgroundGuard::reportFailure(const char* what)
{
    Console::warning(QStringLiteral("background job failed: ") + QString::fromUtf8(what));
}

} // namespace corekit
