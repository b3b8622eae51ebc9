// The candle body: the automatic older-page request, the load-more label and its retry
// region, and the candles as drawn.
#include "paintedchart.h"

#include "candlegraph/gesture/gestureevents.h"

#include "candlegraph/renderer/main/candlebodyrenderer.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <gtest/gtest.h>

using namespace candlegraph;
using charttest::ohlc;
using charttest::PaintedChart;

namespace {

// The load-more region: not expanded, so its left edge is exactly the label's.
const std::pair<std::shared_ptr<PathRectMo>, DataHolder::ClickCallback>* loadMoreRegion(const DataHolder& h)
{
    for (const auto& entry : h.clickRegions)
        if (entry.first->clickId.isEmpty() && entry.first->points[2].x() - entry.first->points[0].x() == 100)
            return &entry;
    return nullptr;
}

} // namespace

TEST(CandleBody, BarsThatDoNotFillTheWidthAskForAnOlderPageOnce)
{
    PaintedChart chart(charttest::walk(20));
    DataHolder& h = chart.holder();
    chart.style().candleWidth = 6; // slot 7: 20 bars are 140 px of a 200 px bar area
    int asked = 0;
    h.onLoadMore = [&](const QString&, int, qint64 oldest) {
        ++asked;
        EXPECT_EQ(oldest, h.candles.back()->time);
    };
    ASSERT_EQ(h.loadMoreStatus, LoadStatusEnum::complete);
    chart.paint({200, 300});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
    chart.paint({200, 300});
    EXPECT_EQ(asked, 1);

    PaintedChart full(charttest::walk(40));
    full.style().candleWidth = 6;
    int fullAsked = 0;
    full.holder().onLoadMore = [&](const QString&, int, qint64) { ++fullAsked; };
    full.paint({200, 300});
    EXPECT_EQ(fullAsked, 0);
}

TEST(CandleBody, TheRetryRegionSitsLeftOfTheOldestBarAndRetriesOnlyAfterAFailure)
{
    PaintedChart chart(charttest::walk(30));
    DataHolder& h = chart.holder();
    int asked = 0;
    h.onLoadMore = [&](const QString&, int, qint64) { ++asked; };
    for (const LoadStatusEnum status : {LoadStatusEnum::end, LoadStatusEnum::loading, LoadStatusEnum::fail}) {
        h.changeLoadMoreStatus(status);
        chart.paint();
        const auto* region = loadMoreRegion(h);
        ASSERT_NE(region, nullptr) << toString(status).toStdString();
        // The oldest bar's body starts where the region ends; the label is centred on the region.
        const double r = h.candleRange();
        const double oldestLeft = 0.15 + h.chartWidth - (h.candles.size() - 1) * r - r / 2
                                - chart.style().candleWidth / 2;
        EXPECT_NEAR(region->first->points[1].x(), oldestLeft, 1e-9);
        EXPECT_NEAR((region->first->points[0].x() + region->first->points[1].x()) / 2, oldestLeft - 50, 1e-9);
        region->second(*region->first, TapEvent{});
        EXPECT_EQ(asked, status == LoadStatusEnum::fail ? 1 : 0) << toString(status).toStdString();
    }
    EXPECT_EQ(h.loadMoreStatus, LoadStatusEnum::loading);
}

TEST(CandleBody, CandlesAreLaidOutFromTheRightEdgeInTheirColours)
{
    CandleList list{ohlc(300, 10, 10.5, 9.5, 10), ohlc(240, 8, 9.2, 7.5, 9), ohlc(180, 11, 11, 7, 8)};
    PaintedChart chart(list);
    chart.paint();
    CandleBodyRenderer body(&chart.controller, chart.holder());
    body.onInit(QSizeF(960, 400), QSizeF(960, 250));
    body.highest = 12;
    body.lowest = 6;
    const CandleRenderData data = body.candleRenderData(QSizeF(960, 200));
    ASSERT_EQ(data.items.size(), 3u);
    const double r = chart.holder().candleRange();
    EXPECT_DOUBLE_EQ(data.items[0].x, 960 - r / 2);
    EXPECT_DOUBLE_EQ(data.items[1].x, 960 - r - r / 2);
    EXPECT_TRUE(data.items[0].flat);
    EXPECT_EQ(data.items[0].color, chart.style().riseColor); // flat 10 after a close of 9
    EXPECT_EQ(data.items[1].color, chart.style().riseColor);
    EXPECT_EQ(data.items[2].color, chart.style().fallColor);
    EXPECT_DOUBLE_EQ(data.items[2].yHigh, 200.0 / 6); // 11 on 12..6 over 200 px
    EXPECT_DOUBLE_EQ(data.items[2].yLow, 200.0 * 5 / 6);
    // A flat range puts every value on the bottom edge.
    body.lowest = 12;
    for (const auto& c : body.candleRenderData(QSizeF(960, 200)).items)
        EXPECT_DOUBLE_EQ(c.yClose, 200);
}

namespace {

// A paint device that keeps where each text of one pen colour lands, in device pixels.
class TextRecorder : public QPaintDevice {
public:
    TextRecorder(QSize size, QColor colour) : m_engine(colour), m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    [[nodiscard]] const std::vector<std::pair<QString, QRectF>>& texts() const { return m_engine.texts; }
    // Where each picture lands, in device pixels.
    [[nodiscard]] const std::vector<QRectF>& pictures() const { return m_engine.pictures; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDpiX:
        case PdmPhysicalDpiX: return m_probe.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY: return m_probe.logicalDpiY();
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QColor c) : QPaintEngine(AllFeatures), colour(c) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
        {
            pictures.push_back(painter()->combinedTransform().mapRect(r));
        }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            if (painter()->pen().color() != colour)
                return;
            const QFontMetricsF fm(item.font());
            const QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.height());
            texts.emplace_back(item.text(), painter()->combinedTransform().mapRect(box));
        }
        Type type() const override { return User; }
        QColor colour;
        std::vector<std::pair<QString, QRectF>> texts;
        std::vector<QRectF> pictures;
    };
    mutable Engine m_engine;
    QSize m_size;
    QImage m_probe{1, 1, QImage::Format_ARGB32_Premultiplied};
};

} // namespace

// The high and low labels stay whole inside the bar area wherever the extreme bar is drawn:
// every visible slot, at cell widths, scrolled, with the price axis inside or beside the bars.
TEST(CandleBody, ExtremeLabelsStayWholeInsideTheBarArea)
{
    const QColor marker(1, 2, 250);
    struct Row {
        const char* name;
        int width;
        bool axisInside;
        int scrollSlots; // into the past; -1: the oldest bar at the left edge
    };
    const Row rows[] = {
        {"six cells, axis beside", 250, false, 0},
        {"six cells, axis beside, scrolled", 250, false, 7},
        {"six cells, axis beside, oldest end", 250, false, -1},
        {"six cells, axis inside", 250, true, 0},
        {"six cells, axis inside, oldest end", 250, true, -1},
        {"narrow cell at 1280, axis beside", 330, false, 3},
        {"four cells, axis beside", 480, false, 0},
        {"four cells, axis inside, scrolled", 480, true, 20},
        {"single chart, axis beside, oldest end", 960, false, -1},
    };
    for (const Row& r : rows) {
        PaintedChart chart(charttest::walk(200), [&](KLineConfigMo& c) {
            c.priceAxisInside = r.axisInside;
            c.precision = 5;
            c.extremeColor = marker;
        });
        DataHolder& h = chart.holder();
        const QSize size(r.width, 300);
        chart.paint(size); // lays the window out
        if (r.scrollSlots != 0) {
            h.changeLoadMoreStatus(LoadStatusEnum::end);
            h.scroll(r.scrollSlots < 0 ? 1e9 : r.scrollSlots * h.candleRange() + h.candleRange() / 3);
            chart.paint(size);
        }
        const double plotRight = r.width - (r.axisInside ? 0 : chart.style().priceAxisWidth);
        const int first = h.klineStartIndex;
        const int last = std::min<int>(h.klineEndIndex(), int(h.candles.size())) - 1;
        ASSERT_GT(last - first, 10) << r.name;
        for (int peak = first; peak <= last; ++peak) {
            const int dip = last - (peak - first); // the low sweeps the other way
            CandleMo& top = *h.candles[size_t(peak)];
            CandleMo& bottom = *h.candles[size_t(dip)];
            const double high = top.high;
            const double low = bottom.low;
            top.high = 1e4 + 0.12345;
            bottom.low = 0.05460;
            TextRecorder device(size, marker);
            {
                QPainter p(&device);
                KLineChartPainter(&chart.controller, h).paint(p, QSizeF(size));
            }
            top.high = high;
            bottom.low = low;
            ASSERT_EQ(device.texts().size(), 2u) << r.name << " peak " << peak;
            // The device's own measure of the text may differ from the chart's by a rounding.
            constexpr double kSlack = 0.05;
            for (const auto& [text, box] : device.texts()) {
                EXPECT_GE(box.left(), -kSlack) << r.name << ": " << text.toStdString() << " at slot " << peak - first;
                EXPECT_LE(box.right(), plotRight + kSlack) << r.name << ": " << text.toStdString() << " at slot "
                                                  << peak - first;
            }
        }
    }
}

// The newest price's tag is drawn over the price axis: a label it would cover is left out,
// so no value shows half hidden beside the tag (the top one included), and the others stay.
TEST(CandleBody, TheNewestPriceTagLeavesOutTheAxisLabelsItCovers)
{
    for (const bool countdown : {false, true}) {
        for (const double at : {0.0, 0.02, 0.2, 0.33, 0.5, 0.66, 0.9, 1.0}) {
            SCOPED_TRACE(testing::Message() << (countdown ? "countdown, " : "") << "newest close at " << at);
            PaintedChart chart(charttest::walk(200), [&](KLineConfigMo& c) { c.showCountdown = countdown; });
            DataHolder& h = chart.holder();
            const QSize size(250, 300);
            chart.paint(size);
            // The newest bar's close moved to a share of the shown range, from the top.
            CandleMo& newest = *h.candles.front();
            const double span = h.mainHighest - h.mainLowest;
            newest.close = h.mainHighest - at * span;
            newest.open = newest.close + span / 100;
            newest.high = std::max(newest.high, newest.open);
            newest.low = std::min(newest.low, newest.close);
            chart.paint(size);
            const QColor axis = chart.style().verticalScaleTextStyle.color;
            TextRecorder device(size, axis);
            {
                QPainter p(&device);
                KLineChartPainter(&chart.controller, h).paint(p, QSizeF(size));
            }
            const double bodyTop = h.mainBodyTop;
            const double bodyHeight = h.mainBodySize.height();
            const double y = bodyTop + (h.mainHighest - newest.close) / (h.mainHighest - h.mainLowest) * bodyHeight;
            const double bottom = countdown && chart.style().enableCountdown() ? y + 29.3 : y + 10;
            const double axisLeft = size.width() - chart.style().priceAxisWidth;
            int labels = 0;
            for (const auto& [text, box] : device.texts()) {
                if (box.left() < axisLeft - 1)
                    continue; // not on the price axis
                ++labels;
                EXPECT_FALSE(box.bottom() > y - 10 + 0.5 && box.top() < bottom - 0.5)
                    << text.toStdString() << " " << box.top() << ".." << box.bottom() << " under the tag at " << y;
            }
            EXPECT_GE(labels, 2) << "only the covered labels go";
        }
    }
}

// The watermark in the main pane's lower left corner gives way to a high or low label that
// reaches it, as they do in small cells; where none does, it stays.
TEST(CandleBody, TheWatermarkGivesWayToAnExtremeLabel)
{
    const QColor marker(1, 2, 250);
    int hidden = 0;
    int kept = 0;
    for (const int width : {250, 480, 960}) {
        for (int shift = 0; shift <= 120; shift += 3) {
            SCOPED_TRACE(testing::Message() << width << " px, scrolled " << shift << " bars");
            PaintedChart chart(charttest::walk(400), [&](KLineConfigMo& c) { c.extremeColor = marker; });
            DataHolder& h = chart.holder();
            h.resourceHolder->logoImage = QImage(198, 48, QImage::Format_ARGB32_Premultiplied);
            h.resourceHolder->logoImage.fill(QColor(200, 200, 200, 120));
            const QSize size(width, 300);
            chart.paint(size);
            if (shift > 0) {
                h.changeLoadMoreStatus(LoadStatusEnum::end);
                h.scroll(shift * h.candleRange());
                chart.paint(size);
            }
            TextRecorder device(size, marker);
            {
                QPainter p(&device);
                KLineChartPainter(&chart.controller, h).paint(p, QSizeF(size));
            }
            const QRectF mark(8, h.mainBodyTop + h.mainBodySize.height() - 8 - 16, 66, 16);
            bool drawn = false;
            for (const QRectF& at : device.pictures())
                if (std::abs(at.left() - mark.left()) < 1 && std::abs(at.top() - mark.top()) < 1.5 && std::abs(at.width() - 66) < 1)
                    drawn = true;
            bool reached = false;
            ASSERT_EQ(device.texts().size(), 2u);
            for (const auto& [text, box] : device.texts())
                reached = reached || box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(mark);
            EXPECT_EQ(drawn, !reached);
            ++(drawn ? kept : hidden);
        }
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(kept, 0);
}
