/*
 * Tests the row of candle figures that takes the tool bar's place while a bar is being read, along
 * with the chart parameter lookup and the tap area. The fixture puts a KlineInfoWidget around a
 * label in a window; scope() adds a symbol record above it, and onLongPressUpdate() receives the
 * bar, the bar before it, the period and the quote. Tests then read the texts back by object name.
 * The mini-window flag and the skin are shared by the whole process, so the fixture resets both
 * after each test.
 */
#include "app/chart/view/klineinfowidget.h"
#include "app/chart/view/mouseareawidget.h"
#include "app/core/windowutil.h"
#include "app/chartdata/chartsession.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/onelinetext.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;

namespace {

// Derives the other prices from the close so that each has its own value: a close of 101 gives
// high 103, low 99 and open 100. Swapped fields would show up as wrong texts.
candlegraph::CandleMo bar(double close, qint64 time = 0)
{
    candlegraph::CandleMo c;
    c.high = close + 2;
    c.low = close - 2;
    c.open = close - 1;
    c.close = close;
    c.time = time;
    return c;
}

class KlineInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(720, 60);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        toolbar = new QLabel(QStringLiteral("tool bar"));
        info = new KlineInfoWidget(toolbar);
        column->addWidget(info);
    }
    void TearDown() override
    {
        WindowUtil::instance().setMiniWindows(false);
        SkinMgr::setSkinIndex(0);
    }
    // A scope above the read-out with the symbol's record.
    void scope(int decimals, int colorType = 0)
    {
        MarketCategoryMo symbol;
        symbol.code = QStringLiteral("XAUUSD");
        symbol.exchange = QStringLiteral("GOODS");
        symbol.decimal = decimals;
        ChartConfigMo config;
        config.riseFallColorType = colorType;
        auto session = std::make_shared<ChartSession>(QStringLiteral("layout_col_0"), QStringLiteral("XAUUSD.GOODS"), config);
        new ChartSessionScope(session, symbol, std::make_shared<ChartSessionHost>(), &window);
    }
    QString value(const char* label) const
    {
        auto* v = info->findChild<OneLineText*>(QStringLiteral("value_") + QString::fromUtf8(label));
        return v ? v->text() : QStringLiteral("<none>");
    }

    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    QWidget window;
    QLabel* toolbar = nullptr;
    KlineInfoWidget* info = nullptr;
};

} // namespace

TEST_F(KlineInfoTest, ReadOutTextsAndColoursFollowThePeriodsReference)
{
    struct Case {
        const char* name;
        int period;
        double quotePrevClose;
        double previousBarClose;
        double close;
        const char* percent;
        const char* change;
        QColor color;
    };
    // Each row gives the unused reference a different value, so picking the wrong one changes the
    // result. In the first, period 22 uses the quote: (101 - 100) / 100 is +1.00%, and the 7 is
    // ignored. In the second, period 1 uses the bar before: (49 - 50) / 50 is -2.00%. With a
    // reference of 0 the percentage stays at 0 while the change is still the full close, and the
    // colour follows the change.
    const Case cases[] = {
        {"time share measures from the quote", 22, 100, 7, 101, " +1.00%", " +1.00", QColor::fromRgba(0xFFD83A4A)},
        {"other periods from the bar before", 1, 100, 50, 49, " -2.00%", " -1.00", QColor::fromRgba(0xFF2C9C60)},
        {"no change", 5, 0, 80, 80, " +0.00%", " +0.00", SkinMgr::onSurfaceLow()},
        {"zero reference reads as no movement", 1, 0, 0, 5, " +0.00%", " +5.00", QColor::fromRgba(0xFFD83A4A)},
        {"zero quote close on time share", 22, 0, 90, 3, " +0.00%", " +3.00", QColor::fromRgba(0xFFD83A4A)},
    };
    scope(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteMo quote;
        quote.histClose = c.quotePrevClose;
        info->onLongPressUpdate(bar(c.close), bar(c.previousBarClose), c.period, quote);
        ASSERT_TRUE(info->isReadingOut());
        EXPECT_EQ(value("幅"), QString::fromUtf8(c.percent));
        EXPECT_EQ(value("额"), QString::fromUtf8(c.change));
        EXPECT_EQ(value("收"), QString::number(c.close, 'f', 2));
        EXPECT_EQ(KlineInfoWidget::valueColor(info->change()), c.color);
        // A division by a zero reference would give infinity or NaN, which the text alone might
        // hide.
        EXPECT_TRUE(std::isfinite(info->changePercent()));
    }
}

TEST_F(KlineInfoTest, PricesUseTheSymbolsDecimalsAndTheTimeIsTheFeedsClock)
{
    scope(3);
    QuoteMo quote;
    // The reference for period 22. A close of 2001.5 is 1.5 above it, or 0.075 percent, which the
    // text shows as +0.07%. The bar before, with a close of 1, must not count.
    quote.histClose = 2000;
    // 2024-03-05 09:30:15 on the feed's clock (the Beijing wall clock counted as UTC seconds).
    info->onLongPressUpdate(bar(2001.5, 1709631015), bar(1), 22, quote);
    EXPECT_EQ(value("高"), "2003.500");
    EXPECT_EQ(value("低"), "1999.500");
    EXPECT_EQ(value("开"), "2000.500");
    EXPECT_EQ(value("额"), " +1.500");
    EXPECT_EQ(value("幅"), " +0.07%");
    EXPECT_EQ(info->findChild<QLabel*>("timeValue")->text(), "03/05 09:30:15");
    // The same reading on a machine in any zone.
    for (const char* tz : {"UTC", "America/New_York", "Europe/Berlin"}) {
        // Overrides the fixture's Shanghai zone for one pass. 1709631015 is 34215 seconds past
        // midnight UTC, which is 09:30:15, and a conversion through local time would move it in
        // New York or Berlin.
        testkit::ScopedTimeZone zone(tz);
        info->onLongPressUpdate(bar(2001.5, 1709631015), bar(1), 22, quote);
        EXPECT_EQ(info->findChild<QLabel*>("timeValue")->text(), "03/05 09:30:15") << tz;
    }

    // This bar has time 0 and a different period. The label must be emptied, or the clock text of
    // the previous update would remain.
    info->onLongPressUpdate(bar(1), bar(1), 1, quote);
    EXPECT_EQ(info->findChild<QLabel*>("timeValue")->text(), "");
}

TEST_F(KlineInfoTest, EndShowsTheContentAgainAndWithoutScopeTwoDecimals)
{
    // isVisible() is false for children of a hidden window, so the tool bar checks mean something
    // only once the window is shown.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(toolbar->isVisible());
    QuoteMo quote;
    info->onLongPressUpdate(bar(10.125), bar(10), 3, quote);
    // No scope was added, so two decimals apply. 10.125 is exact in binary, a true tie, and the
    // expected text rounds it up.
    EXPECT_EQ(value("收"), "10.13");
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(info->readoutRow()->height(), KlineInfoWidget::kRowHeight);
    info->onLongPressEnd();
    EXPECT_FALSE(info->isReadingOut());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(info->readoutRow(), nullptr);

    // A disposed read-out takes no more updates.
    info->dispose();
    info->onLongPressUpdate(bar(11), bar(10), 3, quote);
    EXPECT_FALSE(info->isReadingOut());
}

TEST_F(KlineInfoTest, MiniWindowArrangesThePairsInThreeColumnsOfTwo)
{
    // Set before the update, so that the row is laid out for the mini window.
    WindowUtil::instance().setMiniWindows(true);
    info->onLongPressUpdate(bar(101), bar(100), 1, QuoteMo{});
    ASSERT_TRUE(info->miniLayout());
    const char* expected[3][2] = {{"高", "低"}, {"开", "收"}, {"幅", "额"}};
    for (int column = 0; column < 3; ++column) {
        auto* box = info->findChild<QWidget*>(QStringLiteral("column_%1").arg(column));
        ASSERT_NE(box, nullptr);
        auto* layout = box->layout();
        ASSERT_EQ(layout->count(), 2);
        for (int i = 0; i < 2; ++i) {
            QWidget* pair = layout->itemAt(i)->widget();
            EXPECT_EQ(pair->objectName(), QStringLiteral("pair_") + QString::fromUtf8(expected[column][i]));
            // The minimum width of 80 is checked for the last column, which holds the percentage
            // and the change.
            if (column == 2) {
                EXPECT_GE(pair->width(), 80);
            }
        }
    }
}

TEST_F(KlineInfoTest, ChartParamsReadTheScopesSessionOrFreshDefaults)
{
    // Nothing above the window carries a scope yet, so the getters fall back to defaults: two
    // decimals and an empty code. Changing the returned config must not show up in the next one.
    const ChartParamsMixin none(&window);
    EXPECT_EQ(none.getMarketCategory().decimal, 2);
    EXPECT_TRUE(none.getMarketCategory().code.isEmpty());
    ChartConfigMo a = none.getChartConfig();
    a.riseFallColorType = 3;
    EXPECT_EQ(none.getChartConfig().riseFallColorType, 0);

    scope(4, 2);
    const ChartParamsMixin scoped(info);
    EXPECT_EQ(scoped.getMarketCategory().decimal, 4);
    EXPECT_EQ(scoped.getChartConfig().riseFallColorType, 2);
}

TEST(MouseArea, ATapInsideCallsBackAndADragOutDoesNot)
{
    int taps = 0;
    MouseAreaWidget area(new QWidget, [&] { ++taps; });
    area.resize(60, 30);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(area.cursor().shape(), Qt::PointingHandCursor);
    // Clicks the child, not the area, to show that a tap on the content reaches the callback.
    QTest::mouseClick(area.child(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(10, 10));
    // The area is 60 wide, so a release at x = 200 lies outside and the count stays at 1.
    QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(taps, 1);
}

// Adds the skin parameter in a subclass, so the TEST_F cases above run once and not once per skin.
class KlineInfoSkins : public KlineInfoTest, public ::testing::WithParamInterface<int> {};

TEST_P(KlineInfoSkins, Snapshot)
{
    SkinMgr::setSkinIndex(GetParam());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    window.setPalette(pal);
    scope(2);
    QuoteMo quote;
    quote.histClose = 2330.5;
    for (bool mini : {false, true}) {
        WindowUtil::instance().setMiniWindows(mini);
        window.resize(mini ? 520 : 900, 60);
        // Against the quote's 2330.5 the normal layout shows a rise of 11.25 and the mini one a
        // fall of 10.25, so the pictures cover both colours.
        info->onLongPressUpdate(bar(mini ? 2320.25 : 2341.75, 1709602215), bar(2330), 22, quote);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Lets pending layout and paint events run after the resize. On the second pass the window
        // is already exposed, so the wait above returns without doing this.
        QTest::qWait(20);
        EXPECT_EQ(info->readoutRow()->height(), 44);
        EXPECT_TRUE(info->isReadingOut());
        const QImage shot = testkit::grabSnapshot(
            &window, QStringLiteral("klineinfo_%1_%2").arg(mini ? "mini" : "normal", GetParam() ? "dark" : "light"));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&window, info->readoutRow()), 4.5));
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, KlineInfoSkins, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
