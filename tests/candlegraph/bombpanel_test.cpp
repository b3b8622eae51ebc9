/*
 * Drives the bomb panel from its row model up to its widget and checks rows, labels, placement,
 * gauge geometry, scrolling, drawing and closing. Two fixtures fill a chart controller's data
 * holder with one-minute bars, bombs and transactions, then mark the panel open on the fifth bar.
 * The model and the widget are both built on that holder, so a test sets candle width, pixel ratio
 * or period on the fixture first and reads rows afterwards. Mouse and wheel input is sent as
 * synthetic Qt events straight to the widget, and the panel's effect on the chart is read back
 * through the holder's open flag.
 */
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/bombpanelwidget.h"

#include "testenv.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace candlegraph;

namespace {

// Builds one record that serves both as a bomb on a bar and as a transaction row. The long side's
// turnover goes into mulOrderTur, the short side's into shortOrderTur.
BombPtr tx(qint64 time, qint64 amount, qint64 longTur, qint64 shortTur)
{
    auto b = std::make_shared<BombMo>();
    b->time = time;
    b->amount = amount;
    b->mulOrderTur = longTur;
    b->shortOrderTur = shortTur;
    return b;
}

// Ten one-minute bars; bars 2..6 carry bombs and a transaction each.
struct Panel {
    KLineChartController controller;
    // Index 0 is the newest bar, 10:09, and each higher index is a minute older: bars[2] is 10:07
    // and the tapped bars[4] is 10:05.
    CandleList bars = charttest::series(10, charttest::feed(2024, 3, 5, 10, 9));

    Panel()
    {
        DataHolder& h = controller.dataHolder();
        controller.setData(bars);
        h.bombPeriodSeconds = 60;
        for (int i = 2; i <= 6; ++i) {
            bars[size_t(i)]->bombs = {tx(bars[size_t(i)]->time, 0, 0, 0)};
            // Transactions are keyed by the exact time of their bar, while their own time lies 5
            // later. A row's time therefore differs from its bar's time, which lets a test tell
            // which of the two the model hands out.
            h.transactionsByBar[bars[size_t(i)]->time] = {tx(bars[size_t(i)]->time + 5, 250'000'000, 7, 3)};
        }
        h.bombPanelOpen = true;
        h.bombPanelCandle = bars[4];
    }
    DataHolder& h() { return controller.dataHolder(); }
};

// Ten one-minute bars, every one with a bomb and a transaction, tapped on the fifth: at
// slots of one physical pixel every bar is a neighbour, so the panel has ten rows.
struct TenRows {
    // With a width of 1 and a ratio of 2 the slot is (1 + 1) / 2 = 1 physical pixel, so five
    // neighbours fit on each side. Around bars[4] that spans -1 to 9, cut to 0 to 9: all ten bars.
    KLineChartController controller;
    CandleList bars = charttest::series(10, charttest::feed(2024, 3, 5, 10, 9));
    // The gauges' colours are global; the chart element sets them from its style when built.
    QColor rise = KLineGlobal::riseColor();
    // Member initialisers run before the constructor body, so rise and fall hold the global
    // colours as they were before the body overwrites them.
    QColor fall = KLineGlobal::fallColor();

    TenRows()
    {
        KLineGlobal::riseColor() = controller.styleHolder().riseColor;
        KLineGlobal::fallColor() = controller.styleHolder().fallColor;
        DataHolder& h = controller.dataHolder();
        controller.setData(bars);
        controller.styleHolder().candleWidth = 1;
        h.devicePixelRatio = 2;
        h.bombPeriodSeconds = 60;
        for (size_t i = 0; i < bars.size(); ++i) {
            bars[i]->bombs = {tx(bars[i]->time, 0, 0, 0)};
            // Amounts run from 1,000,000 on the newest bar to 10,000,000 on the oldest, so no two
            // rows show the same sum.
            h.transactionsByBar[bars[i]->time] = {tx(bars[i]->time + 5, qint64(i + 1) * 1'000'000, 7, 3)};
        }
        h.bombPanelOpen = true;
        h.bombPanelCandle = bars[4];
    }
    // Puts the global gauge colours back, so that tests running later in the same process don't
    // inherit this fixture's style.
    ~TenRows()
    {
        KLineGlobal::riseColor() = rise;
        KLineGlobal::fallColor() = fall;
    }
};

// Sends one wheel event at a point in the widget's own coordinates. A notch of a common mouse
// wheel is 120 in angle; pixels stays null for such a wheel and is filled for a touchpad.
// sendEvent returns only once the widget has handled the event, so the caller can check the offset
// on its next line.
void wheelPanel(QWidget& w, QPointF at, QPoint angle, QPoint pixels = {})
{
    QWheelEvent e(at, w.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

// Plays a whole left-button drag: press, a move to the midpoint, a move to the end, release.
// Events go directly to the widget without hit testing, so the end point may lie far outside it,
// as in the 300 pixel drag below.
void dragPanel(QWidget& w, QPointF from, QPointF to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, w.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    const QPointF mid = (from + to) / 2;
    for (const QPointF& at : {mid, to}) {
        // Qt reports a move with no causing button and the held ones in the button set, hence
        // NoButton followed by LeftButton.
        QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, w.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

} // namespace

// The neighbour count is how many whole slots fit in five physical pixels on each side of the
// tapped bar, the slot being (width + 1) / ratio.
TEST(BombPanel, RowsFromNeighboursWithinFivePhysicalPixels)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    struct Case {
        double candleWidth; // the slot is the width + 1
        double dpr;
        int neighbours;
        size_t rows;
    };
    // Slots of 10, 2 and 1 physical pixels give 5/10 = 0, 5/2 = 2 and 5/1 = 5 neighbours. The last
    // case still has five rows, because only bars 2 to 6 carry bombs.
    const Case cases[] = {{9, 1, 0, 1}, {1, 1, 2, 5}, {1, 2, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candleWidth);
        Panel panel;
        panel.controller.styleHolder().candleWidth = c.candleWidth;
        panel.h().devicePixelRatio = c.dpr;
        BombPanelModel model(panel.h());
        model.updateData();
        EXPECT_EQ(model.neighbourCount(), c.neighbours);
        EXPECT_EQ(model.rows().size(), c.rows);
    }
    Panel panel;
    panel.controller.styleHolder().candleWidth = 1;
    BombPanelModel model(panel.h());
    model.updateData();
    // Newest bar first.
    EXPECT_EQ(model.rows().front()->time, panel.bars[2]->time + 5);
    EXPECT_EQ(model.num(), QStringLiteral("5"));
}

TEST(BombPanel, RowTimesReadTheFeedsClockInEveryZone)
{
    // The time axis under the panel reads the same clock, so a row and its bar agree.
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        testkit::ScopedTimeZone tz{zone};
        Panel panel;
        // Narrow candles bring in the neighbours, so the front row belongs to bars[2] at 10:07. At
        // the default width the only row would be the tapped bar's, 10:05.
        panel.controller.styleHolder().candleWidth = 1;
        BombPanelModel model(panel.h());
        model.updateData();
        ASSERT_FALSE(model.rows().empty());
        EXPECT_EQ(model.time(*model.rows().front()), QStringLiteral("10:07"));
        // The label follows the holder's period at the moment of the call, with no updateData
        // between: past one minute it becomes a range, here 10:07 plus 300 seconds.
        panel.h().bombPeriodSeconds = 300;
        EXPECT_EQ(model.time(*model.rows().front()), QStringLiteral("10:07-10:12"));
    }
}

TEST(BombPanel, PlacementBadgeAndAmounts)
{
    Panel panel;
    BombPanelModel model(panel.h());
    model.updateData();
    EXPECT_EQ(model.panelWidth(), 210);
    // The panel keeps 5 pixels from either side of the chart. Near the left edge it stops at 5;
    // near the right edge it stops at 1000 - 230 - 5 = 765.
    EXPECT_EQ(model.leftEdge(20, 1000), 5);
    panel.h().bombPeriodSeconds = 300;
    model.updateData();
    EXPECT_EQ(model.panelWidth(), 230);
    EXPECT_EQ(model.leftEdge(995, 1000), 765);
    EXPECT_EQ(model.num(), QStringLiteral("$")); // candle width 5: no neighbours
    // 亿 is a hundred million and 万 ten thousand, so 5000 reads as 0.50万 and not as a bare number.
    EXPECT_EQ(BombPanelModel::formatAmount(250000000), QStringLiteral("2.50亿"));
    EXPECT_EQ(BombPanelModel::formatAmount(5000), QStringLiteral("0.50万"));

    // Merging adds up amounts and turnovers (10 + 20, 1 + 3) and takes the time of the later
    // entry. An empty list gives a null pointer, so callers must test the result.
    const auto merged = BombPanelModel::mergeToOne({tx(1, 10, 1, 2), tx(2, 20, 3, 4)});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->time, 2);
    EXPECT_EQ(merged->amount, 30);
    EXPECT_EQ(merged->mulOrderTur, 4);
    EXPECT_FALSE(BombPanelModel::mergeToOne({}));
}

// The split maps 0 to 100 percent onto 10 to 90, so a one-sided gauge still shows both parts: 10 +
// 70 * 0.8 = 66.
TEST(BombPanel, GaugeSplitsWithinTheMargins)
{
    EXPECT_DOUBLE_EQ(BombBarPainter(70).split, 66);
    EXPECT_DOUBLE_EQ(BombBarPainter(0).split, 10);
    EXPECT_DOUBLE_EQ(BombBarPainter(100).split, 90);
    const QSizeF size(65, 16);
    const QRectF longPart = BombBarPainter(70).longPath(size).boundingRect();
    // The long part ends at 66 percent of the width, 42.9, then reaches half the slant's width
    // further, less half a pixel.
    EXPECT_NEAR(longPart.right(), 65 * 0.66 + BombBarPainter::calAngleW(16) / 2 - 0.5, 1e-9);
}

TEST(BombPanel, Snapshot)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    Panel panel;
    panel.controller.styleHolder().candleWidth = 1;
    BombPanelWidget widget(panel.h());
    EXPECT_TRUE(QFileInfo::exists(testkit::saveSnapshot(&widget, QStringLiteral("chart_bomb_panel"))));
    EXPECT_EQ(widget.model().rows().size(), 5u);
    // Closing the widget also clears the open flag in the shared holder, which is how the chart
    // side learns of it.
    widget.close();
    EXPECT_FALSE(panel.h().bombPanelOpen);
}

TEST(BombPanel, RowsBeyondTheFourthScrollIntoViewByWheelAndDrag)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    TenRows rows;
    BombPanelWidget panel(rows.controller.dataHolder());
    ASSERT_EQ(panel.model().rows().size(), 10u);
    const QRectF list = panel.listRect();
    EXPECT_EQ(list.height(), 112);
    // Rows are 28 high and four fit, so the last offset is 280 - 112 = 168.
    EXPECT_EQ(panel.scroll().maxOffset(), 10 * 28 - 112);
    const QPointF inList = list.center();
    struct Step {
        const char* what;
        std::function<void()> act;
        double offset;
        int first;
        int last;
    };
    // The steps build on each other: each starts from the offset the previous one left, so their
    // order matters. The first visible row is offset / 28 rounded down, and a row merely touching
    // the lower edge doesn't count: at 28 the view ends at 140 and row 4 is last, at 38 it ends at
    // 150 and row 5 shows.
    const Step steps[] = {
        {"at the start", [] {}, 0, 0, 3},
        {"one notch down", [&] { wheelPanel(panel, inList, QPoint(0, -120)); }, 28, 1, 4},
        {"a touchpad's 10 pixels", [&] { wheelPanel(panel, inList, QPoint(0, -12), QPoint(0, -10)); }, 38, 1, 5},
        {"dragged up past the end", [&] { dragPanel(panel, inList, inList - QPointF(0, 300)); }, 168, 6, 9},
        {"a notch further stays at the end", [&] { wheelPanel(panel, inList, QPoint(0, -120)); }, 168, 6, 9},
        {"two notches up", [&] { wheelPanel(panel, inList, QPoint(0, 240)); }, 112, 4, 7},
        {"dragged down 20", [&] { dragPanel(panel, inList, inList + QPointF(0, 20)); }, 92, 3, 7},
        {"a wheel over the title row", [&] { wheelPanel(panel, QPointF(60, 10), QPoint(0, -120)); }, 92, 3, 7},
        {"dragged down past the top", [&] { dragPanel(panel, inList, inList + QPointF(0, 400)); }, 0, 0, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_DOUBLE_EQ(panel.scroll().offset, step.offset);
        EXPECT_EQ(panel.scroll().firstVisible(), step.first);
        EXPECT_EQ(panel.scroll().lastVisible(), step.last);
    }
    // Opened again, the list starts at its first row.
    wheelPanel(panel, inList, QPoint(0, -360));
    panel.updateData();
    EXPECT_EQ(panel.scroll().offset, 0);

    // Three rows fit: nothing scrolls and no scrollbar shows.
    BombRowsScroll three;
    three.setRows(3);
    EXPECT_EQ(three.viewportHeight(), 84);
    EXPECT_FALSE(three.scrollable());
    three.scrollBy(50);
    EXPECT_EQ(three.offset, 0);
    EXPECT_EQ(three.lastVisible(), 2);
}

TEST(BombPanel, SnapshotsScrolledPastTheFourthRow)
{
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const bool wasDark = KLineGlobal::isDarkMode();
    for (const charttest::Look& look : charttest::kLooks) {
        SCOPED_TRACE(look.name);
        KLineGlobal::setDarkMode(look.dark);
        TenRows rows;
        StyleHolder& s = rows.controller.styleHolder();
        if (look.dark) {
            s.bgColor = QColor::fromRgba(0xFF15171Cu);
            s.darkBgColor = QColor::fromRgba(0xFF22252Du);
            s.textColor = QColor::fromRgba(0x80FFFFFFu);
            s.lineColor = QColor::fromRgba(0x1AFFFFFFu);
        }
        BombPanelWidget panel(rows.controller.dataHolder());
        // Eight notches ask for 8 * 28 = 224, beyond the maximum of 168, so the list rests at its
        // end with row 6 on top.
        wheelPanel(panel, panel.listRect().center(), QPoint(0, -120 * 8));
        EXPECT_EQ(panel.scroll().firstVisible(), 6);
        const QString path = testkit::saveSnapshot(&panel, QStringLiteral("chart_bomb_panel_scrolled_%1").arg(look.name));
        const QImage shot(path);
        ASSERT_FALSE(shot.isNull());
        // Image and widget having the same size is what lets the widget's coordinates below be
        // used directly as pixel positions.
        EXPECT_EQ(shot.size(), panel.size());
        // The look's panel colour under the rows, and the scrollbar's thumb at the track's end.
        const QColor panelColour = look.dark ? s.darkBgColor : s.bgColor;
        const QRectF list = panel.listRect();
        EXPECT_EQ(shot.pixelColor(QPoint(4, int(list.top()) + 3)), panelColour);
        const QPoint thumbEnd(panel.width() - 2, int(list.bottom()) - 4);
        EXPECT_NE(shot.pixelColor(thumbEnd), panelColour);
        const QPoint trackTop(panel.width() - 2, int(list.top()) + 4);
        // With the thumb at the bottom, the top of the track shows plain panel colour.
        EXPECT_EQ(shot.pixelColor(trackTop), panelColour);
    }
    KLineGlobal::setDarkMode(wasDark);
}

// Shown over a chart, the panel fades in and lays a layer over the whole chart beneath it:
// a tap there closes it, a tap on the panel does not. Its help and close pictures are drawn.
TEST(BombPanel, ATapOutsideClosesItAndItFadesInOverTheChart)
{
    Panel panel;
    panel.controller.styleHolder().candleWidth = 1;
    QWidget chart;
    chart.resize(800, 500);
    // The chart owns the panel as its parent. It is declared after the fixture and so destroyed
    // first, taking the widget away while the holder it refers to still exists.
    auto* widget = new BombPanelWidget(panel.h(), &chart);
    chart.show();
    widget->updateData();
    ASSERT_TRUE(widget->isVisible());
    QWidget* layer = widget->outsideLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), chart.rect());
    EXPECT_LT(widget->opacity(), 1.0) << "invisible until placed";
    // The fade and the layer's resizing need the event loop, so QTRY_COMPARE keeps processing
    // events until the value matches or time runs out.
    QTRY_COMPARE(widget->opacity(), 1.0);
    chart.resize(900, 600);
    QTRY_COMPARE(layer->geometry(), chart.rect());
    // The pictures stand where the title row's icons go.
    const QImage shot = widget->grab().toImage();
    for (const QRectF& r : {widget->helpIconRect(), widget->closeIconRect()}) {
        int inked = 0;
        // The icon's top left pixel stands for the background; more than four pixels differing
        // from it count as a drawn picture.
        const QColor ground = shot.pixelColor(r.toRect().topLeft() + QPoint(0, 0));
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                if (shot.pixelColor(x, y) != ground)
                    ++inked;
        EXPECT_GT(inked, 4) << r.x();
    }

    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() - 4));
    EXPECT_TRUE(widget->isVisible()) << "a tap on the panel keeps it";
    // A null point means that no corner was free. The candidates are inset by 5, so none of them
    // can be (0, 0) and be mistaken for it.
    QPoint outside;
    for (const QPoint& corner : {QPoint(5, 5), QPoint(chart.width() - 5, 5), QPoint(5, chart.height() - 5),
                                 QPoint(chart.width() - 5, chart.height() - 5)})
        if (!widget->geometry().contains(corner))
            outside = corner;
    ASSERT_FALSE(outside.isNull());
    // The layer covers exactly the chart's rectangle, so a point in chart coordinates is the same
    // point on the layer.
    QTest::mouseClick(layer, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(panel.h().bombPanelOpen);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(layer->isVisible());
}
