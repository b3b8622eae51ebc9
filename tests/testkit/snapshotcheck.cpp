/*
 * Measures the pixels of a rendered picture so that a test can judge its background and whether
 * anything drawn on it is legible. The three scans convert the picture to 32-bit ARGB, clip the
 * asked area to it and walk it row by row. The two assertions build on them: hasGround compares
 * the most frequent colour with an expected one, and readsOn passes that colour on to
 * strongestContrast over the same area. Nothing is kept between calls.
 */
#include "snapshotcheck.h"

#include <QHash>
#include <QWidget>
#include <cmath>
#include <cstdlib>

namespace testkit {
namespace {

// An area wholly outside the picture gives an empty rect, not the whole picture. The scan loops
// then run zero times and their callers return their starting values.
QRect clampedArea(const QImage& image, const QRect& area)
{
    return area.isEmpty() ? image.rect() : area.intersected(image.rect());
}

// Undoes the sRGB curve: channels 0 to 10 take the linear branch (10 / 255 is about 0.039), higher
// ones the power branch, and 255 comes out as 1.
double linearChannel(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& c)
{
    return 0.2126 * linearChannel(c.red()) + 0.7152 * linearChannel(c.green()) + 0.0722 * linearChannel(c.blue());
}

QString describe(const QColor& c) { return c.name(QColor::HexArgb); }

} // namespace

QColor groundColour(const QImage& source, const QRect& area)
{
    // The rows are read as QRgb below, which holds only for a 32-bit, non-premultiplied layout.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRect r = clampedArea(image, area);
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[line[x]];
    }
    // Transparent black is the answer when no pixel was counted; hasGround rejects it by its
    // alpha.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first stays, and QHash iterates in no fixed order, so an evenly
        // split area has no dependable ground.
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgba(best);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The larger luminance goes on top, so the arguments may be swapped. White on black gives 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongestContrast(const QImage& source, const QColor& ground, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRect r = clampedArea(image, area);
    // 1 is the lowest ratio there is, so an empty scan reports no contrast.
    double best = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(line[x]), ground));
    }
    return best;
}

int pixelsNear(const QImage& source, const QColor& colour, int tolerance, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRect r = clampedArea(image, area);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            // The comparison adds 0 or 1. Each channel is tested alone: with tolerance 6, a red of
            // 100 accepts 94 to 106. Alpha is not compared.
            n += std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance
                && std::abs(qBlue(p) - colour.blue()) <= tolerance;
        }
    }
    return n;
}

QRect areaOf(const QWidget* root, const QWidget* child)
{
    // mapTo needs root to be an ancestor of child. The result is in widget coordinates, which
    // match image pixels at a device pixel ratio of 1.
    return QRect(child->mapTo(root, QPoint(0, 0)), child->size());
}

::testing::AssertionResult hasGround(const QImage& image, const QColor& expected, const QRect& area)
{
    const QColor got = groundColour(image, area);
    const bool same = got.alpha() == 255 && std::abs(got.red() - expected.red()) <= 2
        && std::abs(got.green() - expected.green()) <= 2 && std::abs(got.blue() - expected.blue()) <= 2;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the ground is " << describe(got).toStdString() << ", the skin's is "
                                         << describe(expected).toStdString();
}

::testing::AssertionResult readsOn(const QImage& image, const QRect& area, double minRatio)
{
    const QColor ground = groundColour(image, area);
    const double got = strongestContrast(image, ground, area);
    if (got >= minRatio)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nothing in (" << area.x() << "," << area.y() << " " << area.width() << "x"
                                         << area.height() << ") stands out from " << describe(ground).toStdString()
                                         << " by " << minRatio << ": at best " << got;
}

} // namespace testkit
