#pragma once

#include <QString>

namespace corekit {

// The app's own file log: lines are collected in memory and appended to
// "<support>/log/log_<yyyyMMdd_HHmmss>.txt" every 5 s. Callers mask credentials.
class LogUtils {
public:
    static void i(const QString& text);
    static void e(const QString& text);

    // Starts this engine's log: file name, 2-day clean-up, the 5 s append timer.
    static void init();
    // Appends the pending text now (shutdown, tests).
    static void flush();

    [[nodiscard]] static QString pendingText();
    [[nodiscard]] static QString currentFilePath();
};

// Developer console only; never reaches the app log.
class LogUtil {
public:
    static void e(const QString& message, const QString& tag = {});
};

} // namespace corekit
