/*
 * Answers session questions by looking up a symbol's periods at the server clock's time, either in
 * the shared tables or in a set put in their place.
 */
#include "app/market/markettimeutil.h"

#include "app/market/servertimeutil.h"
#include "candlegraph/util/tradetimeutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

namespace app {

MarketTimeUtil& MarketTimeUtil::instance()
{
    static MarketTimeUtil s;
    return s;
}

const candlegraph::TradeTimeUtil& MarketTimeUtil::tables() const
{
    return m_tables ? *m_tables : candlegraph::TradeTimeUtil::instance();
}

void MarketTimeUtil::init(QObject* context, std::function<void()> done)
{
    candlegraph::TradeTimeUtil::instance().init(false);
    // Queued even though the tables are loaded by now, so the callback never runs inside init().
    // Without a context the application object bounds its life.
    if (done)
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(), std::move(done));
}

int MarketTimeUtil::getTimeSharOneDayNum(const QString& fullCode) const
{
    const auto periods = tables().getOpenCloseTimePeriods(fullCode, ServerTimeUtil::instance().currentTime());
    if (periods.empty())
        return 300;
    qint64 minutes = 0;
    for (const auto& p : periods) {
        const qint64 s = p.startTime / 60;
        const qint64 e = p.endTime / 60;
        // From minute 1260 to minute 120 gives 120 - 1260 + 1440 = 300. Equal start and end count
        // as a full day.
        minutes += e - s + (s >= e ? 1440 : 0);
    }
    return int(minutes);
}

std::optional<BETimeMo> MarketTimeUtil::getBETime(const QString& fullCode) const
{
    const candlegraph::TimePeriod day = tables().getOpenCloseTime(fullCode, ServerTimeUtil::instance().currentTime());
    const qint64 open = day.startTime;
    const qint64 close = day.endTime;
    // One missing bound is enough to give no answer.
    if (open <= 0 || close <= 0)
        return std::nullopt;
    const QString f = QStringLiteral("HH:mm");
    return BETimeMo{QDateTime::fromSecsSinceEpoch(open).toString(f), QDateTime::fromSecsSinceEpoch(close).toString(f)};
}

} // namespace app
