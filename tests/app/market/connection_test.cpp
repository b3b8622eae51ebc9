/*
 * Drives MarketWebSocket and its manager against local servers through handshake, login,
 * reconnect, timeout and destroy. Most tests talk to the simulator; others use a listener that
 * never answers or a server that sends a cut-off handshake. Two kinds of time are at work: the
 * cooldown is measured on corekit::Clock, which stands still until a test advances it, while
 * timers and waits run in real time. A reconnect therefore needs both the clock moved past the
 * cooldown and the event loop given time to run.
 */
#include "app/market/marketseams.h"
#include "app/market/marketwebsocket.h"
#include "app/market/websocketmanager.h"
#include "corekit/clock.h"
#include "marketfixture.h"
#include "sim/simserver.h"

#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace app;
using markettest::LogTail;

namespace {

// Serves both as the provider given to the sockets and as the source of the expected login packet,
// so the two sides of a comparison cannot drift apart.
MarketWebSocket::LoginIdentity identity()
{
    MarketWebSocket::LoginIdentity id;
    id.userId = 42;
    id.token = QStringLiteral("secret-token");
    id.machineId = QStringLiteral("m1");
    id.membershipCode = 1;
    id.vip = true;
    return id;
}

// Accepts TCP connections and never answers, so an attempt stays connecting.
class SilentServer {
public:
    SilentServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back, so tests do not
        // collide on a fixed one.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several queued connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(&m_server);
                ++connections;
            }
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()); }
    // Counts accepted TCP connections, so a new attempt shows here although its WebSocket upgrade
    // never completes.
    int connections = 0;

private:
    QTcpServer m_server;
};

// The clock stands still unless the test moves it; the cooldown follows it.
class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1700000000000));
        // A fatal failure in SetUp skips the test body, so no test runs against a simulator that
        // did not start. TearDown still runs and gives up the fixed clock.
        ASSERT_TRUE(sim.start());
    }
    void TearDown() override { corekit::Clock::setSource({}); }

    // 300 ms is short enough to wait out and is the figure the cooldown checks below count with.
    // The other timings keep their defaults.
    static MarketWebSocket::Timing timing()
    {
        MarketWebSocket::Timing t;
        t.cooldownMs = 300;
        return t;
    }
    std::unique_ptr<MarketWebSocket> connectToSim()
    {
        auto ws = std::make_unique<MarketWebSocket>(sim.marketWsUrl(), timing());
        // The constructor already starts the attempt. Setting the provider afterwards is still in
        // time, because the login waits for the handshake, which arrives once the event loop runs.
        ws->identityProvider = identity;
        return ws;
    }

    sim::SimServer sim;
};

} // namespace

TEST_F(Connection, HandshakeLoginAndUnscrambledPacketsForTheCallbacks)
{
    LogTail log;
    auto ws = connectToSim();
    int opens = 0;
    QList<QByteArray> packets;
    // Only the address of this variable matters: it is the key under which the callbacks are
    // registered.
    int owner = 0;
    ws->addOpenCallback(&owner, [&] { ++opens; });
    ws->addMessageCallback(&owner, [&](const QByteArray& p) { packets << p; });
    WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    EXPECT_EQ(sim.marketFeed().lastLogin.packet, MarketWebSocket::loginPacket(identity()));
    EXPECT_EQ(ws->status(), MarketWebSocket::Status::open);
    EXPECT_EQ(opens, 1) << "the open callbacks run after the login";
    // The login answer and the server time come back unscrambled.
    WAIT_UNTIL(packets.size() >= 2);
    EXPECT_EQ(MarketWebSocket::peekMsgCode(packets[0]), 10018);
    EXPECT_EQ(MarketWebSocket::peekMsgCode(packets[1]), 798);
    // The log gives the token's length instead of its text: "secret-token" has 12 characters.
    EXPECT_TRUE(log.text().contains(QStringLiteral("发送行情登录 userId=42 tokenLen=12 vip=true")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("secret-token"))) << "the token never reaches the log";

    // Heartbeats are empty text frames.
    MarketWebSocket::Timing fast = timing();
    fast.heartbeatMs = 50;
    MarketWebSocket beating(sim.marketWsUrl(), fast);
    beating.identityProvider = identity;
    // The empty check must come first, since last() needs an element. The beating socket connected
    // second, so its session is the last one.
    WAIT_UNTIL(!sim.market().sessions().isEmpty() && sim.market().sessions().last()->heartbeats >= 2);
}

TEST_F(Connection, AShortHandshakeStillGivesAKeyAndTheLogin)
{
    QWebSocketServer server(QStringLiteral("short"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<QByteArray> frames;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        QWebSocket* s = server.nextPendingConnection();
        s->setParent(&server);
        QObject::connect(s, &QWebSocket::binaryMessageReceived, &server, [&](const QByteArray& f) { frames << f; });
        // Four bytes are all this server ever sends, so the login must follow from them alone.
        s->sendBinaryMessage(QByteArray::fromHex("07000000"));
    });
    MarketWebSocket ws(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort()), timing());
    ws.identityProvider = identity;
    WAIT_UNTIL(frames.size() == 1);
    // Both parts of the key come out as -1 instead of the handshake being refused.
    EXPECT_EQ(ws.key(), QStringLiteral("-1.-1"));
    EXPECT_TRUE(ws.loginSent());
    // The frame was recorded scrambled; undoing it with the same key must give the plain login
    // packet.
    EXPECT_EQ(Person::eab(frames[0], QStringLiteral("-1.-1"))->toBuffer(), MarketWebSocket::loginPacket(identity()));
}

TEST_F(Connection, TwoReconnectsWithinTheCooldownMakeOneAttempt)
{
    auto ws = connectToSim();
    WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    ws->reConnect();
    // The first call tears the live connection down and starts the cooldown. The second, 100 ms
    // later, leaves 200: it joins the pending reconnect and does not start the 300 again.
    EXPECT_EQ(ws->cooldownRemaining(), 300);
    corekit::Clock::advanceMs(100);
    ws->reConnect();
    EXPECT_EQ(ws->cooldownRemaining(), 200);
    // The timer fires on time, but by the clock the cooldown is not over yet.
    PASS_TIMERS_OF(700);
    EXPECT_EQ(ws->attempts(), 1);
    // 100 + 200 brings the clock to exactly 300, which already counts as over.
    corekit::Clock::advanceMs(200);
    WAIT_UNTIL(sim.marketFeed().loginCount == 2);
    // Time for a surplus reconnect to show itself: had each call queued its own, attempts would
    // reach 3.
    PASS_TIMERS_OF(400);
    EXPECT_EQ(ws->attempts(), 2);
    EXPECT_EQ(sim.market().connectionCount(), 2);
}

TEST_F(Connection, ReconnectsNeverStartWithinTheCooldownOfTheLastLiveTeardown)
{
    auto ws = connectToSim();
    WAIT_UNTIL(sim.marketFeed().loginCount == 1);
    // The steps mix short and long advances. 50 moves the clock 6 times by 50 / 3 + 10 = 26, 156
    // ms in all and inside the cooldown; 700 moves it 6 times by 243, well past it.
    const int steps[] = {50, 400, 120, 90, 310, 0, 260, 700, 30, 150};
    int seen = ws->attempts();
    for (int step : steps) {
        ws->reConnect();
        for (int i = 0; i < 6; ++i) {
            corekit::Clock::advanceMs(step / 3 + 10);
            QTest::qWait(60);
            // The clock moves only before the wait, so for an attempt begun during the wait
            // nowMs() is still its starting time.
            if (ws->attempts() != seen) {
                seen = ws->attempts();
                ASSERT_TRUE(ws->lastTeardownMs());
                EXPECT_GE(corekit::Clock::nowMs() - *ws->lastTeardownMs(), 300) << "attempt " << seen;
            }
        }
    }
    // 1000 ms exceeds any cooldown left, so the last pending reconnect can finish before the
    // attempts are counted.
    corekit::Clock::advanceMs(1000);
    WAIT_UNTIL(!ws->reconnectPending() && ws->status() == MarketWebSocket::Status::open);
    // The first attempt plus at most one for each of the ten steps.
    EXPECT_LE(ws->attempts(), 11);
    // A clock set back never holds the reconnect up for long.
    ws->reConnect();
    corekit::Clock::advanceMs(-3600 * 1000);
    const int before = ws->attempts();
    // The clock now reads an hour before the teardown and is not moved again, so the attempt has
    // to come within two real seconds without the clock reaching the old deadline.
    WAIT_UNTIL_MS(ws->attempts() == before + 1, 2000);
}

TEST_F(Connection, AReconnectWhileConnectingEndsThatAttempt)
{
    SilentServer silent;
    MarketWebSocket::Timing t = timing();
    t.handshakeTimeoutMs = 60000; // stays connecting while the test looks
    MarketWebSocket ws(silent.url(), t);
    // TCP is up but the upgrade is unanswered, which is what keeps the status at connecting.
    WAIT_UNTIL(silent.connections == 1);
    EXPECT_EQ(ws.status(), MarketWebSocket::Status::connecting);
    ws.reConnect();
    // The close shows at once, with no wait in between.
    EXPECT_EQ(ws.status(), MarketWebSocket::Status::close);
    EXPECT_EQ(ws.cooldownRemaining(), 300) << "the attempt counted as a live transport";
    corekit::Clock::advanceMs(300);
    WAIT_UNTIL(silent.connections == 2);
    EXPECT_EQ(ws.attempts(), 2);
}

TEST_F(Connection, AnUnansweredHandshakeIsGivenUpAndRetriedAfterTheCooldown)
{
    SilentServer silent; // accepts TCP, never answers the upgrade
    LogTail log;
    MarketWebSocket::Timing t = timing();
    // The timeout runs in real time, so it expires although the test clock stands still.
    t.handshakeTimeoutMs = 200;
    MarketWebSocket ws(silent.url(), t);
    WAIT_UNTIL(silent.connections == 1);
    WAIT_UNTIL(ws.status() == MarketWebSocket::Status::close);
    EXPECT_TRUE(log.text().contains(QStringLiteral("握手超时")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("连接就绪"))) << "ready means a handshake arrived";
    EXPECT_FALSE(ws.loginSent());
    corekit::Clock::advanceMs(300);
    // No one called reConnect: giving up an attempt schedules the next one itself, after the same
    // cooldown.
    WAIT_UNTIL(silent.connections == 2);
    EXPECT_EQ(ws.attempts(), 2);
}

TEST_F(Connection, ARefusedTokenGoesOnAsAGuestAndAsksTheAccountOnce)
{
    sim.identity().marketLoginNeedsKnownToken = true;
    int asked = 0;
    MarketSeams::current().tokenRefused = [&] { ++asked; };
    // The manager is given no address directly, so the variable has to be in place before
    // initSocket.
    qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
    {
        // The inner block ends the manager before the variable is removed and the seam cleared.
        WebSocketManager manager;
        manager.timing = timing();
        manager.identityProvider = identity;
        manager.initSocket();
        WAIT_UNTIL(sim.marketFeed().refusedLogins == 1);
        // The cooldown follows the test's clock.
        WAIT_UNTIL((corekit::Clock::advanceMs(100), sim.marketFeed().loginCount == 1));
        EXPECT_TRUE(sim.marketFeed().lastLogin.token.isEmpty()) << "quotes flow as a guest's";
        EXPECT_EQ(sim.marketFeed().lastLogin.userId, -1);
        // The count stays at 1, so the refused token was not sent again.
        EXPECT_EQ(sim.marketFeed().refusedLogins, 1);
        EXPECT_EQ(asked, 1);
        // A sign-in with another token is tried as such.
        manager.identityProvider = [] {
            MarketWebSocket::LoginIdentity id = identity();
            id.token = QStringLiteral("fresh-token");
            return id;
        };
        // The live socket has an identityProvider of its own, so it is set along with the
        // manager's.
        manager.socket()->identityProvider = manager.identityProvider;
        sim.identity().marketLoginNeedsKnownToken = false;
        manager.reConnectMarketSocket();
        // The comma expression advances the clock 100 ms on each check and then tests the count,
        // so a 300 ms cooldown is over after about three checks.
        WAIT_UNTIL((corekit::Clock::advanceMs(100), sim.marketFeed().loginCount == 2));
        EXPECT_EQ(sim.marketFeed().lastLogin.token, QStringLiteral("fresh-token"));
    }
    qunsetenv("QUVIO_MARKET_WS_URL");
    // The seam is shared and its function refers to the local counter, so it must not outlive this
    // test.
    MarketSeams::current().tokenRefused = nullptr;
}

TEST_F(Connection, SendingWhileClosedIsDroppedWithOneLinePerConnection)
{
    SilentServer silent;
    LogTail log;
    MarketWebSocket a(silent.url(), timing());
    a.reConnect(); // closed until the cooldown is over
    // The code is little-endian: 13 27 is 0x2713, or 10003, the number in the log line. The next
    // frame, 12 27, is 10002 and adds no line of its own.
    a.send(QByteArray::fromHex("13270000"));
    a.send(QByteArray::fromHex("12270000"));
    a.sendText(QString()); // heartbeats go silently
    MarketWebSocket b(silent.url(), timing());
    b.reConnect();
    b.send(QByteArray::fromHex("13270000"));
    EXPECT_EQ(log.count(QStringLiteral("发送丢弃(连接未就绪) msgCode=10003 handshake=false loginSent=false bytes=4")), 2);
    EXPECT_EQ(log.count(QStringLiteral("发送丢弃")), 2);

    // A destroyed connection forgets its keys: a new one with the same number would log again.
    a.destroy();
    EXPECT_EQ(a.status(), MarketWebSocket::Status::destroy);
}

TEST_F(Connection, NothingFiresAfterDestroy)
{
    auto ws = connectToSim();
    int packets = 0, opens = 0;
    int owner = 0;
    ws->addMessageCallback(&owner, [&](const QByteArray&) { ++packets; });
    ws->addOpenCallback(&owner, [&] { ++opens; });
    WAIT_UNTIL(opens == 1);
    ws->reConnect(); // a pending reconnect, cancelled by destroy
    ws->destroy();
    // The login answer may have been heard already, so the check is against this count and not
    // against 0.
    const int heard = packets;
    sim.marketFeed().sendAll(QByteArray::fromHex("1F03"));
    ws->reConnect();
    ws->open();
    // Far beyond the 300 ms cooldown, so a reconnect still pending would have every reason to
    // fire.
    corekit::Clock::advanceMs(5000);
    PASS_TIMERS_OF(700);
    EXPECT_EQ(packets, heard);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(ws->attempts(), 1);
    EXPECT_EQ(sim.market().connectionCount(), 1);
    EXPECT_TRUE(ws->key().isEmpty());
}

TEST_F(Connection, AnUnusableAddressWaitsForTheCooldownToo)
{
    MarketWebSocket ws(QStringLiteral("http://not-a-socket"), timing());
    // The address fails inside the constructor, before the event loop runs, and still counts as an
    // attempt.
    EXPECT_EQ(ws.status(), MarketWebSocket::Status::close);
    PASS_TIMERS_OF(200);
    EXPECT_EQ(ws.attempts(), 1) << "no retry on every turn of the event loop";
    corekit::Clock::advanceMs(300);
    WAIT_UNTIL(ws.attempts() == 2);
}
