// The chart tool bar: the period strip and its sync, the indicator and drawing entries with
// their usage events, the picker's stored selection, the drawing popup's closing rules, the
// settings entry, and pictures.
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/toolbar/charttoolbar.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/chart/toolbar/indicatorpicker.h"
#include "app/chart/view/klineview.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketcolorutil.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/holder/dataholder.h"
#include "corekit/sputil.h"
#include "support/fakesession.h"
#include "support/indicatorpickerstandin.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::chart;
using testsupport::IndicatorPickerStandIn;

namespace {

MarketCategoryMo spotGold()
{
    MarketCategoryMo m;
    m.cn = QStringLiteral("现货黄金");
    m.code = QStringLiteral("XAUUSD");
    m.exchange = QStringLiteral("GOODS");
    m.decimal = 2;
    return m;
}

int codeOf(const TabMo& t) { return t.period.type(); }

// A page with a cell scope, a chart view and the bar above it, shown in a window so the
// popups have an overlay.
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picker stores its selection: in this test's folder, and gone with it.
        corekit::SpUtil::resetForTests();
        MarketColorUtil::marketColorUtil().updateColorType(0);
        IndicatorPickerFactory::instance().setBuilder(IndicatorPickerStandIn::builder());
    }
    void TearDown() override
    {
        IndicatorPickerFactory::instance().setBuilder({});
        page.reset();
        MarketColorUtil::marketColorUtil().updateColorType(0);
        SkinMgr::setSkinIndex(0);
        corekit::SpUtil::resetForTests();
    }

    struct Options {
        bool withView = true;
        bool withKey = true;
        bool showSettings = false;
        ChartConfigMo config;
    };
    ChartToolBar* make(Options o)
    {
        page = std::make_unique<BaseWindowsPage>(new QWidget);
        page->resize(900, 640);
        auto* column = new QVBoxLayout(page->content());
        column->setContentsMargins(0, 0, 0, 0);
        session = std::make_shared<ChartSession>(QStringLiteral("layout_col_2"), spotGold().fullCode(), o.config);
        new ChartSessionScope(session, spotGold(), host, page->content());
        ChartToolBarInputs in;
        in.showSettings = o.showSettings;
        in.onPeriodSelected = [this](const TabMo& t) { picked << codeOf(t); };
        in.onPrimaryIndicatorChanged = [this](const PriIndMo& e) { primaries << e; };
        if (o.withKey)
            in.klineKey = key = new KLineViewKey(page.get());
        ChartToolBar::Deps d;
        d.usage = [this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            const bool popupOpen = page->window()->findChild<CommonPopupPanel*>() != nullptr;
            events << QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(opn, pn, a.mn, a.opo, QString::fromStdString(a.opp ? a.opp->get<std::string>() : std::string()))
                          .arg(popupOpen ? "open" : "none");
        };
        d.drawLinePanel.isVip = [] { return true; };
        auto* bar = new ChartToolBar(std::move(in), page->content(), std::move(d));
        column->addWidget(bar);
        if (o.withView) {
            view = new KLineView(page->content());
            column->addWidget(view, 1);
            if (key)
                key->setCurrentState(view);
        } else {
            column->addStretch(1);
        }
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return bar;
    }
    static bool gone(const QPointer<CommonPopupPanel>& p)
    {
        return QTest::qWaitFor([&] { return p.isNull(); }, 2000);
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession user;
    std::shared_ptr<ChartSessionHost> host = std::make_shared<ChartSessionHost>();
    std::shared_ptr<ChartSession> session;
    std::unique_ptr<BaseWindowsPage> page;
    QPointer<KLineViewKey> key;
    KLineView* view = nullptr;
    QList<int> picked;
    QList<PriIndMo> primaries;
    QStringList events;
};

} // namespace

TEST_F(ToolBarTest, TabsInOrderAndThePeriodSync)
{
    Options o;
    o.config.period = 16;
    ChartToolBar* bar = make(o);
    QList<int> codes;
    for (const TabMo& t : bar->tabs())
        codes << codeOf(t);
    EXPECT_EQ(codes, (QList<int>{22, 1, 2, 4, 5, 3, 18, 13, 14, 16, 19, 20, 21, 6, 7, 8, 9}));
    // The start syncs with the record's period.
    EXPECT_EQ(bar->controller()->index(), 9);

    struct Row {
        int period;
        int index; // -1: not offered
    };
    for (const Row& r : {Row{0, 0}, Row{5, 4}, Row{220, -1}, Row{9, 16}}) {
        std::weak_ptr<PeriodTabController> old = bar->controller();
        const int oldIndex = bar->controller()->index();
        bar->syncPeriodFromConfig(r.period);
        QList<int> selected;
        for (int i = 0; i < bar->tabs().size(); ++i)
            if (bar->tabs()[i].isSelected)
                selected << i;
        if (r.index < 0) {
            EXPECT_TRUE(selected.isEmpty()) << r.period;
            EXPECT_EQ(old.lock(), bar->controller()) << "an unoffered period keeps the controller";
            EXPECT_EQ(bar->controller()->index(), oldIndex);
            continue;
        }
        EXPECT_EQ(selected, QList<int>{r.index}) << r.period;
        EXPECT_TRUE(old.expired()) << "the replaced controller is released, " << r.period;
        EXPECT_EQ(bar->controller()->index(), r.index);
        // The strip shows the new controller and moves with it.
        EXPECT_EQ(bar->periodStrip()->controller(), bar->controller());
        EXPECT_EQ(bar->periodStrip()->selectedIndex(), r.index);
        bar->controller()->animateTo(2);
        EXPECT_EQ(bar->periodStrip()->selectedIndex(), 2);
        EXPECT_EQ(bar->periodStrip()->labelColorOf(2), SkinMgr::onSurfaceHigh());
    }

    // A tap reports the tab and moves the strip; the selected flags stay with the last sync.
    bar->periodStrip()->tapTab(3);
    EXPECT_EQ(picked, QList<int>{4});
    EXPECT_EQ(bar->periodStrip()->selectedIndex(), 3);
    EXPECT_TRUE(bar->tabs()[16].isSelected);

    // A removed bar ignores the sync.
    bar->dispose();
    bar->syncPeriodFromConfig(1);
    EXPECT_TRUE(bar->tabs()[16].isSelected);
}

TEST_F(ToolBarTest, EventOrderOfTheTwoEntries)
{
    ChartToolBar* bar = make({});
    bar->tapIndicator();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], QStringLiteral(R"(1|行情详情页|功能块|指标|{"code":"XAUUSD","exchange":"GOODS"}|none)"))
        << "recorded before the picker opens";
    ASSERT_NE(bar->indicatorPopup(), nullptr);
    EXPECT_EQ(bar->indicatorPopup()->options().title, QStringLiteral("指标"));
    EXPECT_EQ(bar->indicatorPopup()->options().fWidth, 414);
    QPointer<CommonPopupPanel> picker = bar->indicatorPopup();
    picker->hidePanel();
    ASSERT_TRUE(gone(picker));

    bar->tapDrawLine();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1], QStringLiteral(R"(1|行情详情页|功能块|画线|{"code":"XAUUSD","exchange":"GOODS"}|open)"))
        << "recorded after the panel opened";
    ASSERT_NE(bar->drawLinePopup(), nullptr);
    EXPECT_EQ(bar->drawLinePopup()->options().title, QStringLiteral("画线设置"));
    EXPECT_EQ(bar->drawLinePopup()->options().fWidth, 414);
}

TEST_F(ToolBarTest, WithoutAChartViewTheDrawingEntryOnlyRecords)
{
    Options o;
    o.withView = false;
    ChartToolBar* bar = make(o);
    EXPECT_EQ(bar->klineState(), nullptr);
    bar->tapDrawLine();
    EXPECT_EQ(bar->drawLinePopup(), nullptr);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].contains(QStringLiteral("|画线|"))) << events[0].toStdString();
    // The colour choice does nothing then; the cross-hair switch still asks the host.
    int rebuilds = 0;
    host->onRequestRebuild = [&] { ++rebuilds; };
    Options s;
    s.withView = false;
    s.showSettings = true;
    ChartToolBar* withSettings = make(s);
    withSettings->settingsMenu()->menu()->tapTitle();
    ASSERT_NE(withSettings->settingsMenu()->panel(), nullptr);
    withSettings->settingsMenu()->panel()->tapCard(1);
    EXPECT_EQ(session->config.riseFallColorType, 0);
    withSettings->settingsMenu()->panel()->crossSwitch()->tap();
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ToolBarTest, TheChartViewIsFoundThroughThePageWithoutAKey)
{
    Options o;
    o.withKey = false;
    ChartToolBar* bar = make(o);
    EXPECT_EQ(bar->klineState(), view);
    bar->tapDrawLine();
    EXPECT_NE(bar->drawLinePopup(), nullptr);
}

TEST_F(ToolBarTest, WhichDrawingActionsCloseThePopup)
{
    Options o;
    o.config.aiDraws = {QStringLiteral("趋势线")};
    ChartToolBar* bar = make(o);
    auto open = [&] {
        bar->tapDrawLine();
        EXPECT_NE(bar->drawLinePanel(), nullptr);
        return QPointer<CommonPopupPanel>(bar->drawLinePopup());
    };
    QPointer<CommonPopupPanel> popup = open();
    DrawLinePanel* panel = bar->drawLinePanel();
    EXPECT_EQ(panel->inputs().aiDraws, QStringList{"趋势线"});
    EXPECT_EQ(panel->inputs().codeWithEx, QStringLiteral("XAUUSD.GOODS"));
    // Toggling an AI drawing, show/hide and a cancelled clear leave it open.
    panel->tapAiItem(0);
    EXPECT_EQ(session->config.aiDraws, (QStringList{"VPC水平支撑阻力", "趋势线"}));
    panel->tapShowHide();
    EXPECT_FALSE(session->config.isShowDrawLine);
    panel->tapClear();
    auto* route = page->window()->findChild<CenterModalPopupRoute*>();
    ASSERT_NE(route, nullptr);
    route->page()->findChild<ChartTextButton*>(QStringLiteral("centerTipsNegative"))->tap();
    QTest::qWait(50);
    EXPECT_FALSE(popup.isNull());
    EXPECT_EQ(session->config.aiDraws.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->window()->findChild<CenterModalPopupRoute*>() == nullptr; }, 2000));

    // A confirmed clear closes it.
    panel->tapClear();
    route = page->window()->findChild<CenterModalPopupRoute*>();
    ASSERT_NE(route, nullptr);
    route->page()->findChild<ChartTextButton*>(QStringLiteral("centerTipsPositive"))->tap();
    EXPECT_TRUE(session->config.aiDraws.isEmpty());
    ASSERT_TRUE(gone(popup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->window()->findChild<CenterModalPopupRoute*>() == nullptr; }, 2000));

    // Adding a line closes it too, and the view starts drawing.
    popup = open();
    bar->drawLinePanel()->tapManualItem(1);
    EXPECT_TRUE(session->config.isShowDrawLine);
    EXPECT_TRUE(view->chartController().dataHolder().isDrawMode);
    ASSERT_TRUE(gone(popup));
}

TEST_F(ToolBarTest, TheSettingsEntryEndsTheBarOnlyWhenAsked)
{
    ChartToolBar* plain = make({});
    EXPECT_EQ(plain->rowWidgets().last(), plain->drawLineEntry());
    EXPECT_EQ(plain->settingsMenu(), nullptr);
    EXPECT_EQ(plain->divider(), nullptr);
    EXPECT_EQ(plain->height(), ChartToolBar::kHeight);

    Options o;
    o.showSettings = true;
    o.config.riseFallColorType = 2;
    ChartToolBar* bar = make(o);
    const QList<QWidget*> row = bar->rowWidgets();
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], bar->indicatorEntry());
    EXPECT_EQ(row[1], bar->periodStrip());
    EXPECT_EQ(row[2], bar->drawLineEntry());
    EXPECT_EQ(row[3], bar->divider());
    EXPECT_EQ(row[4], bar->settingsMenu());
    EXPECT_EQ(bar->divider()->size(), QSize(1, 12));
    // The menu opens on the record as it is now and its choices reach the chart view.
    session->config.showCrossInfoPanel = false;
    bar->settingsMenu()->menu()->tapTitle();
    SettingsPanel* panel = bar->settingsMenu()->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->colorType(), 2);
    EXPECT_FALSE(panel->showCrossInfoPanel());
    ASSERT_NE(panel->switchRow(), nullptr);
    panel->tapCard(1);
    EXPECT_FALSE(view->chartController().dataHolder().isRedRise);
    panel->crossSwitch()->tap();
    EXPECT_TRUE(session->config.showCrossInfoPanel);
}

TEST_F(ToolBarTest, ThePickerWorksOnTheBarsSession)
{
    Options o;
    o.config.mainIndicators = {candlegraph::MainIndicatorEnum::boll.name};
    ChartToolBar* bar = make(o);
    bar->tapIndicator();
    auto* picker = IndicatorPickerStandIn::in(bar->indicatorPopup());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->request().codeWithEx, QStringLiteral("XAUUSD.GOODS"));
    EXPECT_FALSE(picker->request().fromDetail);
    EXPECT_TRUE(picker->isSelected(candlegraph::MainIndicatorEnum::boll.name));
    EXPECT_FALSE(picker->isSelected(candlegraph::MainIndicatorEnum::ma.name));
    picker->tapRow(candlegraph::MainIndicatorEnum::ma.name);
    ASSERT_EQ(primaries.size(), 1);
    EXPECT_EQ(primaries[0].name, candlegraph::MainIndicatorEnum::ma.name);
    EXPECT_TRUE(primaries[0].isSelected);
}

TEST_F(ToolBarTest, ThePickerStoresItsSelectionInTheSessionsScopeBeforeItReports)
{
    using candlegraph::MainIndicatorEnum;
    using candlegraph::SecondaryIndicatorEnum;
    const auto entry = [](const QString& name, bool isVip, bool selected) {
        return PriIndMo{name, name, isVip, isVip, selected, false, false};
    };
    const auto selectedNames = [](const QList<PriIndMo>& list) {
        QStringList out;
        for (const PriIndMo& e : list)
            if (e.isSelected)
                out << e.name;
        return out;
    };
    struct Case {
        QString sessionId;
        PreferenceScope own;
        QString ownId;
        PreferenceScope other;
        QString otherId;
    };
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    for (const Case& c : {Case{QStringLiteral("layout_col_2"), PreferenceScope::column, QStringLiteral("layout_col_2"),
                               PreferenceScope::global, QString()},
                          Case{QStringLiteral("default"), PreferenceScope::global, QString(), PreferenceScope::column,
                               QStringLiteral("default")}}) {
        SCOPED_TRACE(c.sessionId.toStdString());
        corekit::SpUtil::resetForTests();
        testkit::ScopedTestDirs own;
        // A membership entry the picker does not list here, and a selection the session's
        // record does not show.
        store.savePrimaryIndicators(
            {entry(MainIndicatorEnum::smc.name, true, true), entry(MainIndicatorEnum::ma.name, false, true)}, c.own, c.ownId);
        QWidget holder;
        new ChartSessionScope(std::make_shared<ChartSession>(c.sessionId, spotGold().fullCode()), spotGold(), host, &holder);
        QList<QStringList> storedWhenReported;
        IndicatorPickerRequest r;
        r.showVipIndicator = false;
        r.onPrimaryChanged = [&](const PriIndMo&) {
            storedWhenReported << selectedNames(store.loadPrimaryIndicators(c.own, c.ownId));
        };
        r.onSecondaryChanged = [&](const PriIndMo&) {
            storedWhenReported << selectedNames(store.loadSecondaryIndicators(c.own, c.ownId));
        };
        auto* picker = new IndicatorPickerStandIn(r, &holder);
        EXPECT_FALSE(picker->names().contains(MainIndicatorEnum::smc.name));
        EXPECT_TRUE(picker->isSelected(MainIndicatorEnum::ma.name));

        picker->tapRow(MainIndicatorEnum::boll.name);
        picker->tapRow(SecondaryIndicatorEnum::macd.name);
        EXPECT_EQ(storedWhenReported,
                  (QList<QStringList>{{MainIndicatorEnum::smc.name, MainIndicatorEnum::ma.name, MainIndicatorEnum::boll.name},
                                      {SecondaryIndicatorEnum::macd.name}}));
        EXPECT_EQ(store.loadPrimaryIndicators(c.own, c.ownId).first().name, MainIndicatorEnum::smc.name);
        EXPECT_TRUE(store.loadPrimaryIndicators(c.other, c.otherId).isEmpty());
        EXPECT_TRUE(store.loadSecondaryIndicators(c.other, c.otherId).isEmpty());

        // Switched off again, it is stored off.
        picker->tapRow(MainIndicatorEnum::boll.name);
        EXPECT_EQ(selectedNames(store.loadPrimaryIndicators(c.own, c.ownId)),
                  (QStringList{MainIndicatorEnum::smc.name, MainIndicatorEnum::ma.name}));
        corekit::SpUtil::resetForTests();
    }
}

class ToolBarSnapshot : public ToolBarTest, public ::testing::WithParamInterface<int> {};

TEST_P(ToolBarSnapshot, TheBarWithSettings)
{
    SkinMgr::setSkinIndex(GetParam());
    Options o;
    o.showSettings = true;
    o.config.period = 5;
    ChartToolBar* bar = make(o);
    page->resize(900, 120);
    // The offscreen pointer rests at the corner: move it off the entries.
    QTest::mouseMove(page.get(), QPoint(880, 110));
    QTRY_COMPARE(bar->height(), 44);
    EXPECT_EQ(bar->height(), 44);
    const QString path = testkit::saveSnapshot(page.get(), QStringLiteral("chart_toolbar_") + (GetParam() ? "dark" : "light"));
    EXPECT_FALSE(path.isEmpty());
}

// The bar at the mini window's width, a narrow pane and a wide one, the year chosen.
TEST_P(ToolBarSnapshot, TheBarFromTheMiniWindowToAWidePane)
{
    SkinMgr::setSkinIndex(GetParam());
    for (const int width : {414, 600, 1280}) {
        Options o;
        o.showSettings = true;
        o.config.period = 9;
        make(o);
        page->resize(width, 120);
        QTest::mouseMove(page.get(), QPoint(width - 20, 110));
        QTest::qWait(150);
        const QString path = testkit::saveSnapshot(page.get(), QStringLiteral("chart_toolbar_%1_%2").arg(width).arg(GetParam() ? "dark" : "light"));
        EXPECT_FALSE(path.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, ToolBarSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

// From the mini window's 414 px to a wide pane: the entries keep their size and order, and the
// periods fit or scroll inside the strip, the chosen one in sight, the last reachable.
TEST_F(ToolBarTest, NarrowWidthsKeepTheEntriesWholeAndScrollThePeriods)
{
    for (const int width : {414, 600, 800, 1280}) {
        for (const int period : {22, 9}) {
            SCOPED_TRACE(testing::Message() << width << " px, period " << period);
            Options o;
            o.showSettings = true;
            o.config.period = period;
            ChartToolBar* bar = make(o);
            page->resize(width, 120);
            QTest::qWait(50);
            ASSERT_LE(bar->width(), width);
            // Left to right, none over the next, all inside the bar, none squeezed below its size.
            const QList<QWidget*> parts{bar->indicatorEntry(), bar->periodStrip(), bar->drawLineEntry(), bar->divider(),
                                        bar->settingsMenu()};
            int right = -1;
            for (QWidget* w : parts) {
                const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
                EXPECT_GT(r.left(), right) << w->objectName().toStdString();
                EXPECT_LE(r.right(), bar->width() - 1) << w->objectName().toStdString();
                if (w != bar->periodStrip()) {
                    EXPECT_GE(r.width(), w->sizeHint().width()) << w->objectName().toStdString();
                }
                right = r.right();
            }
            PeriodTabView* strip = bar->periodStrip();
            const int shown = strip->viewport()->width();
            ASSERT_GT(shown, 0);
            const int rowWidth = strip->widget()->width();
            const int offset = strip->horizontalScrollBar()->value();
            if (rowWidth <= shown) {
                EXPECT_EQ(offset, 0);
                continue;
            }
            // Too many to show: the strip scrolls, and the selected tab is in sight.
            EXPECT_EQ(strip->horizontalScrollBar()->maximum(), rowWidth - shown);
            const QRect sel = strip->tabRect(strip->selectedIndex()).translated(-offset, 0);
            EXPECT_GE(sel.left(), 0);
            EXPECT_LE(sel.right(), shown - 1);
            // The wheel reaches the far end, where the last tab shows whole.
            for (int i = 0; i < 20; ++i) {
                QWheelEvent wheel(QPointF(shown / 2.0, 20), strip->viewport()->mapToGlobal(QPointF(shown / 2.0, 20)), {},
                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(strip->viewport(), &wheel);
            }
            const int last = int(strip->tabs().size()) - 1;
            const QRect end = strip->tabRect(last).translated(-strip->horizontalScrollBar()->value(), 0);
            EXPECT_LE(end.right(), shown - 1);
            EXPECT_GE(end.left(), 0);
        }
    }
}

// A cell of six beside the quote list of a 1000 px window leaves its bar about 114 px: both
// entries stay whole ("指标" is not cut to a stroke) and nothing runs over the next.
TEST_F(ToolBarTest, ACellOfSixKeepsBothEntriesWholeBesideTheStrip)
{
    for (const int width : {114, 140, 200, 300}) {
        SCOPED_TRACE(testing::Message() << width << " px");
        Options o;
        o.showSettings = false;
        ChartToolBar* bar = make(o);
        page->show();
        // The cell's grid gives the bar its width, whatever the bar's parts would like.
        bar->parentWidget()->layout()->removeWidget(bar);
        bar->setGeometry(0, 0, width, bar->height());
        QTRY_COMPARE(bar->width(), width);
        QTest::qWait(20);
        int right = -1;
        for (QWidget* w : std::initializer_list<QWidget*>{bar->indicatorEntry(), bar->periodStrip(), bar->drawLineEntry()}) {
            const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
            EXPECT_GT(r.left(), right) << w->objectName().toStdString();
            EXPECT_LE(r.right(), bar->width() - 1) << w->objectName().toStdString();
            if (w != bar->periodStrip()) {
                EXPECT_GE(r.width(), w->sizeHint().width()) << w->objectName().toStdString();
            }
            right = std::max(right, r.right());
        }
    }
}

// Where the strip is narrower than its tabs, an arrow pages to the hidden ones: every period
// is reached by clicks alone, and no label is ever drawn cut or under an arrow.
TEST_F(ToolBarTest, ArrowsReachEveryPeriodAndOnlyWholeTabsAreDrawn)
{
    for (const int width : {300, 414, 640, 1280}) {
        for (const int period : {22, 9}) {
            SCOPED_TRACE(testing::Message() << width << " px, period " << period);
            Options o;
            o.showSettings = true;
            o.config.period = period;
            ChartToolBar* bar = make(o);
            page->resize(width, 120);
            page->show();
            PeriodTabView* strip = bar->periodStrip();
            QTRY_VERIFY(strip->viewport()->width() > 0);
            if (strip->horizontalScrollBar()->maximum() == 0) {
                // Room for every period: no arrows, every tab whole.
                EXPECT_FALSE(strip->pageArrow(false)->isVisible());
                EXPECT_FALSE(strip->pageArrow(true)->isVisible());
                for (int i = 0; i < strip->tabs().size(); ++i)
                    EXPECT_TRUE(strip->isTabShown(i)) << i;
                continue;
            }
            QSet<int> seen;
            auto look = [&] {
                const int v = strip->horizontalScrollBar()->value();
                const int shown = strip->viewport()->width();
                for (int i = 0; i < strip->tabs().size(); ++i) {
                    if (!strip->isTabShown(i))
                        continue;
                    seen << i;
                    const QRect r = strip->tabRect(i).translated(-v, 0);
                    EXPECT_GE(r.left(), 0) << i;
                    EXPECT_LE(r.right(), shown - 1) << i;
                    for (const bool fwd : {false, true}) {
                        QWidget* a = strip->pageArrow(fwd);
                        if (a->isVisible()) {
                            EXPECT_FALSE(QRect(a->pos() - strip->viewport()->pos(), a->size()).intersects(r)) << i;
                        }
                    }
                }
            };
            // Back to the start, then forward page by page to the end.
            for (int n = 0; n < 20 && strip->pageArrow(false)->isVisible(); ++n)
                QTest::mouseClick(strip->pageArrow(false), Qt::LeftButton);
            EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
            EXPECT_FALSE(strip->pageArrow(false)->isVisible());
            EXPECT_TRUE(strip->pageArrow(true)->isVisible());
            look();
            for (int n = 0; n < 20 && strip->pageArrow(true)->isVisible(); ++n) {
                QTest::mouseClick(strip->pageArrow(true), Qt::LeftButton);
                look();
            }
            EXPECT_FALSE(strip->pageArrow(true)->isVisible());
            EXPECT_EQ(seen.size(), strip->tabs().size());
            // Each tab drawn whole can be tapped, and it is the period that reaches the owner.
            const int last = int(strip->tabs().size()) - 1;
            ASSERT_TRUE(strip->isTabShown(last));
            QTest::mouseClick(strip->widget(), Qt::LeftButton, {}, strip->tabRect(last).center());
            QTRY_COMPARE(strip->selectedIndex(), last);
        }
    }
}

// Whatever the strip's width (from one tab between the arrows up to all of them) and whichever
// period is chosen, the chosen tab is drawn whole; a strip just made and one resized alike.
TEST(PeriodStrip, TheSelectedTabIsShownAtEveryWidth)
{
    const QList<TabMo> tabs = PeriodEnum::toTabs();
    const QFontMetrics fm(uiFont(16, 600));
    int widest = 0;
    int row = 0;
    for (const TabMo& t : tabs) {
        const int w = fm.horizontalAdvance(t.name) + 2 * PeriodTabView::kLabelPadding;
        widest = std::max(widest, w);
        row += w;
    }
    QWidget window;
    window.resize(row + 40, PeriodTabView::kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int sel = 0; sel < tabs.size(); ++sel) {
        auto controller = std::make_shared<PeriodTabController>(int(tabs.size()), nullptr, sel);
        PeriodTabView strip(tabs, controller, {}, &window);
        strip.show();
        for (int width = 2 * PeriodTabView::kArrowWidth + widest; width <= row + 1; ++width) {
            strip.resize(width, PeriodTabView::kHeight);
            ASSERT_TRUE(strip.isTabShown(sel)) << "period " << tabs[sel].name.toStdString() << " at " << width << " px";
        }
        // Chosen while the strip stands at the far end.
        strip.resize(2 * PeriodTabView::kArrowWidth + widest + 7, PeriodTabView::kHeight);
        controller->animateTo(int(tabs.size()) - 1);
        controller->animateTo(sel);
        EXPECT_TRUE(strip.isTabShown(sel)) << tabs[sel].name.toStdString();
    }
}

// A strip too narrow to hold a tab between two arrows (a cell of six beside the quote list)
// is a plain scrolling row: no arrow takes the room, and whichever period is chosen it is
// drawn whole; the wheel still reaches the other periods.
TEST(PeriodStrip, ANarrowStripDropsItsArrowsAndKeepsTheChosenTabWhole)
{
    const QList<TabMo> tabs = PeriodEnum::toTabs();
    QWidget window;
    window.resize(400, PeriodTabView::kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The strip a cell of six leaves beside the bar's entries at 1000 px, and a little more.
    for (const int width : {49, 60, 84}) {
        for (int sel = 0; sel < tabs.size(); ++sel) {
            SCOPED_TRACE(testing::Message() << width << " px, period " << tabs[sel].name.toStdString());
            auto controller = std::make_shared<PeriodTabController>(int(tabs.size()), nullptr, sel);
            PeriodTabView strip(tabs, controller, {}, &window);
            strip.resize(width, PeriodTabView::kHeight);
            strip.show();
            QTRY_VERIFY(strip.isTabShown(sel));
            EXPECT_FALSE(strip.pageArrow(false)->isVisible());
            EXPECT_FALSE(strip.pageArrow(true)->isVisible());
            const QRect r = strip.tabRect(sel).translated(-strip.horizontalScrollBar()->value(), 0);
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), strip.viewport()->width() - 1);
        }
        auto controller = std::make_shared<PeriodTabController>(int(tabs.size()), nullptr, 0);
        PeriodTabView strip(tabs, controller, {}, &window);
        strip.resize(width, PeriodTabView::kHeight);
        strip.show();
        QSet<int> seen;
        for (int n = 0; n < 200 && strip.horizontalScrollBar()->value() < strip.horizontalScrollBar()->maximum(); ++n) {
            for (int i = 0; i < tabs.size(); ++i)
                if (strip.isTabShown(i))
                    seen << i;
            QWheelEvent wheel(QPointF(5, 5), strip.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -40), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(strip.viewport(), &wheel);
        }
        for (int i = 0; i < tabs.size(); ++i)
            if (strip.isTabShown(i))
                seen << i;
        EXPECT_EQ(seen.size(), tabs.size()) << width << " px";
    }
}

// Paging away from the chosen period is the user's own move and the strip keeps it; the chosen
// tab is back in sight at the next sync of the period (the return from the detail page), and
// at a tap on another period.
TEST_F(ToolBarTest, APeriodSyncBringsAPagedAwayChoiceBack)
{
    Options o;
    o.config.period = 9; // the last tab
    ChartToolBar* bar = make(o);
    page->resize(300, 120);
    page->show();
    PeriodTabView* strip = bar->periodStrip();
    QTRY_VERIFY(strip->viewport()->width() > 0);
    ASSERT_FALSE(strip->isTight());
    const int chosen = strip->selectedIndex();
    QTRY_VERIFY(strip->isTabShown(chosen));
    for (int n = 0; n < 20 && strip->pageArrow(false)->isVisible(); ++n)
        QTest::mouseClick(strip->pageArrow(false), Qt::LeftButton);
    ASSERT_FALSE(strip->isTabShown(chosen));
    bar->syncPeriodFromConfig(9);
    QTRY_VERIFY(strip->isTabShown(chosen));

    for (int n = 0; n < 20 && strip->pageArrow(false)->isVisible(); ++n)
        QTest::mouseClick(strip->pageArrow(false), Qt::LeftButton);
    ASSERT_TRUE(strip->isTabShown(1));
    QTest::mouseClick(strip->widget(), Qt::LeftButton, {}, strip->tabRect(1).center());
    QTRY_COMPARE(strip->selectedIndex(), 1);
    EXPECT_TRUE(strip->isTabShown(1));
}
