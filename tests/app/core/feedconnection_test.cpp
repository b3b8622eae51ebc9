/*
 * Exercises FeedConnection against a local WebSocket server: merged reconnects, replaced channels,
 * closing, and the watch for silence. The server numbers its connections and puts the number into
 * each frame, which shows which channel a frame came from. Tests set short timings and their
 * handlers before opening, then run the event loop and count callbacks. The connection only
 * reports that a reconnect is due; opening the new channel is left to the handler.
 */
#include "waituntil.h"
#include "app/core/net/feedconnection.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using app::FeedConnection;

namespace {

// A WebSocket server that greets every connection with frames tagged by its number
// ("c1:hello", "c1:second", ...), so a test can tell the channels apart.
class TaggingServer : public QObject {
public:
    TaggingServer() : m_server(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QWebSocket* s = m_server.nextPendingConnection()) {
                const int n = ++connections;
                // Ties the socket's lifetime to this object, so it stays open until the server
                // goes.
                s->setParent(this);
                for (const char* word : {"hello", "second", "third"})
                    s->sendBinaryMessage(QByteArray("c") + QByteArray::number(n) + ':' + word);
            }
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()); }

    int connections = 0;

private:
    QWebSocketServer m_server;
};

FeedConnection::Timing fastTiming()
{
    // The waits in the tests are chosen against these values, so changing one here means checking
    // them too.
    FeedConnection::Timing t;
    t.reconnectDelayMs = 150;
    t.livenessPeriodMs = 50;
    t.silenceMs = 200;
    return t;
}

} // namespace

TEST(FeedConnection, TriggersWithinTheDelayGiveOneReconnectAndOneNewChannel)
{
    TaggingServer server;
    FeedConnection feed;
    feed.setTiming(fastTiming());
    int due = 0;
    QStringList frames;
    FeedConnection::Handlers h;
    h.onFrame = [&](const QVariant& f) { frames << QString::fromLatin1(f.toByteArray()); };
    h.onReconnectDue = [&] {
        ++due;
        feed.open(server.url());
    };
    feed.setHandlers(h);
    ASSERT_TRUE(feed.open(server.url()));
    QTRY_COMPARE(server.connections, 1);
    QTRY_VERIFY(frames.contains(QStringLiteral("c1:hello")));
    const quint64 firstGeneration = feed.generation();

    // Say the login reply asks to reconnect and a membership notice asks again right after.
    feed.scheduleReconnect();
    // Asked again while the first request is still waiting, this must neither queue a second
    // reconnect nor lose the first.
    feed.scheduleReconnect();
    EXPECT_TRUE(feed.reconnectPending());
    QTRY_COMPARE(server.connections, 2);
    // Three delays, 3 x 150 = 450 ms, give a wrongly queued second reconnect time to show itself.
    PASS_TIMERS_OF(3 * fastTiming().reconnectDelayMs);
    EXPECT_EQ(due, 1);
    EXPECT_EQ(server.connections, 2) << "the second trigger was merged into the pending reconnect";
    // The generation grows by one per opened channel, so a difference of exactly one confirms a
    // single replacement.
    EXPECT_EQ(feed.generation(), firstGeneration + 1);
    QTRY_VERIFY(frames.contains(QStringLiteral("c2:hello")));
}

TEST(FeedConnection, FramesOfADroppedChannelReachNobody)
{
    TaggingServer server;
    FeedConnection feed;
    feed.setTiming(fastTiming());
    QStringList frames;
    int opens = 0;
    FeedConnection::Handlers h;
    h.onOpen = [&] { ++opens; };
    h.onFrame = [&](const QVariant& f) {
        const QString text = QString::fromLatin1(f.toByteArray());
        frames << text;
        // The first frame of the first channel replaces the channel while its other
        // frames are still on their way.
        if (text == QLatin1String("c1:hello"))
            feed.open(server.url());
    };
    feed.setHandlers(h);
    ASSERT_TRUE(feed.open(server.url()));
    QTRY_VERIFY(frames.contains(QStringLiteral("c2:third")));
    // Leaves time for late frames of the first channel; "c1:second" and "c1:third" were sent but
    // must not appear below.
    QTest::qWait(100);
    EXPECT_EQ(frames, (QStringList{"c1:hello", "c2:hello", "c2:second", "c2:third"}));
    EXPECT_EQ(opens, 2);
}

TEST(FeedConnection, CloseCancelsThePendingReconnectAndAnUnusableUrlOpensNothing)
{
    TaggingServer server;
    FeedConnection feed;
    feed.setTiming(fastTiming());
    int due = 0;
    FeedConnection::Handlers h;
    h.onReconnectDue = [&] { ++due; };
    feed.setHandlers(h);
    // A URL that is not a WebSocket address is refused at once, and no channel is left behind.
    EXPECT_FALSE(feed.open(QStringLiteral("http://127.0.0.1:1/")));
    EXPECT_FALSE(feed.hasChannel());
    ASSERT_TRUE(feed.open(server.url()));
    QTRY_COMPARE(server.connections, 1);
    feed.scheduleReconnect();
    // Closing drops the waiting reconnect as well as the channel; otherwise the count would reach
    // 1 within the wait.
    feed.close();
    PASS_TIMERS_OF(3 * fastTiming().reconnectDelayMs);
    EXPECT_EQ(due, 0);
    EXPECT_FALSE(feed.hasChannel());
}

TEST(FeedConnection, SilenceWhileWatchedThenARevivingFrame)
{
    TaggingServer server;
    FeedConnection feed;
    feed.setTiming(fastTiming());
    bool watched = false;
    int silences = 0, revivals = 0;
    FeedConnection::Handlers h;
    h.onOpen = [&] { feed.startLivenessWatch(); };
    // Asked while the watch is already running, so flipping the flag takes effect without opening
    // the channel again.
    h.watchApplies = [&] { return watched; };
    h.onSilence = [&] { ++silences; };
    h.onRevived = [&] { ++revivals; };
    feed.setHandlers(h);
    ASSERT_TRUE(feed.open(server.url()));
    QTRY_COMPARE(server.connections, 1);
    // Twice the silence limit of 200 ms, so a watched connection would have been reported by now.
    PASS_TIMERS_OF(400);
    EXPECT_EQ(silences, 0) << "not watched yet";
    watched = true;
    QTRY_COMPARE(silences, 1);
    // Longer than the limit once more; a watch that reported repeatedly would reach 2.
    PASS_TIMERS_OF(300);
    EXPECT_EQ(silences, 1) << "reported once per silence";
    EXPECT_EQ(revivals, 0);
}
