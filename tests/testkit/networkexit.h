#pragma once

// A process-wide client's network thread ends with the application. Left to the process exit,
// it still held a TLS connection (or a handshake) while the exit handlers cleaned up OpenSSL,
// and the process crashed on its way out: more often the busier the machine.
//
// The test runs its own program as a child per client: the child leaves one request waiting on
// a local TLS server that never answers and reports the network threads left as the
// application goes.

#include <QObject>
#include <QString>
#include <span>

namespace testkit {

// Leaves its requests on url + "...", bound to a long-lived owner as the app's feeds and
// managers bind theirs. A client that tries a cache first asks twice: a path holding
// "fail-once" has its first request answered with a failure.
struct NetworkExitClient {
    const char* name;
    const char* path; // under "/slow"
    void (*request)(const QString& url, QObject* owner);
    int held = 1; // requests the server holds
};

// The child's half, run by a test named childSuite.Anything; skips unless run as the child.
void networkExitChild(std::span<const NetworkExitClient> clients);
// The parent's half: one child per client, each expected to end its network threads with the
// application and exit cleanly.
void expectNetworkThreadsEndWithApplication(std::span<const NetworkExitClient> clients, const char* childSuite);

} // namespace testkit
