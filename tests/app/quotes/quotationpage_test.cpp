// The quotation page: its tab strip, the tab pages and their "quotation_tab" registration,
// the usage events, the "more" view and the mini-window chart with the window bar's title.
#include "quotesfixture.h"

#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/core/windowutil.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "app/chart/layout/charthost.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/chart/layoutmodel/chartlayoutstore.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationcontent.h"
#include "app/quotes/quotationhome.h"
#include "app/quotes/quotationmoreview.h"
#include "app/quotes/quotationpage.h"
#include "app/quotes/quotationtabbar.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/taborderwidget.h"
#include "corekit/eventbus.h"
#include "sim/simserver.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QWheelEvent>

using namespace app;
using namespace quotestest;

namespace {

// One recorded usage call, flattened for comparison. In the tests below opn is "1" for a tap and
// "2" for a swipe, and opo carries the tab's name; a missing opt is stored as an empty string.
struct Usage {
    QString opn, pn, opo, opt;
    double pt;
};

// Drives the page without a network and on a hand-moved clock. What the page would send out,
// namely tab registrations, removals and usage events, lands in the fixture's lists, so a test can
// count the effects of a single gesture. Nothing scheduled on the clock runs until
// timers.advance() is called.
class QuotationPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        WindowUtil::instance().setMiniWindows(false);
        resetAppQuotes();
        store.saveMarketData(categoryData(6));
        // The manager's waiting for market data runs on the same fake clock as the page, so one
        // advance() moves both.
        mag.setWaiter(timers.schedule());
    }
    void TearDown() override
    {
        WindowUtil::instance().setMiniWindows(false);
        resetAppQuotes();
    }

    // The sinks capture the fixture, so a page built from these options must not outlive the test.
    // Tests change single fields of the returned copy to bring in their own manager, popup content
    // or real panels.
    QuotationPage::Options options()
    {
        QuotationPage::Options o;
        o.tabs = &mag;
        // With both holder functions set, tab registrations end up here instead of in the app's
        // subscription manager. The whole history is kept, so a repeated registration of the same
        // codes shows as a new entry.
        o.updateHolder = [this](const QStringList& c) { updates << c; };
        o.removeHolder = [this] { ++removes; };
        o.usage = [this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            usage.push_back({opn, pn, a.opo, a.opt.value_or(QString()), a.pt});
        };
        o.schedule = timers.schedule();
        // Rows get the fixture's own hub and manager, which keeps their subscriptions apart from
        // the tab registrations counted in updates.
        o.listDeps.hub = &hub;
        o.listDeps.subscriptions = &listSubs;
        o.listDeps.schedule = timers.schedule();
        // Empty stand-ins for the panels, which have tests of their own; the wiring test
        // below builds the real ones.
        o.favoritesPanel = [](QWidget* parent) { return standIn(QStringLiteral("FavoriteStocksWidget"), parent); };
        o.recentBrowse = [](std::function<void()>, QWidget* parent) { return standIn(QStringLiteral("RecentBrowseWidget"), parent); };
        o.tabOrderEditor = [] { return QuotationPage::TabOrderEditor{standIn(QStringLiteral("TabOrderWidget"), nullptr), {}, {}}; };
        o.chartHost = [](chart::ChartLayoutController&, QWidget* parent) { return standIn(QStringLiteral("ChartHost"), parent); };
        return o;
    }
    // The object name is how a test tells which slot of the page a widget came from, and the
    // minimum size gives it a visible area.
    static QWidget* standIn(const QString& name, QWidget* parent)
    {
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        w->setMinimumSize(120, 120);
        return w;
    }
    std::unique_ptr<QuotationPage> loadedPage(QuotationPage::Options o)
    {
        auto page = std::make_unique<QuotationPage>(std::move(o));
        page->resize(440, 700);
        page->show();
        // The store was filled in SetUp, so only a zero-delay step is left to run; afterwards the
        // tabs and pages exist and can be clicked.
        timers.advance(0);
        EXPECT_FALSE(page->isLoading());
        return page;
    }
    std::unique_ptr<QuotationPage> loadedPage() { return loadedPage(options()); }
    void tap(QuotationPage& page, int index)
    {
        QuotationTabItem* item = page.tabBar()->tabItem(index);
        // A fatal assertion inside a helper leaves just the helper. The calling test goes on and
        // fails at its next check.
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
    }
    // Imitates a touchpad swipe with a single horizontal wheel event at the widget's centre; a
    // negative dx goes to the next page. sendEvent is synchronous, so the outcome can be checked
    // right after the call.
    static void swipe(QWidget* target, int dx)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    }
    QStringList codesOf(int tab) const { return mag.tabModelList().at(tab)->visibleCodes; }
    QString nameOf(int tab) const { return mag.tabModelList().at(tab)->name.value_or(QString()); }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    SymbolUtil store;
    QuotationTabMag mag{&store};
    FakeTimers timers;
    QuoteHub hub{0};
    // Its sender discards the codes, so the quote rows can subscribe freely without anything
    // leaving the test.
    QuoteSubscriptionManager listSubs{[](const QStringList&) {}};
    QList<QStringList> updates;
    int removes = 0;
    std::vector<Usage> usage;
};

} // namespace

// The store is empty at first, which keeps strip and page loading. Data arriving later is noticed
// at the manager's next wait, and the favourites tab then opens without registering a holder or
// recording a gesture.
TEST_F(QuotationPageTest, FirstStartShowsTheSpinnerThenTheFavouritesTabWithoutAHolder)
{
    // Store, manager and page are declared in this order so that the page goes first at the end of
    // the test, while the two it depends on still exist.
    SymbolUtil empty;
    QuotationTabMag waiting(&empty);
    waiting.setWaiter(timers.schedule());
    QuotationPage::Options o = options();
    o.tabs = &waiting;
    QuotationPage page(o);
    page.resize(440, 700);
    page.show();
    EXPECT_TRUE(page.tabBar()->isLoading());
    EXPECT_TRUE(page.isLoading());
    EXPECT_EQ(page.contentStatusText(), QStringLiteral("加载中..."));

    empty.saveMarketData(categoryData(4));
    // The strip finishes on this tick and the page one scheduled step later, which is why a second
    // advance(0) is needed before the page counts as loaded.
    timers.advance(QuotationTabMag::kWaitMs);
    EXPECT_FALSE(page.tabBar()->isLoading());
    timers.advance(0);
    EXPECT_FALSE(page.isLoading());
    EXPECT_EQ(page.contentStatusText(), QString());
    // Four categories plus the favourites tab, which the manager puts in front.
    ASSERT_EQ(page.tabCount(), 5);
    EXPECT_EQ(page.selectedTab(), 0);
    EXPECT_EQ(page.tabs().first()->name, QStringLiteral("自选"));
    ASSERT_NE(page.pagedView()->pageAt(0), nullptr);
    EXPECT_EQ(page.pagedView()->pageAt(0)->objectName(), QStringLiteral("FavoriteStocksWidget"));
    EXPECT_TRUE(page.tabBar()->tabItem(0)->isSelected());
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_TRUE(usage.empty());
}

// Two strips wait on one manager that has no data yet. The wait started for the first must not use
// up the answer: each strip gets its own callback, with 3 tabs for two categories plus the
// favourites.
TEST_F(QuotationPageTest, AStripBuiltWhileAnotherWaitsForTheDataGetsTheTabsToo)
{
    SymbolUtil empty;
    QuotationTabMag waiting(&empty);
    waiting.setWaiter(timers.schedule());
    QList<int> counts;
    QuotationTabBar::Options o;
    o.tabs = &waiting;
    o.schedule = timers.schedule();
    o.onDataLoaded = [&](const QList<TabLabelRef>&, int count) { counts << count; };
    QuotationTabBar first(o);
    QuotationTabBar second(o);
    empty.saveMarketData(categoryData(2));
    timers.advance(QuotationTabMag::kWaitMs * 3);
    EXPECT_EQ(counts, (QList<int>{3, 3}));
    EXPECT_EQ(second.tabs().size(), 3);
}

TEST_F(QuotationPageTest, TabsThatNeverLoadShowNoChannelData)
{
    SymbolUtil empty;
    QuotationTabMag never(&empty);
    never.setWaiter(timers.schedule());
    QuotationPage::Options o = options();
    o.tabs = &never;
    QuotationPage page(o);
    // One interval more than the manager's number of waits, so the clock is certainly past its
    // last attempt.
    timers.advance(QuotationTabMag::kWaitMs * (QuotationTabMag::kWaits + 1));
    EXPECT_FALSE(page.isLoading());
    EXPECT_EQ(page.tabCount(), 0);
    EXPECT_EQ(page.contentStatusText(), QStringLiteral("暂无频道数据"));
}

// Separates registration from usage: a registration follows a change of tab, while a usage record
// follows every gesture, even one on the tab already selected.
TEST_F(QuotationPageTest, TapsAndSwipesRegisterTheTabOnceAndRecordEachGesture)
{
    auto page = loadedPage();
    tap(*page, 3);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0], codesOf(3));
    EXPECT_FALSE(updates[0].isEmpty());
    EXPECT_EQ(page->pagedView()->currentPage(), 3);
    // The tap also moves the paged view to page 3. If that page change counted as a gesture of its
    // own, a second record would appear here.
    ASSERT_EQ(usage.size(), 1u) << "the page jump adds nothing";
    EXPECT_EQ(usage[0].opn, QStringLiteral("1"));
    EXPECT_EQ(usage[0].pn, QStringLiteral("行情"));
    EXPECT_EQ(usage[0].opo, nameOf(3));
    EXPECT_EQ(usage[0].opt, QStringLiteral("按钮"));
    EXPECT_EQ(usage[0].pt, 0);
    EXPECT_TRUE(page->tabBar()->tabItem(3)->isSelected());
    EXPECT_FALSE(page->tabBar()->tabItem(0)->isSelected());

    // Tapping the selected tab again changes no codes, so updates stays at 1 while usage grows to
    // 2.
    tap(*page, 3);
    EXPECT_EQ(updates.size(), 1);
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(usage[1].opn, QStringLiteral("1"));

    // A swipe towards the next page.
    swipe(page->pagedView(), -QuotationPagedView::kSwipeDelta);
    EXPECT_EQ(page->selectedTab(), 4);
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[1], codesOf(4));
    ASSERT_EQ(usage.size(), 3u);
    EXPECT_EQ(usage[2].opn, QStringLiteral("2"));
    EXPECT_EQ(usage[2].opo, nameOf(4));
    EXPECT_TRUE(page->tabBar()->tabItem(4)->isSelected());

    // The favourites panel subscribes its own rows; coming back registers the tab again.
    tap(*page, 0);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(updates.size(), 2);
    tap(*page, 4);
    // The codes equal those of updates[1], yet they are sent again: the visit to the favourites
    // removed the holder, so the tab has to register anew.
    ASSERT_EQ(updates.size(), 3);
    EXPECT_EQ(updates[2], codesOf(4));
}

// Checks the delay on the fake clock. The first resize would be due 1000 ms after its frame, but
// the second comes at 500 and starts the wait afresh; a timer left over from the first would show
// up within the 999 ms step.
TEST_F(QuotationPageTest, AWindowResizeReSubscribesForcedASecondAfterTheNextFrame)
{
    auto page = loadedPage();
    tap(*page, 2);
    ASSERT_EQ(updates.size(), 1);
    page->resize(460, 700);
    timers.advance(500);
    page->resize(480, 700); // cancels the pending one
    timers.advance(0);
    timers.advance(999);
    EXPECT_EQ(updates.size(), 1);
    timers.advance(1);
    ASSERT_EQ(updates.size(), 2) << "forced: the same codes again";
    EXPECT_EQ(updates[1], codesOf(2));
    // A long further advance shows that the delayed call fires once and does not repeat.
    timers.advance(5000);
    EXPECT_EQ(updates.size(), 2);

    // The end of a divider drag re-subscribes forced as well.
    corekit::EventBusManager::fire(QuotationPanelResizeEndEvent{});
    // This one arrives through the event bus rather than the fake clock, so it needs the real
    // event loop to run.
    WAIT_UNTIL(updates.size() == 3);
}

TEST_F(QuotationPageTest, TheWheelMovesTheStripByTwiceTheDeltaAndStopsAtBothEnds)
{
    store.saveMarketData(categoryData(16));
    auto page = loadedPage();
    page->resize(300, 600);
    QuotationTabBar* bar = page->tabBar();
    QWidget* viewport = bar->strip()->viewport();
    // The first two steps reach offset 100, so the range must exceed that or they would be clamped
    // and prove nothing about the doubling.
    ASSERT_GT(bar->maxScrollOffset(), 100);
    const auto wheel = [&](int dy) {
        const QPointF at(10, 10);
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    struct Step { int dy; int want; };
    const int max = bar->maxScrollOffset();
    // The steps build on each other: 0 + 2*30 = 60, + 2*20 = 100, - 2*15 = 70. Then 70 - 2000 is
    // clamped to 0, a huge move stops at max, another -40 stays there, and 25 back gives max - 50,
    // so nothing past the end was accumulated.
    const QList<Step> steps{{-30, 60}, {-20, 100}, {15, 70}, {1000, 0}, {-100000, max}, {-40, max}, {25, max - 50}};
    for (const Step& s : steps) {
        wheel(s.dy);
        EXPECT_EQ(bar->scrollOffset(), s.want) << s.dy;
    }
}

// Both runs close the same popup and differ in what the editor's changed() answers. True leads to
// a save, a new strip and a return to the first tab; false leaves strip, selection and pages as
// they were.
TEST_F(QuotationPageTest, ASavedOrderReloadsTheStripOnTheFirstTabAndAnUnchangedOneDoesNothing)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // The manager is shared by both runs, so its tabs and the stored order are emptied to let
        // each start from the default order.
        mag.clearTabs();
        corekit::LocalStorageUtil::setData(QString::fromLatin1(QuotationTabMag::kOrderKey), ordered_json::array());
        int saves = 0;
        QPointer<QWidget> editorWidget;
        QuotationPage::Options o = options();
        o.tabOrderEditor = [&] {
            QuotationPage::TabOrderEditor e;
            e.widget = new QLabel(QStringLiteral("editor"));
            editorWidget = e.widget;
            e.changed = [changed] { return changed; };
            e.saveTabOrder = [&](std::function<void()> done) {
                ++saves;
                // The real editor holds the new order itself, so the save has to run while the
                // widget still exists. The QPointer turns null on deletion and would reveal the
                // wrong sequence.
                EXPECT_TRUE(editorWidget) << "saved before the editor goes";
                // mid(1) leaves out the favourites tab, as updateTabOrder() takes the categories
                // alone. Reversing them puts the last category first.
                QList<TabLabelRef> reordered = mag.tabModelList().mid(1);
                std::reverse(reordered.begin(), reordered.end());
                mag.updateTabOrder(reordered);
                // Reports the save as finished, upon which the page reloads its strip.
                done();
            };
            return e;
        };
        auto page = loadedPage(o);
        // Read before the reorder, since index 6 stands for a different category afterwards.
        const QString lastName = nameOf(6);
        tap(*page, 2);
        page->openChannelSettings();
        auto* panel = page->findChild<CommonPopupPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->options().title, QStringLiteral("频道设置"));
        EXPECT_EQ(panel->options().fWidth, 414);
        panel->hidePanel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(editorWidget);
        EXPECT_EQ(saves, changed ? 1 : 0);
        if (!changed) {
            EXPECT_EQ(page->tabBarGeneration(), 0);
            EXPECT_EQ(page->selectedTab(), 2);
            EXPECT_FALSE(page->isLoading());
            continue;
        }
        // A new generation means a new strip. The page is loading again and back on tab 0,
        // although tab 2 was selected when the popup opened.
        EXPECT_EQ(page->tabBarGeneration(), 1);
        EXPECT_TRUE(page->isLoading());
        EXPECT_EQ(page->selectedTab(), 0);
        EXPECT_EQ(page->contentStatusText(), QStringLiteral("加载中..."));
        timers.advance(0);
        // Removes the replaced strip, which would otherwise still be found next to the new one by
        // the findChildren() check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(page->selectedTab(), 0);
        EXPECT_EQ(page->pagedView()->currentPage(), 0);
        ASSERT_EQ(page->tabCount(), 7);
        // Categories 1 to 6 reversed give 6 to 1, so the former last one now follows the
        // favourites directly.
        EXPECT_EQ(page->tabs().at(1)->name, lastName) << "the stored order, read again";
        EXPECT_EQ(page->findChildren<QuotationTabBar*>().size(), 1);
        EXPECT_TRUE(page->tabBar()->tabItem(0)->isSelected());
    }
}

// Calls the strip's load handler directly with three tabs while index 5 is selected. That index no
// longer exists, so the selection and the paged view must both fall back to 0 instead of pointing
// past the end.
TEST_F(QuotationPageTest, ATabCountBelowTheSelectedIndexSelectsTheFirstTab)
{
    auto page = loadedPage();
    tap(*page, 5);
    ASSERT_EQ(page->selectedTab(), 5);
    page->_onTabBarDataLoaded(page->tabs().mid(0, 3), 3);
    EXPECT_EQ(page->selectedTab(), 0);
    EXPECT_EQ(page->pagedView()->currentPage(), 0);
    EXPECT_EQ(page->pagedView()->pageCount(), 3);
}

TEST_F(QuotationPageTest, TheMoreViewShowsItsBreadcrumbAndItsBackControlClosesIt)
{
    // The bar is a separate widget with no pointer to the page. The two talk through the event
    // bus, so each effect of one on the other is waited for rather than read at once.
    QuotationBarView bar;
    bar.show();
    auto page = loadedPage();
    tap(*page, 1);
    ASSERT_EQ(updates.size(), 1);
    auto* content = qobject_cast<QuotationContent*>(page->pagedView()->pageAt(1));
    ASSERT_NE(content, nullptr);
    ASSERT_FALSE(content->sections().isEmpty());
    QWidget* more = content->sections().first()->moreLink();
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(page->moreViewOpen());
    ASSERT_NE(page->moreView(), nullptr);
    EXPECT_TRUE(page->moreView()->isVisible());
    EXPECT_EQ(page->moreView()->geometry(), page->rect()) << "over the whole page, the tab row included";
    EXPECT_EQ(page->moreView()->rows().size(), 4);
    WAIT_UNTIL(!bar.trailingText().isEmpty());
    // The breadcrumb is put together from a separator, the tab's name and a fixed suffix, and it
    // replaces the bar's title while the view is open.
    EXPECT_EQ(bar.trailingText(), QStringLiteral("  /  ") + nameOf(1) + QStringLiteral("报价"));
    EXPECT_TRUE(bar.backControl()->isVisible());
    EXPECT_FALSE(bar.titleLabel()->isVisible());
    EXPECT_EQ(bar.trailingLabel()->text(), bar.trailingText());

    QTest::mouseClick(bar.backControl(), Qt::LeftButton);
    WAIT_UNTIL(!page->moreViewOpen());
    // The tab's codes have not changed since updates[0], so an ordinary registration would be
    // skipped as a repeat; closing the view sends them regardless.
    ASSERT_EQ(updates.size(), 2) << "re-subscribed forced";
    EXPECT_EQ(updates[1], codesOf(1));
    WAIT_UNTIL(bar.trailingText().isEmpty());
    EXPECT_TRUE(bar.titleLabel()->isVisible());
    EXPECT_FALSE(bar.backControl()->isVisible());
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("行情"));
}

// Follows the overlay chart through its life: a tapped row opens it, picks reach it while it
// shows, going back hides it without destroying it, and the next row uses it again. The stored
// chart layout must stay untouched throughout.
TEST_F(QuotationPageTest, InMiniWindowModeATappedRowCoversThePageWithItsChart)
{
    WindowUtil::instance().setMiniWindows(true);
    QuotationBarView bar;
    auto page = loadedPage();
    tap(*page, 2);
    const MineChooseRef row = quotestest::row(QStringLiteral("品种2-1"), QStringLiteral("C21.E2"));
    openQuoteRow(*row, true);
    WAIT_UNTIL(page->chartHostShown());
    ASSERT_NE(page->chartHost(), nullptr);
    // The widget from options() was named "ChartHost"; the page puts its own name on whatever the
    // factory returns.
    EXPECT_EQ(page->chartHost()->objectName(), QStringLiteral("chart_host_mini"));
    EXPECT_TRUE(page->chartHost()->isVisible());
    EXPECT_EQ(page->chartHost()->geometry(), page->rect());
    chart::ChartLayoutController* overlay = page->overlayController();
    ASSERT_NE(overlay, nullptr);
    // The overlay works on a controller of its own that does not persist, which is what keeps a
    // chart opened here out of the saved board layout.
    EXPECT_FALSE(overlay->persists());
    EXPECT_EQ(overlay->layoutType(), chart::ChartGridLayoutType::single);
    EXPECT_EQ(overlay->columns().first().symbol, QStringLiteral("C21.E2"));
    WAIT_UNTIL(bar.trailingText() == QStringLiteral("  /  图表"));

    // A pick while the chart shows goes to its cell; nothing is stored.
    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol(QStringLiteral("x"), QStringLiteral("C30"), QStringLiteral("E3"), QStringLiteral("FX"))});
    WAIT_UNTIL(overlay->columns().first().symbol == QStringLiteral("C30.E3"));
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("C30.E3"));
    EXPECT_FALSE(chart::ChartMultiLayoutStore::instance().hasSavedLayout());

    bar.back();
    WAIT_UNTIL(!page->chartHostShown());
    EXPECT_FALSE(page->chartHost()->isVisible());
    EXPECT_EQ(page->selectedTab(), 2);
    EXPECT_EQ(page->pagedView()->currentPage(), 2);
    EXPECT_TRUE(page->pagedView()->pageAt(2)->isVisible());
    WAIT_UNTIL(bar.trailingText().isEmpty());

    // Hidden, the chart no longer follows picks; shown again it opens on the tapped row.
    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol(QStringLiteral("y"), QStringLiteral("C40"), QStringLiteral("E4"), QStringLiteral("FX"))});
    // Proving that nothing happens leaves no condition to wait for, so the event loop gets a short
    // time to deliver the pick before the symbol is compared.
    QTest::qWait(20);
    EXPECT_EQ(overlay->columns().first().symbol, QStringLiteral("C30.E3"));
    QWidget* host = page->chartHost();
    openQuoteRow(*quotestest::row(QStringLiteral("品种2-2"), QStringLiteral("C22.E2")), true);
    WAIT_UNTIL(page->chartHostShown());
    // The host is kept between openings, so the same pointer comes back. The new row's symbol is
    // set on the existing controller.
    EXPECT_EQ(page->chartHost(), host) << "built once";
    EXPECT_EQ(overlay->columns().first().symbol, QStringLiteral("C22.E2"));
    EXPECT_FALSE(chart::ChartMultiLayoutStore::instance().hasSavedLayout());
}

TEST_F(QuotationPageTest, TheRecentPopupIsNarrowerInMiniWindowModeAndClosesFromItsPanel)
{
    for (const bool mini : {false, true}) {
        WindowUtil::instance().setMiniWindows(mini);
        // Receives the function that the page hands to the recent panel. Calling it stands for the
        // panel closing its own popup, without needing a real panel.
        std::function<void()> close;
        QuotationPage::Options o = options();
        o.recentBrowse = [&](std::function<void()> c, QWidget*) {
            close = std::move(c);
            return new QLabel(QStringLiteral("recent"));
        };
        auto page = loadedPage(o);
        QTest::mouseClick(page->recentButton(), Qt::LeftButton);
        auto* panel = page->findChild<CommonPopupPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->options().title, QStringLiteral("最近浏览"));
        EXPECT_EQ(panel->options().fWidth, mini ? 414 : 474);
        ASSERT_TRUE(close);
        close();
        // Closing only schedules the deletion. The flush carries it out, so the lookup below shows
        // that the popup is gone and not merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(page->findChild<CommonPopupPanel*>(), nullptr);
    }
}

TEST_F(QuotationPageTest, SnapshotsOfTheStripAndTheMoreViewInBothSkins)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        auto page = loadedPage();
        tap(*page, 1);
        // Moves the clock past the strip's scroll animation, so the picture shows its resting
        // position.
        timers.advance(QuotationTabBar::kScrollMs);
        pump();
        EXPECT_EQ(page->tabBar()->height(), QuotationTabBar::kHeight);
        testkit::saveSnapshot(page.get(), QStringLiteral("quotation_page_") + s);

        // Built before the "more" link is clicked, because the breadcrumb reaches the bar as an
        // event and a bar created later would miss it.
        QuotationBarView bar;
        bar.resize(300, 40);
        bar.show();
        auto* content = qobject_cast<QuotationContent*>(page->pagedView()->pageAt(1));
        ASSERT_NE(content, nullptr);
        QTest::mouseClick(content->sections().first()->moreLink(), Qt::LeftButton);
        ASSERT_TRUE(page->moreViewOpen());
        pump();
        testkit::saveSnapshot(page.get(), QStringLiteral("quotation_more_view_") + s);
        WAIT_UNTIL(!bar.trailingText().isEmpty());
        pump();
        testkit::saveSnapshot(&bar, QStringLiteral("quotation_bar_breadcrumb_") + s);
    }
    SkinMgr::setSkinIndex(0);
}

// ---- the real panels behind the page's slots ----

namespace {

// Keeps the base's clock and recording sinks but lets the page build its real panels, popups and
// chart host. What leaves the page as a symbol pick is collected in switches from the event bus.
class QuotationPageWiringTest : public QuotationPageTest {
protected:
    void SetUp() override
    {
        // The base SetUp resets the app-wide quote state, so the shared symbols have to be saved
        // after it or they would be lost.
        QuotationPageTest::SetUp();
        // The chart finds the tabs' symbols where the app keeps them.
        SymbolUtil::symbolUtil().saveMarketData(categoryData(6));
        corekit::EventBusManager::on<SwitchMarketCategoryEvent>(life, [this](const SwitchMarketCategoryEvent& e) {
            switches << e.marketCategoryMo.fullCode();
        });
    }
    // The page as the app builds it: only the tab manager, the clock and the sinks are ours.
    QuotationPage::Options realOptions()
    {
        QuotationPage::Options o = options();
        // An empty function makes the page use its own widget for that slot. All other options
        // stay as the base set them.
        o.favoritesPanel = {};
        o.recentBrowse = {};
        o.tabOrderEditor = {};
        o.chartHost = {};
        return o;
    }
    // Gives null when the click opened nothing, so callers assert on the result before using it.
    static CommonPopupPanel* openPopup(QuotationPage& page, QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        return page.findChild<CommonPopupPanel*>();
    }
    // The panel is deleted in here, so the caller's pointer is invalid afterwards. Tests that
    // check the deletion hold a QPointer.
    static void closePopup(CommonPopupPanel* panel)
    {
        panel->hidePanel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // "spMultiChartLayout_default" holds a layout.
    static bool layoutStored() { return chart::ChartMultiLayoutStore::instance().hasSavedLayout(); }

    testkit::ScopedOfflineServices offline;
    corekit::Lifetime life;
    QStringList switches;
};

} // namespace

TEST_F(QuotationPageWiringTest, TheFavouritesTabIsTheFavouritesPanelWithItsHeader)
{
    FavoriteMag::instance().addFavorite(row(QStringLiteral("品种1-0"), QStringLiteral("C10.E1")));
    FavoriteMag::instance().addFavorite(row(QStringLiteral("品种2-0"), QStringLiteral("C20.E2")));
    auto page = loadedPage(realOptions());
    auto* panel = qobject_cast<FavoriteStocksWidget*>(page->pagedView()->pageAt(0));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->header(), nullptr);
    EXPECT_TRUE(panel->header()->isVisible());
    WAIT_UNTIL(panel->shownFavorites()->size() == 2);
    // The latest added comes first: C10 was added before C20, so it ends up at index 1, which is
    // the row tapped below.
    EXPECT_EQ(codes(*panel->shownFavorites()), (QStringList{"C20.E2", "C10.E1"}));
    // A tap outside mini-window mode opens the symbol on the board.
    panel->_onChooseItemTap(panel->shownFavorites()->at(1));
    // Comparing the whole list also rules out a second event from the same tap.
    WAIT_UNTIL(switches == QStringList{"C10.E1"});
    EXPECT_FALSE(page->chartHostShown());
}

TEST_F(QuotationPageWiringTest, TheRecentPopupHoldsTheRecentPanelWhoseTapClosesIt)
{
    RecentMag::instance().addRecentBrowse(row(QStringLiteral("品种3-1"), QStringLiteral("C31.E3")));
    RecentMag::instance().addRecentBrowse(row(QStringLiteral("品种4-2"), QStringLiteral("C42.E4")));
    auto page = loadedPage(realOptions());
    CommonPopupPanel* panel = openPopup(*page, page->recentButton());
    ASSERT_NE(panel, nullptr);
    auto* recent = panel->findChild<RecentBrowseWidget*>();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(codes(recent->recentSymbols()), (QStringList{"C42.E4", "C31.E3"}));
    // The tap below closes the popup and with it the recent panel, so neither raw pointer may be
    // used afterwards; the guard tells whether the popup is really gone.
    QPointer<CommonPopupPanel> guard(panel);
    // The panel's own close is the popup's (the order of the two is the panel's test).
    recent->_onItemTap(recent->recentSymbols()[1]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    WAIT_UNTIL(switches == QStringList{"C31.E3"});
}

// The same road as the order test above, but with the real editor and a mouse drag. The stored
// order can have come only from the editor, which makes it the proof that saving happened before
// deletion.
TEST_F(QuotationPageWiringTest, TheChannelPopupSavesTheEditorsDragBeforeItGoesAndAnUndraggedOneSavesNothing)
{
    struct Case {
        const char* what;
        std::optional<std::pair<int, int>> drag; // tile indexes
        int generation;
    };
    const QList<Case> cases{{"closed without a drop", std::nullopt, 0}, {"tab 1 dropped on tab 3", std::pair{1, 3}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mag.clearTabs();
        corekit::LocalStorageUtil::setData(QString::fromLatin1(QuotationTabMag::kOrderKey), ordered_json::array());
        auto page = loadedPage(realOptions());
        const QStringList before = [&] {
            QStringList n;
            for (const TabLabelRef& t : page->tabs())
                n << t->name.value_or(QString());
            return n;
        }();
        tap(*page, 2);
        CommonPopupPanel* panel = openPopup(*page, page->channelButton());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->options().title, QStringLiteral("频道设置"));
        auto* editor = panel->findChild<TabOrderWidget*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->tabNames(), before) << "the page's tab manager";
        QPointer<TabOrderWidget> guard(editor);
        if (c.drag) {
            // Gives the popup time to lay out its grid; tile rectangles read earlier might not
            // match the positions on screen.
            QTest::qWait(20);
            TabOrderGrid* grid = editor->grid();
            const QPoint from = grid->tileRect(c.drag->first).center(), to = grid->tileRect(c.drag->second).center();
            QTest::mousePress(grid, Qt::LeftButton, {}, from);
            // Built by hand so that the move carries the left button as held, which is what makes
            // it part of a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), grid->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(grid, &move);
            QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
            ASSERT_TRUE(editor->isChanged());
        }
        closePopup(panel);
        EXPECT_FALSE(guard);
        // Only the editor held the new order: a stored one was saved from it while it lived.
        const ordered_json stored = corekit::LocalStorageUtil::getData(QString::fromLatin1(QuotationTabMag::kOrderKey));
        EXPECT_EQ(page->tabBarGeneration(), c.generation);
        if (!c.drag) {
            EXPECT_TRUE(stored.empty());
            EXPECT_EQ(page->selectedTab(), 2);
            continue;
        }
        ASSERT_EQ(stored.size(), size_t(before.size() - 1)) << "every tab but the favourites";
        // Tile 1 was moved away from the front, so the category from index 2 now leads the stored
        // list, which does not contain the favourites.
        EXPECT_EQ(QString::fromStdString(stored[0].get<std::string>()), before[2]);
        timers.advance(0);
        ASSERT_FALSE(page->isLoading());
        QStringList want = before;
        // Dropping tile 1 on tile 3 places it before that tile. Taking A out shifts C from index 3
        // to 2, and inserting A ahead of it gives index 2, not 3.
        want.move(1, 2); // [自选, A, B, C, ...] -> [自选, B, A, C, ...]
        QStringList got;
        for (const TabLabelRef& t : page->tabs())
            got << t->name.value_or(QString());
        EXPECT_EQ(got, want);
        EXPECT_EQ(page->selectedTab(), 0);
    }
}

TEST_F(QuotationPageWiringTest, TheMiniWindowChartIsTheChartHostOnAControllerThatNeverStores)
{
    WindowUtil::instance().setMiniWindows(true);
    auto page = loadedPage(realOptions());
    tap(*page, 2);
    openQuoteRow(*quotestest::row(QStringLiteral("品种2-1"), QStringLiteral("C21.E2")), true);
    WAIT_UNTIL(page->chartHostShown());
    auto* host = qobject_cast<chart::ChartHostLayoutWidget*>(page->chartHost());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), QStringLiteral("chart_host_mini"));
    EXPECT_EQ(host->geometry(), page->rect());
    ASSERT_NE(page->overlayController(), nullptr);
    EXPECT_FALSE(page->overlayController()->persists());
    // singleBody() may still be null while the host builds its content, so it is tested before the
    // symbol is read.
    WAIT_UNTIL(host->singleBody() && host->singleBody()->lastSymbol() == QStringLiteral("C21.E2"));
    // The head offers no layout switch over the page.
    WAIT_UNTIL(!host->findChildren<chart::ChartHeadActions*>().isEmpty());
    for (const auto* actions : host->findChildren<chart::ChartHeadActions*>())
        EXPECT_EQ(actions->layoutMenu(), nullptr);

    // A pick while the chart shows reaches its cell; nothing is stored.
    corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol(QStringLiteral("x"), QStringLiteral("C30"), QStringLiteral("E3"), QStringLiteral("FX"))});
    WAIT_UNTIL(host->singleBody() && host->singleBody()->lastSymbol() == QStringLiteral("C30.E3"));
    QTest::qWait(20);
    EXPECT_FALSE(layoutStored());

    corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("hideChartHost")});
    WAIT_UNTIL(!host->isVisible());
    EXPECT_TRUE(page->pagedView()->pageAt(2)->isVisible());

    // A favourite tapped on the favourites tab opens over the page the same way.
    FavoriteMag::instance().addFavorite(row(QStringLiteral("品种4-3"), QStringLiteral("C43.E4")));
    tap(*page, 0);
    auto* favorites = qobject_cast<FavoriteStocksWidget*>(page->pagedView()->pageAt(0));
    ASSERT_NE(favorites, nullptr);
    WAIT_UNTIL(!favorites->shownFavorites()->isEmpty());
    // The pick of C30 above was recorded as well. Clearing it lets the final check speak for the
    // favourite's tap alone.
    switches.clear();
    favorites->_onChooseItemTap(favorites->shownFavorites()->first());
    WAIT_UNTIL(page->chartHostShown() && host->isVisible());
    EXPECT_EQ(page->chartHost(), host);
    WAIT_UNTIL(host->singleBody() && host->singleBody()->lastSymbol() == QStringLiteral("C43.E4"));
    EXPECT_TRUE(switches.isEmpty()) << "mini-window mode opens no board chart";
    page.reset(); // the host goes before its controller
    EXPECT_FALSE(layoutStored());
}

// ---- against the simulator ----

namespace {

// Joins the base's fake clock and session with a real socket to the simulator: the page's own
// steps still need timers.advance(), while login and subscriptions take real time and are waited
// for.
class QuotationPageSimTest : public QuotationPageTest {
protected:
    void SetUp() override
    {
        QuotationPageTest::SetUp();
        // User, token and interval are set before the test calls SocketFactory's init(), so that
        // the first login already finds them.
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setQuoteFrequencyMs(1000);
        sim.marketFeed().setTiming({40, 300});
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", QByteArray("http://files.test/files"));
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_MARKET_WS_URL");
        qunsetenv("QUVIO_FILES_URL");
        QuotationPageTest::TearDown();
    }
    sim::SimServer sim;
};

} // namespace

TEST_F(QuotationPageSimTest, SelectingACategoryTabSendsItsVisibleCodes)
{
    QuoteSubscriptionManager& subs = QuoteSubscriptionManager::instance();
    subs.setQuotationTabActive(true);
    subs.updateHolder(QStringLiteral("board_other"), {QStringLiteral("XAUUSD.GOODS")});
    SocketFactory::instance().init();
    WAIT_UNTIL_MS(sim.marketFeed().loginCount == 1, 8000);

    QuotationPage::Options o = options();
    // Clearing both sinks sends the tab's codes to the app's subscription manager, the one the
    // socket serves; with the base's recorders nothing would reach the simulator.
    o.updateHolder = {};
    o.removeHolder = {};
    auto page = loadedPage(o);
    // Reads the codes the simulator currently holds for its first session, not a history of
    // packets. Before any session exists it yields an empty list.
    const auto held = [&] {
        const auto sessions = sim.market().sessions();
        return sessions.isEmpty() ? QStringList{} : sessions.first()->quoteCodes;
    };
    tap(*page, 3);
    const QStringList want = codesOf(3);
    ASSERT_FALSE(want.isEmpty());
    // The tab's codes plus the one of board_other: four codes make five. Together with the
    // membership checks below, the exact size rules out leftovers and repeats.
    WAIT_UNTIL_MS(held().size() == want.size() + 1, 5000);
    for (const QString& c : want)
        EXPECT_TRUE(held().contains(c)) << c.toStdString();
    EXPECT_TRUE(held().contains(QStringLiteral("XAUUSD.GOODS"))) << "with the board's others";

    // The favourites tab takes the tab's codes away again.
    tap(*page, 0);
    // Equality with the full list shows both halves at once: the tab's codes are gone and the
    // other holder's code has survived the removal.
    WAIT_UNTIL_MS(held() == QStringList{QStringLiteral("XAUUSD.GOODS")}, 5000);
}
