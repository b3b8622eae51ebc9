/*
 * Checks URL building and size texts as tables, then drives real requests over local sockets.
 * Requests go to a simulated server whose /echo handlers keep the last call, so a test can compare
 * what was sent with what came back, or to a bare listener that never answers, for timeouts,
 * cancellation and a context that dies early. run() turns the callback interface into a plain
 * return value by spinning the event loop. Net's settings are shared by the whole process, so a
 * test that changes them has to put the defaults back.
 */
#include "corekit/net/net.h"
#include "corekit/jsonfields.h"
#include "corekit/net/netutil.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using corekit::HttpMethod;
using corekit::Net;
using corekit::NetConfig;
using corekit::NetError;
using corekit::NetRequest;
using corekit::NetResponse;

namespace {

struct UrlCase { const char* name; const char* url; ordered_json params; const char* expected; };
// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct; failures then show the case name instead of a dump of its bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
class CompleteUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(CompleteUrl, Builds)
{
    const UrlCase& c = GetParam();
    EXPECT_EQ(NetRequest::generateCompleteUrl(QString::fromUtf8(c.url), c.params), QString::fromUtf8(c.expected));
}

// Keys are assigned one at a time, so the object keeps the order of the list, and the expected
// URLs depend on that order: a, then b gives a=1&b=true.
ordered_json obj(std::initializer_list<std::pair<const char*, ordered_json>> kv)
{
    ordered_json j = ordered_json::object();
    for (const auto& [k, v] : kv)
        j[k] = v;
    return j;
}

// A '?' past the first character counts as an existing query and the parameters join with '&', but
// one at index 0 does not, so "?x" gets a second '?'. Null values are dropped before the separator
// is chosen: with nothing left the URL stays as it was. Values are form-encoded, space as '+' and
// '/' as %2F, while keys go in raw.
INSTANTIATE_TEST_SUITE_P(Table, CompleteUrl, ::testing::Values(
    UrlCase{"existing_query", "a?b=1", obj({{"c", "x y"}}), "a?b=1&c=x+y"},
    UrlCase{"no_query", "http://h/p", obj({{"a", 1}, {"b", true}}), "http://h/p?a=1&b=true"},
    UrlCase{"question_mark_first", "?x", obj({{"c", "1"}}), "?x?c=1"},
    UrlCase{"only_null", "a", obj({{"c", nullptr}}), "a"},
    UrlCase{"null_skipped", "a", obj({{"c", nullptr}, {"d", "v"}}), "a?d=v"},
    UrlCase{"no_params", "a?b", ordered_json::object(), "a?b"},
    UrlCase{"keys_raw_values_encoded", "u", obj({{"k&", "a&b=c/中"}}), "u?k&=a%26b%3Dc%2F%E4%B8%AD"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase { const char* name; double bytes; const char* text; };
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
class FileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSize, Formats)
{
    EXPECT_EQ(corekit::NetUtil::formatFileSize(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Units step by 1024 and are chosen before rounding: 1048575 bytes are 1023.999 KB, which prints
// as 1024.00 KB and not as 1.00 MB. Anything below one byte gives "0 B" without decimals, and past
// YB the number just grows, 1000 times 1024^8 being 1000.00 YB.
INSTANTIATE_TEST_SUITE_P(Table, FileSize, ::testing::Values(
    SizeCase{"zero", 0, "0 B"}, SizeCase{"half_a_byte", 0.5, "0 B"}, SizeCase{"one_byte", 1, "1.00 B"},
    SizeCase{"below_a_kilobyte", 1023, "1023.00 B"}, SizeCase{"one_kilobyte", 1024, "1.00 KB"},
    SizeCase{"one_and_a_half_kilobytes", 1536, "1.50 KB"}, SizeCase{"below_a_megabyte", 1048575, "1024.00 KB"},
    SizeCase{"one_megabyte", 1048576, "1.00 MB"}, SizeCase{"eighty_megabytes", 83886080, "80.00 MB"},
    SizeCase{"one_terabyte", 1099511627776.0, "1.00 TB"}, SizeCase{"one_yottabyte", 1.2089258196146292e24, "1.00 YB"},
    SizeCase{"past_the_last_unit", 1.2089258196146292e27, "1000.00 YB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs one request to the end on the test's event loop.
struct Outcome {
    std::optional<NetResponse> response;
    std::optional<NetError> error;
};

// The callbacks write into locals by reference. The context is destroyed on return, and a dead
// context gets no callback, as DeadContextGetsNoCallback checks, so a reply that comes after the
// wait has run out cannot write into a frame that is gone.
Outcome run(NetRequest request)
{
    Outcome out;
    QObject context;
    bool done = false;
    request.execute(&context,
        [&](const NetResponse& r) { out.response = r; done = true; },
        [&](const NetError& e) { out.error = e; done = true; });
    // A failed wait does not stop here; it returns an Outcome with both members empty, and the
    // caller's ASSERT on response or error ends the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return out;
}

class NetRequestAgainstServer : public ::testing::Test {
protected:
    // GET /echo reports the query it received, POST /echo returns the body it received, and /boom
    // fails with status 500 and a JSON body. If the server does not start, the fatal assertion
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        m_sim.routes().add("GET", QStringLiteral("/echo"), [this](const sim::HttpCall& c) {
            m_last = c;
            return sim::HttpReply::envelope(ordered_json{{"query", c.query.toString().toStdString()}});
        });
        m_sim.routes().add("POST", QStringLiteral("/echo"), [this](const sim::HttpCall& c) {
            m_last = c;
            return sim::HttpReply::envelope(c.json());
        });
        m_sim.routes().add("GET", QStringLiteral("/boom"), [](const sim::HttpCall&) {
            return sim::HttpReply::json({{"status", 500}, {"message", "db down"}}, 500);
        });
    }
    // Without this the headers, interceptors and timeouts of one test would still apply to the
    // next.
    void TearDown() override { Net::init({}); }
    QString url(const char* path) const { return m_sim.httpBase() + QLatin1String(path); }

    sim::SimServer m_sim;
    // Set by the /echo handlers, so it means something only after run() has returned.
    sim::HttpCall m_last;
};

TEST_F(NetRequestAgainstServer, CommonHeadersReplaceRequestHeadersThenInterceptorsRun)
{
    NetConfig config;
    // Spelled in lower case here and as X-App-Id on the request, so the test also shows that
    // header names match regardless of case when the common value replaces the request's own.
    config.headers.set(QStringLiteral("x-app-id"), QStringLiteral("common-id"));
    // An interceptor gets the headers by value and must return them; its change reaches the
    // request only through the returned map.
    config.interceptors.push_back([](corekit::HeaderMap h) {
        h.set(QStringLiteral("x-token"), QStringLiteral("tok"));
        return h;
    });
    Net::init(config);
    auto request = Net::instance().get(url("/echo"));
    request.addHeaders(QStringLiteral("X-App-Id"), QStringLiteral("own-id")).addHeaders(QStringLiteral("X-Case"), QStringLiteral("v"));
    request.addParams(QStringLiteral("q"), "a b");
    const Outcome o = run(request);
    ASSERT_TRUE(o.response);
    EXPECT_EQ(*o.response->statusCode, 200);
    EXPECT_EQ(m_last.header("x-app-id"), "common-id");
    EXPECT_EQ(m_last.header("x-token"), "tok");
    // QUrlQuery does not read '+' as a space, so even the fully decoded form shows the plus sign
    // that went over the wire.
    EXPECT_EQ(m_last.query.toString(QUrl::FullyDecoded), QStringLiteral("q=a+b"));
    // Header names keep their case on the wire.
    bool sawCase = false;
    for (const auto& [k, v] : m_last.headers)
        sawCase = sawCase || k == "X-Case";
    EXPECT_TRUE(sawCase);
}

TEST_F(NetRequestAgainstServer, PostSendsParamsAsBodyWithoutQuery)
{
    auto request = Net::instance().post(url("/echo"));
    request.addParams(QStringLiteral("a"), 1).addParams(QStringLiteral("b"), "x");
    const Outcome o = run(request);
    ASSERT_TRUE(o.response);
    EXPECT_TRUE(m_last.query.isEmpty());
    // The envelope carries the echoed body under "data". The 1 comes back as a number, so
    // parameters keep their JSON type in a body instead of turning into text as they do in a
    // query.
    EXPECT_EQ(o.response->data["data"], (ordered_json{{"a", 1}, {"b", "x"}}));
}

TEST_F(NetRequestAgainstServer, ErrorStatusThrowsWithBodyAndDetail)
{
    auto request = Net::instance().get(url("/boom"));
    request.addHeaders(QStringLiteral("x-token"), QStringLiteral("secret-token"));
    request.addHeaders(QStringLiteral("x-app-id"), QStringLiteral("secret-app"));
    const Outcome o = run(request);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), 500);
    ASSERT_TRUE(o.error->data());
    EXPECT_EQ(corekit::jsonfield::stringOf(*o.error->data(), "message").value_or(QString()), QStringLiteral("db down"));
    const QStringList lines = o.error->detail().split(QLatin1Char('\n'));
    // Request, headers, cause and result: no parameter line appears, because none were added. The
    // check is fatal since the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 4);
    // Only the start is compared, as the elapsed time in the brackets differs from run to run.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("请求失败: get ") + url("/boom") + QStringLiteral(" (")));
    // Header names are reported and their values left blank, so tokens do not reach a log through
    // the error text.
    EXPECT_EQ(lines[1], QStringLiteral("请求头部: {x-token: , x-app-id: }"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("异常原因: ")));
    EXPECT_EQ(lines[3], QStringLiteral("请求结果: {\"status\":500,\"message\":\"db down\"}"));
    EXPECT_FALSE(o.error->toString().contains(QStringLiteral("secret")));
    EXPECT_TRUE(o.error->toString().startsWith(QStringLiteral("\n\n请求失败: ")));
}

TEST(NetRequestTimeout, SilentServerGivesMinusOneAndTheRequestReport)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    // The local listener accepts at once, so the connect limit of 2000 ms plays no part and the
    // 300 ms of silence end the request.
    Net::init({}).setTimeouts(2000, 300);
    const QString u = QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort());
    auto request = Net::instance().get(u);
    request.addParams(QStringLiteral("id"), 7);
    const Outcome o = run(request);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), -1);
    EXPECT_FALSE(o.error->data().has_value());
    const QString detail = o.error->detail();
    // The port and the elapsed milliseconds vary, hence a pattern. The parameter shows up in the
    // URL as well as on its own line.
    const QRegularExpression first(QStringLiteral("^请求失败: get http://127\\.0\\.0\\.1:\\d+/slow\\?id=7 \\(\\d+ms\\)\n"));
    EXPECT_TRUE(first.match(detail).hasMatch()) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("请求参数: {id: 7}")));
    EXPECT_TRUE(detail.contains(QStringLiteral("异常原因: Receive timeout")));
    EXPECT_TRUE(detail.endsWith(QStringLiteral("请求结果: null")));
    // There is no fixture here to restore the settings, so the short timeouts are cleared by hand.
    Net::init({});
}

// A reply that trickles a byte at a time never falls silent; the whole-request limit ends
// it. Without a limit of its own a request has the connect and silence limits together.
struct TrickleCase {
    const char* name;
    int connectMs;
    int receiveMs;
    // Zero means no limit of its own: 400 and 400 for the other two then give 800 ms in all.
    int totalMs;
    HttpMethod method;
};
void PrintTo(const TrickleCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface because TestWithParam would bring in testing::Test a
// second time beside the fixture.
class TrickledReply : public NetRequestAgainstServer, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(TrickledReply, IsGivenUpAtItsLimit)
{
    const TrickleCase& c = GetParam();
    m_sim.routes().add("GET", QStringLiteral("/trickle"), [](const sim::HttpCall&) {
        return sim::HttpReply::json(ordered_json{{"pad", std::string(400, 'x')}}); // 40 s at 100 ms a byte
    });
    // One byte every 100 ms stays under the receive limit of each row, so the silence limit cannot
    // be what ends the request.
    m_sim.routes().setTrickle(QStringLiteral("/trickle"), 100);
    Net::init({}).setTimeouts(c.connectMs, c.receiveMs, c.totalMs);
    QTemporaryDir dir;
    const Outcome o = run(c.method == HttpMethod::Download ? Net::instance().download(url("/trickle"), dir.path() + QStringLiteral("/f"))
                                                           : Net::instance().get(url("/trickle")));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), -1);
    EXPECT_TRUE(o.error->detail().contains(QStringLiteral("异常原因: Receive timeout"))) << o.error->detail().toStdString();
}

// run() waits 10 s at most, which tells the limits apart. In the download row a whole-request
// limit of 60000 ms would outlast that wait, so the row passes only if 400 + 400 ms ends the
// download instead.
INSTANTIATE_TEST_SUITE_P(Table, TrickledReply, ::testing::Values(
    TrickleCase{"its_own_limit", 20000, 20000, 800, HttpMethod::Get},
    TrickleCase{"connect_and_silence_together", 400, 400, 0, HttpMethod::Get},
    TrickleCase{"a_download_by_connect_and_silence", 400, 400, 60000, HttpMethod::Download}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetRequestAgainstServer, DownloadWritesTheFile)
{
    // A file added under a relative path is served below /files/.
    m_sim.addFile(QStringLiteral("v/version.json"), R"({"version":28})");
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/version.json");
    const Outcome o = run(Net::instance().download(url("/files/v/version.json"), path));
    ASSERT_TRUE(o.response);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"version":28})");
}

TEST(NetRequestCancel, CancelledRequestReportsCancellation)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    auto request = Net::instance().post(QStringLiteral("http://127.0.0.1:%1/p").arg(silent.serverPort()));
    std::optional<NetError> error;
    QObject ctx;
    request.execute(&ctx, {}, [&](const NetError& e) { error = e; });
    // Gives the event loop time to connect and send, so that cancel() meets a request already
    // under way.
    QTest::qWait(50);
    request.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000));
    EXPECT_EQ(error->code(), -1);
    EXPECT_TRUE(error->detail().startsWith(QStringLiteral("请求取消: post ")));
}

TEST(NetRequestLifetime, DeadContextGetsNoCallback)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool called = false;
    {
        // The context dies at the end of this block, right after execute() and before the event
        // loop has run again; the wait below then gives any late callback its chance to show up.
        QObject ctx;
        Net::instance().get(QStringLiteral("http://127.0.0.1:%1/p").arg(silent.serverPort()))
            .execute(&ctx, [&](const NetResponse&) { called = true; }, [&](const NetError&) { called = true; });
    }
    QTest::qWait(100);
    EXPECT_FALSE(called);
}

TEST(NetError, TextFormsWithoutDetail)
{
    // A string in data prints without quotes, while other JSON prints as its dump, so the
    // one-element array below shows as [1].
    const NetError e(404, QStringLiteral("gone"), ordered_json("x"));
    EXPECT_EQ(e.toString(), QStringLiteral("NetError{code: 404, message: gone, data: x}"));
    const corekit::ApiError a(3, QStringLiteral("bad"), ordered_json{1});
    EXPECT_EQ(a.toString(), QStringLiteral("ApiError{code: 3, message: bad, data: [1]}"));
}

} // namespace
