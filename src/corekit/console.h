#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace corekit {

enum class ConsoleLevel { Debug, Info, Warning, Out };

// The developer console. Every line the app prints goes through here, so a registered secret
// (LogUtils::registerSecret: tokens, application ids) is masked on every path and tests can
// read what was printed. Debug, info and warning lines go out through Qt's message handler
// (standard error, or the crash logger's handler once installed); Out lines go to standard
// output. None of this reaches the app log.
class Console {
public:
    static void debug(const QString& line);
    static void info(const QString& line);
    static void warning(const QString& line);
    static void out(const QString& line);
    static void write(ConsoleLevel level, const QString& line);

    // While a tap is set, every line, already masked, goes to it instead of its stream.
    // Returns the tap it replaces.
    using Tap = std::function<void(ConsoleLevel level, const QString& line)>;
    static Tap setTap(Tap tap);
};

// Takes every console line for its own life (tests), then gives the console back.
class ConsoleRecorder {
public:
    ConsoleRecorder();
    ~ConsoleRecorder();
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] QList<ConsoleLevel> levels() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QList<ConsoleLevel> m_levels;
    Console::Tap m_previous;
};

} // namespace corekit
