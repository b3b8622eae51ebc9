#include "app/market/marketcolorutil.h"

namespace app {

MarketColorUtil& MarketColorUtil::marketColorUtil()
{
    static MarketColorUtil s;
    return s;
}

} // namespace app
