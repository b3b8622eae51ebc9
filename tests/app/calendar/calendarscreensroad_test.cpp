// The macro list against the simulator: a day that is not held arrives over the HTTP
// fallback and shows its rows; a filter change redraws without asking the service again.
#include "app/account/userinfomag.h"
#include "app/calendar/calendarlists.h"
#include "calendarfixture.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <QTest>

using namespace app;
using namespace caltest;
using corekit::NotifyKey;

namespace {

// Runs the macro list widget against a started simulator, with the same token given to the fake
// session and to the shared user record. TearDown undoes what SetUp and the test leave in
// singletons and in the environment.
class CalendarScreensRoad : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        ASSERT_TRUE(server.start());
        qputenv("QUVIO_CALENDAR_URL", server.httpBase().toUtf8());
        session.setToken(QStringLiteral("tk-1"));
        UserInfoMag::instance().setToken(QStringLiteral("tk-1"));
        // The wait for a day is cut to 100 ms, so the test's five seconds leave ample room for the
        // rows to arrive by the fallback.
        CalendarTiming::current().dayTimeoutMs = 100;
    }
    void TearDown() override
    {
        UserInfoMag::instance().setToken(QString());
        qunsetenv("QUVIO_CALENDAR_URL");
        // The filter sits in a singleton; without this the next test would start with "未公布", which
        // the test below sets.
        CalendarFilterManager::instance().filterState = QStringLiteral("全部");
        CalendarTest::TearDown();
    }
    testsupport::FakeSession session;
    sim::SimServer server;
};

TEST_F(CalendarScreensRoad, ADayFromTheSimulatorShowsAndAFilterChangeAsksNothing)
{
    CalendarDateWidget list(false, QStringLiteral("2025-01-05"), {});
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, QDateTime(QDate(2025, 1, 6), QTime(0, 0)));
    EXPECT_EQ(list.bodyState(), QStringLiteral("spinner"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.bodyState() == QLatin1String("rows"); }, 5000));
    const int rows = int(list.entries().size());
    EXPECT_GT(rows, 0);
    // Both counters are read after the rows have arrived, so any later growth could only come from
    // the filter change or the repeated date.
    const qsizetype calls = server.routes().callsOf(sim::CalendarFeed::httpRoutes()).size();
    const qsizetype sends = sent.size();
    CalendarFilterManager::instance().filterState = QStringLiteral("未公布");
    CalendarFilterManager::instance().saveFilterCountry();
    // A different number of entries shows that the list was filtered again, from the day it
    // already holds.
    EXPECT_NE(int(list.entries().size()), rows);
    EXPECT_EQ(server.routes().callsOf(sim::CalendarFeed::httpRoutes()).size(), calls);
    EXPECT_EQ(sent.size(), sends);
    // A held day is not asked for again.
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, QDateTime(QDate(2025, 1, 6), QTime(0, 0)));
    EXPECT_EQ(sent.size(), sends);
    EXPECT_GE(occurrences(QStringLiteral("该日期已有数据，不重复请求: 2025-01-06")), 1);
}

} // namespace
