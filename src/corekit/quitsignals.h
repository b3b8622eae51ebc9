#pragma once

#include <QObject>

class QSocketNotifier;

namespace corekit {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the UI event loop, so that a process
// told to end by the session, a terminal or a service manager leaves the way a user's quit
// does (children ended, logs closed) instead of dying where it stands. The handler only
// writes the signal number to a pipe; everything else runs on the loop.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    static QuitSignals& instance();

    // Installs the handlers once; false where the platform has no such signals.
    bool install();
    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void requested(int signalNumber);

private:
    QuitSignals() = default;
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace corekit
