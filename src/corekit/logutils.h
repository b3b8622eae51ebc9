#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace corekit {

// The app's own file log: lines are collected in memory and appended to
// "<support>/log/log_<yyyyMMdd_HHmmss>.txt" every 5 s.
//
// Credentials and application ids never reach a line: whoever holds one registers it with
// registerSecret(), and every line (and every console line written through LogUtil or the
// crash logger) has registered values replaced by their mask.
class LogUtils {
public:
    static void i(const QString& text);
    static void e(const QString& text);
    // An information line whose text is `head` followed by UTF-8 text the caller already has
    // (a frame's JSON), so the line is formed without converting it twice.
    static void i(QStringView head, QByteArrayView utf8);
    // An information line whose text is the parts one after the other, formed without
    // joining them first.
    static void i(std::initializer_list<QStringView> parts);

    // Starts this engine's log: file name, 2-day clean-up, the 5 s append timer.
    static void init();
    // Appends the pending text now (shutdown, tests).
    static void flush();

    [[nodiscard]] static QString pendingText();
    [[nodiscard]] static QString currentFilePath();

    // Deletes log files whose name time is more than 2 days before now.
    static void cleanupOldLogs();

    // Values that must never appear in a log or console line (shorter than 4 characters
    // are ignored: masking them would garble ordinary text).
    static void registerSecret(const QString& value);
    static void unregisterSecret(const QString& value);
    // The text with every registered value replaced by StringUtil::maskSecret of it.
    [[nodiscard]] static QString redact(const QString& text);
};

// Developer console only; never reaches the app log. Prints nothing in release builds.
class LogUtil {
public:
    static void e(const QString& message, const QString& tag = {});
    // "tag: corekit[-<tag>] <message>", the console text of e().
    [[nodiscard]] static QString compose(const QString& message, const QString& tag = {});
};

} // namespace corekit
