#pragma once

#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <memory>

namespace candlegraph {

// The current configuration record of every indicator of one chart. A setting changes by
// putting a new record in place; computations and renderers read the record at each run.
struct ConfigHolder {
    std::shared_ptr<MaConfigMo> maConfig = std::make_shared<MaConfigMo>();
    std::shared_ptr<BollConfigMo> bollConfig = std::make_shared<BollConfigMo>();
    std::shared_ptr<SmcConfigMo> smcConfig = std::make_shared<SmcConfigMo>();
    std::shared_ptr<FbrConfigMo> fbrConfig = std::make_shared<FbrConfigMo>();
    std::shared_ptr<AstConfigMo> astConfig = std::make_shared<AstConfigMo>();
    std::shared_ptr<PinBarConfigMo> pinBarConfig = std::make_shared<PinBarConfigMo>();
    std::shared_ptr<VpConfigMo> vpConfig = std::make_shared<VpConfigMo>();
    std::shared_ptr<PglConfigMo> pglConfig = std::make_shared<PglConfigMo>();
    std::shared_ptr<EpiConfigMo> epiConfig = std::make_shared<EpiConfigMo>();
    std::shared_ptr<MacdConfigMo> macdConfig = std::make_shared<MacdConfigMo>();
    std::shared_ptr<KdjConfigMo> kdjConfig = std::make_shared<KdjConfigMo>();
    std::shared_ptr<RsiConfigMo> rsiConfig = std::make_shared<RsiConfigMo>();
    std::shared_ptr<AtrConfigMo> atrConfig = std::make_shared<AtrConfigMo>();
    std::shared_ptr<AiVpcConfigMo> aiVpcConfig = std::make_shared<AiVpcConfigMo>();
    std::shared_ptr<AiTrendConfigMo> aiTrendConfig = std::make_shared<AiTrendConfigMo>();
    std::shared_ptr<AiFibonacciConfigMo> aiFibonacciConfig = std::make_shared<AiFibonacciConfigMo>();
};

} // namespace candlegraph
