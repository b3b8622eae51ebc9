/*
 * Holds the process-wide choice of rise and fall colours and signals when it flips.
 */
#include "app/market/marketcolorutil.h"

namespace app {

MarketColorUtil& MarketColorUtil::marketColorUtil()
{
    static MarketColorUtil s;
    return s;
}

RiseFallColorNotifier& MarketColorUtil::notifier()
{
    static RiseFallColorNotifier n;
    return n;
}

void MarketColorUtil::updateColorType(int type)
{
    const bool red = !(type == 1 || type == 3);
    // Going from 0 to 2 keeps red rising, so nothing is emitted.
    if (red == m_redRises)
        return;
    m_redRises = red;
    emit notifier().changed();
}

} // namespace app
