#pragma once

#include <QString>

namespace candlegraph {

// Exchange tests that choose between the domestic bar rules and the clock-based ones.
class MarketSymbolUtil {
public:
    // CF, CZC, DCE, INE, SHF and GFEX, in any letter case.
    [[nodiscard]] static bool isDomesticFuturesExchange(const QString& exchange);
    // SH, SZ and BJ, in any letter case.
    [[nodiscard]] static bool isAShare(const QString& exchange);
};

} // namespace candlegraph
