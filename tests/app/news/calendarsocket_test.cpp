#include "support/fakesession.h"
#include "app/news/calendarsocket.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/news/newwebsocket1.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace app;

namespace {
struct RecordingCalendarBridge : CalendarBridge {
    QStringList calls; // "<op>|date|id"
    QString lastPayload;
    void processCalendarData(const QString& d, const QString& id, const QString& p) override { note("data", d, id, p); }
    void processHolidayData(const QString& d, const QString& id, const QString& p) override { note("holiday", d, id, p); }
    void processUSStockData(const QString& d, const QString& id, const QString& p) override { note("us", d, id, p); }
    void note(const char* op, const QString& d, const QString& id, const QString& p)
    {
        calls << QLatin1String(op) + QLatin1Char('|') + d + QLatin1Char('|') + id;
        lastPayload = p;
    }
};
int occurrences(const QString& line) { return int(corekit::LogUtils::pendingText().count(line)); }
} // namespace

TEST(CalendarSocket, RequestBytesBeforeScrambling)
{
    EXPECT_EQ(NewWebSocket1::calendarPacket(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData, true)
                  .toHex(' '),
              QByteArray("d7 07 00 00 00 00 0a 00 ") + QByteArray("2025-03-05").toHex(' ') + " c1 fe 34 01");
    EXPECT_EQ(NewWebSocket1::calendarPacket(QStringLiteral("2025-03-05"), 666, CalendarSocketDataRequestType::eHoliday, false)
                  .toHex(' '),
              QByteArray("d6 07 03 00 00 00 06 00 ") + QByteArray("page=1").toHex(' ') + " 9a 02 00 00");
    EXPECT_EQ(calendarRequestTypeText(CalendarSocketDataRequestType::eHKStock),
              QStringLiteral("CalendarSocketDataRequestType.eHKStock"));
}

TEST(CalendarSocket, RepliesReachTheirKindsOperationAndUnknownKindsAreNotRead)
{
    auto cal = std::make_shared<RecordingCalendarBridge>();
    CalendarBridge::install(cal);
    auto reply = [](qint32 kind, bool complete = true) {
        corekit::ByteBufferHelper w(256);
        w.writeInt32(kind);
        if (complete) {
            w.writeString(QStringLiteral("2025-03-05"));
            w.writeInt32(20250305);
            w.writeString(QStringLiteral(R"({"data":""})"));
        }
        return corekit::ByteBufferHelper::fromBytes(w.packet());
    };
    corekit::ByteBufferHelper r0 = reply(0);
    WebSocket1CalendarHandlers::handleCalendarSocketData(r0);
    corekit::ByteBufferHelper r9 = reply(9);
    WebSocket1CalendarHandlers::handleCalendarSocketData(r9);
    corekit::ByteBufferHelper r5 = reply(5, false); // nothing after the kind: reading on would fail
    EXPECT_NO_THROW(WebSocket1CalendarHandlers::handleCalendarSocketData(r5));
    CalendarBridge::install(nullptr);
    EXPECT_EQ(cal->calls, (QStringList{"data|2025-03-05|20250305", "us|2025-03-05|20250305"}));
    EXPECT_EQ(cal->lastPayload, QStringLiteral(R"({"data":""})"));
}

class CalendarOverFlashSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        ASSERT_TRUE(server.start());
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, server.flashWsUrl());
        NewWebSocket1::Timing timing;
        timing.reconnectDelayMs = 50;
        timing.calendarDelayMs = 60000;
        socket.setTiming(timing);
        socket.loginInfoProvider = [] {
            return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk"), QStringLiteral("M1"), 0};
        };
        CalendarBridge::install(cal);
    }
    void TearDown() override
    {
        socket.closeSocket1();
        CalendarBridge::install(nullptr);
    }
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer server;
    NewWebSocket1 socket;
    std::shared_ptr<RecordingCalendarBridge> cal = std::make_shared<RecordingCalendarBridge>();
};

TEST_F(CalendarOverFlashSocket, NothingIsSentUntilKeyedAndAReplyComesBackInflatable)
{
    const QString down = QStringLiteral("[WebSocket1] 未连接，无法发送日历请求");
    const int before = occurrences(down);
    socket.sendCalendarRequest(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData);
    EXPECT_EQ(occurrences(down), before + 1);

    socket.connectToWebSocket1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isKeyed(); }, 10000));
    socket.sendCalendarRequest(QStringLiteral("2025-03-05"), 20250305, CalendarSocketDataRequestType::eData, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cal->calls.isEmpty(); }, 10000));
    ASSERT_EQ(server.flashFeed().calendarRequests.size(), 1);
    EXPECT_EQ(server.flashFeed().calendarRequests.first(),
              ordered_json::parse(R"({"id":2007,"kind":0,"date":"2025-03-05","request_id":20250305})"));
    EXPECT_EQ(cal->calls, QStringList{"data|2025-03-05|20250305"});

    // The payload's "data": Base64 of a zlib stream of the item list.
    const ordered_json payload = corekit::parseJson(cal->lastPayload.toUtf8());
    const QByteArray z = QByteArray::fromBase64(QByteArray::fromStdString(payload.value("data", "")));
    ASSERT_GE(z.size(), 2);
    EXPECT_EQ(quint8(z[0]), 0x78) << "a zlib header, not a size prefix";
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(4096, framed.data());
    const ordered_json items = corekit::parseJson(qUncompress(framed + z));
    ASSERT_TRUE(items.is_array());
    EXPECT_EQ(items[0].value("name", ""), "CPI");

    socket.sendCalendarRequest(QStringLiteral("2025-01-01"), 666, CalendarSocketDataRequestType::eHoliday);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cal->calls.size() == 2; }, 10000));
    EXPECT_EQ(cal->calls.last(), QStringLiteral("holiday|page=1|666"));
}

#include <QWebSocket>
#include <QWebSocketServer>

TEST(CalendarSocket, BeforeAUsableKeyFrameNothingIsSent)
{
    // A server whose first frame is too short to make a key.
    QWebSocketServer server(QStringLiteral("short key"), QWebSocketServer::NonSecureMode);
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
    QTest::qWait(100);
    for (const QByteArray& b : got)
        EXPECT_TRUE(b.isEmpty()) << "nothing but the unkeyed login's empty frame goes out";
    socket.closeSocket1();
}
