// Every route against requests it cannot read: wrong types, missing fields, nulls. A bad
// request gets an error reply, never a crash, and the simulator answers afterwards.
#include "sim/accountservice.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace {

// The field names the services read from bodies and queries.
const char* const kFields[] = {
    "Data", "access_token", "accounts", "action", "actual", "allowed", "ask", "auto", "avatar", "bad_element", "bid",
    "body", "channel", "cids", "classify", "close", "cmps", "code", "comment_count", "comments", "config", "content",
    "count", "country_code", "data", "date", "delay_ms", "device_token", "empty", "exchange", "fTriggerVal", "fUserVal",
    "flash_id", "folder_id", "hex", "hold", "holdMs", "hot", "iIndex", "id", "ids", "important", "indexType", "item",
    "item_id", "item_type", "items", "key", "keyword", "kind", "kinds", "kline_time", "like_count", "limit", "list",
    "lt_id", "malformed", "match_mode", "max_time", "message", "missing", "mkt_status", "mobile", "mode", "monday",
    "money_flow", "ms", "name", "nick", "non_json", "offset", "on", "page", "pair", "params", "password", "path",
    "randomStr", "randstr", "raw", "refer_id", "reply_id", "request_id", "result", "ret", "room", "save", "settings",
    "shape", "sms_code", "state", "status", "styles", "symbol", "text", "ticket", "time", "timeType", "time_mill",
    "timestamp", "title", "total", "type", "uid", "unit", "user", "userId", "value", "vip", "volume", "waitMs", "warnId",
    "warnLess", "warnMore", "created_at", "down", "up", "upped", "imageUrl", "thumbUrl", "sub_item", "vip_level",
    "nonObject", "noStatus", "withRandstr", "trickleMs", "failNext", "busy", "clear", "automatic", "pushes", "seconds", "price", "percent", "level", "token"};

// The wrong values a field can carry (missing is the empty body).
std::vector<ordered_json> wrongValues()
{
    // The order matters, because badBodies picks from this list by position. 1e300 is a valid JSON
    // number that no built-in integer type can hold, and the last object is non-empty, so code
    // that reads into it meets wrong types one level down.
    return {nullptr, 7, -1, 2.5, 1e300, "x", "", true, ordered_json::array(), ordered_json::array({1, "a", nullptr}),
            ordered_json::object(), ordered_json{{"id", nullptr}, {"type", 3}}};
}

// Bodies: not JSON, JSON of every other kind, every field of one wrong kind, and every field
// of a kind shifted by its place (so a handler reading two fields meets two kinds), once
// flat and once nested under each field.
QList<QByteArray> badBodies()
{
    // These eight come first: an empty body, broken JSON, and valid JSON whose top level is either
    // no object or an empty one.
    QList<QByteArray> out{{}, "not json", "[]", "5", "\"text\"", "null", "{}", "{\"a\":"};
    const auto values = wrongValues();
    const int nf = int(std::size(kFields));
    for (size_t shift = 0; shift < values.size(); ++shift) {
        ordered_json flat = ordered_json::object();
        // Field i gets value (i + shift) mod 12. At shift 0 Data is null and access_token is 7, at
        // shift 1 they are 7 and -1; over the twelve shifts each field carries each value once.
        for (int i = 0; i < nf; ++i)
            flat[kFields[i]] = values[(size_t(i) + shift) % values.size()];
        out << corekit::dumpJson(flat);
        // Nested once, not for every shift: the body is large.
        if (shift == 0) {
            ordered_json nested = ordered_json::object();
            for (int i = 0; i < nf; ++i)
                nested[kFields[i]] = flat;
            // With the 8 fixed bodies and the 12 flat ones this makes 21, the nested one at index
            // 9.
            out << corekit::dumpJson(nested);
        }
    }
    return out;
}

QList<QUrlQuery> badQueries()
{
    // The first query is empty and stands for missing parameters. Each of the others gives one
    // text to the whole field list; among them are a number beyond 64 bits, one beyond the range
    // of a double, and a date with month 13.
    QList<QUrlQuery> out{QUrlQuery()};
    for (const char* value : {"x", "", "-1", "99999999999999999999999", "null", "[1,\"a\"]", "{\"max_time\":5,\"hot\":[1]}",
                              "1e999", "2025-13-45 99:99:99"}) {
        QUrlQuery q;
        for (const char* f : kFields)
            q.addQueryItem(QString::fromLatin1(f), QString::fromLatin1(value));
        out << q;
    }
    return out;
}

// A server with one account that is not started here: the test using it calls the route table
// directly, without sockets. accounts is initialised from server and has to follow it.
struct RouteSim {
    sim::SimServer server;
    sim::AccountService& accounts = server.accounts();
    RouteSim()
    {
        sim::SimAccount a;
        a.mobile = QStringLiteral("13800000009");
        a.password = QStringLiteral("pw");
        a.user = ordered_json{{"nick", "测试"}, {"vip_level", 3}};
        accounts.addAccount(a);
    }
};

// Returns 0 when no HTTP response came, so a comparison with 200 or 500 also notices a server that
// has stopped answering.
int fetchStatus(QNetworkAccessManager& nam, const QString& url, const QByteArray& verb, const QByteArray& body)
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* r = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete r;
    return status;
}

} // namespace

TEST(BadRequests, EveryRouteAnswersEveryUnreadableRequestWithoutAServerError)
{
    RouteSim sim;
    const auto bodies = badBodies();
    const auto queries = badQueries();
    const QList<QList<QPair<QByteArray, QByteArray>>> headerSets{
        {}, {{"x-token", "no-such-token"}, {"Cookie", "x-token=; other"}}, {{"x-token", ""}, {"Content-Type", "text/plain"}}};
    int calls = 0;
    // The routes come from the server's own table, so one added there is covered without a change
    // here.
    for (const auto& route : sim.server.routes().entries()) {
        // A prefix route also meets odd remainders.
        const QStringList paths = route.prefix ? QStringList{route.path, route.path + QStringLiteral("x"),
                                                             route.path + QStringLiteral("../x"), route.path + QStringLiteral("1/2")}
                                               : QStringList{route.path};
        for (const QString& path : paths)
            for (const auto& headers : headerSets) {
                // The lambda returns void, so a failing ASSERT leaves this one request and the
                // loops go on with the next.
                auto send = [&](const QByteArray& body, const QUrlQuery& query) {
                    sim::HttpCall c;
                    // A call needs a concrete verb, so a route registered as "*" is tried with
                    // POST.
                    c.method = route.method == "*" ? QByteArray("POST") : route.method;
                    c.path = path;
                    c.query = query;
                    c.headers = headers;
                    c.body = body;
                    const auto reply = sim.server.routes().dispatch(c);
                    ++calls;
                    ASSERT_TRUE(reply.has_value()) << route.method.constData() << ' ' << path.toStdString();
                    // Other statuses are accepted, error codes included; 500 is what a handler
                    // that throws ends up as, as the next test shows.
                    EXPECT_NE(reply->status, 500) << route.method.constData() << ' ' << path.toStdString() << " body "
                                                  << body.left(200).toStdString() << " query "
                                                  << query.toString().left(200).toStdString() << ": "
                                                  << reply->body.left(300).toStdString();
                };
                // Every body and query once; the other headers with a few of them.
                const bool all = headers.isEmpty();
                // The first header set sends 21 bodies and 10 queries. The other two send the
                // bodies at 0, 5, 10, 15 and 20 and the queries at 0, 3, 6 and 9, so a path costs
                // 31 + 2 x 9 = 49 calls.
                for (int b = 0; b < bodies.size(); ++b)
                    if (all || b % 5 == 0)
                        send(bodies[b], {});
                for (int q = 0; q < queries.size(); ++q)
                    if (all || q % 3 == 0)
                        send({}, queries[q]);
            }
    }
    // Guards against an empty or shrunken route table, with which the loops would pass while
    // testing little. At 49 calls a path it takes 21 paths to get over the limit.
    EXPECT_GT(calls, 1000);
}

TEST(BadRequests, AFailingHandlerAnswers500AndTheServerGoesOn)
{
    sim::SimServer server;
    // This handler throws in two ways: for {"missing": 5} get fails because the value is a number,
    // and for null at fails because there is no object to look in. Both must come back as a 500
    // reply.
    server.routes().add("POST", QStringLiteral("/__test/throws"), [](const sim::HttpCall& c) -> sim::HttpReply {
        return sim::HttpReply::envelope(c.json().at("missing").get<std::string>().c_str());
    });
    ASSERT_TRUE(server.start());
    QNetworkAccessManager nam;
    EXPECT_EQ(fetchStatus(nam, server.httpBase() + QStringLiteral("/__test/throws"), "POST", "{\"missing\": 5}"), 500);
    EXPECT_EQ(fetchStatus(nam, server.httpBase() + QStringLiteral("/__test/throws"), "POST", "null"), 500);
    // A page reporting its dark mode as a number, then as null, as the pages' bridge does.
    for (const char* body : {R"({"page":"vip","key":"dark","value":1})", R"({"page":1,"key":null})", "[1]"})
        EXPECT_NE(fetchStatus(nam, server.httpBase() + QStringLiteral("/__sim/web/report"), "POST", body), 500) << body;
    // The same server has been through two throwing calls by now, so a plain 200 shows that it
    // still serves.
    EXPECT_EQ(fetchStatus(nam, server.httpBase() + QStringLiteral("/__sim/web/reports"), "GET", {}), 200);
}

TEST(BadRequests, SocketMessagesOfTheWrongShapeLeaveTheSocketsServing)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    QWebSocket classify;
    classify.open(QUrl(server.classifyWsUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return classify.state() == QAbstractSocket::ConnectedState; }, 10000));
    for (const char* text : {R"({"action":5,"ids":["9"]})", R"({"action":null})", R"({"action":"subscribe","ids":[7]})",
                             R"({"action":"subscribe","ids":"9"})", "[1]", "", "{"})
        classify.sendTextMessage(QString::fromLatin1(text));
    classify.sendTextMessage(QStringLiteral(R"({"action":"subscribe","ids":["9"]})"));
    // Seven malformed messages and one good subscription make 8. Waiting for that count ensures
    // that the subscription has reached the server before the push.
    QTRY_COMPARE_WITH_TIMEOUT(server.classify().received().size(), 8, 10000);
    // The spy has to exist before the push, or the message could arrive unseen.
    QSignalSpy got(&classify, &QWebSocket::textMessageReceived);
    QTRY_COMPARE_WITH_TIMEOUT(server.classify().push(ordered_json{{"id", "a"}}, QStringLiteral("9")), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty(), 10000);

    QWebSocket market;
    market.open(QUrl(server.marketWsUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return market.state() == QAbstractSocket::ConnectedState; }, 10000));
    // An empty frame, a single byte and 64 bytes of 0xff. Nothing is awaited on this socket, so
    // the check is the HTTP request that follows: the same server must still answer 200.
    for (const QByteArray& raw : {QByteArray(), QByteArray("\x01"), QByteArray(64, '\xff')})
        market.sendBinaryMessage(raw);
    QNetworkAccessManager nam;
    EXPECT_EQ(fetchStatus(nam, server.httpBase() + QStringLiteral("/__sim/web/reports"), "GET", {}), 200);
}

TEST(BadRequests, TheSearchPageShowsEveryKindOfItemTheFeedMakes)
{
    sim::SimServer server;
    // Five items a page: three pages pass every kind once (calendar values have no text).
    for (int page = 0; page < 3; ++page) {
        sim::HttpCall c;
        c.method = "GET";
        c.path = QStringLiteral("/search");
        // The keyword is the percent-encoded UTF-8 of the two characters expected in the heading,
        // so the match below also covers its decoding.
        c.query = QUrlQuery(QStringLiteral("keyword=%E9%BB%84%E9%87%91"));
        const auto reply = server.routes().dispatch(c);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200) << page;
        EXPECT_TRUE(QString::fromUtf8(reply->body).contains(QStringLiteral("“黄金”的搜索结果"))) << page;
    }
}
