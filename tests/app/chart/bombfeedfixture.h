/*
 * Shared helpers for tests of the capital-bomb feed of a chart cell. Market data enters as binary
 * packets pushed into the socket manager, and indicator requests go to a simulator whose calls can
 * be counted. What the feed passes on is caught by a recording sink. A test signs a user in, sets
 * up the cell, delivers packets and then compares the sink's call list.
 */
#pragma once

#include "../market/marketfixture.h"
#include "waituntil.h"

#include "app/account/userinfomag.h"
#include "app/chart/cell/panelbombfeed.h"
#include "app/market/domains.h"
#include "app/market/socketfactory.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace bombtest {

inline const QString kGold = QStringLiteral("XAUUSD.GOODS");
inline const QString kBombName = QStringLiteral("资金炸弹");
inline const QString kLatestPath = QStringLiteral("/symbol-historical-transaction/getLatest");
inline const QString kHistoryPath = QStringLiteral("/symbol-historical-transaction/getBombHistoryData");

// What the feed handed to the chart, in order.
class RecordingSink : public app::chart::PanelBombSink {
public:
    // The call list keeps order and sizes, while the two lists keep only the latest content. Both
    // transaction setters write to the same list, so only the call text, "txData" or "txList",
    // tells which one was used.
    void setSecondaryIndicator(bool on) override { calls << (on ? QStringLiteral("pane:on") : QStringLiteral("pane:off")); }
    void setBombData(const candlegraph::BombList& b) override
    {
        calls << QStringLiteral("bombs:%1").arg(b.size());
        bombs = b;
    }
    void setTransactionData(const candlegraph::TransactionListDataMo& d) override
    {
        calls << QStringLiteral("txData:%1").arg(d.data.size());
        transactions = d.data;
    }
    void setTransactionList(const candlegraph::BombList& t) override
    {
        calls << QStringLiteral("txList:%1").arg(t.size());
        transactions = t;
    }
    QStringList calls;
    candlegraph::BombList bombs;
    candlegraph::BombList transactions;
};

// The amount follows from the volume, 10 giving 1000, while both shares stay at 0.5 whatever
// turnovers are passed.
inline ordered_json record(qint64 time, qint64 mul, qint64 shrt, qint64 volume = 10)
{
    return {{"volume", volume}, {"amount", volume * 100}, {"mul_order_tur", mul}, {"short_order_tur", shrt},
            {"mul_per", 0.5}, {"short_per", 0.5}, {"time", time}};
}

inline candlegraph::BombPtr bomb(qint64 time, qint64 mul, qint64 shrt, qint64 volume = 10)
{
    // Goes through the JSON reader, so a bomb made here has the same fields as one parsed from a
    // service record. The result is dereferenced unchecked, which needs a record that parses.
    return std::make_shared<candlegraph::BombMo>(*candlegraph::BombMo::fromJson(record(time, mul, shrt, volume)));
}

inline QList<qint64> timesOf(const candlegraph::BombList& list)
{
    QList<qint64> out;
    for (const auto& b : list)
        out << b->time;
    return out;
}

// What the market socket delivers.
inline void deliverBroadcast(int type, const QString& text)
{
    app::SocketFactory::instance().manager().receiveMsgPacket(
        markettest::packet(5005, [&](corekit::ByteBuffer& w) { w.writeInt32(type).writeString(text); }));
}

struct Tick {
    QString code;
    qint64 timestamp;
    double close = 10;
    int volume = 5;
    int bid = 3;
    int ask = 1;
};

// The reader takes fields by position, so order and widths must stay as they are. The close is
// sent multiplied by a million, 10 becoming 10000000, and the timestamp must fit into 32 bits.
inline void writeTick(corekit::ByteBuffer& w, const Tick& t)
{
    w.writeString(t.code).writeInt32(0).writeInt32(qint32(t.timestamp)).writeInt8(0);
    w.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(t.close * 1e6);
    w.writeInt32(t.volume).writeInt32(t.bid).writeInt32(t.ask).writeInt16(0);
}

inline void deliverSnapshot(const QList<Tick>& ticks)
{
    app::SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(10126, [&](corekit::ByteBuffer& w) {
        // The count has to match the ticks that follow. Here each tick has a 16-bit field in front
        // of it, which the single update below does not have.
        w.writeString(QString()).writeInt8(0).writeInt32(ticks.size());
        for (const Tick& t : ticks) {
            w.writeInt16(0);
            writeTick(w, t);
        }
    }));
}

inline void deliverUpdate(const Tick& t)
{
    app::SocketFactory::instance().manager().receiveMsgPacket(
        markettest::packet(10025, [&](corekit::ByteBuffer& w) { writeTick(w, t); }));
}

// The simulator on a free port with the indicator service pointed at it, and a user record
// the feed reads its membership from.
class FeedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        ASSERT_TRUE(sim.start());
        // The address exists only once the simulator runs, and the domains are refreshed after the
        // variable is set so that they pick it up. TearDown keeps the same order when it removes
        // the variable.
        qputenv("QUVIO_MARKET_INDICATORS_URL", sim.httpBase().toUtf8());
        app::Domains::refresh();
    }
    void TearDown() override
    {
        // A test may have replaced the clock's source, which is global; an empty one ends that.
        corekit::Clock::setSource({});
        qunsetenv("QUVIO_MARKET_INDICATORS_URL");
        app::Domains::refresh();
    }

    // Fills the fixture's own user record, not the shared instance. Without vip the whole vip_info
    // block is absent, rather than present with a zero.
    void signIn(bool vip)
    {
        ordered_json u = {{"id", 1001}, {"nick", "tester"}, {"token", "tok-1001"}, {"session", "s1"}};
        if (vip)
            u["vip_info"] = {{"ucenter_vip", {{"is_vip", 1}}}};
        ASSERT_TRUE(users.fromJson(u, {}, false));
    }
    [[nodiscard]] int callsTo(const QString& path) { return int(sim.routes().calls(path).size()); }
    // The feed on a cell, with its inputs given and the first sync run.
    void setUpCell(app::chart::PanelBombFeed& feed, const QString& symbol, QStringList indicators = {kBombName})
    {
        feed.setSymbol(symbol);
        feed.setSecondaryIndicators(indicators);
    }

    // Declared first and so destroyed last: the directories outlive the simulator and the user
    // record.
    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
    app::UserInfoMag users;
};

} // namespace bombtest
