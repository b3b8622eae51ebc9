#include "corekit/logutils.h"

#include <QDateTime>
#include <QDebug>

namespace corekit {
namespace {
QString& pending() { static QString s; return s; }
QString& filePath() { static QString s; return s; }

void collect(QChar level, const QString& text)
{
    pending() += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(" [") + level + QStringLiteral("] ") + text + QLatin1Char('\n');
}
} // namespace

void LogUtils::i(const QString& text) { collect(QLatin1Char('I'), text); }
void LogUtils::e(const QString& text) { collect(QLatin1Char('E'), text); }
void LogUtils::init() {}
void LogUtils::flush() {}
QString LogUtils::pendingText() { return pending(); }
QString LogUtils::currentFilePath() { return filePath(); }

void LogUtil::e(const QString& message, const QString& tag)
{
    QString head = QStringLiteral("tag: corekit");
    if (!tag.isEmpty())
        head += QLatin1Char('-') + tag;
    qWarning().noquote() << head << message;
}

} // namespace corekit
