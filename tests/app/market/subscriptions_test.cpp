/*
 * Checks how quote and K-line subscriptions from several holders are collected, held back for a
 * quiet time and handed to a sender as one merged list. The sender here only records what it gets,
 * so the tests update holders, wait for the expected number of packets and then read their
 * content. The quote manager stays silent when the union of codes is unchanged and the quotation
 * tab gates it, while the K-line manager sends even an unchanged update. The frequency tiers and
 * the normalising of varieties are plain functions, checked without a manager.
 */
#include "app/core/quotefrequency.h"
#include "waituntil.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "marketfixture.h"

#include <QTest>

using namespace app;

namespace {

// Records each packet in order. The function returned by sender() captures this, so the recorder
// must be declared before the manager that holds it and must stay where it is.
struct Sent {
    QList<QStringList> packets;
    QuoteSubscriptionManager::Sender sender()
    {
        return [this](const QStringList& codes) { packets << codes; };
    }
};

} // namespace

TEST(QuoteSubscriptions, HoldersMergeIntoOnePacketAfterTheQuietTime)
{
    Sent sent;
    QuoteSubscriptionManager m(sent.sender());
    // Without an active tab nothing would be sent, however long the test waits.
    m.setQuotationTabActive(true);
    // Only the address of this variable matters: it identifies the holder, and the value is not
    // read. A plain text, as in the next update, serves as a key too.
    int list = 0;
    m.updateHolder(QuoteHolderKey::of(&list), {QStringLiteral("A"), QStringLiteral("B")});
    m.updateHolder(QStringLiteral("search"), {QStringLiteral("B"), QStringLiteral("C")});
    // Updating only schedules. Both holders are in place before the timer fires, so B, held twice,
    // goes out once in a single packet.
    EXPECT_TRUE(sent.packets.isEmpty());
    WAIT_UNTIL(sent.packets.size() == 1);
    EXPECT_EQ(sent.packets[0], (QStringList{"A", "B", "C"}));

    // The same codes again, reordered or repeated, schedule nothing.
    m.updateHolder(QuoteHolderKey::of(&list), {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A")});
    EXPECT_FALSE(m.flushPending());
    // A replaced holder that leaves the union as it was sends nothing either.
    m.updateHolder(QStringLiteral("search"), {QStringLiteral("C"), QStringLiteral("A")});
    // Neither replacement changes the union: the list still holds A and B, and search keeps C both
    // times. The empty text is dropped, so it does not count as a fourth code.
    m.updateHolder(QStringLiteral("search"), {QStringLiteral("C"), QString(), QStringLiteral("B")});
    // Three times the flush delay leaves room for a wrongly scheduled packet to arrive before the
    // count is checked.
    PASS_TIMERS_OF(3 * QuoteSubscriptionManager::kFlushDelayMs);
    EXPECT_EQ(sent.packets.size(), 1);

    // Only empty texts: an empty set, still a holder.
    m.updateHolder(QStringLiteral("empty"), {QString(), QString()});
    // The three are the list, search and empty.
    EXPECT_EQ(m.holderCount(), 3);
    // Dropping search takes C out of the union. The next packet carries the full remaining set, A
    // and B, not the difference, and removing an unknown key has no effect.
    m.removeHolder(QStringLiteral("search"));
    m.removeHolder(QStringLiteral("nobody"));
    WAIT_UNTIL(sent.packets.size() == 2);
    EXPECT_EQ(sent.packets[1], (QStringList{"A", "B"}));
}

TEST(QuoteSubscriptions, TheQuotationTabGatesTheSetAndTheReplay)
{
    Sent sent;
    QuoteSubscriptionManager m(sent.sender());
    // The codes are kept although the tab is inactive, so activating it later sends them without
    // another update.
    m.updateHolder(QStringLiteral("board"), {QStringLiteral("A"), QStringLiteral("B")});
    PASS_TIMERS_OF(3 * QuoteSubscriptionManager::kFlushDelayMs);
    EXPECT_TRUE(sent.packets.isEmpty()) << "nothing before the tab is active";
    m.replay();
    EXPECT_TRUE(sent.packets.isEmpty()) << "no replay with the tab inactive";

    m.setQuotationTabActive(true);
    WAIT_UNTIL(sent.packets.size() == 1);
    // The empty packet goes out inside this call, with no quiet time, which is why the count is
    // checked without waiting.
    m.setQuotationTabActive(false);
    ASSERT_EQ(sent.packets.size(), 2) << "leaving the tab subscribes to nothing at once";
    EXPECT_TRUE(sent.packets[1].isEmpty());
    // Leaving a second time is no change, so no second empty packet follows.
    m.setQuotationTabActive(false);
    m.replay();
    EXPECT_EQ(sent.packets.size(), 2);

    m.setQuotationTabActive(true);
    EXPECT_EQ(sent.packets.size(), 2) << "coming back waits for the quiet time";
    // No holder has changed, yet both codes are sent again, because the last packet sent was the
    // empty one.
    WAIT_UNTIL(sent.packets.size() == 3);
    EXPECT_EQ(sent.packets[2], (QStringList{"A", "B"}));
    // A replay sends at once and does not care that the set equals the last one sent.
    m.replay();
    ASSERT_EQ(sent.packets.size(), 4);
    EXPECT_EQ(sent.packets[3], (QStringList{"A", "B"}));
}

TEST(QuoteSubscriptions, TheTraceIsFormedOnlyWithASink)
{
    QStringList lines;
    // The sink is shared by the whole process and captures a local list by reference. It is
    // emptied again below, before that list goes out of scope.
    QuoteTraceLog::sink() = [&](const QString& l) { lines << l; };
    Sent sent;
    QuoteSubscriptionManager m(sent.sender());
    m.setQuotationTabActive(true);
    QStringList codes;
    // Builds C10 down to C01, padded to two digits so that text order equals number order. The
    // trace shows them ascending, lists the first eight and counts the other two as "+2".
    for (int i = 10; i > 0; --i)
        codes << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    m.updateHolder(QStringLiteral("list"), codes);
    WAIT_UNTIL(sent.packets.size() == 1);
    QuoteTraceLog::sink() = {};
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Sub TabActive false→true holders=0 lastSent=0"));
    EXPECT_EQ(lines[1], QStringLiteral("Sub update key=list active=true count=10 codes=[C01, C02, C03, C04, C05, C06, C07, "
                                       "C08, ...+2]"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Sub flush tabActive=true count 0→10 added=10 removed=0 holders=[list:10]")));
    EXPECT_EQ(QuoteTraceLog::codeList({}), QStringLiteral("[]"));
    int object = 0;
    // The description starts with the type name and goes on with something specific to the object,
    // so only the prefix is fixed.
    EXPECT_TRUE(QuoteHolderKey::of(&object).describe().startsWith(QStringLiteral("int@")));
}

TEST(QuoteFrequency, TheTierIsThePreferredOneAsFarAsTheAccountAllows)
{
    struct Row {
        bool signedIn, vip;
        int preferred, expected;
    };
    // The result is the slower, that is larger, of the preferred interval and the one the account
    // allows: 0 for VIP, 1000 when signed in, 3000 otherwise. Preferring 0 when signed in without
    // VIP gives 1000. The value 500 matches no tier and counts as 3000, so even a VIP gets 3000.
    const Row rows[] = {
        {true, true, 500, 3000},  // no tier: guest
        {true, false, 0, 1000},
        {true, true, 1000, 1000},
        {false, true, 0, 0},      // the VIP flag alone grants live
        {false, false, 0, 3000},
        {true, true, 3000, 3000}, // never faster than preferred
        {false, false, 1000, 3000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(QuoteFrequencyConfig::effectiveMs(r.signedIn, r.vip, r.preferred), r.expected)
            << r.signedIn << r.vip << " " << r.preferred;
    EXPECT_EQ(QuoteFrequencyConfig::labelOf(QuoteFrequencyTier::vip), QStringLiteral("实时"));
    EXPECT_EQ(QuoteFrequencyConfig::labelOf(QuoteFrequencyTier::guest), QStringLiteral("3秒"));
    EXPECT_EQ(QuoteFrequencyConfig::tierFromMs(1000), QuoteFrequencyTier::loggedIn);
    EXPECT_FALSE(QuoteFrequencyConfig::tierFromMs(500));
    EXPECT_EQ(quoteFrequencyTierText(QuoteFrequencyTier::loggedIn), QStringLiteral("QuoteFrequencyTier.loggedIn"));
}

namespace {

// Besides recording the list, the sender checks that each request carries 1000 as its second
// argument. As above, the recorder must outlive the manager.
struct KSent {
    QList<QList<KLineVariety>> calls;
    KLineSubscriptionManager::Sender sender()
    {
        return [this](const QList<KLineVariety>& v, int f) {
            EXPECT_EQ(f, 1000);
            calls << v;
        };
    }
};

// The time type is derived from the period. Periods 13 and 14 both give 2, which is what lets two
// charts share one socket variety.
KLineVariety variety(const char* code, int period)
{
    return {QString::fromLatin1(code), SocketFactory::periodToTimeType(period), period};
}

} // namespace

TEST(KLineSubscriptions, ChartsOfOneSymbolShareASocketVariety)
{
    KSent sent;
    KLineSubscriptionManager m(sent.sender());
    auto ten = std::make_shared<KLineSubscriptionHolderKey>();
    auto fifteen = std::make_shared<KLineSubscriptionHolderKey>();
    m.updateHolder(ten, {variety("XAUUSD.GOODS", 13)});
    m.updateHolder(fifteen, {variety("XAUUSD.GOODS", 14)});
    WAIT_UNTIL(sent.calls.size() == 1);
    // Two holders, one entry: the socket key is made of code and time type only. The signature
    // below still lists both periods, so the manager can tell the holders apart.
    ASSERT_EQ(sent.calls[0].size(), 1);
    EXPECT_EQ(sent.calls[0][0].socketKey(), QStringLiteral("XAUUSD.GOODS:2"));
    EXPECT_FALSE(sent.calls[0][0].period) << "the socket is asked without the period";
    EXPECT_EQ(m.lastSignature(), QStringLiteral("KLineSubscriptionHolderKey:XAUUSD.GOODS:2:13:1000|"
                                                "KLineSubscriptionHolderKey:XAUUSD.GOODS:2:14:1000"));

    // Two views of the same series: removing one changes the signature, so it is sent again.
    auto twin = std::make_shared<KLineSubscriptionHolderKey>();
    m.updateHolder(twin, {variety("XAUUSD.GOODS", 14)});
    WAIT_UNTIL(sent.calls.size() == 2);
    m.removeHolder(twin);
    WAIT_UNTIL(sent.calls.size() == 3);
    // The request is the same as the first one; only the signature differed, and that was enough
    // to send it.
    EXPECT_EQ(sent.calls[2], sent.calls[0]);

    // A replay sends the last list again.
    m.replay();
    ASSERT_EQ(sent.calls.size(), 4);
    EXPECT_EQ(sent.calls[3], sent.calls[0]);

    // Removing the rest sends nothing (the server keeps the subscription) and leaves the
    // manager nothing to replay: without holders the socket replays its own last request.
    m.removeHolder(ten);
    m.removeHolder(fifteen);
    PASS_TIMERS_OF(3 * KLineSubscriptionManager::kFlushDelayMs);
    EXPECT_EQ(sent.calls.size(), 4);
    EXPECT_FALSE(m.hasActiveHolders());
    m.replay();
    EXPECT_EQ(sent.calls.size(), 4);
}

TEST(KLineSubscriptions, UpdatesAreForcedAndDisposedKeysArePruned)
{
    KSent sent;
    KLineSubscriptionManager m(sent.sender());
    auto chart = std::make_shared<KLineSubscriptionHolderKey>();
    m.updateHolder(chart, {variety("XAGUSD.GOODS", 5)});
    // Two updates within the quiet time still make one call. Forcing applies to each flush, not to
    // each update.
    m.updateHolder(chart, {variety("XAGUSD.GOODS", 5)});
    WAIT_UNTIL(sent.calls.size() == 1);
    m.updateHolder(chart, {variety("XAGUSD.GOODS", 5)});
    WAIT_UNTIL(sent.calls.size() == 2); // an unchanged list is sent all the same

    // A key disposed before the flush is pruned and its series are not asked for.
    auto gone = std::make_shared<KLineSubscriptionHolderKey>();
    m.updateHolder(gone, {variety("USOIL.GOODS", 1)});
    gone->markDisposed();
    // The flush still happens, although the holder that asked for it is gone, and it carries the
    // series of the remaining chart alone.
    WAIT_UNTIL(sent.calls.size() == 3);
    EXPECT_EQ(sent.calls[2].size(), 1);
    EXPECT_EQ(sent.calls[2][0].fullCode, QStringLiteral("XAGUSD.GOODS"));
    EXPECT_EQ(m.holderCount(), 1);
    m.updateHolder(gone, {variety("USOIL.GOODS", 1)});
    EXPECT_EQ(m.holderCount(), 1) << "a disposed key cannot come back";

    EXPECT_EQ(KLineSubscriptionHolderKey::describeLifecycle(*chart), QStringLiteral("kline"));
    EXPECT_EQ(KLineSubscriptionHolderKey::describeLifecycle(*gone), QStringLiteral("defunct"));
    // Keys that are not lifecycle keys are accepted too: a text is described as "legacy", and a
    // number counts as alive because it has no disposed state.
    EXPECT_EQ(KLineSubscriptionHolderKey::describeLifecycle(QString()), QStringLiteral("legacy"));
    EXPECT_TRUE(KLineSubscriptionHolderKey::isAliveKey(42));
    EXPECT_FALSE(KLineSubscriptionHolderKey::isAliveKey(*gone));
}

TEST(KLineSubscriptions, VarietiesAreNormalised)
{
    // Parsing from text keeps the kinds exactly as a JSON document would give them, such as "2"
    // against 2 against 2.5.
    auto v = [](const char* json) { return KLineVariety::fromJson(ordered_json::parse(json)); };
    EXPECT_FALSE(v(R"({"timeType":2})")) << "no full code";
    EXPECT_FALSE(v(R"({"fullCode":"A","timeType":"2"})")) << "a time type that is not an integer";
    EXPECT_FALSE(v(R"({"fullCode":"A","timeType":2.5})"));
    const auto textPeriod = v(R"({"fullCode":"A","timeType":2,"period":"13"})");
    ASSERT_TRUE(textPeriod);
    EXPECT_FALSE(textPeriod->period) << "keeps its place without a period";
    EXPECT_EQ(v(R"({"fullCode":"A","timeType":2,"period":13})")->holderKey(), QStringLiteral("A:2:13"));

    // Five entries become three: the one without a code and the repeated A:2:13 are dropped, and
    // the first occurrences keep their order. An entry without a period is distinct from those
    // with one.
    const auto list = KLineSubscriptionManager::normalise(
        {{QStringLiteral("A"), 2, 13}, {QString(), 2, 13}, {QStringLiteral("A"), 2, 13}, {QStringLiteral("A"), 2, 14},
         {QStringLiteral("A"), 2, std::nullopt}});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].holderKey(), QStringLiteral("A:2:14"));
    EXPECT_EQ(list[2].holderKey(), QStringLiteral("A:2"));
}
