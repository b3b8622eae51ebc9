/*
 * Checks the flash news socket in three ways: packet and reply parsing on fixed data, a live run
 * against an in-process simulator, and connections to peers that stall in the handshake. In the
 * live run a connection must first receive its key and then log in, after which pushed items
 * travel through the socket into the main category that the fixture exposes. Reconnects are
 * observed from the server side, by its login or connection counters. Timers are shortened so that
 * waits of up to 5 s leave ample room for them.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/news/newwebsocket1.h"
#include "newsfixture.h"
#include "sim/simserver.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QTest>

using namespace app;

TEST(FlashSocket, LoginPacketBytes)
{
    const QByteArray p = NewWebSocket1::loginPacket({QStringLiteral("12345"), QStringLiteral("tk"), QStringLiteral("M1"), 1});
    // Numbers are little-endian and strings carry a two-byte length: 12345 is 0x3039 and so
    // appears as 39 30 00 00, "tk" as 02 00 74 6b, "M1" as 02 00 4d 31. The user id starts after
    // the two leading bytes, which is why the check below looks at bytes 2 to 5.
    EXPECT_EQ(p.toHex(' '), QByteArray("a2 0f 39 30 00 00 02 00 74 6b 02 00 4d 31 01 00 00 00 03 00 77 69 6e 01 00 30"));
    // A user id that is not a number is sent as 0.
    EXPECT_EQ(NewWebSocket1::loginPacket({QStringLiteral("abc"), {}, QStringLiteral("M"), 0}).mid(2, 4), QByteArray(4, '\0'));
}

TEST(FlashSocket, LoginReplyReading)
{
    // The status may come as text: "100" is read as a number and counts as success. Without a
    // level the optional stays empty, so it must be tested before it is dereferenced.
    auto r = FlashLoginResponse::fromJson(ordered_json::parse(R"({"status":"100"})"));
    EXPECT_TRUE(r.isSuccess());
    EXPECT_FALSE(r.userLevel);
    r = FlashLoginResponse::fromJson(ordered_json::parse(R"({"status":1,"userLevel":3})"));
    EXPECT_EQ(r.userLevel, FlashUserLevel::elite);
    EXPECT_EQ(tierOfLevel(*r.userLevel), FlashSocketTier::normal);
    EXPECT_FALSE(FlashLoginResponse::fromJson(ordered_json::parse(R"({"status":1,"level":9})")).userLevel);
    EXPECT_EQ(FlashLoginResponse::fromJson(ordered_json::parse(R"({})")).status, 0);
    EXPECT_TRUE(FlashLoginResponse::fromJson(ordered_json::parse(R"({"status":7})")).shouldFallbackToNormal());
}

// The live road against the simulator: key frame, login, pushes, reconnect, liveness.
class FlashFeedIntegration : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        ASSERT_TRUE(server.start());
        // All four tiers lead to the same simulator, so a change of tier still shows up in the
        // same login counter.
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, server.flashWsUrl());
        NewWebSocket1::Timing timing;
        // Three heartbeats of 200 ms fit into the 700 ms of permitted silence. With a check every
        // 100 ms, a mute server is noticed after roughly 800 ms.
        timing.heartbeatMs = 200;
        timing.livenessPeriodMs = 100;
        timing.silenceMs = 700;
        timing.reconnectDelayMs = 50;
        socket.setTiming(timing);
        socket.loginInfoProvider = [] {
            return NewWebSocket1::LoginInfo{QStringLiteral("12345"), QStringLiteral("tk"), QStringLiteral("M1"), 0};
        };
    }
    void TearDown() override
    {
        // The socket object lives until the fixture is destroyed, so it is closed here, before the
        // base fixture tears down what its pushes reach.
        socket.closeSocket1();
        NewsHubFixture::TearDown();
    }
    sim::FlashFeed& feed() { return server.flashFeed(); }

    // Declared before the socket and therefore destroyed after it.
    sim::SimServer server;
    NewWebSocket1 socket;
};

TEST_F(FlashFeedIntegration, LiveRoad)
{
    socket.connectToWebSocket1();
    QTRY_VERIFY_WITH_TIMEOUT(socket.isKeyed(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(feed().loginCount, 1, 5000);
    EXPECT_EQ(feed().lastLoginPacket,
              NewWebSocket1::loginPacket({QStringLiteral("12345"), QStringLiteral("tk"), QStringLiteral("M1"), 0}));
    EXPECT_EQ(socket.connectedTier(), FlashSocketTier::normal);

    feed().pushItem(1000, item("s1", 1));
    QTRY_COMPARE_WITH_TIMEOUT(ids(main()), QStringList{"s1"}, 5000);
    EXPECT_EQ(chimes, 1);

    ordered_json upd = item("s1", 2);
    upd["data"]["content"] = "更新";
    feed().pushItem(1010, upd);
    QTRY_COMPARE_WITH_TIMEOUT(main()->newsList.first()->content, QStringLiteral("更新"), 5000);

    // Emptied so that a size of 1 can come from the duplicate's notice alone.
    posted.clear();
    feed().pushItem(1100, item("s1", 1)); // duplicate: refused, still notified
    QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, 5000);
    EXPECT_EQ(main()->newsList.size(), 1);

    // The live-stream item goes out before the delete of s1, so an empty list proves both that s1
    // was removed and that the live item was not listed.
    feed().pushItem(1000, item("live", 1, R"("channel":[1])", "正在直播"));
    feed().pushItem(1000, item("s1", 3));
    QTRY_VERIFY_WITH_TIMEOUT(main()->newsList.isEmpty(), 5000);
    EXPECT_EQ(chimes, 1);

    // Dropped by the server: the socket reconnects by itself and the feed resumes.
    const int logins = feed().loginCount;
    feed().dropConnections();
    // The new login is awaited first, because isKeyed() may still report the old connection just
    // after the drop.
    QTRY_VERIFY_WITH_TIMEOUT(feed().loginCount > logins, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(socket.isKeyed(), 5000);
    feed().pushItem(1000, item("s2", 1));
    QTRY_VERIFY_WITH_TIMEOUT(ids(main()).contains(QStringLiteral("s2")), 5000);

    // Silence: the liveness rule reconnects.
    QSignalSpy offline(&socket, &NewWebSocket1::onlineChanged);
    feed().setSilent(true);
    // The count is tested first, as first() on an empty spy is not allowed. The earliest signal
    // must carry false.
    QTRY_VERIFY_WITH_TIMEOUT(offline.count() > 0 && offline.first().first().toBool() == false, 5000);
    const int before = feed().loginCount;
    feed().setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(feed().loginCount > before, 5000);
}

// A membership-expired login reply and a second downgrade right behind it: one reconnect,
// one new channel, and the session is told both times.
TEST_F(FlashFeedIntegration, TwoDowngradesWithinTheDelayReconnectOnce)
{
    testsupport::FakeSession session;
    // These flags make the socket choose the vip tier, so the later move to normal is visible.
    session.setFlags(true, false);
    socket.connectToWebSocket1();
    QTRY_VERIFY_WITH_TIMEOUT(socket.isKeyed(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(feed().loginCount, 1, 5000);
    EXPECT_EQ(socket.connectedTier(), FlashSocketTier::vip);

    // Both replies are handed over without returning to the event loop, so the 50 ms reconnect
    // timer cannot fire between them.
    socket.handleFlashLoginResponse(QStringLiteral(R"({"status":5})"));
    socket.handleFlashLoginResponse(QStringLiteral(R"({"status":7})"));
    EXPECT_EQ(session.downgrades, 2);
    QTRY_COMPARE_WITH_TIMEOUT(feed().loginCount, 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(socket.isKeyed(), 5000);
    // Ten reconnect delays of 50 ms pass here; a second reconnect would raise the login count to
    // 3.
    PASS_TIMERS_OF(500);
    EXPECT_EQ(feed().loginCount, 2);
    EXPECT_EQ(socket.connectedTier(), FlashSocketTier::normal);
}

// Peers that take the connection and never finish a handshake: one never answers the
// upgrade (plain TCP), one upgrades and never sends the key frame. Each attempt is given up
// and the socket connects again.
TEST(FlashSocket, AHandshakeThatNeverCompletesIsGivenUpAndRetried)
{
    for (const bool upgrades : {false, true}) {
        SCOPED_TRACE(upgrades ? "upgrades, no key frame" : "no upgrade");
        QTcpServer tcp;
        QWebSocketServer ws(QStringLiteral("silent"), QWebSocketServer::NonSecureMode);
        int connections = 0;
        quint16 port = 0;
        if (upgrades) {
            ASSERT_TRUE(ws.listen(QHostAddress::LocalHost, 0));
            QObject::connect(&ws, &QWebSocketServer::newConnection, &ws, [&] {
                while (QWebSocket* s = ws.nextPendingConnection()) {
                    // The server does not own the sockets it hands out. Giving it ownership keeps
                    // the connection open but mute until the round ends, then frees it.
                    s->setParent(&ws);
                    ++connections;
                }
            });
            port = ws.serverPort();
        } else {
            ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost, 0));
            QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [&] {
                while (QTcpSocket* s = tcp.nextPendingConnection()) {
                    s->setParent(&tcp);
                    ++connections;
                }
            });
            port = tcp.serverPort();
        }
        NewWebSocket1 socket;
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, QStringLiteral("ws://127.0.0.1:%1/").arg(port));
        NewWebSocket1::Timing timing;
        // An attempt lasts about 200 ms and the next follows 50 ms later, so the third connection
        // is due after roughly half a second. Reaching three means that two attempts were
        // abandoned.
        timing.handshakeMs = 200;
        timing.reconnectDelayMs = 50;
        socket.setTiming(timing);
        QSignalSpy online(&socket, &NewWebSocket1::onlineChanged);
        socket.connectToWebSocket1();
        QTRY_VERIFY_WITH_TIMEOUT(connections >= 3, 5000);
        EXPECT_FALSE(socket.isKeyed());
        // Reports of being offline are allowed here; a single true would mean that an unfinished
        // handshake had passed for a connection.
        for (const auto& args : online)
            EXPECT_FALSE(args.at(0).toBool()) << "never reported online";
        socket.closeSocket1();
    }
}
