/*
 * Checks that icons are drawn sharply at the device ratio they are shown at. The direct function
 * renders the same SVG from its vectors as the reference, and the ratio tests compare SvgIcon's
 * pixmaps and painting with it pixel by pixel. Further tests cover reuse of pixmaps per ratio and
 * the result for an asset that does not exist.
 */
#include "uikit/svgicon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace app;

namespace {

const QString kAsset = QStringLiteral("assets/svg/copy.svg");
const QSize kSize(16, 16);

// The asset drawn straight from its vectors at the ratio: what a sharp icon looks like.
QImage direct(qreal dpr, std::optional<QColor> tint = std::nullopt)
{
    // The size is in device pixels: 16 px at ratio 1.5 gives an image of 24 x 24.
    QImage img(kSize * dpr, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With the painter scaled, the drawing and the tint can both use the logical 16 x 16
    // rectangle.
    p.scale(dpr, dpr);
    QSvgRenderer(QStringLiteral(":/") + kAsset).render(&p, QRectF(QPointF(0, 0), QSizeF(kSize)));
    if (tint) {
        // SourceIn keeps the alpha of what is already drawn and takes the colour from the fill, so
        // only the icon's shape is tinted.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(kSize)), *tint);
    }
    return img;
}

// QImage equality also requires equal formats, so pixmaps are brought to the format direct uses.
QImage pixels(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

class SvgIconRatio : public ::testing::TestWithParam<qreal> {};

TEST_P(SvgIconRatio, RasterisedAtTheRatioItIsShownAt)
{
    const qreal dpr = GetParam();
    ASSERT_TRUE(SvgIcon::exists(kAsset));
    const QPixmap pm = SvgIcon::pixmap(kAsset, kSize, dpr);
    EXPECT_EQ(pm.devicePixelRatio(), dpr);
    EXPECT_EQ(pm.size(), kSize * dpr);
    // Not resampled from another ratio: the same pixels as the vectors drawn at this one.
    EXPECT_EQ(pixels(pm), direct(dpr));
    EXPECT_EQ(pixels(SvgIcon::pixmap(kAsset, kSize, dpr, QColor(Qt::red))), direct(dpr, QColor(Qt::red)));
}

TEST_P(SvgIconRatio, PaintingUsesThePaintersDeviceRatio)
{
    const qreal dpr = GetParam();
    QImage target(QSize(40, 40) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    target.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&target);
        SvgIcon::paint(p, kAsset, QRectF(QPointF(8, 8), QSizeF(kSize)));
    }
    target.setDevicePixelRatio(1);
    // The cut-out is in device pixels too: at ratio 1.5 it starts at (12, 12) and measures 24 x
    // 24.
    EXPECT_EQ(target.copy(QRect(QPoint(8, 8) * dpr, kSize * dpr)), direct(dpr));
}

TEST_P(SvgIconRatio, KeptPerRatio)
{
    const qreal dpr = GetParam();
    const QPixmap first = SvgIcon::pixmap(kAsset, kSize, dpr);
    // An equal cacheKey means that the same pixmap data was handed out again, not merely an
    // identical drawing.
    EXPECT_EQ(SvgIcon::pixmap(kAsset, kSize, dpr).cacheKey(), first.cacheKey());
    const QPixmap other = SvgIcon::pixmap(kAsset, kSize, dpr * 2);
    EXPECT_NE(other.cacheKey(), first.cacheKey());
    EXPECT_EQ(other.devicePixelRatio(), dpr * 2);
}

// Test names may not contain a dot, so ratios are multiplied by ten: x10, x15 and x30.
INSTANTIATE_TEST_SUITE_P(Ratios, SvgIconRatio, ::testing::Values(1.0, 1.5, 3.0),
                         [](const auto& info) { return "x" + std::to_string(int(info.param * 10)); });

TEST(SvgIcon, AMissingAssetPaintsNothing)
{
    // A missing asset must still give a pixmap of the requested size, fully transparent, rather
    // than a null one.
    const QPixmap pm = SvgIcon::pixmap(QStringLiteral("assets/svg/no_such_icon.svg"), kSize, 1.0);
    EXPECT_EQ(pm.size(), kSize);
    EXPECT_EQ(pixels(pm), [] { QImage i(kSize, QImage::Format_ARGB32_Premultiplied); i.fill(Qt::transparent); return i; }());
}

} // namespace
