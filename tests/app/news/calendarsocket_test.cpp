/*
 * Checks the calendar's traffic over the flash socket, from the bytes of a request to the managers
 * that hold the replies. The first tests build packets and replies by hand. The fixture then lets
 * the managers send through a real socket to an in-process simulator, whose list of received
 * requests is compared with what was asked. A request goes out once the socket is keyed, and the
 * tests for the unconnected and unkeyed states look for the log line that takes its place. The
 * managers are singletons, so their state is cleared around each fixture test.
 */
#include "support/recordingwallpaperhandoff.h"
#include "support/fakesession.h"
#include "app/news/calendarsocket.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendarstockmags.h"
#include "app/calendar/calendarwallpaperhandoff.h"
#include "app/news/newsmodel.h"
#include "corekit/notifycenter.h"
#include "app/news/newwebsocket1.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "sim/simserver.h"
#include "uikit/myglobal.h"
#include "testenv.h"

#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace app;

namespace {
// Counts how often a text occurs in the pending log. That log is shared by the whole process, so
// tests that need an exact count take it before the action and compare the difference.
int occurrences(const QString& line) { return int(corekit::LogUtils::pendingText().count(line)); }
} // namespace

TEST(CalendarSocket, RequestBytesBeforeScrambling)
{
    // The fields are little-endian: int16 packet id, int32 kind, int16 string length, the string,
    // int32 request id. Here d7 07 is 2007, the id used when the last argument is true, 0a 00 is
    // the ten characters of the date, and c1 fe 34 01 is 20250305.
    EXPECT_EQ(NewWebSocket1::calendarPacket(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData, true)
                  .toHex(' '),
              QByteArray("d7 07 00 00 00 00 0a 00 ") + QByteArray("2025-03-05").toHex(' ') + " c1 fe 34 01");
    // With the last argument false the id is d6 07, which is 2006. The holiday kind, 3, sends
    // "page=1" in place of the date it was given, so the length is 6, and 9a 02 00 00 is the
    // request id 666.
    EXPECT_EQ(NewWebSocket1::calendarPacket(QStringLiteral("2025-03-05"), 666, CalendarSocketDataRequestType::eHoliday, false)
                  .toHex(' '),
              QByteArray("d6 07 03 00 00 00 06 00 ") + QByteArray("page=1").toHex(' ') + " 9a 02 00 00");
    EXPECT_EQ(calendarRequestTypeText(CalendarSocketDataRequestType::eHKStock),
              QStringLiteral("CalendarSocketDataRequestType.eHKStock"));
}

TEST(CalendarSocket, RepliesReachTheirKindsManagerAndUnknownKindsAreNotRead)
{
    // Builds a reply in the order the handler reads it: kind, date, request id, payload. With
    // complete set to false the packet ends after the kind.
    auto reply = [](qint32 kind, const QString& date, const ordered_json& items, bool complete = true) {
        corekit::ByteBufferHelper w(4096);
        w.writeInt32(kind);
        if (complete) {
            w.writeString(date);
            w.writeInt32(qint32(calendarRequestId(date)));
            w.writeString(sim::CalendarFeed::payloadFor(items));
        }
        return corekit::ByteBufferHelper::fromBytes(w.packet());
    };
    // Both replies carry this same item, so the kind alone decides which manager receives it.
    const ordered_json one = ordered_json::array({{{"data_id", 1}, {"pub_time", "2025-03-05 09:00:00"}, {"country", "美国"},
                                                   {"time_period", "3月"}, {"indicator_name", "CPI"}}});
    corekit::ByteBufferHelper r0 = reply(0, QStringLiteral("2025-03-05"), one);
    WebSocket1CalendarHandlers::handleCalendarSocketData(r0);
    corekit::ByteBufferHelper r9 = reply(9, QStringLiteral("2025-03-06"), one);
    WebSocket1CalendarHandlers::handleCalendarSocketData(r9);
    corekit::ByteBufferHelper r5 = reply(5, {}, {}, false); // nothing after the kind: reading on would fail
    EXPECT_NO_THROW(WebSocket1CalendarHandlers::handleCalendarSocketData(r5));
    // The two replies use different dates. A reply handed to the wrong manager would therefore
    // leave one of these checks false.
    EXPECT_TRUE(CalendarDaMag::instance().isDateHasData(QStringLiteral("2025-03-05")));
    EXPECT_TRUE(CalendarUSStockMag::instance().isDateHasData(QStringLiteral("2025-03-06")));
    EXPECT_EQ(WebSocket1CalendarHandlers::processors().size(), 7u);
    // Both managers outlive the test, so the days loaded here are removed before another test
    // looks at them.
    CalendarDaMag::instance().clearForTests();
    CalendarUSStockMag::instance().clearForTests();
}

// The managers ask through the real flash socket, which the simulator's calendar answers.
class CalendarOverFlashSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // The refused numeric "actual" as well, which readers skip.
        server.calendarFeed().numericActual = true;
        ASSERT_TRUE(server.start());
        // Each of the four tiers points at the same simulator, so the tier picked at login does
        // not affect where the socket connects.
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, server.flashWsUrl());
        NewWebSocket1::Timing timing;
        timing.reconnectDelayMs = 50;
        // One minute is longer than the waits of a test here added together, so work held back by
        // this delay stays out of the request counts.
        timing.calendarDelayMs = 60000;
        socket.setTiming(timing);
        socket.loginInfoProvider = [] {
            return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk"), QStringLiteral("M1"), 0};
        };
        // Routes the managers' requests into this fixture's socket. The function captures the
        // fixture, which is why TearDown installs an empty one before the fixture goes away.
        CalendarSocketSender::install([this](const QString& d, qint64 id, CalendarSocketDataRequestType k, bool w) {
            socket.sendCalendarRequest(d, id, k, w);
        });
        // Clearing comes before the observer is added, so nothing it may post is counted in posts.
        reset();
        m_posts = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strUpadeCalendarDate,
                                                                [this](const QVariant&) { ++posts; });
    }
    void TearDown() override
    {
        corekit::NotifyCenter::instance().removeCallback(m_posts);
        CalendarSocketSender::install({});
        socket.closeSocket1();
        reset();
    }
    // Runs before and after each test, because the managers and the wallpaper recorder are shared
    // by the process and would otherwise carry days or recorded calls into the next test.
    static void reset()
    {
        testsupport::RecordingWallpaperHandoff::installFresh();
        CalendarDaMag::instance().clearForTests();
        CalendarEvMag::instance().clearForTests();
        CalendarHoMag::instance().resetForTests();
    }
    // Waits for the key and not merely for the connection, since a request sent between the two is
    // dropped with a log line.
    void connect()
    {
        socket.connectToWebSocket1();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isKeyed(); }, 10000));
    }
    // Members are destroyed in reverse order, so the socket goes before the server, and both go
    // before the temporary directories and the time zone are put back.
    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    sim::SimServer server;
    NewWebSocket1 socket;
    // posts counts the date notifications seen since it was last zeroed, while m_posts is the
    // observer's handle, needed to remove it.
    int posts = 0;
    int m_posts = 0;
};

TEST_F(CalendarOverFlashSocket, NothingIsSentUntilKeyed)
{
    const QString down = QStringLiteral("[WebSocket1] 未连接，无法发送日历请求");
    // The socket has not been connected in this test, so the request must end in exactly one more
    // log line and leave the simulator's list empty.
    const int before = occurrences(down);
    socket.sendCalendarRequest(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData);
    EXPECT_EQ(occurrences(down), before + 1);
    EXPECT_TRUE(server.calendarFeed().socketRequests.isEmpty());
}

TEST_F(CalendarOverFlashSocket, ADayAHolidayListAndAWeekTravelTheSocket)
{
    connect();
    const QString cancelled = QStringLiteral("取消 socket 单日超时计时器: 2025-01-06");
    const int cancelledBefore = occurrences(cancelled);
    CalendarDaMag& da = CalendarDaMag::instance();
    da.reqRiliByDateBySocket(QStringLiteral("2025-01-06"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return da.isDateHasData(QStringLiteral("2025-01-06")); }, 10000));
    // A reference to the simulator's growing list, not a snapshot: the later indexes 1, 2 to 8 and
    // 9 to 15 read requests made further down.
    const QList<ordered_json>& asked = server.calendarFeed().socketRequests;
    ASSERT_EQ(asked.size(), 1);
    // A single day travels as packet 2006, and its request id is the date written as a number:
    // 2025-01-06 becomes 20250106.
    EXPECT_EQ(asked[0], ordered_json::parse(R"({"id":2006,"kind":0,"date":"2025-01-06","request_id":20250106})"));
    // One unreadable item costs just itself. It is logged and passed over, and the other 13 items
    // of the day are kept.
    EXPECT_EQ(da.dateMap().value(QStringLiteral("2025-01-06")).size(), 13) << "the numeric \"actual\" is skipped";
    EXPECT_GE(occurrences(QStringLiteral("解析第14项数据失败: ")), 1);
    // The arrival of the day's reply must also stop that day's timeout timer: one more cancel line
    // is logged and no pending timer remains.
    EXPECT_EQ(occurrences(cancelled), cancelledBefore + 1);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(da.pendingDayTimers().isEmpty());

    CalendarHoMag::instance().sendReqRiliHolidayBySocket(QStringLiteral("2025-01-06"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CalendarHoMag::instance().holidayRequesting(); }, 10000));
    // The date passed in does not appear in the holiday request, which goes out with the fixed
    // text "page=1" and request id 666.
    EXPECT_EQ(asked[1], ordered_json::parse(R"({"id":2006,"kind":3,"date":"page=1","request_id":666})"));
    EXPECT_EQ(CalendarHoMag::instance()._holidayList.size(), 4);

    // A week: seven 2007 requests, Monday first; its end starts the event week.
    da.reqRiliByWeekBySocket();
    // Two requests were made above, and the week adds seven data requests and then seven event
    // requests, so the list has to reach 16 entries before it is indexed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !da.weekRequesting() && asked.size() >= 2 + 14; }, 10000));
    const QStringList week = MyGlobal::buildWeekDateKeys();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(asked[2 + i].value("id", 0), 2007);
        EXPECT_EQ(asked[2 + i].value("kind", -1), 0);
        EXPECT_EQ(QString::fromStdString(asked[2 + i].value("date", "")), week[i]);
        // Offset 9 is the 2 earlier requests plus the 7 data requests, so this reads the event
        // request that belongs to the same position in the week.
        EXPECT_EQ(asked[9 + i].value("kind", -1), 2) << "the event week follows";
    }
    // The complete event week becomes the stored week map, then the wallpaper is asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::RecordingWallpaperHandoff::recorded().size() == 3; }, 10000));
    EXPECT_EQ(testsupport::RecordingWallpaperHandoff::recorded(),
              (QStringList{"backgroundFileForComposition", "setWallpaper(none, false)", "startListenWallpaperChanges"}));
    EXPECT_EQ(da.paperDayCount(), 7);
    // The stored form is read back from local storage: the anchor is the first day of the week,
    // and data has one entry for each of the 7 days.
    const ordered_json stored = corekit::LocalStorageUtil::getData(QStringLiteral("calendarPaperMapCache"));
    EXPECT_EQ(QString::fromStdString(stored.value("anchor", "")), week.first());
    EXPECT_EQ(stored["data"].size(), 7u);
    EXPECT_GE(occurrences(QStringLiteral("socket 单日数据已返回: ") + week.first()), 1);
}

TEST_F(CalendarOverFlashSocket, AReleaseFromTheFeedPublishesTheHeldItem)
{
    connect();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    CalendarDaMag& da = CalendarDaMag::instance();
    da.reqRiliByDateBySocket(today);
    ASSERT_TRUE(QTest::qWaitFor([&] { return da.isDateHasData(today); }, 10000));
    // Loading the day may already have posted a notification, so the count restarts here and the 1
    // expected below belongs to the update alone.
    posts = 0;
    const std::optional<ordered_json> pushed = server.calendarFeed().release();
    if (!pushed)
        GTEST_SKIP() << "late in the day: nothing of today is unpublished";
    // The news engine hands every calendar-value item over in its JSON form.
    const NewsModel news = NewsModel::fromJson(*pushed);
    // The pushed item goes through NewsModel and back to JSON first, so a field lost in that
    // conversion would show up here as an item that is not updated.
    da.updateRiliDate(news.toJson());
    EXPECT_EQ(posts, 1);
    // The held item is found by matching its iDataId with the data_id of the push.
    const qint64 id = (*pushed)["data"]["data_id"].get<qint64>();
    for (const CalendarDateModel& c : da.dateMap().value(today))
        if (c.iDataId == id) {
            EXPECT_EQ(c.iPubState, CalendarPublicState::Public);
            EXPECT_EQ(c.strPub.value_or(QString()).left(3), QStringLiteral("9.9"));
        }
    // A day that is not held: nothing.
    da.clearForTests();
    // The same push is given again with the day gone. It must neither fail nor notify, so posts
    // stays at 1.
    da.updateRiliDate(news.toJson());
    EXPECT_EQ(posts, 1);
}

#include <QWebSocket>
#include <QWebSocketServer>

// Covers the state between connected and keyed: the peer accepts the connection, but its four-byte
// first frame yields no key. The request must then be refused with its own log line, different
// from the one for a missing connection.
TEST(CalendarSocket, BeforeAUsableKeyFrameNothingIsSent)
{
    // A server whose first frame is too short to make a key.
    QWebSocketServer server(QStringLiteral("short key"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which is read back below for the endpoints.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<QByteArray> got;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        QWebSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QWebSocket::binaryMessageReceived, &server, [&](const QByteArray& b) { got << b; });
        s->sendBinaryMessage(QByteArray("abcd"));
    });
    testsupport::FakeSession session;
    NewWebSocket1 socket;
    for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
        socket.setEndpoint(t, QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort()));
    socket.connectToWebSocket1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.connection().isConnected(); }, 10000));
    const QString noKey = QStringLiteral("[WebSocket1] 解密密钥未初始化，无法发送日历请求");
    const int before = occurrences(noKey);
    socket.sendCalendarRequest(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData);
    EXPECT_EQ(occurrences(noKey), before + 1);
    // Keeps the event loop running for a moment, so that a frame wrongly sent would have arrived
    // before the list is checked.
    QTest::qWait(100);
    for (const QByteArray& b : got)
        EXPECT_TRUE(b.isEmpty()) << "nothing but the unkeyed login's empty frame goes out";
    socket.closeSocket1();
}
