/*
 * Runs the news hub's REST requests against an in-process simulator and checks both the request
 * sent and what the hub makes of the reply. The service addresses come from two environment
 * variables, so a test can move between the simulator, a closed port and its own scripted routes
 * while the hub stays alive. Navigation builds are followed through success, failure, automatic
 * retry and a start from stored replies. The other tests call the news API directly for hot
 * history, details and hot labels. Replies arrive through callbacks, so each test waits for its
 * result before it looks at the recorded calls.
 */
#include "support/fakesession.h"
#include "app/core/net/serviceconfig.h"
#include "app/news/newsflashapi.h"
#include "app/news/newsmag.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace app;

namespace {
QString header(const sim::HttpCall& c, const char* name) { return QString::fromUtf8(c.header(name)); }
} // namespace

// The hub's default REST source against an in-process simulator.
class FlashRest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        mag().resetForTests();
        ASSERT_TRUE(server.start());
        // The address includes the port, so it can be set only once the server has started.
        pointAt(server.httpBase());
        session.setToken(QStringLiteral("tk1"));
        // Replaces the hub's socket connection with a counter, so a build is checked for asking to
        // connect without opening a socket.
        mag().connectFlashSocket = [this] { ++socketConnects; };
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process and would otherwise send later tests
        // to this server's address.
        qunsetenv("QUVIO_FLASH_URL");
        qunsetenv("QUVIO_FLASH_EXTRAS_URL");
        mag().resetForTests();
    }
    // Sets both addresses to one base. Tests call it again between requests, and the next request
    // must use the new base.
    static void pointAt(const QString& base)
    {
        qputenv("QUVIO_FLASH_URL", base.toUtf8());
        qputenv("QUVIO_FLASH_EXTRAS_URL", base.toUtf8());
    }
    // Gives an address where nothing listens: the system hands out a free port, which is released
    // again before it is used, so a connection to it is refused.
    static QString closedBase()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    // Runs one nav-bar build and waits for its result.
    ordered_json build()
    {
        // Stays empty until the callback runs, which tells "no answer yet" from an answer. A
        // successful build gives the JSON value true, a failed one an object with a reason, and a
        // timeout the text "no result".
        std::optional<ordered_json> result;
        mag().requestNewsNavBar([&](const ordered_json& r) { result = r; });
        // On a timeout the Qt macro leaves the enclosing function with a plain return, which does
        // not compile in a function that returns a value, so it sits in a void lambda.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000); }();
        return result.value_or(ordered_json("no result"));
    }
    // Null means the path has not been requested, so callers assert the pointer before they read
    // the call.
    const sim::HttpCall* lastCall(const QString& path)
    {
        const QList<sim::HttpCall>& calls = server.routes().calls(path);
        return calls.isEmpty() ? nullptr : &calls.last();
    }
    static NewsMag& mag() { return NewsMag::instance(); }
    // Writes each category as id, slash and name, in list order, so two snapshots show whether a
    // failed or repeated build changed the set, a name or the order.
    QStringList categoryIds() const
    {
        QStringList out;
        for (const auto& c : mag().categoryList())
            out << QString::number(c->id) + QLatin1Char('/') + c->name;
        return out;
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer server;
    QObject ctx;
    int socketConnects = 0;
};

TEST_F(FlashRest, DefaultSourceFetchesBothRepliesAndBuildsTheCategories)
{
    ASSERT_EQ(build(), ordered_json(true));
    // The main id now comes from the replies. Before a build it is kInitialMainId, as the failure
    // test checks.
    EXPECT_EQ(mag().mainId(), -8200);
    EXPECT_EQ(*mag().mainChannelIds(), (std::vector<qint64>{1, 5}));
    EXPECT_EQ(mag().classifyList().size(), 3); // main + two groups
    ASSERT_TRUE(mag().getCategoryModelById(13));
    // Categories 13 and 21 come from different groups, which shows that each child is given the
    // name of its own parent.
    EXPECT_EQ(mag().getCategoryModelById(13)->strFatherName, QStringLiteral("外汇"));
    EXPECT_EQ(mag().getCategoryModelById(21)->strFatherName, QStringLiteral("商品"));
    EXPECT_EQ(mag().curCategory(), mag().categoryList().first());
    EXPECT_EQ(socketConnects, 1);

    const sim::HttpCall* channels = lastCall(QStringLiteral("/get_channel_list"));
    ASSERT_TRUE(channels);
    EXPECT_EQ(header(*channels, "x-version"), QStringLiteral("1.0.0"));
    EXPECT_EQ(header(*channels, "x-app-id"), ServiceConfig::appId(HeaderFamily::FlashData));
    EXPECT_EQ(header(*channels, "x-token"), QStringLiteral("tk1"));
    const sim::HttpCall* classify = lastCall(QStringLiteral("/classify"));
    ASSERT_TRUE(classify);
    EXPECT_EQ(header(*classify, "x-version"), QStringLiteral("1.0"));
    EXPECT_EQ(header(*classify, "x-app-id"), ServiceConfig::appId(HeaderFamily::FlashData));
    // The two requests of one build differ: the channel list carries the token and version 1.0.0,
    // the classification carries version 1.0 and no token.
    EXPECT_TRUE(classify->header("x-token").isEmpty());
    EXPECT_TRUE(header(*classify, "Content-Type").startsWith(QStringLiteral("application/json")));
}

TEST_F(FlashRest, HttpFailureLeavesTheHubAsItWas)
{
    // Before the first build: nothing is made.
    pointAt(closedBase());
    // With no service to reach, the build reports null_response and leaves the hub empty, without
    // asking for the socket.
    EXPECT_EQ(build()["reason"], "null_response");
    EXPECT_TRUE(mag().categoryList().isEmpty());
    EXPECT_EQ(mag().mainId(), NewsMag::kInitialMainId);
    EXPECT_EQ(socketConnects, 0);

    // A built hub keeps its categories through a refused status and an unreachable service.
    pointAt(server.httpBase());
    ASSERT_EQ(build(), ordered_json(true));
    const QStringList before = categoryIds();
    // Each list route now answers with status 500. The service has replied, so the reason is
    // http_status, unlike the null_response of an unreachable one.
    for (const QString& route : sim::FlashFeed::listRoutes())
        server.routes().setFailure(route, sim::FlashFeed::listRefusal(500));
    const ordered_json refused = build();
    EXPECT_EQ(refused["stage"], "nav");
    EXPECT_EQ(refused["reason"], "http_status");
    EXPECT_EQ(categoryIds(), before);
    // The second kind of failure strikes the same built hub, so both have to leave the categories
    // and the main id alone.
    pointAt(closedBase());
    EXPECT_EQ(build()["reason"], "null_response");
    EXPECT_EQ(categoryIds(), before);
    EXPECT_EQ(mag().mainId(), -8200);
}

TEST_F(FlashRest, HotHistorySendsChannelForMainAndClassifyOtherwise)
{
    const QDateTime t(QDate(2024, 1, 2), QTime(0, 0, 5), QTimeZone::utc());
    struct Case { qint64 category; const char* field; };
    // The field depends on whether the category equals the main id passed in: -8200 matches and
    // sends the ids as "channel", 12 does not and sends them as "classify". The id list {1, 5} is
    // the same in both cases.
    for (const Case& c : {Case{-8200, "channel"}, Case{12, "classify"}}) {
        SCOPED_TRACE(c.field);
        std::optional<app::FlashReply> got;
        NewsFlashApi::instance().requestHotFlashHistory(c.category, {1, 5}, {QStringLiteral("沸")}, -8200, t,
                                                        QStringLiteral("max_time"), &ctx,
                                                        [&](app::FlashReply r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        ASSERT_TRUE(got->ok());
        ASSERT_TRUE(got->data.is_array());
        EXPECT_EQ(got->data.size(), 3u);

        const sim::HttpCall* call = lastCall(QStringLiteral("/flash"));
        ASSERT_TRUE(call);
        // The filters travel as one JSON text in the params query item, so they are decoded and
        // parsed before the comparison.
        const ordered_json params =
            corekit::parseJson(call->query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8());
        ordered_json want = ordered_json::object();
        want["hot"] = {"沸"};
        want["max_time"] = "2024-01-02 08:00:05"; // Beijing wall clock
        want[c.field] = {1, 5};
        EXPECT_EQ(params, want);
        EXPECT_EQ(params.dump(), want.dump()); // key order too
        EXPECT_EQ(header(*call, "x-version"), QStringLiteral("1.0"));
        EXPECT_EQ(header(*call, "x-app-id"), ServiceConfig::appId(HeaderFamily::FlashExtras));
        EXPECT_EQ(header(*call, "x-token"), QStringLiteral("tk1"));
    }
    // No service: no reply object.
    pointAt(closedBase());
    std::optional<app::FlashReply> got;
    NewsFlashApi::instance().requestHotFlashHistory(12, {12}, {}, -8200, t, QStringLiteral("max_time"), &ctx,
                                                    [&](app::FlashReply r) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    EXPECT_FALSE(got->ok());
    // An unreachable service is neither a success nor a refused status, so a caller can tell it
    // from a service that answered with an error.
    EXPECT_FALSE(got->refusedStatus());
}

TEST_F(FlashRest, VipDetailKeepsTheRepliesThatCarryData)
{
    bool emptyDone = false;
    const int callsBefore = int(server.routes().callsOf(sim::FlashFeed::restRoutes()).size());
    NewsFlashApi::instance().requestVipDetail({}, &ctx, [&](const QList<ordered_json>& r) {
        emptyDone = r.isEmpty();
    });
    // No waiting here: for an empty id list the callback has to run before requestVipDetail
    // returns.
    EXPECT_TRUE(emptyDone); // at once, no request
    EXPECT_EQ(server.routes().callsOf(sim::FlashFeed::restRoutes()).size(), callsBefore);

    std::optional<QList<ordered_json>> got;
    // Each id is a request of its own, so three ids add three calls. The one with a space checks
    // that it survives the query encoding, and "gone7" brings no data and is left out of the
    // result.
    NewsFlashApi::instance().requestVipDetail({QStringLiteral("a 1"), QStringLiteral("gone7"), QStringLiteral("b")}, &ctx,
                                              [&](const QList<ordered_json>& r) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    // Compared as a set, so the test does not depend on the order in which the replies are
    // gathered.
    QSet<QString> ids;
    for (const ordered_json& d : *got)
        ids << QString::fromStdString(d.value("id", ""));
    EXPECT_EQ(ids, (QSet<QString>{QStringLiteral("a 1"), QStringLiteral("b")}));
    EXPECT_EQ(server.routes().callsOf(sim::FlashFeed::restRoutes()).size(), callsBefore + 3);
    const sim::HttpCall* call = lastCall(QStringLiteral("/get_flash_detail"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->query.queryItemValue(QStringLiteral("vip")), QStringLiteral("1"));
    EXPECT_EQ(header(*call, "x-version"), QStringLiteral("1.0.0"));
    EXPECT_EQ(header(*call, "x-app-id"), ServiceConfig::appId(HeaderFamily::FlashExtras));
    EXPECT_EQ(header(*call, "x-token"), QStringLiteral("tk1"));
}

TEST_F(FlashRest, HotLabelsPairEveryIdAndNoReplyGivesAnEmptyList)
{
    // The outer optional tells whether the callback has run, the inner one is the value it
    // delivered. Waiting on the outer one keeps an empty delivery from looking like no delivery.
    std::optional<std::optional<QList<ordered_json>>> got;
    NewsFlashApi::instance().reqFlashHotIdList({QStringLiteral("x"), QStringLiteral("y")}, &ctx,
                                               [&](std::optional<QList<ordered_json>> r) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    ASSERT_TRUE(got->has_value());
    ASSERT_EQ((*got)->size(), 2);
    // The result has an entry for each requested id, in the order asked. An id without a label,
    // here "y", gets an empty text instead of being dropped.
    EXPECT_EQ((**got)[0].dump(), R"({"id":"x","hot":"沸"})");
    EXPECT_EQ((**got)[1].dump(), R"({"id":"y","hot":""})");
    const sim::HttpCall* call = lastCall(QStringLiteral("/flash/hot"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->json(), ordered_json::parse(R"({"ids":["x","y"]})"));
    EXPECT_TRUE(call->header("x-token").isEmpty());

    pointAt(closedBase());
    got.reset();
    NewsFlashApi::instance().reqFlashHotIdList({QStringLiteral("x")}, &ctx,
                                               [&](std::optional<QList<ordered_json>> r) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    // An unreachable service still delivers a list, and the list is empty.
    ASSERT_TRUE(got->has_value());
    EXPECT_TRUE((*got)->isEmpty());
}

TEST_F(FlashRest, AFailedStartIsBuiltAgainByItselfAndALaterOneStartsFromTheLastGoodReplies)
{
    // The channel list fails twice (a 500, then a page that is no JSON), then answers;
    // "/scripted/..." forwards to the simulator's own routes.
    int channelCalls = 0;
    bool down = false;
    // Takes the call by value so that its path can be cut: "/scripted/classify" becomes
    // "/classify" and is dispatched again. A path without a route is answered with 404.
    const auto forward = [this](sim::HttpCall c) {
        c.path = c.path.mid(QStringLiteral("/scripted").size());
        return server.routes().dispatch(c).value_or(sim::HttpReply::json(ordered_json{{"error", "none"}}, 404));
    };
    server.routes().add("GET", QStringLiteral("/scripted/get_channel_list"), [&](const sim::HttpCall& c) {
        ++channelCalls;
        // The first call fails whatever down says; later on the flag alone makes the channel list
        // fail again.
        if (down || channelCalls == 1)
            return sim::HttpReply::json(ordered_json{{"error", "busy"}}, 500);
        if (channelCalls == 2)
            return sim::HttpReply::text("<html>maintenance</html>", 200, "text/html");
        return forward(c);
    });
    server.routes().add("GET", QStringLiteral("/scripted/classify"), [&](const sim::HttpCall& c) {
        // This route answers properly from the start, so in the first half the build fails because
        // of the channel list alone.
        if (down)
            return sim::HttpReply::text("not json", 200, "text/plain");
        return forward(c);
    });
    pointAt(server.httpBase() + QStringLiteral("/scripted"));
    // Short retry delays let the repeated attempts happen within the 10-second waits.
    mag().setNavRetryTiming(50, 200);

    // build() returns the outcome of the first attempt. The retries that follow report nothing
    // here and are seen through the hub's state.
    EXPECT_EQ(build()["reason"], "null_response");
    EXPECT_TRUE(mag().navRetryPending()) << "a failed start is tried again without the button";
    QTRY_VERIFY_WITH_TIMEOUT(!mag().categoryList().isEmpty(), 10000);
    // One call from build() and two from retries: 500, then the page that does not parse, then the
    // real list. A higher count would mean that retries go on after success.
    EXPECT_EQ(channelCalls, 3);
    EXPECT_FALSE(mag().navRetryPending());
    EXPECT_FALSE(mag().builtFromStored());
    const QStringList built = categoryIds();

    // A later start while the service fails: the stored replies build the same categories,
    // and the service is asked again in the background until it answers.
    mag().resetForTests();
    mag().setNavRetryTiming(50, 200);
    down = true;
    // The build succeeds although both routes fail now, because the stored replies take the place
    // of the missing ones.
    ASSERT_EQ(build(), ordered_json(true));
    EXPECT_EQ(categoryIds(), built);
    EXPECT_TRUE(mag().builtFromStored());
    const int failedCalls = channelCalls;
    // Two further calls show that a failed background attempt schedules the next one, and the hub
    // stays marked as built from stored replies in the meantime.
    QTRY_VERIFY_WITH_TIMEOUT(channelCalls >= failedCalls + 2, 10000);
    EXPECT_TRUE(mag().builtFromStored());
    down = false;
    // Once the service answers, the next attempt has to replace the stored build, end the retries
    // and arrive at the same categories.
    QTRY_VERIFY_WITH_TIMEOUT(!mag().builtFromStored(), 10000);
    EXPECT_FALSE(mag().navRetryPending());
    EXPECT_EQ(categoryIds(), built);
}
