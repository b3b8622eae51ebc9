// The community service's seeds and its controls under "/__sim/community/", over HTTP.
#include "sim/accountservice.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// Holds the transport's status apart from the body, whose own "status" field can say something
// else.
struct CommunityReply {
    int http = 0;
    ordered_json body;
};

// Googletest builds a new fixture for each test, so behaviours, recorded calls and tokens set in
// one test do not reach the next.
class CommunityControls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    // Sends a GET only for the exact method "GET" and drops the body then; any other method goes
    // out as a POST.
    CommunityReply call(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest req{QUrl(server.httpBase() + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = method == "GET" ? nam.get(req) : nam.post(req, body);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
        // Status and body are both read before the reply is deleted. With no HTTP answer the
        // attribute is invalid and http becomes 0.
        CommunityReply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), corekit::parseJson(r->readAll())};
        delete r;
        return out;
    }

    sim::SimServer server;
    QNetworkAccessManager nam;
};

TEST_F(CommunityControls, SeedsCoverTheCasesTheScreensShow)
{
    const CommunityReply first = call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS&limit=20&max_id=0"));
    ASSERT_EQ(first.body["data"].size(), 20u);
    // The id of the last row is the cursor: passed back as max_id, it asks for the page that
    // follows.
    const std::string last = first.body["data"][19]["id"];
    EXPECT_EQ(call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS&limit=20&max_id=%1")
                              .arg(QString::fromStdString(last)))
                  .body["data"]
                  .size(),
              20u);
    // A cursor close to the oldest seeds leaves a short page, 5 rows although 20 were asked for.
    EXPECT_EQ(call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS&limit=20&max_id=500006")).body["data"].size(), 5u);
    EXPECT_EQ(call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAGUSD.GOODS&limit=20")).body["data"].size(), 3u);
    // Every badge kind, pictures in "data" and only in "images", both vote states, both time units.
    std::set<std::string> kinds;
    // Each flag needs just one matching post. For the time units the split is 9999999999, the
    // largest ten-digit number: 1700000000 counts as seconds and 1700000000000 as milliseconds.
    bool imagesOnly = false, running = false, ended = false, ms = false, seconds = false, own = false;
    // Reads the service's own list in memory, so the check covers the symbol's whole seed without
    // paging.
    for (const auto& p : server.community().posts.value(QStringLiteral("XAUUSD.GOODS"))) {
        for (const auto& t : p["vip_types"])
            kinds.insert(t.get<std::string>());
        imagesOnly |= p.contains("images");
        // The conditional picks one of the two flags by reference and sets only that one. An
        // endTime of 0 means the vote is still running.
        if (p.contains("votes"))
            (p["votes"]["endTime"] == 0 ? running : ended) = true;
        (p["created_at"].get<qint64>() > 9999999999LL ? ms : seconds) = true;
        own |= p["uid"] == "10001";
    }
    // The sets must be equal, so a new badge kind in the seeds fails this as surely as a missing
    // one.
    EXPECT_EQ(kinds, (std::set<std::string>{"super", "vip_黑金", "vip_年", "vip", "elite", "plus"}));
    EXPECT_TRUE(imagesOnly && running && ended && ms && seconds && own);
}

TEST_F(CommunityControls, BehaviourCallsAndReset)
{
    // A behaviour is set per action, and the mode posted later replaces this one for the same
    // action.
    EXPECT_EQ(call("POST", QStringLiteral("/__sim/community/behaviour"), R"({"action":"getBySymbol","mode":"status500"})").http, 200);
    const CommunityReply failed = call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS"));
    EXPECT_EQ(failed.body["status"], 500);
    EXPECT_TRUE(failed.body["data"].is_null());
    EXPECT_EQ(call("POST", QStringLiteral("/__sim/community/behaviour"), R"({"action":"getBySymbol","mode":"textStatus"})").http, 200);
    // JSON text "200" does not equal the number 200, so this holds only if the status really
    // changed its type.
    EXPECT_EQ(call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS")).body["status"], "200");
    const CommunityReply calls = call("GET", QStringLiteral("/__sim/community/calls"));
    // Just the two getBySymbol requests are listed; the posts to the control routes and this query
    // itself are not.
    ASSERT_EQ(calls.body["data"].size(), 2u);
    EXPECT_EQ(calls.body["data"][0]["action"], "getBySymbol");
    EXPECT_EQ(calls.body["data"][0]["query"]["symbol"], "XAUUSD.GOODS");
    // Refusals without a token the account service issued.
    EXPECT_EQ(call("POST", QStringLiteral("/community/?action=like&id=500045&sid=made-up")).body["status"], 401);
    // The reset must clear both the recorded calls and the textStatus mode, which is why the last
    // check expects the number 200 again.
    EXPECT_EQ(call("POST", QStringLiteral("/__sim/community/reset")).http, 200);
    EXPECT_TRUE(call("GET", QStringLiteral("/__sim/community/calls")).body["data"].empty());
    EXPECT_EQ(call("GET", QStringLiteral("/community/?action=getBySymbol&symbol=XAUUSD.GOODS")).body["status"], 200);
}

} // namespace

TEST_F(CommunityControls, APostCommentIsSignedByTheWritersNickAsFlashCommentsAre)
{
    // The token is entered twice: the community service maps it to a user id, and the identity
    // store supplies the nick.
    server.community().tokens.insert(QStringLiteral("tk"), QStringLiteral("10001"));
    server.identity().grant("tk", QString(), QStringLiteral("钻石VIP"));
    const QString content = QStringLiteral("看多");
    // The signature is the hex MD5 of device token, content and shared text joined in that order
    // as UTF-8. The first two must match the body's fields exactly.
    const QByteArray sign = QCryptographicHash::hash((QStringLiteral("dev") + content + server.community().sharedText).toUtf8(),
                                                     QCryptographicHash::Md5).toHex();
    // The signature travels as "access_token", while the session token goes in the query as "sid".
    const ordered_json body{{"content", content.toStdString()}, {"device_token", "dev"}, {"access_token", sign.toStdString()},
                            {"item_id", "500045"}};
    const CommunityReply r = call("POST", QStringLiteral("/community/?action=postComment&sid=tk"), corekit::dumpJson(body));
    ASSERT_EQ(r.body["status"], 200) << corekit::dumpJson(r.body).toStdString();
    // Accepts the new comment either as an object or as the first element of a list.
    const ordered_json& c = r.body["data"].is_array() ? r.body["data"][0] : r.body["data"];
    // The request body names no nick, so this one can only come from the grant above.
    EXPECT_EQ(c["nick"], "钻石VIP");
    EXPECT_EQ(c["city"], "上海");
}
