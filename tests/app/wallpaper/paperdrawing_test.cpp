/*
 * Draws whole weeks without a screen and checks where the texts and boxes land. Each test builds
 * seven lists of entries, Monday first, and passes them to the fixture, which runs layout, font
 * sizing and painting in that order and keeps a record of what was painted. The checks then look
 * up texts by content and shapes by name in that record, with fixed font metrics so that positions
 * can be computed by hand. Much of it concerns overflow: weekend boxes placed under emptier
 * columns, a long column continued in a box elsewhere, and entries dropped when nothing fits.
 */
#include "wallpapertestkit.h"

#include "app/wallpaper/columnmeasurer.h"

namespace {

using app::PaperCalendarModel;
using app::PaperDrawRecord;

PaperCalendarModel drawingEntry(const QString& time, const QString& text)
{
    PaperCalendarModel m;
    m.timeText = time;
    m.text = text;
    return m;
}

// n groups at 00:00, 00:01, ... each with one short entry named prefix + index.
std::vector<PaperCalendarModel> drawingGroups(int n, const QString& prefix)
{
    std::vector<PaperCalendarModel> v;
    // The index becomes the time in minutes, so i = 61 gives "01:01". Distinct times keep each
    // entry in a group of its own.
    for (int i = 0; i < n; ++i)
        v.push_back(drawingEntry(QStringLiteral("%1:%2").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                                 prefix + QString::number(i)));
    return v;
}

// Draws a week on the fixed metrics at 1920 × 1080 (small1920: S = 15, gaps 10, ratios 0.2 / 0.4).
class PaperDrawingTest : public wallpapertest::WallpaperTest {
protected:
    // Each step needs the one before: the spacing parameters feed the layout, the layout feeds the
    // font sizes, and all of them feed the painting. The record is replaced first, so a test that
    // draws several times sees just the last drawing.
    void draw(std::vector<std::vector<PaperCalendarModel>> days)
    {
        calendar = app::PaperCalendarData::fromDays(std::move(days));
        mag.initializeLayoutParams();
        layout = mag.calculateLayout(1920, 1080);
        fonts = mag.calculateFontSize(week, layout);
        record = PaperDrawRecord();
        app::PaperCanvasData canvas(1920, 1080);
        canvas.record = &record;
        mag.drawContent(canvas, layout, calendar, fonts, week);
    }
    // Columns repeat at their width plus the gap. With the content starting at 374, a width of
    // 295.2 and a gap of 10, column 2 starts at 374 + 2 × 305.2 = 984.4.
    [[nodiscard]] double columnLeft(int i) const
    {
        return layout.contentRect.left() + i * (layout.columnWidth + mag.layoutParams.columnSpacing);
    }
    // Throws when the text was not painted, which fails the test at once with the missing text
    // named. The reference points into the record, so it must not be used after the next draw.
    [[nodiscard]] const PaperDrawRecord::Text& text(const QString& t) const
    {
        const PaperDrawRecord::Text* found = record.findText(t);
        if (!found)
            throw std::runtime_error("not drawn: " + t.toStdString());
        return *found;
    }

    // Members are built in this order, so the fixed metrics are in force before the settings and
    // the layout manager exist, and the settings exist before the manager that is built from them.
    wallpapertest::ScopedFixedMetrics metrics;
    app::WallPaperSettingMag settings{1920, 1080};
    app::WallpaperLayoutMag mag{settings};
    QList<QDateTime> week = wallpapertest::fixtureWeek();
    app::PaperCalendarData calendar;
    app::PaperLayoutData layout;
    app::PaperFontData fonts;
    PaperDrawRecord record;
};

TEST_F(PaperDrawingTest, EmptyWeekDrawsPanelTitleHeadingsAndBrand)
{
    // This passes an empty list, not seven empty days, so the data builder must also accept fewer
    // than seven lists.
    draw({});
    EXPECT_EQ(record.shapesOf(QStringLiteral("panel")).size(), 1u);
    EXPECT_TRUE(record.findText(fonts.titleText));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(record.findText(app::ColumnMeasurer::weekdayHeading(i, week))) << i;
    EXPECT_TRUE(record.findText(QStringLiteral("www.quvio.com")));
    EXPECT_EQ(record.shapesOf(QStringLiteral("logo")).size(), 1u);
    EXPECT_TRUE(record.shapesOf(QStringLiteral("box")).empty());
    EXPECT_TRUE(record.textsStartingWith(QStringLiteral("每日格言: ")).empty());
}

TEST_F(PaperDrawingTest, SaturdayEntriesGoInABoxRightUnderTheEmptiestHeading)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    days[5] = {drawingEntry("10:00", "周六甲"), drawingEntry("10:00", "周六乙")};
    draw(days);
    // All five weekday columns are equally empty here, and the tie goes to the first of them,
    // Monday.
    const auto& monday = text(QStringLiteral("星期一 / 03.03"));
    const auto boxes = record.shapesOf(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0]->rect.left(), columnLeft(0));
    EXPECT_NEAR(boxes[0]->rect.top(), monday.pos.y() + monday.size.height() + 8, 0.5);
    EXPECT_EQ(boxes[0]->radius, 8);
    // The share is taken of full opacity: 255 × 0.08 = 20.4, kept as 20. Taken of text that
    // already has alpha 204 it would be about 16.
    EXPECT_EQ(boxes[0]->colour.alpha(), 20); // body colour at 0.08
    const auto& heading = text(QStringLiteral("星期六 / 03.08"));
    EXPECT_DOUBLE_EQ(heading.pos.x(), boxes[0]->rect.left() + 12);
    EXPECT_DOUBLE_EQ(heading.pos.y(), boxes[0]->rect.top() + 12);
    EXPECT_EQ(heading.fontSize, 14);
    EXPECT_EQ(heading.weight, 700);
    EXPECT_TRUE(record.findText(QStringLiteral("周六甲")));
    EXPECT_TRUE(record.findText(QStringLiteral("周六乙")));
}

TEST_F(PaperDrawingTest, SaturdayAndSundayBoxesShareTheWiderWidth)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    // Four weekdays get an entry, which leaves Tuesday as the one empty column for the weekend.
    days[0] = {drawingEntry("09:00", "周一")};
    days[2] = {drawingEntry("09:00", "周三")};
    days[3] = {drawingEntry("09:00", "周四")};
    days[4] = {drawingEntry("09:00", "周五")};
    days[5] = {drawingEntry("10:00", "短")};
    days[6] = {drawingEntry("11:00", QStringLiteral("周日的一条相当长的财经事件说明文字"))};
    draw(days);
    const auto boxes = record.shapesOf(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_DOUBLE_EQ(boxes[0]->rect.width(), boxes[1]->rect.width());
    EXPECT_GT(boxes[0]->rect.width(), layout.groupBoxWidth / 2);
    // Both under Tuesday, the empty column, below its one group and the gap.
    EXPECT_DOUBLE_EQ(boxes[0]->rect.left(), columnLeft(1));
    const auto& saturdayLast = text(QStringLiteral("短"));
    // The 24 is measured from the last text line of Saturday, so it covers the bottom padding of
    // that box as well as the gap between the two boxes.
    EXPECT_DOUBLE_EQ(boxes[1]->rect.top(), saturdayLast.pos.y() + saturdayLast.size.height() + 24);
}

// A full week, as the service's calendar has one: the weekend never falls off the panel.
// Sunday goes below Saturday where both fit, else under the next emptiest column.
TEST_F(PaperDrawingTest, AFullWeeksSundayIsShownBesideItsSaturday)
{
    // Three entries in a row share a time: indexes 0 to 2 are at 08:30 and 3 to 5 at 09:30, so
    // nine entries make three groups.
    auto day = [](int n, const QString& prefix) {
        std::vector<PaperCalendarModel> v;
        for (int i = 0; i < n; ++i)
            v.push_back(drawingEntry(QStringLiteral("%1:30").arg(8 + i / 3, 2, 10, QLatin1Char('0')), prefix + QString::number(i)));
        return v;
    };
    for (const int weekday : {4, 12}) {
        SCOPED_TRACE(weekday);
        std::vector<std::vector<PaperCalendarModel>> days(7);
        // Tuesday to Friday get one entry more than Monday, for example 5 against 4, which makes
        // Monday the emptiest column.
        for (int d = 0; d < 5; ++d)
            days[d] = day(weekday + (d == 0 ? 0 : 1), QStringLiteral("日%1_").arg(d));
        days[5] = day(9, QStringLiteral("周六"));
        days[6] = day(9, QStringLiteral("周日"));
        draw(days);
        const auto* saturday = record.findText(QStringLiteral("星期六 / 03.08"));
        const auto* sunday = record.findText(QStringLiteral("星期日 / 03.09"));
        ASSERT_TRUE(saturday);
        ASSERT_TRUE(sunday);
        // All 18 weekend entries are looked up one by one, so neither a dropped entry nor one
        // painted below the content can pass.
        for (const char* prefix : {"周六", "周日"})
            for (int i = 0; i < 9; ++i) {
                const auto* t = record.findText(QString::fromUtf8(prefix) + QString::number(i));
                ASSERT_TRUE(t) << prefix << i;
                EXPECT_LE(t->pos.y() + t->size.height(), layout.contentRect.bottom()) << prefix << i << " is below the panel";
            }
        const bool stacked = std::abs(sunday->pos.x() - saturday->pos.x()) < 0.5;
        if (stacked) {
            EXPECT_GT(sunday->pos.y(), saturday->pos.y()) << "Saturday first, then Sunday";
        }
        // With 12 or 13 entries per weekday either placement is accepted; just the short week has
        // to keep both boxes in one column.
        if (weekday == 4) {
            EXPECT_TRUE(stacked) << "a short week keeps both boxes in one column";
        }
    }
}

// Every weekday long, so no column has room for a whole weekend box: a box holds the whole
// lines that fit and ends below them, never a line cut at the panel's bottom.
TEST_F(PaperDrawingTest, AWeekendBoxUnderALongColumnHoldsWholeLinesOnly)
{
    for (const int weekday : {14, 17}) {
        SCOPED_TRACE(weekday);
        std::vector<std::vector<PaperCalendarModel>> days(7);
        for (int d = 0; d < 5; ++d)
            days[d] = drawingGroups(weekday, QStringLiteral("日%1_").arg(d));
        days[5] = drawingGroups(9, QStringLiteral("周六"));
        days[6] = drawingGroups(9, QStringLiteral("周日"));
        draw(days);
        const double bottom = layout.contentRect.bottom();
        const auto boxes = record.shapesOf(QStringLiteral("box"));
        // The 0.01 here and below allows for rounding in sums of fractional heights; it is far
        // less than a line of text.
        for (const auto* box : boxes)
            EXPECT_LE(box->rect.bottom(), bottom + 0.01);
        for (const PaperDrawRecord::Text& t : record.texts) {
            const QRectF r(t.pos, t.size);
            EXPECT_LE(r.bottom(), bottom + 0.01) << t.text.toStdString() << " runs off the panel";
            // Weekend entries start with 周, while weekday entries start with 日 and day headings
            // with 星, so this picks out the entries that must lie in a box.
            if (!t.text.startsWith(QStringLiteral("周")))
                continue;
            bool inside = false;
            // Either weekend box may hold the text, but the whole text rectangle must be inside a
            // single box.
            for (const auto* box : boxes)
                inside = inside || box->rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(r);
            EXPECT_TRUE(inside) << t.text.toStdString() << " is not inside its box";
        }
        // Both days still show, each from its first entry.
        EXPECT_TRUE(record.findText(QStringLiteral("周六0")));
        EXPECT_TRUE(record.findText(QStringLiteral("周日0")));
    }
}

TEST_F(PaperDrawingTest, TodayIsSetOffByCardAndFullOpacity)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    for (int d = 0; d < 5; ++d)
        days[d] = {drawingEntry("09:00", QStringLiteral("第%1天").arg(d))};
    days[5] = {drawingEntry("10:00", "周六")};
    struct Row {
        const char* name;
        QDate today;
        // Stored under the key fontTransparency, yet a larger value makes the text more opaque:
        // 0.8 gives alpha 204 and 0.15 gives 38.
        double opacity;
        int cardColumn; // -1: none
        // Read only in rows with a card, so the rows without one carry -1.
        int todayAlpha;
        int otherAlpha;
        int saturdayAlpha;
    };
    // The alphas match 255 × opacity for today and 255 × (opacity − 0.2), not below 0, for other
    // days: 204 and 153 at 0.8, 38 and 0 at 0.15. Saturday has no card, but its box text gets
    // today's alpha when the date falls on it.
    const Row rows[] = {
        {"Wednesday", QDate(2025, 3, 5), 0.8, 2, 204, 153, 153},
        {"Saturday", QDate(2025, 3, 8), 0.8, -1, -1, 153, 204},
        {"outside the week", QDate(2025, 3, 12), 0.8, -1, -1, 153, 153},
        {"faint", QDate(2025, 3, 5), 0.15, 2, 38, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The date and the opacity are set before drawing, because the painted alphas depend on
        // both.
        corekit::Clock::setFixed(QDateTime(r.today, QTime(9, 0)));
        corekit::LocalStorageUtil::setData(QStringLiteral("fontTransparency"), r.opacity);
        draw(days);
        const auto cards = record.shapesOf(QStringLiteral("card"));
        if (r.cardColumn < 0) {
            EXPECT_TRUE(cards.empty());
        } else {
            ASSERT_EQ(cards.size(), 1u);
            EXPECT_DOUBLE_EQ(cards[0]->rect.left(), columnLeft(r.cardColumn));
            EXPECT_DOUBLE_EQ(cards[0]->rect.width(), layout.columnWidth);
            const auto& heading = text(app::ColumnMeasurer::weekdayHeading(r.cardColumn, week));
            EXPECT_EQ(heading.colour.alpha(), r.todayAlpha);
            // The heading is inset 18 from the card's edge and its x is rounded to a whole unit:
            // 984.4 + 18 = 1002.4 is painted at 1002. The card itself keeps its fractional left
            // edge.
            EXPECT_DOUBLE_EQ(heading.pos.x(), std::round(columnLeft(r.cardColumn) + 18));
            EXPECT_EQ(text(QStringLiteral("第%1天").arg(r.cardColumn)).colour.alpha(), r.todayAlpha);
        }
        for (int d = 0; d < 5; ++d) {
            if (d == r.cardColumn)
                continue;
            EXPECT_EQ(text(app::ColumnMeasurer::weekdayHeading(d, week)).colour.alpha(), r.otherAlpha) << d;
            EXPECT_EQ(text(QStringLiteral("第%1天").arg(d)).colour.alpha(), r.otherAlpha) << d;
        }
        EXPECT_EQ(text(QStringLiteral("星期六 / 03.08")).colour.alpha(), r.saturdayAlpha);
        EXPECT_EQ(text(QStringLiteral("周六")).colour.alpha(), r.saturdayAlpha);
    }
}

TEST_F(PaperDrawingTest, OnlyTheFullerColumnSplitsIntoAContinuationBox)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    days[0] = drawingGroups(25, QStringLiteral("一"));
    days[1] = drawingGroups(25, QStringLiteral("二"));
    days[2] = drawingGroups(3, QStringLiteral("三"));
    days[3] = drawingGroups(2, QStringLiteral("四"));
    draw(days);
    // Equal heights: Monday, the earlier, splits; Tuesday is only cut.
    EXPECT_TRUE(record.textsStartingWith(QStringLiteral("星期二（续）")).empty());
    const auto continued = record.textsStartingWith(QStringLiteral("星期一（续） / 03.03"));
    ASSERT_EQ(continued.size(), 1u);
    // Friday (empty) takes the weekend; Thursday ends highest of the rest.
    const auto boxes = record.shapesOf(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0]->rect.left(), columnLeft(3));
    const auto& thursdayLast = text(QStringLiteral("四1"));
    // The box starts one group gap below Thursday's last entry, 15 × 0.4 = 6.
    EXPECT_NEAR(boxes[0]->rect.top(), thursdayLast.pos.y() + thursdayLast.size.height() + 15 * 0.4, 0.5);
    EXPECT_LE(boxes[0]->rect.bottom(), layout.contentRect.bottom());
    // The moved groups are in the box and not in Monday's column.
    const auto& lastMonday = text(QStringLiteral("一24"));
    EXPECT_GT(lastMonday.pos.x(), columnLeft(3));
    int inColumn = 0, inBox = 0;
    // Texts left of Tuesday's column are still in Monday's; those further right can only be in the
    // continuation box. Headings start with 星, so just Monday's entries are counted.
    for (const PaperDrawRecord::Text& t : record.texts) {
        if (!t.text.startsWith(QStringLiteral("一")))
            continue;
        (t.pos.x() < columnLeft(1) ? inColumn : inBox)++;
        EXPECT_LE(t.pos.y() + t.size.height(), layout.contentRect.bottom()) << t.text.toStdString();
    }
    // The two parts must add up to the 25 entries put in, so the split loses none.
    EXPECT_EQ(inColumn + inBox, 25);
    EXPECT_GT(inBox, 0);
    // Tuesday shows what fits and drops the rest.
    int tuesday = 0;
    for (const PaperDrawRecord::Text& t : record.texts)
        if (t.text.startsWith(QStringLiteral("二")))
            ++tuesday;
    // Both columns have groups of the same height and start at the same place, so Tuesday is cut
    // after as many entries as Monday keeps.
    EXPECT_EQ(tuesday, inColumn);
}

TEST_F(PaperDrawingTest, EveryEntryOfTheSplitColumnShowsOnceWhereverTheSeamFalls)
{
    // Groups of one, two and three entries around the bottom, in today's column and another.
    for (int day : {0, 2}) {
        // Each extra single-entry group pushes the groups that follow one step further down, so
        // over six rounds the bottom of the column falls at different places within them.
        for (int extra = 0; extra < 6; ++extra) {
            SCOPED_TRACE(testing::Message() << "day " << day << " extra " << extra);
            std::vector<PaperCalendarModel> list = drawingGroups(18 + extra, QStringLiteral("甲"));
            // The group sizes run 1, 2, 3, 1, 2, 3, which adds 12 entries in six groups after the
            // single ones.
            for (int i = 0; i < 6; ++i)
                for (int k = 0; k <= i % 3; ++k)
                    list.push_back(drawingEntry(QStringLiteral("23:%1").arg(i, 2, 10, QLatin1Char('0')),
                                                QStringLiteral("乙%1_%2").arg(i).arg(k)));
            std::vector<std::vector<PaperCalendarModel>> days(7);
            days[day] = list;
            draw(days);
            // Without this check the test could also pass when the column was not split at all.
            ASSERT_FALSE(record.textsStartingWith(QStringLiteral("%1（续）").arg(app::ColumnMeasurer::weekdayName(day))).empty());
            for (const PaperCalendarModel& m : list) {
                int shown = 0;
                // Each exact match adds 1, so a sum of 0 means the entry was lost at the seam and
                // 2 means it was painted on both sides.
                for (const PaperDrawRecord::Text& t : record.texts)
                    shown += t.text == m.text;
                EXPECT_EQ(shown, 1) << m.text.toStdString();
            }
        }
    }
}

TEST_F(PaperDrawingTest, AContinuationBoxThatWouldEndBelowTheContentIsLeftOut)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    // Sixty groups leave a remainder that is too tall for a box in another column. The box is then
    // left out as a whole, not shortened, and Monday just ends where its column is full.
    days[0] = drawingGroups(60, QStringLiteral("一"));
    draw(days);
    EXPECT_TRUE(record.textsStartingWith(QStringLiteral("星期一（续）")).empty());
    EXPECT_TRUE(record.shapesOf(QStringLiteral("box")).empty());
    EXPECT_FALSE(record.findText(QStringLiteral("一59")));
    EXPECT_TRUE(record.findText(QStringLiteral("一0")));
}

TEST_F(PaperDrawingTest, ACutGroupShowsNothingYetMovesLaterGroupsDown)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    // Monday is the fullest and splits; Tuesday is cut while drawing.
    days[0] = drawingGroups(40, QStringLiteral("一"));
    std::vector<PaperCalendarModel> tuesday = drawingGroups(19, QStringLiteral("二"));
    // 19 × 12 = 228 wide characters wrap into more lines than are left below the 19 short groups,
    // so this group cannot fit.
    tuesday.push_back(drawingEntry(QStringLiteral("22:00"), QString(19 * 12, QChar(u'长'))));
    tuesday.push_back(drawingEntry(QStringLiteral("23:00"), QStringLiteral("末条")));
    days[1] = tuesday;
    draw(days);
    const auto& before = text(QStringLiteral("二18"));
    EXPECT_FALSE(record.findText(QStringLiteral("22:00")));
    EXPECT_FALSE(record.findText(QString(19 * 12, QChar(u'长'))));
    // The cut group's 18-high time line and two group gaps lie between.
    const auto& time = text(QStringLiteral("23:00"));
    EXPECT_DOUBLE_EQ(time.pos.x(), std::round(columnLeft(1)));
    // The 18 is one line of 15 at a height of 1.2 and each 6 is 15 × 0.4, so 23:00 lies 30 below
    // the end of the last short group. The height of the cut text is not added, which is why the
    // later group still fits.
    EXPECT_NEAR(time.pos.y(), before.pos.y() + before.size.height() + 6 + 18 + 6, 1.0);
    EXPECT_TRUE(record.findText(QStringLiteral("末条")));
}

TEST_F(PaperDrawingTest, TheCallersWeekStaysAsItWas)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    days[0] = drawingGroups(30, QStringLiteral("一"));
    days[5] = {drawingEntry("10:00", "周六")};
    // The steps of draw() are spelled out here because the copy has to be taken after the calendar
    // is built and before it is painted. Thirty groups force a split and Saturday needs a box, so
    // both kinds of moving entries are exercised.
    calendar = app::PaperCalendarData::fromDays(days);
    const auto before = calendar.weekdayEntries;
    mag.initializeLayoutParams();
    layout = mag.calculateLayout(1920, 1080);
    fonts = mag.calculateFontSize(week, layout);
    app::PaperCanvasData canvas(1920, 1080);
    // No record is attached to this canvas, so painting also has to work without one.
    mag.drawContent(canvas, layout, calendar, fonts, week);
    EXPECT_EQ(calendar.weekdayEntries, before);
}

TEST_F(PaperDrawingTest, MottoSitsAtTheTitleLinesRightEnd)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("enableMotto"), true);
    // The pick is fixed to the last motto, index count − 1, so that the text below can be compared
    // exactly.
    app::HeaderPainter::setMottoPick([](int count) { return count - 1; });
    draw({});
    const auto mottos = record.textsStartingWith(QStringLiteral("每日格言: "));
    ASSERT_EQ(mottos.size(), 1u);
    EXPECT_EQ(mottos[0]->text, QStringLiteral("每日格言: 安全是基石，更是抓手。"));
    // The title is 4 larger than the base size of 15 and the motto 6 smaller than the title, which
    // gives 13.
    EXPECT_EQ(mottos[0]->fontSize, 15 + 4 - 6);
    EXPECT_EQ(mottos[0]->weight, 400);
    EXPECT_NEAR(mottos[0]->pos.x() + mottos[0]->size.width(), layout.contentRect.right(), 0.5);
    EXPECT_EQ(mottos[0]->pos.y(), text(fonts.titleText).pos.y());
}

} // namespace
