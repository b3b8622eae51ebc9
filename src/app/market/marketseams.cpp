#include "app/market/marketseams.h"

#include "app/market/marketsocketlog.h"
#include "corekit/clock.h"
#include "corekit/crashlogger.h"

#include <QHash>

namespace app {
namespace {
constexpr qint64 kReportThrottleMs = 60000;
}

MarketSeams& MarketSeams::current()
{
    static MarketSeams s{
        [](const QString& json) {
            MarketSocketLog::debounced(QStringLiteral("hot_event_unwired"),
                                       QStringLiteral("热门事件(5001)无接收方，已丢弃 bytes=") + QString::number(json.size()));
        },
        [](corekit::ByteBuffer& packet) {
            MarketSocketLog::debounced(QStringLiteral("warn_op_unwired"),
                                       QStringLiteral("预警操作(10017)无接收方，已丢弃 bytes=")
                                           + QString::number(packet.remaining()));
        },
        {},
        {},
    };
    return s;
}

void reportMarketError(const std::exception& e, const QString& context)
{
    // A peer that keeps sending bad frames must not write a report per frame: one per kind
    // of failure a minute (the error line of each failure is in the app log anyway).
    static QHash<QString, qint64> lastReport;
    const corekit::CrashError error = corekit::CrashError::fromException(e, true);
    const QString key = context + QLatin1Char('|') + error.type;
    const qint64 now = corekit::Clock::nowMs();
    auto it = lastReport.find(key);
    if (it != lastReport.end() && now >= it.value() && now - it.value() < kReportThrottleMs)
        return;
    lastReport.insert(key, now);
    corekit::CrashLogger::instance().logCrash(error, corekit::CrashLogger::currentStackTrace(), context);
}

} // namespace app
