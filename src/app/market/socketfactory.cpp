/*
 * Gives the application one shared way into the market feed. Most calls pass straight through to
 * the manager; the ones here add the session's quote frequency, start the connection and the
 * trading-time tables, or translate chart periods.
 */
#include "app/market/socketfactory.h"

#include "app/core/session.h"
#include "app/market/markettimeutil.h"
#include "app/market/marketsocketlog.h"

#include <limits>

namespace app {

SocketFactory& SocketFactory::instance()
{
    static SocketFactory s;
    return s;
}

void SocketFactory::init()
{
    MarketSocketLog::once(QStringLiteral("factory_init"), QStringLiteral("SocketFactory.init"));
    m_manager.initSocket();
    MarketTimeUtil::instance().init();
}

void SocketFactory::sendAdvancedQuoteSubscription(const QStringList& fullCodes)
{
    // The frequency is read at each send, so a changed quote tier applies from the next
    // subscription.
    m_manager.sendAdvancedQuoteSubscription(fullCodes, Session::current().quoteFrequencyMs());
}

void SocketFactory::getKLines(const QList<KLineVariety>& varieties, int frequency)
{
    m_manager.getKLines(varieties, frequency == -1 ? Session::current().quoteFrequencyMs() : frequency,
                        std::numeric_limits<qint64>::max());
}

int SocketFactory::periodToTimeType(int period)
{
    switch (period) {
    case 13:
    case 14: return 2;
    case 16:
    case 18:
    case 19:
    case 20:
    case 21: return 4;
    case 22:
    case 220: return 1;
    default: return period;
    }
}

bool SocketFactory::isCustomTimeType(int period)
{
    // Periods 22 and 220 are missing here although periodToTimeType translates them: having
    // another server time type does not make a period custom.
    return period == 13 || period == 14 || period == 16 || (period >= 18 && period <= 21);
}

} // namespace app
