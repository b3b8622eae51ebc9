#pragma once

#include "app/detail/detailtabs.h"

namespace app::chart {

using detail::MarketTabMo;
using detail::MarketTabType;
using detail::marketTabTypeName;
using detail::ProViewConfig;
using detail::TabItem;

} // namespace app::chart
