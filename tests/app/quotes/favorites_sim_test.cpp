/*
 * Runs FavoriteMag and QuotationDao against a simulated server owned by the fixture, so requests,
 * uploads and token checks pass over HTTP instead of coming from canned replies. The fixture
 * starts the server, points the service addresses at it and registers the tokens; a test then
 * signs a user in, builds a loaded manager and compares what it shows with what the server stored.
 * Storage, session and server last for a whole test, so a new manager in a later block stands for
 * a restart or a change of user.
 */
#include "waituntil.h"
#include "quotesfixture.h"

#include "app/quotes/favoritemag.h"
#include "app/core/net/serviceconfig.h"
#include "sim/simserver.h"

using namespace app;
using namespace quotestest;

namespace {

class FavoritesSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // Both variables take the address of the running server, so this has to follow start() and
        // come before a manager or DAO sends its first request.
        for (const char* name : {"QUVIO_USERCONFIG_URL", "QUVIO_MARKET_URL"})
            qputenv(name, sim.httpBase().toUtf8());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        installSharedSymbols();
        for (const char* u : {"userA", "userB", "userC"})
            sim.userConfig().addToken(QStringLiteral("tok-") + QString::fromLatin1(u), QString::fromLatin1(u));
    }
    void TearDown() override
    {
        // Environment variables belong to the process, so without this they would outlive the
        // fixture and send later tests to a server that is gone.
        for (const char* name : {"QUVIO_USERCONFIG_URL", "QUVIO_MARKET_URL"})
            qunsetenv(name);
    }
    void signIn(const QString& user)
    {
        // The token has the form registered in SetUp, so "userA" signs in with "tok-userA"; a user
        // not registered there would be refused.
        session.setToken(QStringLiteral("tok-") + user);
        session.setUserId(user);
    }
    std::unique_ptr<FavoriteMag> loaded()
    {
        auto mag = std::make_unique<FavoriteMag>();
        mag->setUsageSink({});
        bool done = false;
        mag->ensureLoaded([&] { done = true; });
        // The load needs the event loop, which qWaitFor runs for at most 10 seconds. A timeout is
        // recorded as a failure, but the manager is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return mag;
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
};

} // namespace

TEST_F(FavoritesSimTest, ServerCopyRoundTripsAndNeverCrossesAccounts)
{
    sim.userConfig().setStored(QStringLiteral("userA"), QStringLiteral("marketChoose"),
                               QStringLiteral(R"([{"name":"黄金","code":"AU","exchangeCode":"SHFE","d":2,"cur":"","t":0,"codeWithEX":"AU.SHFE"}])"));
    signIn(QStringLiteral("userA"));
    {
        auto mag = loaded();
        EXPECT_EQ(codes(mag->userFavorites()), QStringList{"AU.SHFE"});
        EXPECT_FALSE(mag->hotStocks().isEmpty());
        EXPECT_TRUE(sim.hotStocks().lastRefusal.isEmpty()) << sim.hotStocks().lastRefusal.toStdString();
        mag->addFavorite(row(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD.GOODS")));
        // The server may count the save before the manager has handled the reply, so both are
        // awaited before the block destroys the manager.
        WAIT_UNTIL(sim.userConfig().saveCount(QStringLiteral("userA")) == 1 && !mag->isUploading());
        EXPECT_TRUE(sim.userConfig().stored(QStringLiteral("userA"), QStringLiteral("marketChoose")).contains(QStringLiteral("XAUUSD.GOODS")));
    }
    {
        auto mag = loaded(); // the next start
        // The added row went to the top, so the restarted manager must show it ahead of AU.SHFE.
        EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"XAUUSD.GOODS", "AU.SHFE"}));
    }

    // A second user whose list fails: A's stored list is not B's, and B's copy is left alone.
    sim.userConfig().listMode = sim::UserConfigService::Mode::Fail;
    signIn(QStringLiteral("userB"));
    {
        auto mag = loaded();
        EXPECT_FALSE(mag->isFavorite(QStringLiteral("AU.SHFE")));
        // With the server copy unread and no stored list of B's own, the manager falls back to the
        // hot stocks.
        EXPECT_EQ(codes(mag->userFavorites()), mag->hotStocksQuoteCodes());
        mag->addFavorite(row(QStringLiteral("B"), QStringLiteral("B.X")));
        // An upload that must not happen cannot be waited for, so time is let pass in which a
        // wrong one would start.
        PASS_TIMERS_OF(200);
        EXPECT_EQ(sim.userConfig().saveCount(QStringLiteral("userB")), 0);
    }

    // A third user without a copy gets the first upload.
    sim.userConfig().listMode = sim::UserConfigService::Mode::Ok;
    signIn(QStringLiteral("userC"));
    {
        auto mag = loaded();
        mag->addFavorite(row(QStringLiteral("C"), QStringLiteral("C.X")));
        WAIT_UNTIL(sim.userConfig().saveCount(QStringLiteral("userC")) == 1);
        // A save of B's would have come before C's.
        EXPECT_EQ(sim.userConfig().saveCount(QStringLiteral("userB")), 0);
        EXPECT_TRUE(sim.userConfig().stored(QStringLiteral("userC"), QStringLiteral("marketChoose")).contains(QStringLiteral("\"codeWithEX\":\"C.X\"")));
    }
}

TEST_F(FavoritesSimTest, RoutesCheckTheTokenAndTheHotStockHeaders)
{
    // Without a known token the configuration routes refuse.
    session.setToken(QStringLiteral("forged"));
    // Starts with a value, so the empty reply checked below can only have come from the callback.
    std::optional<ordered_json> reply = ordered_json("unset");
    bool done = false;
    QObject ctx;
    QuotationDao().getUserConfigList(&ctx, [&](std::optional<ordered_json> r) {
        reply = std::move(r);
        done = true;
    });
    WAIT_UNTIL(done);
    EXPECT_FALSE(reply.has_value());

    // Without this reset the next wait would end at once on the flag of the first request.
    done = false;
    QuotationDao().getHotStocks(&ctx, [&](std::optional<ordered_json> r) {
        reply = std::move(r);
        done = true;
    });
    WAIT_UNTIL(done);
    // The hot stocks are served with the very token refused above, so this route does not depend
    // on a registered account. The assert stops here because the header checks need an accepted
    // request.
    ASSERT_TRUE(reply.has_value()) << sim.hotStocks().lastRefusal.toStdString();
    QHash<QByteArray, QByteArray> got;
    // HTTP header names ignore case, so they are lowered once and looked up in lower case.
    for (const auto& [k, v] : sim.hotStocks().lastHeaders)
        got.insert(k.toLower(), v);
    EXPECT_EQ(got.value("user-agent"), "Quvio Android Client(v 6.34.3)");
    EXPECT_EQ(got.value("x-version"), "1.0");
    EXPECT_EQ(got.value("x-app-id"), app::ServiceConfig::appId(app::HeaderFamily::Market).toUtf8());
    EXPECT_EQ(got.value("x-udid"), corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()).toUtf8());
    EXPECT_EQ(got.value("x-token"), "forged");
    EXPECT_TRUE(got.value("x-app-ver").endsWith("_base_1.3.17"));
    EXPECT_EQ(got.value("host"), "127.0.0.1");
    EXPECT_EQ(got.value("connection").toLower(), "keep-alive");
}
