/*
 * Drives a row's button bar against a local simulated server and checks when it asks for a comment
 * count, how the badge follows the answer and what bookmark and comment taps do. The fixture
 * starts the simulator, points the service URLs at it through environment variables and keeps one
 * bar at a time in a small host widget. Tests compare the bar's state with the running total of
 * calls on the count route. The cache singletons outlive a test, so they are reset before and
 * after it.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/account/loginpagerequest.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/newscommentmag.h"
#include "app/newsservices/newscommentpanel.h"
#include "app/newsview/newsitembottomrightbtn.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/controls/mybadgenumview.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

NewsModelPtr flashItem(const QString& id)
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->content = QStringLiteral("快讯 ") + id;
    return m;
}

class ItemButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        // A loopback address, so whatever reads this variable stays on this machine.
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        // The server must run before its base address goes into the variables below. A failed
        // start is fatal here, so googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_COMMENT_URL", (sim.httpBase() + sim::CommentService::kBase).toUtf8());
        NewsCommentMag::instance().resetForTests();
        qputenv("QUVIO_BOOKMARK_URL", sim.httpBase().toUtf8());
        // Tests that sign in use token "t", and the simulator then files their bookmarks under
        // user "u1".
        sim.bookmarks().addToken(QStringLiteral("t"), QStringLiteral("u1"));
        BookmarkCacheMag::instance().clearForTests();
        // The first number is the count, the second decides whether the comment button appears: id
        // 4 has 12 comments but a 0, and so gets neither button nor badge.
        sim.comments().counts.insert(QStringLiteral("1"), {0, 1});
        sim.comments().counts.insert(QStringLiteral("2"), {99, 1});
        sim.comments().counts.insert(QStringLiteral("3"), {150, 1});
        sim.comments().counts.insert(QStringLiteral("4"), {12, 0});
        host.resize(200, 60);
        host.show();
    }
    void TearDown() override
    {
        // The bar goes first, while the host, the simulator and the caches it works with are still
        // in place.
        delete bar;
        // The login test's handler captures a local by reference, so it must not stay installed
        // after that test.
        LoginPageRequest::setHandler({});
        NewsCommentMag::instance().resetForTests();
        BookmarkCacheMag::instance().clearForTests();
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_COMMENT_URL");
        qunsetenv("QUVIO_BOOKMARK_URL");
        qunsetenv("QUVIO_LOG_URL");
    }
    NewsItemBottomRightBtn* make(const QString& id, bool live)
    {
        // Pointers to the previous bar dangle after this call. The new bar is a child of the host
        // and is also deleted by TearDown.
        delete bar;
        bar = new NewsItemBottomRightBtn(flashItem(id), live, &host);
        bar->move(20, 16);
        bar->show();
        return bar;
    }
    [[nodiscard]] qsizetype requests() { return sim.routes().calls(sim::CommentService::kCountRoute).size(); }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QWidget host;
    NewsItemBottomRightBtn* bar = nullptr;
};

} // namespace

TEST(ItemButtonsBadge, TextByCount)
{
    struct Case { qint64 n; const char* text; };
    // The text is capped above 99: 99 is shown as it is, 100 becomes "99+", and zero or less gives
    // no text.
    for (const Case c : {Case{-1, ""}, Case{0, ""}, Case{1, "1"}, Case{99, "99"}, Case{100, "99+"}, Case{150, "99+"}})
        EXPECT_EQ(NewsItemBottomRightBtn::_commentBadgeText(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST_F(ItemButtonsTest, ARowThatStaysNotLiveNeverAsks)
{
    make(QStringLiteral("3"), false);
    EXPECT_FALSE(bar->isPrefetchPending());
    PASS_TIMERS_OF(NewsItemBottomRightBtn::kPrefetchMs);
    EXPECT_EQ(bar->commentButton(), nullptr);
    // Live for less than a second, then not: still nothing.
    bar->setLiveComments(true);
    EXPECT_TRUE(bar->isPrefetchPending());
    // Going not live halfway must cancel the wait, not postpone it: the full delay that follows
    // still leaves the bar unattached.
    ASSERT_TRUE(testkit::passTimersOf(NewsItemBottomRightBtn::kPrefetchMs / 2, [&] { bar->setLiveComments(false); }));
    EXPECT_FALSE(bar->isPrefetchPending());
    PASS_TIMERS_OF(NewsItemBottomRightBtn::kPrefetchMs);
    EXPECT_FALSE(bar->isAttached());
    // A row that does ask: had the first asked, its request would have come before this one.
    make(QStringLiteral("2"), true);
    QTRY_COMPARE(bar->commentCount(), 99);
    EXPECT_EQ(requests(), 1);
}

TEST_F(ItemButtonsTest, StayingASecondAsksOnceAndLaterHoversAskNothing)
{
    make(QStringLiteral("3"), true);
    // Starts at -1 so that a callback that never ran fails the comparison with 0.
    int early = -1;
    ASSERT_TRUE(testkit::passTimersOf(500, [&] { early = requests(); }));
    EXPECT_EQ(early, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->badge() != nullptr; }, 3000));
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(bar->badge()->text(), QStringLiteral("99+"));
    // 20.5 x 0.9 is 18.45 and 15.5 x 0.9 is 13.95, rounded up to 19 and 14.
    EXPECT_EQ(bar->badge()->size(), QSize(19, 14)) << "drawn at 0.9 of 20.5 x 15.5";
    for (int i = 0; i < 2; ++i) {
        bar->setLiveComments(false);
        bar->setLiveComments(true);
        PASS_TIMERS_OF(NewsItemBottomRightBtn::kPrefetchMs);
    }
    // A forced refresh is the barrier: a request of the hovers would have come before its answer.
    NewsCommentMag::instance().fetchCommentCountCached(QStringLiteral("1"), nullptr, {}, true);
    QTRY_COMPARE(requests(), 2);
    QTRY_VERIFY(NewsCommentMag::instance().cachedIds().contains(QStringLiteral("1")));
    // Checked again once the forced answer is cached: one request of the row plus one forced makes
    // 2, and a late hover request would make 3.
    EXPECT_EQ(requests(), 2);
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        QCoreApplication::processEvents();
        testkit::saveSnapshot(&host, QStringLiteral("itembuttons_badge_%1").arg(skin ? "dark" : "light"));
    }
    SkinMgr::setSkinIndex(0);
}

TEST_F(ItemButtonsTest, TheCommentButtonAndBadgeFollowTheCount)
{
    struct Case { const char* id; bool button; const char* badge; };
    for (const Case c : {Case{"1", true, ""}, Case{"2", true, "99"}, Case{"3", true, "99+"}, Case{"4", false, ""},
                         Case{"none", false, ""}}) {
        make(QString::fromLatin1(c.id), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !NewsCommentMag::instance().cachedIds().isEmpty()
                                                 && NewsCommentMag::instance().cachedIds().contains(QString::fromLatin1(c.id)); },
                                    3000)) << c.id;
        // Lets pending events reach the bar, since the wait above watches the cache and not the
        // bar.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->commentButton() != nullptr, c.button) << c.id;
        // A missing badge and an empty text compare equal here, so id 1, with a count of 0, passes
        // either way.
        EXPECT_EQ(bar->badge() ? bar->badge()->text() : QString(), QString::fromLatin1(c.badge)) << c.id;
    }
}

TEST_F(ItemButtonsTest, AReusedRowClearsAndAsksAgainASecondLater)
{
    make(QStringLiteral("3"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->commentCount() == 150; }, 3000));
    // The new model must wipe the old row's 150 at once, before its own answer arrives, or the
    // reused row would show another item's count.
    bar->setModel(flashItem(QStringLiteral("2")));
    EXPECT_EQ(bar->commentCount(), 0);
    EXPECT_FALSE(bar->commentAllowed());
    EXPECT_TRUE(bar->isPrefetchPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->commentCount() == 99; }, 3000));
    EXPECT_EQ(requests(), 2);
    // A forced refresh elsewhere moves the badge without a new request of this row.
    sim.comments().counts[QStringLiteral("2")] = {5, 1};
    NewsCommentMag::instance().fetchCommentCountCached(QStringLiteral("2"), nullptr, {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->badge() && bar->badge()->text() == QStringLiteral("5"); }, 3000));
    // One request for id 3, one for id 2 and the forced refresh; the bar added none when its badge
    // moved to 5.
    EXPECT_EQ(requests(), 3);
}

TEST_F(ItemButtonsTest, BlankIdsAskNothingAndFollowNothing)
{
    // Two spaces rather than an empty string, so the id has to be judged by its trimmed text.
    make(QStringLiteral("  "), true);
    EXPECT_FALSE(bar->isAttached());
    EXPECT_FALSE(bar->isPrefetchPending());
}

TEST_F(ItemButtonsTest, ASecondBookmarkTapWhileBusyIsIgnoredAndTheLookFollowsTheKeySet)
{
    session.setToken(QStringLiteral("t"));
    make(QStringLiteral("8"), false);
    // The 200 ms delay keeps the first request in flight, so the second tap really meets a busy
    // bar.
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 200);
    bar->_onBookmarkTap(false);
    EXPECT_TRUE(bar->isBookmarkBusy());
    bar->_onBookmarkTap(false);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isBookmarkBusy(), 5000);
    EXPECT_EQ(sim::BookmarkService::callPaths(sim.routes()), QStringList{QStringLiteral("/v1/bookmark/active")});
    EXPECT_TRUE(bar->isBookmarked());
    EXPECT_TRUE(sim.bookmarks().isBookmarked(QStringLiteral("u1"), QStringLiteral("flash"), QStringLiteral("8")));
    // The key is the kind and the id joined by a colon. Changing it directly in the cache shows
    // that the bar follows the shared set, not only its own taps.
    BookmarkCacheMag::instance().setBookmarkedKey(QStringLiteral("flash:8"), false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isBookmarked());
}

TEST_F(ItemButtonsTest, SignedOutTheCommentAsksForALogin)
{
    int logins = 0;
    LoginPageRequest::setHandler([&](QWidget*) { ++logins; });
    make(QStringLiteral("1"), false);
    bar->_onComment();
    EXPECT_EQ(logins, 1);
    // Signed out, the tap ends at the login request and no panel is built.
    EXPECT_TRUE(host.findChildren<NewsCommentPanelBody*>().isEmpty());
    session.setToken(QStringLiteral("t"));
    bar->_onComment();
    const auto panels = host.findChildren<NewsCommentPanelBody*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first()->_flashId(), QStringLiteral("1"));
    for (auto* p : host.findChildren<RightSlidePopupPanel*>())
        delete p;
}
