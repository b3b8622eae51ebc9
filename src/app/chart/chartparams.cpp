/*
 * Reads symbol and settings from the session scope around the anchor; for settings, a scope
 * holding no session counts as no scope.
 */
#include "app/chart/chartparams.h"

#include "app/chartdata/chartsession.h"

namespace app::chart {

MarketCategoryMo ChartParamsMixin::getMarketCategory() const
{
    return ChartSessionScope::marketCategoryOf(m_anchor);
}

ChartConfigMo ChartParamsMixin::getChartConfig() const
{
    const ChartSessionScope* scope = ChartSessionScope::maybeOf(m_anchor);
    if (!scope || !scope->session())
        return ChartConfigMo{};
    return scope->session()->config;
}

} // namespace app::chart
