/*
 * Fills two hooks of the current MarketSeams with lambdas that fetch the manager singletons when
 * called, then has both managers follow the session.
 */
#include "app/alerts/alertssetup.h"

#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricewarnmag.h"
#include "app/core/session.h"
#include "app/market/marketseams.h"

namespace app {

void AlertsSetup::install(Session& session)
{
    // Held by reference, so the assignments below change the current seams and not a copy.
    MarketSeams& seams = MarketSeams::current();
    seams.warnOperation = [](corekit::ByteBuffer& packet) { PriceWarnMag::instance().handleWarnOperationMessage(packet); };
    seams.marketOpened = [] {
        PriceWarnMag::instance().onMarketOpened();
        IndexWarnMag::instance().onMarketOpened();
    };
    PriceWarnMag::instance().followSession(session);
    IndexWarnMag::instance().followSession(session);
}

} // namespace app
