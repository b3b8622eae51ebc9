/*
 * Tests how the trading-time tables are refreshed over HTTP from a local simulated server. A
 * refreshing init asks for the summer-time rules and the session table, stores each usable reply
 * in the preferences and signals it, while the running object keeps the tables it started with. A
 * second TradeTimeUtil on the same preferences then shows what was stored. Bad replies, a wrong
 * address and a missing host must leave stored copies alone.
 */
#include "waituntil.h"
#include "chartfixture.h"

#include "candlegraph/util/tradetimeutil.h"

#include "corekit/clock.h"
#include "corekit/sputil.h"
#include "sim/simserver.h"
#include "sim/tradetimefiles.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

using namespace candlegraph;

namespace {

// Records every address asked for, then sends the request as usual.
class RecordingNam : public QNetworkAccessManager {
public:
    QList<QUrl> urls;

protected:
    // Requests of every kind pass through this virtual method, so the list holds them in the order
    // they were issued.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        urls << request.url();
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

class TradeTimeRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This moment is 10:00:00.123 on 4 June 2024 in Beijing. Its milliseconds come back as the
        // t parameter of both addresses, which a running clock would make impossible to compare.
        corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'717'466'400'123));
        ASSERT_TRUE(server.start());
        util.setPreferences(&prefs);
        util.setNetworkAccessManager(&nam);
        util.setFilesHost(server.httpBase() + QStringLiteral("/files"));
    }
    // The fixed time is static state and would otherwise leak into later tests.
    void TearDown() override { corekit::Clock::setSource({}); }

    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    testkit::ScopedTestDirs dirs;
    // The preferences need the directories above them. The util comes last, so it is destroyed
    // before the preferences and the network manager it was given pointers to.
    corekit::SpUtil prefs{dirs.supportDir()};
    sim::SimServer server;
    RecordingNam nam;
    TradeTimeUtil util;
};

} // namespace

TEST_F(TradeTimeRefresh, FetchedTablesServeTheNextStart)
{
    // The spy has to listen before init, or an early signal would be missed.
    QSignalSpy stored(&util, &TradeTimeUtil::tableStored);
    util.init(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.size() == 2; }, 10000));

    ASSERT_EQ(nam.urls.size(), 2);
    EXPECT_EQ(nam.urls[0].path(), QStringLiteral("/files/dealhawk/config/tradeTimeConf/dst_rule.csv"));
    EXPECT_EQ(nam.urls[1].path(), QStringLiteral("/files/dealhawk/config/tradeTimeConf/tradetime.csv"));
    for (const QUrl& url : nam.urls)
        EXPECT_EQ(url.query(), QStringLiteral("t=1717466400123"));

    EXPECT_EQ(prefs.get<QString>(QStringLiteral("spDstRule"), {}), QString::fromLatin1(sim::simDstRuleCsv()));
    EXPECT_EQ(prefs.get<QString>(QStringLiteral("spTradeTime"), {}), QString::fromLatin1(sim::simTradeTimeCsv()));

    // The running tables are the shipped ones still.
    EXPECT_FALSE(util.timeData().contains(QStringLiteral("HSI.HKFE")));
    EXPECT_TRUE(util.timeData().contains(QStringLiteral("US")));

    // The next start reads the stored copies.
    TradeTimeUtil next;
    // This object gets no network manager and init is called without the refresh, so HSI.HKFE can
    // only come from the stored copy.
    next.setPreferences(&prefs);
    next.init();
    EXPECT_TRUE(next.timeData().contains(QStringLiteral("HSI.HKFE")));
    EXPECT_FALSE(next.timeData().contains(QStringLiteral("US")));
    EXPECT_EQ(next.getTimePeriods(QStringLiteral("HSI.HKFE"), charttest::bj(2024, 6, 4, 10, 0)).size(), 3u);
    EXPECT_FALSE(next.dstConf().contains(QStringLiteral("US")));
}

TEST_F(TradeTimeRefresh, AnUnusableReplyKeepsTheStoredCopy)
{
    ASSERT_TRUE(prefs.setString(QStringLiteral("spTradeTime"), QString::fromLatin1(sim::simTradeTimeCsv())));
    server.addFile(QStringLiteral("dealhawk/config/tradeTimeConf/tradetime.csv"), "<html>busy</html>");
    QSignalSpy stored(&util, &TradeTimeUtil::tableStored);
    util.init(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.size() == 1; }, 10000));
    // One signal has come already; the extra time gives a wrong second one the chance to show up.
    PASS_TIMERS_OF(200);
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().front().toString(), QStringLiteral("spDstRule"));
    EXPECT_EQ(prefs.get<QString>(QStringLiteral("spTradeTime"), {}), QString::fromLatin1(sim::simTradeTimeCsv()));

    // A host that answers nothing changes nothing either.
    TradeTimeUtil lost;
    RecordingNam nam2;
    // Another directory means an empty store, apart from the copies written in the first half.
    corekit::SpUtil prefs2(dirs.root());
    lost.setPreferences(&prefs2);
    lost.setNetworkAccessManager(&nam2);
    lost.setFilesHost(server.httpBase() + QStringLiteral("/nowhere"));
    QSignalSpy lostStored(&lost, &TradeTimeUtil::tableStored);
    lost.init(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nam2.urls.size() == 2; }, 2000));
    PASS_TIMERS_OF(300);
    EXPECT_EQ(lostStored.size(), 0);
    // Getting the fallback back proves that the key was never written.
    EXPECT_EQ(prefs2.get<QString>(QStringLiteral("spDstRule"), QStringLiteral("none")), QStringLiteral("none"));

    // Without a files host the refresh is recorded as a failure and the tables still load.
    charttest::RecordedErrors errors;
    TradeTimeUtil noHost;
    noHost.init(true);
    EXPECT_EQ(errors.records.size(), 2u);
    EXPECT_TRUE(noHost.timeData().contains(QStringLiteral("SHF.au")));
}
