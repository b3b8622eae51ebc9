/*
 * Checks the simulator's delta alerts over HTTP with the clock held still: the seeded list, the
 * refusals, and the control routes that alter a reply. The fixture fixes the clock before it
 * starts the server and then sets the app id that post() sends by default. Tests that expect a
 * refusal pass post() another header or body, and read the status inside the body rather than the
 * transport's.
 */
#include "corekit/clock.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct Reply {
    int http = 0;
    ordered_json body;
};

class DeltaRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'717'466'400));
        ASSERT_TRUE(server.start());
        server.delta().appId = QStringLiteral("SimMarketAppId16");
    }
    // The clock is set through static calls and would outlive the fixture, so the fixed time has
    // to be taken away for later tests in the process.
    void TearDown() override { corekit::Clock::setSource({}); }

    Reply post(const QString& path, const QByteArray& body, const QByteArray& appId = "SimMarketAppId16",
               const QByteArray& version = "1.0.0")
    {
        QNetworkRequest req{QUrl(server.httpBase() + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // An empty app id leaves the header out altogether, which is how the "no app id" row is
        // made.
        if (!appId.isEmpty())
            req.setRawHeader("x-app-id", appId);
        req.setRawHeader("x-version", version);
        QNetworkReply* r = nam.post(req, body);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
        Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), corekit::parseJson(r->readAll())};
        delete r;
        return out;
    }

    sim::SimServer server;
    QNetworkAccessManager nam;
};

TEST_F(DeltaRoute, SeededAlertsOnFifteenMinuteBarsBeforeTheCurrentOne)
{
    // The limit is text on purpose, as the same value sent as a number is refused with 400.
    const Reply r = post(QStringLiteral("/historyData/getDelta"), R"({"limit":"20"})");
    ASSERT_EQ(r.http, 200);
    EXPECT_EQ(r.body["status"], 200);
    const ordered_json& data = r.body["data"];
    const ordered_json& items = data["data"];
    ASSERT_EQ(items.size(), 20u);
    // Rounds down to a 15-minute bar. The fixed time is 1908296 * 900, already a bar start, so the
    // latest time an alert may have is 1717465500.
    const qint64 current = 1'717'466'400 / 900 * 900;
    for (const auto& item : items) {
        const qint64 t = item["kline_time"].get<qint64>();
        EXPECT_EQ(t % 900, 0);
        EXPECT_LT(t, current);
        EXPECT_TRUE(item["alert_type"] == "TOP" || item["alert_type"] == "BOTTOM");
    }
    // The reply's range comes from the ends of its list, first item to last.
    EXPECT_EQ(data["start_time"], items.front()["kline_time"]);
    EXPECT_EQ(data["last_time"], items.back()["kline_time"]);

    // The same seed gives the same alerts.
    sim::SimServer twin;
    // The servers compared here are never started, since the items are made without a request. The
    // fixed clock keeps a bar boundary from falling between the two calls.
    EXPECT_EQ(twin.delta().seededItems(20), sim::SimServer().delta().seededItems(20));
}

TEST_F(DeltaRoute, RefusesMissingHeadersAndLimits)
{
    struct Row { const char* name; QByteArray body, appId, version; int status; };
    // Each row departs from a good request in one point only, so a refusal has a single cause.
    const Row rows[] = {
        {"no app id", R"({"limit":"20"})", "", "1.0.0", 401},
        {"another app id", R"({"limit":"20"})", "Other", "1.0.0", 401},
        {"another version", R"({"limit":"20"})", "SimMarketAppId16", "2.0.0", 401},
        {"a number for the limit", R"({"limit":20})", "SimMarketAppId16", "1.0.0", 400},
        {"no body", "", "SimMarketAppId16", "1.0.0", 400},
    };
    for (const Row& r : rows) {
        const Reply got = post(QStringLiteral("/historyData/getDelta"), r.body, r.appId, r.version);
        EXPECT_EQ(got.body["status"], r.status) << r.name;
        EXPECT_TRUE(got.body["data"].is_null()) << r.name;
    }
    // Refused requests are recorded too, one for each row.
    EXPECT_EQ(server.routes().calls(QString::fromLatin1(sim::DeltaService::kRoute)).size(), 5);
}

TEST_F(DeltaRoute, ControlRoutesShapeTheNextReplyOnly)
{
    const QString path = QStringLiteral("/historyData/getDelta");
    const QByteArray limit = R"({"limit":"20"})";

    post(QStringLiteral("/__sim/delta/fail"), "{}");
    EXPECT_EQ(post(path, limit).http, 500);
    // The second request shows that the failure was used up by the first.
    EXPECT_EQ(post(path, limit).http, 200);

    post(QStringLiteral("/__sim/delta/nolist"), "{}");
    // The outer "data" object is still sent; only the list inside it is gone.
    EXPECT_FALSE(post(path, limit).body["data"].contains("data"));

    post(QStringLiteral("/__sim/delta/mistyped"), "{}");
    EXPECT_EQ(post(path, limit).body["data"]["data"].back()["kline_time"], "soon");

    post(QStringLiteral("/__sim/delta/delay"), R"({"ms":300})");
    QElapsedTimer timer;
    // Started after the control call, so the time measured is that of the delayed request alone.
    timer.start();
    EXPECT_EQ(post(path, limit).http, 200);
    // The bound lies 50 ms under the requested 300 to allow for timer tolerance.
    EXPECT_GE(timer.elapsed(), 250) << "the reply was held back";

    QNetworkReply* count = nam.get(QNetworkRequest(QUrl(server.httpBase() + QStringLiteral("/__sim/delta/count"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->isFinished(); }, 10000));
    // Two requests after fail and one each after nolist, mistyped and delay make 5; control calls
    // are not counted.
    EXPECT_EQ(corekit::parseJson(count->readAll())["data"]["requests"], 5);
    delete count;
}

} // namespace
