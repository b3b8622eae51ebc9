/*
 * Checks the size and position of the marks the delta overlay places at a bar's high and low, at
 * full and half zoom. Each pass builds a fresh renderer over the shared holder, gives it a frame
 * and a price range by hand, and reads the marks without painting.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/main/overlayrenderers.h"

#include <gtest/gtest.h>

using namespace candlegraph;

TEST(DeltaMarks, SizeFollowsTheZoom)
{
    KLineChartController controller;
    controller.setData({charttest::ohlc(120, 100, 110, 90, 105), charttest::ohlc(60, 100, 110, 90, 105)});
    DataHolder& h = controller.dataHolder();
    h.visibleCount = 2;
    struct Case {
        double scale;
        QSizeF background, foreground;
    };
    for (const Case& c : {Case{1.0, {8, 116}, {30, 30}}, Case{0.5, {4, 58}, {15, 15}}}) {
        h.scaleX = c.scale;
        DeltaIndRenderer delta(&controller, h);
        delta.setFrame(delta, QSizeF(600, 200));
        // The range equals bar 0's own high and low, so the high lies at y 0 and the low at 200.
        delta.highest = 110;
        delta.lowest = 90;
        const auto top = delta.markAt(0, true);
        EXPECT_EQ(top.background.size(), c.background);
        EXPECT_EQ(top.foreground.size(), c.foreground);
        // Top: hanging from 8 above the high, the badge's bottom 7 above it.
        EXPECT_DOUBLE_EQ(top.background.top(), -8);
        EXPECT_DOUBLE_EQ(top.foreground.bottom(), -7);
        EXPECT_DOUBLE_EQ(top.dot.y(), -5.5);
        const auto bottom = delta.markAt(0, false);
        EXPECT_DOUBLE_EQ(bottom.background.bottom(), 200 + 8);
        EXPECT_DOUBLE_EQ(bottom.foreground.top(), 200 + 7);
    }
}
