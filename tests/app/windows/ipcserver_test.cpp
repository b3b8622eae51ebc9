// The main window's local IPC server: its lines, its limits and whom it hears.
#include "app/windows/multimainipcserver.h"
#include "app/windows/multiwindowmag.h"
#include "corekit/localstorageutil.h"
#include "platform/fake/fakemultiwindow.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using app::MultiIpcMessage;
using app::MultiMainIpcServer;

namespace {

// Listening on port 0 makes the system choose an unused port. The number is read before the
// probe's destructor closes the socket, so the port is free again when the caller binds it.
quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

class IpcServer : public ::testing::Test {
protected:
    // Storage and the main engine come first because the window manager is built on them. The peer
    // check and the dispatch are set before the server starts, so they are in place when the
    // client connects.
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        mainEngine = hub.makeMainEngine();
        mag = std::make_unique<app::MultiWindowMag>(mainEngine.get());
        bool made = false;
        // The callback accepts nothing but id 1, since the tests' lines name window 1 as the one
        // that exists and window 3 as unknown.
        mag->createSubWindow(std::nullopt, QPointF(0, 0), QSizeF(380, 160), &ctx, [&](std::optional<qint64> id) {
            made = id == 1;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return made; }, 1000));
        // The flag is read at each call, so a test can turn the peer away after SetUp has already
        // connected it.
        server.setPeerCheck([this](quint16, quint16) { return peerIsOurs; });
        // Method and window id are joined as "showMainWindow@1", so one list comparison checks the
        // order, the method and the resolved id.
        server.setDispatch([this](const MultiIpcMessage& m, qint64 id) { got << m.method + QLatin1Char('@') + QString::number(id); });
        ASSERT_TRUE(server.start(freePort()));
        client.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(client.waitForConnected(3000));
        // The client counts as connected once the system completes the handshake, which can be
        // before the server has taken the socket, so its own count is awaited too.
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.clientCount() == 1; }, 1000));
    }
    void send(const QByteArray& bytes)
    {
        client.write(bytes);
        client.flush();
    }
    // Waiting runs the event loop, without which the client would not notice that the other end
    // closed. False means the connection was still up after two seconds.
    bool dropped() { return QTest::qWaitFor([this] { return client.state() == QAbstractSocket::UnconnectedState; }, 2000); }

    testkit::ScopedTestDirs dirs;
    platform::fake::FakeMultiWindowHub hub;
    // The manager holds a raw pointer to this engine. Members are destroyed in reverse order, so
    // the manager goes before the engine, and the engine before the hub that made it.
    std::unique_ptr<platform::MultiWindowEngine> mainEngine;
    std::unique_ptr<app::MultiWindowMag> mag;
    MultiMainIpcServer server;
    QTcpSocket client;
    QObject ctx;
    bool peerIsOurs = true;
    QStringList got;
};

} // namespace

TEST(MultiIpcMessage, DecodesItsLinesAndNothingElse)
{
    struct Row {
        const char* name;
        const char* line;
        bool decodes;
        std::optional<qint64> windowId;
    };
    // An id may be a number or numeric text, so 3 and "3" both give 3. Text such as "x3" leaves
    // the id empty but does not reject the message, whereas a missing method does.
    for (const Row& r : {Row{"integer id", R"({"from":"sub","method":"showMainWindow","windowId":3})", true, 3},
                         Row{"id as text", R"({"from":"sub","method":"showMainWindow","windowId":"3"})", true, 3},
                         Row{"id text that is no number", R"({"from":"sub","method":"m","windowId":"x3"})", true, std::nullopt},
                         Row{"spaces", "   ", false, std::nullopt},
                         Row{"an array", "[1,2]", false, std::nullopt},
                         Row{"no method", R"({"from":"sub"})", false, std::nullopt},
                         Row{"not JSON", "{from", false, std::nullopt}}) {
        const auto m = MultiIpcMessage::tryDecode(QString::fromUtf8(r.line));
        EXPECT_EQ(m.has_value(), r.decodes) << r.name;
        if (m) {
            EXPECT_EQ(m->windowId, r.windowId) << r.name;
        }
    }
    // The id is written as a number whichever form it arrived in, and the expected bytes also fix
    // the key order: from, method, windowId, payload.
    MultiIpcMessage m{QStringLiteral("sub"), QStringLiteral("onSubWindowClose"), 2, ordered_json{{"windowId", 2}}};
    EXPECT_EQ(corekit::dumpJson(m.toJson()),
              QByteArray(R"({"from":"sub","method":"onSubWindowClose","windowId":2,"payload":{"windowId":2}})"));
}

TEST_F(IpcServer, EachWholeLineIsHandledOnce)
{
    // Two in one chunk.
    send("{\"from\":\"sub\",\"method\":\"showMainWindow\",\"windowId\":1}\n"
         "{\"from\":\"sub\",\"method\":\"onSubWindowPositionUpdate\",\"payload\":{\"windowId\":1,\"windowState\":{}}}\n");
    // The second line carries its window id inside the payload alone, and it must still be
    // dispatched as window 1.
    ASSERT_TRUE(QTest::qWaitFor([this] { return got.size() == 2; }, 2000));
    // One over three chunks, cut inside a multi-byte character.
    const QByteArray line = QStringLiteral(R"({"from":"sub","method":"onSubWindowClose","windowId":"1","payload":{"note":"中文"}})").toUtf8() + '\n';
    // The character takes three bytes in UTF-8, so adding 1 to its index cuts after the first of
    // them. Decoding each chunk on its own would damage the text; the bytes have to be joined up
    // to the newline first.
    const qsizetype cut = line.indexOf("中") + 1;
    send(line.left(10));
    // The pause lets this piece reach the server by itself; sent back to back, the pieces could
    // arrive as one chunk.
    QTest::qWait(20);
    send(line.mid(10, cut - 10));
    QTest::qWait(20);
    send(line.mid(cut));
    ASSERT_TRUE(QTest::qWaitFor([this] { return got.size() == 3; }, 2000));
    EXPECT_EQ(got, (QStringList{"showMainWindow@1", "onSubWindowPositionUpdate@1", "onSubWindowClose@1"}));

    // Not from a window, another method, an unknown window: nothing.
    send("{\"from\":\"main\",\"method\":\"showMainWindow\",\"windowId\":1}\n"
         "{\"from\":\"sub\",\"method\":\"launchQuvioWebView\",\"windowId\":1}\n"
         "{\"from\":\"sub\",\"method\":\"showMainWindow\",\"windowId\":3}\n   \n[1]\n");
    // Ignored lines give no signal to wait for, so a fixed pause precedes the check. The count
    // stays at 3 and the client stays connected: a bad line costs the line, not the connection.
    QTest::qWait(100);
    EXPECT_EQ(got.size(), 3);
    EXPECT_EQ(server.clientCount(), 1);
}

TEST_F(IpcServer, AnOverlongLineDropsTheConnection)
{
    // These 71680 bytes hold no newline, so the server cannot wait for the line to end before it
    // acts on the length.
    send(QByteArray(70 * 1024, 'x'));
    EXPECT_TRUE(dropped());
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(IpcServer, APeerThatIsNotOurWindowIsNotHeard)
{
    // SetUp's connection was accepted while the flag was true, so this drop depends on the check
    // being asked again when data arrives.
    peerIsOurs = false;
    send("{\"from\":\"sub\",\"method\":\"onSubWindowClose\",\"payload\":{\"windowId\":1}}\n");
    EXPECT_TRUE(dropped());
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(mag->getAllWindowIds(), QList<qint64>{1}) << "a forged close shuts nothing";
}

TEST_F(IpcServer, ClientsAreCapped)
{
    std::vector<std::unique_ptr<QTcpSocket>> more;
    // The fixture's client already holds one slot, so kMaxClients + 3 connections are attempted in
    // all. Those over the cap still pass waitForConnected, because the handshake succeeds before
    // the server turns them away.
    for (int i = 0; i < MultiMainIpcServer::kMaxClients + 2; ++i) {
        more.push_back(std::make_unique<QTcpSocket>());
        more.back()->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(more.back()->waitForConnected(3000));
    }
    // The server has handled every connection once those over the cap are dropped.
    QTRY_VERIFY(std::count_if(more.begin(), more.end(), [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; }) >= 2);
    EXPECT_EQ(server.clientCount(), MultiMainIpcServer::kMaxClients);
}

TEST(MultiMainIpcServerPeers, TheOwnerOfTheFarEndIsFoundInProc)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(c.waitForConnected(3000));
    const qint64 me = QCoreApplication::applicationPid();
    // Both ends live in this process, so its own pid is the right answer among the candidates. The
    // client's port is given first, the listener's second.
    EXPECT_EQ(MultiMainIpcServer::loopbackSocketOwner(c.localPort(), listener.serverPort(), {1, me}), me);
    // With the real owner left out of the candidates the result is 0, not the nearest guess.
    EXPECT_EQ(MultiMainIpcServer::loopbackSocketOwner(c.localPort(), listener.serverPort(), {1}), 0);
}
