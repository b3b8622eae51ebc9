/*
 * Runs the shared slide manager against a simulated file server: the first load, a retry after an
 * unusable body, live hot events and the reading of colour strings. A request made before the list
 * is loaded is answered from the event loop, a later one straight from memory, and listeners hear
 * of each change to the list.
 */
#include "app/news/topslides.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

class TopSlides : public ::testing::Test {
protected:
    // The server has to run before its address can be put into the environment, and both must be
    // in place before the first request. The manager outlives each test, so it is reset here and
    // again in TearDown.
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        ASSERT_TRUE(server.start());
        qputenv("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/files")).toUtf8());
        mag.resetForTests();
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_FILES_URL");
        mag.resetForTests();
    }
    static QList<qint64> idsOf(const QList<NewsTopSlideModel>& l)
    {
        QList<qint64> out;
        for (const auto& s : l)
            out << s.id;
        return out;
    }
    // Fetches of the one slide file so far; 0 when it was not asked for.
    int gets() { return server.flashFeed().fileGets.value(QStringLiteral("json/index/slide_204.json")); }

    testkit::ScopedTestDirs m_dirs;
    sim::SimServer server;
    NewsTopSlideMag& mag = NewsTopSlideMag::instance();
    QObject ctx;
};

TEST_F(TopSlides, LoadsOnceForAllCallersThenFollowsHotEvents)
{
    int calls = 0;
    mag.addSlideListener(this, [&](const QList<NewsTopSlideModel>&) { ++calls; });
    // Adds 100 so that the sum tells the cases apart: 1 means the first listener stayed, 100 that
    // it was replaced, 101 that both ran.
    mag.addSlideListener(this, [&](const QList<NewsTopSlideModel>&) { calls += 100; });
    std::optional<QList<NewsTopSlideModel>> a, b;
    mag.requestTopSlides(&ctx, [&](const QList<NewsTopSlideModel>& l) { a = l; });
    // Made before the event loop runs, so it has to join the load under way instead of starting
    // another.
    mag.requestTopSlides(&ctx, [&](const QList<NewsTopSlideModel>& l) { b = l; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a && b; }, 10000));
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(idsOf(*a), (QList<qint64>{1, 2}));
    EXPECT_EQ(a->first().badge, QStringLiteral("热"));
    EXPECT_TRUE(a->first().hasRedirectUrl());
    EXPECT_FALSE(a->last().hasRedirectUrl());
    EXPECT_EQ(calls, 1) << "a listener added twice is called once";

    // Slide 2 is in the list, so it gets its new title and keeps its place; the unknown 42 goes to
    // the front. These two events raise calls from 1 to 3, the four after them change nothing.
    mag.handleHotEvent(QStringLiteral(R"({"event":"flash_home_hot_update","data":{"id":"2","title":"非农更新"}})"));
    mag.handleHotEvent(QStringLiteral(R"({"event":"flash_home_hot_update","id":"42","title":"新"})"));
    mag.handleHotEvent(QStringLiteral(R"({"event":"flash_home_hot_update","id":"43"})")); // no data, no title
    mag.handleHotEvent(QStringLiteral(R"([1,2])"));
    mag.handleHotEvent(QStringLiteral("not json"));
    mag.handleHotEvent(QString());
    EXPECT_EQ(idsOf(mag.slides()), (QList<qint64>{42, 1, 2}));
    EXPECT_EQ(mag.slides().last().title, QStringLiteral("非农更新"));
    EXPECT_EQ(calls, 3);

    std::optional<QList<NewsTopSlideModel>> c;
    mag.requestTopSlides(&ctx, [&](const QList<NewsTopSlideModel>& l) { c = l; });
    // Checked without waiting: once loaded, the callback runs before requestTopSlides returns.
    ASSERT_TRUE(c);
    EXPECT_EQ(idsOf(*c), (QList<qint64>{42, 1, 2}));
    EXPECT_EQ(gets(), 1);
    // The listener refers to the local counter, so it must go before the test returns.
    mag.removeSlideListener(this);
}

TEST_F(TopSlides, ANonArrayLoadIsRetriedByTheNextCall)
{
    // An object instead of an array answers the caller with an empty list but leaves the manager
    // unloaded, so the next request fetches again.
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), R"({"data":[]})");
    std::optional<QList<NewsTopSlideModel>> a;
    mag.requestTopSlides(&ctx, [&](const QList<NewsTopSlideModel>& l) { a = l; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.has_value(); }, 10000));
    EXPECT_TRUE(a->isEmpty());
    EXPECT_FALSE(mag.isLoaded());
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), R"([{"id":"abc","title":"x"}])");
    a.reset();
    mag.requestTopSlides(&ctx, [&](const QList<NewsTopSlideModel>& l) { a = l; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.has_value(); }, 10000));
    EXPECT_EQ(gets(), 2);
    ASSERT_EQ(a->size(), 1);
    // An id that is not a number reads as 0, and the slide is kept.
    EXPECT_EQ(a->first().id, 0);
}

TEST(TopSlideColours, SixDigitsGetFullAlphaEightKeepTheirOwn)
{
    EXPECT_EQ(NewsTopSlideMag::toColor(QStringLiteral("#E59900")), 0xFFE59900u);
    // Alpha comes first in the eight-digit form, and the "#" may be missing.
    EXPECT_EQ(NewsTopSlideMag::toColor(QStringLiteral("80e59900")), 0x80E59900u);
}
