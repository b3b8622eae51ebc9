#include "app/market/markettimeutil.h"

#include "app/market/servertimeutil.h"
#include "candlegraph/util/tradetimeutil.h"

#include <QCoreApplication>
#include <QDateTime>

namespace app {

MarketTimeUtil& MarketTimeUtil::instance()
{
    static MarketTimeUtil s;
    return s;
}

void MarketTimeUtil::init(QObject* context, std::function<void()> done)
{
    candlegraph::TradeTimeUtil::instance().init(false, context ? context : QCoreApplication::instance(),
                                                std::move(done));
}

int MarketTimeUtil::getTimeSharOneDayNum(const QString& fullCode) const
{
    const auto periods = candlegraph::TradeTimeUtil::instance().getOpenCloseTimePeriods(fullCode);
    if (periods.isEmpty())
        return 300;
    qint64 minutes = 0;
    for (const auto& p : periods) {
        const qint64 s = p.start / 60;
        const qint64 e = p.end / 60;
        minutes += e - s + (s >= e ? 1440 : 0);
    }
    return int(minutes);
}

std::optional<BETimeMo> MarketTimeUtil::getBETime(const QString& fullCode) const
{
    const auto [open, close] =
        candlegraph::TradeTimeUtil::instance().getOpenCloseTime(fullCode, ServerTimeUtil::instance().currentTime());
    if (open <= 0 || close <= 0)
        return std::nullopt;
    const QString f = QStringLiteral("HH:mm");
    return BETimeMo{QDateTime::fromSecsSinceEpoch(open).toString(f), QDateTime::fromSecsSinceEpoch(close).toString(f)};
}

} // namespace app
