// The posts tab, the post detail and the comment composer, against quvio-sim's community
// service, with snapshots in both skins.
#include "waituntil.h"
#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/detail/listtab.h"
#include "app/detail/post/postcommentpopup.h"
#include "app/detail/post/postcontenttext.h"
#include "app/detail/post/postdetailview.h"
#include "app/detail/post/postitem.h"
#include "app/detail/post/postmag.h"
#include "app/detail/post/postview.h"
#include "app/chartdata/chartsession.h"
#include "app/market/domains.h"
#include "app/market/marketevents.h"
#include "corekit/clock.h"
#include "corekit/eventbus.h"
#include "corekit/lifetime.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/emojipicker.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/onelinetext.h"
#include "uikit/widgets/popuppanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace app;
using namespace app::detail;

namespace {

// Drives the posts tab, the detail and the composer against a simulated community service, after a
// first group that checks the display rules through static helpers and single widgets. The
// PostScreens fixture starts the simulator, points the app at it and builds a window with openTab.
// The posts live in the PostMag singleton, which the screens share, so tests act on a widget and
// then wait for that store or for a label to change. The behaviours map decides how the simulator
// answers an action and must be set before the request goes out.
const QString kScreenGold = QStringLiteral("XAUUSD.GOODS");

// Throws on malformed JSON or a bad field, which then fails the calling test.
PostModel postJson(const char* json)
{
    return PostModel::fromJson(ordered_json::parse(json));
}

// ---------------------------------------------------------------- pure rules

TEST(PostRules, RelativeTimes)
{
    // The current time is passed in, in milliseconds, so the results do not depend on the
    // machine's clock.
    const qint64 now = 1'700'000'000'000;
    struct Case {
        const char* name;
        std::optional<qint64> created;
        QString text;
    };
    const qint64 s = now / 1000;
    // Each limit is tried on both sides, and parts are cut off: 3599 s is 59 minutes, and 86399 s
    // is 23 hours. Zero counts as no time, and a time ahead of now reads as just now. The last
    // case is in milliseconds and must be recognised as such: 7,200,000 ms back gives two hours.
    const Case cases[] = {
        {"absent", std::nullopt, QString()},
        {"zero", 0, QString()},
        {"59s", s - 59, QStringLiteral("刚刚")},
        {"60s", s - 60, QStringLiteral("1分钟前")},
        {"3599s", s - 3599, QStringLiteral("59分钟前")},
        {"3600s", s - 3600, QStringLiteral("1小时前")},
        {"86399s", s - 86399, QStringLiteral("23小时前")},
        {"86400s", s - 86400, QStringLiteral("1天前")},
        {"future", s + 500, QStringLiteral("刚刚")},
        {"milliseconds", now - 7200 * 1000, QStringLiteral("2小时前")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostItem::_formatRelativeTime(c.created, now), c.text);
    }
}

TEST(PostRules, VoteShares)
{
    struct Case {
        const char* name;
        QList<qint64> counts;
        QStringList lines;
    };
    // Shares are rounded: 1 of 3 gives 33 and 2 of 3 gives 67. A total of zero gives 0 % instead
    // of a division by zero. A negative count is taken as 0 in the line and in the total, so 3 of
    // 3 is 100 %.
    const Case cases[] = {
        {"one_two", {1, 2}, {QStringLiteral("A  1票  33%"), QStringLiteral("B  2票  67%")}},
        {"zeros", {0, 0}, {QStringLiteral("A  0票  0%"), QStringLiteral("B  0票  0%")}},
        {"negative_stays_out", {-5, 3}, {QStringLiteral("A  0票  0%"), QStringLiteral("B  3票  100%")}},
        {"half_rounds_up", {1, 1}, {QStringLiteral("A  1票  50%"), QStringLiteral("B  1票  50%")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoteModel v;
        v.options = {VoteOptionModel{1, 1, QStringLiteral("A"), c.counts[0], {}, {}},
                     VoteOptionModel{2, 1, QStringLiteral("B"), c.counts[1], {}, {}}};
        const qint64 total = PostVoteCard::totalOf(v);
        EXPECT_EQ(PostVoteCard::optionLine(v.options[0], total), c.lines[0]);
        EXPECT_EQ(PostVoteCard::optionLine(v.options[1], total), c.lines[1]);
    }
    // A blank option name is replaced by a general word, and the share follows the total handed
    // in: 2 of 4 is 50 %.
    EXPECT_EQ(PostVoteCard::optionLine(VoteOptionModel{1, 1, QStringLiteral("  "), 2, {}, {}}, 4), QStringLiteral("选项  2票  50%"));
}

TEST(PostRules, VoteEndAndState)
{
    // The zone is changed for the length of the scope; the loop below nests a second one for each
    // zone it tries.
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    EXPECT_EQ(PostVoteCard::_formatEndTime(0), QString());
    EXPECT_EQ(PostVoteCard::_formatEndTime(std::nullopt), QString());
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        testkit::ScopedTimeZone other(zone);
        // On the Beijing clock wherever the machine is.
        EXPECT_EQ(PostVoteCard::_formatEndTime(1700000000), QStringLiteral("截止时间：2023-11-15 06:13"));
        // The same moment in milliseconds with 123 ms added; it must be told from seconds by its
        // size and fall in the same minute.
        EXPECT_EQ(PostVoteCard::_formatEndTime(1700000000123), QStringLiteral("截止时间：2023-11-15 06:13"));
    }
    // An end of 0 means that the vote has no end, so it is not over at any time. The two calls
    // below mix units on purpose: an end in seconds one second before now, then one in
    // milliseconds 123 ms after now.
    EXPECT_FALSE(PostVoteCard::_isEnded(0, 1));
    EXPECT_TRUE(PostVoteCard::_isEnded(1700000000, 1700000001000));
    EXPECT_FALSE(PostVoteCard::_isEnded(1700000000123, 1700000000000));

    const PostVoteCard running(postJson(R"({"votes":{"endTime":0,"options":[{"name":"涨","num":1}]}})"));
    EXPECT_EQ(running.endLabel()->text(), QString());
    EXPECT_EQ(running.chip()->text(), QStringLiteral("进行中"));
    // An end of 1000 seconds lies in January 1970, so the card is over by any real clock.
    const PostVoteCard ended(postJson(R"({"votes":{"endTime":1000,"options":[{"name":"涨","num":1}]}})"));
    EXPECT_EQ(ended.chip()->text(), QStringLiteral("已结束"));
    EXPECT_TRUE(PostVoteCard(postJson(R"({"votes":{"options":[]}})")).isEmptyCard());
}

TEST(PostRules, BadgesAndFrames)
{
    struct Case {
        const char* name;
        const char* comment;
        QString frame;
    };
    // A comment's frame needs is_vip as well as a known tag. "super" wins although "vip" stands
    // before it, so the rank decides and not the order in the list. Tags are case sensitive: "VIP"
    // is unknown.
    const Case cases[] = {
        {"not_vip_no_frame", R"({"is_vip":0,"vip_types":["super"]})", QString()},
        {"super", R"({"is_vip":1,"vip_types":["vip","super"]})", QStringLiteral("assets/image/super_vip.png")},
        {"year_diamond", R"({"is_vip":1,"vip_types":["vip_年"]})", QStringLiteral("assets/image/diamond_vip.png")},
        {"vip_diamond", R"({"is_vip":1,"vip_types":["vip"]})", QStringLiteral("assets/image/diamond_vip.png")},
        {"plus", R"({"is_vip":1,"vip_types":["plus"]})", QStringLiteral("assets/svg/plus_vip.svg")},
        {"unknown_tag", R"({"is_vip":1,"vip_types":["VIP"]})", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PostCommentModel m = PostCommentModel::fromJson(ordered_json::parse(c.comment));
        EXPECT_EQ(PostItem::_vipHeadAssetForComment(m), c.frame);
        QWidget host;
        QWidget* avatar = PostItem::_buildCommentAvatar(m, &host);
        // With a frame the avatar widget grows from 24 to 28 px, so a change of frame rules also
        // moves the comment's layout.
        EXPECT_EQ(avatar->size(), c.frame.isEmpty() ? QSize(24, 24) : QSize(28, 28));
    }
    // The post's badge goes by the tags alone and shows with is_vip 0, whereas the comment tile
    // two lines below gives nothing for the same flag.
    EXPECT_EQ(PostVipBadge::_vipAssetForPost(postJson(R"({"is_vip":0,"vip_types":["plus"]})")), QStringLiteral("assets/svg/plus_vip.svg"));
    // Without tags the badge shrinks to zero size, so it takes no room in the row.
    EXPECT_EQ(PostVipBadge(postJson(R"({"vip_types":[]})"), 16).size(), QSize(0, 0));
    EXPECT_EQ(CommentTile::_vipAsset(PostCommentModel::fromJson(ordered_json::parse(R"({"is_vip":0,"vip_types":["super"]})"))), QString());
    EXPECT_EQ(CommentTile::_vipAsset(PostCommentModel::fromJson(ordered_json::parse(R"({"is_vip":1,"vip_types":["x"]})"))), QString());
}

TEST(PostRules, Pictures)
{
    struct Case {
        const char* name;
        const char* post;
        int limit;
        QSize single;
        int thumbs;
        QSize size;
    };
    // A single picture gets the large size passed in, and two or more get 96 px squares up to the
    // limit: 3 of 4 in the list, 9 of 10 in the detail. If data holds only blanks, images is used
    // in its place.
    const Case cases[] = {
        {"list_one", R"({"data":["a"]})", 3, {220, 160}, 1, {220, 160}},
        {"list_four", R"({"data":["a","b","c","d"]})", 3, {220, 160}, 3, {96, 96}},
        {"detail_ten", R"({"data":["1","2","3","4","5","6","7","8","9","10"]})", 9, {260, 180}, 9, {96, 96}},
        {"detail_one", R"({"data":["a"]})", 9, {260, 180}, 1, {260, 180}},
        {"blank_data_falls_back", R"({"data":[""," "],"images":["x","y"]})", 3, {220, 160}, 2, {96, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        QList<QWidget*> thumbs;
        const QStringList urls = PostItem::_extractImageUrls(postJson(c.post));
        (void)PostItem::_buildImageSection(urls, c.limit, c.single, &host, &thumbs);
        // This has to stop the test on a wrong count, because first() on an empty list below would
        // be undefined.
        ASSERT_EQ(thumbs.size(), c.thumbs);
        EXPECT_EQ(thumbs.first()->size(), c.size);
    }
    // Blankness is judged on the trimmed text, but the address itself is passed on with its
    // blanks.
    EXPECT_EQ(PostItem::_extractImageUrls(postJson(R"({"data":[" "],"images":[" x "]})")), QStringList{QStringLiteral(" x ")});
}

// The reply prefix needs a refer_uid other than 0 and a nick that is not blank; the nick is
// trimmed before use. If either is missing, the content stands alone.
TEST(PostRules, ReplyText)
{
    const auto c = [](const char* j) { return CommentTile::_contentText(PostCommentModel::fromJson(ordered_json::parse(j))); };
    EXPECT_EQ(c(R"({"content":"好","refer_uid":9,"refer_nick":" 张三 "})"), QStringLiteral("回复张三:  好"));
    EXPECT_EQ(c(R"({"content":"好","refer_uid":0,"refer_nick":"张三"})"), QStringLiteral("好"));
    EXPECT_EQ(c(R"({"content":"好","refer_uid":9,"refer_nick":" "})"), QStringLiteral("好"));
    // Markup in a comment stays text.
    CommentTile tile(PostCommentModel::fromJson(ordered_json::parse(R"({"content":"<img src=x><a href=y>z</a>"})")), {});
    EXPECT_TRUE(tile.contentLabel()->text().contains(QStringLiteral("&lt;img")));
    EXPECT_FALSE(tile.contentLabel()->text().contains(QStringLiteral("<img")));
}

// ---------------------------------------------------------------- screens

class PostScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests read the account as their session, as the app installs it.
        Session::install(&UserInfoMag::instance());
        // The simulator has to be running before its base address is read below. A failure here
        // ends the set-up, and the test body is then not run.
        ASSERT_TRUE(sim.start());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        // Set before Domains::refresh, so that the refreshed addresses already point at the
        // simulator.
        qputenv("QUVIO_COMMUNITY_URL", (sim.httpBase() + QStringLiteral("/community")).toUtf8());
        Domains::refresh();
        // Ties the token to account 10001, the same pair that signIn loads, so the simulator knows
        // whose posts and comments it is handling.
        sim.community().tokens.insert(QStringLiteral("tok-own"), QStringLiteral("10001"));
        // Login requests are only counted; no page opens, so a test can check that a signed-out
        // action stopped there.
        LoginPageRequest::setHandler([this](QWidget*) { ++logins; });
        PostMag::instance().resetForTests();
    }
    void TearDown() override
    {
        // The widgets go first, while the store and the session they use are still in place.
        root.reset();
        PostMag::instance().resetForTests();
        // The handler captured this fixture, so it must not stay installed after the fixture is
        // gone.
        LoginPageRequest::setHandler({});
        UserInfoMag::instance().clearnUserInfo();
        MyGlobal::setRootWindow(nullptr);
        SkinMgr::setSkinIndex(0);
        // The variable is removed before the refresh, or the next test would inherit the address
        // of a stopped simulator.
        qunsetenv("QUVIO_COMMUNITY_URL");
        Domains::refresh();
        Session::install(nullptr);
    }
    // Loads the account directly, without a login request. Tests call it before or after opening
    // the tab, depending on whether the signed-out state matters.
    static void signIn()
    {
        ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":10001,"token":"tok-own"})"), {}, false));
    }
    // A posts tab in a chart session on the symbol (none: outside any session).
    PostView* openTab(const QString& symbol, int width = 414, int height = 720, bool scoped = true)
    {
        // Assigning a new root destroys the earlier window with its tab, so pointers from a
        // previous call are dead afterwards.
        root = std::make_unique<QWidget>();
        if (scoped) {
            MarketCategoryMo m;
            // The symbol is split at the dot: XAUUSD.GOODS gives the code XAUUSD and the exchange
            // GOODS.
            m.code = symbol.section(QLatin1Char('.'), 0, 0);
            m.exchange = symbol.section(QLatin1Char('.'), 1);
            auto session = std::make_shared<ChartSession>(QStringLiteral("post-test"), symbol);
            // The scope is attached to root before the view is created inside it. Without a scope
            // the view has no symbol and sends no request.
            new ChartSessionScope(session, m, std::make_shared<ChartSessionHost>(), root.get());
        }
        root->resize(width, height);
        auto* box = new QVBoxLayout(root.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new PostView(root.get());
        box->addWidget(view);
        root->show();
        // Set after the window is shown, and cleared in TearDown because root does not outlive the
        // test.
        MyGlobal::setRootWindow(root.get());
        return view;
    }
    // Waits for the exact count and for loading to end, then gives the event loop 30 ms so that
    // the widgets can catch up with the store. The assertion leaves only this helper, so a caller
    // goes on after a failure.
    void waitForPosts(int n)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return PostMag::instance().posts().size() == n && !PostMag::instance().isLoading(); }, 5000));
        QTest::qWait(30);
    }
    // Collects the toasts that still exist under root. Each one is a widget with a limited life,
    // so tests look soon after the action or poll.
    QStringList toasts() const
    {
        QStringList out;
        if (root)
            for (Toast* t : root->findChildren<Toast*>())
                out << t->text();
        return out;
    }
    // Gives the first panel found, which is certain to be the wanted one only while a single panel
    // is open; tests with two search by content.
    CommonPopupPanel* panel() const { return root ? root->findChild<CommonPopupPanel*>() : nullptr; }
    int callCount(const char* action) { return int(sim::CommunityService::callsOf(sim.routes(), QString::fromLatin1(action)).size()); }
    // Keeps the queued records of one page that also have an "opo" entry; others of the same page
    // are left out.
    QList<ordered_json> usage(const QString& pn) const
    {
        QList<ordered_json> out;
        for (const auto& r : CollectDataMag::instance().queue())
            if (r.value("pn", std::string()) == pn.toStdString() && r.contains("opo"))
                out << r;
        return out;
    }

    // Members are built in this order before SetUp runs, so the storage directory exists when
    // LocalStorageUtil is initialised, and they are destroyed in reverse.
    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline;
    sim::SimServer sim;
    std::unique_ptr<QWidget> root;
    int logins = 0;
};

TEST_F(PostScreens, OutsideAChartSessionTheTabSpinsAndSendsNothing)
{
    PostView* view = openTab(kScreenGold, 414, 720, false);
    // There is nothing to wait for, so a fixed pause gives a wrongly sent request time to reach
    // the simulator.
    QTest::qWait(100);
    EXPECT_TRUE(view->symbol().isEmpty());
    EXPECT_EQ(callCount("getBySymbol"), 0);
    EXPECT_TRUE(view->frame()->list()->isHidden() || !view->frame()->list()->isVisible());
}

// The simulator holds 45 posts for this symbol. The pages bring 20, 20 and then 5, and after the
// short last one the list must stop asking and say so in its footer.
TEST_F(PostScreens, TheTabListsThePagesAndEndsWithNoMore)
{
    PostView* view = openTab(kScreenGold);
    waitForPosts(20);
    InfiniteListView* list = view->frame()->list();
    EXPECT_EQ(view->symbol(), kScreenGold);
    EXPECT_EQ(list->itemCount(), 20);
    PostMag::instance().loadMore();
    waitForPosts(40);
    PostMag::instance().loadMore();
    waitForPosts(45);
    EXPECT_EQ(list->itemCount(), 45);
    EXPECT_FALSE(list->hasMore());
    EXPECT_EQ(list->footerState(), QStringLiteral("noMore"));
}

TEST_F(PostScreens, RefreshShowsOverTenPostsUntilScrolledPast300)
{
    struct Case {
        const char* name;
        int posts;
        bool refresh;
    };
    for (const Case c : {Case{"eleven", 11, true}, Case{"ten", 10, false}}) {
        SCOPED_TRACE(c.name);
        // A reference into the simulator's own data, so the posts put in here are what the tab
        // receives from its request.
        QList<ordered_json>& list = sim.community().posts[QStringLiteral("R.GOODS")];
        list.clear();
        for (int i = 0; i < c.posts; ++i)
            list << ordered_json{{"id", std::to_string(800 - i)}, {"content", "刷新测试"}};
        PostView* view = openTab(QStringLiteral("R.GOODS"), 414, 500);
        waitForPosts(c.posts);
        // The limit is strict, as in the scaffold's own test: eleven posts show the button and ten
        // do not.
        EXPECT_EQ(view->frame()->refreshButton()->isVisible(), c.refresh);
        EXPECT_FALSE(view->frame()->topButton()->isVisible());
        if (c.refresh) {
            // One past 300 is the first position where the top button takes the place of the
            // refresh button.
            view->frame()->list()->verticalScrollBar()->setValue(301);
            QTest::qWait(20);
            EXPECT_TRUE(view->frame()->topButton()->isVisible());
            EXPECT_FALSE(view->frame()->refreshButton()->isVisible());
        }
        // Both cases use the same symbol, so the store is emptied to make the second one load its
        // ten posts afresh.
        PostMag::instance().resetForTests();
    }
}

TEST_F(PostScreens, AFailedRefreshKeepsThePostsAndShowsNoMore)
{
    PostView* view = openTab(kScreenGold);
    waitForPosts(20);
    // Set only after the first page has arrived, so that the refresh is the request that fails.
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("status500"), {}, 0});
    view->frame()->refreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PostMag::instance().errorText().has_value(); }, 5000));
    QTest::qWait(20);
    // An error over existing rows must not swap the list for the error pane, and the footer stops
    // offering further pages.
    EXPECT_EQ(view->frame()->list()->itemCount(), 20);
    EXPECT_TRUE(view->frame()->list()->isVisible());
    EXPECT_EQ(view->frame()->list()->footerState(), QStringLiteral("noMore"));
}

TEST_F(PostScreens, ErrorAndEmptyStates)
{
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("http500"), {}, 0});
    PostView* view = openTab(kScreenGold);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame()->retryButton()->isVisible(); }, 5000));
    EXPECT_EQ(view->frame()->retryButton()->text(), QStringLiteral("重试"));
    // Replaces the earlier entry for the same action, so the retry below gets an empty page
    // instead of the failure.
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("empty"), {}, 0});
    view->frame()->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame()->emptyLabel()->isVisible(); }, 5000));
    EXPECT_EQ(view->frame()->emptyLabel()->text(), QStringLiteral("暂无相关帖子"));
}

TEST_F(PostScreens, DeleteShowsOnOwnPostsAndAsksFirst)
{
    signIn();
    // The tall window brings many rows into view at once; card gives null for a row that has no
    // widget.
    PostView* view = openTab(kScreenGold, 414, 4000);
    waitForPosts(20);
    // The seeded posts 1 and 9 belong to the signed-in account.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(view->card(i), nullptr);
        EXPECT_EQ(view->card(i)->deleteIcon() != nullptr, i == 1) << i;
    }
    // Declared before the lifetime object, so the counter outlives the subscription that writes to
    // it.
    int deleted = 0;
    corekit::Lifetime life;
    corekit::EventBusManager::on<PostDeletedEvent>(life, [&](const PostDeletedEvent&) { ++deleted; });
    const QString id = view->card(1)->post().idText();
    view->card(1)->askDelete();
    auto* dialog = root->findChild<OverlayDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Closing with cancel must send nothing; the short wait gives a wrong request time to show.
    dialog->close(DialogResult::cancel);
    QTest::qWait(50);
    EXPECT_EQ(callCount("removeFeed"), 0);
    view->card(1)->askDelete();
    const auto dialogs = root->findChildren<OverlayDialog*>();
    ASSERT_FALSE(dialogs.isEmpty());
    // The cancelled dialog may still be among the children, so the last one is taken as the
    // newest.
    dialogs.last()->close(DialogResult::confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted == 1; }, 5000));
    EXPECT_EQ(PostMag::instance().posts().size(), 19);
    // The list closes up after the deletion, so index 1 now holds the next post.
    EXPECT_NE(PostMag::instance().posts()[1].idText(), id);
    EXPECT_TRUE(toasts().contains(QStringLiteral("删除成功")));
    // The service refuses someone else's post: its message shows and the list stays.
    view->deletePost(PostMag::instance().posts()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts().contains(QStringLiteral("只能删除自己的帖子")); }, 5000));
    EXPECT_EQ(PostMag::instance().posts().size(), 19);
    EXPECT_EQ(deleted, 1);
}

TEST_F(PostScreens, LikesNeedASignInAndOneRequestAtATime)
{
    PostView* view = openTab(kScreenGold, 414, 2000);
    waitForPosts(20);
    // Signed out: the tap leads to the login request and must not reach the service.
    view->card(2)->likeAction()->tap();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(callCount("like"), 0);

    signIn();
    // The 200 holds the reply back, so that the second tap falls while the first request is still
    // open.
    sim.community().behaviours.insert(QStringLiteral("like"), {QString(), QString(), 200});
    const qint64 before = PostMag::instance().posts()[2].likeCount();
    view->card(2)->likeAction()->tap();
    view->card(2)->likeAction()->tap();
    // The count is not raised in advance; it still shows the old number until the service has
    // answered.
    EXPECT_EQ(view->card(2)->likeAction()->countLabel()->text(), QString::number(before));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PostMag::instance().posts()[2].isLiked(); }, 5000));
    QTest::qWait(30);
    // Two taps, one request: the second was dropped, not queued, or it would have taken the like
    // back.
    EXPECT_EQ(callCount("like"), 1);
    EXPECT_EQ(view->card(2)->likeAction()->countLabel()->text(), QString::number(before + 1));
    EXPECT_EQ(view->card(2)->likeAction()->icon()->path(), QStringLiteral("assets/svg/like02.svg"));
    const auto records = usage(QStringLiteral("行情帖子"));
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last()["opn"], "1");
    EXPECT_EQ(records.last()["opo"], "点赞");
    EXPECT_EQ(records.last()["opp"], PostMag::instance().posts()[2].idText().toStdString());
}

TEST_F(PostScreens, TheDetailLikesAfterTheReplyAndTellsTheListEvenWhenClosed)
{
    signIn();
    PostView* view = openTab(kScreenGold, 900, 900);
    waitForPosts(20);
    // A copy, so its like count stays the value from before the tap while the store's own entry
    // changes.
    const PostModel post = PostMag::instance().posts()[3];
    view->openDetail(post);
    CommonPopupPanel* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->options().title, QStringLiteral("详情"));
    EXPECT_EQ(p->options().fWidth, 414);
    auto* body = root->findChild<PostDetailBody*>();
    ASSERT_NE(body, nullptr);
    // The body and the title bar together must stay within 600 px although the window is 900 high.
    EXPECT_LE(body->height() + CommonPopupPanel::kTitleHeight, 600);
    sim.community().behaviours.insert(QStringLiteral("like"), {QString(), QString(), 250});
    body->_onLikeTap();
    EXPECT_FALSE(body->item().isLiked());
    body->_onLikeTap(); // while liking: nothing
    // The panel is closed while the like is still under way. From here on the test reads the store
    // and not the body, which may be gone.
    p->hidePanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PostMag::instance().posts()[3].isLiked(); }, 5000));
    EXPECT_EQ(callCount("like"), 1);
    EXPECT_EQ(PostMag::instance().posts()[3].likeCount(), post.likeCount() + 1);
    EXPECT_FALSE(usage(QStringLiteral("market_chart_post_detail")).isEmpty());
}

TEST_F(PostScreens, TheDetailShowsCommentsAndFallsBackToThePostsOwn)
{
    struct Case {
        const char* name;
        QString mode;
        int tiles;
        QString end;
    };
    // A failed request falls back to the one comment inside the post, but a successful empty reply
    // counts as the truth and shows none, even though the post carries one.
    const Case cases[] = {
        {"loaded", QString(), 10, QStringLiteral("没有更多了")},
        {"failed_uses_the_posts_own", QStringLiteral("http500"), 1, QStringLiteral("没有更多了")},
        {"none", QStringLiteral("empty"), 0, QStringLiteral("暂无评论")},
    };
    openTab(kScreenGold, 900, 900);
    waitForPosts(20);
    const PostModel post = PostMag::instance().posts()[0]; // it carries one comment
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the body is built, because the body starts loading its comments on
        // construction.
        sim.community().behaviours.insert(QStringLiteral("comments/v1"), {c.mode, {}, 0});
        PostDetailBody body(post);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !body.isLoadingComments(); }, 5000));
        EXPECT_EQ(body.tiles().size(), c.tiles);
        ASSERT_NE(body.endLabel(), nullptr);
        EXPECT_EQ(body.endLabel()->text(), c.end);
    }
    // Replies read "回复", the nick, ":  " and the content.
    sim.community().behaviours.clear();
    PostDetailBody body(post);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body.isLoadingComments(); }, 5000));
    EXPECT_EQ(CommentTile::_contentText(body.comments()[2]), QStringLiteral("回复评论者1:  第3条评论，观点不错。"));
}

TEST_F(PostScreens, ANewCommentGoesFirstAndCountsOneMore)
{
    struct Case {
        const char* name;
        const char* post;
        qint64 before;
        qint64 after;
    };
    // The heading takes the counter if there is one, even when it differs from the comments at
    // hand: 7 with one comment listed. Without a counter it counts the comments, here 2. One new
    // comment adds one in either case.
    const Case cases[] = {
        {"with_count", R"({"id":"","counter":{"comment_count":7},"comments":[{"id":"a","content":"x"}]})", 7, 8},
        {"without_count", R"({"id":"","comments":[{"id":"a","content":"x"},{"id":"b","content":"y"}]})", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostDetailBody body(postJson(c.post));
        ASSERT_FALSE(body.isLoadingComments()); // no id: the post's own comments at once
        EXPECT_EQ(body.headerCount(), c.before);
        EXPECT_EQ(body.headerBadge()->text(), QString::number(c.before));
        body.addComment(PostCommentModel::fromJson(ordered_json::parse(R"({"id":"n","content":"新评论"})")));
        EXPECT_EQ(body.headerCount(), c.after);
        EXPECT_EQ(body.headerBadge()->text(), QString::number(c.after));
        EXPECT_EQ(body.comments().first().content, QStringLiteral("新评论"));
    }
}

// Sent through the composer, then the detail closed and opened again from the list.
TEST_F(PostScreens, ACommentSentInTheDetailStillCountsWhenTheDetailIsOpenedAgain)
{
    signIn();
    PostView* view = openTab(kScreenGold, 900, 900);
    waitForPosts(20);
    const PostModel post = PostMag::instance().posts()[1];
    // Makes sure that the count is the service's own number and not a fallback, since the
    // comparison with before + 1 rests on it.
    ASSERT_TRUE(post.counter && post.counter->commentCount);
    const qint64 before = post.commentCount();
    view->openDetail(post);
    auto* body = root->findChild<PostDetailBody*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body->isLoadingComments(); }, 5000));
    body->_openCommentBox();
    auto* composer = root->findChild<PostCommentPopupBody*>();
    ASSERT_NE(composer, nullptr);
    composer->field()->setPlainText(QStringLiteral("再看一眼"));
    composer->_send();
    // The new comment is expected at the top of the open detail, without a reopening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->comments().first().content == QStringLiteral("再看一眼"); }, 5000));
    EXPECT_EQ(body->headerCount(), before + 1);
    // The composer closes by itself after a successful send. It must be gone first, because panel
    // takes the first panel it finds and should now find the detail's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<PostCommentPopupBody*>() == nullptr; }, 5000));
    panel()->hidePanel();
    // Waiting for the old body to go makes sure that the search after the reopening finds the new
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<PostDetailBody*>() == nullptr; }, 5000));

    EXPECT_EQ(PostMag::instance().posts()[1].commentCount(), before + 1) << "the list's copy";
    // Opened with the list's present copy, not the post saved earlier, as a tap on the card would
    // do.
    view->openDetail(PostMag::instance().posts()[1]);
    auto* again = root->findChild<PostDetailBody*>();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->isLoadingComments(); }, 5000));
    EXPECT_EQ(again->comments().first().content, QStringLiteral("再看一眼"));
    // The reply now contains the new comment and the list's count already includes it, so it must
    // not be added twice.
    EXPECT_EQ(again->headerCount(), before + 1);
    EXPECT_EQ(again->headerBadge()->text(), QString::number(before + 1));
}

TEST_F(PostScreens, SignedOutTheCommentEntryOpensTheLoginPage)
{
    openTab(kScreenGold, 900, 900);
    waitForPosts(20);
    // Opening screens may leave records of their own, so only the increase is checked.
    const auto detailRecords = usage(QStringLiteral("行情帖子详情")).size();
    auto* body = new PostDetailBody(PostMag::instance().posts()[0]);
    CommonPopupPanel::push(root.get(), body, {});
    body->_openCommentBox();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(usage(QStringLiteral("行情帖子详情")).size(), detailRecords + 1); // recorded before the login
    // The like button of the detail takes the same way out when signed out: a second login
    // request.
    body->_onLikeTap();
    EXPECT_EQ(logins, 2);
}

TEST_F(PostScreens, TheComposerSendsTrimmedTextAndShowsItFirst)
{
    signIn();
    openTab(kScreenGold, 900, 900);
    waitForPosts(20);
    const PostModel post = PostMag::instance().posts()[0];
    auto* body = new PostDetailBody(post);
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("详情");
    o.fWidth = 414;
    CommonPopupPanel::push(root.get(), body, o);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body->isLoadingComments(); }, 5000));
    const CommentTile* firstTile = body->tiles().first();
    // The reply target is real but its nick is blank. The composer must then look like a plain
    // comment, yet still send the target's id.
    body->_openCommentBox(firstTile->comment().id, QStringLiteral("  "));
    auto* composer = root->findChild<PostCommentPopupBody*>();
    ASSERT_NE(composer, nullptr);
    CommonPopupPanel* composerPanel = nullptr;
    // Two panels are open, the detail and the composer, so the right one is found by what it
    // contains.
    for (auto* p : root->findChildren<CommonPopupPanel*>())
        if (p->isAncestorOf(composer))
            composerPanel = p;
    ASSERT_NE(composerPanel, nullptr);
    EXPECT_EQ(composerPanel->options().title, QStringLiteral("评论")); // a blank nick
    EXPECT_EQ(composerPanel->options().fWidth, 420);
    EXPECT_EQ(composer->field()->placeholderText(), QStringLiteral("参与讨论，说说你的看法"));

    // Blanks: a toast and nothing sent.
    composer->field()->setPlainText(QStringLiteral("  \n  "));
    // Text that trims to nothing is stopped before the request, with only a toast as the answer.
    composer->_send();
    EXPECT_TRUE(toasts().contains(QStringLiteral("请输入评论内容")));
    EXPECT_EQ(callCount("postComment"), 0);

    // A failure keeps the popup and its text.
    composer->field()->setPlainText(QStringLiteral("  看涨 \n"));
    sim.community().behaviours.insert(QStringLiteral("postComment"), {QStringLiteral("http500"), {}, 0});
    composer->_send();
    // The button changes within the send call itself, before any reply can arrive.
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("发送中"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !composer->isSending(); }, 5000));
    // The field keeps the text as typed, blanks included; trimming applies only to what is sent.
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("  看涨 \n"));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("发送"));

    sim.community().behaviours.clear();
    // The composer is deleted some time after success, so a guarded pointer is needed to look at
    // it safely.
    QPointer<PostCommentPopupBody> alive(composer);
    composer->_send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->comments().first().content == QStringLiteral("看涨"); }, 5000));
    // The failed attempt was recorded too, so the last call is the one that went through.
    const ordered_json sent = corekit::parseJson(sim::CommunityService::callsOf(sim.routes(), QStringLiteral("postComment")).last().body);
    EXPECT_EQ(sent["content"], "看涨");
    EXPECT_EQ(sent["refer_id"], firstTile->comment().id->toStdString()); // the reply id still goes
    // Either state will do: the popup already deleted, or still there but hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 3000));
    const auto records = usage(QStringLiteral("行情帖子详情"));
    ASSERT_GE(records.size(), 2);
    // The record says reply and not comment, following the target id, although the blank nick gave
    // the popup the plain title.
    EXPECT_EQ(records.last()["opo"], "回复");
    EXPECT_EQ(records.last()["opp"], post.idText().toStdString());
}

TEST_F(PostScreens, TheComposerFieldGrowsToSixLinesAndTheEmojiPanelTakesTheFocus)
{
    signIn();
    root = std::make_unique<QWidget>();
    root->resize(900, 900);
    root->show();
    MyGlobal::setRootWindow(root.get());
    PostCommentPopup::open(root.get(), QStringLiteral("500045"), {}, QStringLiteral("c1"), QStringLiteral(" 老王 "));
    auto* composer = root->findChild<PostCommentPopupBody*>();
    ASSERT_NE(composer, nullptr);
    // A nick with content turns the popup into a reply, and the blanks around it are trimmed in
    // the placeholder.
    EXPECT_EQ(panel()->options().title, QStringLiteral("回复"));
    EXPECT_EQ(composer->field()->placeholderText(), QStringLiteral("回复：老王"));
    QTRY_VERIFY_WITH_TIMEOUT(composer->field()->hasFocus(), 2000);
    // The field opens at the height of three lines and grows from there.
    const int three = composer->field()->height();
    EXPECT_EQ(three, composer->fieldHeightFor(3));
    // Eight rounds of one character and Enter leave nine lines, the last one empty. That is more
    // than six, so the height stops at six lines and the rest scrolls.
    for (int i = 0; i < 8; ++i) {
        composer->field()->insertPlainText(QStringLiteral("行"));
        QTest::keyClick(composer->field(), Qt::Key_Return);
    }
    EXPECT_EQ(composer->field()->toPlainText().count(QLatin1Char('\n')), 8); // Enter adds lines, never sends
    EXPECT_EQ(callCount("postComment"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(composer->field()->height(), composer->fieldHeightFor(6), 1000);
    EXPECT_GT(composer->field()->verticalScrollBar()->maximum(), 0);

    composer->_toggleEmojiPanel();
    EXPECT_TRUE(composer->isEmojiShown());
    // Opening the emoji panel takes the focus off the text field, and closing it at the end gives
    // the focus back.
    QTRY_VERIFY_WITH_TIMEOUT(!composer->field()->hasFocus(), 2000);
    // The family sign is one visible character made of three people and two joiners, eight UTF-16
    // units in all. One backspace must remove all of it, not just the last unit.
    composer->field()->setPlainText(QStringLiteral("家人👨‍👩‍👧"));
    // setPlainText leaves the cursor at the start, and textCursor returns a copy, so the moved
    // cursor has to be set back into the field.
    QTextCursor end = composer->field()->textCursor();
    end.movePosition(QTextCursor::End);
    composer->field()->setTextCursor(end);
    composer->emojiPanel()->backspace();
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("家人"));
    QTextCursor sel = composer->field()->textCursor();
    sel.setPosition(0);
    // Keeping the anchor at 0 selects both characters, and a backspace then deletes the selection
    // rather than one character.
    sel.setPosition(2, QTextCursor::KeepAnchor);
    composer->field()->setTextCursor(sel);
    composer->emojiPanel()->backspace();
    EXPECT_EQ(composer->field()->toPlainText(), QString());
    composer->_toggleEmojiPanel();
    QTRY_VERIFY_WITH_TIMEOUT(composer->field()->hasFocus(), 2000);
}

// The sign-in check comes before the popup is built: one login request, and no panel under root.
TEST_F(PostScreens, SignedOutTheComposerIsTheLoginPage)
{
    root = std::make_unique<QWidget>();
    root->show();
    PostCommentPopup::open(root.get(), QStringLiteral("500045"), {});
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(panel(), nullptr);
}

// ---------------------------------------------------------------- snapshots

struct SkinCase {
    // Part of the snapshot file names and the test names, so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    int skin;
    // The window width for the list and the states; the detail test uses a fixed width of 1280.
    int width;
};

// PostScreens already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PostSnapshots : public PostScreens, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(PostSnapshots, TheList)
{
    signIn();
    SkinMgr::setSkinIndex(GetParam().skin);
    PostView* view = openTab(kScreenGold, GetParam().width, 4000);
    waitForPosts(20);
    // A collapsed and an expanded text side by side.
    ASSERT_NE(view->card(2), nullptr);
    PostItem* expanded = view->card(8);
    ASSERT_NE(expanded, nullptr);
    // The comparison below needs a text long enough to collapse, so the seeded post at index 8 has
    // to stay a long one.
    ASSERT_EQ(expanded->contentText()->shape(), PostContentLayout::Shape::Collapsed);
    const int before = expanded->height();
    expanded->contentText()->toggle();
    // The row takes its new height in a later event loop turn, after the text has changed shape.
    QTest::qWait(50);
    EXPECT_EQ(expanded->contentText()->shape(), PostContentLayout::Shape::Expanded);
    EXPECT_GT(expanded->height(), before);
    // Every card has the height its text needs at the width it shows in.
    for (int i = 0; i < 20; ++i) {
        if (PostItem* c = view->card(i)) {
            // A card shorter than its layout asks for would clip its text; this catches rows that
            // kept an old height after the text was expanded.
            EXPECT_EQ(c->height(), c->layout()->totalHeightForWidth(c->width())) << i;
        }
    }
    const QImage img = testkit::grabSnapshot(root.get(), QStringLiteral("post_list_%1_%2").arg(QLatin1String(GetParam().name)).arg(GetParam().width));
    EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
    // The card's position is relative to the list's viewport and the picture's to root, so the
    // rectangle is moved over before it is used on the picture.
    const QRect first = view->card(0)->geometry().translated(view->frame()->list()->viewport()->mapTo(root.get(), QPoint(0, 0)));
    EXPECT_TRUE(testkit::readsOn(img, QRect(first.topLeft() + QPoint(60, 12), QSize(120, 20))));
    EXPECT_NE(view->card(1)->deleteIcon(), nullptr);
    EXPECT_NE(view->card(0)->preview(), nullptr);
    EXPECT_EQ(view->card(2)->contentText()->shape(), PostContentLayout::Shape::Collapsed);
}

// Takes the three states without rows in one window, each reached by changing the simulator's
// answer and then asking again.
TEST_P(PostSnapshots, TheStates)
{
    SkinMgr::setSkinIndex(GetParam().skin);
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("http500"), {}, 0});
    PostView* view = openTab(kScreenGold, GetParam().width, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame()->retryButton()->isVisible(); }, 5000));
    const QImage error = testkit::grabSnapshot(root.get(), QStringLiteral("post_error_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(testkit::hasGround(error, SkinMgr::surface()));
    EXPECT_TRUE(testkit::readsOn(error, view->frame()->errorLabel()->geometry()));
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("empty"), {}, 0});
    view->frame()->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame()->emptyLabel()->isVisible(); }, 5000));
    const QImage empty = testkit::grabSnapshot(root.get(), QStringLiteral("post_empty_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(testkit::readsOn(empty, view->frame()->emptyLabel()->geometry()));
    // The 2000 keeps the request open long enough for the picture to be taken while the spinner
    // still shows.
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QString(), {}, 2000});
    PostMag::instance().initialize(kScreenGold);
    QTest::qWait(50);
    const QImage spin = testkit::grabSnapshot(root.get(), QStringLiteral("post_spinner_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(testkit::hasGround(spin, SkinMgr::surface()));
    KitSpinner* ring = nullptr;
    // The view may hold several spinners, such as one outside the shown pane, so the visible one
    // is picked.
    for (KitSpinner* s : view->findChildren<KitSpinner*>())
        if (s->isVisible())
            ring = s;
    ASSERT_NE(ring, nullptr);
    const QPoint centre = ring->mapTo(view, ring->rect().center());
    // A few pixels are allowed for rounding the two centres.
    EXPECT_LE((centre - view->rect().center()).manhattanLength(), 4) << "the spinner is centred";
}

TEST_P(PostSnapshots, TheDetailAndTheComposer)
{
    signIn();
    SkinMgr::setSkinIndex(GetParam().skin);
    openTab(kScreenGold, 1280, 900);
    waitForPosts(20);
    struct Shot {
        const char* name;
        int index;
    };
    // One picture with comments, a grid of pictures, and a post without comments.
    for (const Shot s : {Shot{"one_picture", 1}, Shot{"grid", 3}}) {
        auto* body = new PostDetailBody(PostMag::instance().posts()[s.index]);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("详情");
        o.fWidth = 414;
        CommonPopupPanel* p = CommonPopupPanel::push(root.get(), body, o);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !body->isLoadingComments(); }, 5000));
        QTest::qWait(50);
        const QImage img = testkit::grabSnapshot(root.get(), QStringLiteral("post_detail_%1_%2").arg(QLatin1String(s.name), QLatin1String(GetParam().name)));
        // The body's place in the window, so that the background is checked inside the panel and
        // not in the page around it.
        const QRect box(body->mapTo(root.get(), QPoint(0, 0)), body->size());
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface(), box));
        EXPECT_TRUE(body->likeButton()->isVisible());
        EXPECT_TRUE(body->commentField()->isVisible());
        // Post 1 has a single picture, and post 3 fills the detail's grid up to its limit of nine.
        EXPECT_EQ(body->thumbnails().size(), s.index == 1 ? 1 : 9);
        p->hidePanel();
        // The closing animation has to end first, or the outgoing panel would appear in the next
        // picture.
        QTRY_VERIFY(testkit::animationsSettled(root.get()));
    }
    // With an empty reply and a post that carries no comments, there is nothing to fall back on,
    // so the end label must say so.
    sim.community().behaviours.insert(QStringLiteral("comments/v1"), {QStringLiteral("empty"), {}, 0});
    auto* none = new PostDetailBody(postJson(R"({"id":"500040","nick":"无评论","content":"没有评论的帖子"})"));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("详情");
    o.fWidth = 414;
    CommonPopupPanel* p = CommonPopupPanel::push(root.get(), none, o);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !none->isLoadingComments(); }, 5000));
    const QImage empty = testkit::grabSnapshot(root.get(), QStringLiteral("post_detail_no_comments_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_EQ(none->endLabel()->text(), QStringLiteral("暂无评论"));
    // Secondary text: it stands out from the ground, less than the body text does.
    EXPECT_TRUE(testkit::readsOn(empty, QRect(none->endLabel()->mapTo(root.get(), QPoint(0, 0)), none->endLabel()->size()), 2.0));
    EXPECT_TRUE(none->likeButton()->isVisible());
    p->hidePanel();
    QTRY_VERIFY(testkit::animationsSettled(root.get()));

    PostCommentPopup::open(root.get(), QStringLiteral("500045"), {}, QStringLiteral("c1"), QStringLiteral("老王"));
    auto* composer = root->findChild<PostCommentPopupBody*>();
    ASSERT_NE(composer, nullptr);
    composer->field()->setPlainText(QStringLiteral("这条分析很到位 👍"));
    QTest::qWait(50);
    const QImage reply = testkit::grabSnapshot(root.get(), QStringLiteral("post_composer_reply_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(testkit::readsOn(reply, QRect(composer->field()->mapTo(root.get(), QPoint(0, 0)), composer->field()->size())));
    composer->_toggleEmojiPanel();
    // The panel must be both visible and at rest; a picture taken during the animation would
    // differ from run to run.
    QTRY_VERIFY(composer->emojiPanel()->isVisible() && testkit::animationsSettled(root.get()));
    const QImage emoji = testkit::grabSnapshot(root.get(), QStringLiteral("post_composer_emoji_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(composer->emojiPanel()->isVisible());
    EXPECT_EQ(composer->emojiPanel()->height(), 280);
    // The composer must have grown by enough to hold the emoji panel and still show the send
    // button.
    EXPECT_GE(composer->height(), 280 + composer->sendButton()->height());
    CommonPopupPanel* holder = nullptr;
    for (auto* p : root->findChildren<CommonPopupPanel*>())
        if (p->isAncestorOf(composer))
            holder = p;
    ASSERT_NE(holder, nullptr);
    EXPECT_LE(holder->panelRect().height(), 520);
    // Gives a widget's rectangle in the holder's coordinates, the same ones panelRect uses, so
    // that containment can be checked.
    const auto inPanel = [&](QWidget* w) { return QRect(w->mapTo(holder, QPoint(0, 0)), w->size()); };
    EXPECT_TRUE(holder->panelRect().contains(inPanel(composer->emojiPanel())));
    EXPECT_TRUE(holder->panelRect().contains(inPanel(composer->sendButton())));
    // The delay of 1500 keeps the sending state on screen while it is checked and photographed.
    sim.community().behaviours.insert(QStringLiteral("postComment"), {QString(), {}, 1500});
    composer->_toggleEmojiPanel();
    composer->_send();
    QTRY_COMPARE(composer->sendButton()->text(), QStringLiteral("发送中"));
    const QImage sending = testkit::grabSnapshot(root.get(), QStringLiteral("post_composer_sending_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("发送中"));
    EXPECT_FALSE(sending.isNull());
    // The search for a composer comes first, so the old pointer is not followed once the widget
    // has been deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->findChild<PostCommentPopupBody*>() || !composer->isSending(); }, 5000));

    // Without a target id or nick this is the plain comment form, opened after the reply has been
    // sent.
    PostCommentPopup::open(root.get(), QStringLiteral("500045"), {});
    QTest::qWait(50);
    auto bodies = root->findChildren<PostCommentPopupBody*>();
    ASSERT_FALSE(bodies.isEmpty());
    const QImage comment = testkit::grabSnapshot(root.get(), QStringLiteral("post_composer_comment_%1").arg(QLatin1String(GetParam().name)));
    EXPECT_FALSE(comment.isNull());
}

// Both skins are tried at the narrow width and at one wide one each, which shows layouts that hold
// only in a phone-sized column.
INSTANTIATE_TEST_SUITE_P(Skins, PostSnapshots,
                         ::testing::Values(SkinCase{"light", 0, 414}, SkinCase{"dark", 1, 414}, SkinCase{"light_wide", 0, 1280},
                                           SkinCase{"dark_fullhd", 1, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
