#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "netfixture.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"

#include "corekit/localstorageutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTest>

using app::DioHttps;
using app::DioMethod;
using app::DioOptions;
using corekit::ToastKind;

namespace {

// Resident memory of this process, in KiB.
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Collects qDebug lines of the default category for the life of the object, whatever the
// logging rules of the test run say.
class DebugCapture {
public:
    DebugCapture()
    {
        current() = this;
        m_previousFilter = QLoggingCategory::installFilter(&DebugCapture::filter);
        m_previousHandler = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture()
    {
        qInstallMessageHandler(m_previousHandler);
        QLoggingCategory::installFilter(m_previousFilter);
        current() = nullptr;
    }
    QStringList lines;

private:
    static DebugCapture*& current() { static DebugCapture* c = nullptr; return c; }
    static void filter(QLoggingCategory* category)
    {
        if (current() && current()->m_previousFilter)
            current()->m_previousFilter(category);
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type == QtDebugMsg && current())
            current()->lines << msg;
    }
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

struct Result {
    bool done = false;
    std::optional<ordered_json> body;
};

Result call(DioHttps& dio, const QString& url, DioMethod m = DioMethod::Get, DioOptions o = {})
{
    Result r;
    QObject ctx;
    dio.request(url, m, std::move(o), &ctx, [&](std::optional<ordered_json> b) { r.body = std::move(b); r.done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done; }, 10000));
    return r;
}

// The error model of the REST client against a real local server.
struct ErrorCase {
    const char* name;
    int status;
    const char* contentType;
    const char* body;
    QStringList toasts;      // error toasts, in order
    QStringList consoleHas;  // lines that must be among the console lines
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DioErrorModel : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        const ErrorCase c = GetParam();
        m_sim.routes().add("GET", QStringLiteral("/case"), [c](const sim::HttpCall&) {
            return sim::HttpReply::text(QByteArray(c.body), c.status, QByteArray(c.contentType));
        });
    }
    sim::SimServer m_sim;
};

TEST_P(DioErrorModel, ConsoleAndToasts)
{
    const ErrorCase& c = GetParam();
    Captured cap;
    DioHttps dio;
    const Result r = call(dio, m_sim.httpBase() + QStringLiteral("/case"));
    EXPECT_FALSE(r.body.has_value());
    EXPECT_EQ(cap.toastTexts(), c.toasts);
    for (const auto& t : cap.toasts)
        EXPECT_EQ(t.first, ToastKind::Error);
    for (const QString& line : c.consoleHas)
        EXPECT_TRUE(cap.console.contains(line)) << line.toStdString() << "\nconsole:\n"
                                                << cap.console.join('\n').toStdString();
}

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
    s.routes().add("GET", QStringLiteral("/j"), [](const sim::HttpCall& c) {
        return sim::HttpReply::envelope(ordered_json{{"q", c.query.queryItemValue(QStringLiteral("q")).toStdString()}});
    });
    s.routes().add("GET", QStringLiteral("/t"), [](const sim::HttpCall&) { return sim::HttpReply::text("plain"); });
    DioHttps dio;
    DioOptions o;
    o.params["q"] = "v";
    const Result j = call(dio, s.httpBase() + QStringLiteral("/j"), DioMethod::Get, o);
    ASSERT_TRUE(j.body);
    EXPECT_EQ((*j.body)["data"]["q"], "v");
    const Result t = call(dio, s.httpBase() + QStringLiteral("/t"));
    ASSERT_TRUE(t.body);
    EXPECT_EQ(*t.body, ordered_json("plain"));
}

TEST(DioHttps, RelativePathsGoToTheMainSiteBase)
{
    testkit::ScopedTestDirs dirs;
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    s.routes().add("GET", QStringLiteral("/api/x"), [](const sim::HttpCall&) { return sim::HttpReply::envelope(1); });
    qputenv("QUVIO_MAIN_URL", s.httpBase().toUtf8() + "/");
    Captured cap;
    DioHttps dio;
    EXPECT_EQ(dio.baseUrl(), s.httpBase());
    const Result r = call(dio, QStringLiteral("/api/x"));
    ASSERT_TRUE(r.body);
    EXPECT_EQ((*r.body)["data"], 1);
    // The base-URL client's interceptor writes the table text of a failure.
    (void)call(dio, QStringLiteral("/missing"));
    EXPECT_TRUE(cap.console.contains(QStringLiteral("无法连接服务器")));
    qunsetenv("QUVIO_MAIN_URL");

    EXPECT_TRUE(DioHttps::usesFullUrlClient(QStringLiteral("https://a/b")));
    EXPECT_TRUE(DioHttps::usesFullUrlClient(QStringLiteral("http://a/b")));
    EXPECT_FALSE(DioHttps::usesFullUrlClient(QStringLiteral("/v1/log")));
}

TEST(DioHttps, ConnectTimeoutReturnsNothingWithoutToast)
{
    StalledListener stalled;
    if (!stalled.isFull())
        GTEST_SKIP() << "the kernel accepted every connection";
    Captured cap;
    DioHttps dio;
    dio.setTimeouts({300, 300, 0});
    const Result r = call(dio, QStringLiteral("http://127.0.0.1:%1/x").arg(stalled.port()));
    EXPECT_FALSE(r.body.has_value());
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Connection timeout"))) << cap.console.join('\n').toStdString();
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, ReceiveTimeoutAndRefusedConnectionShowNoToast)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    Captured cap;
    DioHttps dio;
    dio.setTimeouts({2000, 300, 0});
    EXPECT_FALSE(call(dio, QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort())).body);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Receive timeout")));

    const quint16 closed = silent.serverPort();
    silent.close();
    EXPECT_FALSE(call(dio, QStringLiteral("http://127.0.0.1:%1/x").arg(closed)).body);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("Connection error - No internet connection")));
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, FullUrlLogNeverShowsTokenOrAppId)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    Captured cap;
    DioHttps dio;
    DioOptions o;
    o.headers.set(QStringLiteral("x-token"), QStringLiteral("TOKEN-123"));
    o.headers.set(QStringLiteral("x-app-id"), QStringLiteral("APPID-456"));
    (void)call(dio, s.httpBase() + QStringLiteral("/nothing"), DioMethod::Get, o);
    const QString all = cap.console.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("x-token: ")));
    EXPECT_FALSE(all.contains(QStringLiteral("TOKEN-123")));
    EXPECT_FALSE(all.contains(QStringLiteral("APPID-456")));
}

TEST(DioHttps, JsonHelpers)
{
    EXPECT_FALSE(DioHttps::isValidJson(QString()));
    EXPECT_FALSE(DioHttps::isValidJson(QStringLiteral("{")));
    EXPECT_TRUE(DioHttps::isValidJson(QStringLiteral("42")));
    EXPECT_EQ(DioHttps::prettyJson(ordered_json{{"a", 1}}), QStringLiteral("{\n    \"a\": 1\n}"));
    EXPECT_EQ(DioHttps::stripLinks(QStringLiteral("a<a href=1>x</a>b<a>y</a>")), QStringLiteral("ab"));
}

TEST(HttpException, Table)
{
    using corekit::TransferFailure;
    auto status = [](int s, const char* reason = "") {
        corekit::TransferResult r;
        r.failure = TransferFailure::BadStatus;
        r.hasReply = true;
        r.status = s;
        r.reason = QString::fromUtf8(reason);
        return app::HttpException::create(r);
    };
    auto kind = [](TransferFailure f) {
        corekit::TransferResult r;
        r.failure = f;
        r.errorText = QStringLiteral("boom");
        return app::HttpException::create(r);
    };
    EXPECT_EQ(status(402, "Payment Required").message, QStringLiteral("Payment Required"));
    EXPECT_EQ(status(402).code, 402);
    EXPECT_EQ(status(404).message, QStringLiteral("无法连接服务器"));
    EXPECT_EQ(status(505).message, QStringLiteral("不支持HTTP协议请求"));
    EXPECT_EQ(status(504, "Gateway Timeout").message, QStringLiteral("Gateway Timeout"));
    EXPECT_EQ(kind(TransferFailure::ConnectTimeout).message, QStringLiteral("连接超时"));
    EXPECT_EQ(kind(TransferFailure::ReceiveTimeout).code, -1);
    EXPECT_EQ(kind(TransferFailure::Cancelled).message, QStringLiteral("请求取消"));
    EXPECT_EQ(kind(TransferFailure::ConnectionError).code, 500);
    EXPECT_EQ(kind(TransferFailure::ConnectionError).toString(), QStringLiteral("HttpError [500]: boom"));
}

TEST(HttpHeaders, FlashSetFollowsTheCurrentToken)
{
    testsupport::FakeSession user;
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
    corekit::LocalStorageUtil::setData(ServiceConfig::appIdSettingsKey(HeaderFamily::Market), "FromSettings0001");
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::Market), QStringLiteral("FromSettings0001"));
    qputenv(ServiceConfig::appIdEnvName(HeaderFamily::Market).toUtf8(), "FromEnvironment1");
    EXPECT_EQ(ServiceConfig::appId(HeaderFamily::Market), QStringLiteral("FromEnvironment1"));
    qunsetenv(ServiceConfig::appIdEnvName(HeaderFamily::Market).toUtf8());

    EXPECT_EQ(ServiceConfig::baseUrl(ServiceHost::LogCollection), ServiceConfig::defaultUrl(ServiceHost::LogCollection));
    corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(ServiceHost::LogCollection), "http://127.0.0.1:9/");
    EXPECT_EQ(ServiceConfig::url(ServiceHost::LogCollection, QStringLiteral("v1/log")), QStringLiteral("http://127.0.0.1:9/v1/log"));
    // The simulator's ports file names exactly the variables the app reads.
    QStringList names;
    for (auto h : {ServiceHost::MainSite, ServiceHost::UserCentre, ServiceHost::FlashData, ServiceHost::FlashExtras,
                   ServiceHost::Market, ServiceHost::LogCollection, ServiceHost::Files, ServiceHost::FlashSocket,
                   ServiceHost::MarketSocket, ServiceHost::MarketDingPan, ServiceHost::MarketOrder,
                   ServiceHost::MarketIndicators, ServiceHost::MarketMsg, ServiceHost::MarketCapitalFlow,
                   ServiceHost::UserConfig, ServiceHost::ClassifySocket, ServiceHost::Reference, ServiceHost::Comment,
                   ServiceHost::RemoteConfig, ServiceHost::Calendar, ServiceHost::Bookmark, ServiceHost::SearchApi,
                   ServiceHost::Community})
        names << ServiceConfig::envName(h);
    EXPECT_EQ(names, sim::SimServer::serviceEnvNames());
    corekit::LocalStorageUtil::init(dirs.supportDir() + QStringLiteral("/unused"));
}

} // namespace

// A reply of nested arrays made the process grow by gigabytes and end in bad_alloc: every
// level was kept, then the reply block pretty-printed it with the square of the depth.
TEST(DioHttps, DeepOrHugeReplyFailsItsRequestWithinASmallMemoryBound)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']'); // 400 KB
    s.routes().add("GET", QStringLiteral("/deep"), [deep](const sim::HttpCall&) {
        return sim::HttpReply::text(deep, 200, "application/json");
    });
    Captured cap;
    DioHttps dio;
    const qint64 before = residentKb();
    const Result r = call(dio, s.httpBase() + QStringLiteral("/deep"));
    EXPECT_FALSE(r.body.has_value()) << "a refused body fails its request";
    EXPECT_LT(residentKb() - before, 64 * 1024);
    EXPECT_TRUE(cap.console.contains(QStringLiteral("error:JSON nested deeper than %1 levels").arg(corekit::kJsonMaxDepth)))
        << cap.console.join('\n').toStdString();
    EXPECT_FALSE(cap.console.join('\n').contains(QStringLiteral("[[[[")));
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(DioHttps, ResponseBlockOnlyInDevelopmentBuildsAndBounded)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    // Deep enough to be allowed, wide enough that its pretty form runs to tens of megabytes.
    const int depth = corekit::kJsonMaxDepth - 8;
    QByteArray wide = "[";
    for (int i = 0; i < 200; ++i)
        wide += (i ? "," : "") + QByteArray(depth, '[') + QByteArray(depth, ']');
    wide += "]";
    s.routes().add("GET", QStringLiteral("/wide"), [wide](const sim::HttpCall&) {
        return sim::HttpReply::text(wide, 200, "application/json");
    });
    s.routes().add("GET", QStringLiteral("/small"), [](const sim::HttpCall&) {
        return sim::HttpReply::text(R"({"a":1})", 200, "application/json");
    });
    DioHttps dio;
    DioOptions show;
    show.showResponse = true;
    auto blocks = [](const QStringList& lines) {
        QStringList out;
        for (const QString& l : lines) {
            if (l.startsWith(QStringLiteral("********** Response **********")))
                out << l;
        }
        return out;
    };

    const bool wasOn = DioHttps::responseBlockEnabled();
    EXPECT_FALSE(wasOn) << "the default build writes no reply block";
    {
        DebugCapture debug;
        DioHttps::setResponseBlockEnabled(false);
        ASSERT_TRUE(call(dio, s.httpBase() + QStringLiteral("/small"), DioMethod::Get, show).body);
        EXPECT_TRUE(blocks(debug.lines).isEmpty());
    }
    {
        DebugCapture debug;
        DioHttps::setResponseBlockEnabled(true);
        ASSERT_TRUE(call(dio, s.httpBase() + QStringLiteral("/small"), DioMethod::Get, show).body);
        const Result r = call(dio, s.httpBase() + QStringLiteral("/wide"), DioMethod::Get, show);
        DioHttps::setResponseBlockEnabled(wasOn);
        ASSERT_TRUE(r.body.has_value());
        EXPECT_EQ(r.body->size(), 200u);
        const QStringList written = blocks(debug.lines);
        ASSERT_EQ(written.size(), 2);
        EXPECT_TRUE(written[0].endsWith(QStringLiteral("data:\n{\n    \"a\": 1\n}"))) << written[0].toStdString();
        EXPECT_TRUE(written[0].contains(QStringLiteral("\nstatusCode: 200\n")));
        EXPECT_LT(written[1].size(), DioHttps::kResponseBlockMaxChars + 1024);
        EXPECT_TRUE(written[1].endsWith(QStringLiteral("(cut after %1 characters)").arg(DioHttps::kResponseBlockMaxChars)));
    }
}
