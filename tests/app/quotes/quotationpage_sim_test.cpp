// The quotation page as the app builds it, against quvio-sim: what a selected category tab
// and a new refresh tier in the "频道设置" popup do to the market socket's quote
// subscriptions (10003), read back from what the simulator received.
#include "quotesfixture.h"

#include "app/account/userinfomag.h"
#include "app/chart/layout/charthost.h"
#include "app/chart/view/klineview.h"
#include "app/core/windowutil.h"
#include "app/chartdata/klinedatabridge.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "app/quotes/favoriteorderwidget.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationcontent.h"
#include "app/quotes/quotationmoreview.h"
#include "app/quotes/quotationpage.h"
#include "app/quotes/quotationtabbar.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/taborderwidget.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/net/bytebuffer.h"
#include "sim/simserver.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QSet>

using namespace app;
using namespace quotestest;

namespace {

constexpr int kQuoteSub = 10003;
const QString kOther = QStringLiteral("XAUUSD.GOODS");

// One 10003 as the simulator took it: the interval asked for and the codes.
struct QuoteAsk {
    // The -1 marks "nothing received yet": a default QuoteAsk matches neither 3000 nor 1000, so an
    // interval check made before the first packet fails instead of passing by chance.
    int intervalMs = -1;
    QStringList codes;
};

// Decodes every packet again on each call and keeps the order in which the simulator lists them. A
// size taken earlier can therefore serve as the index of the first later ask, which the refresh
// tier test relies on.
QList<QuoteAsk> quoteAsks(sim::SimServer& s)
{
    QList<QuoteAsk> out;
    for (const QByteArray& p : s.market().receivedWithCode(kQuoteSub)) {
        // The reads have to follow the packet's layout: a leading 16-bit value, dropped here, then
        // the 32-bit interval, a 16-bit count and that many strings. Skipping one read would shift
        // all that follow.
        corekit::ByteBuffer r(p);
        (void)r.readInt16();
        QuoteAsk a;
        a.intervalMs = r.readInt32();
        const int n = r.readInt16();
        // The loop ends at the count or when the bytes run out, so a count larger than the payload
        // gives a short list rather than a read past the end.
        for (int i = 0; i < n && r.remaining() > 0; ++i)
            a.codes << r.readString();
        out << a;
    }
    return out;
}

// A set drops order and repeats. Tests that care about a code sent twice must compare list sizes
// as well.
QSet<QString> setOf(const QStringList& l) { return {l.cbegin(), l.cend()}; }

// Runs the app's own session, subscription manager and socket against a local simulator in real
// time. Expected codes come from the tab manager that the page itself uses, actual ones from the
// packets the simulator received, so a check covers the whole way from a click to the wire.
class QuotationPageSimRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        WindowUtil::instance().setMiniWindows(false);
        resetAppQuotes();
        sim.marketFeed().setTiming({40, 300});
        // The simulator has to be running before its URLs are read below. A failed assertion here
        // ends SetUp and skips the test body, while TearDown still runs.
        ASSERT_TRUE(sim.start());
        // The socket and the favourites' hot stocks at the simulator; the rest stays closed.
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        for (const char* name : {"QUVIO_MARKET_URL", "QUVIO_USERCONFIG_URL"})
            qputenv(name, sim.httpBase().toUtf8());
        // Token "tk" and user "42" must match the account parsed from JSON further down, since
        // that is the identity the socket logs in with.
        sim.userConfig().addToken(QStringLiteral("tk"), QStringLiteral("42"));
        store.saveMarketData(categoryData(4));

        // Signed in (no VIP) on the app's own session, wired as the start-up wires it: a new
        // refresh tier logs the market socket in again.
        Session::install(&UserInfoMag::instance());
        ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":42,"token":"tk"})"), {}, false));
        QObject::connect(&UserInfoMag::instance(), &UserInfoMag::marketSocketReconnectRequested, &wiring,
                         [] { SocketFactory::instance().reConnectMarketSocket(); });

        // A second holder next to the page's own. Its single code shows whether the manager merges
        // the holders' codes or lets the page's tab replace them.
        QuoteSubscriptionManager& subs = QuoteSubscriptionManager::instance();
        subs.setQuotationTabActive(true);
        subs.updateHolder(QStringLiteral("board_other"), {kOther});
        SocketFactory::instance().init();
        // Waiting for the first login gives the tests a fixed starting point: a later loginCount
        // of 2 means exactly one more login.
        WAIT_UNTIL_MS(sim.marketFeed().loginCount == 1, 8000);
    }
    void TearDown() override
    {
        // The sign-out below would log the socket in again; the next test starts its own.
        QObject::disconnect(&UserInfoMag::instance(), nullptr, &wiring, nullptr);
        resetAppQuotes();
        // Signed out on the guest tier, as the next test expects the app's account.
        UserInfoMag::instance().clearnUserInfo();
        qunsetenv("QUVIO_MARKET_WS_URL");
        Session::install(nullptr);
    }
    // Leaves the holder functions, the panels and the scheduler unset, so the page falls back on
    // its own; only the tab manager is given and usage events are dropped. Loading then runs on
    // real time, hence the wait.
    std::unique_ptr<QuotationPage> loadedPage()
    {
        QuotationPage::Options o;
        o.tabs = &mag;
        o.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        auto page = std::make_unique<QuotationPage>(o);
        page->resize(440, 700);
        page->show();
        // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
        return page;
    }
    static void tap(QuotationPage& page, int index) { QTest::mouseClick(page.tabBar()->tabItem(index), Qt::LeftButton); }
    [[nodiscard]] QStringList codesOf(int tab) const { return mag.tabModelList().at(tab)->visibleCodes; }
    // The codes the client merged last, as a set.
    static QSet<QString> merged() { return setOf(QuoteSubscriptionManager::instance().lastSent().list()); }

    testkit::ScopedOfflineServices offline;
    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
    SymbolUtil store;
    // Declared after store, whose address it takes: members are built in order and destroyed in
    // reverse, so the store exists for as long as the manager does.
    QuotationTabMag mag{&store};
    QObject wiring;
};

} // namespace

TEST_F(QuotationPageSimRoad, ACategoryTabIsSubscribedWithTheBoardsOtherCodes)
{
    auto page = loadedPage();
    tap(*page, 3);
    // A copy, as these codes are needed again after the page has moved on to another tab.
    const QStringList tab = codesOf(3);
    // The size check also protects the wait below: every set contains the empty one, so a tab
    // without codes would satisfy it at once.
    ASSERT_EQ(tab.size(), 4);
    const auto last = [&] { return quoteAsks(sim).isEmpty() ? QuoteAsk{} : quoteAsks(sim).last(); };
    WAIT_UNTIL(setOf(last().codes).contains(setOf(tab)));
    EXPECT_TRUE(last().codes.contains(kOther)) << "with the board's others";
    WAIT_UNTIL(setOf(last().codes) == merged()); // one merged subscription, nothing else
    // Sets hide repeats: [A, B, A] equals {A, B} as a set but has length 3, not 2. Comparing the
    // lengths catches a code that two holders both brought in.
    EXPECT_EQ(last().codes.size(), merged().size()) << "no code twice";
    EXPECT_EQ(last().intervalMs, 3000) << "the stored tier of a new account";

    // Another category replaces the tab's codes; the favourites tab takes them away.
    tap(*page, 1);
    WAIT_UNTIL(setOf(last().codes).contains(setOf(codesOf(1))));
    for (const QString& c : tab)
        EXPECT_FALSE(last().codes.contains(c)) << c.toStdString();
    tap(*page, 0);
    // The wait above saw an ask holding all of tab 1's codes, so this turns true only after a
    // later ask. One code left behind keeps it false.
    WAIT_UNTIL(!setOf(last().codes).intersects(setOf(codesOf(1))));
    EXPECT_TRUE(last().codes.contains(kOther));
}

// Follows one click through its whole effect: the editor stores the tier, the account requests a
// reconnect, the connection made in SetUp restarts the socket, and after the second login the asks
// carry the new interval.
TEST_F(QuotationPageSimRoad, PickingOneSecondStoresItLogsInAgainAndTheNextSubscriptionCarriesIt)
{
    auto page = loadedPage();
    tap(*page, 2);
    // The emptiness test must come first, since last() may not be called on an empty list.
    WAIT_UNTIL(!quoteAsks(sim).isEmpty() && setOf(quoteAsks(sim).last().codes).contains(setOf(codesOf(2))));
    ASSERT_EQ(quoteAsks(sim).last().intervalMs, 3000);
    // Splits the history at the click: with two asks so far, indexes 0 and 1 belong to the old
    // tier and everything from index 2 on must carry 1000.
    const qsizetype before = quoteAsks(sim).size();

    QTest::mouseClick(page->channelButton(), Qt::LeftButton);
    auto* panel = page->findChild<CommonPopupPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* editor = panel->findChild<TabOrderWidget*>();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->frequencyOption(QuoteFrequencyTier::loggedIn), Qt::LeftButton);
    EXPECT_EQ(editor->selectedTier(), QuoteFrequencyTier::loggedIn);
    EXPECT_EQ(corekit::LocalStorageUtil::getData(QStringLiteral("quoteFrequency")), ordered_json(1000));

    WAIT_UNTIL_MS(sim.marketFeed().loginCount == 2, 8000);
    EXPECT_EQ(sim.marketFeed().lastLogin.userId, 42);
    WAIT_UNTIL(quoteAsks(sim).size() > before);
    // One copy for all checks below, so a packet arriving meanwhile cannot make the loop and the
    // final checks look at different histories.
    const QList<QuoteAsk> asks = quoteAsks(sim);
    for (qsizetype i = before; i < asks.size(); ++i)
        EXPECT_EQ(asks[i].intervalMs, 1000) << "ask " << i;
    EXPECT_TRUE(setOf(asks.last().codes).contains(setOf(codesOf(2)))) << "the tab comes back with the new login";
    EXPECT_TRUE(asks.last().codes.contains(kOther));

    // The popup closing without a drop leaves the tabs alone.
    panel->hidePanel();
    // Delivers pending deleteLater requests at once instead of waiting for the event loop, so the
    // popup's removal is finished before the page's state is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->tabBarGeneration(), 0);
    EXPECT_EQ(page->selectedTab(), 2);
}

// ---- what the user sees, with live quotes and bars from the simulator ----

namespace {

class QuotationPageSimSnapshots : public QuotationPageSimRoad {
protected:
    void SetUp() override
    {
        installSharedSymbols();
        // Comes before the files URL is set, because the base SetUp starts the simulator whose
        // HTTP address that URL is built from.
        QuotationPageSimRoad::SetUp();
        // The chart's history files too.
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
    }
    void TearDown() override
    {
        // Mini mode and skin are process-wide. Resetting them here also covers a test that an
        // assertion ended halfway through a mini or second-skin section.
        WindowUtil::instance().setMiniWindows(false);
        SkinMgr::setSkinIndex(0);
        QuotationPageSimRoad::TearDown();
    }
    // The page at the left of a window in the skin's page colour, as the market page holds it.
    struct Host {
        // The window owns the page as its Qt child, so the pointer below must not be deleted
        // separately; destroying the Host removes both.
        QWidget window;
        QuotationPage* page = nullptr;
    };
    // The skin's background is read once while building, so the skin must be set before this call.
    // A pageWidth below the window's width leaves free space at the right, 560 of 1000 pixels in
    // the wide case.
    std::unique_ptr<Host> host(QSize size, int pageWidth)
    {
        auto h = std::make_unique<Host>();
        QPalette pal = h->window.palette();
        pal.setColor(QPalette::Window, SkinMgr::background());
        h->window.setPalette(pal);
        h->window.setAutoFillBackground(true);
        h->window.resize(size);
        QuotationPage::Options o;
        o.tabs = &mag;
        o.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        h->page = new QuotationPage(o, &h->window);
        h->page->setGeometry(0, 0, pageWidth, size.height());
        h->window.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !h->page->isLoading(); }, 5000));
        return h;
    }
    CommonPopupPanel* popup(Host& h) const { return h.window.findChild<CommonPopupPanel*>(); }
    static void close(CommonPopupPanel* p)
    {
        p->hidePanel();
        // Runs the event loop briefly so that the closed panel can go. Otherwise the next popup()
        // lookup could find the old panel instead of the new one.
        QTest::qWait(30);
    }
    // Every listed favourite has had a quote.
    static bool quoted(const FavoriteStocksWidget* panel)
    {
        // An empty list counts as not quoted; otherwise a wait would succeed before the favourites
        // had arrived.
        if (panel->shownFavorites()->isEmpty())
            return false;
        for (const MineChooseRef& r : *panel->shownFavorites())
            if (r->priceText() == QLatin1String(MineChooseMo::kNoQuote))
                return false;
        return true;
    }
};

} // namespace

TEST_F(QuotationPageSimSnapshots, ThePagesPopupsMoreViewAndMiniWindowChartInBothSkins)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        {
            // The inner scope destroys this window and its page before the mini window is built on
            // the same tab manager.
            auto h = host({1000, 760}, 440);
            QuotationPage& page = *h->page;
            auto* favorites = qobject_cast<FavoriteStocksWidget*>(page.pagedView()->pageAt(0));
            ASSERT_NE(favorites, nullptr);
            WAIT_UNTIL_MS(quoted(favorites), 8000);
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_favorites_") + s);

            QTest::mouseClick(page.recentButton(), Qt::LeftButton);
            ASSERT_NE(popup(*h), nullptr);
            ASSERT_NE(popup(*h)->findChild<RecentBrowseWidget*>(), nullptr);
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_recent_popup_") + s);
            close(popup(*h));

            favorites->openOrderEditor();
            ASSERT_NE(popup(*h), nullptr);
            ASSERT_NE(popup(*h)->findChild<FavoriteOrderWidget*>(), nullptr);
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_favorite_order_") + s);
            close(popup(*h));

            QTest::mouseClick(page.channelButton(), Qt::LeftButton);
            ASSERT_NE(popup(*h), nullptr);
            ASSERT_NE(popup(*h)->findChild<TabOrderWidget*>(), nullptr);
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_tab_order_") + s);
            close(popup(*h));
            // Nothing was dragged, so closing the popup must not have rebuilt the strip; the tap
            // below needs the page still loaded.
            ASSERT_EQ(page.tabBarGeneration(), 0);

            tap(page, 1);
            auto* content = qobject_cast<QuotationContent*>(page.pagedView()->pageAt(1));
            ASSERT_NE(content, nullptr);
            QTest::mouseClick(content->sections().first()->moreLink(), Qt::LeftButton);
            ASSERT_TRUE(page.moreViewOpen());
            // The isEmpty() test guards first(). One quoted row is enough here, so the picture may
            // still show other rows without a price.
            WAIT_UNTIL(!page.moreView()->rows().isEmpty() && page.moreView()->rows().first()->priceText() != QLatin1String(MineChooseMo::kNoQuote));
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_more_view_") + s);
            page._closeMoreView();
        }
        {
            // Set before the page is built and before the row is opened, as the flag decides that
            // the chart covers the page.
            WindowUtil::instance().setMiniWindows(true);
            auto h = host({440, 760}, 440);
            QuotationPage& page = *h->page;
            auto* favorites = qobject_cast<FavoriteStocksWidget*>(page.pagedView()->pageAt(0));
            ASSERT_NE(favorites, nullptr);
            WAIT_UNTIL_MS(quoted(favorites), 8000);
            QTest::qWait(50);
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_mini_") + s);

            openQuoteRow(*row(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD.GOODS")), true);
            WAIT_UNTIL(page.chartHostShown());
            auto* chartHost = qobject_cast<chart::ChartHostLayoutWidget*>(page.chartHost());
            ASSERT_NE(chartHost, nullptr);
            // Each operand guards the pointer used by the next: body, then view, then bars. The
            // bars are downloaded from the simulator, hence the longer limit.
            WAIT_UNTIL_MS(chartHost->singleBody() && chartHost->singleBody()->klineView() &&
                              !chartHost->singleBody()->klineView()->chartController().getData().empty(),
                          10000);
            // The chart's frame is drawn; the head's marquee never stops, so no settling is awaited.
            auto* kv = chartHost->singleBody()->klineView();
            WAIT_UNTIL(kv->chartController().dataHolder().resourceHolder->isLoaded && !kv->dataBridge()->isFramePending());
            kv->chartWidget()->flushFrame();
            testkit::saveSnapshot(&h->window, QStringLiteral("quotation_page_mini_chart_") + s);
            WindowUtil::instance().setMiniWindows(false);
        }
    }
}
