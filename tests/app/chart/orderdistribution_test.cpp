/*
 * Checks the order panel from its computed rows to its pictures, the bars and gestures of the
 * distribution chart, and the rule that shows or hides the panel beside a chart. Data enters the
 * panel on two paths: a chart body reported through the fake link, and an order reply handed to
 * onMarketOrder. The tests read the outcome from accessors or from what the link recorded. Work
 * deferred to a timer runs when a test advances the hand-driven clock, so an advance(0) between
 * steps is part of the sequence. Timers and link must exist before a panel and outlast it.
 */
#include "app/account/openwebviewmag.h"
#include "app/chart/orderdistribution/orderdistributionchart.h"
#include "app/chart/orderdistribution/orderdistributioncontainer.h"
#include "app/chart/orderdistribution/orderdistributionsupport.h"
#include "app/market/appconfigmo.h"
#include "app/market/configutil.h"
#include "corekit/sputil.h"
#include "sim/marketrestservice.h"
#include "ordertestkit.h"
#include "testenv.h"
#include "uikit/skinmgr.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using namespace ordertest;

namespace {

// Side 0 is the resistance column and side 1 the support column. The values come back from the top
// row down, with "--" for a level that was not found.
QStringList rowValues(const OrderDistributionContainer& c, int side)
{
    QStringList out;
    for (const auto& row : c.analyseRows())
        out << row[size_t(side)].value;
    return out;
}

// A VIP's panel for XAUUSD beside a fake chart, with hand-driven timers.
class OrderPanel : public ::testing::Test {
protected:
    // The host is the panel's parent and deletes it along with itself, so the fixture keeps only a
    // plain pointer.
    OrderPanel() : host(category("XAUUSD"))
    {
        panel = new OrderDistributionContainer([this] { return &link; }, &host);
        panel->resize(OrderDistributionContainer::kWidth, 560);
    }
    // The panel takes both the report and the reply; the report applies after the frame.
    void feed(const MarketOrderMo& order, const KLineMainBodyData& d)
    {
        // The reply has to come last. The rows are worked out against the newest price, and a
        // reply that arrives before any body leaves them at "--".
        timers.advance(0); // registers with the chart
        link.report(d);
        timers.advance(0);
        panel->onMarketOrder(order);
    }
    // Members are destroyed in reverse order, so the order here matters: the host goes first and
    // takes the panel with it, while the link it is registered with and the timers it created are
    // still alive.
    testkit::ScopedTestDirs dirs;
    ManualTimers timers;
    ScopedMember vip{true};
    FakeChartLink link;
    ScopedSymbolHost host;
    OrderDistributionContainer* panel = nullptr;
};

} // namespace

TEST_F(OrderPanel, ResistanceAndSupportFromTheOrderBook)
{
    // A flat volume of 1 at each level, so that no level stands out.
    auto zero = [](double) { return 1.0; };
    struct Case {
        const char* name;
        MarketOrderMo order;
        double newest;
        QStringList resistance, support;
    };
    // Four large sell walls above 100 (at 112, 115, 120, 125) and buy walls below.
    auto walls = [](double p) { return (p == 112 || p == 115 || p == 120 || p == 125) ? 50.0 : 1.0; };
    // book() takes the buy volumes first and the sell volumes second; buy walls decide the
    // support, sell walls the resistance. Of the walls at 88, 85, 80 and 75 the three nearest to
    // 100 are shown, so 75 drops out.
    auto buyWalls = [](double p) { return (p == 88 || p == 85 || p == 80 || p == 75) ? 40.0 : 1.0; };
    // The level at the price carries the largest volumes of all.
    auto atPriceBig = [](double p) { return p == 100 ? 999.0 : (p == 110 || p == 90 ? 10.0 : 1.0); };
    // Every level below the newest price: only sorted indexes 9..60 (prices 10..61) count.
    auto farWalls = [](double p) { return (p == 5 || p == 65) ? 900.0 : (p == 30 || p == 40 || p == 50 || p == 20) ? 50.0 : 1.0; };
    // The second book ends at 108, which leaves eight levels above 100 (101 to 108) and therefore
    // no resistance, while its support is the same as in the first. In the last book the 900 at 5
    // and 65 outweighs everything but falls outside the counted range, so the walls of 50 at 20,
    // 30, 40 and 50 decide, and the three nearest to the price are shown.
    const Case cases[] = {
        {"four largest above, three nearest shown", book("XAUUSD", 130, 70, 1, buyWalls, walls), 100,
         {"112.0", "115.0", "120.0"}, {"88.0", "85.0", "80.0"}},
        {"fewer than nine levels above", book("XAUUSD", 108, 70, 1, buyWalls, walls), 100, {"--", "--", "--"},
         {"88.0", "85.0", "80.0"}},
        {"the level at the price is never chosen", book("XAUUSD", 130, 70, 1, atPriceBig, atPriceBig), 100,
         {"109.0", "110.0", "111.0"}, {"90.0", "72.0", "71.0"}},
        {"every level below the price", book("XAUUSD", 70, 1, 1, farWalls, zero), 100, {"--", "--", "--"},
         {"50.0", "40.0", "30.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One panel goes through all the cases, so each feed must replace the rows and lines of
        // the case before it.
        feed(c.order, body(140, 60, c.newest));
        const QStringList shownR = rowValues(*panel, 0), shownS = rowValues(*panel, 1);
        EXPECT_FALSE(shownR.contains(QStringLiteral("100.0")));
        EXPECT_FALSE(shownS.contains(QStringLiteral("100.0")));
        EXPECT_EQ(shownR, c.resistance);
        EXPECT_EQ(shownS, c.support);
        // Derived from the expected rows with "--" left out, so a case without resistance requires
        // an empty list, not zeros.
        std::vector<double> lines;
        for (const QString& v : c.resistance)
            if (v != QLatin1String("--"))
                lines.push_back(v.toDouble());
        EXPECT_EQ(link.resistance, lines) << "the chart gets the shown resistance lines, none without any";
    }
    // The first index is the row and the second the side: 第一阻力 is the first resistance, 第三支撑 the
    // third support.
    EXPECT_EQ(panel->analyseRows()[0][0].label, QStringLiteral("第一阻力"));
    EXPECT_EQ(panel->analyseRows()[2][1].label, QStringLiteral("第三支撑"));
    // The chart body is rebuilt 10 ms after the lines change.
    const int rebuilds = link.rebuilds;
    // feed() advances by 0 ms only, so the clock has stood still through the four cases and the
    // delayed rebuild is still pending. Their line changes are expected to end in one rebuild, not
    // four.
    timers.advance(10);
    EXPECT_EQ(link.rebuilds, rebuilds + 1);
}

TEST_F(OrderPanel, NoNewestPriceOrNoBodyLeavesTheRows)
{
    // This reply comes before the panel has registered with the chart, so there is no price yet at
    // which to split the levels.
    panel->onMarketOrder(book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; }));
    EXPECT_EQ(rowValues(*panel, 0), (QStringList{"--", "--", "--"}));
    timers.advance(0);
    // A newest price of 0 counts as no price. Taken literally it would put all the levels from 70
    // to 130 above the price and fill the resistance column.
    link.report(body(140, 60, 0));
    timers.advance(0);
    EXPECT_EQ(rowValues(*panel, 1), (QStringList{"--", "--", "--"}));
    // Without a price the chart is not written to at all, not even with empty lists.
    EXPECT_EQ(link.levelWrites, 0);
}

// The text is the shortest one that reads back as the same double, with at least one decimal. 2350
// becomes 2350.0, while 0.1 + 0.2 needs 17 significant digits because it is not the same double as
// 0.3.
TEST(OrderNumbers, ShortestDecimalText)
{
    EXPECT_EQ(OrderDistributionContainer::shortestDecimal(2350), QStringLiteral("2350.0"));
    EXPECT_EQ(OrderDistributionContainer::shortestDecimal(1200), QStringLiteral("1200.0"));
    EXPECT_EQ(OrderDistributionContainer::shortestDecimal(2350.25), QStringLiteral("2350.25"));
    EXPECT_EQ(OrderDistributionContainer::shortestDecimal(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(OrderDistributionContainer::shortestDecimal(-3), QStringLiteral("-3.0"));
}

TEST_F(OrderPanel, LongShortBoxFollowsThePressedPrice)
{
    // The volumes encode the price, so the box shows which level it took: 99 must come with 99
    // long and 49.5 short, and values mixed from two levels would not match.
    auto ol = [](double p) { return p; };
    auto os = [](double p) { return p / 2; };
    // body() leaves the pressed price at 0 here, which stands for no press and gives an empty box.
    feed(book("XAUUSD", 100, 90, 1, ol, os), body(110, 80, 95));
    EXPECT_EQ(panel->lsPanel().price, 0);
    EXPECT_TRUE(panel->lsBoxRect().isEmpty());

    // Between 100 and 99 both lie within a step: the later (lower) level of the reply wins.
    link.report(body(110, 80, 95, 99.5));
    timers.advance(0);
    EXPECT_EQ(panel->lsPanel().price, 99);
    EXPECT_EQ(panel->lsPanel().longVolume, 99);
    EXPECT_EQ(panel->lsPanel().shortVolume, 49.5);
    EXPECT_EQ(panel->lsBoxRect().size(), QSizeF(80, 60));
    // Outside every level's reach: the box keeps its values.
    link.report(body(110, 80, 95, 500));
    timers.advance(0);
    EXPECT_EQ(panel->lsPanel().price, 99);
    // The press ends: hidden.
    link.report(body(110, 80, 95, 0));
    timers.advance(0);
    EXPECT_EQ(panel->lsPanel().price, 0);
}

TEST_F(OrderPanel, AnalysisFormFollowsTheSecondaryList)
{
    feed(book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; }), body(140, 60, 100));
    struct Case { QStringList list; OrderDistributionContainer::AnalysisForm form; double height; };
    using F = OrderDistributionContainer::AnalysisForm;
    // 资金炸弹 on its own gives the small form; together with MACD it gives the large one, so one
    // large entry decides the form for the whole list.
    const Case cases[] = {{{}, F::none, 0},
                          {{QStringLiteral("资金炸弹")}, F::small, 36},
                          {{QStringLiteral("MACD")}, F::large, 129},
                          {{QStringLiteral("资金炸弹"), QStringLiteral("MACD")}, F::large, 129}};
    for (const Case& c : cases) {
        panel->setSecondaryIndicator(c.list);
        EXPECT_EQ(panel->analysisForm(), c.form) << c.list.join(',').toStdString();
        EXPECT_EQ(panel->analysisRect().height(), c.height);
    }
    // The large block sits 30 px under the chart area (28 + 300).
    EXPECT_EQ(panel->analysisRect().top(), 28 + 300 + 30);
    // The small form pages one row at a time, with arrows only where there is a page.
    panel->setSecondaryIndicator({QStringLiteral("资金炸弹")});
    EXPECT_TRUE(panel->smallPrevRect().isEmpty());
    EXPECT_FALSE(panel->smallNextRect().isEmpty());
    // Three turns from page 0 would reach page 3. The pages run from 0 to 2, one for each row, so
    // the last turn has to stop at 2.
    panel->turnSmallPage(1);
    panel->turnSmallPage(1);
    panel->turnSmallPage(1);
    EXPECT_EQ(panel->smallFormPage(), 2);
    EXPECT_TRUE(panel->smallNextRect().isEmpty());
    EXPECT_FALSE(panel->smallPrevRect().isEmpty());
}

// The book's time is an instant; the header shows it on the Beijing clock in any zone.
TEST_F(OrderPanel, HeaderTimeIsOnTheBeijingClockInEveryZone)
{
    struct Case { const char* tz; qint64 time; const char* shown; };
    // The clock shown is UTC plus eight hours: 22:13:20 becomes 06:13 on the next day. The Berlin
    // case is 22 hours earlier, 00:13:20 UTC, and gives 08:13. New York appears in winter and in
    // summer time, so that a local offset of either kind slipping into the header would show.
    const Case cases[] = {{"UTC", 1700000000, "更新于 06:13"},              // 2023-11-14 22:13:20 UTC
                          {"Asia/Shanghai", 1700000000, "更新于 06:13"},
                          {"America/New_York", 1700000000, "更新于 06:13"},
                          {"America/New_York", 1719792000, "更新于 08:00"}, // 2024-07-01 00:00 UTC, summer time there
                          {"Europe/Berlin", 1700000000 - 22 * 3600, "更新于 08:13"}};
    for (const Case& c : cases) {
        // The zone is set before the reply is fed and lasts for one pass of the loop.
        testkit::ScopedTimeZone zone(c.tz);
        feed(book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; }, c.time), body(140, 60, 100));
        EXPECT_EQ(panel->headerText(), QString::fromUtf8(c.shown)) << c.tz << " " << c.time;
    }
    MarketOrderMo timeless = book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; });
    // The header still holds 08:13 from the last case, so a reply without a time has to clear it
    // instead of leaving the old clock.
    timeless.time.reset();
    panel->onMarketOrder(timeless);
    EXPECT_EQ(panel->headerText(), QStringLiteral("更新于 --:--"));
}

TEST_F(OrderPanel, RegistersWithTheChartAndLeavesItWhenGone)
{
    // The constructor only schedules the registration; the listener appears on the first turn of
    // the timers.
    EXPECT_TRUE(link.listeners.empty()) << "after the first frame only";
    timers.advance(0);
    EXPECT_EQ(link.listeners.size(), 1u);
    // Deleting a child widget also takes it out of its parent, so the host does not delete it a
    // second time. The panel has to drop its listener as it goes, or the report below would call
    // into a destroyed object.
    delete panel;
    EXPECT_TRUE(link.listeners.empty());
    // The chart keeps reporting; nobody is called.
    link.report(body(140, 60, 100));
}

TEST_F(OrderPanel, ReplyForAnotherPairIsDropped)
{
    feed(book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; }), body(140, 60, 100));
    // This swaps the session scope under the same panel, and from here a reply's pair is held
    // against the new symbol. The volumes 1 and 2 tell which reply is in use.
    host.setSymbol(category("XAGUSD"));
    panel->onMarketOrder(book("XAUUSD", 130, 70, 1, [](double) { return 2.0; }, [](double) { return 2.0; }));
    // Dropping the late reply leaves the earlier data in place; the panel does not go empty until
    // XAGUSD answers.
    ASSERT_TRUE(panel->marketOrder());
    EXPECT_EQ(panel->levels().first().ol, 1.0) << "a late reply for the previous pair is dropped";
    panel->onMarketOrder(book("XAGUSD", 130, 70, 1, [](double) { return 2.0; }, [](double) { return 2.0; }));
    EXPECT_EQ(panel->marketOrder()->pair, QStringLiteral("XAGUSD"));
    EXPECT_EQ(panel->levels().first().ol, 2.0);
}

// ---- the distribution chart

TEST(OrderChartPainter, BandsScaleAndGuards)
{
    const QColor rise(Qt::red), fall(Qt::green);
    auto ol = [](double p) { return p == 100 ? 10.0 : 5.0; };
    auto os = [](double p) { return p == 101 ? 20.0 : 5.0; };
    // Eleven levels run from 105 at index 0 down to 95 at index 10, so an index is 105 minus the
    // price: 100 is index 5 and 101 is index 4.
    const MarketOrderMo order = book("XAUUSD", 105, 95, 1, ol, os);
    {
        // 20 price units over 200 px: R = 10.
        OrderDistributionChartPainter p(body(110, 90, 100), order, rise, fall);
        const auto bars = p.bars(QSizeF(104, 200));
        ASSERT_EQ(bars.size(), 11);
        EXPECT_EQ(p.firstIndex(), 0);
        const auto at100 = *std::find_if(bars.begin(), bars.end(), [](const auto& b) { return b.index == 5; });
        // (110 - 100) * 10 puts the top at 100. A step of 1 is 10 px high and the bar leaves 0.5
        // px of it free, hence the bottom at 109.5.
        EXPECT_DOUBLE_EQ(at100.buy.top(), 100);
        EXPECT_DOUBLE_EQ(at100.buy.bottom(), 109.5);
        // The largest volume (20) fills half the body width.
        EXPECT_DOUBLE_EQ(at100.buy.width(), 52.0 / 20 * 10);
        const auto at101 = *std::find_if(bars.begin(), bars.end(), [](const auto& b) { return b.index == 4; });
        // x = 0 is the middle of the body and sell bars run to the left of it. This one has the
        // largest volume, 20, and takes the full 52 px, while the 10 bought at 100 gets 26.
        EXPECT_DOUBLE_EQ(at101.sell.left(), -52);
    }
    {
        // The range starts one level above the pane's top.
        OrderDistributionChartPainter p(body(102.5, 97, 100), order, rise, fall);
        (void)p.bars(QSizeF(104, 200));
        // 102 at index 3 is the first level below the top of 102.5, so the range begins with 103
        // at index 2 and ends with 97 at index 8. The bars are dropped above because only the
        // range is read here.
        EXPECT_EQ(p.getStartIndex(102.5), 3);
        EXPECT_EQ(p.firstIndex(), 2);
        EXPECT_EQ(p.lastIndex(), p.getEndIndex(97));
        EXPECT_EQ(p.lastIndex(), 8);
    }
    // `any` tells whether bars are expected. `width` is the expected buy width, and -1 marks the
    // case whose position is checked instead.
    struct Guard { const char* name; KLineMainBodyData body; MarketOrderMo order; bool any; double width; };
    MarketOrderMo noLevels = order;
    noLevels.levels.reset();
    MarketOrderMo zeros = book("XAUUSD", 105, 95, 1, [](double) { return 0.0; }, [](double) { return 0.0; });
    MarketOrderMo noStep = order;
    // The step is cleared on a finished copy, because book() called with a step of 0 would never
    // leave its loop.
    noStep.step = 0;
    // A flat pane has no price range to scale by, so it gives no bars, and neither does a step of
    // 0. With all volumes 0 the bars exist but are 0 wide. For the pane from 40 to 50 the scale is
    // 20 px per unit, so the level at 95 has its top at (50 - 95) * 20 = -900, far above the
    // visible area.
    const Guard guards[] = {
        {"no levels", body(110, 90, 100), noLevels, false, 0},
        {"flat pane", body(100, 100, 100), order, false, 0},
        {"no step", body(110, 90, 100), noStep, false, 0},
        {"every volume 0", body(110, 90, 100), zeros, true, 0},
        {"every level below the pane", body(300, 200, 250), order, false, 0},
        {"every level above the pane (clipped when painted)", body(50, 40, 45), order, true, -1},
    };
    // The pixels are never read; painting only has to get through each of the inputs.
    QImage img(120, 200, QImage::Format_ARGB32);
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.name);
        OrderDistributionChartPainter p(g.body, g.order, rise, fall);
        const auto bars = p.bars(QSizeF(104, 200));
        EXPECT_EQ(!bars.isEmpty(), g.any);
        for (const auto& b : bars) {
            if (g.width >= 0)
                EXPECT_EQ(b.buy.width(), g.width);
            else
                EXPECT_LT(b.buy.bottom(), 0);
            EXPECT_TRUE(std::isfinite(b.buy.top()));
        }
        QPainter painter(&img);
        p.paint(painter, QSizeF(120, 200)); // never divides by zero
    }
    // Every level above the pane: the whole list is the range, and all is clipped away.
    OrderDistributionChartPainter above(body(50, 40, 45), order, rise, fall);
    (void)above.bars(QSizeF(104, 200));
    EXPECT_EQ(above.firstIndex(), 0);
    EXPECT_EQ(above.lastIndex(), 10);
}

TEST(OrderChartGestures, LongPressEndsLaterOrAtATapAndTapsShowTips)
{
    testkit::ScopedTestDirs dirs;
    ManualTimers timers;
    QWidget window;
    window.resize(300, 400);
    auto* chart = new OrderDistributionChartWidget(&window);
    // A width of 120 puts the centre that separates the two tips at x = 60.
    chart->setGeometry(0, 0, 120, 300);
    window.show();
    std::vector<QPointF> presses, ends;
    chart->onLongPress = [&](QPointF p) { presses.push_back(p); };
    chart->onLongPressEnd = [&](QPointF p) { ends.push_back(p); };

    // Start and move each report a position, hence two presses. The release only arms the end 1000
    // ms later, and until that fires the widget still counts as pressing.
    chart->longPressStart(QPointF(30, 40));
    chart->longPressMove(QPointF(30, 60));
    chart->longPressEnd(QPointF(30, 60));
    EXPECT_EQ(presses.size(), 2u);
    timers.advance(999);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(chart->isLongPressing());
    timers.advance(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(chart->isLongPressing());

    // A tap within the second ends it at once, at the tap.
    chart->longPressStart(QPointF(30, 40));
    chart->longPressEnd(QPointF(30, 40));
    chart->tap(QPointF(70, 90));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends.back(), QPointF(70, 90));
    // Twice the delay, so an end left over from the release at (30, 40) would have fired by now.
    timers.advance(2000);
    EXPECT_EQ(ends.size(), 2u) << "the pending end was replaced";
    EXPECT_EQ(chart->lastTip(), QString()) << "that tap only ended the press";

    // Taps: the centre and left of it show the sell tip, right of it the buy tip.
    chart->tap(QPointF(60, 90));
    EXPECT_EQ(chart->lastTip(), QStringLiteral("left"));
    chart->tap(QPointF(60.5, 90));
    EXPECT_EQ(chart->lastTip(), QStringLiteral("right"));

    // The mouse: a quick click is a tap, a held press a long press.
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(10, 50));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(10, 50));
    EXPECT_EQ(chart->lastTip(), QStringLiteral("left"));
    const size_t before = presses.size();
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(10, 50));
    // advance() includes timers due exactly at its end, so the bare hold time is enough to begin
    // the long press.
    timers.advance(OrderDistributionChartWidget::kLongPressMs);
    EXPECT_EQ(presses.size(), before + 1);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(10, 50));
    // A mouse release goes through the same delayed end as longPressEnd(), which makes this the
    // third one.
    timers.advance(1000);
    EXPECT_EQ(ends.size(), 3u);
}

// ---- when the single chart shows the panel

class OrderSupport : public ::testing::Test {
protected:
    OrderSupport() : host(category("XAUUSD"))
    {
        // The configuration decides which symbols have order data, so it must be stored before the
        // support asks. The seeded one has data for XAUUSD and none for USOIL.
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo::fromJson(sim::MarketRestService::seedConfig()));
        // 挂单数据 must be among the main indicators, or the panel stays hidden even for a period that
        // would show it.
        config.mainIndicators = QStringList{QStringLiteral("挂单数据")};
        config.period = 4;
        // The support reads symbol and settings back through these functions. A test therefore
        // changes the fixture's fields first and then calls an update method, which picks up the
        // new values.
        ChartHostSingleOrderSupport::Host h;
        h.orderMarketCategory = [this] { return std::optional(symbol); };
        h.orderChartConfig = [this] { return config; };
        h.chartLink = [this] { return &link; };
        h.mounted = [] { return true; };
        h.rebuildBody = [this] { ++rebuilds; };
        support = std::make_unique<ChartHostSingleOrderSupport>(h);
        side = support->buildOrderDistributionSide(&host);
    }
    // The configuration lives in a singleton, so an empty one is put back for the tests that
    // follow.
    ~OrderSupport() override { ConfigUtil::configUtil().saveAppConfig(AppConfigMo{}); }

    testkit::ScopedTestDirs dirs;
    ManualTimers timers;
    FakeChartLink link;
    ScopedSymbolHost host;
    MarketCategoryMo symbol = category("XAUUSD");
    ChartConfigMo config;
    int rebuilds = 0;
    // Declared after the timers, link and host, so it is destroyed before the objects its
    // callbacks refer to.
    std::unique_ptr<ChartHostSingleOrderSupport> support;
    OrderDistributionSide* side = nullptr;
};

TEST_F(OrderSupport, ShowRuleByPeriod)
{
    support->checkMarketOrderExist();
    // The answer arrives through the real event loop, which the hand-driven timers do not run, so
    // this waits up to 2 seconds of real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return support->isOrderExist(); }, 2000));
    for (int period : {1, 2, 13, 14, 3, 4, 16, 18, 19, 20, 21, 5, 6, 7, 8, 9, 22, 220}) {
        config.period = period;
        support->updateOrderUi();
        // The rule itself supplies the expected value, so the loop checks that expansion, panel,
        // width and refresh all follow it together and never disagree.
        const bool shown = ChartHostSingleOrderSupport::showsForPeriod(period);
        EXPECT_EQ(support->orderExpanded(), shown) << period;
        EXPECT_EQ(support->orderState() != nullptr, shown) << period;
        // One pixel more than the panel's own 120.
        EXPECT_EQ(side->width(), shown ? 121 : 0) << period;
        EXPECT_EQ(support->isRefreshRunning(), shown) << period;
    }
    // No order data for the symbol (disabled in the configuration): never shown.
    symbol = category("USOIL");
    // Period 4 shows the panel for XAUUSD, so here only the lack of order data can keep it hidden.
    config.period = 4;
    support->checkMarketOrderExist();
    EXPECT_FALSE(support->isOrderExist());
    // Gives queued work a chance to run, so that a late answer which expands the panel would be
    // noticed.
    QTest::qWait(20);
    EXPECT_FALSE(support->orderExpanded());
}

TEST_F(OrderSupport, HidingEndsThePanelAndItsRefreshShowingStartsAFreshOne)
{
    support->checkMarketOrderExist();
    ASSERT_TRUE(QTest::qWaitFor([&] { return support->orderExpanded(); }, 2000));
    // A QPointer turns null once its widget is destroyed, which lets the test see the end of the
    // panel without touching freed memory.
    QPointer<OrderDistributionContainer> first = support->orderState();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 120);
    EXPECT_EQ(timers.activeWithInterval(ChartHostSingleOrderSupport::kRefreshMs), 1);
    timers.advance(100);
    EXPECT_TRUE(link.showLines) << "the chart's order-panel flag follows";

    config.period = 2; // 5 minutes
    support->updateOrderUi();
    EXPECT_FALSE(first) << "the panel's state ended";
    // The refresh has to stop together with the panel, at once and without a further turn of the
    // clock.
    EXPECT_EQ(timers.activeWithInterval(ChartHostSingleOrderSupport::kRefreshMs), 0);
    timers.advance(0);
    EXPECT_FALSE(link.showLines);

    config.period = 5; // day
    support->updateOrderUi();
    QPointer<OrderDistributionContainer> second = support->orderState();
    ASSERT_TRUE(second);
    // One again, not two: a refresh surviving from the first panel would be counted here as well.
    EXPECT_EQ(timers.activeWithInterval(ChartHostSingleOrderSupport::kRefreshMs), 1);

    // Removing "挂单数据" hides it and clears the flag on the next turn.
    timers.advance(100);
    ASSERT_TRUE(link.showLines);
    config.mainIndicators.clear();
    support->updateOrderUi();
    EXPECT_FALSE(support->orderExpanded());
    EXPECT_TRUE(link.showLines) << "not yet";
    timers.advance(0);
    EXPECT_FALSE(link.showLines);

    // The secondary panes reach the panel when it exists.
    config.mainIndicators = QStringList{QStringLiteral("挂单数据")};
    config.secondaryCharts = QStringList{QStringLiteral("资金炸弹")};
    support->updateOrderUi();
    timers.advance(100);
    ASSERT_TRUE(support->orderState());
    EXPECT_EQ(support->orderState()->analysisForm(), OrderDistributionContainer::AnalysisForm::small);
    config.secondaryCharts = QStringList{QStringLiteral("MACD")};
    // With the panel already shown, this call is enough to carry over the new secondary list; the
    // form changes on the next timer turn.
    support->syncSecondaryOrderUi();
    timers.advance(0);
    EXPECT_EQ(support->orderState()->analysisForm(), OrderDistributionContainer::AnalysisForm::large);

    // Disposing while the panel is still shown must also end the refresh.
    support->disposeOrderSupport();
    EXPECT_EQ(timers.activeWithInterval(ChartHostSingleOrderSupport::kRefreshMs), 0);
}

// ---- snapshots of the panel, member and placeholder, in both skins

class OrderPanelSnapshot : public ::testing::TestWithParam<int> {
protected:
    // The skin is global state, so the dark run must not leave it set for later tests.
    void TearDown() override { SkinMgr::setSkinIndex(0); }
};

TEST_P(OrderPanelSnapshot, MemberAndPlaceholder)
{
    testkit::ScopedTestDirs dirs;
    ManualTimers timers;
    SkinMgr::setSkinIndex(GetParam());
    const QString skin = GetParam() == 0 ? QStringLiteral("light") : QStringLiteral("dark");
    for (bool member : {true, false}) {
        ScopedMember user(member);
        FakeChartLink link;
        // Declared after the link and the member, so on each pass the panel is gone before the
        // link it uses and before the account signs out.
        ScopedSymbolHost host(category("XAUUSD"));
        host.resize(OrderDistributionContainer::kWidth, 560);
        QPalette pal = host.palette();
        // Fills the host with the skin's surface colour, which then lies behind the panel in the
        // picture.
        pal.setColor(QPalette::Window, SkinMgr::palette().surface);
        host.setPalette(pal);
        host.setAutoFillBackground(true);
        auto* panel = new OrderDistributionContainer([&] { return &link; }, &host);
        panel->setGeometry(0, 0, OrderDistributionContainer::kWidth, 560);
        host.show();
        timers.advance(0);
        // Uneven but repeatable volumes with two clear walls on each side. At 2356, 16492 % 23 is
        // 1, so the volume is 8 + 1 + 40 = 49, while levels without a wall stay between 8 and 30.
        auto walls = [](double p) { return 8.0 + int(p * 7) % 23 + (p == 2356 || p == 2361 ? 40 : 0); };
        auto buys = [](double p) { return 6.0 + int(p * 3) % 19 + (p == 2341 || p == 2337 ? 35 : 0); };
        // The pane runs from 2328 to 2372 and the book from 2320 to 2380, both centred on 2350, so
        // levels extend past the pane at both ends.
        link.report(body(2372, 2328, 2350, 2352.4, QSizeF(600, 300), 28));
        timers.advance(0);
        panel->onMarketOrder(book("XAUUSD", 2380, 2320, 1, buys, walls));
        // The press moves after the data arrived: the box shows the level under it.
        link.report(body(2372, 2328, 2350, 2357.4, QSizeF(600, 300), 28));
        // 2357.4 is within a step of both 2358 and 2357; the lower one comes later in the reply
        // and is the one the box takes.
        timers.advance(0);
        panel->setSecondaryIndicator({QStringLiteral("MACD")});
        // A plain member's panel gets the same report and reply, yet shows the placeholder with no
        // header text and a hidden chart.
        if (member) {
            EXPECT_FALSE(panel->showsPlaceholder());
            EXPECT_TRUE(panel->headerText().startsWith(QStringLiteral("更新于 ")));
            EXPECT_FALSE(panel->lsBoxRect().isEmpty());
            EXPECT_TRUE(panel->chart()->isVisible());
        } else {
            EXPECT_TRUE(panel->showsPlaceholder());
            EXPECT_TRUE(panel->headerText().isEmpty());
            EXPECT_FALSE(panel->chart()->isVisible());
        }
        // Member state and skin are both part of the name, as in order_panel_member_dark, so the
        // four pictures do not overwrite each other.
        const QString path = testkit::saveSnapshot(&host, QStringLiteral("order_panel_%1_%2").arg(member ? "member" : "placeholder", skin));
        EXPECT_TRUE(QFile::exists(path));
    }
}

// The generator names the runs light and dark instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Skins, OrderPanelSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

TEST(OrderPanelPages, HelpIconAndOfferOpenTheirPages)
{
    testkit::ScopedTestDirs dirs;
    ManualTimers timers;
    QStringList opened, ids;
    // Both hooks sit on a singleton and capture locals of this test. They collect the address and
    // the usage id in place of opening a window.
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { opened << url; });
    OpenWebViewMag::instance().setUsageRecorder([&](const QString&, const QString&, const QString&, const QString& opp) {
        ids << QString::fromStdString(corekit::parseJson(opp.toUtf8()).value("id", std::string()));
    });
    FakeChartLink link;
    // The member goes first, so entry 0 of both lists belongs to the help icon and entry 1 to the
    // offer on the placeholder.
    for (bool member : {true, false}) {
        ScopedMember user(member);
        ScopedSymbolHost host(category("XAUUSD"));
        auto* panel = new OrderDistributionContainer([&] { return &link; }, &host);
        panel->resize(OrderDistributionContainer::kWidth, 560);
        timers.advance(0);
        link.report(body(140, 60, 100));
        timers.advance(0);
        panel->onMarketOrder(book("XAUUSD", 130, 70, 1, [](double) { return 1.0; }, [](double) { return 1.0; }));
        // The help icon is found through its rectangle; for a plain member the click goes to a
        // fixed point low on the 560 px high panel.
        const QPoint at = member ? panel->helpIconRect().center().toPoint() : QPoint(60, 500);
        QTest::mouseClick(panel, Qt::LeftButton, {}, at);
    }
    // The hooks are removed before the first ASSERT, which returns from the test on failure and
    // would otherwise leave the singleton holding references to dead locals.
    OpenWebViewMag::instance().setMiniWindowOpener({});
    OpenWebViewMag::instance().setUsageRecorder({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/activities/vip_propaganda_page/index.html#/")));
    EXPECT_EQ(ids[0], QStringLiteral("help"));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/vip/vip_benefit_intro/index.html#/?tab=挂单分布")));
    EXPECT_EQ(ids[1], opened[1]) << "the page is its own id";
}
