/*
 * Checks how the week's macro items and events become one map of entries per day, and how that map
 * comes back from local storage. The first test fills the week lists by hand, has them processed,
 * then reads the entries, the stored copy and the calls made to the wallpaper handoff. The second
 * writes stored values of several shapes and hydrates an emptied map from each. Both work on the
 * CalendarDaMag singleton and expect the current week to be the one that starts on Monday
 * 2025-01-06.
 */
#include "calendarfixture.h"

using namespace app;
using namespace caltest;

class CalendarWeekMap : public CalendarTest {
protected:
    // The previous value replaces whatever macroItem put there; a null actual stands for a figure
    // that has not been published yet.
    static CalendarDateModel macro(qint64 id, int star, const char* time, const char* previous = "3.0", const char* actual = nullptr)
    {
        ordered_json j = macroItem(id, "美国", star, time, actual);
        j["previous"] = previous;
        return CalendarDateModel::fromJson(j);
    }
    static CalendarEventModel event(qint64 id, int star, const char* time, const char* content)
    {
        return CalendarEventModel::fromJson(ordered_json{{"id", id}, {"star", star}, {"event_time", time}, {"event_content", content}});
    }
    static QStringList times(const QString& day)
    {
        QStringList out;
        for (const PaperCalendarModel& e : CalendarDaMag::instance().paperEntries(day))
            out << e.timeText;
        return out;
    }
};

TEST_F(CalendarWeekMap, EntriesOfThreeStarsAndMoreSortedWithTheUndeterminedLast)
{
    CalendarDaMag& da = CalendarDaMag::instance();
    CalendarEvMag& ev = CalendarEvMag::instance();
    // One slot for each day with Monday at index 0. Days left empty still get a key in the map,
    // which is why seven days are counted below although only two have content.
    da.weekDataLists = QList<QList<CalendarDateModel>>(7);
    ev.weekEventLists = QList<QList<CalendarEventModel>>(7);
    // Monday: a two-star macro item and a three-star event.
    da.weekDataLists[0] = {macro(1, 2, "2025-01-06 09:00:00")};
    ev.weekEventLists[0] = {event(9, 3, "2025-01-06 10:00:00", "讲话。。")};
    // Tuesday: 21:30, undetermined, 08:00; a missing previous value, a published one.
    da.weekDataLists[1] = {macro(2, 3, "2025-01-07 21:30:00", "--"), macro(3, 4, "2025-01-07 00:00:00"),
                           macro(4, 5, "2025-01-07 08:00:00", "3.0", "3.3")};

    CalendarDaMag::instance().processWeekResultsToPaperMap();
    EXPECT_EQ(da.paperDayCount(), 7);
    const QList<PaperCalendarModel> monday = da.paperEntries(QStringLiteral("2025-01-06"));
    ASSERT_EQ(monday.size(), 1);
    // Only event 9 is left, as the macro item has two stars. Its doubled "。。" is cut to one, both
    // value texts fall back to "---", and d is false because it is an event and not a data item.
    EXPECT_EQ(corekit::dumpJson(monday[0].toJson()).toStdString(),
              R"({"i":9,"t":"10:00","x":"讲话。","p":"前值: ---","u":"公布值: ---","e":"2025-01-06T10:00:00.000","d":false})");
    // Item 3 is stamped 00:00:00, which is read as no fixed time. Sorted by clock it would come
    // first; it is shown as "待确定" and placed last.
    EXPECT_EQ(times(QStringLiteral("2025-01-07")), (QStringList{"08:00", "21:30", "待确定"}));
    const QList<PaperCalendarModel> tuesday = da.paperEntries(QStringLiteral("2025-01-07"));
    EXPECT_EQ(tuesday[0].publishedText, QStringLiteral("3.3"));
    // Index 1 is the 21:30 item: its previous value "--" and its null actual both turn into "未公布".
    EXPECT_EQ(tuesday[1].previousText, QStringLiteral("未公布"));
    EXPECT_EQ(tuesday[1].publishedText, QStringLiteral("未公布"));
    EXPECT_TRUE(tuesday[1].isData);

    // Stored with this week's Monday, then handed to the wallpaper in order.
    const ordered_json stored = corekit::LocalStorageUtil::getData(QStringLiteral("calendarPaperMapCache"));
    EXPECT_EQ(stored.value("anchor", ""), "2025-01-06");
    EXPECT_EQ(stored["data"].size(), 7u);
    EXPECT_EQ(testsupport::RecordingWallpaperHandoff::recorded(),
              (QStringList{"backgroundFileForComposition", "setWallpaper(none, false)", "startListenWallpaperChanges"}));
}

TEST_F(CalendarWeekMap, ARestartInTheSameWeekRestoresTheStoredMapAndNothingElse)
{
    // Builds a stored value with the given anchor and one entry for each day from 2025-01-06 on,
    // so 7 days end at 2025-01-12. The entries leave out "p" and "u" on purpose of the default
    // checked at the end.
    auto stored = [](const char* anchor, int days) {
        ordered_json data = ordered_json::object();
        for (int i = 0; i < days; ++i)
            data[QDate(2025, 1, 6).addDays(i).toString(QStringLiteral("yyyy-MM-dd")).toStdString()] =
                ordered_json::array({{{"i", i}, {"t", "09:00"}, {"x", "CPI"}, {"e", "2025-01-06T09:00:00.000"}, {"d", true}}});
        return ordered_json{{"anchor", anchor}, {"data", data}};
    };
    struct Row {
        const char* name;
        ordered_json value;
        int days;
    };
    // A stored map is taken whole or not at all: the anchor must be this week's Monday and all
    // seven days must be there. Values of the wrong type have to give an empty map too.
    const Row rows[] = {
        {"this week", stored("2025-01-06", 7), 7},
        {"last week's anchor", stored("2024-12-30", 7), 0},
        {"six days", stored("2025-01-06", 6), 0},
        {"an anchor that is not a text", ordered_json{{"anchor", 5}, {"data", ordered_json::object()}}, 0},
        {"not an object", ordered_json::array(), 0},
    };
    for (const Row& r : rows) {
        // Empties the map in memory, so that days restored for one row cannot be counted for the
        // next.
        CalendarDaMag::instance().clearForTests();
        corekit::LocalStorageUtil::setData(QStringLiteral("calendarPaperMapCache"), r.value);
        CalendarDaMag::instance()._hydratePaperMapFromDisk();
        EXPECT_EQ(CalendarDaMag::instance().paperDayCount(), r.days) << r.name;
    }
    CalendarDaMag::instance().clearForTests();
    // The last row left an array in storage, so a good value is written again before the entries
    // themselves are read.
    corekit::LocalStorageUtil::setData(QStringLiteral("calendarPaperMapCache"), stored("2025-01-06", 7));
    CalendarDaMag::instance()._hydratePaperMapFromDisk();
    const QList<PaperCalendarModel> sunday = CalendarDaMag::instance().paperEntries(QStringLiteral("2025-01-12"));
    ASSERT_EQ(sunday.size(), 1);
    EXPECT_EQ(sunday[0].previousText, QStringLiteral("前值: ---"));
    EXPECT_TRUE(sunday[0].isData);
}
