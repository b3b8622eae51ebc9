/*
 * Builds the records of the five market services and copies their versions into the table of
 * service families. refresh() sets both together, and has to run again before a changed debug
 * switch shows in either. Until its first run the records hold empty strings.
 */
#include "app/market/domains.h"

#include "app/core/net/serviceconfig.h"
#include "app/market/debugutil.h"

namespace app {

Domain Domains::dingPan;
Domain Domains::order;
Domain Domains::indicators;
Domain Domains::marketMsg;
Domain Domains::capitalFlow;

void Domains::refresh()
{
    const DebugUtil& debug = DebugUtil::debugUtil();
    const QString appId = ServiceConfig::appId(HeaderFamily::Market);
    auto make = [&appId](ServiceHost host, const char* version, const char* debugVersion, bool debugOn) {
        return Domain{ServiceConfig::baseUrl(host), QString::fromLatin1(debugOn ? debugVersion : version), appId};
    };
    dingPan = make(ServiceHost::MarketDingPan, "1.0.0", "99.0.0", debug.isOpenDinPanTestServer());
    // The same version twice and a fixed false: no debug switch affects this service.
    order = make(ServiceHost::MarketOrder, "1.0.0", "1.0.0", false);
    indicators = make(ServiceHost::MarketIndicators, "1.0.0", "0.1.0.0", debug.isOpenIndicatorsTestServer());
    const bool marketTest = debug.isOpenMarketTestServer();
    marketMsg = make(ServiceHost::MarketMsg, "1.0.0", "0.1.1.1", marketTest);
    ServiceFamilies::setVersion(ServiceFamily::Fluctuation, marketMsg.version);
    ServiceFamilies::setVersion(ServiceFamily::Posts, marketMsg.version);
    capitalFlow = make(ServiceHost::MarketCapitalFlow, "1.2", "0.1", marketTest);
    // The calls go by their family's row: it sends the version chosen here.
    ServiceFamilies::setVersion(ServiceFamily::MarketDingPan, dingPan.version);
    ServiceFamilies::setVersion(ServiceFamily::MarketOrder, order.version);
    ServiceFamilies::setVersion(ServiceFamily::MarketIndicators, indicators.version);
    ServiceFamilies::setVersion(ServiceFamily::MarketMsg, marketMsg.version);
    ServiceFamilies::setVersion(ServiceFamily::MarketCapitalFlow, capitalFlow.version);
}

} // namespace app
