#include "candlegraph/util/tradetimeutil.h"

#include <QTimer>

namespace candlegraph {
namespace {

std::shared_ptr<TradeTimeUtil>& installed()
{
    static std::shared_ptr<TradeTimeUtil> s = std::make_shared<TradeTimeUtil>();
    return s;
}

void later(QObject* context, std::function<void()> done)
{
    if (done && context)
        QTimer::singleShot(0, context, std::move(done));
}

} // namespace

TradeTimeUtil& TradeTimeUtil::instance() { return *installed(); }

void TradeTimeUtil::install(std::shared_ptr<TradeTimeUtil> tables)
{
    installed() = tables ? std::move(tables) : std::make_shared<TradeTimeUtil>();
}

void TradeTimeUtil::init(bool, QObject* context, std::function<void()> done) { later(context, std::move(done)); }

QList<TimePeriod> TradeTimeUtil::getOpenCloseTimePeriods(const QString&) const { return {}; }

std::pair<qint64, qint64> TradeTimeUtil::getOpenCloseTime(const QString&, qint64) const { return {0, 0}; }

void SettableTradeTimeUtil::init(bool, QObject* context, std::function<void()> done)
{
    ++m_inits;
    later(context, std::move(done));
}

} // namespace candlegraph
