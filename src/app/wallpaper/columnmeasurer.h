#pragma once

#include "app/wallpaper/paperlayout.h"

namespace app {

enum class TimeType { textDescription, numericTime, dateFormat, unknown };

// Entries sharing one time text, shown under it once.
struct TimeGroup {
    QString timeText;
    PaperEntryList entries;
};

struct ColumnMetrics {
    double contentBottom = 0; // never below the content's bottom
    bool hasWeekendGroups = false;
    double reach = 0; // where the drawing would end, below the content or not
};

struct SplitResult {
    PaperEntryList visible;
    PaperEntryList overflow;
    [[nodiscard]] bool hasOverflow() const { return !overflow.isEmpty(); }
};

// The day column's measurements; every height comes through TextRenderer's metrics.
class ColumnMeasurer {
public:
    [[nodiscard]] static TimeType getTimeType(const QString& timeText);
    // One group per distinct time text, in order of first appearance.
    [[nodiscard]] static QList<TimeGroup> groupByTime(const PaperEntryList& entries);
    // The time text's style: the time style, 2 smaller unless the text is a clock time.
    [[nodiscard]] static PaperTextStyle timeTextStyle(const QString& timeText, const PaperTextStyle& timeStyle);
    // Time lines and entry texts stacked: groupGap between groups, itemGap between entries.
    [[nodiscard]] static double stackHeight(const QList<TimeGroup>& groups, double width, const PaperFontData& fonts,
                                            bool smallerTimes, double groupGap, double itemGap);
    // The entries that are in neither weekend set.
    [[nodiscard]] static PaperEntryList weekdayOnly(const PaperEntryList& entries, const PaperEntrySet& saturday,
                                                    const PaperEntrySet& sunday);

    [[nodiscard]] static double measureColumnContentHeight(const PaperEntryList& entries, double width, double fontSize,
                                                           double itemRatio, double groupRatio);
    [[nodiscard]] static double measureWeekdayGroupsHeight(const PaperEntryList& entries, double width,
                                                           const PaperFontData& fonts, double itemRatio,
                                                           double groupRatio, const PaperEntrySet& saturday,
                                                           const PaperEntrySet& sunday);
    [[nodiscard]] static double measureWeekdayGroupsHeightWithWidth(const PaperEntryList& entries, double width,
                                                                    const PaperFontData& fonts, double itemRatio,
                                                                    double groupRatio, const PaperEntrySet& saturday,
                                                                    const PaperEntrySet& sunday);
    [[nodiscard]] static double measureWeekdayOnlyHeight(int dayIndex, const PaperCalendarData& calendar,
                                                         const PaperLayoutData& layout, const PaperFontData& fonts,
                                                         const QList<QDateTime>& week, double top, double width,
                                                         double itemRatio, double groupRatio);
    [[nodiscard]] static double measureWeekendGroupHeight(const PaperEntryList& entries, double width,
                                                          const PaperFontData& fonts, double itemRatio,
                                                          double groupRatio);
    [[nodiscard]] static ColumnMetrics measureFullColumnMetrics(int dayIndex, const PaperCalendarData& calendar,
                                                                const PaperLayoutData& layout,
                                                                const PaperFontData& fonts,
                                                                const QList<QDateTime>& week, double columnsTop,
                                                                double itemRatio, double groupRatio);

    // "星期三 / 03.05" for day index 2 of a week starting 3 March.
    [[nodiscard]] static QString weekdayHeading(int dayIndex, const QList<QDateTime>& week);
    [[nodiscard]] static QString weekdayName(int dayIndex);
    // "<heading> / MM.dd" of the week's day at dayIndex.
    [[nodiscard]] static QString headingWithDate(const QString& heading, int dayIndex, const QList<QDateTime>& week);
    // The day is today by the app's clock.
    [[nodiscard]] static bool isToday(int dayIndex, const QList<QDateTime>& week);
    // The heading style of weekend and continuation boxes: T − 1, weight 700, the font's own
    // line spacing.
    [[nodiscard]] static PaperTextStyle boxHeadingStyle(const PaperFontData& fonts, const QColor& colour);
};

} // namespace app
