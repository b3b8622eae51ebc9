/*
 * Checks the REST client DioHttps against a local simulated server and bare TCP listeners: how
 * replies are decoded, how errors turn into toasts and console lines, and what the logs leave out.
 * Later tests cover request headers, service configuration and limits on large JSON. The call()
 * helper turns the callback interface into a blocking one by running the event loop until either
 * handler fires, and failedTransfer() unpacks the error it stored. Captured has to exist before
 * the request is made, because the tests read toasts and console lines from it afterwards.
 */
#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "netfixture.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"

#include "corekit/localstorageutil.h"
#include "corekit/net/neterror.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTest>

using app::DioHttps;
using app::ServiceFamily;
using app::ServiceRequest;
using corekit::ToastKind;

namespace {

// Resident memory of this process, in KiB.
qint64 residentKb()
{
    // Where this file can't be opened the result is 0, so a growth check computes 0 - 0 and passes
    // without measuring anything.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // For a line such as "VmRSS:   12345 kB", mid(6) drops the label, trimmed() the padding,
        // and the first part of the split is 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The success handler fills body and the failure handler fills error, and both set done. If
// neither ran, all three keep their defaults.
struct Result {
    bool done = false;
    std::optional<ordered_json> body; // what the call answered
    std::exception_ptr error;         // or how it failed
};

// A GET of the static-files family, which reads no envelope: its answer is the whole body.
ServiceRequest get(const QString& url, ordered_json query = ordered_json::object())
{
    return {ServiceFamily::FlashFiles, "GET", url, std::move(query)};
}

Result call(DioHttps& dio, ServiceRequest request)
{
    // The handlers write to r by reference, so the wait has to finish before this function
    // returns. After 10000 ms without an answer the expectation fails, but r is still returned,
    // with done false.
    Result r;
    QObject ctx;
    dio.call(
        std::move(request), &ctx, [&](const ordered_json& b) { r.body = b; r.done = true; },
        [&](const std::exception_ptr& e) { r.error = e; r.done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done; }, 10000));
    return r;
}

Result call(DioHttps& dio, const QString& url) { return call(dio, get(url)); }

// The transfer a failed call handed on, when it failed as a transfer.
std::optional<corekit::TransferResult> failedTransfer(const Result& r)
{
    // An exception_ptr can't be inspected directly, so it is rethrown to find its type. No error
    // and an error of another type both give nullopt, which lets a caller assert that the failure
    // was a transfer.
    try {
        if (r.error)
            std::rethrow_exception(r.error);
    } catch (const corekit::NetError& e) {
        return e.transfer();
    } catch (...) {
    }
    return std::nullopt;
}

// The error model of the REST client against a real local server.
struct ErrorCase {
    // Toasts are compared as a whole list, so one too many or a changed order fails; console lines
    // only have to be present among others.
    const char* name;
    int status;
    const char* contentType;
    const char* body;
    QStringList toasts;      // error toasts, in order
    QStringList consoleHas;  // lines that must be among the console lines
};
// googletest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DioErrorModel : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        // The route keeps its own copy of the case, so the reply doesn't depend on a local of
        // SetUp.
        const ErrorCase c = GetParam();
        m_sim.routes().add("GET", QStringLiteral("/case"), [c](const sim::HttpCall&) {
            return sim::HttpReply::text(QByteArray(c.body), c.status, QByteArray(c.contentType));
        });
    }
    sim::SimServer m_sim;
};

TEST_P(DioErrorModel, ConsoleAndToasts)
{
    // Each case expects a failure without a body that still carries the server's status, whatever
    // the content type of the reply.
    const ErrorCase& c = GetParam();
    Captured cap;
    DioHttps dio;
    const Result r = call(dio, m_sim.httpBase() + QStringLiteral("/case"));
    EXPECT_FALSE(r.body.has_value());
    const auto failed = failedTransfer(r);
    ASSERT_TRUE(failed) << "the failure is handed on as a transfer";
    EXPECT_EQ(failed->status, c.status);
    EXPECT_EQ(cap.toastTexts(), c.toasts);
    for (const auto& t : cap.toasts)
        EXPECT_EQ(t.first, ToastKind::Error);
    for (const QString& line : c.consoleHas)
        EXPECT_TRUE(cap.console.contains(line)) << line.toStdString() << "\nconsole:\n"
                                                << cap.console.join('\n').toStdString();
}

// A JSON error with a message shows status and message for a 500, but the message alone for a 400.
// Without a message the code stands in for it, so a 503 shows "503" twice. A 401 shows the
// permission text, and a link is cut out of a message along with its caption. Replies that are not
// JSON go to the console and raise no toast. The case names become test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, DioErrorModel, ::testing::Values(
    ErrorCase{"status500_with_message", 500, "application/json", R"({"status":500,"message":"服务繁忙"})",
              {"500", "服务繁忙"}, {"Server error: 500", "服务繁忙"}},
    ErrorCase{"status500_without_message", 503, "application/json", R"({"status":503})",
              {"503", "503"}, {"Server error: 503"}},
    ErrorCase{"status401_empty_message", 401, "application/json", R"({"status":401,"message":""})",
              {"没有权限"}, {"401 Unauthorized - No permission"}},
    ErrorCase{"message_with_link", 400, "application/json",
              R"({"message":"请先登录<a href=\"https://x/login\">去登录</a>"})", {"请先登录"}, {"请先登录"}},
    ErrorCase{"status404_html", 404, "text/html", "<html><body>Not Found</body></html>", {},
              {"404 Not Found - API endpoint not found", "Non-JSON error response: <html><body>Not Found</body></html>"}},
    ErrorCase{"non_json_text", 418, "text/plain", "teapot", {}, {"Non-JSON error response: teapot"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DioHttps, SuccessDecodesJsonAndText)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    // Echoes the query back, so a "v" in the answer shows that the query object reached the server
    // as part of the URL.
    s.routes().add("GET", QStringLiteral("/j"), [](const sim::HttpCall& c) {
        return sim::HttpReply::envelope(ordered_json{{"q", c.query.queryItemValue(QStringLiteral("q")).toStdString()}});
    });
    s.routes().add("GET", QStringLiteral("/t"), [](const sim::HttpCall&) { return sim::HttpReply::text("plain"); });
    DioHttps dio;
    Captured cap;
    const Result j = call(dio, get(s.httpBase() + QStringLiteral("/j"), ordered_json{{"q", "v"}}));
    ASSERT_TRUE(j.body);
    // The answer is the whole body, with the envelope's "data" member still around the payload.
    EXPECT_EQ((*j.body)["data"]["q"], "v");
    const Result t = call(dio, s.httpBase() + QStringLiteral("/t"));
    ASSERT_TRUE(t.body);
    // A body that is not JSON is handed on as a JSON string rather than treated as an error.
    EXPECT_EQ(*t.body, ordered_json("plain"));
    EXPECT_TRUE(cap.console.contains(QStringLiteral("*** Response *** uri: ") + s.httpBase() + QStringLiteral("/j?q=v")))
        << cap.console.join('\n').toStdString();
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, ConnectTimeoutReturnsNothingWithoutToast)
{
    StalledListener stalled;
    // The timeout can only be provoked while new connections hang. If the kernel still takes them,
    // the test has nothing to measure and is skipped.
    if (!stalled.isFull())
        GTEST_SKIP() << "the kernel accepted every connection";
    Captured cap;
    DioHttps dio;
    ServiceRequest request = get(QStringLiteral("http://127.0.0.1:%1/x").arg(stalled.port()));
    // Small limits end the attempt long before the 10000 ms wait in call() runs out.
    request.timeouts = corekit::TransferTimeouts{300, 300, 0};
    const Result r = call(dio, std::move(request));
    EXPECT_FALSE(r.body.has_value());
    ASSERT_TRUE(failedTransfer(r));
    EXPECT_EQ(failedTransfer(r)->failure, corekit::TransferFailure::ConnectTimeout);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Connection timeout"))) << cap.console.join('\n').toStdString();
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, ReceiveTimeoutAndRefusedConnectionShowNoToast)
{
    // Accepts connections but writes nothing, so connecting succeeds and only the reply is
    // missing.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    Captured cap;
    DioHttps dio;
    auto quick = [](const QString& url) {
        ServiceRequest request = get(url);
        request.timeouts = corekit::TransferTimeouts{2000, 300, 0};
        return request;
    };
    EXPECT_TRUE(call(dio, quick(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()))).error);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Receive timeout")));

    // The port is read before closing, because serverPort() gives 0 once the server stops
    // listening. Connecting to the closed port is then refused at once.
    const quint16 closed = silent.serverPort();
    silent.close();
    EXPECT_TRUE(call(dio, quick(QStringLiteral("http://127.0.0.1:%1/x").arg(closed))).error);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Connection error - No internet connection")));
    // Covers both attempts, since the same capture was open for the timeout and the refusal.
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, FullUrlLogNeverShowsTokenOrAppId)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    Captured cap;
    DioHttps dio;
    // No route is registered for this path. The outcome doesn't matter here, as the test only
    // looks at how the request is logged.
    ServiceRequest request = get(s.httpBase() + QStringLiteral("/nothing"));
    request.headers.set(QStringLiteral("x-token"), QStringLiteral("TOKEN-123"));
    request.headers.set(QStringLiteral("x-app-id"), QStringLiteral("APPID-456"));
    (void)call(dio, std::move(request));
    const QString all = cap.console.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("*** Request *** uri: ") + s.httpBase() + QStringLiteral("/nothing headers: ")));
    // The header name has to be present; otherwise the two checks below would also pass if headers
    // were not logged at all.
    EXPECT_TRUE(all.contains(QStringLiteral("x-token: ")));
    EXPECT_FALSE(all.contains(QStringLiteral("TOKEN-123")));
    EXPECT_FALSE(all.contains(QStringLiteral("APPID-456")));
}

TEST(DioHttps, JsonHelpers)
{
    EXPECT_FALSE(DioHttps::isValidJson(QString()));
    EXPECT_FALSE(DioHttps::isValidJson(QStringLiteral("{")));
    // A bare number counts as valid JSON, while an empty string does not.
    EXPECT_TRUE(DioHttps::isValidJson(QStringLiteral("42")));
    EXPECT_EQ(DioHttps::prettyJson(ordered_json{{"a", 1}}), QStringLiteral("{\n    \"a\": 1\n}"));
    // The anchor goes together with its text: "x" and "y" vanish and only the "a" and "b" outside
    // the links remain.
    EXPECT_EQ(DioHttps::stripLinks(QStringLiteral("a<a href=1>x</a>b<a>y</a>")), QStringLiteral("ab"));
}

TEST(HttpHeaders, FlashSetFollowsTheCurrentToken)
{
    testsupport::FakeSession user;
    // The headers are asked for again after each change of token. A set built once and reused
    // would still return "first" after the token was emptied.
    user.setToken(QStringLiteral("first"));
    EXPECT_EQ(app::ServiceFamilies::headers(app::ServiceFamily::FlashData).value(QStringLiteral("x-token")), QStringLiteral("first"));
    user.setToken(QString());
    EXPECT_EQ(app::ServiceFamilies::headers(app::ServiceFamily::FlashData).value(QStringLiteral("x-token")), QString());
    user.setToken(QStringLiteral("second"));
    const auto h = app::ServiceFamilies::headers(app::ServiceFamily::FlashData);
    EXPECT_EQ(h.value(QStringLiteral("x-token")), QStringLiteral("second"));
    EXPECT_EQ(h.value(QStringLiteral("Content-Type")), QStringLiteral("application/json; charset=utf-8"));
    EXPECT_EQ(h.value(QStringLiteral("x-version")), QStringLiteral("1.0.0"));
    EXPECT_EQ(h.value(QStringLiteral("x-app-id")), QStringLiteral("Tq7LmWx3Rb8KzNa5"));
}

TEST(ServiceConfig, AppIdsAndAddressesAreConfiguration)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    using app::HeaderFamily;
    using app::ServiceConfig;
    using app::ServiceHost;
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::UserServices), QStringLiteral("Hs4VpQe9Yd2GwLc6"));
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::FlashExtras), QStringLiteral("Zr5NkUf8Xj3PtMe7"));
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::Market), QStringLiteral("Wc2BhRy6Lq9VsKd4"));
    // The order of precedence is built up step by step: the built-in id first, then a stored
    // setting over it, then an environment variable over both.
    corekit::LocalStorageUtil::setData(ServiceConfig::appIdSettingsKey(HeaderFamily::Market), "FromSettings0001");
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::Market), QStringLiteral("FromSettings0001"));
    qputenv(ServiceConfig::appIdEnvName(HeaderFamily::Market).toUtf8(), "FromEnvironment1");
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::Market), QStringLiteral("FromEnvironment1"));
    // The environment belongs to the whole process, so the variable is removed or later tests
    // would see this id too.
    qunsetenv(ServiceConfig::appIdEnvName(HeaderFamily::Market).toUtf8());

    // Without a stored setting the base address is the default one. The override written next ends
    // in a slash, and url() must join "v1/log" to it with exactly one.
    EXPECT_EQ(ServiceConfig::baseUrl(ServiceHost::LogCollection), ServiceConfig::defaultUrl(ServiceHost::LogCollection));
    corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(ServiceHost::LogCollection), "http://127.0.0.1:9/");
    EXPECT_EQ(ServiceConfig::url(ServiceHost::LogCollection, QStringLiteral("v1/log")), QStringLiteral("http://127.0.0.1:9/v1/log"));
    // The simulator's ports file names exactly the variables the app reads.
    QStringList names;
    // The lists are compared element by element, so this order has to match serviceEnvNames(). A
    // new host belongs at the same position in both.
    for (auto h : {ServiceHost::MainSite, ServiceHost::UserCentre, ServiceHost::FlashData, ServiceHost::FlashExtras,
                   ServiceHost::Market, ServiceHost::LogCollection, ServiceHost::Files, ServiceHost::FlashSocket,
                   ServiceHost::MarketSocket, ServiceHost::MarketDingPan, ServiceHost::MarketOrder,
                   ServiceHost::MarketIndicators, ServiceHost::MarketMsg, ServiceHost::MarketCapitalFlow,
                   ServiceHost::UserConfig, ServiceHost::ClassifySocket, ServiceHost::Reference, ServiceHost::Comment,
                   ServiceHost::RemoteConfig, ServiceHost::Calendar, ServiceHost::Bookmark, ServiceHost::SearchApi,
                   ServiceHost::Community})
        names << ServiceConfig::envName(h);
    EXPECT_EQ(names, sim::SimServer::serviceEnvNames());
    // Moves the shared storage to another directory, so that the overrides written above are not
    // what later tests read.
    corekit::LocalStorageUtil::init(dirs.supportDir() + QStringLiteral("/unused"));
}

} // namespace

// A reply of nested arrays made the process grow by gigabytes and end in bad_alloc: every
// level was kept, then the reply block pretty-printed it with the square of the depth.
TEST(DioHttps, DeepOrHugeReplyFailsItsRequestWithinASmallMemoryBound)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    // The text itself is small, so large growth could only come from what is built out of it.
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']'); // 400 KB
    s.routes().add("GET", QStringLiteral("/deep"), [deep](const sim::HttpCall&) {
        return sim::HttpReply::text(deep, 200, "application/json");
    });
    Captured cap;
    DioHttps dio;
    // Measured after the payload and the server exist, so neither counts as growth.
    const qint64 before = residentKb();
    const Result r = call(dio, s.httpBase() + QStringLiteral("/deep"));
    EXPECT_FALSE(r.body.has_value()) << "a refused body fails its request";
    // The server answered with status 200, yet the call must end as a failed transfer because the
    // body was refused.
    EXPECT_TRUE(failedTransfer(r));
    // Both figures are in KiB, so the bound is 64 MiB.
    EXPECT_LT(residentKb() - before, 64 * 1024);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("error:JSON nested deeper than %1 levels").arg(corekit::kJsonMaxDepth)))
        << cap.console.join('\n').toStdString();
    // Logging the refusal must not copy the nested body into the console.
    EXPECT_FALSE(cap.console.join('\n').contains(QStringLiteral("[[[[")));
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, ResponseBlockOnlyInDevelopmentBuildsAndBounded)
{
    EXPECT_FALSE(DioHttps::responseBlockEnabled()) << "the default build writes no reply block";
    // Deep enough to be allowed, wide enough that its pretty form runs to tens of megabytes.
    const int depth = corekit::kJsonMaxDepth - 8;
    QByteArray wide = "[";
    // Joins 200 equally deep elements, with a comma before each one but the first. Every level
    // becomes an indented line when printed, so the text grows far beyond the size of the input.
    for (int i = 0; i < 200; ++i)
        wide += (i ? "," : "") + QByteArray(depth, '[') + QByteArray(depth, ']');
    wide += "]";
    const corekit::JsonParseResult parsed = corekit::parseJsonText(wide, corekit::JsonLimits::network());
    // Had the parse been refused, the value below would be tiny and the check for cutting would
    // have nothing to cut.
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed.value.size(), 200u);

    corekit::TransferResult reply;
    reply.url = QUrl(QStringLiteral("http://127.0.0.1:9/small"));
    reply.hasReply = true;
    reply.status = 200;
    reply.reason = QStringLiteral("OK");
    // A short body appears in full and ends the block, with no notice of a cut after it.
    const QString small = DioHttps::responseBlock(reply, ordered_json{{"a", 1}});
    EXPECT_TRUE(small.startsWith(QStringLiteral("********** Response **********\ntime: ")));
    EXPECT_TRUE(small.endsWith(QStringLiteral("data:\n{\n    \"a\": 1\n}"))) << small.toStdString();
    EXPECT_TRUE(small.contains(QStringLiteral("\nurl: http://127.0.0.1:9/small\nstatusMessage: OK\nstatusCode: 200\n")));

    const QString cut = DioHttps::responseBlock(reply, parsed.value);
    // The extra 1024 leaves room for the header lines and the closing notice, which come on top of
    // the limited body text.
    EXPECT_LT(cut.size(), DioHttps::kResponseBlockMaxChars + 1024);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("(cut after %1 characters)").arg(DioHttps::kResponseBlockMaxChars)));
}
