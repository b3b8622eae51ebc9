#include "uikit/widgets/backarrow.h"
#include "uikit/skinmgr.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The arrow points left: its tip, the leftmost inked column, sits at the middle height,
// and its arms open to the right, so the rightmost inked column reaches above and below it.
TEST(BackArrowIcon, PointsLeftInTheSkinsStrongTextColour)
{
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        app::SkinMgr::setSkinIndex(skin);
        app::BackArrowIcon icon;
        EXPECT_EQ(icon.size(), QSize(24, 24));
        EXPECT_TRUE(icon.testAttribute(Qt::WA_TransparentForMouseEvents)) << "taps reach the container";
        QImage img(icon.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        icon.render(&img, {}, {}, QWidget::RenderFlags());
        int left = 24, right = -1;
        QList<int> leftYs, rightYs;
        for (int x = 0; x < 24; ++x) {
            for (int y = 0; y < 24; ++y) {
                if (img.pixelColor(x, y).alpha() > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_LT(left, right) << "nothing drawn";
        for (int y = 0; y < 24; ++y) {
            if (img.pixelColor(left, y).alpha() > 128)
                leftYs << y;
            if (img.pixelColor(right, y).alpha() > 128)
                rightYs << y;
        }
        EXPECT_LT(std::abs(leftYs.first() - 12), 3);
        EXPECT_LT(rightYs.first(), 9);
        EXPECT_GT(rightYs.last(), 14);
        const QColor ink = img.pixelColor(left, leftYs.first());
        const QColor want = app::SkinMgr::onSurfaceHigh();
        EXPECT_NEAR(ink.red(), want.red(), 40);
    }
    app::SkinMgr::setSkinIndex(0);
}

} // namespace
