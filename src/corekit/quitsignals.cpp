/*
 * Carries a Unix signal into the event loop through a pipe: the handler writes the signal number
 * as one byte, the notifier wakes the loop, and drain() emits requested() for each byte read. On
 * other platforms install() returns false and nothing is emitted.
 */
#include "corekit/quitsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corekit {

#ifdef Q_OS_UNIX
namespace {

int g_pipe[2] = {-1, -1};

void onQuitSignal(int sig)
{
    // The handler can interrupt code between a failed call and its look at errno, so write() must
    // not leave its own value there.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1); // a full pipe already says it
    errno = saved;
}

} // namespace
#endif

QuitSignals& QuitSignals::instance()
{
    static QuitSignals s;
    return s;
}

bool QuitSignals::install()
{
#ifdef Q_OS_UNIX
    if (m_notifier)
        return true;
    // Made before the handlers are set, since they write to it. Non-blocking at both ends: the
    // handler cannot hang on a full pipe, and the read loop in drain() ends once the pipe is
    // empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
    return true;
#else
    return false;
#endif
}

void QuitSignals::drain()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit requested(int(bytes[i]));
    }
#endif
}

} // namespace corekit
