/*
 * Checks that a calendar-value item received by the news hub is passed on to the registered
 * calendar service, while a plain item is not. The recording service keeps what it is given, and
 * the test reads the time and the converted record from it.
 */
#include "app/core/neighbours.h"
#include "newsfixture.h"

using namespace app;

namespace {
struct RecordingCalendarService : CalendarService {
    QList<ordered_json> released;
    void updateRiliDate(const ordered_json& item) override { released << item; }
};
} // namespace

TEST_F(NewsHubFixture, ACalendarValueItemReachesTheCalendarWithItsTimeAndRecord)
{
    auto calendar = std::make_shared<RecordingCalendarService>();
    Neighbours::setCalendar(calendar);
    mag().receiveMsg(ordered_json::parse(R"({"id":"c1","action":1,"type":1,"time":"2024-03-05 20:30:00","channel":[1],
        "data":{"country":"美国","name":"CPI","actual":"3.1","data_id":77,"star":2}})"),
                     mag().mainId(), true);
    mag().receiveMsg(item("plain", 1), mag().mainId(), true); // not a calendar value
    // Unregisters the recorder before the assertions, because a failing ASSERT leaves the test at
    // once.
    Neighbours::setCalendar(nullptr);

    ASSERT_EQ(calendar->released.size(), 1);
    const ordered_json& j = calendar->released.first();
    EXPECT_EQ(j.value("time", ""), "2024-03-05 20:30:00");
    EXPECT_EQ(j["calendarMol"].value("iDataId", 0), 77);
    EXPECT_EQ(j["calendarMol"].value("strPub", ""), "3.1");
    EXPECT_EQ(j["calendarMol"].value("iPubState", ""), "CalendarPublicState.Public");
}
