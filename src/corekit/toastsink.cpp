/*
 * Keeps one process-wide handler that a later install() replaces; while it is empty, toasts go to
 * the debug log without their kind.
 */
#include "corekit/toastsink.h"

#include "corekit/console.h"

#include <QDebug>

namespace corekit {
namespace {
ToastSink::Handler& handler() { static ToastSink::Handler h; return h; }
} // namespace

void ToastSink::install(Handler h) { handler() = std::move(h); }

void ToastSink::show(ToastKind kind, const QString& text)
{
    if (handler())
        handler()(kind, text);
    else
        Console::debug(QStringLiteral("toast: ") + text);
}

} // namespace corekit
