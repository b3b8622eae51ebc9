/*
 * Answers from a cache by symbol; on a miss it checks the exchange and symbol against the remote
 * configuration's lists and stores the result.
 */
#include "app/market/showvipindicatorresolver.h"

#include "app/market/configutil.h"

namespace app {

ShowVipIndicatorResolver& ShowVipIndicatorResolver::instance()
{
    static ShowVipIndicatorResolver s;
    return s;
}

bool ShowVipIndicatorResolver::resolve(const QString& exchange, const QString& symbol)
{
    // The symbol alone is the cache key, so the exchange counts only on the first call for it.
    if (!symbol.isEmpty())
        if (auto it = m_cache.constFind(symbol); it != m_cache.constEnd())
            return it.value();
    bool show = false;
    if (!exchange.isEmpty()) {
        const auto& detail = ConfigUtil::configUtil().appConfig().marketDetailConfig;
        // Without a market detail section both lists are empty, so the answer is false.
        const QStringList enabled = detail ? detail->vipIndicator.enableVarietiesExchanges : QStringList();
        const QStringList disabled = detail ? detail->vipIndicator.disableVarieties : QStringList();
        show = enabled.contains(exchange) && !disabled.contains(symbol);
    }
    if (!symbol.isEmpty())
        m_cache.insert(symbol, show);
    return show;
}

} // namespace app
