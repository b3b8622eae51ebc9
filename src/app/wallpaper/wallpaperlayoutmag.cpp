/*
 * Lays out and draws the five weekday columns, the weekend boxes and the brand over a prepared
 * background. drawContent makes the decisions: it attaches weekend entries to the shortest
 * columns, splits the fullest column where it would run off the panel, draws through drawColumns
 * and drawSingleColumn, and puts the split-off rest in a box under another column. Measuring and
 * drawing are separate passes, so paddings and widths used in one have to match the other.
 * initializeLayoutParams has to run before a layout is calculated, since all positions derive from
 * layoutParams.
 */
#include "app/wallpaper/wallpaperlayoutmag.h"

#include "app/core/windowplacement.h"
#include "app/wallpaper/papercanvas.h"
#include "platform/wallpapermark.h"
#include "app/wallpaper/wallpapersettings.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace app {

WallpaperLayoutMag& WallpaperLayoutMag::instance()
{
    static WallpaperLayoutMag mag(WallPaperSettingMag::instance());
    return mag;
}

// Keeps a pointer to the settings, which must outlive this object; their values are read at
// drawing time, not copied here.
WallpaperLayoutMag::WallpaperLayoutMag(WallPaperSettingMag& settings)
    : m_settings(&settings)
{
}

// The parameters are set first because the group painter is built from their ratios. emplace
// replaces an earlier painter, so a new resolution class or DPI state does not leave old ratios in
// use.
void WallpaperLayoutMag::initializeLayoutParams()
{
    layoutParams.initialize(m_settings->resolutionClass, ScreenInfo::isHighDpi);
    weekendGroupPainter.emplace(layoutParams.itemSpacingRatio, layoutParams.groupSpacingRatio,
                                &WallpaperLayoutMag::_getAdjustedTransparency, *m_settings);
}

// Builds the painter on demand when initializeLayoutParams has not run yet, so the weekend methods
// can be called on their own. An existing painter is returned as it is.
WeekendGroupPainter& WallpaperLayoutMag::groupPainter()
{
    if (!weekendGroupPainter)
        weekendGroupPainter.emplace(layoutParams.itemSpacingRatio, layoutParams.groupSpacingRatio,
                                    &WallpaperLayoutMag::_getAdjustedTransparency, *m_settings);
    return *weekendGroupPainter;
}

void WallpaperLayoutMag::setBackgroundImageData(const QImage& image, const QRectF& imageRect, const QRectF& canvasRect)
{
    backgroundPainter.setBackgroundImageData(image, imageRect, canvasRect);
}

PaperLayoutData WallpaperLayoutMag::calculateLayout(double width, double height) const
{
    return LayoutCalculator::calculateLayout(width, height, layoutParams);
}

PaperFontData WallpaperLayoutMag::calculateFontSize(const QList<QDateTime>& week, const PaperLayoutData& layout)
{
    return LayoutCalculator::calculateFontSize(week, layout, *m_settings, logoPath);
}

// Days other than today are drawn fainter by 0.2: a font opacity of 0.9 gives 0.7. An opacity of
// 0.1 stops at 0 instead of turning negative.
double WallpaperLayoutMag::_getAdjustedTransparency(double opacity, bool today)
{
    return today ? opacity : std::max(0.0, opacity - 0.2);
}

// Loads the saved settings on each call, which drawSingleColumn makes once for each column.
double WallpaperLayoutMag::fontOpacity() const { return m_settings->loadSavedSettings().fontTransparency; }

// The title sits above the content rectangle, so its top is found by going back up first. With
// content at 60, an inset of 40 and a header top of 16, the title starts at 36; a title 30 high
// and a spacing of 12 put the columns at 78.
double WallpaperLayoutMag::columnsTop(const PaperLayoutData& layout, const PaperFontData& fonts) const
{
    const QRectF& content = layout.contentRect;
    return content.top() - (layoutParams.panelInset - layoutParams.headerTop)
           + TextRenderer::getTextHeight(fonts.titleText, fonts.titleStyle, content.width()) + layoutParams.titleSpacing;
}

// Returns the indexes of the two shortest columns, shortest first. The heights are measured before
// weekend entries are added, and an empty column is as valid a choice as another.
QList<int> WallpaperLayoutMag::findTwoMinContentColumns(const std::array<PaperEntryList, 5>& columns,
                                                        double columnWidth) const
{
    const double size = m_settings->currentFontSize;
    std::array<double, 5> heights{};
    for (int i = 0; i < 5; ++i)
        heights[i] = ColumnMeasurer::measureColumnContentHeight(columns[i], columnWidth, size,
                                                                layoutParams.itemSpacingRatio,
                                                                layoutParams.groupSpacingRatio);
    std::array<int, 5> order{};
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps weekday order on a tie: heights 120, 40, 90, 40, 200 give columns 1
    // and 3, in that order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return heights[a] < heights[b]; });
    return {order[0], order[1]};
}

// Divides a column's time groups into those that fit above the content bottom and those that do
// not. Groups stay whole, and weekend entries are left out of both lists, so the caller has to add
// them back. top must be where the first group is drawn, not where the column starts.
SplitResult WallpaperLayoutMag::_splitVisibleOverflowForColumn(const PaperEntryList& entries,
                                                               const PaperLayoutData& layout,
                                                               const PaperFontData& fonts, double top,
                                                               const PaperEntrySet& saturday,
                                                               const PaperEntrySet& sunday) const
{
    SplitResult r;
    const double w = layout.columnWidth;
    const double b = fonts.bodyStyle.fontSize;
    const double bottom = layout.contentRect.bottom();
    double y = top;
    bool placed = false;
    for (const TimeGroup& g : ColumnMeasurer::groupByTime(ColumnMeasurer::weekdayOnly(entries, saturday, sunday))) {
        double h = TextRenderer::getTextHeight(g.timeText, ColumnMeasurer::timeTextStyle(g.timeText, fonts.timeStyle), w);
        for (int i = 0; i < g.entries.size(); ++i) {
            h += TextRenderer::getTextHeight(g.entries[i]->text, fonts.bodyStyle, w);
            if (i + 1 < g.entries.size())
                h += b * layoutParams.itemSpacingRatio;
        }
        // The gap is counted only after a group that was kept, since the first one drawn has none
        // above it.
        const double start = y + (placed ? b * layoutParams.groupSpacingRatio : 0);
        // A group that does not fit leaves y alone, so a shorter one after it can still be kept.
        // From 100 to a bottom of 500 with gaps of 10, heights 300, 150 and 80 keep the first
        // (ending at 400) and the third (410 to 490), and the second overflows.
        if (start + h > bottom) {
            r.overflow += g.entries;
            continue;
        }
        r.visible += g.entries;
        y = start + h;
        placed = true;
    }
    return r;
}

double WallpaperLayoutMag::_calculateWeekendBoxWidth(const PaperEntryList& entries, double maxWidth,
                                                     const QList<QDateTime>& week, const PaperFontData& fonts,
                                                     const QString& headingText, int dayIndex)
{
    return groupPainter().calculateWeekendBoxWidth(entries, maxWidth, week, fonts, headingText, dayIndex);
}

double WallpaperLayoutMag::drawWeekendGroup(PaperCanvasData& canvas, const PaperEntryList& entries, double left,
                                            double top, double width, const QList<QDateTime>& week,
                                            const PaperFontData& fonts, const QString& headingText, int dayIndex,
                                            const QRectF& clip, bool today)
{
    return groupPainter().drawWeekendGroup(canvas, entries, left, top, width, week, fonts, headingText, dayIndex, clip,
                                           today);
}

// The order matters twice: entries are moved between columns before anything is measured for the
// split, and the columns are measured again after it, because the overflow box is placed by their
// final height. The background goes first, since the rest is painted over it.
void WallpaperLayoutMag::drawContent(PaperCanvasData& canvas, const PaperLayoutData& layout,
                                     const PaperCalendarData& calendar, const PaperFontData& fonts,
                                     const QList<QDateTime>& week)
{
    const QRectF& content = layout.contentRect;
    const double itemRatio = layoutParams.itemSpacingRatio;
    const double groupRatio = layoutParams.groupSpacingRatio;

    backgroundPainter.drawBackground(canvas, layout.panelRect, *m_settings);
    const HeaderPainter header(layoutParams.panelInset, layoutParams.headerTop);
    header.drawTitle(canvas, fonts.titleText, fonts.titleStyle, content);
    if (WallPaperSettingMag::mottoEnabled())
        header.drawMotto(canvas, fonts.titleStyle, content);

    // Copies, so the caller's week stays as it was.
    std::array<PaperEntryList, 5> columns = calendar.weekdayEntries;

    // The weekend goes under the emptiest column, Saturday first, then Sunday.
    const QList<int> emptiest = findTwoMinContentColumns(columns, layout.columnWidth);
    // Both weekend days start out under this column; the check below may move Sunday to the next
    // one.
    const int weekendColumn = emptiest.value(0);
    int sundayColumn = weekendColumn;
    columns[weekendColumn] += calendar.saturdayEntries.items;
    columns[weekendColumn] += calendar.sundayEntries.items;

    const double top = columnsTop(layout, fonts);

    // Stacked, the two boxes would run off the panel and Sunday would be clipped away
    // whole: Sunday's box goes under the next emptiest column instead.
    if (!calendar.saturdayEntries.isEmpty() && !calendar.sundayEntries.isEmpty() && emptiest.size() > 1) {
        // The measuring function takes a whole calendar, so the trial arrangement is put into a
        // copy.
        PaperCalendarData stacked = calendar;
        stacked.weekdayEntries = columns;
        if (ColumnMeasurer::measureFullColumnMetrics(weekendColumn, stacked, layout, fonts, week, top, itemRatio, groupRatio)
                .reach
            > content.bottom()) {
            sundayColumn = emptiest[1];
            // Sunday's entries are taken out before being added to the other column, otherwise
            // they would be drawn in both.
            columns[weekendColumn].removeIf([&](PaperEntry e) { return calendar.sundayEntries.contains(e); });
            columns[sundayColumn] += calendar.sundayEntries.items;
        }
    }

    // Only the fullest column (the earlier on a tie) moves what does not fit into a box.
    int fullest = 0;
    // Below any real height, so the first column is taken even when it is empty. The strict
    // comparison keeps the earlier column on a tie; with no entries at all, Monday is chosen.
    double most = -1;
    for (int i = 0; i < 5; ++i) {
        // Weekend entries are passed along so they can be told apart from the weekday groups, the
        // only part of a column the split may move.
        const double h = ColumnMeasurer::measureWeekdayGroupsHeight(columns[i], layout.columnWidth, fonts, itemRatio,
                                                                    groupRatio, calendar.saturdayEntries,
                                                                    calendar.sundayEntries);
        if (h > most) {
            most = h;
            fullest = i;
        }
    }
    // The split measures from where the column's groups start and at the width they are
    // drawn: below the heading, and inside today's card. Measured from the columns top, a
    // group at the seam was kept for the column, then cut there, and shown nowhere.
    const bool fullestToday = ColumnMeasurer::isToday(fullest, week);
    PaperLayoutData splitLayout = layout;
    // Today's card takes 18 on each side. drawSingleColumn narrows its text by the same 36, and a
    // different width here would wrap lines differently and give other heights.
    if (fullestToday)
        splitLayout.columnWidth -= 36;
    // Repeats the steps of drawSingleColumn. With the columns at 78 and a heading 20 high, today's
    // groups start at 78 + 18 + 20 + 8 = 124, and another day's at 106.
    const double groupsTop = top + (fullestToday ? 18 : 0)
                             + TextRenderer::getTextHeight(ColumnMeasurer::weekdayHeading(fullest, week),
                                                           fonts.dateStyle, splitLayout.columnWidth)
                             + 8;
    const SplitResult split = _splitVisibleOverflowForColumn(columns[fullest], splitLayout, fonts, groupsTop,
                                                             calendar.saturdayEntries, calendar.sundayEntries);
    if (split.hasOverflow()) {
        // The split dropped the weekend entries, so they are appended again after the visible
        // ones; without this their boxes would vanish from the column.
        PaperEntryList kept = split.visible;
        for (PaperEntry e : columns[fullest])
            if (calendar.saturdayEntries.contains(e) || calendar.sundayEntries.contains(e))
                kept.append(e);
        columns[fullest] = kept;
    }

    // The calendar as it will be drawn: overflow removed and weekend entries attached. The
    // measuring below and drawColumns both use it, so the two agree on what each column holds.
    PaperCalendarData drawn = calendar;
    drawn.weekdayEntries = columns;

    std::array<ColumnMetrics, 5> metrics;
    for (int i = 0; i < 5; ++i)
        metrics[i] = ColumnMeasurer::measureFullColumnMetrics(i, drawn, layout, fonts, week, top, itemRatio, groupRatio);
    std::array<int, 5> order{};
    std::iota(order.begin(), order.end(), 0);
    // Orders the columns by where their content ends, highest end first, with weekday order on a
    // tie.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return metrics[a].contentBottom < metrics[b].contentBottom; });
    int target = -1;
    for (int i : order) {
        // The weekend columns already carry boxes and the fullest one has no room. At most three
        // different columns are passed over, so at least two of the five remain to choose from.
        if (i != weekendColumn && i != sundayColumn && i != fullest) {
            target = i;
            break;
        }
    }

    drawColumns(canvas, layout, drawn, fonts, week);

    if (split.hasOverflow() && target >= 0) {
        // The box starts one gap below the column's last content: with an end at 400, a body size
        // of 16 and a ratio of 0.5, at 408.
        const double y = metrics[target].contentBottom
                         + (metrics[target].hasWeekendGroups ? 20 : fonts.bodyStyle.fontSize * groupRatio);
        const double boxHeight =
            ColumnMeasurer::measureWeekendGroupHeight(split.overflow, layout.groupBoxWidth, fonts, itemRatio, groupRatio)
            + 24;
        // A box that would reach below the content is left out, and its entries with it.
        if (!(y + boxHeight > content.bottom())) {
            const QString heading = ColumnMeasurer::weekdayName(fullest) + QStringLiteral("（续）");
            // Measured first, because the box is drawn at the width its entries and heading need,
            // within the limit of groupBoxWidth.
            const double width =
                _calculateWeekendBoxWidth(split.overflow, layout.groupBoxWidth, week, fonts, heading, fullest);
            // The box stands under the target column but keeps the fullest day's index and today
            // state, so it is still presented as that day.
            drawWeekendGroup(canvas, split.overflow, content.left() + target * (layout.columnWidth + layoutParams.columnSpacing),
                             y, width, week, fonts, heading, fullest, content, ColumnMeasurer::isToday(fullest, week));
        }
    }

    brandPainter.draw(canvas, fonts.brandStyle, content, fonts.logo, fonts.brandTextHeight);
}

// Writes one pixel for each bit along row y, starting at x = 0: a 1 is white, anything else black,
// so 1011 becomes white, black, white, white. The painter state is saved and restored because the
// composition mode set here would affect later drawing.
void WallpaperLayoutMag::drawBinaryTagOnCanvas(PaperCanvasData& canvas, int y)
{
    QPainter& p = canvas.painter();
    p.save();
    // Exact pixels: no blending with what lies below.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QString bits = platform::SimpleWatermark::textToBinary();
    for (int i = 0; i < bits.size(); ++i)
        p.fillRect(QRect(i, y, 1, 1), bits[i] == QLatin1Char('1') ? QColor(255, 255, 255, 255) : QColor(0, 0, 0, 255));
    p.restore();
}

// Steps by column width plus spacing, the same arithmetic that places the overflow box and the
// blurred strip of today's card.
void WallpaperLayoutMag::drawColumns(PaperCanvasData& canvas, const PaperLayoutData& layout,
                                     const PaperCalendarData& calendar, const PaperFontData& fonts,
                                     const QList<QDateTime>& week)
{
    const double top = columnsTop(layout, fonts);
    double left = layout.contentRect.left();
    for (int i = 0; i < 5; ++i) {
        drawSingleColumn(canvas, i, left, top, layout, calendar, fonts, week);
        left += layout.columnWidth + layoutParams.columnSpacing;
    }
}

// Draws from top to bottom with y as a running position: today's card, the heading, the weekday
// groups, then the weekend boxes attached to this column. y is a copy, so moving it does not
// disturb the other columns.
void WallpaperLayoutMag::drawSingleColumn(PaperCanvasData& canvas, int dayIndex, double x, double y,
                                          const PaperLayoutData& layout, const PaperCalendarData& calendar,
                                          const PaperFontData& fonts, const QList<QDateTime>& week)
{
    const double itemRatio = layoutParams.itemSpacingRatio;
    const double groupRatio = layoutParams.groupSpacingRatio;
    const double b = fonts.bodyStyle.fontSize;
    const double bottom = layout.contentRect.bottom();
    const bool today = ColumnMeasurer::isToday(dayIndex, week);
    const double opacity = _getAdjustedTransparency(fontOpacity(), today);

    double w = layout.columnWidth;
    double tx = x;
    if (today) {
        // The height is measured at the text width inside the card, then 36 is added for the
        // padding above and below. The card has to be painted before the text that lies on it.
        const double h = ColumnMeasurer::measureWeekdayOnlyHeight(dayIndex, calendar, layout, fonts, week, y,
                                                                  layout.columnWidth - 36, itemRatio, groupRatio)
                         + 36;
        if (h > 0)
            backgroundPainter.drawTodayGlassBackground(canvas, QRectF(x, y, layout.columnWidth, h), layout.panelRect);
        // A column 236 wide leaves 200 for the text, which starts 18 in from the left and from the
        // top. The weekend boxes further down go back to x and are not indented.
        w = layout.columnWidth - 36;
        tx = x + 18;
        y += 18;
    }

    const PaperTextPainter heading = TextRenderer::createHighQualityTextPainter(
        ColumnMeasurer::weekdayHeading(dayIndex, week),
        fonts.dateStyle.withColour(paperColourAt(fonts.dateStyle.color, opacity)), w);
    TextRenderer::paintHighQualityText(canvas, heading, QPointF(tx, y));
    y += heading.height + 8;

    const PaperEntryList& list = calendar.weekdayEntries[dayIndex];
    PaperEntryList saturday, sunday;
    // Picks the weekend entries out of the column for the boxes below. One found in both sets goes
    // to Saturday, so it is not drawn twice.
    for (PaperEntry e : list) {
        if (calendar.saturdayEntries.contains(e))
            saturday.append(e);
        else if (calendar.sundayEntries.contains(e))
            sunday.append(e);
    }

    const QColor timeColour = paperColourAt(fonts.timeStyle.color, opacity);
    const QColor bodyColour = paperColourAt(fonts.bodyStyle.color, opacity);
    const QList<TimeGroup> groups =
        ColumnMeasurer::groupByTime(ColumnMeasurer::weekdayOnly(list, calendar.saturdayEntries, calendar.sundayEntries));
    bool drewAny = false;
    for (int g = 0; g < groups.size(); ++g) {
        const PaperTextPainter time = TextRenderer::createHighQualityTextPainter(
            groups[g].timeText,
            ColumnMeasurer::timeTextStyle(groups[g].timeText, fonts.timeStyle).withColour(timeColour), w);
        if (g > 0)
            y += b * groupRatio;
        // e runs down through the entries while y stays at the time line, which is painted later.
        double e = y + time.height;
        const PaperEntryList& items = groups[g].entries;
        for (int i = 0; i < items.size(); ++i) {
            const PaperTextPainter body =
                TextRenderer::createHighQualityTextPainter(items[i]->text, fonts.bodyStyle.withColour(bodyColour), w);
            // Cut at the bottom; a later, shorter group may still fit.
            if (e + body.height > bottom)
                break;
            // The time is painted together with the first entry, so a group whose first entry does
            // not fit leaves no lone time on the panel.
            if (i == 0)
                TextRenderer::paintHighQualityText(canvas, time, QPointF(tx, y));
            TextRenderer::paintHighQualityText(canvas, body, QPointF(tx, e));
            drewAny = true;
            e += body.height;
            if (i + 1 < items.size())
                e += b * itemRatio;
        }
        y = e;
    }

    if (saturday.isEmpty() && sunday.isEmpty())
        return;
    // No gap is added when no entry was drawn, so the box follows the heading directly. In today's
    // column the extra 24 exceeds the card's bottom padding of 18, which keeps the box off the
    // card.
    if (drewAny)
        y += b * groupRatio + (today ? 24 : 0);

    // Both boxes get the wider of the two widths so their edges line up: needs of 180 and 220 draw
    // both at 220.
    double boxWidth = 0;
    if (!saturday.isEmpty())
        boxWidth = _calculateWeekendBoxWidth(saturday, layout.groupBoxWidth, week, fonts, QStringLiteral("星期六"), 5);
    if (!sunday.isEmpty())
        boxWidth = std::max(boxWidth, _calculateWeekendBoxWidth(sunday, layout.groupBoxWidth, week, fonts,
                                                                QStringLiteral("星期日"), 6));
    // The position returned for Saturday's box is where Sunday's takes over, 24 further down.
    // Without Saturday, Sunday starts at y itself.
    if (!saturday.isEmpty())
        y = drawWeekendGroup(canvas, saturday, x, y, boxWidth, week, fonts, QStringLiteral("星期六"), 5,
                             layout.contentRect, ColumnMeasurer::isToday(5, week));
    if (!sunday.isEmpty())
        drawWeekendGroup(canvas, sunday, x, saturday.isEmpty() ? y : y + 24, boxWidth, week, fonts,
                         QStringLiteral("星期日"), 6, layout.contentRect, ColumnMeasurer::isToday(6, week));
}

} // namespace app
