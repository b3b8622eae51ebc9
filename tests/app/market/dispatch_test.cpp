/*
 * Feeds hand-built packets to a recording socket manager and checks which callbacks hear them, in
 * what order, and what is sent back. The message code at the front of a packet selects the
 * handler, which parses the payload, updates the shared caches and then goes through the callback
 * registries. Outgoing requests are collected in m.sent, where tests read them byte by byte. The
 * trend manager, server clock and caches are shared instances that outlive a test, so a listener
 * added to them has to be removed again.
 */
#include "app/market/marketseams.h"
#include "app/market/quotecachemanager.h"
#include "app/market/servertimeutil.h"
#include "app/market/tradestatuscache.h"
#include "app/market/trendmanager.h"
#include "marketfixture.h"
#include "support/fakesession.h"

#include <QSet>
#include <limits>

using namespace app;
using corekit::ByteBuffer;
using markettest::KLineRecorder;
using markettest::LogTail;
using markettest::packet;
using markettest::RecordingManager;

namespace {

class Dispatch : public ::testing::Test {
protected:
    // Several tests count lines that are logged once per code, so what has been logged already
    // must be forgotten first.
    void SetUp() override { MarketSocketLog::resetForTests(); }
    testkit::ScopedTestDirs dirs; // the error report writes its crash log here
    // Members are built in order, so the session exists before the manager and is destroyed after
    // it.
    testsupport::FakeSession session;
    RecordingManager m;
};

QByteArray quotePacket(const QString& code, double price, double histClose = 100)
{
    return packet(10005, [&](ByteBuffer& w) { markettest::writeQuote(w, code, price, histClose); });
}

} // namespace

TEST_F(Dispatch, TheHandlerMapHoldsTheEighteenInboundCodes)
{
    QList<int> codes = m.handledCodes();
    // Sorted so that the order of the handler map does not matter. A new inbound code has to be
    // added to this list.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<int>{714, 798, 2001, 5001, 5002, 5005, 10003, 10004, 10005, 10006, 10007, 10017, 10018,
                                 10020, 10025, 10027, 10126, 20002}));
}

TEST_F(Dispatch, UnknownCodesAreLoggedOncePerCode)
{
    LogTail log;
    m.receiveMsgPacket(QByteArray("\x01", 1));
    // A different byte but the same code: a frame too short for the two-byte code reads as -1, so
    // both share one log line.
    m.receiveMsgPacket(QByteArray("\x02", 1));
    m.receiveMsgPacket(packet(4242));
    EXPECT_EQ(log.count(QStringLiteral("未注册消息码 code=-1（仅提示一次）")), 1) << "a 1-byte frame has the code -1";
    EXPECT_EQ(log.count(QStringLiteral("未注册消息码 code=4242")), 1);
    EXPECT_TRUE(m.sent.isEmpty());
}

TEST_F(Dispatch, RegistriesReplaceOrKeepAsEachOneIs)
{
    QStringList calls;
    int owner = 0;
    // Each registry has its own rule for a second registration under the same key. Trade status,
    // broadcast and volume tick keep the first; quotes take the latest.
    m.addOnCodeTradeStatusCallback(&owner, [&](const QString&, const CodeTradeStatusMo&) { calls << "status1"; });
    m.addOnCodeTradeStatusCallback(&owner, [&](const QString&, const CodeTradeStatusMo&) { calls << "status2"; });
    m.addOnAdvancedQuoteCallback(&owner, [&](const QString&, const QuoteMo&) { calls << "quote1"; });
    m.addOnAdvancedQuoteCallback(&owner, [&](const QString&, const QuoteMo&) { calls << "quote2"; });
    m.addOnBroadcastEventCallback(&owner, [&](int, const QString& t) { calls << "bc1:" + t; });
    m.addOnBroadcastEventCallback(&owner, [&](int, const QString& t) { calls << "bc2:" + t; });
    // These callbacks are keyed by name, not by owner. The first function of the pair takes
    // snapshots, the second single ticks, which is what the 10025 packet below delivers.
    m.addOnVolTickCallback(QStringLiteral("pane"), {[&](const QString&, const QList<VolTickMetaInfoMo>&) {},
                                                   [&](const QString&, const VolTickMetaInfoMo&) { calls << "vt1"; }});
    m.addOnVolTickCallback(QStringLiteral("pane"), {{}, [&](const QString&, const VolTickMetaInfoMo&) { calls << "vt2"; }});

    m.receiveMsgPacket(packet(714, [](ByteBuffer& w) { w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt8(3).writeUint32(0); }));
    m.receiveMsgPacket(quotePacket(QStringLiteral("XAUUSD.GOODS"), 2000));
    m.receiveMsgPacket(packet(5002, [](ByteBuffer& w) { w.writeString(QStringLiteral("hi")); }));
    m.receiveMsgPacket(packet(10025, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt32(0).writeInt32(1).writeInt8(0);
        w.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(1e6).writeInt32(1).writeInt32(1).writeInt32(1).writeInt16(0);
    }));
    EXPECT_EQ(calls, (QStringList{"status1", "quote2", "bc1:hi", "vt1"}));
    // The status 3 from the 714 packet also lands in the shared cache, not only with the callback.
    EXPECT_EQ(TradeStatusCache::instance().get(QStringLiteral("XAUUSD.GOODS")), 3);

    calls.clear();
    m.removeOnAdvancedQuoteCallback(&owner);
    m.removeOnAdvancedQuoteCallback(&owner); // absent: nothing
    m.receiveMsgPacket(quotePacket(QStringLiteral("XAUUSD.GOODS"), 2000));
    // One removal is enough, because the second registration replaced the first instead of
    // stacking on it.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Dispatch, QuotesAreCachedThenDeliveredAndAZeroPriceIsNotedOncePerCode)
{
    LogTail log;
    KLineRecorder listener;
    QStringList order;
    listener.onAdvancedQuoteCallback = [&](const QString& c, const QuoteMo&) { order << "kline:" + c; };
    int owner = 0;
    // The listener is registered by pointer under the owner's address, so it has to stay alive
    // while packets are delivered.
    m.addOnKLineCallback(&owner, &listener);
    m.addOnAdvancedQuoteCallback(&owner, [&](const QString& c, const QuoteMo& q) {
        order << "quote:" + c;
        // The cache already holds what the listeners are told.
        EXPECT_EQ(QuoteCacheManager::instance().getCache(c)->price, q.price);
    });
    m.receiveMsgPacket(quotePacket(QStringLiteral("ZERO.GOODS"), 0));
    m.receiveMsgPacket(quotePacket(QStringLiteral("ZERO.GOODS"), 0));
    // For each packet the K-line listeners come before the quote callbacks. A zero price is still
    // delivered both times; only its log line is limited to one.
    EXPECT_EQ(order, (QStringList{"kline:ZERO.GOODS", "quote:ZERO.GOODS", "kline:ZERO.GOODS", "quote:ZERO.GOODS"}));
    EXPECT_EQ(log.count(QStringLiteral("高级报价价格为0 fullCode=ZERO.GOODS")), 1);
}

TEST_F(Dispatch, DeliveryOverARegistryThatChangesUnderIt)
{
    int a = 0, b = 0, c = 0;
    QStringList calls;
    // A removes itself and B; C is added during the delivery and first hears the next one.
    m.addOnAdvancedQuoteCallback(&a, [&](const QString&, const QuoteMo&) {
        calls << "A";
        // The callback goes on using its captures after removing itself, so the manager must keep
        // the function alive until it returns.
        m.removeOnAdvancedQuoteCallback(&a);
        m.removeOnAdvancedQuoteCallback(&b);
        m.addOnAdvancedQuoteCallback(&c, [&](const QString&, const QuoteMo&) { calls << "C"; });
    });
    // B stands after A and is removed before its turn, so it does not hear even the packet in
    // progress.
    m.addOnAdvancedQuoteCallback(&b, [&](const QString&, const QuoteMo&) { calls << "B"; });
    m.receiveMsgPacket(quotePacket(QStringLiteral("X.Y"), 1));
    m.receiveMsgPacket(quotePacket(QStringLiteral("X.Y"), 1));
    EXPECT_EQ(calls, (QStringList{"A", "C"}));
    // A and B are gone and C was added once, as A ran only once.
    EXPECT_EQ(m.quoteCallbackCount(), 1);

    // The same for the trend and server-clock listeners.
    QStringList trend;
    TrendManager& trends = TrendManager::instance();
    trends.addListener(QStringLiteral("t1"), [&](const TrendDataMo& d) {
        trend << "t1:" + d.code;
        trends.removeListener(QStringLiteral("t1"));
        trends.removeListener(QStringLiteral("t2"));
    });
    trends.addListener(QStringLiteral("t2"), [&](const TrendDataMo&) { trend << "t2"; });
    // Calls the listeners directly: t1 removes itself and t2, so t2 is passed over in this same
    // delivery.
    trends.onGetData(QStringLiteral("AU"), 1, {});
    EXPECT_EQ(trend, QStringList{"t1:AU"});
    EXPECT_EQ(trends.listenerCount(), 0);

    // A clock of its own, so the shared instance keeps its time. Its listener is called from
    // within setTime, and after removing itself it misses the second call.
    ServerTimeUtil clock(60000);
    int ticks = 0;
    clock.addTimeChangedListener(&a, [&](qint64) {
        ++ticks;
        clock.removeTimeChangedListener(&a);
    });
    clock.setTime(5);
    clock.setTime(6);
    EXPECT_EQ(ticks, 1);
}

TEST_F(Dispatch, QuoteSubscriptionDropsRepeatsAndUsesTheSessionsTier)
{
    session.setQuoteFrequencyMs(0);
    m.sendAdvancedQuoteSubscription({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}, 999);
    ASSERT_EQ(m.sent.size(), 1);
    // In little-endian bytes: 1327 is code 10003, 00000000 the frequency, 0200 two codes, then
    // 0100 41 for "A" and 0100 42 for "B", each with its length in front. The session's 0 wins
    // over the 999 passed in.
    EXPECT_EQ(m.sent[0], QByteArray::fromHex("1327000000000200010041010042")) << "frequency 0 from the session";
    EXPECT_EQ(m.quoteCodeSet().list(), (QStringList{"A", "B"}));

    // A subscription of hundreds of codes goes whole.
    QStringList many;
    // The number is padded to four digits, giving SYM0000.GOODS to SYM0299.GOODS, all different,
    // so none is dropped as a repeat.
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("SYM%1.GOODS").arg(i, 4, 10, QLatin1Char('0'));
    m.sendAdvancedQuoteSubscription(many, 0);
    // Reading moves a position forward, so the fields must be taken in the order they were
    // written, even those that are not checked.
    ByteBuffer r(m.sent.last());
    EXPECT_EQ(r.readInt16(), 10003);
    (void)r.readInt32();
    ASSERT_EQ(r.readInt16(), 300);
    QStringList back;
    for (int i = 0; i < 300; ++i)
        back << r.readString();
    EXPECT_EQ(back, many);
    // Nothing may follow the last code; a wrong count or length would leave bytes over.
    EXPECT_EQ(r.remaining(), 0);
}

TEST_F(Dispatch, HistoryFileListsBecomeUrlsAndABadNameEndsThePacket)
{
    KLineRecorder listener;
    int owner = 0;
    m.addOnKLineCallback(&owner, &listener);
    // Builds a 10006 answer from the given file names. The code holds a slash on purpose, and the
    // 2 written as a single byte comes back as a path segment of the url.
    auto list = [](const QStringList& names) {
        return packet(10006, [&](ByteBuffer& w) {
            w.writeString(QStringLiteral("Gold/1.CBF")).writeInt16(0).writeInt8(0).writeInt8(2).writeUint64(123);
            w.writeInt8(names.size());
            for (const QString& n : names)
                w.writeString(n);
        });
    };
    m.receiveMsgPacket(list({QStringLiteral("h0.500.100.200")}));
    ASSERT_EQ(listener.files.size(), 1);
    // The slash inside the code becomes %2F, so the code stays one path segment. The name splits
    // at its dots: h0 ends the url, 500 is the count and the last part, 200, the end time.
    EXPECT_EQ(listener.files[0].url, QStringLiteral("https://files.test/kline/Gold%2F1.CBF/2/h0"));
    EXPECT_EQ(listener.files[0].count, 500);
    EXPECT_EQ(listener.files[0].endTime, 200);
    // Letters and the marks !~*'()-_. stay as they are; everything else is encoded by its UTF-8
    // bytes, so é takes two escapes.
    EXPECT_EQ(AbsSocketManager::encodeUriComponent(QStringLiteral("a b!~*'()-_.é")), QStringLiteral("a%20b!~*'()-_.%C3%A9"));

    LogTail log;
    // The good packet above was recorded here, so the list is emptied before checking that nothing
    // more arrives.
    listener.histories.clear();
    // The second name has three parts instead of four. The good first name is not delivered
    // either, since the listeners are told only after the whole list is parsed.
    m.receiveMsgPacket(list({QStringLiteral("h0.500.100.200"), QStringLiteral("h1.500.100")}));
    m.receiveMsgPacket(list({QStringLiteral("h1.x.100.200")}));
    EXPECT_TRUE(listener.histories.isEmpty()) << "no listener hears a list with a bad name";
    // One line for each failed packet: this message is not limited to once per code.
    EXPECT_EQ(log.count(QStringLiteral("处理消息失败 code=10006")), 2);
}

TEST_F(Dispatch, CountsBeyondTheFrameDropItAtOnce)
{
    KLineRecorder listener;
    int owner = 0;
    m.addOnKLineCallback(&owner, &listener);
    LogTail log;
    QByteArray claim = packet(10007, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt8(1).writeInt32(std::numeric_limits<qint32>::max());
    });
    // Padded to 100 bytes, so some data follows the count, but far too little for the 2147483647
    // bars it claims.
    claim += QByteArray(100 - claim.size(), '\x01');
    m.receiveMsgPacket(claim);
    EXPECT_TRUE(listener.first.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("整帧丢弃 code=10007")), 1);

    // A count that fits is read whole, in wire order.
    m.receiveMsgPacket(packet(10007, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("XAUUSD.GOODS")).writeInt8(1).writeInt32(2);
        markettest::writeBar(w, 200, 2);
        markettest::writeBar(w, 100, 1);
    }));
    ASSERT_EQ(listener.firstBars.size(), 2);
    // The bars are not sorted on reading: 200 was written first and stays first.
    EXPECT_EQ(listener.firstBars[0].time, 200);

    // The same bound for the other counted lists.
    int trendCalls = 0;
    TrendManager::instance().addListener(QStringLiteral("bound"), [&](const TrendDataMo&) { ++trendCalls; });
    m.receiveMsgPacket(packet(20002, [](ByteBuffer& w) {
        w.writeString(QStringLiteral("AU")).writeFloat64(1).writeUint64(0).writeInt32(1000000).writeUint32(0);
    }));
    // The shared clock may hold a time from an earlier test, so the check is for no change and not
    // for a fixed value.
    const qint64 before = ServerTimeUtil::instance().currentTime();
    // The time 77 follows the count, and the claim of 30000 entries must be rejected before that
    // time is applied.
    m.receiveMsgPacket(packet(10003, [](ByteBuffer& w) { w.writeInt16(30000).writeUint32(77); }));
    // 1 << 30 is over a thousand million entries; a reader that reserved room for them before
    // checking the frame would ask for a huge block of memory.
    m.receiveMsgPacket(packet(10126, [](ByteBuffer& w) { w.writeString({}).writeInt8(0).writeInt32(1 << 30); }));
    EXPECT_EQ(trendCalls, 0);
    EXPECT_EQ(ServerTimeUtil::instance().currentTime(), before) << "a dropped acknowledgement sets no clock";
    // The trend manager outlives the test while the listener refers to a local counter, so it must
    // not stay registered.
    TrendManager::instance().removeListener(QStringLiteral("bound"));
}

TEST_F(Dispatch, VolumeTickSnapshotGoesToEveryCallbackPerCodeNewestFirst)
{
    QStringList heard;
    auto cb = [&](const QString& name) {
        // The name is captured by value because the parameter is gone once cb returns; heard lives
        // in the test and is captured by reference.
        return OnVolTickCallback{[&, name](const QString& code, const QList<VolTickMetaInfoMo>& list) {
                                     QStringList times;
                                     for (const auto& t : list)
                                         times << QString::number(t.timestamp);
                                     heard << name + ":" + code + ":" + times.join(QLatin1Char(','));
                                 },
                                 {}};
    };
    m.addOnVolTickCallback(QStringLiteral("p1"), cb(QStringLiteral("p1")));
    m.addOnVolTickCallback(QStringLiteral("p2"), cb(QStringLiteral("p2")));
    // Writes one tick in wire order. With sub-entries it announces 2 and appends 32 bytes, 16 for
    // each; a reader that did not pass over them would misread the tick behind.
    auto tick = [](ByteBuffer& w, const QString& code, qint32 ts, bool subEntries) {
        w.writeInt16(0).writeString(code).writeInt32(0).writeInt32(ts).writeInt8(subEntries ? 1 : 0);
        w.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(2e6).writeInt32(1).writeInt32(1).writeInt32(1);
        w.writeInt16(subEntries ? 2 : 0);
        if (subEntries)
            w.writeBytes(QByteArray(32, '\x05'));
    };
    m.receiveMsgPacket(packet(10126, [&](ByteBuffer& w) {
        // The code in the header differs from those in the ticks and appears nowhere in the
        // result: ticks are grouped by their own code.
        w.writeString(QStringLiteral("unused")).writeInt8(0).writeInt32(4);
        tick(w, QStringLiteral("B"), 60, false);
        tick(w, QStringLiteral("A"), 60, true);
        tick(w, QStringLiteral("B"), 180, false);
        tick(w, QStringLiteral("A"), 120, false);
    }));
    // B comes first because it appears first in the packet. Its ticks arrive as 60, 180 and are
    // handed over as 180, 60, and both callbacks hear B before either hears A.
    EXPECT_EQ(heard, (QStringList{"p1:B:180,60", "p2:B:180,60", "p1:A:120,60", "p2:A:120,60"}));
}

TEST_F(Dispatch, ServerTimeIsSetAndAnsweredAndAcknowledgementsCarryTradeStatus)
{
    m.receiveMsgPacket(packet(798, [](ByteBuffer& w) { w.writeUint32(1700000000); }));
    EXPECT_EQ(ServerTimeUtil::instance().currentTime(), 1700000000);
    ASSERT_EQ(m.sent.size(), 1);
    // The answer goes out from within the handler. It is the bare code: 1F 03 in little-endian is
    // 0x031F, or 799.
    EXPECT_EQ(m.sent[0], QByteArray::fromHex("1F03")) << "799 carries nothing";

    QStringList statuses;
    int owner = 0;
    m.addOnCodeTradeStatusCallback(&owner, [&](const QString& c, const CodeTradeStatusMo& s) {
        statuses << c + "=" + QString::number(s.state);
    });
    m.receiveMsgPacket(packet(10020, [](ByteBuffer& w) {
        // The header is the number of entries, then the server time; the entries follow, each with
        // code, state and a time field.
        w.writeInt16(2).writeUint32(1700000100);
        w.writeString(QStringLiteral("A")).writeInt8(1).writeUint32(0);
        w.writeString(QStringLiteral("B")).writeInt8(2).writeUint32(0);
    }));
    EXPECT_EQ(statuses, (QStringList{"A=1", "B=2"}));
    // An acknowledgement moves the clock as well, 100 seconds on from the 798 packet.
    EXPECT_EQ(ServerTimeUtil::instance().currentTime(), 1700000100);
}

TEST_F(Dispatch, HotEventsOnlyOfTheirKindReachTheSlides)
{
    QStringList hot;
    // The seam is shared by the whole process, so the earlier function is kept and put back at the
    // end.
    auto saved = MarketSeams::current().hotEvent;
    MarketSeams::current().hotEvent = [&](const QString& json) { hot << json; };
    auto event = [](const char* json) { return packet(5001, [&](ByteBuffer& w) { w.writeString(QString::fromUtf8(json)); }); };
    m.receiveMsgPacket(event(R"({"event":"flash_home_hot_update","data":{"id":1}})"));
    m.receiveMsgPacket(event(R"({"event":"other"})"));
    // Valid JSON that is not an object is passed over just like text that does not parse.
    m.receiveMsgPacket(event(R"([1,2])"));
    m.receiveMsgPacket(event("not json"));
    // The slides receive the complete text as it came, not only its data member.
    EXPECT_EQ(hot, QStringList{R"({"event":"flash_home_hot_update","data":{"id":1}})"});
    MarketSeams::current().hotEvent = saved;
}

TEST_F(Dispatch, ReplayAfterLoginSendsEverythingRemembered)
{
    int quoteReplays = 0;
    bool klineActive = false;
    int klineReplays = 0;
    // In order: replay the quotes, tell whether the manager has K-line holders, replay the
    // K-lines. The second is asked at replay time, so changing klineActive later takes effect.
    m.replayHooks = {[&] { ++quoteReplays; }, [&] { return klineActive; }, [&] { ++klineReplays; }};
    m.requestTrend(QStringLiteral("AU"));
    m.requestTrend(QString()); // sent, not remembered
    m.requestVolTick({QStringLiteral("XAUUSD.GOODS")});
    m.requestDanmakuStockRoom(QStringLiteral("XAUUSD.GOODS"), 1);
    m.getKLines({{QStringLiteral("XAUUSD.GOODS"), 2, 13}, {QStringLiteral("XAUUSD.GOODS"), 2, 14}}, 500, 777);
    m.getKLines({{QStringLiteral("XAGUSD.GOODS"), 1, std::nullopt}}, 1000, 888);
    // The two XAUUSD requests differ only in their third value, 13 and 14, and share one entry;
    // XAGUSD adds the second.
    EXPECT_EQ(m.trackedKLineVarieties().size(), 2) << "one entry per code and time type";
    // The requests above were recorded as they went out, so the list is emptied to leave only what
    // the replay sends.
    m.sent.clear();

    m.replaySubscriptions();
    EXPECT_EQ(quoteReplays, 1);
    EXPECT_EQ(m.sentWithCode(20002).size(), 1) << "trend codes again, though their charts are gone";
    EXPECT_EQ(m.sentWithCode(10124).size(), 1);
    EXPECT_EQ(m.sentWithCode(10024).size(), 1);
    // No holders in the manager: the socket's own last request, with its frequency and time.
    ASSERT_EQ(m.sentWithCode(10002).size(), 1);
    ByteBuffer k(m.sentWithCode(10002)[0]);
    (void)k.readInt16();
    // The frequency is that of the latest getKLines call, 1000, and applies to both remembered
    // varieties, not only the one in that call.
    EXPECT_EQ(k.readInt32(), 1000);
    EXPECT_EQ(k.readInt16(), 2);
    // One history request for each remembered variety, while the subscription above carries both
    // in a single frame.
    ASSERT_EQ(m.sentWithCode(10006).size(), 2);
    ByteBuffer h(m.sentWithCode(10006)[0]);
    (void)h.readInt16();
    (void)h.readString();
    (void)h.readInt8();
    // The time also comes from the latest call: 888, not 777.
    EXPECT_EQ(h.readInt64(), 888);
    EXPECT_EQ(klineReplays, 0);

    // With holders the manager replays instead.
    m.sent.clear();
    klineActive = true;
    // The last argument 0 leaves the room that 1 joined, and a room left is no longer remembered.
    m.requestDanmakuStockRoom(QStringLiteral("XAUUSD.GOODS"), 0);
    // Leaving a room is a request too, so it is cleared away before checking that the replay sends
    // none.
    m.sent.clear();
    m.replaySubscriptions();
    EXPECT_EQ(klineReplays, 1);
    EXPECT_TRUE(m.sentWithCode(10002).isEmpty());
    EXPECT_TRUE(m.sentWithCode(10024).isEmpty()) << "the room was left";
}
