// The one-route controls over HTTP: the next failures, the busy envelope, a trickled reply
// that still arrives whole, and clearing them.
#include "sim/marketrestservice.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct Answer {
    int http = 0;
    QByteArray body;
};

class RouteControl : public ::testing::Test {
protected:
    // Adds a route of the test's own, so the trickle test knows its reply text to the byte.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.routes().add("GET", QStringLiteral("/tiny"), [](const sim::HttpCall&) {
            return sim::HttpReply::text("a small reply", 200, "text/plain");
        });
    }
    // Sends a GET when the body is empty and a POST otherwise. The wait keeps the event loop
    // turning, which the reply needs to arrive. If no reply comes in 10 seconds the check fails
    // but the call still returns, with http as 0 because the status attribute is not set.
    Answer call(const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest req{QUrl(server.httpBase() + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = body.isEmpty() ? nam.get(req) : nam.post(req, body);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
        Answer out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
        delete r;
        return out;
    }
    // A dumped JSON object is never empty, so this goes out as a POST.
    Answer control(const ordered_json& fields) { return call(QStringLiteral("/__sim/route"), corekit::dumpJson(fields)); }

    sim::SimServer server;
    QNetworkAccessManager nam;
    const QString config = QString::fromLatin1(sim::MarketRestService::kConfigPath);
};

TEST_F(RouteControl, NextFailuresBusyEnvelopeAndClear)
{
    ASSERT_EQ(control({{"path", config.toStdString()}, {"failNext", 2}}).http, 200);
    EXPECT_EQ(call(config).http, 500);
    EXPECT_EQ(call(config).http, 500);
    Answer doc = call(config);
    EXPECT_EQ(doc.http, 200);
    EXPECT_TRUE(corekit::parseJson(doc.body).contains("market_detail_config"));

    ASSERT_EQ(control({{"path", config.toStdString()}, {"busy", true}}).http, 200);
    // Asked twice because busy stands until it is cleared, while failNext above ran out after two
    // calls. The refusal is in the body: HTTP says 200 and the envelope's own status says 500.
    for (int i = 0; i < 2; ++i) {
        const Answer busy = call(config);
        EXPECT_EQ(busy.http, 200);
        EXPECT_EQ(corekit::parseJson(busy.body),
                  (ordered_json{{"status", 500}, {"message", "server busy, try later"}, {"data", nullptr}}));
    }
    ASSERT_EQ(control({{"path", config.toStdString()}, {"clear", true}}).http, 200);
    EXPECT_TRUE(corekit::parseJson(call(config).body).contains("market_detail_config"));

    EXPECT_EQ(control({{"trickleMs", 10}}).http, 400) << "no route named";
}

TEST_F(RouteControl, ATrickledReplyArrivesWholeAndClearedIsAtOnceAgain)
{
    // The reply counts as finished only when its last piece is in, so the body compared below is
    // the whole text, not a first piece.
    ASSERT_EQ(control({{"path", "/tiny"}, {"trickleMs", 20}}).http, 200);
    const Answer slow = call(QStringLiteral("/tiny"));
    EXPECT_EQ(slow.http, 200);
    EXPECT_EQ(slow.body, "a small reply");
    ASSERT_EQ(control({{"path", "/tiny"}, {"clear", true}}).http, 200);
    EXPECT_EQ(call(QStringLiteral("/tiny")).body, "a small reply");
}

} // namespace
