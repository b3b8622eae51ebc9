/*
 * Tests whether an exchange code is one of a fixed set, ignoring letter case; an empty or unlisted
 * code gives false.
 */
#include "candlegraph/util/marketsymbolutil.h"

#include <QStringList>

namespace candlegraph {

bool MarketSymbolUtil::isDomesticFuturesExchange(const QString& exchange)
{
    static const QStringList codes{QStringLiteral("CF"),  QStringLiteral("CZC"), QStringLiteral("DCE"),
                                   QStringLiteral("INE"), QStringLiteral("SHF"), QStringLiteral("GFEX")};
    // The lists hold upper case and contains compares exactly, hence the conversion.
    return codes.contains(exchange.toUpper());
}

bool MarketSymbolUtil::isAShare(const QString& exchange)
{
    static const QStringList codes{QStringLiteral("SH"), QStringLiteral("SZ"), QStringLiteral("BJ")};
    return codes.contains(exchange.toUpper());
}

} // namespace candlegraph
