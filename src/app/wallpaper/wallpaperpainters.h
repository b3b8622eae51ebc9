#pragma once

#include "app/wallpaper/paperlayout.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <functional>

namespace app {

class PaperCanvasData;
class WallPaperSettingMag;

// The panel behind the calendar (a dark veil or frosted glass over the background picture)
// and the frosted card behind today's column.
class WallpaperBackgroundPainter {
public:
    // The picture the composition drew stretched from imageRect (its pixels) over canvasRect.
    void setBackgroundImageData(const QImage& image, const QRectF& imageRect, const QRectF& canvasRect);
    [[nodiscard]] bool hasBackground() const { return !m_image.isNull() && !m_canvasRect.isEmpty(); }
    // A blur made ahead, off the UI thread, of the picture as stretched over the canvas: a
    // later blur with the same sigma inside region (canvas pixels) is cut from it.
    void setPreparedBlur(double sigma, const QRect& region, const QImage& frost);
    void clearPreparedBlurs() { m_prepared.clear(); }

    void drawBackground(PaperCanvasData& canvas, const QRectF& panel, WallPaperSettingMag& settings) const;
    void drawGlassBackground(PaperCanvasData& canvas, const QRectF& panel, const WallpaperSetModel& look) const;
    void drawTodayGlassBackground(PaperCanvasData& canvas, const QRectF& card, const QRectF& panel) const;

private:
    // The picture as drawn under area (canvas units), blurred by sigma; null without one.
    [[nodiscard]] QImage blurredUnder(const QRectF& area, double sigma) const;

    struct PreparedBlur {
        double sigma;
        QRect region;
        QImage frost;
    };
    QImage m_image;
    QRectF m_imageRect;
    QRectF m_canvasRect;
    QList<PreparedBlur> m_prepared;
};

// The title line and, when switched on, the daily motto at its right end.
class HeaderPainter {
public:
    HeaderPainter(double panelInset, double headerTop);

    void drawTitle(PaperCanvasData& canvas, const QString& title, const PaperTextStyle& titleStyle,
                   const QRectF& content) const;
    void drawMotto(PaperCanvasData& canvas, const PaperTextStyle& titleStyle, const QRectF& content) const;

    [[nodiscard]] static const QStringList& mottos();
    // One motto, by the installed pick or at random.
    [[nodiscard]] static QString _getMotto();
    // Tests: pick(count) gives the index; empty goes back to random.
    static void setMottoPick(std::function<int(int count)> pick);

private:
    [[nodiscard]] double titleTop(const QRectF& content) const { return content.top() - (m_panelInset - m_headerTop); }
    double m_panelInset;
    double m_headerTop;
};

// The logo and the domain name in the content's bottom-right corner.
class BrandPainter {
public:
    void draw(PaperCanvasData& canvas, const PaperTextStyle& brandStyle, const QRectF& content, const QImage& logo,
              double logoHeight) const;
};

// The boxes of weekend entries and of a column's continuation.
class WeekendGroupPainter {
public:
    using Adjust = std::function<double(double opacity, bool today)>;
    WeekendGroupPainter(double itemSpacingRatio, double groupSpacingRatio, Adjust adjustTransparency,
                        WallPaperSettingMag& settings);

    [[nodiscard]] double calculateWeekendBoxWidth(const PaperEntryList& entries, double maxWidth,
                                                  const QList<QDateTime>& week, const PaperFontData& fonts,
                                                  const QString& headingText, int dayIndex) const;
    // Returns the line below the box's last text.
    double drawWeekendGroup(PaperCanvasData& canvas, const PaperEntryList& entries, double left, double top,
                            double width, const QList<QDateTime>& week, const PaperFontData& fonts,
                            const QString& headingText, int dayIndex, const QRectF& clip, bool today) const;

    double itemSpacingRatio;
    double groupSpacingRatio;
    Adjust adjustTransparency;

private:
    WallPaperSettingMag* m_settings;
};

} // namespace app
