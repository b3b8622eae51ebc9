// The chart view on its own: tables, the preference keys per cell, hover and read-out,
// the commands and settings, the member lock and the main-body listeners.
#include "../market/marketfixture.h"

#include "app/chart/indicatordialogs.h"
#include "app/chart/view/klineinfowidget.h"
#include "app/chart/view/klineview.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketcolorutil.h"
#include "app/market/servertimeutil.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/bombpanelwidget.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "app/market/socketfactory.h"
#include "corekit/sputil.h"
#include "support/fakesession.h"
#include "testenv.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using corekit::SpUtil;
using candlegraph::CandleMo;

namespace {

// Gold without a display name. Code and exchange match "XAUUSD.GOODS", the full code the hover
// test writes into its quote, so changing either one stops that quote from reaching the view.
MarketCategoryMo unnamedGold()
{
    MarketCategoryMo m;
    m.code = QStringLiteral("XAUUSD");
    m.exchange = QStringLiteral("GOODS");
    m.decimal = 2;
    return m;
}

// Builds n one-minute bars, newest first. Bar 0 has time 1'700'000'000 and the given close; each
// later bar is 60 s older and 1 lower, so with the default close bar 9 is 540 s older and closes
// at 91. The tests rely on this order when they expect 100 as the newest price.
candlegraph::CandleList bars(int n, double close = 100)
{
    candlegraph::CandleList out;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_shared<CandleMo>();
        c->time = 1'700'000'000 - qint64(i) * 60;
        c->open = c->close = close - i;
        c->high = c->close + 1;
        c->low = c->close - 1;
        c->volume = 10;
        out.push_back(c);
    }
    return out;
}

SpUtil& sp() { return SpUtil::init(); }

// Each test gets its own preference store, fake user and pages. Helpers put a view in a page the
// fixture owns, while the singletons a test can change are reset on both sides of it.
class KLineViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour scheme lives in a process-wide singleton, and the colour test leaves it at
        // scheme 1, so each test starts again from 0.
        MarketColorUtil::marketColorUtil().updateColorType(0);
        IndicatorDialogFactory::instance().setOpener({});
    }
    void TearDown() override
    {
        // Destroys the pages and their views first, so no view is left to react when the colour
        // scheme is reset below.
        views.clear();
        // A test's opener may capture its local variables by reference. Clearing it here also
        // covers a test that ended early on a failed ASSERT.
        IndicatorDialogFactory::instance().setOpener({});
        MarketColorUtil::marketColorUtil().updateColorType(0);
    }

    // A page with a read-out and a cell scope, and a view inside it.
    KLineView* makeView(const QString& sessionId, ChartConfigMo config = {}, MarketCategoryMo symbol = unnamedGold())
    {
        auto page = std::make_unique<BaseWindowsPage>(new QWidget);
        page->resize(600, 400);
        auto* column = new QVBoxLayout(page->content());
        // Overwritten by each call, as is session below, so after two calls both belong to the
        // most recent page.
        info = new KlineInfoWidget(new QLabel(QStringLiteral("bar")));
        column->addWidget(info);
        session = std::make_shared<ChartSession>(sessionId, symbol.fullCode(), std::move(config));
        // Must exist before the view is built, because the view picks up its session, symbol and
        // stored period from the scope around it. Its parent is the page content, which deletes
        // it.
        new ChartSessionScope(session, symbol, host, page->content());
        auto* view = new KLineView(page->content());
        column->addWidget(view, 1);
        // The page moves into views and takes the view with it, so the raw pointer returned here
        // stays valid until TearDown clears the list.
        views.push_back(std::move(page));
        return view;
    }

    // Declared first, so it is built before the other members and destroyed after them. Tests that
    // expect a key to be absent depend on starting with no stored preferences.
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession user;
    std::shared_ptr<ChartSessionHost> host = std::make_shared<ChartSessionHost>();
    std::shared_ptr<ChartSession> session;
    KlineInfoWidget* info = nullptr;
    // Declared last, so the pages go before the session, host and user that their views work with.
    std::vector<std::unique_ptr<BaseWindowsPage>> views;
};

} // namespace

TEST(KLineViewTables, TimeFormatBombBucketAndDelta)
{
    const std::vector<std::pair<int, const char*>> formats{
        {13, "HH:mm"}, {1, "HH:mm"}, {220, "HH:mm"}, {5, "MM-dd"}, {8, "yyyy-MM-dd"}, {6, "yyyy-MM-dd"},
        {16, "MM-dd HH:mm"}, {4, "MM-dd HH:mm"}, {99, "MM-dd HH:mm"}};
    for (const auto& [period, format] : formats)
        EXPECT_EQ(KLineView::periodToTimeFormat(period), QString::fromLatin1(format)) << period;

    // Bucket lengths are in seconds, for example 900 for period 14. A 0 means the period has no
    // bucket, which is what switches bombs off in the next test.
    const std::vector<std::pair<int, int>> buckets{{1, 60}, {22, 60}, {220, 60}, {2, 300}, {13, 600}, {14, 900},
                                                   {4, 0}, {5, 0}};
    for (const auto& [period, seconds] : buckets)
        EXPECT_EQ(KLineView::bombBucketSeconds(period), seconds) << period;

    // Both conditions must hold: gold on either exchange passes with period 14, while gold with
    // period 13 and silver with period 14 both fail.
    EXPECT_TRUE(KLineView::offersDelta(QStringLiteral("XAUUSD.FXCM"), 14));
    EXPECT_TRUE(KLineView::offersDelta(QStringLiteral("XAUUSD.GOODS"), 14));
    EXPECT_FALSE(KLineView::offersDelta(QStringLiteral("XAUUSD.FXCM"), 13));
    EXPECT_FALSE(KLineView::offersDelta(QStringLiteral("XAGUSD.GOODS"), 14));
}

TEST_F(KLineViewTest, BombBucketFollowsThePeriodAndClearsTheFlag)
{
    ChartConfigMo c;
    c.period = 2;
    KLineView* v = makeView(QStringLiteral("layout_col_0"), c);
    v->setBombExtraData();
    EXPECT_TRUE(v->chartController().dataHolder().bombEnabled);
    EXPECT_EQ(v->chartController().dataHolder().bombPeriodSeconds, 300);

    ChartConfigMo hour;
    hour.period = 4;
    KLineView* h = makeView(QStringLiteral("layout_col_1"), hour);
    // Set by hand, so the check below proves that setBombExtraData turns the flag off for a period
    // without a bucket and does not merely leave it alone.
    h->chartController().dataHolder().bombEnabled = true;
    h->setBombExtraData();
    EXPECT_FALSE(h->chartController().dataHolder().bombEnabled);
    EXPECT_EQ(h->chartController().dataHolder().bombPeriodSeconds, 0);
}

TEST_F(KLineViewTest, ACellReadsAndWritesItsOwnKeysAndDefaultTheBareOnes)
{
    // The two keys hold different values, so the period the view opens with shows which key it
    // read: 5 for the cell's own, 1 for the bare one.
    sp().setInt(QStringLiteral("spMarketDefaultPeriod_col_layout_col_2"), 5);
    sp().setInt(QStringLiteral("spMarketDefaultPeriod"), 1);
    ChartConfigMo unset;
    // Period 0 means the record has no choice of its own, which sends the view to the stored
    // default.
    unset.period = 0;
    KLineView* cell = makeView(QStringLiteral("layout_col_2"), unset);
    EXPECT_EQ(cell->period(), 5);
    cell->changedPeriod(14);
    EXPECT_EQ(sp().get<int>(QStringLiteral("spMarketDefaultPeriod_col_layout_col_2"), 0), 14);
    // The bare key still holds 1: a cell's change must not leak into the default that other charts
    // open with.
    EXPECT_EQ(sp().get<int>(QStringLiteral("spMarketDefaultPeriod"), 0), 1);
    EXPECT_EQ(session->config.period, 14);
    EXPECT_TRUE(sp().containsKey(QStringLiteral("spDrawLinesMap_col_layout_col_2")));
    EXPECT_FALSE(sp().containsKey(QStringLiteral("spDrawLinesMap")));

    // The session id "default" stands for the global scope, so this view reads and writes keys
    // without a suffix.
    KLineView* global = makeView(QStringLiteral("default"), unset);
    EXPECT_EQ(global->period(), 1);
    global->changedPeriod(2);
    EXPECT_EQ(sp().get<int>(QStringLiteral("spMarketDefaultPeriod"), 0), 2);
    EXPECT_TRUE(sp().containsKey(QStringLiteral("spDrawLinesMap")));
    EXPECT_FALSE(sp().containsKey(QStringLiteral("spMarketDefaultPeriod_col_default")));
}

TEST_F(KLineViewTest, PeriodZeroWithNothingStoredOpensOnTimeShare)
{
    ChartConfigMo unset;
    unset.period = 0;
    KLineView* v = makeView(QStringLiteral("layout_col_3"), unset);
    EXPECT_EQ(v->period(), 22);
    EXPECT_EQ(v->klineConfig()->timeFormat, "HH:mm");
    EXPECT_EQ(v->chartController().dataHolder().styleHolder->mainChartType, candlegraph::MainChartTypeEnum::timeLine);

    // Without any scope the view works on the global scope.
    BaseWindowsPage page(new QWidget);
    sp().setInt(QStringLiteral("spMarketDefaultPeriod"), 5);
    // Declared after the page so that it is destroyed first and leaves the content's list of
    // children. In the other order the parent would try to delete an object on the stack.
    KLineView bare(page.content());
    EXPECT_EQ(bare.period(), 22); // its own default record carries 22
    // The symbol comes from the scope, so without one there is no code to report.
    EXPECT_TRUE(bare.fullCode().isEmpty());
}

// The main pane keeps its 28 px legend row whether or not a main indicator is selected, so the
// body does not jump when the first indicator is picked.
TEST_F(KLineViewTest, MainLegendRowStaysWithoutMainIndicators)
{
    struct Case {
        const char* name;
        QStringList mainIndicators;
    };
    for (const Case& c : {Case{"none", {}}, Case{"MA", {QStringLiteral("MA")}}}) {
        ChartConfigMo config;
        config.mainIndicators = c.mainIndicators;
        KLineView* v = makeView(QStringLiteral("default"), config);
        views.back()->show();
        // Lets the pending show and layout events run before the header heights are read.
        QCoreApplication::processEvents();
        const candlegraph::StyleHolder& s = v->chartController().styleHolder();
        EXPECT_EQ(s.indicatorMainHeaderHeight(), 28) << c.name;
        // The whole header is the legend row plus 5 plus the style's extremeHeight. Both cases
        // must give the same sum, which is what keeps the body in place.
        EXPECT_EQ(s.mainChartHeaderHeight, 28 + 5 + s.extremeHeight) << c.name;
    }
}

TEST_F(KLineViewTest, HoverBoundsAndClearingRepaintOnce)
{
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    candlegraph::DataHolder& h = v->chartController().dataHolder();
    // The page is not shown in this test, so the size that the bounds check uses is set by hand.
    h.chartWidth = 300;
    h.chartHeight = 200;
    struct Case {
        QPointF at;
        bool hovers;
    };
    // With a 300 by 200 chart the cases pin the edges: x = 4 is inside and 3 is not, x = 299 is
    // inside and 300 is not, y = 195 is inside and 196 is not.
    for (const Case& c : {Case{{4, 0}, true}, Case{{3, 50}, false}, Case{{100, 196}, false}, Case{{299, 195}, true},
                          Case{{300, 10}, false}}) {
        // Starts every case from a live hover, so a point out of bounds has to reset the offset to
        // (-1, -1) actively.
        h.hoverOffset = QPointF(50, 50);
        v->applyHoverCrosshair(c.at);
        EXPECT_EQ(h.hoverOffset, c.hovers ? c.at : QPointF(-1, -1)) << c.at.x() << "," << c.at.y();
    }
    v->applyHoverCrosshair({10, 10});
    const int before = v->bodyRepaintRequests();
    v->clearHoverCrosshair();
    // The second call finds no hover left and must not ask for another repaint, hence exactly one
    // more request below.
    v->clearHoverCrosshair();
    EXPECT_EQ(v->bodyRepaintRequests(), before + 1);

    // Drawing mode ignores the pointer.
    h.isDrawMode = true;
    v->applyHoverCrosshair({10, 10});
    EXPECT_FALSE(h.isHoverIng());
}

TEST_F(KLineViewTest, HoverReadOutGoesToThePagesInfoWindowOnceThereIsAQuote)
{
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    candlegraph::DataHolder& h = v->chartController().dataHolder();
    candlegraph::LongPressDataMo data;
    data.candle->close = 101;
    data.candle->time = 1'700'000'000;
    data.preCandle->close = 100;
    // Without a quote the update is dropped.
    h.onMouseHoverVerUpdate(data);
    // Longer than the 10 ms by which the view delays an update, so a read-out that is still closed
    // means the update was dropped and not just late.
    QTest::qWait(30);
    EXPECT_FALSE(info->isReadingOut());

    // A quote of the symbol reaches the view through the socket.
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(
        10005, [](corekit::ByteBuffer& w) { markettest::writeQuote(w, QStringLiteral("XAUUSD.GOODS"), 101, 100); }));
    // The next update is accepted only with a quote in place, so there is no point in going on
    // without one.
    ASSERT_TRUE(v->lastQuote().has_value());
    h.onMouseHoverVerUpdate(data);
    EXPECT_FALSE(info->isReadingOut()); // 10 ms later
    WAIT_UNTIL(info->isReadingOut());
    // The hovered bar closes at 101 and the bar before it at 100, which makes the change 1.0.
    EXPECT_DOUBLE_EQ(info->change(), 1.0);
    // Leaving takes effect at once, unlike the update, which is put off for a moment.
    h.onMouseHoverExit();
    EXPECT_FALSE(info->isReadingOut());
}

TEST_F(KLineViewTest, LongPressByOrderMarksTheRightEdgeAndClears)
{
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    candlegraph::DataHolder& h = v->chartController().dataHolder();
    v->chartController().styleHolder().mainChartHeaderHeight = 28;
    v->longPressByOrder(QPointF(10, 40));
    // The given x of 10 is ignored and 9999 puts the mark past the right edge; y is shifted down
    // by the header, 40 + 28 = 68.
    EXPECT_EQ(h.longPressOffset, QPointF(9999, 68));
    v->longPressByOrder(std::nullopt);
    EXPECT_FALSE(h.isLongPressIng());
}

TEST_F(KLineViewTest, IndicatorSettingsTableOpensTheNamedPanelAndSavesUnderItsKey)
{
    KLineView* v = makeView(QStringLiteral("layout_col_4"));
    QList<IndicatorDialogRequest> opened;
    // The opener records requests instead of showing dialogs. It holds a reference to the local
    // list, so it has to be removed before the test returns.
    IndicatorDialogFactory::instance().setOpener([&opened](const IndicatorDialogRequest& r) { opened << r; });
    v->openIndicatorSetting(QStringLiteral("VPC水平支撑阻力"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].row.title, "VPC设置");
    EXPECT_EQ(opened[0].width, 360);
    EXPECT_EQ(opened[0].row.key, "aiVpcConfig");
    ASSERT_TRUE(opened[0].record);
    // The dialog edits a copy, not the chart's record.
    EXPECT_NE(opened[0].record.get(), v->chartController().configHolder().aiVpcConfig.get());
    // Plays the user pressing confirm. Only this call saves: it writes the record under the row's
    // key in the cell's scope and puts it into the session's config.
    opened[0].confirm(*opened[0].record);
    const ordered_json stored = ChartPreferenceStore::instance().loadKLineIndicatorConfigs(
        PreferenceScope::column, QStringLiteral("layout_col_4"));
    EXPECT_TRUE(stored.contains("aiVpcConfig"));
    EXPECT_TRUE(session->config.aiVpcConfig.has_value());

    v->openIndicatorSetting(QStringLiteral("VPC")); // not in the table
    v->openIndicatorSetting(QStringLiteral("ma"));  // exact text only
    EXPECT_EQ(opened.size(), 1);

    // Every row's name finds its own title and key.
    for (const IndicatorDialogRow& row : IndicatorDialogFactory::table()) {
        // The list grows with each request, so if a name opened nothing, last() would still be the
        // previous row and the key check would fail.
        v->openIndicatorSetting(row.name);
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(opened.last().row.key, row.key);
        EXPECT_TRUE(opened.last().record) << row.key.toStdString();
    }
    EXPECT_EQ(IndicatorDialogFactory::table().size(), 16u);

    // With no dialogs installed a request opens nothing and stores nothing.
    IndicatorDialogFactory::instance().setOpener({});
    v->openIndicatorSetting(QStringLiteral("MA"));
    // The loop above never called confirm, so a maConfig entry could only have come from the
    // request just made.
    const ordered_json after = ChartPreferenceStore::instance().loadKLineIndicatorConfigs(
        PreferenceScope::column, QStringLiteral("layout_col_4"));
    EXPECT_FALSE(after.contains("maConfig"));
}

TEST_F(KLineViewTest, DrawingCommands)
{
    ChartConfigMo c;
    // Starts with the switch off and two names chosen, so the two calls below can tell removing a
    // name from adding one.
    c.isShowDrawLine = false;
    c.aiDraws = {QStringLiteral("趋势线"), QStringLiteral("VPC水平支撑阻力")};
    KLineView* v = makeView(QStringLiteral("layout_col_5"), c);
    candlegraph::DataHolder& h = v->chartController().dataHolder();

    // Only removing names leaves the switch as it was; a new name turns it on.
    v->onAiDrawSelected({QStringLiteral("趋势线")});
    EXPECT_FALSE(session->config.isShowDrawLine);
    EXPECT_EQ(session->config.aiDraws, QStringList{QStringLiteral("趋势线")});
    v->onAiDrawSelected({QStringLiteral("趋势线"), QStringLiteral("斐波那契回调")});
    EXPECT_TRUE(session->config.isShowDrawLine);
    // The chart's own config is checked as well as the session's, because a command has to keep
    // the two in step.
    EXPECT_EQ(v->klineConfig()->aiDraws->size(), 2u);
    // Each command stores the cell's record in the cell's scope.
    auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::column, QStringLiteral("layout_col_5"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->aiDraws.size(), 2);

    // The AI drawing's name only shows the lines; the tool's name starts a Fibonacci line.
    v->onShowDrawLine(false);
    EXPECT_FALSE(session->config.isShowDrawLine);
    v->onAddDrawLine(QStringLiteral("斐波那契回调"));
    EXPECT_TRUE(session->config.isShowDrawLine);
    EXPECT_TRUE(h.drawLines.empty());
    EXPECT_FALSE(h.isDrawMode);
    // This name is the AI drawing's name plus one character, so the two must be told apart by
    // their full text. A prefix match would start a drawing for both.
    v->onAddDrawLine(QStringLiteral("斐波那契回调线"));
    ASSERT_EQ(h.drawLines.size(), 1u);
    EXPECT_EQ(h.drawLines.back()->lineEnum, candlegraph::DrawLineEnum::fibonacciLine);
    EXPECT_TRUE(h.isDrawMode);

    // Clears the chosen AI names in both the session and the chart config, together with the lines
    // drawn by hand.
    v->onClearDrawLine();
    EXPECT_TRUE(session->config.aiDraws.isEmpty());
    EXPECT_TRUE(v->klineConfig()->aiDraws->empty());
    EXPECT_TRUE(h.drawLines.empty());
}

TEST_F(KLineViewTest, ColourSchemeGoesToTheGlobalRecordAlone)
{
    ChartConfigMo global;
    // The global record and the cell differ in their drawings and indicators, so saving the cell's
    // whole record as the global one would show up in the checks below.
    global.aiDraws = {QStringLiteral("趋势线")};
    global.mainIndicators = {QStringLiteral("MA")};
    global.isShowDrawLine = false;
    ChartPreferenceStore::instance().saveChartConfig(global, PreferenceScope::global);

    ChartConfigMo cell;
    cell.aiDraws = {QStringLiteral("斐波那契回调")};
    cell.mainIndicators = {QStringLiteral("BOLL")};
    KLineView* v = makeView(QStringLiteral("layout_col_1"), cell);
    const candlegraph::DataHolder& h = v->chartController().dataHolder();
    // Schemes 0 and 2 draw rises in red, 1 and 3 do not. The order makes the flag flip at each
    // step, and the loop ends on 1, which the stored record must then hold.
    for (const auto& [scheme, redRise] : std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {0, true}, {1, false}}) {
        v->onChangeRiseFallColorType(scheme);
        EXPECT_EQ(h.isRedRise, redRise) << scheme;
        EXPECT_EQ(session->config.riseFallColorType, scheme);
        EXPECT_EQ(MarketColorUtil::marketColorUtil().isRedRise(), redRise);
    }
    auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->riseFallColorType, 1);
    EXPECT_EQ(stored->aiDraws, QStringList{QStringLiteral("趋势线")});
    EXPECT_EQ(stored->mainIndicators, QStringList{QStringLiteral("MA")});
    EXPECT_FALSE(stored->isShowDrawLine);

    // The host's form changes neither the app's colours nor the store.
    v->applyGlobalRiseFallColorType(0);
    // Only this session moves to 0. The app's colours and the stored record stay at scheme 1, so
    // red rise remains false.
    EXPECT_EQ(session->config.riseFallColorType, 0);
    EXPECT_FALSE(MarketColorUtil::marketColorUtil().isRedRise());
    EXPECT_EQ(ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global)->riseFallColorType, 1);
}

TEST_F(KLineViewTest, CrossInfoPanelToggleStoresGloballyNotTheCell)
{
    KLineView* v = makeView(QStringLiteral("layout_col_2"));
    v->onToggleCrossInfoPanel(false);
    EXPECT_FALSE(session->config.showCrossInfoPanel);
    auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->showCrossInfoPanel);
    // An empty result: the toggle must not create a record for the cell as a side effect.
    EXPECT_FALSE(ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::column, QStringLiteral("layout_col_2")));

    v->applyGlobalCrossInfoPanel(true);
    EXPECT_TRUE(session->config.showCrossInfoPanel);
    // The stored value is still the false written by the toggle, although the session now shows
    // the panel.
    EXPECT_FALSE(ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global)->showCrossInfoPanel);
}

TEST_F(KLineViewTest, MemberLockFollowsTheUserRecord)
{
    user.setUserId(QStringLiteral("7"));
    user.setToken(QStringLiteral("t"));
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    EXPECT_TRUE(v->chartController().dataHolder().specialChartLocked);
    // The view is not rebuilt or told directly. It has to notice the change in the user record and
    // lift the lock by itself.
    user.setVip(true); // the user paid meanwhile
    EXPECT_FALSE(v->chartController().dataHolder().specialChartLocked);
    user.setVip(false);
    EXPECT_TRUE(v->chartController().dataHolder().specialChartLocked);
}

TEST_F(KLineViewTest, MainBodyListenersOnePerOwnerAndGoneWithTheirOwner)
{
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    // Held by pointer so that the test can destroy this owner midway, while the other one lives on
    // and unregisters itself.
    auto owner = std::make_unique<QObject>();
    QObject other;
    int first = 0, second = 0, third = 0;
    double newest = 0;
    v->addOnKLineMainBodyDataChangedImmediately(owner.get(), [&](const KLineMainBodyData&) { ++first; });
    EXPECT_EQ(first, 0); // no bars: nothing yet
    v->callOnKLineMainBodyDataChanged();
    EXPECT_EQ(first, 0);

    v->chartController().setData(bars(30));
    v->callOnKLineMainBodyDataChanged();
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(v->mainBodyData());
    // 100 is the close of bar 0, the newest one, and not that of the last element, which closes at
    // 71.
    EXPECT_DOUBLE_EQ(v->mainBodyData()->newestPrice, 100);

    // A second registration replaces the first and is called at once with the latest value.
    v->addOnKLineMainBodyDataChangedImmediately(owner.get(), [&](const KLineMainBodyData& d) {
        ++second;
        newest = d.newestPrice;
    });
    EXPECT_EQ(second, 1);
    EXPECT_DOUBLE_EQ(newest, 100);
    v->addOnKLineMainBodyDataChangedImmediately(&other, [&](const KLineMainBodyData&) { ++third; });
    EXPECT_EQ(v->mainBodyListenerCount(), 2);
    v->callOnKLineMainBodyDataChanged();
    // Still 1, since the replaced callback is no longer called. The other two stand at 2: one call
    // on registration and one from the round just made.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 2);

    // An owner that goes, and one that removes itself, are not called again.
    owner.reset();
    v->removeOnKLineMainBodyDataChanged(&other);
    v->callOnKLineMainBodyDataChanged();
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 2);
    EXPECT_EQ(v->mainBodyListenerCount(), 0);

    // A listener that removes another during the call: the removed one is skipped.
    QObject a, b;
    int bCalls = 0;
    // Registering calls the listener at once, so it already tries to remove b here, before b is
    // registered. That attempt has no effect on the registration below.
    v->addOnKLineMainBodyDataChangedImmediately(&a, [&](const KLineMainBodyData&) { v->removeOnKLineMainBodyDataChanged(&b); });
    v->addOnKLineMainBodyDataChangedImmediately(&b, [&](const KLineMainBodyData&) { ++bCalls; });
    // Drops the immediate call made when b was registered. In the next round a comes first and
    // removes b, so any count after this would mean a removed listener was still called.
    bCalls = 0;
    v->callOnKLineMainBodyDataChanged();
    EXPECT_EQ(bCalls, 0);
}

TEST_F(KLineViewTest, DisposeLeavesNothingBehind)
{
    KLineView* v = makeView(QStringLiteral("layout_col_0"));
    QObject owner;
    int calls = 0;
    v->chartController().setData(bars(5));
    v->addOnKLineMainBodyDataChangedImmediately(&owner, [&](const KLineMainBodyData&) { ++calls; });
    // Taken before disposal, so the test can still ask afterwards whether the holder is alive.
    const auto holder = v->holderKey();
    // While alive, every server-time tick repaints the body.
    const int alive = v->bodyRepaintRequests();
    ServerTimeUtil::instance().updateTime();
    EXPECT_EQ(v->bodyRepaintRequests(), alive + 1);
    // Forgets the call made on registration, so only calls after disposal are counted.
    calls = 0;
    v->dispose();
    EXPECT_FALSE(holder->isAlive());
    EXPECT_FALSE(v->mounted());
    // The bars and the owner are both still there, so it is disposal alone that keeps the listener
    // from being called.
    v->callOnKLineMainBodyDataChanged();
    EXPECT_EQ(calls, 0);
    // A server-time tick reaches no disposed view (it would repaint its chart).
    const int frames = v->bodyRepaintRequests();
    ServerTimeUtil::instance().updateTime();
    EXPECT_EQ(v->bodyRepaintRequests(), frames);
    // Commands after disposal do nothing.
    v->onAddDrawLine(QStringLiteral("趋势线"));
    EXPECT_TRUE(v->chartController().dataHolder().drawLines.empty());
}

// The chart as the view builds it: a tap on a capital-bomb marker opens the panel over the
// chart, in the pane's stack above the body and the overlay layer, and a tap beside it closes it.
TEST_F(KLineViewTest, ATapOnABombMarkerOpensThePanelOverTheChart)
{
    user.setUserId(QStringLiteral("7"));
    user.setToken(QStringLiteral("t"));
    // The user becomes a member before the view is built, so the chart starts without the member
    // lock.
    user.setVip(true);
    ChartConfigMo c;
    // Period 1 has a 60 s bucket, which matches the spacing of the bars made below.
    c.period = 1;
    KLineView* v = makeView(QStringLiteral("layout_col_0"), c);
    views.back()->resize(900, 600);
    // Lets the page be shown, laid out and painted without a window appearing on the screen.
    views.back()->setAttribute(Qt::WA_DontShowOnScreen, true);
    views.back()->show();
    candlegraph::KLineChartController& chart = v->chartController();
    candlegraph::DataHolder& h = chart.dataHolder();
    v->setSecondaryIndicator(true);
    const candlegraph::CandleList list = bars(120);
    chart.setData(list);
    candlegraph::BombList bombs;
    candlegraph::TransactionListDataMo transactions;
    transactions.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
    // Bars 3 and 4 are neighbours and bar 9 is apart from them, so a tap there can only mean one
    // marker. Its bomb has the time 1'700'000'000 - 540 = 1'699'999'460.
    for (int i : {3, 4, 9}) {
        auto b = std::make_shared<candlegraph::BombMo>();
        b->time = list[size_t(i)]->time;
        b->volume = 50;
        b->amount = 250'000'000;
        b->mulOrderTur = 7;
        b->shortOrderTur = 3;
        bombs.push_back(b);
        // A clone, so the bomb list and the transaction list do not share one object.
        transactions.data.push_back(b->clone());
    }
    v->setBombData(bombs);
    v->setTransactionData(transactions);
    candlegraph::KLineChartWidget* widget = v->chartWidget();
    ASSERT_NE(widget, nullptr);
    // The markers' tap regions carry the bar's index; the one of bar 9 stands alone.
    std::optional<QPointF> marker;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // An index alone is not enough: the region must also carry "dx" to count as the
            // marker. A region without an index reads as 0 and cannot be mistaken for bar 9.
            for (const auto& [region, callback] : h.clickRegions)
                if (region && region->data && region->data->value(QStringLiteral("index")).toInt() == 9
                    && region->data->contains(QStringLiteral("dx"))) {
                    QPointF sum;
                    for (const QPointF& p : region->points)
                        sum += p;
                    // The mean of the region's corner points, a spot inside the marker to tap.
                    marker = sum / double(region->points.size());
                }
            return marker.has_value();
        },
        3000));
    candlegraph::BombPanelWidget* panel = widget->bombPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    QTest::mouseClick(widget->body(), Qt::LeftButton, {}, marker->toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 3000)) << "a tap on the marker opens the panel";
    EXPECT_TRUE(h.bombPanelOpen);
    // Three transactions were set, but the panel lists only the one that belongs to the tapped
    // bar.
    ASSERT_EQ(panel->model().rows().size(), 1u);
    EXPECT_EQ(panel->model().num(), QStringLiteral("$"));
    EXPECT_EQ(panel->parentWidget(), widget);
    // Over the body and the overlay layer, under nothing but the bullet and the loading notice.
    const QObjectList& stack = widget->children();
    // Sibling widgets are stacked in the order of the child list, so a higher index means the
    // panel is painted above the body.
    EXPECT_GT(stack.indexOf(panel), stack.indexOf(widget->body()));
    EXPECT_GT(stack.indexOf(panel), stack.indexOf(widget->topLayout()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->opacity() == 1.0; }, 2000)) << "it fades in";
    QWidget* layer = panel->outsideLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->geometry(), widget->rect());
    // Directly below the panel, so the layer catches taps anywhere else on the chart while taps on
    // the panel still reach the panel.
    EXPECT_EQ(stack.indexOf(layer), stack.indexOf(panel) - 1);
    // Its badge is the picture of the look, not a blank.
    const QImage shot = panel->grab().toImage();
    const QRect badge = candlegraph::BombPanelWidget::badgeRect().toRect();
    // Compares a pixel near the middle of the badge with its corner. If nothing had been drawn
    // there, both would have the same colour.
    EXPECT_NE(shot.pixelColor(badge.center() + QPoint(7, -7)), shot.pixelColor(badge.topLeft()));

    QPoint beside(widget->width() / 2, 10);
    QTest::mouseClick(layer, Qt::LeftButton, {}, beside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000));
    EXPECT_FALSE(h.bombPanelOpen);
}
