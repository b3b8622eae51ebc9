// Drawn lines rendered offscreen in both looks, for a person to look at: each tool through its
// states (anchors, guides, labels, highlighted ranges, levels), and the drawing board with each
// of its choosers open. Each picture is a grid of frames, one per state.
#include "chartfixture.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/gesture/klinegesturehandler.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/drawboardwidget.h"
#include "candlegraph/widget/klinechartwidget.h"

#include "testenv.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::kLooks;
using charttest::Look;

namespace {

// The light look sets no colours here and keeps what the config is built with; the dark look must
// overwrite them itself, as isDarkMode alone is just a flag on the config.
std::shared_ptr<KLineConfigMo> drawnChartConfig(bool dark)
{
    auto c = std::make_shared<KLineConfigMo>();
    c->mainChartType = MainChartTypeEnum::candle;
    c->period = 1;
    c->fullCode = QStringLiteral("XAUUSD.FXCM");
    c->autoChartHeight = true;
    c->isDarkMode = dark;
    if (dark) {
        c->bgColor = c->darkBgColor = QColor::fromRgba(0xFF15171Cu);
        // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
        // 0x1A is 26 of 255, so the grid is white at about a tenth of full strength; the text and
        // cross colours below are translucent in the same way.
        c->gridColor = QColor::fromRgba(0x1AFFFFFFu);
        c->subTextColor = QColor::fromRgba(0x80FFFFFFu);
        c->crossColor = QColor::fromRgba(0x99FFFFFFu);
        c->headerTextColor = QColor::fromRgba(0xCCFFFFFFu);
        c->extremeColor = QColor::fromRgba(0xFFA0A4AEu);
    }
    return c;
}

// The widget holds a pointer to the controller, so the controller is declared first: members are
// destroyed in reverse order, and the widget goes while its controller still exists.
struct DrawnChart {
    KLineChartController controller;
    std::unique_ptr<KLineChartWidget> widget;

    explicit DrawnChart(bool dark)
    {
        widget = std::make_unique<KLineChartWidget>(drawnChartConfig(dark), &controller);
        // Drawn by finger: a new line starts on the middle bar and the drags below move it.
        controller.dataHolder().lastPointerKind = PointerKind::touch;
        controller.setData(charttest::walk(400));
        widget->resize(720, 380);
        // The widget counts as shown and gets its layout and events, but no window appears on the
        // screen.
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        // A timeout is recorded as a failure after two seconds and the constructor goes on,
        // because the ASSERT macros return from their function and can't be used in a constructor.
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.dataHolder().resourceHolder->isLoaded; }, 2000));
        settle();
    }
    KLineGestureHandler& gestures() { return widget->body()->gestureHandler(); }
    // Runs the event loop before and after flushFrame(), so that work queued by the last gesture,
    // and work queued by the flush itself, is handled before a frame is grabbed or a state is
    // read.
    void settle()
    {
        QTest::qWait(20);
        widget->flushFrame();
        QTest::qWait(20);
    }
    // Calls the gesture handler directly, so no Qt mouse event and no tap timing is involved. The
    // point is the same for every tap: the tests position anchors with drag() and use the tap to
    // step the line to its next status.
    void tap()
    {
        gestures().onTapDown(TapEvent{{3, 3}});
        gestures().onTap(TapEvent{{3, 3}});
        gestures().onTapUp(TapEvent{{3, 3}});
        settle();
    }
    // Passes the whole delta in one move update. onTap() is left out on purpose: with it the
    // gesture would also count as a tap and could step the line's status.
    void drag(QPointF delta)
    {
        gestures().onTapDown(TapEvent{{3, 3}});
        MoveEvent e;
        e.delta = delta;
        gestures().onMoveUpdate(e);
        settle();
        gestures().onTapUp(TapEvent{{3, 3}});
        settle();
    }
    QImage frame() { return widget->grab().toImage(); }
};

// Frames side by side, two to a row, each with its caption.
void saveGrid(const std::vector<std::pair<QString, QImage>>& frames, const QString& name)
{
    // The first frame sets the cell size for all, so the list must not be empty and the frames
    // should be equally large.
    const QSize one = frames.front().second.size();
    const int cols = 2;
    // Adding one before the division rounds up for two columns: 3 frames give 4 / 2 = 2 rows, and
    // 4 frames give 5 / 2 = 2. Another column count needs another formula.
    const int rows = int(frames.size() + 1) / cols;
    QImage grid(one.width() * cols, (one.height() + 20) * rows, QImage::Format_ARGB32_Premultiplied);
    grid.fill(Qt::gray);
    QPainter p(&grid);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Each row is a frame's height plus 20 pixels for the caption. With frames 380 high, frame
        // 2 lands in column 0 of row 1, at x = 0 and y = 400.
        const int x = int(i % cols) * one.width(), y = int(i / cols) * (one.height() + 20);
        p.setPen(Qt::black);
        p.drawText(QRect(x + 6, y, one.width(), 20), Qt::AlignVCenter, frames[i].first);
        p.drawImage(QPoint(x, y + 20), frames[i].second);
    }
    // Painting has to end before the image is turned into a pixmap below.
    p.end();
    // saveSnapshot() takes a widget, so the finished grid is put in a label of exactly its size.
    QLabel label;
    label.setPixmap(QPixmap::fromImage(grid));
    label.resize(grid.size());
    const QString path = testkit::saveSnapshot(&label, name);
    // The test checks that a file was written, not what the picture shows.
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// The dark mode flag is global to the process, so it is saved before each test and put back
// afterwards, whatever look was drawn last.
class DrawSnapshots : public ::testing::Test {
protected:
    void SetUp() override { m_dark = KLineGlobal::isDarkMode(); }
    void TearDown() override { KLineGlobal::setDarkMode(m_dark); }
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    bool m_dark = false;
};

} // namespace

TEST_F(DrawSnapshots, EachToolThroughItsStates)
{
    const std::pair<DrawLineEnum, const char*> tools[] = {{DrawLineEnum::trendLine, "trend"},
                                                          {DrawLineEnum::fibonacciLine, "fibonacci"},
                                                          {DrawLineEnum::horizontalLine, "horizontal"},
                                                          {DrawLineEnum::verticalLine, "vertical"}};
    for (const Look& look : kLooks) {
        for (const auto& [kind, name] : tools) {
            DrawnChart chart(look.dark);
            chart.controller.addDrawLine(kind);
            chart.settle();
            // The first anchor is still loose at status 0, so this drag moves it off the middle
            // bar before the tap fixes it.
            chart.drag({-140, -50});
            auto line = chart.controller.dataHolder().drawLines.back();
            std::vector<std::pair<QString, QImage>> frames;
            frames.emplace_back(QStringLiteral("status 0"), chart.frame());
            chart.tap();
            // A tool with two anchors stops at status 1 to have its second one placed, which gives
            // four frames. A tool with one anchor goes from 0 straight to 2 and gives three.
            if (line->status == 1) {
                chart.drag({230, 110});
                frames.emplace_back(QStringLiteral("status 1"), chart.frame());
                chart.tap();
            }
            EXPECT_EQ(line->status, 2);
            // A missing board ends the whole test here, including the looks and tools still to
            // come.
            ASSERT_TRUE(chart.widget->drawBoard());
            frames.emplace_back(QStringLiteral("status 2 (board)"), chart.frame());
            chart.tap();
            EXPECT_EQ(line->status, 3);
            EXPECT_FALSE(chart.widget->drawBoard());
            frames.emplace_back(QStringLiteral("status 3"), chart.frame());
            saveGrid(frames, QStringLiteral("drawline_%1_%2").arg(QLatin1String(name), QLatin1String(look.name)));
        }
    }
}

TEST_F(DrawSnapshots, TheBoardAndItsThreeChoosers)
{
    for (const Look& look : kLooks) {
        for (const double y : {20.0, 300.0}) {
            DrawnChart chart(look.dark);
            // Set before the line exists, so the board comes up at this place. The two heights put
            // it near the top and near the bottom of a chart 380 high, which shows the choosers
            // opening at both ends.
            chart.controller.dataHolder().drawBoardOffset = QPointF(180, y);
            chart.controller.addDrawLine(DrawLineEnum::trendLine);
            chart.settle();
            chart.drag({-100, 40});
            chart.tap();
            chart.drag({160, -60});
            chart.tap();
            // The pointer is good while the line stays selected. No tap may follow from here on,
            // since a further tap lets the line go and takes the board away.
            DrawBoardWidget* board = chart.widget->drawBoard();
            ASSERT_TRUE(board);
            board->measureBoard();
            std::vector<std::pair<QString, QImage>> frames;
            frames.emplace_back(QStringLiteral("board"), chart.frame());
            // No settle is needed between opening a chooser and taking the frame: grab() renders
            // the widget at once, without waiting for a paint event.
            board->openColorChooser();
            frames.emplace_back(QStringLiteral("colours"), chart.frame());
            board->openSizeChooser();
            frames.emplace_back(QStringLiteral("widths"), chart.frame());
            board->openStyleChooser();
            frames.emplace_back(QStringLiteral("styles"), chart.frame());
            saveGrid(frames, QStringLiteral("drawboard_%1_%2").arg(y < 100 ? "top" : "bottom", QLatin1String(look.name)));
        }
    }
}
