/*
 * Tests the home page as a whole, with its real pages, bars, menu and dialogs, against fake market
 * and news services and an offline network. Most tests post a notification or click the menu and
 * then read which page and bar are shown, what the fakes recorded and which usage events were
 * queued. Settings decide what the page does as it starts, so each test writes them before calling
 * makeHome(). Work that waits for the first frame or for a timer is tested by delaying show() or
 * by letting short, test-only delays run out.
 */
#include "app/account/openwebviewmag.h"
#include "app/account/updatechecker.h"
#include "app/calendar/calendarhomepage.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/windows/alonebtn.h"
#include "app/home/homeleftpanel.h"
#include "app/home/menuitembuilder.h"
#include "app/home/homepage.h"
#include "app/home/middletogglehandle.h"
#include "app/home/windowappbar.h"
#include "app/home/homeexitconfirmdialog.h"
#include "app/news/newsmag.h"
#include "app/wallpaper/papertipsview.h"
#include "app/windows/screenunlocklistener.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"
#include "waituntil.h"
#include "uikit/widgets/modaloverlay.h"

#include <QTest>
#include <gtest/gtest.h>

using corekit::LocalStorageUtil;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Records the calls the home page makes to the market feed. The flags are kept in order, so both
// missing and repeated calls show up.
struct FakeMarket : app::MarketFeedService {
    std::vector<bool> tabActive;
    int reconnects = 0;
    void setQuotationTabActive(bool active) override { tabActive.push_back(active); }
    void reConnectMarketSocket() override { ++reconnects; }
};

struct FakeNews : app::NewsFeedService {
    int reconnects = 0;
    void reconnectToNetwork() override { ++reconnects; }
};

// Usage records of the home page ("首页"), as (opn, opo).
std::vector<std::pair<std::string, std::string>> homeEvents()
{
    // Keeps the queue's order and drops records of other pages. A record without one of the keys
    // yields an empty string instead of an exception.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : app::CollectDataMag::instance().queue())
        if (r.value("pn", std::string()) == "首页")
            out.emplace_back(r.value("opn", std::string()), r.value("opo", std::string()));
    return out;
}

class HomePageTest : public ::testing::Test {
protected:
    // Replaces delays of seconds, so the tests can wait the start-up chores out.
    static constexpr int kChoreDelayMs = 20;
    static constexpr int kUnlockDelayMs = 1000; // the home's wait after "unlocked"
    void SetUp() override
    {
        LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        // The first-run prompts are covered by their own test.
        LocalStorageUtil::setData(QStringLiteral("strTipsAutoStart"), true);
        LocalStorageUtil::setData(QStringLiteral("strWallpaperTipsDialog"), true);
        // Turned off here because an absent key counts as on. A test of the restoring removes the
        // key again.
        LocalStorageUtil::setData(QStringLiteral("enable_auto_restore_sub_window"), false);
        market = std::make_shared<FakeMarket>();
        news = std::make_shared<FakeNews>();
        // Registered before any home page is made, as the page reaches both feeds through
        // Neighbours.
        app::Neighbours::setMarket(market);
        app::Neighbours::setNews(news);
        // The news page asks for its categories at start: they never come.
        app::NewsMag::instance().resetForTests();
        // Hands out a pointer to a fixture member, so TearDown has to clear it before the fixture
        // is destroyed.
        app::NewsMag::instance().setRestSource(&silentNews);
        app::UpdateChecker::instance().setCachedForTests(std::nullopt);
        // Must come before makeHome(), because the chores are set off while the page is being
        // made.
        app::HomePage::setChoreDelaysForTests(kChoreDelayMs, kChoreDelayMs);
        window.resize(1280, 720);
    }
    void TearDown() override
    {
        // The page goes first, while the services, the news source and the storage it uses are
        // still in place.
        delete home;
        app::NewsMag::instance().setRestSource(nullptr);
        app::HomePage::setChoreDelaysForTests(2000, 3000);
        app::Neighbours::resetAll();
        app::HomeMag::instance().setValue(0);
        // Leaves both stores pointing at another directory, so that values written by this test
        // are not read by the next one.
        LocalStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
    }
    // Creates the page as a child of the window and sizes it by hand, as the window has no layout.
    // With show set to false nothing is painted, which lets a test look at the time before the
    // first frame.
    app::HomePage* makeHome(bool show = true)
    {
        home = new app::HomePage(&window);
        home->resize(window.size());
        if (show) {
            window.show();
            home->show();
        }
        return home;
    }
    // Takes the same road as a tap in the menu, which also ends in this notification, but without
    // needing a visible entry.
    static void switchTo(app::HomeTab tab)
    {
        NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, app::HomePageIndex::value(tab));
    }

    testkit::ScopedTestDirs m_dirs;
    // Nothing of the service is reachable: every fetch fails at once.
    testkit::ScopedOfflineServices m_offline;
    std::shared_ptr<FakeMarket> market;
    std::shared_ptr<FakeNews> news;
    app::NewsRestSource silentNews;
    QWidget window;
    app::HomePage* home = nullptr;
};

TEST_F(HomePageTest, SwitchingShowsTheTabAndKeepsTheOtherPagesAlive)
{
    makeHome();
    EXPECT_EQ(home->currentTab(), app::HomeTab::news);
    QWidget* newsPage = home->page(app::HomeTab::news);
    // Unlike the quotes page, this one is expected to exist before its first visit, so its pointer
    // can be compared later.
    QWidget* dataPage = home->page(app::HomeTab::database);
    ASSERT_NE(newsPage, nullptr);
    EXPECT_EQ(home->page(app::HomeTab::quotation), nullptr) << "the quotes page waits for its first visit";
    EXPECT_EQ(home->visiblePage(), newsPage);
    EXPECT_TRUE(newsPage->isVisible());

    switchTo(app::HomeTab::quotation);
    EXPECT_EQ(home->currentTab(), app::HomeTab::quotation);
    QWidget* quotes = home->page(app::HomeTab::quotation);
    ASSERT_NE(quotes, nullptr);
    EXPECT_TRUE(quotes->isVisible());
    EXPECT_FALSE(newsPage->isVisible());
    EXPECT_EQ(home->visibleBar(), home->bar(app::HomeTab::quotation));
    EXPECT_TRUE(home->bar(app::HomeTab::quotation)->isVisible());
    EXPECT_FALSE(home->bar(app::HomeTab::news)->isVisible());

    switchTo(app::HomeTab::database);
    switchTo(app::HomeTab::quotation);
    EXPECT_EQ(home->page(app::HomeTab::quotation), quotes) << "no second quotes page";
    EXPECT_EQ(home->page(app::HomeTab::news), newsPage);
    EXPECT_EQ(home->page(app::HomeTab::database), dataPage);
    // One flag for each switch: true on entering the quotes, false on leaving for the database,
    // true on coming back.
    EXPECT_EQ(market->tabActive, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(home->leftPanel()->selectedTab(), app::HomeTab::quotation);
}

// The whole road: a tap in the menu, the notification, the page and bar shown.
TEST_F(HomePageTest, TappingAMenuEntrySwitchesTheHomePage)
{
    makeHome();
    // Lets the layout settle, so the entries have their final places before they are clicked.
    QApplication::processEvents();
    QWidget* newsPage = home->page(app::HomeTab::news);
    // The page starts on news, so with news last every tap in the list is a real switch.
    for (app::HomeTab tab : {app::HomeTab::database, app::HomeTab::vip, app::HomeTab::news}) {
        app::MenuItemView* entry = nullptr;
        // Searched again for each tab, because every switch rebuilds the menu and replaces its
        // entries.
        for (app::MenuItemView* e : home->leftPanel()->mainEntries())
            if (e->tab() == tab)
                entry = e;
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry->icon(), Qt::LeftButton, {}, entry->icon()->rect().center());
        QTest::qWait(0);
        EXPECT_EQ(home->currentTab(), tab);
        EXPECT_EQ(app::HomeMag::instance().value(), app::HomePageIndex::value(tab));
        EXPECT_TRUE(home->visiblePage()->isVisible());
        EXPECT_TRUE(home->visibleBar()->isVisible());
    }
    EXPECT_EQ(home->page(app::HomeTab::news), newsPage);
}

TEST_F(HomePageTest, UsageEventsOfTheShownAndSwitchedTabs)
{
    makeHome();
    switchTo(app::HomeTab::news); // the current tab: nothing at all
    switchTo(app::HomeTab::calendar);
    NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, 99); // no such tab: news
    using E = std::pair<std::string, std::string>;
    // The first record is for the tab shown at the start and carries "7", while the switches carry
    // "1". Value 99 is recorded under news, the tab it falls back to, and the repeated switch to
    // news left no record.
    EXPECT_EQ(homeEvents(), (std::vector<E>{{"7", "快讯"}, {"1", "日历"}, {"1", "快讯"}}));
    // One false for each of the two real switches, neither of which leads to the quotes.
    EXPECT_EQ(market->tabActive, (std::vector<bool>{false, false}));
    for (const auto& r : app::CollectDataMag::instance().queue()) {
        if (r.value("pn", std::string()) == "首页") {
            EXPECT_EQ(r.value("opt", std::string()), "菜单");
        }
    }
}

TEST_F(HomePageTest, SearchOpensTheEncodedAddressAndRecordsIt)
{
    qputenv("QUVIO_SEARCH_PREFIX", "http://search.test/s?keyword=");
    // The keyword is encoded as UTF-8 percent escapes. A raw "&" or "#" would end the keyword
    // early, so they become %26 and %23, and a space becomes %20.
    EXPECT_EQ(app::HomePage::searchUrl(QStringLiteral("黄金 & oil#1")),
              QStringLiteral("http://search.test/s?keyword=%E9%BB%84%E9%87%91%20%26%20oil%231"));
    EXPECT_EQ(app::HomePage::searchUrl(QString()), QStringLiteral("http://search.test/s?keyword="));

    QString openedUrl;
    // Catches the address instead of opening a window. The lambda refers to a local variable, so
    // the opener is cleared before the test ends.
    app::OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { openedUrl = url; });
    makeHome();
    home->onSearch(QStringLiteral("a=b"));
    EXPECT_EQ(openedUrl, QStringLiteral("http://search.test/s?keyword=a%3Db"));
    bool found = false;
    for (const auto& r : app::CollectDataMag::instance().queue()) {
        if (r.value("pn", std::string()) != "普通搜索页")
            continue;
        found = true;
        EXPECT_EQ(r.value("opo", std::string()), "搜索");
        // The opp field is itself JSON stored as text, so it needs a second parse.
        const auto opp = ordered_json::parse(r.value("opp", std::string("{}")));
        EXPECT_EQ(opp.value("keyword", std::string()), "a=b");
        EXPECT_EQ(opp.value("source_type", std::string()), "flash");
        EXPECT_EQ(opp.value("url", std::string()), "http://search.test/s?keyword=a%3Db");
    }
    EXPECT_TRUE(found);
    app::OpenWebViewMag::instance().setMiniWindowOpener({});
    qunsetenv("QUVIO_SEARCH_PREFIX");
}

TEST_F(HomePageTest, NarrowLayoutFromTheSettingAndOnModeChanges)
{
    // Read when the page is made, so it has to be stored first.
    LocalStorageUtil::setData(QStringLiteral("strMiniWindowType"), true);
    makeHome();
    EXPECT_TRUE(home->isNarrow());
    EXPECT_FALSE(home->toggleHandle()->isVisible());
    // The menu sits below the content.
    EXPECT_GT(home->leftPanel()->geometry().top(), home->appBar()->geometry().bottom());

    // The value says whether the window is narrow, so false asks for the wide form.
    NotifyCenter::instance().postNotification(NotifyKey::strChangeWindows, false);
    QApplication::processEvents();
    EXPECT_FALSE(home->isNarrow());
    EXPECT_TRUE(home->toggleHandle()->isVisible());
    EXPECT_EQ(home->leftPanel()->geometry().left(), 0);
    EXPECT_LT(home->leftPanel()->geometry().right(), home->appBar()->geometry().left());
}

TEST_F(HomePageTest, ToggleHandleWidensThePanel)
{
    makeHome();
    QApplication::processEvents();
    EXPECT_FALSE(home->isPanelExpanded());
    // The handle straddles the panel's right edge, starting 5 pixels inside it: 90 - 5 = 85 when
    // collapsed, and 189 - 5 = 184 when expanded.
    EXPECT_EQ(home->toggleHandle()->x(), 85);
    QTest::mouseMove(home->toggleHandle(), QPoint(5, 100));
    // Sent directly, so the handle has its hover state before the click wherever the real pointer
    // happens to be.
    QEnterEvent enter(QPointF(5, 100), QPointF(5, 100), QPointF(5, 100));
    QApplication::sendEvent(home->toggleHandle(), &enter);
    QTest::mouseClick(home->toggleHandle(), Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_TRUE(home->isPanelExpanded());
    EXPECT_TRUE(home->leftPanel()->isExpanded());
    EXPECT_EQ(home->toggleHandle()->x(), 184);
}

TEST_F(HomePageTest, UnlockReconnectsBothFeedsASecondLater)
{
    makeHome();
    app::ScreenUnlockListener::instance().post(QStringLiteral("locked"));
    app::ScreenUnlockListener::instance().post(QStringLiteral("unlocked"));
    // Nothing may happen at once, as the reconnect waits for the delay to pass.
    EXPECT_EQ(news->reconnects, 0);
    PASS_TIMERS_OF(kUnlockDelayMs); // what the two events started has run
    EXPECT_EQ(news->reconnects, 1) << "only \"unlocked\" reconnects";
    EXPECT_EQ(market->reconnects, 1);
}

TEST_F(HomePageTest, CloseRequestAsksThroughTheHomePage)
{
    makeHome();
    EXPECT_FALSE(app::HomeExitConfirmDialog::isShowing());
    // An open profile card does not stay over or beside the question.
    app::ModalOverlay::showProfile(home, home->mapToGlobal(QPoint(20, 300)), QSize(28, 28));
    ASSERT_NE(app::ModalOverlay::profile(), nullptr);
    NotifyCenter::instance().postNotification(NotifyKey::strWindowDestroy);
    EXPECT_TRUE(app::HomeExitConfirmDialog::isShowing());
    // The question is raised at once, but its dialog may join the window a little later, hence the
    // retry.
    QTRY_VERIFY(window.findChild<app::OverlayDialog*>() != nullptr);
    EXPECT_EQ(app::ModalOverlay::profile(), nullptr);
    // The dialogs are removed by hand, since no answer is given that would close them.
    for (auto* d : window.findChildren<app::OverlayDialog*>())
        delete d;
}

TEST_F(HomePageTest, CalendarPageIsKeyedByTheBeijingDate)
{
    // Beijing midnight is late morning in New York: the page turns then, not at local midnight.
    testkit::ScopedTimeZone zone("America/New_York");
    // 23:59:58 in Beijing is 10:59:58 on the same day in New York. The zone has to be set before
    // this line, because toLocalTime() converts with it.
    corekit::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58), Qt::OffsetFromUTC, 8 * 3600).toLocalTime());
    makeHome();
    auto* first = home->page(app::HomeTab::calendar);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("2026-12-15"));
    switchTo(app::HomeTab::calendar);
    EXPECT_EQ(home->page(app::HomeTab::calendar), first);

    // Seven seconds later it is 11:00:05 in New York, still 15 December locally, while Beijing has
    // reached the 16th. A page keyed by the local date would not change here.
    corekit::Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 5), Qt::OffsetFromUTC, 8 * 3600).toLocalTime());
    switchTo(app::HomeTab::news);
    // The switch went to news, so the calendar page is renewed on any switch and not only when it
    // is opened. The old pointer must not be used from here on.
    auto* second = home->page(app::HomeTab::calendar);
    EXPECT_EQ(second->objectName(), QStringLiteral("2026-12-16"));
    switchTo(app::HomeTab::calendar);
    EXPECT_TRUE(second->isVisible());
    // Takes the fixed time away again, as the clock is shared by the whole process.
    corekit::Clock::setSource({});
}

// The update prompt only for a record newer than this build.
class UpdatePrompt : public HomePageTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(UpdatePrompt, ComparesWithTheBuildNumber)
{
    app::AppVersionModel record;
    record.version = GetParam().first;
    // Stored before the page is made, so that the start-up check finds it.
    app::UpdateChecker::instance().setCachedForTests(record);
    makeHome();
    PASS_TIMERS_OF(kChoreDelayMs); // the check set off as the home was made has run
    EXPECT_EQ(window.findChild<app::OverlayDialog*>(QStringLiteral("update_dialog")) != nullptr, GetParam().second);
    app::UpdateChecker::instance().setCachedForTests(std::nullopt);
}

// 27 stays silent and 28 prompts, which places the build number at 27: an equal version is not
// newer. A version of 0 is silent as well.
INSTANTIATE_TEST_SUITE_P(Versions, UpdatePrompt,
                         ::testing::Values(std::pair{27, false}, std::pair{28, true}, std::pair{0, false}),
                         [](const auto& info) {
                             // Gives names such as record28_prompts, built from letters, digits
                             // and underscores as GoogleTest requires.
                             return "record" + std::to_string(info.param.first) + (info.param.second ? "_prompts" : "_silent");
                         });

TEST_F(HomePageTest, FirstRunPromptsAreOfferedOncePerSettingsFile)
{
    // Undoes what SetUp stored. One key is set to false and the other is removed, and both count
    // as not yet offered.
    LocalStorageUtil::setData(QStringLiteral("strTipsAutoStart"), false);
    LocalStorageUtil::store().remove(QStringLiteral("strWallpaperTipsDialog"));
    makeHome(false);
    QTest::qWait(50);
    EXPECT_TRUE(window.findChildren<app::OverlayDialog*>().isEmpty()) << "nothing before the first frame";

    window.show();
    home->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChildren<app::OverlayDialog*>().isEmpty(); }, 5000));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("strTipsAutoStart")), true) << "stored before asking";
    EXPECT_TRUE(window.findChildren<app::CommonPopupPanel*>().isEmpty()) << "the tips wait for the answer";

    // Cancel: no auto-start, then the wallpaper tips.
    auto* dialog = window.findChildren<app::OverlayDialog*>().first();
    // Answers the dialog without a click. The wallpaper tips are waiting for this result.
    dialog->close(app::DialogResult::cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChildren<app::CommonPopupPanel*>().isEmpty(); }, 3000));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("strWallpaperTipsDialog")), true);
    // Either an absent key or a stored false will do, as both mean that auto-start was not
    // switched on.
    EXPECT_FALSE(LocalStorageUtil::getBool(QStringLiteral("strWinAutoStart")).value_or(false));
    auto* panel = window.findChildren<app::CommonPopupPanel*>().first();
    auto* tips = panel->findChild<app::PaperTipsView*>();
    ASSERT_TRUE(tips) << "the real tips, with their picture and buttons";
    EXPECT_TRUE(panel->options().title.isEmpty());
    // The panel cannot be dismissed from outside, so the button clicked below is the way out that
    // the test uses.
    EXPECT_FALSE(panel->options().isDimissible);
    EXPECT_TRUE(tips->findChild<app::HoverLightContainer*>(QStringLiteral("立即开启")));

    // "我知道了" closes it; the key stored before it opened keeps it from coming back.
    auto* know = tips->findChild<app::HoverLightContainer*>(QStringLiteral("我知道了"));
    QTest::mouseClick(know, Qt::LeftButton, {}, know->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<app::CommonPopupPanel*>().isEmpty(); }, 3000));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("strWallpaperTipsDialog")), true);
}

// Counts how often the restore asks about open windows. The counter is reached through a pointer,
// which lets the const method raise it. Answering true reports every kind as already open.
struct CountingWindows : app::SubWindowService {
    int* n;
    explicit CountingWindows(int* c) : n(c) {}
    bool hasWindowOfKind(const QString&) const override { ++*n; return true; }
};

TEST_F(HomePageTest, NoRestoreWhenTheSettingIsOff)
{
    int asked = 0;
    app::AloneBtn::resetForTests();
    app::Neighbours::setSubWindows(std::make_shared<CountingWindows>(&asked));
    makeHome();
    // Long enough for a restore to have asked, had it been started. The count can only stay at 0
    // because the setting is off.
    QTest::qWait(150);
    EXPECT_EQ(asked, 0);
}

TEST_F(HomePageTest, RestoreStartsAfterTheFirstFrameWhenTheSettingIsAbsent)
{
    int asked = 0;
    app::AloneBtn::resetForTests();
    // Removed instead of set to true, to show that a missing key means the restore is on.
    LocalStorageUtil::remove(QStringLiteral("enable_auto_restore_sub_window"));
    app::Neighbours::setSubWindows(std::make_shared<CountingWindows>(&asked));
    makeHome(false);
    QTest::qWait(100);
    EXPECT_EQ(asked, 0) << "not before the first frame";
    window.show();
    home->show();
    // Polls instead of waiting a fixed time, since the restore begins at some point after the
    // first frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 3000));
    app::AloneBtn::resetForTests();
}

} // namespace
