#pragma once

// Checks of what a snapshot shows, for the assertions of snapshot tests: the ground the
// screen was painted on and whether its text stands out from it. Colours come in as the
// test expects them (a skin's palette roles), so the kit knows no skin.
#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

class QWidget;

namespace testkit {

// The colour most pixels of the picture (or of area within it) have: the ground.
[[nodiscard]] QColor groundColour(const QImage& image, const QRect& area = {});

// The contrast ratio of two colours as the accessibility guidelines define it, 1 (same
// luminance) to 21 (black on white); alpha is ignored.
[[nodiscard]] double contrastRatio(const QColor& a, const QColor& b);

// The strongest contrast of any pixel of area (all of the picture when empty) against ground:
// the core of a glyph or a line drawn there.
[[nodiscard]] double strongestContrast(const QImage& image, const QColor& ground, const QRect& area = {});

// How many pixels of area are within tolerance (per channel) of the colour.
[[nodiscard]] int pixelsNear(const QImage& image, const QColor& colour, int tolerance = 6, const QRect& area = {});

// Where child lies in the picture of root (root's own coordinates).
[[nodiscard]] QRect areaOf(const QWidget* root, const QWidget* child);

// The ground of the picture (or of area) is the expected colour, within a small tolerance for
// rounding in blending. A screen that stays light in the dark skin fails here.
[[nodiscard]] ::testing::AssertionResult hasGround(const QImage& image, const QColor& expected, const QRect& area = {});

// Something in area stands out by at least minRatio from the ground it lies on there (the
// area's own most common colour): text in the colour of the ground's skin reads; text left in
// the other skin's colour, or on a ground of the other skin, or missing, does not.
[[nodiscard]] ::testing::AssertionResult readsOn(const QImage& image, const QRect& area, double minRatio = 3.0);

} // namespace testkit
