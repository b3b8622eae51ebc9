/*
 * Checks the wallpaper painters and the blur helper through what they draw. The drawing tests
 * attach a PaperDrawRecord to a PaperCanvasData, run one painter, then compare the recorded shapes
 * and texts with exact geometry; some also read pixels from finish(). The record shows order, clip
 * and radius, which pixels alone can't prove. Stored settings choose the panel style, so a test
 * writes them before it builds and runs the painter. The last tests call the motto list and
 * blurred() directly, with no canvas.
 */
#include "wallpapertestkit.h"

#include "app/wallpaper/paperblur.h"

namespace {

using app::PaperDrawRecord;

class WallpaperPaintersTest : public wallpapertest::WallpaperTest {
protected:
    // Vertical bars 8 pixels wide, starting with blue: x 0 to 7 is blue, 8 to 15 red. Strong red
    // and blue make any mixing between neighbours easy to measure.
    static QImage stripes(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, ((x / 8) % 2) ? qRgb(230, 40, 40) : qRgb(20, 60, 200));
        return img;
    }
    app::WallPaperSettingMag settings{1920, 1080};
    // Built from two corners, so it is 1536 wide and 972 high; the expected sizes below derive
    // from that.
    const QRectF panel{QPointF(364, 20), QPointF(1900, 992)};
};

TEST_F(WallpaperPaintersTest, PlainPanelIsOneBlackFillWithoutBlur)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("backgroundTransparency"), 0.2);
    app::WallpaperBackgroundPainter painter;
    // A picture is supplied even here, so the single recorded shape also proves that the plain
    // style ignores it.
    painter.setBackgroundImageData(stripes(64, 36), QRectF(0, 0, 64, 36), QRectF(0, 0, 1920, 1080));
    PaperDrawRecord record;
    app::PaperCanvasData canvas(1920, 1080);
    canvas.record = &record;
    painter.drawBackground(canvas, panel, settings);
    ASSERT_EQ(record.shapes.size(), 1u);
    EXPECT_EQ(record.shapes[0].kind, QStringLiteral("panel"));
    EXPECT_EQ(record.shapes[0].rect, panel);
    EXPECT_EQ(record.shapes[0].radius, 6);
    // The stored 0.2 becomes the alpha of black: 0.2 * 255 = 51.
    EXPECT_EQ(record.shapes[0].colour.rgba(), qRgba(0, 0, 0, 51));
    const QImage img = canvas.finish();
    EXPECT_EQ(qAlpha(img.pixel(1000, 500)), 51);
    // x = 200 lies left of the panel's edge at 364, so the canvas must still be transparent there.
    EXPECT_EQ(qAlpha(img.pixel(200, 500)), 0);
}

TEST_F(WallpaperPaintersTest, GlassPanelLaysVeilSheenEdgeAndShadeOverTheBlurInsideItsOutline)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("backgroundTransparency"), 0.5);
    app::WallpaperBackgroundPainter painter;
    // The 480 x 270 picture fills a 1920 x 1080 area, a scale of 4.
    painter.setBackgroundImageData(stripes(480, 270), QRectF(0, 0, 480, 270), QRectF(0, 0, 1920, 1080));
    PaperDrawRecord record;
    app::PaperCanvasData canvas(1920, 1080);
    canvas.record = &record;
    painter.drawBackground(canvas, panel, settings);
    QStringList kinds;
    for (const auto& s : record.shapes) {
        kinds << s.kind;
        EXPECT_EQ(s.clip, panel) << s.kind.toStdString();
        EXPECT_TRUE(panel.contains(s.rect)) << s.kind.toStdString();
    }
    // The list comparison also fixes the paint order: the blur must come first, or it would cover
    // the layers meant to lie on it.
    EXPECT_EQ(kinds, (QStringList{"blur", "veil", "sheen", "edge", "shade"}));
    // 0.1 * 255 is 25.5, which rounds up to 26.
    EXPECT_EQ(record.shapesOf(QStringLiteral("veil"))[0]->colour.alpha(), 26); // black at 0.1
    EXPECT_EQ(record.shapesOf(QStringLiteral("sheen"))[0]->rect.height(), 0.3 * panel.height());
    EXPECT_EQ(record.shapesOf(QStringLiteral("edge"))[0]->colour.alpha(), 56);
    // The shade sits 2 inside the panel on every side, and its radius shrinks by the same 2, from
    // 6 to 4, to keep the corners concentric.
    EXPECT_EQ(record.shapesOf(QStringLiteral("shade"))[0]->rect, panel.adjusted(2, 2, -2, -2));
    EXPECT_EQ(record.shapesOf(QStringLiteral("shade"))[0]->radius, 4);

    // Frosted: the 8-pixel stripes (32 on the canvas) blur into a blend; outside the panel
    // nothing is drawn.
    const QImage img = canvas.finish();
    // This point falls in a red stripe (1000 / 32 gives 31, an odd bar), whose own blue is only
    // 40. A blue above 60 must therefore have bled in from the neighbouring stripes.
    const QColor mid = img.pixelColor(1000, 600);
    EXPECT_GT(mid.red(), 60);
    EXPECT_GT(mid.blue(), 60);
    EXPECT_EQ(qAlpha(img.pixel(100, 500)), 0);

    // Without a background picture: the veils alone.
    app::WallpaperBackgroundPainter bare;
    PaperDrawRecord bareRecord;
    app::PaperCanvasData bareCanvas(1920, 1080);
    bareCanvas.record = &bareRecord;
    bare.drawBackground(bareCanvas, panel, settings);
    EXPECT_TRUE(bareRecord.shapesOf(QStringLiteral("blur")).empty());
    EXPECT_EQ(bareRecord.shapesOf(QStringLiteral("veil")).size(), 1u);
}

TEST_F(WallpaperPaintersTest, TodayCardIsCutAtThePanelThenRounded)
{
    app::WallpaperBackgroundPainter painter;
    painter.setBackgroundImageData(stripes(64, 36), QRectF(0, 0, 64, 36), QRectF(0, 0, 1920, 1080));
    PaperDrawRecord record;
    app::PaperCanvasData canvas(1920, 1080);
    canvas.record = &record;
    painter.drawTodayGlassBackground(canvas, QRectF(984, 700, 295, 600), panel);
    const auto cards = record.shapesOf(QStringLiteral("card"));
    ASSERT_EQ(cards.size(), 1u);
    // The card would reach down to 700 + 600 = 1300, but the panel ends at 992. The radius belongs
    // to the cut rectangle, so the lower corners are rounded too.
    EXPECT_EQ(cards[0]->rect, QRectF(QPointF(984, 700), QPointF(1279, 992)));
    EXPECT_EQ(cards[0]->radius, 6);
    EXPECT_EQ(record.shapesOf(QStringLiteral("cardBlur")).size(), 1u);
    const auto rings = record.shapesOf(QStringLiteral("ring"));
    ASSERT_EQ(rings.size(), 1u);
    // The ring lies 1 outside the card, so its radius is 6 + 1 = 7.
    EXPECT_EQ(rings[0]->rect, cards[0]->rect.adjusted(-1, -1, 1, 1));
    EXPECT_EQ(rings[0]->radius, 7);

    // Entirely below the panel: nothing.
    record = PaperDrawRecord();
    // The card's top equals the panel's bottom, so they share an edge but no area. The canvas
    // still points at the record, which was emptied in place.
    painter.drawTodayGlassBackground(canvas, QRectF(984, 992, 295, 100), panel);
    EXPECT_TRUE(record.shapes.empty());
}

TEST_F(WallpaperPaintersTest, LogoStandsSixLeftOfTheBrandTextAtItsHeight)
{
    // Declared before the draw and kept until the test ends, because the exact text positions
    // below depend on the metrics in force.
    wallpapertest::ScopedFixedMetrics metrics;
    app::PaperTextStyle brand;
    brand.fontSize = 15;
    brand.height = 1.2; // one line: 18 high
    QImage logo(64, 32, QImage::Format_ARGB32_Premultiplied);
    logo.fill(qRgb(245, 128, 24));
    const QRectF content(QPointF(374, 30), QPointF(1890, 982));
    PaperDrawRecord record;
    app::PaperCanvasData canvas(1920, 1080);
    canvas.record = &record;
    app::BrandPainter().draw(canvas, brand, content, logo, 18);
    const auto logos = record.shapesOf(QStringLiteral("logo"));
    ASSERT_EQ(logos.size(), 1u);
    // The 64 x 32 logo is scaled to the 18 high line with its 2:1 shape kept, giving 36 x 18.
    EXPECT_EQ(logos[0]->rect.size(), QSizeF(36, 18));
    const PaperDrawRecord::Text* text = record.findText(QStringLiteral("www.quvio.com"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->pos.x() - logos[0]->rect.right(), 6);
    EXPECT_EQ(text->pos.x() + text->size.width(), content.right());
    EXPECT_EQ(text->pos.y() + text->size.height(), content.bottom());
    EXPECT_EQ(logos[0]->rect.top(), text->pos.y());
    EXPECT_EQ(text->colour, brand.color);

    // Turned 70 % white by source-atop: still opaque where it was, lighter than its orange.
    const QImage img = canvas.finish();
    const QColor drawn = img.pixelColor(logos[0]->rect.center().toPoint());
    EXPECT_EQ(drawn.alpha(), 255);
    // 70 % white over the logo's blue of 24 gives about 0.3 * 24 + 0.7 * 255 = 186, while the
    // untinted logo would fail this check.
    EXPECT_GT(drawn.blue(), 150);
}

TEST_F(WallpaperPaintersTest, MottoListKeepsItsQuotesAndBlanks)
{
    const QStringList& m = app::HeaderPainter::mottos();
    // Stops the test on a wrong count, since the fixed indices below reach 32.
    ASSERT_EQ(m.size(), 37);
    EXPECT_EQ(m[7].size(), 16);
    EXPECT_EQ(m[7].count(QLatin1Char('"')), 2);
    EXPECT_TRUE(m[7].endsWith(QStringLiteral("\"主音\"")));
    EXPECT_EQ(m[18].count(QLatin1Char(' ')), 1);
    EXPECT_TRUE(m[32].startsWith(QStringLiteral("冬至  繁")));
    EXPECT_EQ(m[32].count(QLatin1Char(' ')), 2);
    // The pick is static, so it is cleared first; the draws may then give any motto, and only
    // membership in the list is checked.
    app::HeaderPainter::setMottoPick({});
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(m.contains(app::HeaderPainter::_getMotto()));
}

TEST_F(WallpaperPaintersTest, BlurSpreadsAPointEvenlyAndKeepsItsWeight)
{
    QImage img(61, 61, QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgba(0, 0, 0, 255));
    // The point sits in the exact centre, with 30 pixels on each side, so the mirrored pixels
    // compared below stay inside the image.
    img.setPixel(30, 30, qRgba(255, 255, 255, 255));
    const QImage out = app::blurred(img, img.rect(), 4);
    ASSERT_EQ(out.size(), img.size());
    long total = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            total += qRed(out.pixel(x, y));
    EXPECT_NEAR(total, 255, 61 * 61 / 2); // each pixel rounds by at most half a level
    EXPECT_LT(qRed(out.pixel(30, 30)), 255);
    EXPECT_GT(qRed(out.pixel(30, 30)), qRed(out.pixel(33, 30)));
    for (int d = 1; d < 12; ++d) {
        EXPECT_EQ(out.pixel(30 + d, 30), out.pixel(30 - d, 30)) << d;
        EXPECT_EQ(out.pixel(30, 30 + d), out.pixel(30, 30 - d)) << d;
        // Mirrored pixels must match exactly, but the horizontal and vertical spread may differ by
        // one level of rounding.
        EXPECT_NEAR(qRed(out.pixel(30 + d, 30)), qRed(out.pixel(30, 30 + d)), 1) << d;
    }
}

TEST_F(WallpaperPaintersTest, BlurClampsEdgesAndAPartEqualsTheWhole)
{
    QImage white(40, 30, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // The part touches two image borders. If pixels beyond them counted as transparent, the corner
    // would lose alpha and no longer be pure white.
    const QImage corner = app::blurred(white, QRect(0, 0, 10, 10), 6);
    for (int y = 0; y < corner.height(); ++y)
        for (int x = 0; x < corner.width(); ++x)
            ASSERT_EQ(corner.pixel(x, y), qRgba(255, 255, 255, 255)) << x << "," << y;

    const QImage picture = stripes(120, 90);
    // The part starts at x = 50, inside a blue bar that begins at 48. Its left pixels need the red
    // bar before it, so a blur that clamped at the part's edge instead of the picture's would
    // differ from the whole.
    const QRect part(50, 10, 30, 40);
    EXPECT_EQ(app::blurred(picture, part, 5), app::blurred(picture, picture.rect(), 5).copy(part));
}

} // namespace
