#pragma once

#include "value.h"

namespace formulakit {

// A script error: a position in the script and a description. Ends the run.
class CustomError {
public:
    CustomError(qint64 index, qint64 line, QString message)
        : m_index(index), m_line(line), m_message(std::move(message)) {}
    [[nodiscard]] qint64 index() const { return m_index; }
    [[nodiscard]] qint64 line() const { return m_line; }
    [[nodiscard]] const QString& message() const { return m_message; }
    // "脚本编译错误:行号" + line + "。错误描述:" + message
    [[nodiscard]] QString toString() const;

private:
    qint64 m_index;
    qint64 m_line;
    QString m_message;
};

// Builds and raises script errors; also the argument checks of the function library.
class ErrorHandler {
public:
    [[nodiscard]] static CustomError CreateError(qint64 index, qint64 line, const QString& message,
                                                 const QString& = {});
    [[noreturn]] static void ThrowError(qint64 index, qint64 line, const QString& message, const QString& = {});
    [[noreturn]] static void ThrowDownloadJob(qint64 index, qint64 line, qint64 column, const QString& message);
    // Raises "方法X的参数不完整" at the marker when fewer than minCount arguments were given.
    static void paramLength(const QString& name, qsizetype minCount, const List& args, const Value& marker);
    static void isList(const QString& name, const Value& v);
    static void isListOrNum(const QString& name, const Value& v);
};

// Index and line of a node marker; a marker whose fields are not integers fails the run.
[[nodiscard]] std::pair<qint64, qint64> markerPosition(const Value& marker);

} // namespace formulakit
