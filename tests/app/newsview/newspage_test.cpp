/*
 * Drives the news page and its category bar through their visible states. The page tests follow
 * the road from spinner to retry view to list, first with replies the test holds back, then
 * against a simulator whose list routes fail and recover. The bar tests pick a category by head,
 * drop-down, side panel or mini menu, and compare the history requests, socket subscriptions and
 * usage records that result. The tests share one news hub through mag(), so the fixtures reset or
 * redirect global state, and counters are compared with a baseline where earlier work may have
 * raised them.
 */
#include "waituntil.h"
#include "app/core/collectdatamag.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/windowutil.h"
#include "app/news/newsfixture.h"
#include "app/newsview/newspageview.h"
#include "app/newsview/newsview.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "sim/simserver.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/sidepanels.h"

#include <QFontMetrics>
#include <QTest>

using namespace app;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Holds the two list replies until the test lets them through.
struct HeldRest : NewsRestSource {
    // Each reply stays empty until its request is made. The classify request comes only after the
    // channel reply has been answered, so a test must answer channels first.
    Reply channels, classify;
    int channelCalls = 0;
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        ++channelCalls;
        channels = std::move(reply);
    }
    void requestNewsClassify(QObject*, Reply reply) override { classify = std::move(reply); }
};

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int occurrences(const QString& text, const QString& what)
{
    int n = 0;
    for (int at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + 1))
        ++n;
    return n;
}

// Points the static files and the listed services at a closed-off loopback port, so a page under
// test does not reach real servers.
class NewsPageTest : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        qputenv("ORVANTA_STATIC_BASE_URL", "http://127.0.0.1:9");
        for (ServiceHost h : {ServiceHost::FlashData, ServiceHost::FlashExtras, ServiceHost::Files, ServiceHost::Reference})
            corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(h), "http://127.0.0.1:9");
    }

    void TearDown() override
    {
        // The environment belongs to the whole process and would carry over into later tests.
        qunsetenv("ORVANTA_STATIC_BASE_URL");
        NewsHubFixture::TearDown();
    }
};

} // namespace

TEST_F(NewsPageTest, WaitsWithASpinnerThenOffersARetryLoggedOnceAndShowsTheListWhenCategoriesCome)
{
    // The reset also brings back the engine's own REST calls, which the simulator test relies on,
    // so the held source has to be set after it.
    mag().resetForTests();
    HeldRest held;
    mag().setRestSource(&held);
    // Lines that earlier tests left pending are not this page's.
    corekit::LogUtils::flush();
    const qsizetype logBefore = corekit::LogUtils::pendingText().size();

    NewsPageView page;
    page.resize(800, 600);
    page.show();
    EXPECT_EQ(page.key(), QStringLiteral("News_"));
    EXPECT_EQ(page.shown(), NewsPageView::Shown::spinner);
    EXPECT_EQ(page.retryTimer().interval(), 4000);
    EXPECT_EQ(held.channelCalls, 1) << "the page asks for its categories at start";

    // Each build without categories waits again; the retry view's line is written once.
    page.setRetryDelayForTests(20);
    // Two rounds give two retry views but must give one log line. No request is made in either
    // round: channelCalls is 1 before the loop and reaches 2 only with the click below.
    for (int round = 0; round < 2; ++round) {
        NotifyCenter::instance().postNotification(NotifyKey::strNewsNaBarKey, QVariant());
        EXPECT_EQ(page.shown(), NewsPageView::Shown::spinner);
        QTRY_COMPARE(page.shown(), NewsPageView::Shown::retry);
    }
    corekit::LogUtils::flush();
    const QString log = corekit::LogUtils::pendingText().mid(logBefore);
    EXPECT_EQ(occurrences(log, QStringLiteral("[NewsPage] 仍无分类数据，显示重试")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[NewsPage] init categories=0")));

    auto* retry = page.retryView()->findChild<QWidget*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    // The separator keeps a match from running across the end of one label and the start of the
    // next.
    const QString texts = [&] {
        QString all;
        for (auto* l : page.retryView()->findChildren<QLabel*>())
            all += l->text() + QLatin1Char('|');
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("网络不给力"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("刷新重试"))) << texts.toStdString();
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    EXPECT_EQ(held.channelCalls, 2) << "the retry asks again";
    EXPECT_EQ(page.shown(), NewsPageView::Shown::retry) << "until an answer comes";

    testkit::saveSnapshot(&page, QStringLiteral("newspage_retry"));

    held.channels(app::FlashReply::of(app::ServiceFamily::FlashData,
                                      ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})")));
    // Stops the test here if the channel answer did not lead to the classify request, since the
    // next line calls that reply.
    ASSERT_TRUE(held.classify);
    held.classify(app::FlashReply::of(app::ServiceFamily::FlashClassify, rest.classify));
    EXPECT_EQ(page.shown(), NewsPageView::Shown::list);
    ASSERT_NE(page.newsView(), nullptr);
    EXPECT_FALSE(page.retryTimer().isActive());
}

TEST_F(NewsPageTest, AgainstTheSimulatorAFailedListTurnsIntoTheRetryAndTheRetryIntoTheList)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    qputenv("QUVIO_FLASH_URL", server.httpBase().toUtf8());
    qputenv("QUVIO_FLASH_EXTRAS_URL", server.httpBase().toUtf8());
    mag().resetForTests(); // the engine's own REST calls
    // With the hub's own retry a minute away, a list that appears soon after the click can only
    // come from the button.
    mag().setNavRetryTiming(60000, 60000); // the button's road, not the hub's own retry
    // A start with nothing stored from an earlier good build (the fixture's own made one).
    for (const char* key : {NewsMag::kStoredChannelListKey, NewsMag::kStoredClassifyKey})
        corekit::LocalStorageUtil::remove(QString::fromLatin1(key));
    // Shows that the socket waits for categories: still 0 after the failed lists, then 1 once the
    // retry has brought them.
    int connects = 0;
    mag().connectFlashSocket = [&] { ++connects; };
    for (const QString& route : sim::FlashFeed::listRoutes())
        server.routes().setFailure(route, sim::FlashFeed::listRefusal(500));

    NewsPageView page;
    page.resize(800, 600);
    page.show();
    EXPECT_EQ(page.shown(), NewsPageView::Shown::spinner);
    QTRY_COMPARE_WITH_TIMEOUT(page.shown(), NewsPageView::Shown::retry, NewsPageView::kRetryDelayMs + 2000);
    EXPECT_EQ(connects, 0);

    // The routes must work again before the click, or the retry would run into the same refusal.
    for (const QString& route : sim::FlashFeed::listRoutes())
        server.routes().clearFaults(route);
    auto* retry = page.retryView()->findChild<QWidget*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    QTRY_COMPARE(page.shown(), NewsPageView::Shown::list);
    EXPECT_FALSE(mag().categoryList().isEmpty());
    EXPECT_EQ(connects, 1) << "the categories open the flash socket";
    qunsetenv("QUVIO_FLASH_URL");
    qunsetenv("QUVIO_FLASH_EXTRAS_URL");
}

TEST_F(NewsPageTest, CategoriesKnownAtStartShowTheListAtOnceAndOnlyReconnect)
{
    // The fixture has loaded its categories already, so both counters are compared with their
    // values before the page exists.
    const int classifyBefore = rest.classifyCalls;
    const int connectsBefore = socketConnects;
    NewsPageView page;
    EXPECT_EQ(page.shown(), NewsPageView::Shown::list);
    EXPECT_FALSE(page.retryTimer().isActive());
    EXPECT_EQ(rest.classifyCalls, classifyBefore);
    EXPECT_EQ(socketConnects, connectsBefore + 1);
}

// --- the category bar ---

namespace {

// One history request made by the bar; clean tells whether the list is to be emptied first.
struct HistoryCall {
    qint64 id;
    bool clean;
};

// Adds recorders for what a choice in the bar sets off: history requests, classify subscriptions
// and usage records.
class NavbarTest : public NewsPageTest {
protected:
    void SetUp() override
    {
        NewsPageTest::SetUp();
        mag().subscribeClassify = [this](qint64 id) { subscribed << id; };
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        // The first record of a fresh install carries the system information instead.
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        // The queue may hold older records, so events() reads from this index on.
        m_eventsBefore = CollectDataMag::instance().queue().size();
    }
    void TearDown() override
    {
        // The window mode sits in a singleton. Putting it back here also covers a test that stops
        // early at a failed ASSERT.
        WindowUtil::instance().setMiniWindows(false);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        NewsPageTest::TearDown();
    }
    // The caller owns the bar. A test that puts it into a window has to take it out again before
    // that window dies first.
    std::unique_ptr<NewNavbarView> makeBar(int w = 800)
    {
        auto bar = std::make_unique<NewNavbarView>();
        bar->requestHistory = [this](const QDateTime&, NewsCategoryPtr c, bool clean) { history.push_back({c->id, clean}); };
        bar->resize(w, 40);
        bar->show();
        return bar;
    }
    // Returns the records of this test whose "mn" equals the given name, oldest first, so back()
    // is the latest.
    std::vector<ordered_json> events(const char* mn)
    {
        std::vector<ordered_json> out;
        const ordered_json q = CollectDataMag::instance().queue();
        for (size_t i = m_eventsBefore; i < q.size(); ++i)
            if (q[i].value("mn", std::string()) == mn)
                out.push_back(q[i]);
        return out;
    }
    size_t m_eventsBefore = 0;
    std::vector<HistoryCall> history;
    QList<qint64> subscribed;
};

} // namespace

TEST(NavbarHeads, WhichHeadsFit)
{
    const QStringList names{QStringLiteral("Quvio快讯"), QStringLiteral("外汇"), QStringLiteral("黄金"),
                            QStringLiteral("原油"),      QStringLiteral("美股"), QStringLiteral("A股"),
                            QStringLiteral("债券")};
    const QFontMetrics fm(FontTable::uiFont(16, 400));
    // The smallest width that holds the first n heads: each text width plus 24, then 101 once.
    // With texts of 80 and 32 pixels, two heads need 104 + 56 + 101 = 261. The font must be the
    // one the bar measures with, or the exact cases are off.
    auto upTo = [&](int n) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += fm.horizontalAdvance(names.at(i)) + 24;
        return sum + 101;
    };
    // The wide case meets the cap of five although seven names are given, while the mini window
    // ignores both cap and width.
    struct Case {
        const char* what;
        int width;
        bool mini;
        int expected;
    } cases[] = {
        {"wide: at most five", 4000, false, 5},
        {"room for exactly two", upTo(2), false, 2},
        {"one pixel short of the third", upTo(3) - 1, false, 2},
        {"no room: the first alone", 0, false, 1},
        {"mini window: every name", 0, true, 7},
    };
    for (const Case& c : cases) {
        const QStringList got = NewNavbarView::_calculateVisibleItems(names, c.width, c.mini);
        EXPECT_EQ(got.size(), c.expected) << c.what;
        // The heads that fit are the leading ones in their given order; a later, shorter name does
        // not fill a gap.
        EXPECT_EQ(got, names.mid(0, c.expected)) << c.what;
    }
    EXPECT_TRUE(NewNavbarView::_calculateVisibleItems({}, 1000, false).isEmpty());
}

TEST_F(NavbarTest, TheMoreButtonNeedsOneHundredAndThirtyPixels)
{
    auto bar = makeBar(129);
    EXPECT_EQ(bar->moreButton(), nullptr);
    EXPECT_EQ(bar->visibleNames(), QStringList{NewsMag::kMainName});
    // The bar is visible, so Qt delivers the resize event within this call and the new layout can
    // be checked at once.
    bar->resize(130, 40);
    EXPECT_NE(bar->moreButton(), nullptr);
    bar->resize(800, 40);
    EXPECT_EQ(bar->visibleNames(), (QStringList{NewsMag::kMainName, QStringLiteral("外汇")}));
}

TEST_F(NavbarTest, NothingShowsBeforeTheCategories)
{
    // Empties the hub the fixture filled, so the bar is built with no category at all and has to
    // cope with a null current one.
    mag().resetForTests();
    auto bar = makeBar();
    EXPECT_EQ(bar->curCategory(), nullptr);
    EXPECT_TRUE(bar->visibleNames().isEmpty());
}

TEST_F(NavbarTest, TheMainHeadKeepsItsItemsAnyOtherChoiceClearsFirst)
{
    auto bar = makeBar();
    // The main category empty: cleared.
    bar->tapHead(0);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, mag().mainId());
    EXPECT_TRUE(history[0].clean);

    // Puts one item into the main category, the only thing that differs between the first tap and
    // the second.
    mag().receiveMsg(item("k1", 1), 1);
    ASSERT_FALSE(main()->newsList.isEmpty());
    bar->tapHead(0);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_FALSE(history[1].clean) << "the main category holds items: no clearing";
    EXPECT_TRUE(subscribed.isEmpty()) << "the main head leaves the classify socket alone";

    // A classify group's head opens its drop-down; the choice is made there.
    QWidget window;
    window.resize(900, 600);
    // setParent hides a widget, so the bar needs another show() below besides the window's.
    bar->setParent(&window);
    window.show();
    bar->show();
    QApplication::processEvents();
    bar->tapHead(1);
    ASSERT_NE(bar->dropDown(), nullptr);
    EXPECT_EQ(bar->dropDown()->names(), (QStringList{QStringLiteral("全部"), QStringLiteral("欧元")}));
    EXPECT_EQ(history.size(), 2u) << "opening the drop-down changes nothing";
    EXPECT_EQ(bar->highlightedGroup(), 0);
    // The panel may need a moment to reach its place. The head's left edge is mapped into the
    // window to compare both x values in the same coordinates.
    QTRY_COMPARE(bar->dropDown()->panel()->x(), bar->head(1)->mapTo(&window, QPoint()).x());
    EXPECT_EQ(bar->dropDown()->panel()->x(), bar->head(1)->mapTo(&window, QPoint()).x()) << "under its head";
    testkit::saveSnapshot(&window, QStringLiteral("navbar_dropdown_") + (SkinMgr::isDark() ? "dark" : "light"));

    // Index 1 is 欧元, whose category id is 12. Only this choice moves the highlight, asks for
    // history and subscribes; opening the drop-down did none of that.
    bar->dropDown()->choose(1);
    EXPECT_EQ(bar->dropDown(), nullptr);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2].id, 12);
    EXPECT_TRUE(history[2].clean);
    EXPECT_EQ(subscribed, QList<qint64>{12});
    EXPECT_EQ(bar->highlightedGroup(), 1);
    EXPECT_EQ(bar->_getSelectedSubItem(1), 1);
    EXPECT_EQ(mag().curCategory()->id, 12);

    const auto cat = events("快讯分类");
    ASSERT_EQ(cat.size(), 3u);
    EXPECT_EQ(cat.back().value("opt", std::string()), "分类");
    // "opp" holds JSON as text, so both sides are parsed and spacing does not matter. Key order
    // still does, because ordered_json compares members in sequence.
    EXPECT_EQ(ordered_json::parse(cat.back().value("opp", std::string())),
              ordered_json::parse(R"({"main":"外汇","sub":"欧元"})"));
    const auto heads = events("导航块");
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads.back().value("opp", std::string()), "外汇");
    // The window is destroyed before the bar here and would delete it as its child, after which
    // the unique_ptr would delete it again.
    bar->setParent(nullptr);
}

TEST_F(NavbarTest, AChoiceInTheMorePanelMarksItsGroupAndSubscribes)
{
    QWidget window;
    window.resize(900, 600);
    auto bar = makeBar();
    bar->setParent(&window);
    window.show();
    bar->show();
    bar->tapMore();
    ASSERT_TRUE(SidePanel::isShown());
    EXPECT_TRUE(bar->moreButton()->isExpanded());
    // The side panel opens inside the bar's window, which is why the bar was put into one.
    auto* more = window.findChild<MoreSectionView*>();
    ASSERT_NE(more, nullptr);
    QTest::qWait(150);
    testkit::saveSnapshot(&window, QStringLiteral("navbar_more_") + (SkinMgr::isDark() ? "dark" : "light"));

    // The panel leaves out the main group, so its group 0 is the bar's group 1; the second index
    // is the sub-item in both.
    more->choose(0, 1);
    EXPECT_EQ(bar->highlightedGroup(), 1);
    EXPECT_EQ(bar->selectedGroup(), 1);
    EXPECT_EQ(bar->selectedSub(), 1);
    EXPECT_EQ(bar->_getSelectedSubItem(1), 1);
    EXPECT_EQ(subscribed, QList<qint64>{12});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, 12);
    const auto cat = events("快讯分类");
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(ordered_json::parse(cat[0].value("opp", std::string())),
              ordered_json::parse(R"({"main":"外汇","sub":"欧元"})"));
    // The panel takes time to close, and the button must have folded back by the time it is gone.
    QTRY_VERIFY(!SidePanel::isShown());
    EXPECT_FALSE(bar->moreButton()->isExpanded());
    bar->setParent(nullptr);
}

TEST_F(NavbarTest, TheMiniWindowMenuListsEveryGroupAndSubscribesAClassifyGroup)
{
    // Set before the bar is built. At 300 pixels the bar is wide enough for the more button, so
    // its absence comes from the mini mode and not from the width.
    WindowUtil::instance().setMiniWindows(true);
    auto bar = makeBar(300);
    ASSERT_NE(bar->miniBar(), nullptr);
    EXPECT_EQ(bar->moreButton(), nullptr);
    // Choosing a group here takes its "全部" category, id 3, straight away, where a tap on a head
    // would open a drop-down first.
    bar->miniBar()->choose(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, 3) << "a classify group's \"全部\"";
    EXPECT_EQ(subscribed, QList<qint64>{3});
    bar->miniBar()->choose(0);
    EXPECT_EQ(history.back().id, mag().mainId());
    EXPECT_EQ(subscribed.size(), 1) << "the main group leaves the classify socket alone";
}

TEST_F(NavbarTest, Snapshots)
{
    for (int skin : {0, 1}) {
        // The skin is set before the widgets exist, so each pass builds them under the skin it
        // pictures.
        SkinMgr::setSkinIndex(skin);
        QWidget window;
        // The bar and the page are children on the stack. Being declared after the window, they
        // are destroyed first and leave it before it would delete them.
        window.resize(1000, 300);
        NewNavbarView bar(&window);
        bar.requestHistory = [](const QDateTime&, NewsCategoryPtr, bool) {};
        bar.setGeometry(0, 0, 600, 40);
        NewsPageView page(&window);
        page.setGeometry(0, 40, 1000, 260);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(bar.visibleNames().size(), 2);
        const QImage shot =
            testkit::grabSnapshot(&window, skin ? QStringLiteral("newspage_bar_dark") : QStringLiteral("newspage_bar_light"));
        // The bar is the skin's surface and its channel names (the chosen one in the primary
        // colour, the others in the secondary text colour) read on it.
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), testkit::areaOf(&window, &bar)));
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&window, &bar), 3.0));
    }
    // The skin is global, so the loop's last value, 1, would otherwise stay for later tests.
    SkinMgr::setSkinIndex(0);
}
