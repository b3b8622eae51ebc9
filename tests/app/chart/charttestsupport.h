#pragma once

// Helpers the chart test files have in common.
#include "../market/marketfixture.h"

#include "app/market/socketfactory.h"
#include "candlegraph/core/klineglobal.h"

#include <QString>
#include <QStringList>

namespace charttest {

// What the market socket delivers: a quote, and a symbol's trade state.
inline void deliverQuote(const QString& code, double price, double histClose)
{
    app::SocketFactory::instance().manager().receiveMsgPacket(
        markettest::packet(10005, [&](corekit::ByteBuffer& w) { markettest::writeQuote(w, code, price, histClose); }));
}
inline void deliverTradeState(const QString& code, int state)
{
    app::SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(714, [&](corekit::ByteBuffer& w) {
        w.writeString(code).writeInt8(state).writeUint32(0);
    }));
}

// Symbols listed for the unit switch for the life of the object. The tests list symbols
// under exchanges of their own, so the process-wide quote and trade-state caches and the
// run-wide unit memory keep no state of the real ones for other tests.
struct ListedForRmb {
    explicit ListedForRmb(QStringList c) : codes(std::move(c)) { candlegraph::KLineGlobal::symbolToRmbConfigs() << codes; }
    ~ListedForRmb()
    {
        for (const QString& c : codes)
            candlegraph::KLineGlobal::symbolToRmbConfigs().removeAll(c);
    }
    QStringList codes;
};

// One usage event as the chart screens report it.
struct UsageEvent {
    QString opn, pn, mn, opo, opp;
};

} // namespace charttest
