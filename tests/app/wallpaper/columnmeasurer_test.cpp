/*
 * Checks how calendar entries are typed, grouped, measured and shared out over the wallpaper's
 * columns. Small builders make fonts, a layout and entries with round sizes, and the fixture fixes
 * the text metrics, so the expected heights and widths can be worked out by hand. Entries travel
 * as pointers from grouping through measuring to splitting, and results are compared by address,
 * so the vectors that own them must stay in place during a test. Tests that go through the layout
 * object initialize its parameters before they measure anything.
 */
#include "wallpapertestkit.h"

#include "app/wallpaper/columnmeasurer.h"

namespace {

using app::ColumnMeasurer;
using app::PaperCalendarModel;
using app::PaperEntryList;
using app::TimeType;

// Size 10 everywhere: on the fixed metrics a line is 12 high and 10 characters fill 100.
app::PaperFontData fixedFonts()
{
    app::PaperFontData f;
    // All five styles get the same values, so it does not matter to the sums which style a
    // measurement picks, unless the code scales it.
    for (app::PaperTextStyle* s : {&f.timeStyle, &f.bodyStyle, &f.dateStyle, &f.titleStyle, &f.brandStyle}) {
        s->fontSize = 10;
        s->height = 1.2;
    }
    return f;
}

// Only the bottom edge varies, as it limits how far down a column may reach. The column is 100
// wide, which is ten characters of the fixed fonts.
app::PaperLayoutData fixedLayout(double contentBottom)
{
    app::PaperLayoutData d;
    d.panelRect = QRectF(QPointF(0, 0), QPointF(600, contentBottom + 10));
    d.contentRect = QRectF(QPointF(0, 0), QPointF(580, contentBottom));
    d.columnWidth = 100;
    d.groupBoxWidth = 100;
    return d;
}

// Sets just the time and the text, so two entries built from the same arguments compare equal by
// value. The weekend test relies on that.
PaperCalendarModel entry(const char* time, const QString& text)
{
    PaperCalendarModel m;
    m.timeText = QString::fromUtf8(time);
    m.text = text;
    return m;
}

// The list borrows the addresses of v's elements: v must outlive it and must not grow meanwhile.
PaperEntryList pointers(const std::vector<PaperCalendarModel>& v)
{
    PaperEntryList out;
    for (const PaperCalendarModel& m : v)
        out.append(&m);
    return out;
}

class ColumnMeasurerTest : public wallpapertest::WallpaperTest {
protected:
    // Being a fixture member, it is in force before each test body starts and is released after
    // the body ends.
    wallpapertest::ScopedFixedMetrics metrics;
};

TEST_F(ColumnMeasurerTest, TimeTypes)
{
    struct Row {
        const char* text;
        TimeType type;
    };
    // The whole text has to match. Seconds, a three-digit hour or a trailing space after "待定" each
    // make it unknown, while a one-digit hour still counts as a time.
    for (const Row& r : {Row{"9:30", TimeType::numericTime}, Row{"09:30", TimeType::numericTime},
                         Row{"21:00", TimeType::numericTime}, Row{"12-05", TimeType::dateFormat},
                         Row{"待定", TimeType::textDescription}, Row{"待确定", TimeType::textDescription},
                         Row{"全天", TimeType::unknown}, Row{"9:30:00", TimeType::unknown}, Row{"", TimeType::unknown},
                         Row{"123:45", TimeType::unknown}, Row{"待定 ", TimeType::unknown}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ColumnMeasurer::getTimeType(QString::fromUtf8(r.text)), r.type);
    }
    const app::PaperTextStyle time = fixedFonts().timeStyle;
    EXPECT_EQ(ColumnMeasurer::timeTextStyle(QStringLiteral("21:00"), time).fontSize, 10);
    // A worded time is set at 0.8 of the style's size, here 10 to 8, and a clock time keeps the
    // full size.
    EXPECT_EQ(ColumnMeasurer::timeTextStyle(QStringLiteral("待定"), time).fontSize, 8);
}

TEST_F(ColumnMeasurerTest, GroupsFollowFirstAppearance)
{
    // The second "20:30" comes after "21:00" and still has to join the first group, so grouping
    // only neighbours would give three groups.
    const std::vector<PaperCalendarModel> v = {entry("20:30", "a"), entry("21:00", "b"), entry("20:30", "c")};
    const QList<app::TimeGroup> groups = ColumnMeasurer::groupByTime(pointers(v));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].timeText, QStringLiteral("20:30"));
    EXPECT_EQ(groups[0].entries, (PaperEntryList{&v[0], &v[2]}));
    EXPECT_EQ(groups[1].timeText, QStringLiteral("21:00"));
    EXPECT_EQ(groups[1].entries, (PaperEntryList{&v[1]}));
}

TEST_F(ColumnMeasurerTest, WeekendEntriesAreToldApartByIdentity)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    days[0] = {entry("10:00", QStringLiteral("同一条"))};
    days[5] = {entry("10:00", QStringLiteral("同一条"))};
    const app::PaperCalendarData cal = app::PaperCalendarData::fromDays(days);
    // The premise of this test: Monday's and Saturday's entries are equal by value. Filtering by
    // value would then drop Monday's entry too and leave the column empty.
    ASSERT_EQ(*cal.weekdayEntries[0][0], *cal.saturdayEntries.items[0]);
    PaperEntryList column = cal.weekdayEntries[0];
    column += cal.saturdayEntries.items;
    EXPECT_EQ(ColumnMeasurer::weekdayOnly(column, cal.saturdayEntries, cal.sundayEntries), cal.weekdayEntries[0]);
    EXPECT_EQ(cal.weekendList, cal.saturdayEntries.items);
}

TEST_F(ColumnMeasurerTest, StackHeightCountsGapsBetweenGroupsAndEntries)
{
    const std::vector<PaperCalendarModel> v = {entry("20:30", "a"), entry("20:30", "b"), entry("待定", "c")};
    // Time 12 + a 12 + gap 2 + b 12, group gap 4, time (8 × 1.2) + c 12.
    EXPECT_DOUBLE_EQ(ColumnMeasurer::measureWeekdayGroupsHeight(pointers(v), 100, fixedFonts(), 0.2, 0.4, {}, {}),
                     12 + 12 + 2 + 12 + 4 + 9.6 + 12);
    // This one takes a single font size and does not shrink the worded time, so its third group
    // starts with 12 instead of 9.6 and the total is 66, not 63.6. The gaps are factors of the
    // size: 0.2 gives 2 and 0.4 gives 4.
    EXPECT_DOUBLE_EQ(ColumnMeasurer::measureColumnContentHeight(pointers(v), 100, 10, 0.2, 0.4),
                     12 + 12 + 2 + 12 + 4 + 12 + 12);
    // No entries means no height at all, not even a gap.
    EXPECT_EQ(ColumnMeasurer::measureColumnContentHeight({}, 100, 10, 0.2, 0.4), 0);
}

TEST_F(ColumnMeasurerTest, SplitKeepsGroupsThatFitAndMovesTheRest)
{
    app::WallPaperSettingMag settings(1920, 1080);
    app::WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams(); // item 0.2, group 0.4
    const app::PaperFontData fonts = fixedFonts();
    const QString tall(100, QLatin1Char('x')); // ten lines: 120

    struct Row {
        const char* name;
        std::vector<PaperCalendarModel> entries;
        std::vector<int> visible;
        std::vector<int> overflow;
    };
    // The content bottom is 100. Two short groups take 24 + 4 + 24 = 52 and fit. The tall group
    // takes 12 + 120 = 132 and moves, yet a later group that fits still stays. A group is never
    // divided: in the last row "b" leaves with its tall neighbour although it is short.
    const std::vector<Row> rows = {
        {"all fit", {entry("08:00", "a"), entry("09:00", "b")}, {0, 1}, {}},
        {"second of three too tall", {entry("08:00", "a"), entry("09:00", tall), entry("10:00", "c")}, {0, 2}, {1}},
        {"a group taller than the room", {entry("08:00", tall), entry("08:00", "b"), entry("09:00", "c")}, {2}, {0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const app::SplitResult s =
            mag._splitVisibleOverflowForColumn(pointers(r.entries), fixedLayout(100), fonts, 0, {}, {});
        // The row's indices become pointers into the same entries that were split, so both the
        // identity and the order of the entries are checked.
        PaperEntryList visible, overflow;
        for (int i : r.visible)
            visible.append(&r.entries[i]);
        for (int i : r.overflow)
            overflow.append(&r.entries[i]);
        EXPECT_EQ(s.visible, visible);
        EXPECT_EQ(s.overflow, overflow);
    }
}

TEST_F(ColumnMeasurerTest, LeastContentColumnsRankLowerIndexFirstOnTies)
{
    app::WallPaperSettingMag settings(1920, 1080);
    app::WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams();
    // Five empty columns all tie, so the lowest two indices win.
    EXPECT_EQ(mag.findTwoMinContentColumns({}, 100), (QList<int>{0, 1}));

    const std::vector<PaperCalendarModel> v = {entry("08:00", "a"), entry("09:00", "b"), entry("10:00", "c")};
    std::array<PaperEntryList, 5> columns;
    columns[0] = pointers(v);
    columns[1] = {&v[0]};
    columns[3] = {&v[0], &v[1]};
    columns[4] = {&v[1]};
    // Column 2 was left empty and comes first. Columns 1 and 4 hold one entry of equal height, and
    // the lower index takes the second place. The result is ordered by content, not by index.
    EXPECT_EQ(mag.findTwoMinContentColumns(columns, 100), (QList<int>{2, 1}));
}

TEST_F(ColumnMeasurerTest, BoxWidthStaysWithinHalfAndWhole)
{
    app::WallPaperSettingMag settings(1920, 1080);
    app::WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams();
    const QList<QDateTime> week = wallpapertest::fixtureWeek();
    const app::PaperFontData fonts = fixedFonts();
    struct Row {
        const char* name;
        QString text;
        double maxWidth;
        double width;
    };
    // The heading "星期六 / 03.08" is 11 characters of size 9: 99. Texts wrap at X − 24.
    const Row rows[] = {
        {"short texts: half", QStringLiteral("a"), 400, 200},
        {"heading decides", QStringLiteral("a"), 200, 123},
        {"an entry decides", QString(15, QLatin1Char('x')), 200, 174},
        {"long texts: whole", QString(60, QLatin1Char('x')), 204, 204},
    };
    // The width is the widest line plus 24, kept between half of maxWidth and maxWidth. With 200
    // the heading gives 99 + 24 = 123 and fifteen characters give 150 + 24 = 174. With 400 the
    // heading's 123 is raised to 200. Sixty characters wrap at 180, eighteen to a line, and fill
    // the whole 204.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<PaperCalendarModel> v = {entry("10:00", r.text)};
        EXPECT_DOUBLE_EQ(mag._calculateWeekendBoxWidth(pointers(v), r.maxWidth, week, fonts, QStringLiteral("星期六"), 5),
                         r.width);
    }
}

TEST_F(ColumnMeasurerTest, TodayIsTheBeijingDateInEveryZone)
{
    // Beijing Wednesday 09:00 is Tuesday evening in New York and Wednesday noon in Sydney.
    const QList<QDateTime> week = wallpapertest::fixtureWeek();
    for (const char* zone : {"America/New_York", "Asia/Shanghai", "Australia/Sydney"}) {
        SCOPED_TRACE(zone);
        // The zone has to be set before toLocalTime below, so that the fixed time carries that
        // zone's local date. In New York that date is the 4th, and an answer taken from it would
        // pick index 1.
        testkit::ScopedTimeZone tz(zone);
        corekit::Clock::setFixed(QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600).toLocalTime());
        EXPECT_TRUE(ColumnMeasurer::isToday(2, week));
        EXPECT_FALSE(ColumnMeasurer::isToday(1, week));
    }
    // The fixed clock is shared static state that outlasts the loop, so it is put back on the
    // fixture's Wednesday.
    corekit::Clock::setFixed(wallpapertest::fixtureWednesday());
}

TEST_F(ColumnMeasurerTest, TodaysEmptyColumnMeasuresCardInsetsAroundItsHeading)
{
    const QList<QDateTime> week = wallpapertest::fixtureWeek(); // today is Wednesday, index 2
    const app::PaperCalendarData cal = app::PaperCalendarData::fromDays({});
    const app::PaperFontData fonts = fixedFonts();
    const app::PaperLayoutData layout = fixedLayout(1000);
    // "星期三 / 03.05" at 100 − 36: six characters a line, two lines of 12.
    EXPECT_EQ(ColumnMeasurer::weekdayHeading(2, week), QStringLiteral("星期三 / 03.05"));
    const app::ColumnMetrics today = ColumnMeasurer::measureFullColumnMetrics(2, cal, layout, fonts, week, 50, 0.2, 0.4);
    EXPECT_DOUBLE_EQ(today.contentBottom, 50 + 18 + 24 + 8 + 18);
    EXPECT_FALSE(today.hasWeekendGroups);
    const app::ColumnMetrics other = ColumnMeasurer::measureFullColumnMetrics(1, cal, layout, fonts, week, 50, 0.2, 0.4);
    // Any other day has no card, so the insets drop out. The 11 characters still need two lines at
    // the full width of 100, which gives 82.
    EXPECT_DOUBLE_EQ(other.contentBottom, 50 + 24 + 8);
    // Never below the content.
    EXPECT_DOUBLE_EQ(ColumnMeasurer::measureFullColumnMetrics(2, cal, fixedLayout(60), fonts, week, 50, 0.2, 0.4)
                         .contentBottom,
                     60);
}

} // namespace
