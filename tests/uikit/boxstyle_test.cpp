#include "uikit/boxstyle.h"
#include "uikit/skinmgr.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace app;

namespace {

// In the light skin: primary is opaque blue, surface opaque white.
const BoxStyle kFramed{.fill = SkinRole::surface, .border = SkinRole::primary, .borderWidth = 1, .radii = allCorners(2)};

BoxStyle framed(qreal width)
{
    BoxStyle s = kFramed;
    s.borderWidth = width;
    return s;
}

struct BoxRow {
    const char* name;
    BoxStyle style;
    QRectF rect;
    qreal dpr;
    int borderDevicePx; // device pixel rows of border colour at the middle of the top edge
};
void PrintTo(const BoxRow& c, std::ostream* os) { *os << c.name; }

// The painted device pixels of an image: the bounds of every pixel that is not transparent.
QRect paintedBounds(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

class BoxStyleTable : public ::testing::TestWithParam<BoxRow> {
protected:
    void SetUp() override { SkinMgr::setSkinIndex(0); }
};

TEST_P(BoxStyleTable, PathBoundsAndBorderInset)
{
    const BoxRow& row = GetParam();
    const qreal half = row.style.hasBorder() ? row.style.borderWidth / 2 : 0;
    const QRectF line = row.rect.adjusted(half, half, -half, -half);

    const BoxGeometry g = boxGeometry(row.rect, row.style);
    EXPECT_EQ(g.fill.boundingRect(), line);
    EXPECT_EQ(g.border.isEmpty(), !row.style.hasBorder());
    if (row.style.hasBorder()) {
        EXPECT_EQ(g.border.boundingRect(), line);
        EXPECT_EQ(g.borderWidth, row.style.borderWidth);
    }

    // Painted at the ratio: nothing spills out of the rect, and it fills the rect.
    const QSize logical(int(row.rect.right()) + 4, int(row.rect.bottom()) + 4);
    QImage img(QSize(std::ceil(logical.width() * row.dpr), std::ceil(logical.height() * row.dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(row.dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        paintBox(p, row.rect, row.style);
    }
    const QRect device = QRectF(row.rect.topLeft() * row.dpr, row.rect.size() * row.dpr).toAlignedRect();
    EXPECT_EQ(paintedBounds(img), device);

    // The border lies inside the rect: its device rows first, then the fill.
    const int x = device.center().x();
    const QRgb border = SkinMgr::primary().rgba();
    const QRgb fill = SkinMgr::surface().rgba();
    for (int k = 0; k < row.borderDevicePx; ++k)
        EXPECT_EQ(img.pixel(x, device.top() + k), border) << "border row " << k;
    EXPECT_EQ(img.pixel(x, device.top() + row.borderDevicePx), fill);
}

INSTANTIATE_TEST_SUITE_P(Rows, BoxStyleTable, ::testing::Values(
    BoxRow{"fill_only_at_1", boxlooks::dialog, QRectF(2, 2, 40, 20), 1.0, 0},
    BoxRow{"one_px_border_at_1", kFramed, QRectF(2, 2, 40, 20), 1.0, 1},
    BoxRow{"one_px_border_at_3", kFramed, QRectF(1, 1, 20, 10), 3.0, 3},
    BoxRow{"half_px_border_at_2", framed(0.5), QRectF(1, 1, 30, 12), 2.0, 1},
    BoxRow{"two_thirds_border_at_1_5", framed(2.0 / 3.0), QRectF(2, 2, 40, 20), 1.5, 1},
    BoxRow{"two_px_border_at_1_5", framed(2), QRectF(2, 2, 40, 20), 1.5, 3},
    BoxRow{"square_corners_at_1_5", BoxStyle{.fill = SkinRole::surface, .radii = {8, 0, 0, 8}}, QRectF(2, 2, 40, 20), 1.5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxStyle, CornersFollowTheirOwnRadius)
{
    SkinMgr::setSkinIndex(0);
    QImage img(QSize(60, 30), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        paintBox(p, QRectF(0, 0, 60, 30), BoxStyle{.fill = SkinRole::primary, .radii = {10, 0, 0, 10}});
    }
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);       // rounded top left
    EXPECT_EQ(qAlpha(img.pixel(59, 0)), 255);    // square top right
    EXPECT_EQ(qAlpha(img.pixel(59, 29)), 255);   // square bottom right
    EXPECT_EQ(qAlpha(img.pixel(0, 29)), 0);      // rounded bottom left
    // A radius past half the shorter side is held there, never drawn inside out.
    EXPECT_EQ(roundedPath(QRectF(0, 0, 40, 10), allCorners(50)).boundingRect(), QRectF(0, 0, 40, 10));
}

TEST(BoxStyle, RolesAreReadWhenPaintedAndTheShadowCanSkipTheDarkSkin)
{
    SkinMgr::setSkinIndex(1);
    EXPECT_EQ(SkinColor(SkinRole::popUpColor).resolve(SkinMgr::palette()), SkinMgr::popUpColor());
    EXPECT_NEAR(SkinColor(SkinRole::primary, 0.05).resolve(SkinMgr::palette()).alphaF(), 0.05, 1e-3);
    EXPECT_TRUE(SkinColor().isNone());
    EXPECT_EQ(SkinColor().resolve(SkinMgr::palette()).alpha(), 0);

    // The right-slide panel casts its shadow in the light skin only.
    const auto paintedOutside = [] {
        QImage img(QSize(120, 80), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            paintBox(p, QRectF(30, 20, 60, 40), boxlooks::rightSlidePanel);
        }
        return qAlpha(img.pixel(26, 40)) > 0; // left of the box, where the shadow falls
    };
    EXPECT_FALSE(paintedOutside());
    SkinMgr::setSkinIndex(0);
    EXPECT_TRUE(paintedOutside());
}

} // namespace
