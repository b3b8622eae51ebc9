/*
 * Tests the way calendar data arrives when the socket does not answer. A request is first recorded
 * as a socket send; after a shortened time-out the manager asks the local simulator over HTTP,
 * stores what it gets and posts a notification. The tests wait for that state with qWaitFor,
 * because timers and network replies need a running event loop. They cover single days, whole
 * weeks, failed replies and damaged elements for macro data, events and holidays. The simulator
 * keeps its call list and reply modes for the length of a test, so loops have to account for
 * earlier rounds.
 */
#include "calendarfixture.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/console.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <QTest>

using namespace app;
using namespace caltest;
using corekit::NotifyKey;

// The socket stays silent (sends are only recorded); the time-outs fall back to the
// simulator's HTTP family.
class CalendarHttpRoad : public CalendarTest {
protected:
    void SetUp() override
    {
        // Must come first: the base resets the time-outs to their defaults and would undo the
        // short ones set below.
        CalendarTest::SetUp();
        // The refused numeric "actual" as well, which readers skip.
        server.calendarFeed().numericActual = true;
        ASSERT_TRUE(server.start());
        // The address is known only once the server has started. The variable belongs to the whole
        // process, which is why TearDown removes it.
        qputenv("QUVIO_CALENDAR_URL", server.httpBase().toUtf8());
        session.setToken(QStringLiteral("tk-1"));
        CalendarTiming& t = CalendarTiming::current();
        // In milliseconds, short enough that a test does not wait long for the fallback.
        t.dayTimeoutMs = 100;
        t.weekTimeoutMs = 300;
        t.holidayTimeoutMs = 100;
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_CALENDAR_URL");
        CalendarTest::TearDown();
    }
    sim::CalendarFeed& feed() { return server.calendarFeed(); }
    // Limited to the calendar's own routes, so other traffic to the simulator does not disturb the
    // counts.
    QList<sim::HttpCall> httpCalls() { return server.routes().callsOf(sim::CalendarFeed::httpRoutes()); }
    testsupport::FakeSession session;
    sim::SimServer server;
};

TEST_F(CalendarHttpRoad, ASilentSocketDayArrivesOverHttpWithTheHeadersOfThisMoment)
{
    PostCounter posts;
    CalendarDaMag& da = CalendarDaMag::instance();
    da.reqRiliByDateBySocket(QStringLiteral("2025-01-06"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].date, QStringLiteral("2025-01-06"));
    // The request id is the date without its dashes: 2025-01-06 gives 20250106.
    EXPECT_EQ(sent[0].id, 20250106);
    EXPECT_FALSE(sent[0].week);
    ASSERT_TRUE(QTest::qWaitFor([&] { return da.isDateHasData(QStringLiteral("2025-01-06")); }, 5000));
    // One post for the whole day, not one for each element.
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1);
    // The seeded day: 14 elements, one with a numeric "actual" skipped.
    EXPECT_EQ(da.dateMap().value(QStringLiteral("2025-01-06")).size(), 13);
    // Exactly one call, so the time-out did not start a second request.
    ASSERT_EQ(httpCalls().size(), 1);
    const sim::HttpCall call = httpCalls()[0];
    EXPECT_EQ(call.path, QStringLiteral("/get/data"));
    EXPECT_EQ(call.query.toString(QUrl::FullyDecoded), QStringLiteral("date=2025-01-06&category=cj"));
    EXPECT_EQ(call.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(call.header("x-version"), "1.0.0");
    EXPECT_EQ(call.header("x-app-id"), ServiceConfig::appId(HeaderFamily::FlashData).toUtf8());
    EXPECT_EQ(call.header("x-token"), "tk-1");

    // After sign-out the former token is not sent.
    session.setToken(QString());
    da.reqRiliByDateBySocket(QStringLiteral("2025-01-07"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return httpCalls().size() == 2; }, 5000));
    // The header is still sent but is empty, so the token is read for each request and not
    // remembered from the first.
    EXPECT_EQ(httpCalls()[1].header("x-token"), "");
}

TEST_F(CalendarHttpRoad, WeekSpacingAndTheMissingDaysOfAWeek)
{
    CalendarDaMag& da = CalendarDaMag::instance();
    // Monday to Sunday of the week that holds the fixed clock's date.
    const QStringList week{"2025-01-06", "2025-01-07", "2025-01-08", "2025-01-09", "2025-01-10", "2025-01-11", "2025-01-12"};
    da.reqRiliByWeekBySocket();
    // A week goes out as seven single-day sends, told apart from ordinary ones by the week flag.
    ASSERT_EQ(sent.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(sent[i].date, week[i]);
        EXPECT_TRUE(sent[i].week);
    }
    // While it runs, single days of the week are not asked for.
    da.reqRiliByDateBySocket(QStringLiteral("2025-01-08"));
    EXPECT_GE(occurrences(QStringLiteral("单日请求被忽略: 日期 2025-01-08 在周请求范围内且周请求正在进行中")), 1);
    EXPECT_EQ(sent.size(), 7);

    // Six days answer, one of them with an empty array; one stays silent.
    for (int i = 0; i < 6; ++i) {
        // Index 2 is 2025-01-08, the day answered with an empty array. The loop stops at index 5,
        // so 2025-01-12 gets no answer at all.
        const ordered_json items = i == 2 ? ordered_json::array() : ordered_json::array({macroItem(i + 1, "美国", 3, "2025-01-06 09:00:00")});
        // Answers the way the socket would, with the request id that belongs to the same date.
        da.processCalendarData(week[i], QString::number(calendarRequestId(week[i])), payload(items));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !da.weekRequesting(); }, 5000));
    QStringList asked;
    for (const sim::HttpCall& c : httpCalls())
        if (c.path == QLatin1String("/get/data"))
            asked << c.query.queryItemValue(QStringLiteral("date"));
    // The calls may arrive in either order, so they are sorted before the comparison.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"2025-01-08", "2025-01-12"})) << "the silent day and the empty one";

    // The week is over; two seconds after it started a new one is refused, three seconds after it starts.
    const int soon = occurrences(QStringLiteral("周请求频率过高，距离上次请求仅 2 秒，忽略本次请求（最小间隔：3 秒）"));
    // The clock is fixed, so the real time spent waiting above does not count and the distance is
    // exactly 2 seconds.
    corekit::Clock::advanceMs(2000);
    sent.clear();
    da.reqRiliByWeekBySocket();
    EXPECT_EQ(occurrences(QStringLiteral("周请求频率过高，距离上次请求仅 2 秒，忽略本次请求（最小间隔：3 秒）")), soon + 1);
    EXPECT_TRUE(sent.isEmpty());
    // 2000 + 1000 ms makes exactly 3 seconds, and that is accepted: the minimum gap itself is
    // already enough.
    corekit::Clock::advanceMs(1000);
    da.reqRiliByWeekBySocket();
    EXPECT_EQ(sent.size(), 7);
    EXPECT_TRUE(da.weekRequesting());
}

// Runs every row against all three paths, twelve rounds in all. Each round puts older data in
// place, makes one request fail and checks that the older data survives and that exactly one
// notification is posted.
TEST_F(CalendarHttpRoad, AFailedReplyKeepsWhatWasHeldAndStillNotifies)
{
    struct Row {
        const char* name;
        const char* control; // the /__sim/calendar/http settings
        const char* toast;   // none when the reply has no status to show
        int http = 200;      // another: that HTTP status with a body that says 200
    };
    const Row rows[] = {
        {"500 with a message", R"({"status":500,"message":"服务繁忙"})", "服务繁忙"},
        {"500 without one", R"({"status":500})", "超时...."},
        {"a body that is not JSON", R"({"non_json":true})", nullptr},
        // A refused HTTP status is not served because its body says so.
        {"HTTP 503 whose body says 200", "{}", "超时....", 503},
    };
    for (const char* path : {"/get/data", "/get/event", "/get/holiday"}) {
        for (const Row& r : rows) {
            const std::string what = std::string(path) + ": " + r.name;
            resetAll();
            // Set again in every round because resetAll() has just restored the defaults.
            CalendarTiming::current().dayTimeoutMs = 50;
            CalendarTiming::current().holidayTimeoutMs = 50;
            ordered_json mode = ordered_json::parse(r.control);
            // Keys missing from the control text fall back to a normal reply, so "{}" leaves the
            // route as it is and only the HTTP status below makes that row fail.
            feed().httpModes[QString::fromLatin1(path)] = sim::CalendarFeed::HttpMode{
                mode.value("status", 200),
                mode.contains("message") ? std::optional<QString>(QString::fromStdString(mode["message"].get<std::string>())) : std::nullopt,
                mode.value("non_json", false), false, 0};
            // Replaces just the next reply. Its body holds a valid item for the requested day, so
            // trusting the body would store data and fail the checks below.
            if (r.http != 200)
                server.routes().failNext(QString::fromLatin1(path), 1,
                                         sim::HttpReply::json({{"status", 200},
                                                               {"data", ordered_json::array({macroItem(2, "美国", 3, "2025-01-06 09:00:00")})}},
                                                              r.http));
            // Something is held before: another day of macro data and events, and a holiday list.
            const QString held = QStringLiteral("2025-01-05");
            CalendarDaMag::instance().processCalendarData(held, QStringLiteral("20250105"),
                                                          payload(ordered_json::array({macroItem(1, "美国", 3, "2025-01-05 09:00:00")})));
            CalendarEvMag::instance().processEventData(held, QStringLiteral("20250105"),
                                                       payload(ordered_json::array({{{"id", 1}, {"event_time", "2025-01-05 09:00:00"}}})));
            // An empty model will do, as only the length of the list is compared later.
            CalendarHoMag::instance()._holidayList.append(CalendarHolidayModel{});

            corekit::ConsoleRecorder console;
            // Created after the older data is in place, so that posts caused by filling it are not
            // counted.
            PostCounter posts;
            const QString day = QStringLiteral("2025-01-06");
            // The server lives through all rounds and its call list grows, so only the difference
            // says anything.
            const qsizetype before = httpCalls().size();
            NotifyKey key = NotifyKey::strUpadeCalendarDate;
            // The path decides which manager is asked and which notification ends the wait.
            if (QLatin1String(path) == QLatin1String("/get/data")) {
                CalendarDaMag::instance().reqRiliByDateBySocket(day);
            } else if (QLatin1String(path) == QLatin1String("/get/event")) {
                key = NotifyKey::strUpadeCalendarEvent;
                CalendarEvMag::instance().sendReqRiliEvBySocket(day);
            } else {
                key = NotifyKey::strUpadeCalendarHoliday;
                CalendarHoMag::instance().sendReqRiliHolidayBySocket(day);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return posts.of(key) == 1; }, 5000)) << what;
            // One more call only: a failed reply is not tried again.
            EXPECT_EQ(httpCalls().size(), before + 1) << what;
            EXPECT_FALSE(CalendarDaMag::instance().isDateHasData(day)) << what;
            EXPECT_FALSE(CalendarEvMag::instance().isDateHasData(day)) << what << ": no empty day is made up";
            EXPECT_EQ(CalendarDaMag::instance().dateMap().value(held).size(), 1) << what;
            EXPECT_EQ(CalendarEvMag::instance().eventMap().value(held).size(), 1) << what;
            EXPECT_EQ(CalendarHoMag::instance()._holidayList.size(), 1) << what << ": the held list stays";
            // Rows without a toast leave the console unchecked; they do not claim that it stays
            // silent.
            if (r.toast) {
                EXPECT_TRUE(console.lines().contains(QStringLiteral("toast: ") + QString::fromUtf8(r.toast))) << what;
            }
            // resetAll() does not touch the simulator, so a mode left here would carry over into
            // the next round.
            feed().httpModes.clear();
        }
    }
}

TEST_F(CalendarHttpRoad, BadElementsAreSkippedOneByOneOnTheHttpRoad)
{
    feed().httpModes[QStringLiteral("/get/data")].badElement = true;
    feed().httpModes[QStringLiteral("/get/holiday")].badElement = true;
    PostCounter posts;
    CalendarDaMag::instance().reqRiliByDateBySocket(QStringLiteral("2025-01-06"));
    CalendarHoMag::instance().sendReqRiliHolidayBySocket(QStringLiteral("2025-01-06"));
    // Both requests run side by side, and either may finish first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return posts.of(NotifyKey::strUpadeCalendarDate) == 1 && posts.of(NotifyKey::strUpadeCalendarHoliday) == 1;
    }, 5000));
    // The seeded 14 less the numeric "actual"; the leading text element is skipped, not an end.
    EXPECT_EQ(CalendarDaMag::instance().dateMap().value(QStringLiteral("2025-01-06")).size(), 13);
    EXPECT_EQ(CalendarHoMag::instance()._holidayList.size(), 4);
    // The damaged element stands first in the list, hence item 1 in the log line.
    EXPECT_GE(occurrences(QStringLiteral("解析第1项数据失败: ")), 1);
    // The flag has to be cleared in spite of the bad element, or the manager would still count as
    // busy.
    EXPECT_FALSE(CalendarHoMag::instance().holidayRequesting());
}

TEST_F(CalendarHttpRoad, AnEventWeekWithoutEventsBuildsNoWeekMap)
{
    feed().httpModes[QStringLiteral("/get/event")].emptyList = true;
    CalendarEvMag& ev = CalendarEvMag::instance();
    ev.reqByWeekBySocket();
    // The flag is set as soon as the call returns. Without this check the wait below could succeed
    // on a week that had not begun.
    ASSERT_TRUE(ev.weekRequesting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ev.weekRequesting(); }, 5000));
    int eventCalls = 0;
    for (const sim::HttpCall& c : httpCalls())
        eventCalls += c.path == QLatin1String("/get/event");
    // One call for each day of the week, as no day was answered by the socket.
    EXPECT_EQ(eventCalls, 7);
    // Something built by mistake could arrive a little after the week ends, so the event loop gets
    // another moment before the checks for nothing.
    QTest::qWait(50);
    EXPECT_EQ(CalendarDaMag::instance().paperDayCount(), 0);
    EXPECT_TRUE(testsupport::RecordingWallpaperHandoff::recorded().isEmpty());
}
