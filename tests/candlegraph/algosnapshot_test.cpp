// Pictures of what the computations leave on the bars, for a person to look at: the main pane
// with MA, BOLL, the volume profile and the three pattern marks, and the ATR and spread panes.
// A plain painter of this test draws them (the chart's own panes draw them in the app) on a
// widget rendered offscreen; the test asserts the pictures' structure, never their pixels.
#include "algofixture.h"
#include "chartfixture.h"

#include "candlegraph/holder/dataholder.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace candlegraph;
using algotest::I;

namespace {

// Bar j of n (oldest first) across a rect, prices lo..hi up its height.
struct PlotFrame {
    QRectF rect;
    int n = 0;
    // The two must differ, because y divides by hi - lo; the painters widen the range before they
    // draw.
    double lo = 0, hi = 1;
    // The half step puts the point in the middle of the bar's slot: 89 bars over 810 pixels give
    // slots of about 9.1, so bar 0 sits about 4.55 right of the left edge.
    [[nodiscard]] double x(size_t j) const { return rect.left() + (double(j) + 0.5) * rect.width() / n; }
    // Widget y grows downward, so the price is measured up from the bottom: lo lands on the bottom
    // edge and hi on the top edge.
    [[nodiscard]] double y(double v) const { return rect.bottom() - (v - lo) / (hi - lo) * rect.height(); }
    [[nodiscard]] double slot() const { return rect.width() / n; }
};

// The tally of what paintMain drew. The test compares these counts with the computed data, which
// lets it check the picture without looking at pixels.
struct Drawn {
    int candles = 0;
    std::vector<int> linePoints; // per line, in the order drawn
    int profileRows = 0;
    int valueAreaRows = 0;
    int marksAbove = 0;
    int marksBelow = 0;
    int insideLines = 0;
};

// Draws one line through the bars whose slot has a value; returns its points.
int polyline(QPainter& p, const PlotFrame& f, const CandleList& bars, double CandleMo::*slot, QColor color)
{
    QPainterPath path;
    int points = 0;
    for (size_t j = 0; j < bars.size(); ++j) {
        const double v = (*bars[j]).*slot;
        if (v == I)
            continue;
        const QPointF pt(f.x(j), f.y(v));
        // The first point only moves the pen, later ones extend the path; the increment counts the
        // point in both cases.
        points++ == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(QPen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    return points;
}

void triangle(QPainter& p, QPointF tip, bool pointsDown, QColor color)
{
    // A negative offset puts the base 6 pixels above the tip, since y grows downward, and so the
    // triangle points down.
    const double s = pointsDown ? -6 : 6;
    QPolygonF t{tip, tip + QPointF(-4, s), tip + QPointF(4, s)};
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(t);
}

// A widget that paints through a function of the test.
class Canvas final : public QWidget {
public:
    Canvas(QSize size, std::function<void(QPainter&, QSize)> paint) : m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x16, 0x1A, 0x25));
        m_paint(p, size());
    }

private:
    // May hold references to the caller's locals, so the canvas must not outlive them; in snapshot
    // both end together.
    std::function<void(QPainter&, QSize)> m_paint;
};

// Fits one price scale over candles and bands, then paints candles, lines, profile and marks in
// that order, so later items cover earlier ones. Counting happens beside each drawing call.
Drawn paintMain(QPainter& p, QSize image, const DataHolder& h)
{
    Drawn d;
    const CandleList bars = algotest::oldestFirst(h.candles);
    // The plot ends 140 pixels before the right edge of the image, which leaves that strip free
    // for the volume profile.
    PlotFrame f{QRectF(10, 20, image.width() - 150, image.height() - 40), int(bars.size())};
    f.lo = std::numeric_limits<double>::max();
    f.hi = std::numeric_limits<double>::lowest();
    for (const auto& c : bars) {
        f.lo = std::min({f.lo, c->low, c->bollDn == I ? c->low : c->bollDn});
        f.hi = std::max({f.hi, c->high, c->bollUp == I ? c->high : c->bollUp});
    }
    // The margin also keeps hi above lo when all prices are equal, so y does not divide by zero.
    f.lo -= 1;
    f.hi += 1;

    for (size_t j = 0; j < bars.size(); ++j) {
        const CandleMo& c = *bars[j];
        const QColor color = c.close >= c.open ? QColor(0xFD, 0x80, 0x81) : QColor(0x80, 0xC4, 0xA0);
        p.setPen(color);
        p.drawLine(QPointF(f.x(j), f.y(c.high)), QPointF(f.x(j), f.y(c.low)));
        const double top = f.y(std::max(c.open, c.close)), bottom = f.y(std::min(c.open, c.close));
        // A bar whose open equals its close would have a body of no height; the minimum of one
        // pixel keeps it visible.
        p.fillRect(QRectF(f.x(j) - f.slot() * 0.35, top, f.slot() * 0.7, std::max(1.0, bottom - top)), color);
        ++d.candles;
    }
    // The order of these six calls is the order of linePoints, and the test relies on it: index 0
    // is ma1 and index 3 is bollUp.
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::ma1, QColor(0x8F, 0x7F, 0xF8)));
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::ma2, QColor(0xFF, 0x87, 0x47)));
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::ma3, QColor(0x6C, 0xBD, 0xD7)));
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::bollUp, QColor(0x8B, 0xA5, 0xEB)));
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::bollMb, QColor(0xFD, 0x80, 0x81)));
    d.linePoints.push_back(polyline(p, f, bars, &CandleMo::bollDn, QColor(0x80, 0xC4, 0xA0)));

    // The profile at the right edge: rising then falling volume per row, the value area
    // brighter, the point of control outlined.
    const VpMo& vp = *h.vpData;
    // The prices are row edges, one more than there are rows: 25 edges make 24 rows. The check for
    // empty keeps the unsigned subtraction from wrapping round.
    const size_t rows = vp.prices.empty() ? 0 : vp.prices.size() - 1;
    for (size_t k = 0; k < rows; ++k) {
        const double y0 = f.y(vp.prices[k + 1]), y1 = f.y(vp.prices[k]);
        // A row total is at most 50 after scaling, so the longest row is 120 pixels and stays
        // inside the free strip.
        const double rise = vp.volumes[k] * 2.4, fall = vp.volumes[rows + k] * 2.4;
        const int alpha = vp.valueAreaFlags[k] ? 200 : 90;
        const double right = image.width() - 10;
        p.fillRect(QRectF(right - rise, y0, rise, y1 - y0 - 1), QColor(0x8B, 0xA5, 0xEB, alpha));
        p.fillRect(QRectF(right - rise - fall, y0, fall, y1 - y0 - 1), QColor(0xFF, 0x87, 0x47, alpha));
        if (qint64(k) == vp.pocIndex) {
            p.setPen(QPen(QColor(0xFD, 0x80, 0x81), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(right - rise - fall, y0, rise + fall, y1 - y0 - 1));
        }
        ++d.profileRows;
        // Adds 1 for a flagged row and 0 otherwise; k stays in the first half of the flags, the
        // half that marks rows.
        d.valueAreaRows += vp.valueAreaFlags[k];
    }

    // Pattern marks: pin bar and engulfing as triangles, inside bar as short lines.
    for (size_t j = 0; j < bars.size(); ++j) {
        const CandleMo& c = *bars[j];
        // The casts to the shared base give both list entries one type, which the braced list
        // needs to be looped over.
        for (const TwoValueMarkMo* m : {static_cast<const TwoValueMarkMo*>(&c.pinBar()),
                                        static_cast<const TwoValueMarkMo*>(&c.epi())}) {
            if (m->top != I) {
                triangle(p, QPointF(f.x(j), f.y(m->top) - 3), false, QColor(0x80, 0xC4, 0xA0));
                ++d.marksAbove;
            }
            if (m->bottom != I) {
                triangle(p, QPointF(f.x(j), f.y(m->bottom) + 3), true, QColor(0xFD, 0x80, 0x81));
                ++d.marksBelow;
            }
        }
        for (double v : {c.pgl().top, c.pgl().bottom}) {
            if (v == I)
                continue;
            p.setPen(QPen(QColor(0xE4, 0xCD, 0x33), 1.5));
            // The line runs four bars to the right but stops at the last bar: with 89 bars, one
            // starting at 86 ends at 88.
            p.drawLine(QPointF(f.x(j), f.y(v)), QPointF(f.x(std::min(j + 4, bars.size() - 1)), f.y(v)));
            ++d.insideLines;
        }
    }
    return d;
}

// A pane of one value per bar: a line, or bars from zero.
int paintPane(QPainter& p, QSize image, const DataHolder& h, double CandleMo::*slot, bool histogram)
{
    const CandleList bars = algotest::oldestFirst(h.candles);
    PlotFrame f{QRectF(10, 10, image.width() - 150, image.height() - 20), int(bars.size())};
    // A histogram starts its range at 0 so that the zero line is always on the scale, even if all
    // values have one sign.
    f.lo = histogram ? 0 : std::numeric_limits<double>::max();
    f.hi = histogram ? 0 : std::numeric_limits<double>::lowest();
    for (const auto& c : bars)
        if ((*c).*slot != I) {
            f.lo = std::min(f.lo, (*c).*slot);
            f.hi = std::max(f.hi, (*c).*slot);
        }
    // Covers equal values: spreads that are all 0 give the range 0 to 1 instead of a division by
    // zero.
    if (f.hi <= f.lo)
        f.hi = f.lo + 1;
    if (!histogram)
        return polyline(p, f, bars, slot, QColor(0xFF, 0x87, 0x47));
    int drawn = 0;
    for (size_t j = 0; j < bars.size(); ++j) {
        const double v = (*bars[j]).*slot;
        if (v == I)
            continue;
        const double y0 = f.y(0), y1 = f.y(v);
        // A negative value has its end below the zero line, so the smaller y is taken as the top
        // and the height is made positive.
        p.fillRect(QRectF(f.x(j) - f.slot() * 0.35, std::min(y0, y1), f.slot() * 0.7, std::abs(y1 - y0)),
                   v >= 0 ? QColor(0xFD, 0x80, 0x81) : QColor(0x80, 0xC4, 0xA0));
        ++drawn;
    }
    return drawn;
}

// Renders the painting offscreen to a snapshot and reads it back.
template <class Paint>
QImage snapshot(QSize size, const QString& name, Paint paint)
{
    Canvas canvas(size, [&](QPainter& p, QSize s) { paint(p, s); });
    return QImage(testkit::saveSnapshot(&canvas, name));
}

int count(const CandleList& list, double CandleMo::*slot)
{
    return int(std::count_if(list.begin(), list.end(), [slot](const CandlePtr& c) { return (*c).*slot != I; }));
}

TEST(AlgorithmSnapshots, MainAtrAndSpreadPanes)
{
    KLineChartController controller;
    DataHolder& h = controller.dataHolder();
    h.fullCode = QStringLiteral("XAUUSD.GOODS");
    h.setPeriod(14);
    // The test calls no algorithm itself: the indicators are chosen before setData, and the
    // painters only read what the controller has left on the bars.
    algotest::selectMain(controller, {&MainIndicatorEnum::ma, &MainIndicatorEnum::boll, &MainIndicatorEnum::vp,
                                      &MainIndicatorEnum::pinBar, &MainIndicatorEnum::pgl, &MainIndicatorEnum::epi});
    h.secondaryIndicators->push_back(&SecondaryIndicatorEnum::atr);
    const CandleList bars = algotest::chart(algotest::patternBars(60));
    controller.setData(bars);
    CandleList paired;
    for (size_t i = 0; i < bars.size(); ++i) {
        const CandlePtr& c = bars[i];
        // Same time and a close shifted by a sine, so each main bar finds its partner and the
        // spreads swing between -1 and 1, on both sides of zero.
        paired.push_back(algotest::candle(c->time, {c->close, c->close, c->close, c->close + std::sin(double(i) / 6)}));
    }
    controller.setDataFss(paired);

    Drawn d;
    // Each paint assigns a whole new tally, so painting the canvas more than once would not add up
    // the counts.
    const QImage main = snapshot(QSize(960, 420), QStringLiteral("algorithms_main"),
                                 [&](QPainter& p, QSize s) { d = paintMain(p, s, h); });
    // A null QImage has the size 0 by 0, so this also fails when no picture came back.
    EXPECT_EQ(main.size(), QSize(960, 420));
    EXPECT_EQ(d.candles, 89);
    EXPECT_EQ(d.linePoints, (std::vector<int>{count(bars, &CandleMo::ma1), count(bars, &CandleMo::ma2),
                                              count(bars, &CandleMo::ma3), count(bars, &CandleMo::bollUp),
                                              count(bars, &CandleMo::bollMb), count(bars, &CandleMo::bollDn)}));
    // The comparison above would hold even if both sides were 0; these two fix the counts at 84
    // and 70 points.
    EXPECT_EQ(d.linePoints[0], 89 - 5);
    EXPECT_EQ(d.linePoints[3], 89 - 19);
    EXPECT_EQ(d.profileRows, 24);
    EXPECT_GT(d.valueAreaRows, 0);
    EXPECT_EQ(d.marksAbove, 1) << "the pin bar";
    EXPECT_EQ(d.marksBelow, 2) << "the engulfing pair";
    EXPECT_EQ(d.insideLines, 2) << "the inside bar's high and low";

    int atrPoints = 0;
    const QImage atr = snapshot(QSize(960, 140), QStringLiteral("algorithms_atr"), [&](QPainter& p, QSize s) {
        atrPoints = paintPane(p, s, h, &CandleMo::atr, false);
    });
    EXPECT_EQ(atr.size(), QSize(960, 140));
    EXPECT_EQ(atrPoints, 89 - 13);

    int spreadBars = 0;
    const QImage spread = snapshot(QSize(960, 140), QStringLiteral("algorithms_spread"), [&](QPainter& p, QSize s) {
        spreadBars = paintPane(p, s, h, &CandleMo::fss, true);
    });
    EXPECT_EQ(spread.size(), QSize(960, 140));
    // The first paired bar has a shift of sin(0), so its spread is 0: it has no height but still
    // counts as drawn, which makes all 89.
    EXPECT_EQ(spreadBars, 89);
}

} // namespace
