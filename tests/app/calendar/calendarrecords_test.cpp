/*
 * Checks how the calendar records are read from JSON and how lists of them are sorted into titled
 * groups. Reading goes through each type's fromJson, which derives the display texts and throws
 * FormatError for fields of the wrong type; the grouping functions then take lists of such records
 * and return groups in display order. Both depend on the clock, and some expectations on the
 * machine's time zone, so the tests pin these with ClockPin and ScopedTimeZone for the length of a
 * scope.
 */
#include "app/calendar/calendardatemodel.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"
#include "testenv.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace app;

namespace {
// Starts from a valid item and lays the given fields over it: a key already there is replaced and
// a new one is appended. A null in the extra fields stays in the result as null.
ordered_json macro(ordered_json extra)
{
    ordered_json j{{"data_id", 1},
                   {"pub_time", "2025-01-06 10:30:00"},
                   {"country", "美国"},
                   {"time_period", "12月"},
                   {"indicator_name", "CPI年率"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// Fixes the clock for a scope. The destructor runs even when an ASSERT leaves the test early, so
// the fixed time does not reach the next test. It must be a named object, as a temporary would end
// at once.
struct ClockPin {
    explicit ClockPin(const QDateTime& t) { corekit::Clock::setFixed(t); }
    ~ClockPin() { corekit::Clock::setSource({}); }
};
} // namespace

TEST(CalendarRecords, MacroItemReadingTable)
{
    struct Row {
        const char* name;
        const char* extra; // JSON merged over a valid item
        const char* per;
        const char* unit;
        const char* pub;
        double actual;
        CalendarPublicState state;
        const char* shown;
    };
    // A percent sign is joined to the values and the unit becomes empty, so 3.2 reads as 3.2%; 万人
    // stays in the unit field. Without an actual value the text is "--" and the number -10000.
    // That same number sent as the actual value also means unpublished, though its text is kept.
    const Row rows[] = {
        {"percent unit goes into the value", R"({"previous":"3.2","unit":"%"})", "3.2%", "", "--", -10000,
         CalendarPublicState::Unpublic, "10:30"},
        {"other unit stays apart", R"({"previous":"25.6","unit":"万人"})", "25.6", "万人", "--", -10000,
         CalendarPublicState::Unpublic, "10:30"},
        {"published", R"({"actual":"3.4","previous":"3.2","unit":"%"})", "3.2%", "", "3.4%", 3.4, CalendarPublicState::Public,
         "10:30"},
        {"the unpublished marker", R"({"actual":"-10000"})", "--", "", "-10000", -10000, CalendarPublicState::Unpublic, "10:30"},
        {"midnight hour and minute, seconds ignored", R"({"pub_time":"2025-01-06 00:00:30"})", "--", "", "--", -10000,
         CalendarPublicState::Unpublic, "待确定"},
        {"T between date and time", R"({"pub_time":"2025-01-06T21:15:00"})", "--", "", "--", -10000,
         CalendarPublicState::Unpublic, "21:15"},
    };
    for (const Row& r : rows) {
        const CalendarDateModel c = CalendarDateModel::fromJson(macro(ordered_json::parse(r.extra)));
        EXPECT_EQ(c.strPer.value_or(QString()), QString::fromUtf8(r.per)) << r.name;
        EXPECT_EQ(c.strUnit, QString::fromUtf8(r.unit)) << r.name;
        EXPECT_EQ(c.strPub.value_or(QString()), QString::fromUtf8(r.pub)) << r.name;
        EXPECT_EQ(c.fActual, r.actual) << r.name;
        EXPECT_EQ(c.iPubState, r.state) << r.name;
        EXPECT_EQ(c.strShowTime, QString::fromUtf8(r.shown)) << r.name;
        // The shown name is put together from country, period and indicator: 美国, 12月, CPI年率.
        EXPECT_EQ(c.strIndicatorName.value_or(QString()), QStringLiteral("美国12月CPI年率")) << r.name;
        // The fallback of -1 tells an absent value from a real 0.
        EXPECT_EQ(c.iShowAffect.value_or(-1), 0) << r.name << ": 0 when the service omits it";
        EXPECT_EQ(c.iAffect, -1) << r.name;
    }

    // Types are not converted: a number where text belongs is refused, and so is "3" or "7" where
    // a number belongs. An actual value must be text that reads as a number.
    const char* const refused[] = {
        R"({"actual":"abc"})", R"({"previous":3.2})", R"({"consensus":1})", R"({"country":null})",
        R"({"time_period":5})", R"({"pub_time":null})", R"({"star":"3"})", R"({"data_id":"7"})",
    };
    for (const char* extra : refused) {
        ordered_json j = macro(ordered_json::parse(extra));
        // In this table a null means that the key is missing. The base item has both keys, so
        // these lookups do not insert anything.
        if (j["country"].is_null())
            j.erase("country");
        if (j["pub_time"].is_null())
            j.erase("pub_time");
        EXPECT_THROW((void)CalendarDateModel::fromJson(j), corekit::jsonfield::FormatError) << extra;
    }
    // An unreadable time is not a fault of the record: it reads as now, on the Beijing clock.
    const ClockPin pin(QDateTime(QDate(2025, 1, 6), QTime(9, 5), QTimeZone(8 * 3600)));
    // The pinned time is 09:05 at an offset of 8 hours, and it shows unchanged.
    EXPECT_EQ(CalendarDateModel::fromJson(macro({{"pub_time", "soon"}})).strShowTime, QStringLiteral("09:05"));
}

TEST(CalendarRecords, EventsHolidaysAndAShares)
{
    // The expected seconds below are built from a local QDateTime, so the machine zone has to
    // match the Beijing text of the record.
    const testkit::ScopedTimeZone tz("Asia/Shanghai");
    const CalendarEventModel untimed = CalendarEventModel::fromJson(ordered_json::parse(
        R"({"id":3,"event_time":"2025-01-06 00:00:30","event_content":"讲话","star":3})"));
    // Hour and minute zero mean no time, even with 30 seconds; yet iTimeUnix keeps those seconds.
    // Events say 待定 where macro items say 待确定.
    EXPECT_EQ(untimed.strShowTime, QStringLiteral("待定"));
    EXPECT_FALSE(untimed.hasTime);
    EXPECT_EQ(untimed.iTimeUnix, QDateTime(QDate(2025, 1, 6), QTime(0, 0, 30)).toSecsSinceEpoch());
    const CalendarEventModel unfixed = CalendarEventModel::fromJson(ordered_json::parse(
        R"({"id":4,"event_time":"2025-01-06 09:30:00","time_status":"待定"})"));
    // The status 待定 clears the Unix time, while hasTime still follows the 09:30 in the text.
    EXPECT_EQ(unfixed.iTimeUnix, 0);
    EXPECT_TRUE(unfixed.hasTime);

    const CalendarHolidayModel h = CalendarHolidayModel::fromJson(ordered_json::parse(
        R"({"exchange_name":"纽约证券交易所","rest_note":"休市","country":"美国","name":"元旦","date":"2025-01-01 00:00:00","id":1})"));
    // The exchange and its note are joined directly, country and name with a dot between them.
    EXPECT_EQ(h.strExchangeNote.value_or(QString()), QStringLiteral("纽约证券交易所休市"));
    EXPECT_EQ(h.strCountryName.value_or(QString()), QStringLiteral("美国 · 元旦"));
    EXPECT_THROW((void)CalendarHolidayModel::fromJson(ordered_json::parse(
                     R"({"exchange_name":"x","rest_note":"y","country":"美国","name":"元旦","date":"2025-01-01","id":"1"})")),
                 corekit::jsonfield::FormatError);

    struct AShare {
        const char* name;
        const char* json;
        const char* time;
        const char* region;
    };
    // Region names come from objects or plain texts; the 5, a null name and an object without a
    // name are skipped, and "--" stands for none left. A time status is trimmed and wins over the
    // 14:00 in the date. Midnight or a missing date reads 待定.
    const AShare rows[] = {
        {"date without its space", R"({"date":"2025-01-0609:30:00","region":[{"name":"上海"},"深圳",5]})", "09:30", "上海, 深圳"},
        {"empty region", R"({"date":"2025-01-06 14:00:00","region":[]})", "14:00", "--"},
        {"time status", R"({"date":"2025-01-06 14:00:00","time_status":" 待定 "})", "待定", "--"},
        {"midnight", R"({"date":"2025-01-06 00:00:00","region":[{"name":null},{"x":1}]})", "待定", "--"},
        {"no date", R"({"event":"x"})", "待定", "--"},
    };
    for (const AShare& r : rows) {
        const CalendarAStockModel a = CalendarAStockModel::fromJson(ordered_json::parse(r.json));
        EXPECT_EQ(a.strTime(), QString::fromUtf8(r.time)) << r.name;
        EXPECT_EQ(a.strRegion(), QString::fromUtf8(r.region)) << r.name;
    }
    EXPECT_THROW((void)CalendarAStockModel::fromJson(ordered_json::parse(R"({"hot":"1"})")), corekit::jsonfield::FormatError);
}

TEST(CalendarRecords, MacroDayGroupsByTimeNotByStateInEveryMachineZone)
{
    // The item times are Beijing texts; "now" is 10:00 in Beijing whatever zone the machine is in.
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        // Set before the items are read, so both reading and grouping run in this zone.
        const testkit::ScopedTimeZone tz(zone);
        const ClockPin pin(QDateTime(QDate(2025, 1, 6), QTime(2, 0, 0, 0), QTimeZone::utc()));
        QList<CalendarDateModel> day;
        for (const char* t : {"09:00", "10:00", "10:15", "10:30", "11:00", "00:00"}) {
            CalendarDateModel c = CalendarDateModel::fromJson(macro({{"pub_time", std::string("2025-01-06 ") + t + ":00"}}));
            c.iPubState = CalendarPublicState::Public; // the state does not decide the group
            day.append(c);
        }
        const QList<CalendarGroup> groups = CalendarDateModel::groupCalendarItems(day);
        QStringList shape;
        // Flattens titles, order and members into texts, so that one comparison covers them
        // together.
        for (const CalendarGroup& g : groups) {
            QStringList times;
            for (const CalendarDateModel& c : g.items)
                times << c.tdTime.toString(QStringLiteral("HH:mm"));
            shape << g.title + u'[' + times.join(u',') + u']';
        }
        // Now, 10:00, counts as published. 10:15 is within the half hour, but 10:30, exactly 30
        // minutes away, is not. The later 11:00 gets a group titled by its time, and midnight goes
        // last as undecided.
        EXPECT_EQ(shape, (QStringList{"已公布[09:00,10:00]", "半小时内公布[10:15]", "以下未公布[10:30]", "11:00[11:00]", "待确定[00:00]"}))
            << zone;
    }
    EXPECT_TRUE(CalendarDateModel::groupCalendarItems({}).isEmpty());
}

TEST(CalendarRecords, DaysComeOutInCalendarOrderWithTodayMarked)
{
    // The pinned noon is a local time, so the zone must be fixed for the 7th to be today in
    // Beijing.
    const testkit::ScopedTimeZone tz("Asia/Shanghai");
    const ClockPin pin(QDateTime(QDate(2025, 1, 7), QTime(12, 0)));
    auto event = [](const char* when) {
        return CalendarEventModel::fromJson(ordered_json{{"event_time", when}, {"id", 1}});
    };
    // The first day holds only untimed items; a later timed one must not jump ahead of it.
    QList<CalendarEventModel> events{event("2025-01-07 08:00:00"), event("2025-01-06 00:00:00"),
                                     event("2025-01-07 00:00:00"), event("2025-01-07 00:00:30"), event("2025-01-06 00:00:00")};
    const QList<CalendarEventGroup> groups = CalendarEventModel::groupCalendarEventItems(events);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, QStringLiteral("2025-01-06 星期一"));
    // Both midnight events of the 6th stay, although they share an id.
    EXPECT_EQ(groups[0].items.size(), 2);
    EXPECT_EQ(groups[1].title, QStringLiteral("2025-01-07 星期二（今天）"));
    // The timed events come first in ascending order, and exact midnight follows them.
    QStringList order;
    for (const CalendarEventModel& e : groups[1].items)
        order << e.eventTime.toString(QStringLiteral("HH:mm:ss"));
    // 00:00:30 is shown as untimed yet sorts among the timed ones.
    EXPECT_EQ(order, (QStringList{"00:00:30", "08:00:00", "00:00:00"}));

    // Given out of order, with one undated item between, to test sorting and dropping together.
    QList<CalendarAStockModel> shares{CalendarAStockModel::fromJson(ordered_json::parse(R"({"date":"2025-01-07 09:30:00"})")),
                                      CalendarAStockModel::fromJson(ordered_json::parse(R"({"event":"no date"})")),
                                      CalendarAStockModel::fromJson(ordered_json::parse(R"({"date":"2025-01-06 00:00:00"})"))};
    const QList<CalendarAStockGroup> ag = CalendarAStockModel::groupCalendarAStockItems(shares);
    ASSERT_EQ(ag.size(), 2);
    EXPECT_EQ(ag[0].title, QStringLiteral("2025-01-06 星期一"));
    EXPECT_EQ(ag[0].items.size() + ag[1].items.size(), 2) << "an item without a date is in no group";

    QList<CalendarHolidayModel> holidays;
    // The later holiday is added first, so the groups must be sorted by date to pass.
    for (const char* d : {"2025-01-20 00:00:00", "2025-01-01 00:00:00"})
        holidays.append(CalendarHolidayModel::fromJson(ordered_json{
            {"exchange_name", "e"}, {"rest_note", "n"}, {"country", "美国"}, {"name", "h"}, {"date", d}}));
    const QList<CalendarHolidayGroup> hg = CalendarHolidayModel::groupCalendarEventItems(holidays);
    ASSERT_EQ(hg.size(), 2);
    EXPECT_EQ(hg[0].title, QStringLiteral("2025-01-01 星期三"));
}
