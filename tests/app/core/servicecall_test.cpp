#include "app/core/net/servicecall.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"

#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/neterror.h"

#include <QTest>
#include <gtest/gtest.h>

using app::ServiceCall;
using app::ServiceConfig;
using app::ServiceFamilies;
using app::ServiceFamily;
using app::ServiceRequest;

namespace {

// What one call ended as.
struct Outcome {
    enum Kind { Pending, Data, Net, Api, Format } kind = Pending;
    ordered_json data;
    int code = 0;
    QString message;
};

const char* kindName(Outcome::Kind k)
{
    switch (k) {
    case Outcome::Pending: return "pending";
    case Outcome::Data: return "data";
    case Outcome::Net: return "NetError";
    case Outcome::Api: return "ApiError";
    case Outcome::Format: return "FormatError";
    }
    return "?";
}

// A header a family must send: its exact value, the signed-in token, the family's app id,
// or nothing at all.
struct Expect {
    const char* name;
    enum Value { Exact, Token, AppId, Absent } value;
    const char* text = "";
};

// One family as the simulator sees it: where its host points, one route it serves, and the
// headers that route must receive signed in and signed out.
struct Family {
    ServiceFamily family;
    app::HeaderFamily appIdOf;
    const char* simBase; // the service's base path on the simulator
    const char* path;    // one request of the family
    QByteArray method;
    const char* route;   // the route table's name of that request
    QList<Expect> signedIn;
    QList<Expect> signedOut;
};

#define MARKET_ROW(family, path, version)                                                                      \
    {ServiceFamily::family, app::HeaderFamily::Market, "", path, "GET", path,                                \
     {{"x-version", E::Exact, version}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"x-udid", E::Exact, ""}, \
      {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}, {"Content-Type", E::Absent}},                         \
     {{"x-token", E::Exact, ""}, {"x-udid", E::Exact, ""}}}

const QList<Family>& families()
{
    using E = Expect;
    static const QList<Family> rows = {
        {ServiceFamily::Comment, app::HeaderFamily::Comment, "/comment", "/list", "GET", "/comment/list",
         {{"x-version", E::Exact, "2.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"Content-Type", E::Exact, "application/json"}},
         {{"x-version", E::Exact, "2.0"}, {"x-token", E::Absent}}},
        {ServiceFamily::CommentCount, app::HeaderFamily::Comment, "/comment", "/count", "GET", "/comment/count",
         {{"x-version", E::Exact, "2.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::Bookmark, app::HeaderFamily::Bookmark, "", "/v1/bookmark-folders", "GET", "/v1/bookmark-folders",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         // Always sent: the service answers a blank one with 401.
         {{"x-token", E::Exact, ""}}},
        // The market services: a blank install id, the desktop agent, the token even when
        // blank, and a Content-Type only with a body.
        MARKET_ROW(MarketOrder, "/order-book", "1.0.0"),
        MARKET_ROW(MarketDingPan, "/vip/quote/header/config/app", "1.0.0"),
        MARKET_ROW(MarketIndicators, "/symbol-historical-transaction/getLatest", "1.0.0"),
        MARKET_ROW(MarketMsg, "/info", "1.0.0"),
        MARKET_ROW(MarketCapitalFlow, "/qry_vpm_data", "1.2"),
        {ServiceFamily::MarketDelta, app::HeaderFamily::Market, "", "/historyData/getDelta", "POST", "/historyData/getDelta",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"x-udid", E::Exact, ""},
          {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}},
         {{"x-token", E::Exact, ""}}},
    };
    return rows;
}

class ServiceCallSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        ASSERT_TRUE(sim.start());
        for (const Family& f : families())
            point(f);
    }
    void TearDown() override
    {
        for (const Family& f : families())
            qunsetenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData());
    }
    void point(const Family& f)
    {
        qputenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData(),
                (sim.httpBase() + QString::fromLatin1(f.simBase)).toUtf8());
    }
    Outcome call(ServiceRequest r)
    {
        Outcome out;
        ServiceCall::send(
            std::move(r), &context,
            [&](const ordered_json& data) {
                out.kind = Outcome::Data;
                out.data = data;
            },
            [&](const std::exception_ptr& e) {
                try {
                    std::rethrow_exception(e);
                } catch (const corekit::NetError& n) {
                    out = {Outcome::Net, {}, n.code(), n.message()};
                } catch (const corekit::ApiError& a) {
                    out = {Outcome::Api, a.data(), a.code(), a.message()};
                } catch (const corekit::jsonfield::FormatError& f) {
                    out = {Outcome::Format, {}, 0, QString::fromUtf8(f.what())};
                }
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.kind != Outcome::Pending; }, 5000));
        return out;
    }
    void checkHeaders(const Family& f, const QList<Expect>& expects, const QString& token)
    {
        const QList<sim::HttpCall>& calls = sim.routes().calls(QString::fromLatin1(f.route));
        ASSERT_FALSE(calls.isEmpty()) << f.route;
        const sim::HttpCall& c = calls.last();
        EXPECT_EQ(c.method, f.method) << f.route;
        for (const Expect& e : expects) {
            const bool has = std::any_of(c.headers.begin(), c.headers.end(),
                                         [&](const auto& h) { return h.first.compare(e.name, Qt::CaseInsensitive) == 0; });
            const QString got = QString::fromUtf8(c.header(e.name));
            switch (e.value) {
            case Expect::Absent: EXPECT_FALSE(has) << f.route << " " << e.name; break;
            case Expect::Exact:
                EXPECT_TRUE(has) << f.route << " " << e.name;
                EXPECT_EQ(got, QString::fromUtf8(e.text)) << f.route << " " << e.name;
                break;
            case Expect::Token: EXPECT_EQ(got, token) << f.route << " " << e.name; break;
            case Expect::AppId: EXPECT_EQ(got, ServiceConfig::appId(f.appIdOf)) << f.route << " " << e.name; break;
            }
        }
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QObject context;
};

} // namespace

TEST_F(ServiceCallSim, EachFamilySendsItsHeaderSetSignedInAndOut)
{
    for (const Family& f : families()) {
        session.setToken(QStringLiteral("tok-%1").arg(int(f.family)));
        sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::HttpReply::envelope(ordered_json::object()));
        (void)call({f.family, f.method, QString::fromLatin1(f.path)});
        checkHeaders(f, f.signedIn, session.token());

        session.setToken(QString());
        sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::HttpReply::envelope(ordered_json::object()));
        (void)call({f.family, f.method, QString::fromLatin1(f.path)});
        checkHeaders(f, f.signedOut, QString());
    }
}

TEST_F(ServiceCallSim, EachFamilysEnvelopeAcceptsOrRefusesTheReply)
{
    struct Row {
        ServiceFamily family;
        const char* route;
        QByteArray body;
        Outcome::Kind kind;
        const char* message = ""; // an ApiError's
    };
    const char* kComment = "/comment/list";
    const char* kCount = "/comment/count";
    const char* kBookmark = "/v1/bookmark-folders";
    const char* kOrder = "/order-book";
    const char* kFlow = "/qry_vpm_data";
    const Row rows[] = {
        // The comment service writes its status as a number or a text.
        {ServiceFamily::Comment, kComment, R"({"status":200,"data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":"200","data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":200.0,"data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":"abc","message":"no"})", Outcome::Api, "no"},
        {ServiceFamily::Comment, kComment, R"({"status":403,"message":"禁止评论"})", Outcome::Api, "禁止评论"},
        {ServiceFamily::Comment, kComment, R"({"message":"ok"})", Outcome::Api, "ok"},
        {ServiceFamily::Comment, kComment, R"([200])", Outcome::Format},
        // The counts are read whatever the status says.
        {ServiceFamily::CommentCount, kCount, R"({"status":500,"data":{"total":3}})", Outcome::Data},
        // Bookmarks: a number, never a text.
        {ServiceFamily::Bookmark, kBookmark, R"({"status":200,"data":[]})", Outcome::Data},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":200.0,"data":[]})", Outcome::Data},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":"200","data":[]})", Outcome::Api},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":40001,"message":"folder exists"})", Outcome::Api, "folder exists"},
        // A JSON text body is read as the envelope it holds.
        {ServiceFamily::Bookmark, kBookmark, R"("{\"status\":200,\"data\":[1]}")", Outcome::Data},
        // The market services: a number, a real one cut toward zero; never a text.
        {ServiceFamily::MarketOrder, kOrder, R"({"status":200,"data":{"price":1}})", Outcome::Data},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":200.7,"data":{}})", Outcome::Data},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":"200","data":{}})", Outcome::Api},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":true,"data":{}})", Outcome::Api},
        {ServiceFamily::MarketOrder, kOrder, R"({"data":{}})", Outcome::Api},
        {ServiceFamily::MarketCapitalFlow, kFlow, R"({"status":500,"message":"服务异常"})", Outcome::Api, "服务异常"},
        {ServiceFamily::MarketCapitalFlow, kFlow, R"([{"status":200}])", Outcome::Format},
    };
    session.setToken(QStringLiteral("tok"));
    for (const Row& r : rows) {
        sim.routes().failNext(QString::fromLatin1(r.route), 1, sim::HttpReply::json(corekit::parseJson(r.body)));
        const auto f = std::find_if(families().begin(), families().end(), [&](const Family& x) { return x.family == r.family; });
        const Outcome o = call({r.family, f->method, QString::fromLatin1(f->path)});
        EXPECT_STREQ(kindName(o.kind), kindName(r.kind)) << r.body.constData();
        if (r.kind == Outcome::Api) {
            EXPECT_EQ(o.message, QString::fromUtf8(r.message)) << r.body.constData();
        }
    }
}

TEST_F(ServiceCallSim, ATransferThatFailsIsANetErrorWithItsStatusAndBody)
{
    const Family& f = families().first();
    sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::RouteTable::serverError(QStringLiteral("busy")));
    const Outcome o = call({f.family, "GET", QString::fromLatin1(f.path)});
    ASSERT_EQ(o.kind, Outcome::Net);
    EXPECT_EQ(o.code, 500);

    // Nothing listens on a closed port: no reply at all.
    qputenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData(), "http://127.0.0.1:1");
    const Outcome none = call({f.family, "GET", QString::fromLatin1(f.path)});
    ASSERT_EQ(none.kind, Outcome::Net);
    EXPECT_EQ(none.code, -1);
}

TEST_F(ServiceCallSim, AMarketPostCarriesItsJsonBodyAndContentType)
{
    session.setToken(QStringLiteral("tok"));
    const QString route = QStringLiteral("/historyData/getDelta");
    sim.routes().failNext(route, 1, sim::HttpReply::json({{"data", {{"list", ordered_json::array()}}}}));
    const Outcome o = call({ServiceFamily::MarketDelta, "POST", route, ordered_json::object(), ordered_json{{"limit", "20"}}});
    ASSERT_EQ(o.kind, Outcome::Data);
    EXPECT_EQ(o.data, (ordered_json{{"data", {{"list", ordered_json::array()}}}})) << "no envelope: the whole body";
    const sim::HttpCall& c = sim.routes().calls(route).last();
    EXPECT_EQ(c.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(c.json(), (ordered_json{{"limit", "20"}}));
}

TEST(ServiceCall, TheQueryKeepsItsOrderLeavesNullsOutAndEncodesValues)
{
    ServiceRequest r{ServiceFamily::Comment, "GET", QStringLiteral("http://h/p")};
    r.query = {{"b", "a b&c"}, {"a", 20}, {"gone", nullptr}, {"list", ordered_json::array({1, 2})}};
    EXPECT_EQ(ServiceCall::urlOf(r), QStringLiteral("http://h/p?b=a+b%26c&a=20&list=%5B1%2C2%5D"));
    r.path = QStringLiteral("http://h/p?x=1");
    r.query = {{"y", "2"}};
    EXPECT_EQ(ServiceCall::urlOf(r), QStringLiteral("http://h/p?x=1&y=2"));
}
