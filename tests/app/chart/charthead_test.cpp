// The chart head's quote row, header info and action buttons.
#include "../market/marketfixture.h"
#include "charttestsupport.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/chart/head/chartheadquote.h"
#include "app/chart/head/chartswitch.h"
#include "app/chart/focusquotecontroller.h"
#include "app/core/windowutil.h"
#include "app/market/socketfactory.h"
#include "candlegraph/core/klineglobal.h"
#include "uikit/skinmgr.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using charttest::deliverQuote;
using charttest::deliverTradeState;

namespace {

// The tests address a symbol by code, dot and exchange, as in XAUUSD.TESTGOODS. An empty dn makes
// the displayed code fall back to the plain code.
MarketCategoryMo symbolOf(const QString& code, const QString& exchange, int decimal = 2, const QString& dn = {})
{
    MarketCategoryMo m;
    m.cn = code == QLatin1String("XAUUSD") ? QStringLiteral("现货黄金") : QStringLiteral("测试品种");
    m.code = code;
    m.exchange = exchange;
    m.decimal = decimal;
    m.DN = dn;
    return m;
}

// Change and percent are given apart from the prices, so a test can tell the quote's own figures
// from recomputed ones. The rest are fixed offsets: a price of 2000 gives high 2010, low 1990,
// open 2001, buy 1999.5 and sell 2000.5.
QuoteMo quoteOf(double price, double histClose, double change, double percent)
{
    QuoteMo q;
    q.price = price;
    q.histClose = histClose;
    q.change = change;
    q.changePercent = percent;
    q.high = price + 10;
    q.low = price - 10;
    q.open = price + 1;
    q.buy = price - 0.5;
    q.sell = price + 0.5;
    return q;
}

// Gold under an exchange of the tests' own, listed for the unit switch, so the process-wide
// quote and trade-state caches keep no state of the real symbol for other tests.
const charttest::ListedForRmb kListed({QStringLiteral("XAUUSD.TESTGOODS")});
// Has to stay equal to the full code of kTestGold, because quotes and trading states are delivered
// under this text. The GOODS in the symbol's DN only serves the displayed code.
const QString kGoldCode = QStringLiteral("XAUUSD.TESTGOODS");
const MarketCategoryMo kTestGold = symbolOf(QStringLiteral("XAUUSD"), QStringLiteral("TESTGOODS"), 2, QStringLiteral("XAUUSD.GOODS"));
const QColor kRed = QColor::fromRgba(0xFFD83A4A), kGreen = QColor::fromRgba(0xFF2C9C60);

} // namespace

TEST(ChartHeadQuote, ConvertsGoldWithTheRateQuote)
{
    QuoteMo rate;
    rate.price = 7.2;
    // The last two arguments are the wish for yuan and the colour type. The price goes from
    // dollars an ounce to yuan a gram: 2000 / 31.1035 * 7.2 = 462.97, with 31.1035 g to the troy
    // ounce and 7.2 yuan to the dollar.
    const auto v = ChartHeadQuoteView::compute(kTestGold, quoteOf(2000, 1990, 10, 0.5), rate, true, 0);
    EXPECT_TRUE(v.converting);
    EXPECT_EQ(v.price, QStringLiteral("462.97"));
    // The six fields take the same rate: no mixed units in one row.
    EXPECT_EQ(v.item(QStringLiteral("最高"))->value, QString::number(2010 / 31.1035 * 7.2, 'f', 2));
    EXPECT_EQ(v.item(QStringLiteral("卖出"))->value, QString::number(2000.5 / 31.1035 * 7.2, 'f', 2));
    // Change and percent from the converted prices.
    const double change = 2000 / 31.1035 * 7.2 - 1990 / 31.1035 * 7.2;
    // The quote's own change of 10 must not appear in a converted row: here it is 10 / 31.1035 *
    // 7.2, shown as +2.31. In the percentage the rate cancels out, 10 / 1990 giving +0.50%.
    EXPECT_EQ(v.riseFall, QStringLiteral(" +") + QString::number(change, 'f', 2));
    EXPECT_EQ(v.percent, QStringLiteral(" +") + QString::number(change * 100 / (1990 / 31.1035 * 7.2), 'f', 2) + "%");
}

TEST(ChartHeadQuote, UnitOnBeforeTheRateShowsDollars)
{
    const auto v = ChartHeadQuoteView::compute(kTestGold, quoteOf(2000, 1990, 10, 0.5), std::nullopt, true, 0);
    // converting tells whether the figures really were converted, not whether the user asked for
    // it; the flag passed in is true here.
    EXPECT_FALSE(v.converting);
    EXPECT_EQ(v.price, QStringLiteral("2000.00"));
    // Unconverted, the row shows the change and percent that came with the quote.
    EXPECT_EQ(v.riseFall, QStringLiteral(" +10.00"));
    EXPECT_EQ(v.percent, QStringLiteral(" +0.50%"));
    EXPECT_EQ(v.item(QStringLiteral("昨收"))->value, QStringLiteral("1990.00"));
}

TEST(ChartHeadQuote, EdgeRows)
{
    QuoteMo rate;
    rate.price = 7.2;
    // A converted previous close of 0.
    auto zero = ChartHeadQuoteView::compute(kTestGold, quoteOf(2000, 0, 2000, 0), rate, true, 0);
    // The percent divides by the converted previous close, so 0 has an answer of its own instead
    // of an infinite or undefined number.
    EXPECT_EQ(zero.percent, QStringLiteral(" +0.00%"));
    // A change of exactly 0: "+" in red.
    auto flat = ChartHeadQuoteView::compute(kTestGold, quoteOf(2000, 2000, 0, 0), std::nullopt, false, 0);
    EXPECT_EQ(flat.riseFall, QStringLiteral(" +0.00"));
    EXPECT_EQ(flat.fg, kRed);
    // Falling: green, no "+".
    auto down = ChartHeadQuoteView::compute(kTestGold, quoteOf(1980, 2000, -20, -1), std::nullopt, false, 0);
    // The minus comes from the number itself; only the leading space is put in front, as it is
    // before a "+".
    EXPECT_EQ(down.riseFall, QStringLiteral(" -20.00"));
    EXPECT_EQ(down.fg, kGreen);
    EXPECT_EQ(down.arrowImage, QStringLiteral("assets/image/ic_arrow_fall.png"));
    // Colour type 1: the other arrow pictures, the same red and green.
    auto type1 = ChartHeadQuoteView::compute(kTestGold, quoteOf(1980, 2000, -20, -1), std::nullopt, false, 1);
    EXPECT_EQ(type1.arrowImage, QStringLiteral("assets/image/ic_arrow_fall01.png"));
    EXPECT_EQ(type1.fg, kGreen);
    EXPECT_EQ(type1.itemColors, down.itemColors);
    // Field colours against the last price.
    EXPECT_EQ(down.itemColors[0], kRed);   // high >= last
    EXPECT_EQ(down.itemColors[1], kGreen); // low < last
    // itemColors runs parallel to items. With a last price of 1980 the high is 1990 and the low
    // 1970; the field at index 2 takes no rise or fall colour at all.
    EXPECT_EQ(down.itemColors[2], SkinMgr::onSurfaceHigh());
}

TEST(ChartHeadQuote, NoQuoteShowsDashesInTheSecondaryColour)
{
    // The unit is on as well, and without a quote it changes nothing: the dashes come first.
    const auto v = ChartHeadQuoteView::compute(kTestGold, std::nullopt, std::nullopt, true, 0);
    EXPECT_FALSE(v.hasQuote);
    EXPECT_EQ(v.price, QStringLiteral("--"));
    EXPECT_EQ(v.riseFall, QStringLiteral("--"));
    EXPECT_EQ(v.percent, QStringLiteral("--"));
    EXPECT_TRUE(v.arrowImage.isEmpty());
    EXPECT_EQ(v.fg, SkinMgr::onSurfaceLow());
    // Fatal, because the loop below indexes both lists up to 5.
    ASSERT_EQ(v.items.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.items[i].value, QStringLiteral("--"));
        EXPECT_EQ(v.itemColors[i], SkinMgr::onSurfaceLow());
    }
}

TEST(ChartHeadQuote, APlainSymbolNeverConverts)
{
    QuoteMo rate;
    rate.price = 7.2;
    // The unit is on and a rate is there, yet the symbol decides: one that is not listed for the
    // switch keeps its own currency and its three decimals, so buying at 99.5 reads 99.500.
    const auto v = ChartHeadQuoteView::compute(symbolOf("AAPL", "NASDAQ", 3), quoteOf(100, 99, 1, 1.01), rate, true, 0);
    EXPECT_FALSE(v.converting);
    EXPECT_EQ(v.price, QStringLiteral("100.000"));
    EXPECT_EQ(v.item(QStringLiteral("买入"))->value, QStringLiteral("99.500"));
}

// The head's quote row in a 1280 x 720 window: the chart area beside the board at its
// narrowest, less the head's 12 px insets, with the left panel folded and open.
TEST(ChartHeadQuote, EveryValueFitsTheRowOfA1280By720Window)
{
    testkit::ScopedTestDirs dirs;
    constexpr int kPanelFolded = 719, kPanelOpen = 620;
    struct Row {
        const char* name;
        int decimal;
        double price, histClose;
    };
    // Texts of very different length: 1365.31765 takes ten characters, 230 takes three. The row
    // must hold the long ones at both widths.
    const Row rows[] = {
        {"gold", 2, 1764.31, 1776.65},
        {"silver with three decimals", 3, 1081.106, 1077.63},
        {"a pair with five decimals", 5, 1365.31765, 1365.87778},
        {"a contract without decimals", 0, 230, 229},
    };
    // The needed widths are measured here, apart from the layout under test, so a layout that
    // reserves too little is found out.
    const QFontMetrics fm(digitFont(12));
    for (int width : {kPanelFolded, kPanelOpen}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.name << " in " << width << " px");
            // The controller is given nothing but an address as its owner, so an int will do.
            int owner = 0;
            // Subscription requests go nowhere: the quotes are delivered by hand and no socket is
            // needed.
            QuoteSubscriptionManager subs([](const QStringList&) {});
            FocusQuoteController c(&owner, QStringLiteral("chart"), QStringLiteral("T"), false, subs);
            c.attach();
            const MarketCategoryMo symbol = symbolOf(QStringLiteral("FIT"), QStringLiteral("TESTFIT"), r.decimal);
            c.sync(symbol.fullCode());
            BoolNotifier unit(false);
            // Declared after the controller and the notifier whose addresses it is given, so it is
            // destroyed before both.
            ChartHeadQuoteDisplay d(symbol, &c, &unit, 0);
            d.resize(width, ChartHeadQuoteDisplay::kHeight);
            d.show();
            deliverQuote(symbol.fullCode(), r.price, r.histClose);
            // Makes sure the quote has arrived before anything is measured, since dashes would fit
            // any width. The delivered buy price is the price less 0.1, so gold shows 1764.21. All
            // rounds share one code, so this also rules out the figures of the row before.
            ASSERT_EQ(d.view().item(QStringLiteral("买入"))->value, QString::number(r.price - 0.1, 'f', r.decimal));
            // Nothing to scroll to: the row is no wider than what shows of it.
            EXPECT_LE(d.widget()->width(), d.viewport()->width());
            const ChartHeadQuoteLayout& l = d.rowLayout();
            ASSERT_EQ(l.values.size(), 6);
            for (int i = 0; i < 6; ++i) {
                const ChartHeadMarketItem& item = d.view().items[i];
                // right() is the last pixel inside, so a field that ends at the edge has width -
                // 1.
                EXPECT_LE(l.values[i].right(), d.viewport()->width() - 1) << item.name.toStdString();
                EXPECT_GE(l.values[i].width(), fm.horizontalAdvance(item.value)) << item.name.toStdString();
                EXPECT_GE(l.values[i].left(), l.labels[i].right()) << item.name.toStdString();
            }
            c.dispose();
        }
    }
}

TEST(ChartHeadQuote, TheDisplaySwitchesOnTheFirstRateQuote)
{
    markettest::ScopedMarketState market;
    testkit::ScopedTestDirs dirs;
    int owner = 0;
    QuoteSubscriptionManager subs([](const QStringList&) {});
    FocusQuoteController c(&owner, QStringLiteral("chart"), QStringLiteral("T"), true, subs);
    c.attach();
    // Two codes under one controller: gold first, the dollar rate second. Conversion needs a quote
    // of each.
    c.sync(kGoldCode, QStringLiteral("USDCNH.TESTFX"));
    // The unit is on from the start, so the price goes through three stages: dashes, dollars while
    // the rate is missing, then yuan.
    BoolNotifier unit(true);
    ChartHeadQuoteDisplay d(kTestGold, &c, &unit, 0);
    EXPECT_EQ(d.view().price, QStringLiteral("--"));
    deliverQuote(kGoldCode, 2000, 1990);
    EXPECT_EQ(d.view().price, QStringLiteral("2000.00"));
    // No new gold quote comes with the rate; the display converts the one it already has.
    deliverQuote(QStringLiteral("USDCNH.TESTFX"), 7.2, 7.1);
    EXPECT_EQ(d.view().price, QStringLiteral("462.97"));
    // Switching the unit is enough to redraw from the quotes at hand, without a delivery.
    unit.setValue(false);
    EXPECT_EQ(d.view().price, QStringLiteral("2000.00"));
    // A new symbol starts from dashes.
    d.updateWidget(symbolOf("XAGUSD", "TESTGOODS"), &c, &unit, 0);
    // The display changes symbol before the controller does. Gold's 2000.00 must not stay in the
    // silver row in the meantime.
    c.sync(QStringLiteral("XAGUSD.TESTGOODS"), QStringLiteral("USDCNH.TESTFX"));
    EXPECT_EQ(d.view().price, QStringLiteral("--"));
    c.dispose();
}

TEST(ChartHeadInfo, BadgeToggleTimeAndCode)
{
    markettest::ScopedMarketState market;
    testkit::ScopedTestDirs dirs;
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    int owner = 0;
    QuoteSubscriptionManager subs([](const QStringList&) {});
    FocusQuoteController c(&owner, QStringLiteral("chart"), QStringLiteral("T"), true, subs);
    c.attach();
    c.sync(kGoldCode, QStringLiteral("USDCNH.TESTFX"));
    BoolNotifier unit(false);
    int names = 0, units = 0;
    // The info only reports its taps through these two callbacks. It does not switch the unit
    // itself; the unit text follows the notifier.
    ChartHeadHeaderInfo info(kTestGold, &c, &unit, [&] { ++names; }, [&] { ++units; });
    EXPECT_EQ(info.displayCode(), QStringLiteral("XAUUSD"));
    // No trading state yet: neither badge nor toggle.
    EXPECT_TRUE(info.badgeText().isEmpty());
    EXPECT_FALSE(info.hasUnitToggle());
    // Without a toggle the tap is dropped and does not reach the callback, however it is caused.
    info.tapUnit();
    EXPECT_EQ(units, 0);
    // The first trading state brings both the badge and the toggle. State 0 reads as trading and
    // state 3, further down, as closed.
    deliverTradeState(kGoldCode, 0);
    EXPECT_EQ(info.badgeText(), QStringLiteral("交易中"));
    EXPECT_TRUE(info.hasUnitToggle());
    EXPECT_EQ(info.unitText(), QStringLiteral("美元/盎司"));
    unit.setValue(true);
    EXPECT_EQ(info.unitText(), QStringLiteral("元/克"));
    deliverTradeState(kGoldCode, 3);
    EXPECT_EQ(info.badgeText(), QStringLiteral("休市"));
    // The rectangles clicked below belong to the widget's present size, so it first takes the size
    // it asks for.
    info.resize(info.sizeHint());
    info.show();
    QTest::mouseClick(&info, Qt::LeftButton, {}, info.unitRect().center());
    QTest::mouseClick(&info, Qt::LeftButton, {}, info.nameRect().center());
    // One call, from the click: the tap made before there was a toggle has left no trace.
    EXPECT_EQ(units, 1);
    EXPECT_EQ(names, 1);

    // The quote time: empty at 0, otherwise "MM/dd HH:mm:ss" of the feed's clock (the Beijing
    // wall clock counted as UTC seconds), the same on a machine in any zone.
    QuoteMo q;
    EXPECT_TRUE(ChartHeadHeaderInfo::formatQuoteTime(q).isEmpty());
    EXPECT_TRUE(ChartHeadHeaderInfo::formatQuoteTime(std::nullopt).isEmpty());
    // 1700000000 is 22:13:20 on 14 November in UTC and is printed just so. Turned into Shanghai
    // time it would read 06:13:20 on the 15th, eight hours too far for a clock that is already
    // Beijing's.
    q.time = 1700000000;
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        testkit::ScopedTimeZone pinned(zone);
        EXPECT_EQ(ChartHeadHeaderInfo::formatQuoteTime(q), QStringLiteral("11/14 22:13:20")) << zone;
    }
    c.dispose();
}

// The trading state answers the subscription before the first quote: the time then takes
// its place in front of the badge, and the row must make room for both.
TEST(ChartHeadInfo, TheBadgeStaysInSightWhenTheFirstQuoteFollowsTheState)
{
    testkit::ScopedTestDirs dirs;
    // The toggle needs a listed symbol, and this exchange is not in the list at the top; using one
    // of its own keeps the cached quotes of other tests out.
    const charttest::ListedForRmb listed({QStringLiteral("XAUUSD.TESTLATE")});
    const MarketCategoryMo gold = symbolOf(QStringLiteral("XAUUSD"), QStringLiteral("TESTLATE"));
    int owner = 0;
    QuoteSubscriptionManager subs([](const QStringList&) {});
    FocusQuoteController c(&owner, QStringLiteral("chart"), QStringLiteral("T"), true, subs);
    c.attach();
    c.sync(gold.fullCode());
    BoolNotifier unit(false);
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setContentsMargins(0, 0, 0, 0);
    // addWidget() hands it to row, which is declared after the controller and the notifier and so
    // deletes it while both still exist.
    auto* info = new ChartHeadHeaderInfo(gold, &c, &unit, {}, {});
    line->addWidget(info);
    // The stretch takes all spare width, so the info gets no more than it asks for. Without it the
    // info could fill the 900 px and hide a size hint that was not renewed.
    line->addStretch(1);
    row.resize(900, 44);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    // The order is the point: the state first, without a time, then the quote that adds one. The
    // waits between give the layout its turn, so the second step widens a row that is already laid
    // out.
    deliverTradeState(gold.fullCode(), 0);
    QTest::qWait(20);
    deliverQuote(gold.fullCode(), 2000, 1990);
    QTest::qWait(20);
    ASSERT_FALSE(info->quoteTimeText().isEmpty());
    ASSERT_TRUE(info->hasUnitToggle());
    EXPECT_GE(info->width(), info->sizeHint().width()) << "the time is not cut";
    EXPECT_LE(info->unitRect().right(), info->width() - 1) << "badge and toggle are inside the row";
    c.dispose();
}

TEST(ChartHeadInfo, DisplayCodeAndPlainSymbols)
{
    struct Row {
        QString dn, shown;
    };
    // Split at "." into exactly two parts: the first; otherwise the code.
    for (const Row& r : {Row{"XAUUSD.GOODS", "XAUUSD"}, Row{"XAUUSD", "CODE"}, Row{"A.B.C", "CODE"}, Row{"  ", "CODE"}})
        EXPECT_EQ(symbolOf(QStringLiteral("CODE"), QStringLiteral("EX"), 2, r.dn)._displayCode(), r.shown) << r.dn.toStdString();
    // This asks about the symbol alone; the toggle itself also waits for a trading state, as the
    // test of the badge shows.
    EXPECT_FALSE(ChartHeadHeaderInfo::shouldShowRmbToggle(symbolOf("AAPL", "NASDAQ")));
    EXPECT_TRUE(ChartHeadHeaderInfo::shouldShowRmbToggle(symbolOf("XAGUSD", "GOODS")));
}

// The first set has no layout callback and sits in a mini window; the second has the callback and
// a normal window, and both controls appear. Callers must expect null from either accessor.
TEST(ChartHeadActionsTest, MiniWindowAndLayoutCallback)
{
    int alerts = 0;
    ChartHeadActions::Options o;
    o.onAlert = [&] { ++alerts; };
    // Asked through a function, so the answer belongs to the moment and the tests need no real
    // mini window.
    o.isMiniWindow = [] { return true; };
    ChartHeadActions mini(kTestGold, o);
    EXPECT_EQ(mini.fullscreenButton(), nullptr);
    EXPECT_EQ(mini.layoutMenu(), nullptr);
    // The object name carries the full code, which tells the buttons of several charts apart.
    EXPECT_EQ(mini.favoriteButton()->objectName(), QStringLiteral("headFavorite_XAUUSD.TESTGOODS"));
    mini.show();
    QTest::mouseClick(mini.alertButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(alerts, 1);

    o.isMiniWindow = [] { return false; };
    o.onLayout = [](int) {};
    ChartHeadActions wide(kTestGold, o);
    EXPECT_NE(wide.fullscreenButton(), nullptr);
    EXPECT_NE(wide.layoutMenu(), nullptr);
}
