/*
 * Covers three parts of the local networking: how a request that gets no reply is reported, how
 * SocketServer cuts a byte stream into JSON messages, and when SocketClient agrees to send. The
 * tests use real sockets on the local host, with server and client in one thread, so each wait
 * also runs the event loop that lets the other side work. Ports, timeouts and the companion
 * verifier are set through static calls, so tests put them back afterwards.
 */
#include "app/core/net/diohttps.h"
#include "app/core/net/socketserver.h"
#include "corekit/logutils.h"
#include "corekit/net/neterror.h"
#include "netfixture.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

using app::SocketClient;
using app::SocketServer;

namespace {

// A plain GET that ends without a reply, told as the calendar and the reference lookup tell it.
void getAndReport(const QString& url, QObject* ctx, bool* dataCalled)
{
    app::ServiceCall::send({app::ServiceFamily::Calendar, "GET", url}, ctx, [dataCalled](const ordered_json&) { *dataCalled = true; },
                           [url](const std::exception_ptr& e) {
                               try {
                                   std::rethrow_exception(e);
                               } catch (const corekit::NetError& n) {
                                   // Only a transfer that ended without any reply is reported. An
                                   // error that did carry a reply, or one of another type, is
                                   // dropped here without a trace.
                                   if (!n.transfer().hasReply)
                                       app::reportLostReply(url, n.transfer());
                               } catch (...) {
                               }
                           });
}

TEST(LostReply, SlowServerIsLoggedWithoutToastOrData)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    Captured cap;
    // The limit applies to the whole Calendar family rather than to this request, which is why it
    // is taken back below.
    app::ServiceFamilies::setTimeouts(app::ServiceFamily::Calendar, corekit::TransferTimeouts{0, 0, 300});
    QObject ctx;
    bool called = false;
    const QString url = QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort());
    getAndReport(url, &ctx, &called);
    // The helper has no completion signal for a failure, so the first console line serves as one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cap.console.isEmpty(); }, 10000));
    // Gives a stray toast or data callback a moment to arrive before the checks that there was
    // none.
    QTest::qWait(50);
    app::ServiceFamilies::setTimeouts(app::ServiceFamily::Calendar, std::nullopt);
    EXPECT_FALSE(called);
    EXPECT_TRUE(cap.console.first().startsWith(QStringLiteral("NetClient.GetWithHeader error url:  ") + url));
    EXPECT_TRUE(cap.toasts.isEmpty());
}

TEST(LostReply, RefusedConnectionShowsTheNoNetworkWarning)
{
    quint16 port = 0;
    {
        // The inner scope closes the listener again, leaving a port number that was just free and
        // now refuses connections.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        port = s.serverPort();
    }
    Captured cap;
    QObject ctx;
    bool called = false;
    getAndReport(QStringLiteral("http://127.0.0.1:%1/x").arg(port), &ctx, &called);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cap.toasts.isEmpty(); }, 10000));
    EXPECT_EQ(cap.toasts.first().first, corekit::ToastKind::Warning);
    EXPECT_EQ(cap.toasts.first().second, QStringLiteral("网络连接不可用"));
}

// Sends raw chunks over one connection with a pause between them, then closes.
void sendChunks(quint16 port, const QList<QByteArray>& chunks, bool close = true)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // A failed assertion leaves only this helper. The calling test carries on and then fails on
    // the messages it did not get.
    ASSERT_TRUE(s.waitForConnected(3000));
    for (const QByteArray& c : chunks) {
        s.write(c);
        s.waitForBytesWritten(3000);
        QTest::qWait(30); // separate reads on the server side
    }
    if (close) {
        s.disconnectFromHost();
        // The connection may already be down after the call above, and then there is nothing left
        // to wait for.
        if (s.state() != QAbstractSocket::UnconnectedState)
            s.waitForDisconnected(3000);
    }
}

// The objects must arrive in exactly this order, and failures is how many parse errors the whole
// connection may log.
struct ServerCase {
    const char* name;
    QList<QByteArray> chunks;
    QList<ordered_json> expected;
    int failures; // "解析消息失败: " lines
};
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class CaptchaServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(CaptchaServer, BuffersPerConnection)
{
    const ServerCase& c = GetParam();
    QList<ordered_json> got;
    SocketServer server([&](const ordered_json& j) { got << j; }, 0);
    ASSERT_TRUE(server.start());
    // The pending log is shared and already holds lines of earlier tests, so only the difference
    // before and after is compared.
    const qsizetype logBefore = corekit::LogUtils::pendingText().count(QStringLiteral("解析消息失败: "));
    sendChunks(server.port(), c.chunks);
    // With no messages expected, the wait below ends at once, so this pause is the only chance for
    // an unwanted one to appear.
    QTest::qWait(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= c.expected.size(); }, 3000));
    EXPECT_EQ(got, c.expected);
    const qsizetype logAfter = corekit::LogUtils::pendingText().count(QStringLiteral("解析消息失败: "));
    EXPECT_EQ(logAfter - logBefore, c.failures);
}

// The split case joins two reads into ticket "t2", and the braces inside its string must not end
// or start an object. Two objects in one read give two callbacks. After an HTTP request line the
// connection is ignored, so even the valid object that follows is neither delivered nor logged. An
// array parses but is refused, as only objects count. An unfinished object is judged when the
// connection closes. In the last case 0xC3 needs a continuation byte, which 0x28 is not.
INSTANTIATE_TEST_SUITE_P(Messages, CaptchaServer, ::testing::Values(
    ServerCase{"one_object", {R"({"ticket":"t1","randstr":"r"})"}, {ordered_json{{"ticket", "t1"}, {"randstr", "r"}}}, 0},
    ServerCase{"split_over_reads", {R"({"ticket":"t)", R"(2","s":"}{"})"}, {ordered_json{{"ticket", "t2"}, {"s", "}{"}}}, 0},
    ServerCase{"two_in_one_read", {R"({"a":1}{"b":2})"}, {ordered_json{{"a", 1}}, ordered_json{{"b", 2}}}, 0},
    ServerCase{"browser_probe", {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", R"({"a":1})"}, {}, 0},
    ServerCase{"array_is_rejected", {"[1,2]"}, {}, 1},
    ServerCase{"broken_json_at_close", {R"({"a":)"}, {}, 1},
    ServerCase{"bad_utf8", {"{\"a\":\"\xC3\x28\"}"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptchaServer, ReportsTakenPortAndLogsStart)
{
    SocketServer first({}, 0);
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("SocketServer 启动在端口 ") + QString::number(first.port())));
    // Asks for the port the first server still holds, so start() must return false and leave an
    // error text.
    SocketServer second({}, first.port());
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.errorString().isEmpty());
}

class CompanionClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost));
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_listener.nextPendingConnection();
            // Bytes are collected as they come, possibly in several pieces, so tests poll for the
            // full text instead of reading once.
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { m_received += s->readAll(); });
        });
        SocketClient::setPort(m_listener.serverPort());
    }
    void TearDown() override
    {
        // The port and verifier are static, so the defaults return here; a verifier left behind
        // would let tokens through in the next test.
        SocketClient::setPort(SocketClient::kDefaultPort);
        SocketClient::setCompanionVerifier({});
    }
    std::optional<bool> send(const ordered_json& m)
    {
        // Empty means the callback did not run within 5000 ms. That equals neither true nor false,
        // so a comparison in the test fails on it as well.
        std::optional<bool> result;
        QObject ctx;
        SocketClient::sendMessage(m, &ctx, [&](bool ok) { result = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result;
    }
    QTcpServer m_listener;
    QByteArray m_received;
};

TEST_F(CompanionClient, CommandsGoButTheTokenNeedsAVerifiedCompanion)
{
    Captured cap;
    EXPECT_EQ(send({{"idark", 1}}), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received == R"({"idark":1})"; }, 3000));
    // Emptied so that the check after the refused token speaks only about that message.
    m_received.clear();

    // Without a verifier the token is held back: the callback reports false, nothing reaches the
    // listener, and the value is not logged either.
    EXPECT_EQ(send({{"token", "secret"}}), false);
    QTest::qWait(100);
    EXPECT_TRUE(m_received.isEmpty());
    EXPECT_FALSE(cap.console.join('\n').contains(QStringLiteral("secret")));

    // This verifier accepts whatever port it is given, so it alone makes the difference between
    // the refused and the delivered token.
    SocketClient::setCompanionVerifier([](quint16) { return true; });
    EXPECT_EQ(send({{"token", "t"}}), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received == R"({"token":"t"})"; }, 3000));
}

TEST_F(CompanionClient, NothingListeningGivesFalse)
{
    // Read while still listening, since a closed server reports port 0.
    const quint16 port = m_listener.serverPort();
    m_listener.close();
    SocketClient::setPort(port);
    Captured cap;
    EXPECT_EQ(send({{"close", "close"}}), false);
    ASSERT_FALSE(cap.console.isEmpty());
    EXPECT_TRUE(cap.console.last().startsWith(QStringLiteral("❌ 发送失败，可能子程序未启动：")));
}

} // namespace
