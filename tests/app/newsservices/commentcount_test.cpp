/*
 * Tests the comment count from its JSON record up to the cached fetch, and the bookmark key set
 * beside it. The fixture points QUVIO_COMMENT_URL at a local simulator and resets the
 * NewsCommentMag singleton around each of its tests, so counts can be seeded, requests failed and
 * recorded calls read back. The fetch tests set the value a caller receives against the number of
 * calls on the count route, because that number is what tells a cached answer from a fetched one.
 */
#include "support/fakesession.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/newscommentmag.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

class CommentCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        ASSERT_TRUE(sim.start());
        // The address is known only once the simulator has started, so this comes after start().
        qputenv("QUVIO_COMMENT_URL", (sim.httpBase() + sim::CommentService::kBase).toUtf8());
        NewsCommentMag::instance().resetForTests();
    }
    void TearDown() override
    {
        // Runs while the simulator and the context still exist: the members are destroyed after
        // TearDown().
        NewsCommentMag::instance().resetForTests();
        qunsetenv("QUVIO_COMMENT_URL");
    }
    // Waits for the count of one id, as the cache gives it.
    NewsCommentCountModel fetch(const QString& id, bool force = false)
    {
        std::optional<NewsCommentCountModel> got;
        NewsCommentMag::instance().fetchCommentCountCached(id, &context, [&](NewsCommentCountModel c) { got = c; }, force);
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000)) << id.toStdString();
        // No test here expects -9, so a timeout cannot pass for an answer. The failed wait is
        // recorded without ending the test, which is why a value is still needed.
        return got.value_or(NewsCommentCountModel{-9, -9});
    }

    // Members go in reverse order: context first, which drops its connections, then the simulator,
    // the session and the folders last.
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QObject context;
};

} // namespace

TEST(CommentCountModel, ReadsTheDataObjectLenientlyAndDefaultsOtherwise)
{
    struct Case { const char* reply; qint64 total, allowed; };
    // Fractions are cut towards zero (7.9 gives 7, -2.5 gives -2) and a hex text counts as a
    // number, but "3.5" and true are no integers and give 0. An empty data object reads as allowed
    // 0, while a reply without a data object keeps -1, so the two stay distinguishable.
    const Case cases[] = {
        {R"({"status":200,"data":{"total":12,"allowed":1}})", 12, 1},
        {R"({"data":{"total":"42","allowed":"0x1"}})", 42, 1},
        {R"({"data":{"total":7.9,"allowed":-2.5}})", 7, -2},
        {R"({"data":{"total":"3.5","allowed":true}})", 0, 0},
        {R"({"data":{}})", 0, 0},
        {R"({"data":[1,2]})", 0, -1},
        {R"({"status":500})", 0, -1},
        {R"([1])", 0, -1},
    };
    for (const Case& c : cases) {
        const auto m = NewsCommentCountModel::fromResponse(corekit::parseJson(QByteArray(c.reply)));
        EXPECT_EQ(m.total, c.total) << c.reply;
        EXPECT_EQ(m.allowed, c.allowed) << c.reply;
    }
}

TEST_F(CommentCountTest, OneRequestPerIdIsSharedAndTheAnswerIsCachedAndPublished)
{
    sim.comments().counts.insert(QStringLiteral("77"), {150, 1});
    // Holds the first request open while the second caller arrives.
    sim.routes().setDelay(sim::CommentService::servedRoutes(), 200);
    // The padded id must lead to the notifier that the fetch of "77" publishes to; otherwise the
    // change count below would stay 0.
    auto* notifier = NewsCommentMag::instance().countListenable(QStringLiteral(" 77 "));
    EXPECT_EQ(notifier->value(), NewsCommentCountModel{}) << "created with the default record";
    int notified = 0;
    QObject::connect(notifier, &NewsCommentCountNotifier::changed, &context, [&] { ++notified; });

    std::optional<NewsCommentCountModel> a, b;
    NewsCommentMag::instance().fetchCommentCountCached(QStringLiteral("77"), &context, [&](auto c) { a = c; });
    NewsCommentMag::instance().fetchCommentCountCached(QStringLiteral("77 "), &context, [&](auto c) { b = c; }, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a && b; }, 5000));
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1) << "a forced refresh joins the request in flight";
    EXPECT_EQ(a->total, 150);
    EXPECT_EQ(b->allowed, 1);
    // Two callbacks but one signal: publishing belongs to the answer, not to the callers.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(notifier->value().total, 150);

    EXPECT_EQ(fetch(QStringLiteral("77")).total, 150);
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1) << "the cached record answers";
    // The service moves on to 151 behind the cache, so the next value shows whether the forced
    // fetch really went out.
    sim.comments().counts[QStringLiteral("77")] = {151, 1};
    EXPECT_EQ(fetch(QStringLiteral("77"), true).total, 151);
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 2);

    const sim::HttpCall& call = sim.routes().calls(sim::CommentService::kCountRoute).first();
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("type")), QStringLiteral("flash"));
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("item_id")), QStringLiteral("77"));
    EXPECT_EQ(call.header("x-version"), "2.0");
    EXPECT_FALSE(call.header("x-app-id").isEmpty());
    EXPECT_TRUE(call.header("x-token").isEmpty()) << "signed out: no token header";
}

TEST_F(CommentCountTest, TheTokenGoesOnlyWhenSignedInAndABlankIdAsksNothing)
{
    session.setToken(QStringLiteral("tok-1"));
    fetch(QStringLiteral("5"));
    ASSERT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1);
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).first().header("x-token"), "tok-1");
    // A blank id still gets its callback, or fetch() would time out and return -9.
    EXPECT_EQ(fetch(QStringLiteral("   ")), NewsCommentCountModel{});
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1);
}

TEST_F(CommentCountTest, AFailureIsTheDefaultRecordCachedUntilAForcedRefresh)
{
    sim.comments().counts.insert(QStringLiteral("9"), {3, 1});
    sim.routes().failNext(sim::CommentService::servedRoutes(), 1, sim::CommentService::serviceFailure());
    EXPECT_EQ(fetch(QStringLiteral("9")), NewsCommentCountModel{});
    // The single planned failure is used up and the service would now say 3, so a default record
    // here can come only from the cache.
    EXPECT_EQ(fetch(QStringLiteral("9")), NewsCommentCountModel{}) << "cached as it came";
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1);
    EXPECT_EQ(fetch(QStringLiteral("9"), true).total, 3);
    // Refused headers are a failure like any other.
    sim.comments().appId = QStringLiteral("not-ours");
    // Id 9 has a cached record by now; a new id is needed to reach the service.
    EXPECT_EQ(fetch(QStringLiteral("10")), NewsCommentCountModel{});
}

TEST_F(CommentCountTest, KeepsTheHundredMostRecentlyUsedIds)
{
    // Each fetch waits for its answer, so the order of use is 0, 1, 2 up to 99.
    for (int i = 0; i < 100; ++i)
        fetch(QString::number(i));
    // The order becomes 1, 2 up to 99, 0. Id 100 is then the 101st entry and pushes out 1, not 0.
    fetch(QStringLiteral("0")); // touched: now the most recent
    fetch(QStringLiteral("100"));
    const QStringList ids = NewsCommentMag::instance().cachedIds();
    EXPECT_EQ(ids.size(), 100);
    EXPECT_FALSE(ids.contains(QStringLiteral("1"))) << "the least recently used went";
    EXPECT_TRUE(ids.contains(QStringLiteral("0")));
    // The ids are listed from least to most recently used.
    EXPECT_EQ(ids.last(), QStringLiteral("100"));
    const qsizetype before = sim.routes().calls(sim::CommentService::kCountRoute).size();
    fetch(QStringLiteral("1"));
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), before + 1) << "an evicted id is asked again";
}

TEST(BookmarkCache, TheKeySetNotifiesOnlyOnChange)
{
    auto& m = BookmarkCacheMag::instance();
    // Cleared before the signal is connected, so that the clearing itself is not counted.
    m.clearForTests();
    // The type goes before the id in the key, although the id is the first argument; both are
    // trimmed.
    EXPECT_EQ(BookmarkCacheMag::buildKey(QStringLiteral(" 12 "), QStringLiteral("flash ")), QStringLiteral("flash:12"));
    int changes = 0;
    QObject ctx;
    QObject::connect(&m, &BookmarkCacheMag::changed, &ctx, [&] { ++changes; });
    m.setBookmarkedKey(QStringLiteral("flash:1"), true);
    m.setBookmarkedKey(QStringLiteral("flash:1"), true);
    m.setBookmarkedKey(QStringLiteral("flash:1"), false);
    // Three calls make two changes: the key is added, added again without effect, then removed.
    EXPECT_EQ(changes, 2);
    m.clearForTests();
}
