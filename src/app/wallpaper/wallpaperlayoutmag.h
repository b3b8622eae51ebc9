#pragma once

#include "app/wallpaper/columnmeasurer.h"
#include "app/wallpaper/paperlayout.h"
#include "app/wallpaper/wallpaperpainters.h"

#include <optional>

namespace app {

class PaperCanvasData;
class WallPaperSettingMag;

// Draws the week calendar over the background of one composition. A composition calls, in
// order: initializeLayoutParams, setBackgroundImageData (once the background is on the
// canvas), calculateLayout, calculateFontSize and drawContent.
class WallpaperLayoutMag {
public:
    static WallpaperLayoutMag& instance();
    // Reads the look and the screen class from settings.
    explicit WallpaperLayoutMag(WallPaperSettingMag& settings);

    void initializeLayoutParams();
    void setBackgroundImageData(const QImage& image, const QRectF& imageRect, const QRectF& canvasRect);
    [[nodiscard]] PaperLayoutData calculateLayout(double width, double height) const;
    [[nodiscard]] PaperFontData calculateFontSize(const QList<QDateTime>& week, const PaperLayoutData& layout);
    void drawContent(PaperCanvasData& canvas, const PaperLayoutData& layout, const PaperCalendarData& calendar,
                     const PaperFontData& fonts, const QList<QDateTime>& week);
    // The own-image mark in row y, from the left edge; drawn after everything else.
    static void drawBinaryTagOnCanvas(PaperCanvasData& canvas, int y);

    void drawColumns(PaperCanvasData& canvas, const PaperLayoutData& layout, const PaperCalendarData& calendar,
                     const PaperFontData& fonts, const QList<QDateTime>& week);
    void drawSingleColumn(PaperCanvasData& canvas, int dayIndex, double left, double top, const PaperLayoutData& layout,
                          const PaperCalendarData& calendar, const PaperFontData& fonts, const QList<QDateTime>& week);
    double drawWeekendGroup(PaperCanvasData& canvas, const PaperEntryList& entries, double left, double top,
                            double width, const QList<QDateTime>& week, const PaperFontData& fonts,
                            const QString& headingText, int dayIndex, const QRectF& clip, bool today);

    // The two columns of least content, least first (lower index on ties).
    [[nodiscard]] QList<int> findTwoMinContentColumns(const std::array<PaperEntryList, 5>& columns,
                                                      double columnWidth) const;
    [[nodiscard]] SplitResult _splitVisibleOverflowForColumn(const PaperEntryList& entries,
                                                             const PaperLayoutData& layout, const PaperFontData& fonts,
                                                             double columnsTop, const PaperEntrySet& saturday,
                                                             const PaperEntrySet& sunday) const;
    [[nodiscard]] double _calculateWeekendBoxWidth(const PaperEntryList& entries, double maxWidth,
                                                   const QList<QDateTime>& week, const PaperFontData& fonts,
                                                   const QString& headingText, int dayIndex);
    // Today keeps the opacity; other days are 0.2 fainter, never below 0.
    [[nodiscard]] static double _getAdjustedTransparency(double opacity, bool today);
    // Where the column headings start: below the title and the title spacing.
    [[nodiscard]] double columnsTop(const PaperLayoutData& layout, const PaperFontData& fonts) const;

    LayoutParams layoutParams;
    LayoutCalculator calculator;
    WallpaperBackgroundPainter backgroundPainter;
    BrandPainter brandPainter;
    std::optional<WeekendGroupPainter> weekendGroupPainter;
    // Where calculateFontSize reads the logo.
    QString logoPath = QStringLiteral(":/assets/image/wall_logo.png");

private:
    WeekendGroupPainter& groupPainter();
    [[nodiscard]] double fontOpacity() const;

    WallPaperSettingMag* m_settings;
};

} // namespace app
