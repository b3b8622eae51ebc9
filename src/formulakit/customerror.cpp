/*
 * Script errors travel as thrown CustomError objects, and every raise here ends in ThrowError. The
 * argument checks return quietly when the input fits. The text shown to the user carries the line
 * but not the index.
 */
#include "customerror.h"

namespace formulakit {

QString CustomError::toString() const
{
    return QStringLiteral("脚本编译错误:行号") + QString::number(m_line) + QStringLiteral("。错误描述:") + m_message;
}

CustomError ErrorHandler::CreateError(qint64 index, qint64 line, const QString& message, const QString&)
{
    return CustomError(index, line, message);
}

void ErrorHandler::ThrowError(qint64 index, qint64 line, const QString& message, const QString& second)
{
    throw CreateError(index, line, message, second);
}

// The column is dropped, so the error keeps only index and line.
void ErrorHandler::ThrowDownloadJob(qint64 index, qint64 line, qint64, const QString& message)
{
    ThrowError(index, line, message, QString());
}

std::pair<qint64, qint64> markerPosition(const Value& marker)
{
    const Map& m = marker.fields();
    const Value index = m.get(QStringLiteral("Index"));
    const Value line = m.get(QStringLiteral("Line"));
    return {index.toInt(), line.toInt()};
}

// Extra arguments pass. The marker is read only once arguments are missing, so a malformed one
// cannot fail a complete call.
void ErrorHandler::paramLength(const QString& name, qsizetype minCount, const List& args, const Value& marker)
{
    if (qsizetype(args.size()) >= minCount) return;
    const QString message = QStringLiteral("方法") + name + QStringLiteral("的参数不完整");
    // Without a marker the error is placed at 0, 0; ThrowError does not return, so markerPosition
    // never sees an absent value here.
    if (marker.isAbsent()) ThrowError(0, 0, message);
    const auto [index, line] = markerPosition(marker);
    ThrowError(index, line, message);
}

// The message names argument 1, so pass only a function's first argument; isListOrNum likewise
// serves the second.
void ErrorHandler::isList(const QString& name, const Value& v)
{
    if (v.isList()) return;
    ThrowError(0, 0, QStringLiteral("方法") + name + QStringLiteral("的第1个参数不是变量"));
}

void ErrorHandler::isListOrNum(const QString& name, const Value& v)
{
    if (v.isList() || v.isNumber()) return;
    ThrowError(0, 0, QStringLiteral("方法") + name + QStringLiteral("的第2个参数不对"));
}

} // namespace formulakit
