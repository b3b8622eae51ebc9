/*
 * Works out how tall a day's entries become at a given width, without drawing them. Entries are
 * grouped by time text and stackHeight() adds up time lines, entry texts and gaps; the measure
 * methods differ in the entries, width and styles they feed it and in the headings and padding
 * they add. Nothing is kept between calls, but isToday() reads the clock, so a full column's
 * metrics can change at midnight Beijing time.
 */
#include "app/wallpaper/columnmeasurer.h"

#include "corekit/clock.h"
#include "corekit/timezonedata.h"

#include <QRegularExpression>
#include <algorithm>

namespace app {
namespace {

double columnMeasurerTextHeight(const QString& text, const PaperTextStyle& style, double width)
{
    return TextRenderer::getTextHeight(text, style, width);
}

} // namespace

// The patterns test the shape, not the range: "9:30" and even "99:99" are numericTime, "3-05" is
// dateFormat, and "09:30:00" is unknown because both ends are anchored.
TimeType ColumnMeasurer::getTimeType(const QString& timeText)
{
    static const QRegularExpression clock(QStringLiteral("^\\d{1,2}:\\d{2}$"));
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}-\\d{2}$"));
    if (timeText == QStringLiteral("待定") || timeText == QStringLiteral("待确定"))
        return TimeType::textDescription;
    if (clock.match(timeText).hasMatch())
        return TimeType::numericTime;
    if (date.match(timeText).hasMatch())
        return TimeType::dateFormat;
    return TimeType::unknown;
}

// Equal time texts join even when they are not adjacent: entries at 09:30, 10:00 and 09:30 give
// the group 09:30 with two entries, then 10:00 with one. Every entry is dereferenced, so none may
// be null.
QList<TimeGroup> ColumnMeasurer::groupByTime(const PaperEntryList& entries)
{
    QList<TimeGroup> groups;
    for (PaperEntry e : entries) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const TimeGroup& g) { return g.timeText == e->timeText; });
        if (it == groups.end())
            groups.append({e->timeText, {e}});
        else
            it->entries.append(e);
    }
    return groups;
}

PaperTextStyle ColumnMeasurer::timeTextStyle(const QString& timeText, const PaperTextStyle& timeStyle)
{
    return getTimeType(timeText) == TimeType::numericTime ? timeStyle : timeStyle.withSize(timeStyle.fontSize - 2);
}

// Gaps fall only between neighbours, never before the first or after the last, and none separates
// a time line from its first entry. With time lines of 20, texts of 30, groupGap 12 and itemGap 6,
// groups of two and one entries give 20 + 30 + 6 + 30 = 86, then 12 + 20 + 30 = 62, together 148.
// No groups give 0.
double ColumnMeasurer::stackHeight(const QList<TimeGroup>& groups, double width, const PaperFontData& fonts,
                                   bool smallerTimes, double groupGap, double itemGap)
{
    double h = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const TimeGroup& group = groups[g];
        if (g > 0)
            h += groupGap;
        const PaperTextStyle timeStyle = smallerTimes ? timeTextStyle(group.timeText, fonts.timeStyle) : fonts.timeStyle;
        h += columnMeasurerTextHeight(group.timeText, timeStyle, width);
        for (int i = 0; i < group.entries.size(); ++i) {
            h += columnMeasurerTextHeight(group.entries[i]->text, fonts.bodyStyle, width);
            if (i + 1 < group.entries.size())
                h += itemGap;
        }
    }
    return h;
}

PaperEntryList ColumnMeasurer::weekdayOnly(const PaperEntryList& entries, const PaperEntrySet& saturday,
                                           const PaperEntrySet& sunday)
{
    PaperEntryList out;
    for (PaperEntry e : entries)
        if (!saturday.contains(e) && !sunday.contains(e))
            out.append(e);
    return out;
}

// Times and entries share one plain style here, and no weekend entries are taken out. The ratios
// are multiples of the font size: size 14 with groupRatio 0.5 makes a group gap of 7.
double ColumnMeasurer::measureColumnContentHeight(const PaperEntryList& entries, double width, double fontSize,
                                                  double itemRatio, double groupRatio)
{
    PaperTextStyle plain;
    plain.fontSize = fontSize;
    plain.height = 1.2;
    PaperFontData fonts;
    fonts.timeStyle = plain;
    fonts.bodyStyle = plain;
    return stackHeight(groupByTime(entries), width, fonts, false, fontSize * groupRatio, fontSize * itemRatio);
}

double ColumnMeasurer::measureWeekdayGroupsHeight(const PaperEntryList& entries, double width, const PaperFontData& fonts,
                                                  double itemRatio, double groupRatio, const PaperEntrySet& saturday,
                                                  const PaperEntrySet& sunday)
{
    // Both gaps scale with the body size, not the time size, so they stay in step with the entry
    // texts.
    const double b = fonts.bodyStyle.fontSize;
    return stackHeight(groupByTime(weekdayOnly(entries, saturday, sunday)), width, fonts, true, b * groupRatio,
                       b * itemRatio);
}

double ColumnMeasurer::measureWeekdayGroupsHeightWithWidth(const PaperEntryList& entries, double width,
                                                           const PaperFontData& fonts, double itemRatio,
                                                           double groupRatio, const PaperEntrySet& saturday,
                                                           const PaperEntrySet& sunday)
{
    return measureWeekdayGroupsHeight(entries, width, fonts, itemRatio, groupRatio, saturday, sunday);
}

// Returns a height counted from top, cut off at the content's bottom. With top 100, a heading of
// 20 plus 8 and groups of 300, the end is 428; a content bottom of 400 makes the result 300. It
// turns negative if top already lies below that bottom. The heading tolerates a bad dayIndex, but
// the lookup in weekdayEntries needs a valid one.
double ColumnMeasurer::measureWeekdayOnlyHeight(int dayIndex, const PaperCalendarData& calendar,
                                                const PaperLayoutData& layout, const PaperFontData& fonts,
                                                const QList<QDateTime>& week, double top, double width,
                                                double itemRatio, double groupRatio)
{
    double h = top + columnMeasurerTextHeight(weekdayHeading(dayIndex, week), fonts.dateStyle, width) + 8;
    h += measureWeekdayGroupsHeightWithWidth(calendar.weekdayEntries[dayIndex], width, fonts, itemRatio, groupRatio,
                                             calendar.saturdayEntries, calendar.sundayEntries);
    return std::min(h, layout.contentRect.bottom()) - top;
}

double ColumnMeasurer::measureWeekendGroupHeight(const PaperEntryList& entries, double width, const PaperFontData& fonts,
                                                 double itemRatio, double groupRatio)
{
    // Text inside a box has 24 less width than the box itself, so it may wrap earlier than in the
    // open column.
    const double inner = width - 24;
    const double b = fonts.bodyStyle.fontSize;
    // The single letter measures one heading line, so the result does not depend on the heading
    // that is really shown.
    double h = columnMeasurerTextHeight(QStringLiteral("H"), boxHeadingStyle(fonts, fonts.dateStyle.color), inner) + 8;
    // Inside boxes every time text keeps the full time size.
    h += stackHeight(groupByTime(entries), inner, fonts, false, b * groupRatio, b * itemRatio);
    return h;
}

ColumnMetrics ColumnMeasurer::measureFullColumnMetrics(int dayIndex, const PaperCalendarData& calendar,
                                                       const PaperLayoutData& layout, const PaperFontData& fonts,
                                                       const QList<QDateTime>& week, double columnsTop,
                                                       double itemRatio, double groupRatio)
{
    const bool today = isToday(dayIndex, week);
    // Today's column is inset by 18 on each side, hence 36 less width, and its content starts 18
    // lower.
    const double w = layout.columnWidth - (today ? 36 : 0);
    const PaperEntryList& list = calendar.weekdayEntries[dayIndex];
    double t = columnsTop + (today ? 18 : 0);
    t += columnMeasurerTextHeight(weekdayHeading(dayIndex, week), fonts.dateStyle, w) + 8;
    t += measureWeekdayGroupsHeight(list, w, fonts, itemRatio, groupRatio, calendar.saturdayEntries,
                                    calendar.sundayEntries);
    PaperEntryList saturday, sunday;
    for (PaperEntry e : list) {
        if (calendar.saturdayEntries.contains(e))
            saturday.append(e);
        else if (calendar.sundayEntries.contains(e))
            sunday.append(e);
    }
    if (!saturday.isEmpty())
        t += 24 + measureWeekendGroupHeight(saturday, layout.groupBoxWidth, fonts, itemRatio, groupRatio);
    // Each box has 24 above it, and two boxes get another 24 between them. Boxes of 100 and 80 add
    // 24 + 100 + 24 + 24 + 80 = 252.
    if (!sunday.isEmpty()) {
        if (!saturday.isEmpty())
            t += 24;
        t += 24 + measureWeekendGroupHeight(sunday, layout.groupBoxWidth, fonts, itemRatio, groupRatio);
    }
    ColumnMetrics m;
    m.hasWeekendGroups = !saturday.isEmpty() || !sunday.isEmpty();
    // Today's lower inset counts only when no weekend box ends the column.
    if (today && !m.hasWeekendGroups)
        t += 18;
    // The uncut end is kept beside the cut one so that overflow can be seen: an end of 950 over a
    // content bottom of 900 gives reach 950 and contentBottom 900.
    m.reach = t;
    m.contentBottom = std::min(t, layout.contentRect.bottom());
    return m;
}

QString ColumnMeasurer::weekdayName(int dayIndex)
{
    static const char* const kNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // Index 0 is Monday and 6 is Sunday; anything else gives an empty name.
    return dayIndex >= 0 && dayIndex < 7 ? QString::fromUtf8(kNames[dayIndex]) : QString();
}

QString ColumnMeasurer::headingWithDate(const QString& heading, int dayIndex, const QList<QDateTime>& week)
{
    // A day outside the week leaves the date empty, but the " / " still follows the heading.
    const QString date = dayIndex >= 0 && dayIndex < week.size() ? week[dayIndex].toString(QStringLiteral("MM.dd")) : QString();
    return heading + QStringLiteral(" / ") + date;
}

QString ColumnMeasurer::weekdayHeading(int dayIndex, const QList<QDateTime>& week)
{
    return headingWithDate(weekdayName(dayIndex), dayIndex, week);
}

bool ColumnMeasurer::isToday(int dayIndex, const QList<QDateTime>& week)
{
    // Only the dates are compared, so the week must hold Beijing calendar days for the match to be
    // right.
    return dayIndex >= 0 && dayIndex < week.size() && week[dayIndex].date() == corekit::TimeZoneData::beijingNow().date();
}

PaperTextStyle ColumnMeasurer::boxHeadingStyle(const PaperFontData& fonts, const QColor& colour)
{
    PaperTextStyle s;
    s.color = colour;
    // The size comes from the time style, not from the date style that the day headings use.
    s.fontSize = fonts.timeStyle.fontSize - 1;
    s.fontWeight = 700;
    s.height = 0;
    return s;
}

} // namespace app
