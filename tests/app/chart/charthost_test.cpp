// The chart area: the grid's cell positions, a cell that keeps its panel through a symbol
// change, the detail offer of the focused cell, the symbol pick of one cell, the focus frame;
// the single-chart detail's tool bar row, side tabs, usage events and recently browsed
// symbols, indicators picked there kept through symbol switches and a restart; snapshots of
// the grids in both skins.
#include "../market/marketfixture.h"
#include "charttestsupport.h"
#include "snapshotcheck.h"

#include "app/chart/chartboard.h"
#include "app/chart/layout/chartdetail.h"
#include "app/chart/layout/charthost.h"
#include "app/chart/topbar/multicharttopbar.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/cell/chartpanelheader.h"
#include "app/chart/toolbar/indicatorpicker.h"
#include "app/chart/view/klineview.h"
#include "app/market/symbolutil.h"
#include "app/market/quotecachemanager.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/dataholder.h"
#include "corekit/sputil.h"
#include "uikit/widgets/onelinetext.h"
#include "uikit/widgets/popuppanel.h"
#include "support/chartheadstandin.h"
#include "support/fakesession.h"
#include "support/indicatorpickerstandin.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "support/memorychartboard.h"

#include <QLabel>
#include <QTest>

using namespace app;
using namespace app::chart;
using testsupport::IndicatorPickerStandIn;
using T = ChartGridLayoutType;

namespace {

void installHostSymbols()
{
    MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    gold.DN = QStringLiteral("XAUUSD");
    MarketCategoryMo silver({QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")});
    silver.decimal = 3;
    MarketCategoryMo oil({QStringLiteral("美原油"), QStringLiteral("USOIL"), QStringLiteral("GOODS")});
    MarketDataMo data;
    data.allStock = QList<MarketCategoryMo>{gold, silver, oil};
    data.allType = QList<MarketTypeMo>{};
    SymbolUtil::symbolUtil().saveMarketData(data);
}

MarketCategoryMo symbolRecord(const char* code, const char* exchange = "GOODS")
{
    return MarketCategoryMo({QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(exchange)});
}

// The board as the chart area sees it, counting recently browsed symbols.
class BrowseRecordingBoard : public testsupport::MemoryChartBoard {
public:
    void addRecentBrowse(const MarketCategoryMo& s) override { recent << s.fullCode(); }
    QStringList recent;
};

class ChartHostTest : public ::testing::Test {
protected:
    // The detail's side tabs fetch from the services; none of it leaves the machine.
    testkit::ScopedOfflineServices offline;
    void SetUp() override
    {
        // The charts store their settings in this test's folder, and they go with it.
        corekit::SpUtil::resetForTests();
        installHostSymbols();
        ChartBoard::install(board);
        IndicatorPickerFactory::instance().setBuilder(IndicatorPickerStandIn::builder());
    }
    void TearDown() override
    {
        host.reset();
        body.reset();
        ChartBoard::install(nullptr);
        IndicatorPickerFactory::instance().setBuilder({});
        SkinMgr::setSkinIndex(0);
        corekit::SpUtil::resetForTests();
    }

    void openHost(T type, QSize size = QSize(1200, 800))
    {
        controller.setLayoutType(type);
        ChartHostLayoutWidget::Options o;
        o.controller = &controller;
        o.onLayoutGridSelected = [this](T t) { controller.setLayoutType(t); };
        o.onFocusColumnEnterDetail = [this] { ++detailRequests; };
        o.favoritePicker = [this](QWidget*, std::function<void(const MarketCategoryMo&)> picked) {
            ++pickerOpens;
            pick = std::move(picked);
        };
        o.usage = usageRecorder();
        host = std::make_unique<ChartHostLayoutWidget>(o);
        host->resize(size);
        host->show();
    }
    void settleGrid()
    {
        const int n = ChartGridLayoutTypeX::count(controller.layoutType());
        for (int i = 0; i < n; ++i)
            WAIT_UNTIL(host->panelAt(i) && host->panelAt(i)->sessionReady() && !host->panelAt(i)->showsLoadingCover());
    }
    ChartHostSingleDetailBody::Usage usageRecorder()
    {
        return [this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            events.push_back({opn, pn, a.mn, a.opo,
                              a.opp && a.opp->is_string() ? QString::fromStdString(a.opp->get<std::string>()) : QString()});
        };
    }
    void openBody()
    {
        ChartHostSingleDetailBody::Options o;
        o.headFactory = testsupport::ChartDetailHeadStandIn::factory();
        o.controller = &controller;
        o.onLayoutGridSelected = [this](T t) { controller.setLayoutType(t); };
        o.usage = usageRecorder();
        body = std::make_unique<ChartHostSingleDetailBody>(o);
        body->resize(1000, 700);
        body->show();
    }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession user;
    std::shared_ptr<BrowseRecordingBoard> board = std::make_shared<BrowseRecordingBoard>();
    ChartLayoutController controller{false};
    std::unique_ptr<ChartHostLayoutWidget> host;
    std::unique_ptr<ChartHostSingleDetailBody> body;
    std::vector<charttest::UsageEvent> events;
    int detailRequests = 0;
    int pickerOpens = 0;
    std::function<void(const MarketCategoryMo&)> pick;
};

} // namespace

TEST_F(ChartHostTest, GridPutsTheSlotsInRows)
{
    struct Case {
        T type;
        std::vector<std::vector<int>> rows;
    };
    for (const Case& c : {Case{T::double_, {{0, 1}}}, Case{T::four, {{0, 1}, {2, 3}}}, Case{T::multi, {{0, 1, 2}, {3, 4, 5}}}}) {
        openHost(c.type);
        ASSERT_TRUE(host->grid());
        ASSERT_TRUE(host->topBar());
        EXPECT_EQ(host->topBar()->height(), MultiChartLayoutTopBar::kHeight);
        const QSize area = host->grid()->size();
        int prevBottom = -1;
        for (const std::vector<int>& row : c.rows) {
            const QRect first = host->focusAt(row.front())->geometry();
            EXPECT_GT(first.top(), prevBottom) << ChartGridLayoutTypeX::label(c.type).toStdString();
            std::optional<int> prevRight;
            for (int slot : row) {
                ASSERT_TRUE(host->focusAt(slot));
                const QRect r = host->focusAt(slot)->geometry();
                EXPECT_EQ(r.top(), first.top()) << "slot " << slot;
                EXPECT_EQ(r.height(), first.height()) << "slot " << slot;
                if (prevRight) {
                    EXPECT_EQ(r.left(), *prevRight + 1 + ChartGridLayout::kSpacing) << "slot " << slot;
                }
                EXPECT_NEAR(r.width(), (area.width() - 2 - 8 * (int(row.size()) - 1)) / double(row.size()), 1.0);
                prevRight = r.right();
            }
            prevBottom = first.bottom();
        }
        // 1 px inset left, right and bottom; the rows fill the height.
        EXPECT_EQ(host->focusAt(0)->geometry().left(), 1);
        EXPECT_NEAR(prevBottom, area.height() - 2, 1);
        EXPECT_FALSE(host->focusAt(int(ChartGridLayoutTypeX::count(c.type))));
        host.reset();
    }
}

TEST_F(ChartHostTest, CellKeepsItsPanelThroughASymbolChange)
{
    openHost(T::four);
    settleGrid();
    std::vector<ChartPanelWidget*> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(host->panelAt(i));
    const QString otherSymbol = controller.columns().at(0).symbol;
    controller.changeColumnSymbol(1, QStringLiteral("USOIL.GOODS"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host->panelAt(i), before[size_t(i)]) << "slot " << i;
    EXPECT_EQ(host->panelAt(1)->args().symbol, QStringLiteral("USOIL.GOODS"));
    WAIT_UNTIL(host->panelAt(1)->session()->symbol() == QStringLiteral("USOIL.GOODS"));
    EXPECT_EQ(host->panelAt(0)->session()->symbol(), otherSymbol);

    // Another cell at that place (the focus moves to slot 0 going single, and back) gets a
    // new panel; a cell whose id stays keeps its own.
    controller.setFocusColumnIndex(2);
    controller.setLayoutType(T::single);
    ASSERT_TRUE(host->singleBody());
    EXPECT_FALSE(host->grid());
    controller.setLayoutType(T::four);
    ASSERT_TRUE(host->grid());
    EXPECT_EQ(host->panelAt(0)->args().sessionId, QStringLiteral("layout_col_2"));
    EXPECT_EQ(host->panelAt(2)->args().sessionId, QStringLiteral("layout_col_0"));
    EXPECT_EQ(host->panelAt(1)->args().symbol, QStringLiteral("USOIL.GOODS"));
}

TEST_F(ChartHostTest, OnlyTheFocusedCellOffersTheDetail)
{
    openHost(T::four);
    settleGrid();
    const auto offers = [&](int slot) {
        ChartPanelWidget* p = host->panelAt(slot);
        return p->header() && p->header()->options().showDetailEntry && bool(p->args().onEnterDetail);
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(offers(i), i == 0) << "slot " << i;
    host->panelAt(0)->args().onEnterDetail();
    EXPECT_EQ(detailRequests, 1);

    // A press on another cell moves the focus and the offer there; the frame changes over 150 ms.
    ChartPanelWidget* third = host->panelAt(3);
    QTest::mouseClick(third->klineArea(), Qt::LeftButton, {}, QPoint(40, 40));
    WAIT_UNTIL(controller.focusColumnIndex() == 3);
    EXPECT_EQ(host->panelAt(3), third);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(offers(i), i == 3) << "slot " << i;
        EXPECT_EQ(host->focusAt(i)->focused(), i == 3);
    }
    EXPECT_TRUE(host->focusAt(3)->isAnimating());
    WAIT_UNTIL(!host->focusAt(3)->isAnimating());
    EXPECT_EQ(host->focusAt(3)->frameColor(), SkinMgr::palette().primary);
    EXPECT_EQ(host->focusAt(0)->frameColor(), SkinMgr::palette().surfaceLight);
}

TEST_F(ChartHostTest, ASymbolPickChangesThatCellOnly)
{
    openHost(T::four);
    settleGrid();
    controller.setFocusColumnIndex(1);
    const QList<ChartColumnConfig> before = controller.columns();
    host->panelAt(2)->args().onSymbolTap();
    ASSERT_EQ(pickerOpens, 1);
    pick(symbolRecord("XAGUSD"));
    const QList<ChartColumnConfig> after = controller.columns();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.at(i).symbol, i == 2 ? QStringLiteral("XAGUSD.GOODS") : before.at(i).symbol) << "slot " << i;
    EXPECT_EQ(controller.focusColumnIndex(), 1);
    EXPECT_TRUE(host->focusAt(1)->focused());

    // A record without a code, and slots outside the cells, change nothing.
    int changes = 0;
    QObject::connect(&controller, &ChartLayoutController::changed, [&] { ++changes; });
    host->_applyColumnSymbol(3, MarketCategoryMo{});
    host->_onColumnSymbolTap(-1);
    host->_onColumnSymbolTap(4);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pickerOpens, 1);
}

// The chart area of a 1000, 1280 and 1600 px window (the quote list keeps 446 of them): in
// every grid each cell's name is whole (or cut only where the price needs the room) and each
// period strip draws only whole tabs, with the selected one among them; nothing of a cell
// reaches into the next.
TEST_F(ChartHostTest, EveryCellIsLaidOutForItsWidth)
{
    // Each cell has a last known price to show, as in the running app: the header folds
    // against a full row of name, code, price and percent.
    QuoteCacheManager::instance().clear();
    for (const auto& [code, price] : {std::pair{"XAUUSD.GOODS", 2345.67}, {"XAGUSD.GOODS", 31.456}, {"USOIL.GOODS", 71.23}}) {
        QuoteMo q;
        q.price = price;
        q.change = price / 100;
        q.changePercent = 1;
        QuoteCacheManager::instance().updateCache(QString::fromLatin1(code), q);
    }
    // The host's width in a window of that width: beside the list alone, and (the app's main
    // window) beside the list and the side rail as well.
    // Whole periods each strip shows at the least, in a grid of 2 or 4 and in one of 6.
    struct Width { int window; int host; const char* tag; int leastGrid; int leastSix; };
    const Width widths[] = {{1000, 1000 - 446, "", 3, 1}, {1280, 1280 - 446, "", 3, 2}, {1600, 1600 - 446, "", 3, 2}, {1000, 444, "_rail", 2, 1}};
    for (const auto& [window, hostWidth, tag, leastGrid, leastSix] : widths) {
        for (T type : {T::double_, T::four, T::multi}) {
            const QSize size(hostWidth, 700 - 90);
            openHost(type, size);
            settleGrid();
            QTest::qWait(50);
            const QString name = QStringLiteral("chart_host_cells_%1_at_%2%3").arg(ChartGridLayoutTypeX::count(type)).arg(window).arg(QLatin1String(tag));
            testkit::grabSnapshot(host.get(), name);
            SCOPED_TRACE(name.toStdString());
            for (int i = 0; i < ChartGridLayoutTypeX::count(type); ++i) {
                ChartPanelWidget* cell = host->panelAt(i);
                ASSERT_NE(cell, nullptr) << i;
                auto* symbol = cell->header()->findChild<OneLineText*>(QStringLiteral("symbolName"));
                ASSERT_NE(symbol, nullptr) << i;
                // The name is whole, or it gave up its end so that the price shows beside it.
                auto* price = cell->header()->findChild<QLabel*>(QStringLiteral("price"));
                ASSERT_NE(price, nullptr) << i;
                QTRY_VERIFY(symbol->shownText() == symbol->text()
                            || (price->isVisibleTo(host.get()) && symbol->shownText().size() >= 2
                                && symbol->shownText().endsWith(QStringLiteral("…"))));
                // The price shows in every cell, the focus cell's as well.
                QTRY_VERIFY(price->isVisibleTo(host.get()));
                const QRect cellRect = testkit::areaOf(host.get(), cell);
                for (QWidget* part : cell->header()->findChildren<QWidget*>()) {
                    if (!part->isVisibleTo(host.get()) || part->width() == 0)
                        continue;
                    EXPECT_TRUE(cellRect.contains(testkit::areaOf(host.get(), part))) << i << " " << part->objectName().toStdString();
                }
                for (auto* strip : cell->findChildren<PeriodTabView*>()) {
                    EXPECT_TRUE(strip->isTabShown(strip->selectedIndex())) << i;
                    int whole = 0;
                    for (int t = 0; t < strip->tabs().size(); ++t)
                        whole += strip->isTabShown(t) ? 1 : 0;
                    // Six cells of a 1000 px window leave room for one period.
                    const int least = type != T::multi ? leastGrid : leastSix;
                    EXPECT_GE(whole, least) << i;
                }
            }
            host.reset();
        }
    }
    QuoteCacheManager::instance().clear();
}

TEST_F(ChartHostTest, GridSnapshotsInBothSkins)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (T type : {T::double_, T::four, T::multi}) {
            openHost(type, QSize(1280, 760));
            settleGrid();
            QTest::qWait(50); // rows built after the first show appear on the next turn
            const QString name = QStringLiteral("chart_host_grid_%1_%2")
                                     .arg(ChartGridLayoutTypeX::count(type))
                                     .arg(skin == 0 ? QStringLiteral("light") : QStringLiteral("dark"));
            const QImage shot = testkit::grabSnapshot(host.get(), name);
            SCOPED_TRACE(name.toStdString());
            // One cell per slot on the skin's surface, each header's name reading on it.
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
            for (int i = 0; i < ChartGridLayoutTypeX::count(type); ++i) {
                ChartPanelWidget* cell = host->panelAt(i);
                ASSERT_NE(cell, nullptr) << i;
                ASSERT_NE(cell->header(), nullptr) << i;
                const QRect head = testkit::areaOf(host.get(), cell->header());
                EXPECT_TRUE(testkit::readsOn(shot, head.adjusted(0, 0, -head.width() / 2, 0), 4.5)) << i;
            }
            host.reset();
        }
    }
}

TEST_F(ChartHostTest, DetailToolBarRowIsAPlaceUntilThePanelIsLoaded)
{
    openBody();
    ASSERT_TRUE(body->toolBarRow());
    EXPECT_TRUE(body->toolBarRowIsPlace());
    EXPECT_EQ(body->toolBarRow()->height(), ChartHostSingleDetailBody::kToolBarPlaceHeight);
    EXPECT_FALSE(body->toolBar());
    WAIT_UNTIL(!body->toolBarRowIsPlace());
    ASSERT_TRUE(body->toolBar());
    EXPECT_TRUE(body->toolBar()->isVisibleTo(body.get()));
    EXPECT_EQ(body->toolBar()->height(), ChartToolBar::kHeight);
    EXPECT_TRUE(body->toolBar()->inputs().showSettings);
    // The panel itself shows neither its header nor its own tool bar.
    EXPECT_FALSE(body->panel()->header());
    EXPECT_FALSE(body->panel()->divider());
    // The tool bar sits in the panel's session, not the tab scope's.
    EXPECT_EQ(ChartSessionScope::maybeOf(body->toolBar())->session(), body->panel()->session());
    // The bar's period tab is the session's period.
    const auto selectedCode = [&] {
        const ChartToolBar* bar = body->toolBar();
        const int i = bar->controller() ? bar->controller()->index() : -1;
        return i >= 0 && i < bar->tabs().size() ? bar->tabs()[i].period.type() : -1;
    };
    WAIT_UNTIL(selectedCode() == body->panel()->session()->config.period);
}

TEST_F(ChartHostTest, DetailTabsUsageEventsAndRecentBrowse)
{
    openBody();
    // The first event, once the panel is ready, names no tab.
    WAIT_UNTIL(events.size() == 1);
    EXPECT_EQ(events[0].opn, QStringLiteral("1"));
    EXPECT_EQ(events[0].pn, QStringLiteral("行情详情页"));
    EXPECT_EQ(events[0].mn, QStringLiteral("导航块"));
    EXPECT_TRUE(events[0].opo.isEmpty());
    EXPECT_EQ(events[0].opp, QStringLiteral(R"({"code":"XAUUSD","exchange":"GOODS"})"));
    EXPECT_EQ(board->recent, QStringList{QStringLiteral("XAUUSD.GOODS")});

    detail::TabItem news;
    news.title = QStringLiteral("要闻");
    news.type = detail::MarketTabType::news;
    body->onTabChanged(2, news);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].opo, QStringLiteral("要闻"));
    EXPECT_FALSE(body->isChartTabShown());
    EXPECT_FALSE(body->chartLayer()->isVisible());
    ASSERT_TRUE(body->nonChartPane());
    EXPECT_EQ(body->nonChartPane()->objectName(), QStringLiteral("HeadlinesView"));
    EXPECT_FALSE(body->toolBarRow()->isVisible());
    // The chart keeps running under the tab.
    EXPECT_TRUE(body->klineView());

    // A new symbol returns to the chart tab and counts it once, named.
    auto* head = dynamic_cast<testsupport::ChartDetailHeadStandIn*>(body->head());
    ASSERT_TRUE(head);
    controller.changeColumnSymbol(0, QStringLiteral("XAGUSD.GOODS"));
    EXPECT_TRUE(body->isChartTabShown());
    EXPECT_TRUE(body->chartLayer()->isVisible());
    EXPECT_EQ(head->firstTabSwitches(), 1);
    EXPECT_EQ(head->args().symbol.fullCode(), QStringLiteral("XAGUSD.GOODS"));
    EXPECT_EQ(body->tabScopeSession()->symbol(), QStringLiteral("XAGUSD.GOODS"));
    WAIT_UNTIL(events.size() == 3);
    EXPECT_EQ(events[2].opo, QStringLiteral("图表"));
    EXPECT_EQ(events[2].opp, QStringLiteral(R"({"code":"XAGUSD","exchange":"GOODS"})"));
    EXPECT_EQ(board->recent, (QStringList{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("XAGUSD.GOODS")}));
    WAIT_UNTIL(body->panel()->session()->symbol() == QStringLiteral("XAGUSD.GOODS"));

    // Notifications without a new symbol reset nothing and count nothing.
    body->onTabChanged(1, news);
    const size_t n = events.size();
    controller.setFocusColumnIndex(0);
    controller.changeColumnSymbol(0, QStringLiteral("XAGUSD.GOODS"));
    QTest::qWait(20);
    EXPECT_EQ(events.size(), n);
    EXPECT_FALSE(body->isChartTabShown());
    EXPECT_EQ(head->firstTabSwitches(), 1);
}

TEST_F(ChartHostTest, DetailHeadOffersTheLayoutsOnlyWhenAsked)
{
    for (bool offer : {true, false}) {
        ChartHostLayoutWidget::Options o;
        o.controller = &controller;
        o.onLayoutGridSelected = [this](T t) { controller.setLayoutType(t); };
        o.showLayoutMenuInSingle = offer;
        o.headFactory = testsupport::ChartDetailHeadStandIn::factory();
        host = std::make_unique<ChartHostLayoutWidget>(o);
        ASSERT_TRUE(host->singleBody());
        auto* head = dynamic_cast<testsupport::ChartDetailHeadStandIn*>(host->singleBody()->head());
        ASSERT_TRUE(head);
        EXPECT_EQ(bool(head->args().onLayoutGridSelected), offer);
        EXPECT_EQ(head->args().layoutTypes.size(), 4);
        host.reset();
    }
}

TEST_F(ChartHostTest, DetailWithoutSymbolDataSaysSo)
{
    controller.changeColumnSymbol(0, QStringLiteral("NOPE.XX"));
    openBody();
    EXPECT_EQ(body->statusText(), QStringLiteral("品种数据未就绪"));
    EXPECT_FALSE(body->panel());
    controller.changeColumnSymbol(0, QStringLiteral("XAGUSD.GOODS"));
    EXPECT_TRUE(body->statusText().isEmpty());
    ASSERT_TRUE(body->panel());
    EXPECT_EQ(body->panel()->args().symbol, QStringLiteral("XAGUSD.GOODS"));
}

TEST_F(ChartHostTest, DetailIndicatorsStayWithTheChartThroughSymbolSwitchesAndARestart)
{
    const QString boll = candlegraph::MainIndicatorEnum::boll.name;
    const QString macd = candlegraph::SecondaryIndicatorEnum::macd.name;
    const auto ready = [&](const QString& symbol) {
        WAIT_UNTIL(body->panel() && body->panel()->sessionReady() && body->panel()->session()->symbol() == symbol
                   && !body->toolBarRowIsPlace() && body->klineView()
                   && body->klineView()->fullCode() == symbol);
        QTest::qWait(20); // the view re-applies the session's lists a turn after loading it
    };
    // What the chart shows and what its session holds, both.
    const auto expectShown = [&](const char* when) {
        const ChartConfigMo& c = body->panel()->session()->config;
        EXPECT_EQ(c.mainIndicators, QStringList{boll}) << when;
        EXPECT_EQ(c.secondaryCharts, QStringList{macd}) << when;
        const candlegraph::DataHolder& h = body->klineView()->chartController().dataHolder();
        EXPECT_EQ(*h.mainIndicators, candlegraph::MainIndicatorList{&candlegraph::MainIndicatorEnum::boll}) << when;
        EXPECT_EQ(*h.secondaryIndicators, candlegraph::SecondaryIndicatorList{&candlegraph::SecondaryIndicatorEnum::macd})
            << when;
    };

    openBody();
    ASSERT_NO_FATAL_FAILURE(ready(QStringLiteral("XAUUSD.GOODS")));
    body->toolBar()->tapIndicator();
    QPointer<CommonPopupPanel> popup = body->toolBar()->indicatorPopup();
    ASSERT_TRUE(popup);
    auto* picker = IndicatorPickerStandIn::in(popup);
    ASSERT_TRUE(picker);
    picker->tapRow(macd);
    picker->tapRow(boll);
    popup->hidePanel();
    expectShown("picked");

    for (const char* symbol : {"XAGUSD.GOODS", "XAUUSD.GOODS"}) {
        controller.changeColumnSymbol(0, QString::fromLatin1(symbol));
        ASSERT_NO_FATAL_FAILURE(ready(QString::fromLatin1(symbol)));
        expectShown(symbol);
    }

    // The choice is the chart's: a new run reads it back.
    body.reset();
    corekit::SpUtil::resetForTests();
    openBody();
    ASSERT_NO_FATAL_FAILURE(ready(QStringLiteral("XAUUSD.GOODS")));
    expectShown("after a restart");
}
