#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

struct ProcessResult {
    bool started = false; // false: the program could not be started
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // why it did not start or did not finish
};

// Starts programs from a program name and an argument list, never through a shell, so no
// argument is ever interpreted as shell syntax.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts the program and forgets it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory = {}) = 0;

    // Runs the program and calls done with its result on the context's thread, unless the
    // context is gone. The program is killed after timeoutMs.
    using Done = std::function<void(const ProcessResult&)>;
    virtual void run(const QString& program, const QStringList& arguments, QObject* context,
                     Done done, int timeoutMs = 30000) = 0;
};

} // namespace platform
