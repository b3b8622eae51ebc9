// The community client and the posts manager against quvio-sim's community service.
#include "app/account/userinfomag.h"
#include "app/detail/post/postmag.h"
#include "app/detail/post/postrepository.h"
#include "app/market/domains.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>

using namespace app;
using namespace app::detail;

namespace {

// The simulator holds 45 posts under this symbol without any seeding, with ids from 500045 down to
// 500001. Pages of 20 therefore come out as 20, 20 and 5, and several tests below depend on those
// numbers.
const QString kGold = QStringLiteral("XAUUSD.GOODS");
// Three built-in posts, the first being 400003. A count below one page makes it easy to tell this
// list from a gold page of 20.
const QString kSilver = QStringLiteral("XAGUSD.GOODS");

// Runs each test against its own simulator, with a signed-out account unless the test signs in. A
// request starts in PostMag or PostRepository, finds the simulator through an environment variable
// and is recorded there. Tests can then check both ends: what was sent, through calls(), and what
// the client made of the reply. Replies need the event loop, so tests wait with qWaitFor; state
// checked before such a wait is the state while the request is still running.
class PostService : public ::testing::Test {
protected:
    // The order matters. The server starts first because its address goes into the environment
    // variable, Domains::refresh() follows so that the new address is read, and the storage is
    // initialised before a value is written to it. A failed assertion here makes gtest skip the
    // test body but still run TearDown.
    void SetUp() override
    {
        // Requests read the account as their session, as the app installs it.
        Session::install(&UserInfoMag::instance());
        ASSERT_TRUE(sim.start());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        qputenv("QUVIO_COMMUNITY_URL", (sim.httpBase() + QStringLiteral("/community")).toUtf8());
        Domains::refresh();
        // The same value is expected later in the x-udid header, in a comment's device_token and
        // in the signature.
        corekit::LocalStorageUtil::setData(QStringLiteral("local_uuid"), "udid-1");
        // Maps the token to the account id that signIn() uses. A token not entered here is refused
        // by the service with 401.
        sim.community().tokens.insert(QStringLiteral("tok-own"), QStringLiteral("10001"));
    }
    // Undoes everything that outlives the fixture: the account singleton, the environment and the
    // domains derived from it. The variables are removed before Domains::refresh(), or the next
    // test would start with the address of a server that is gone. The shared text is cleared for
    // all tests although only one sets it, so that a failed assertion there can't leak it.
    void TearDown() override
    {
        signOut();
        qunsetenv("QUVIO_COMMUNITY_URL");
        qunsetenv("QUVIO_COMMUNITY_SHARED_TEXT");
        Domains::refresh();
        Session::install(nullptr);
    }
    // Uses the id and token registered in SetUp. A failed assertion leaves only this helper, not
    // the calling test, which then goes on signed out.
    static void signIn()
    {
        ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":10001,"token":"tok-own"})"), {}, false));
    }
    static void signOut() { UserInfoMag::instance().clearnUserInfo(); }
    // Builds a new list from the simulator's record at each call, so a count taken earlier does
    // not grow. Tests index it in the order of the requests, with [1] as the second.
    QList<sim::HttpCall> calls(const char* action) { return sim::CommunityService::callsOf(sim.routes(), QString::fromLatin1(action)); }
    // Decodes fully so that values compare as plain text. A missing key yields an empty string,
    // just like a key with no value.
    static QString query(const sim::HttpCall& c, const char* key)
    {
        return c.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    // Header names are case-insensitive in HTTP, hence the comparison. The marker for a missing
    // header keeps it distinct from one that was sent empty.
    static QByteArray header(const sim::HttpCall& c, const char* name)
    {
        for (const auto& [k, v] : c.headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return "<none>";
    }
    // Replaces the symbol's posts with ids counting down from firstId, newest first, as paging by
    // the last id expects. seed(symbol, 20) gives 900100 to 900081; a count of 0 leaves an empty
    // list.
    void seed(const QString& symbol, int count, qint64 firstId = 900100)
    {
        QList<ordered_json>& list = sim.community().posts[symbol];
        list.clear();
        for (int i = 0; i < count; ++i)
            list << ordered_json{{"id", std::to_string(firstId - i)}, {"content", "x"}, {"counter", {{"like_count", 0}}}};
    }
    // Waits for the callback, which runs after a failed request too, so the failure tests can
    // share this helper. Success has to be checked through errorText().
    void initialize(PostMag& mag, const QString& symbol)
    {
        bool done = false;
        mag.initialize(symbol, [&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Also returns when no request is sent, because loadMore runs its callback in that case as
    // well. Callers check calls() to see whether something went out.
    void loadMore(PostMag& mag)
    {
        bool done = false;
        mag.loadMore([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Collects the result of a repository call whose success and error callbacks are separate.
    // Both fields are empty while the call is running.
    template <typename T>
    struct Outcome {
        std::optional<T> value;
        std::optional<PostError> error;
        // Tests whether a result is present, not its content: an Outcome<bool> holding false is
        // finished too.
        bool finished() const { return value || error; }
    };

    // Declared before the simulator, so the directories exist first and are removed only after the
    // server has been destroyed.
    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
};

TEST_F(PostService, FirstPageSendsTheHeadersAndMaxIdZero)
{
    signIn();
    PostMag mag;
    initialize(mag, kGold);
    // Fatal on purpose, since first() on an empty list is not allowed.
    ASSERT_EQ(calls("getBySymbol").size(), 1);
    const auto c = calls("getBySymbol").first();
    EXPECT_EQ(query(c, "max_id"), QStringLiteral("0"));
    EXPECT_EQ(query(c, "limit"), QStringLiteral("20"));
    EXPECT_EQ(query(c, "symbol"), kGold);
    EXPECT_EQ(header(c, "x-version"), "1.0.0");
    EXPECT_EQ(header(c, "x-app-ver"), "1.0.0");
    // Compared with the live configuration instead of a literal, so the test follows a change of
    // the app id.
    EXPECT_EQ(header(c, "x-app-id"), Domains::marketMsg.appId.toUtf8());
    EXPECT_EQ(header(c, "User-Agent"), "quvio_desktop_1.0.0");
    EXPECT_EQ(header(c, "x-udid"), "udid-1");
    EXPECT_EQ(header(c, "x-token"), "tok-own");
    EXPECT_TRUE(mag.isInitialized());
    EXPECT_FALSE(mag.isLoading());
    ASSERT_EQ(mag.posts().size(), 20);
    EXPECT_TRUE(mag.hasMore());
    // The cursor for the next page is the id of the last post held, here index 19 of 20.
    EXPECT_EQ(mag.nextMaxId(), mag.posts()[19].idText());
}

// Walks through all 45 gold posts. The first page ends at 500026, which goes out as max_id; the
// second brings the list to 40, and the third has only 5 posts, fewer than the limit of 20, which
// ends paging at 500001.
TEST_F(PostService, PagesBackByTheLastIdUntilAShortPage)
{
    PostMag mag;
    initialize(mag, kGold);
    const QString twentieth = mag.posts()[19].idText();
    loadMore(mag);
    ASSERT_EQ(calls("getBySymbol").size(), 2);
    EXPECT_EQ(query(calls("getBySymbol")[1], "max_id"), twentieth);
    EXPECT_EQ(mag.posts().size(), 40);
    EXPECT_TRUE(mag.hasMore());
    loadMore(mag);
    EXPECT_EQ(mag.posts().size(), 45);
    EXPECT_FALSE(mag.hasMore());
    EXPECT_EQ(mag.nextMaxId(), QStringLiteral("500001"));
    loadMore(mag); // after the end: nothing goes out
    EXPECT_EQ(calls("getBySymbol").size(), 3);
}

// hasMore depends on whether the page is full. Nineteen posts from 900100 end at 900082 and stop
// paging, twenty end at 900081 and leave it open, and an empty page keeps the starting cursor "0".
TEST_F(PostService, PageSizesDecideHasMore)
{
    struct Case {
        const char* name;
        int first;
        bool hasMore;
        QString nextMaxId;
    };
    const Case cases[] = {
        {"nineteen", 19, false, QStringLiteral("900082")},
        {"twenty", 20, true, QStringLiteral("900081")},
        {"empty", 0, false, QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the posts of the case before, so the same symbol can be used in each round.
        seed(QStringLiteral("T.GOODS"), c.first);
        PostMag mag;
        initialize(mag, QStringLiteral("T.GOODS"));
        EXPECT_EQ(mag.posts().size(), c.first);
        EXPECT_EQ(mag.hasMore(), c.hasMore);
        EXPECT_EQ(mag.nextMaxId(), c.nextMaxId);
        // An empty symbol still counts as initialised; the flag says that a first page was
        // answered, not that it had posts.
        EXPECT_TRUE(mag.isInitialized());
    }
}

// A list of exactly 20 looks as if it had more, because its only page is full. It takes one
// further request, answered with nothing, to find the end.
TEST_F(PostService, AnEmptyLaterPageEndsPagingAndKeepsTheList)
{
    seed(QStringLiteral("T.GOODS"), 20);
    PostMag mag;
    initialize(mag, QStringLiteral("T.GOODS"));
    int listChanges = 0;
    // Connected after the first page, so only signals caused by the empty page are counted.
    QObject::connect(&mag, &PostMag::postsChanged, [&] { ++listChanges; });
    loadMore(mag);
    EXPECT_EQ(calls("getBySymbol").size(), 2);
    EXPECT_FALSE(mag.hasMore());
    EXPECT_EQ(mag.posts().size(), 20);
    EXPECT_EQ(mag.nextMaxId(), QStringLiteral("900081"));
    // An empty page adds nothing, so views must not be told to rebuild the list.
    EXPECT_EQ(listChanges, 0);
}

// Covers two guards: without a first page there is no cursor to page from, and a second call
// during a running one would ask for the same page twice.
TEST_F(PostService, LoadMoreSendsNothingBeforeAPageOrWhileLoading)
{
    PostMag fresh;
    loadMore(fresh);
    EXPECT_TRUE(calls("getBySymbol").isEmpty());

    PostMag mag;
    initialize(mag, kGold);
    // The last value holds the reply back, which keeps the first loadMore running while the second
    // is made.
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QString(), QString(), 300});
    bool first = false;
    mag.loadMore([&] { first = true; });
    EXPECT_TRUE(mag.isLoadingMore());
    bool second = false;
    mag.loadMore([&] { second = true; });
    EXPECT_TRUE(second); // returned at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return first; }, 5000));
    // One request from initialize and one from the first loadMore; the second loadMore added none.
    EXPECT_EQ(calls("getBySymbol").size(), 2);
    EXPECT_FALSE(mag.isLoadingMore());
}

// The running request count shows which calls went out: 1 after initialize, 2 and 3 for the
// further page and the refresh that overrides it, 4 for the second refresh, whose loadMore is
// refused, and 5 for the page after it.
TEST_F(PostService, ARefreshAndAFurtherPageGoOneAtATime)
{
    PostMag mag;
    initialize(mag, kGold);
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QString(), QString(), 300});

    // A refresh drops the further page under way, and its loading flag with it.
    bool more = false, refreshed = false;
    mag.loadMore([&] { more = true; });
    mag.loadFirstPage([&] { refreshed = true; });
    // Both callbacks are awaited: a dropped page still reports back to its caller, it only leaves
    // the list alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return more && refreshed; }, 5000));
    ASSERT_EQ(calls("getBySymbol").size(), 3);
    EXPECT_FALSE(mag.isLoadingMore());
    // Twenty, not 40: the posts of the dropped page were not appended to the refreshed list.
    EXPECT_EQ(mag.posts().size(), 20);

    // While a refresh is under way no further page goes out after the list it replaces.
    refreshed = false;
    mag.loadFirstPage([&] { refreshed = true; });
    bool refused = false;
    mag.loadMore([&] { refused = true; });
    // Checked without waiting, so a refusal has to run its callback before loadMore returns.
    EXPECT_TRUE(refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, 5000));
    EXPECT_EQ(calls("getBySymbol").size(), 4);
    EXPECT_EQ(mag.posts().size(), 20);

    sim.community().behaviours.clear();
    loadMore(mag);
    ASSERT_EQ(calls("getBySymbol").size(), 5) << "paging goes on after the refresh";
    // The cursor comes from the refreshed list, so the page that follows joins on without a gap.
    EXPECT_EQ(query(calls("getBySymbol")[4], "max_id"), mag.posts()[19].idText());
    EXPECT_EQ(mag.posts().size(), 40);
}

// The text depends on which check fails first. The shape of data is tested before the status, so a
// 500 reply with null data reports the missing array and no code. Only when data is a list do the
// code and the service's message come through, with a default text if there is no message. An HTTP
// failure is not a PostApiException at all.
TEST_F(PostService, FailuresBecomeTheErrorText)
{
    struct Case {
        const char* name;
        sim::CommunityService::Behaviour behaviour;
        QString error;
    };
    const Case cases[] = {
        {"status500_null_data", {QStringLiteral("status500"), {}, 0},
         QStringLiteral("PostApiException(code: null, message: 帖子接口 data 须为数组)")},
        {"status500_list_message", {QStringLiteral("status500List"), QStringLiteral("稍后再试"), 0},
         QStringLiteral("PostApiException(code: 500, message: 稍后再试)")},
        {"status500_list_default", {QStringLiteral("status500List"), {}, 0},
         QStringLiteral("PostApiException(code: 500, message: 帖子接口失败)")},
        {"non_object", {QStringLiteral("nonObject"), {}, 0},
         QStringLiteral("PostApiException(code: null, message: 接口返回非 JSON 对象：List<dynamic>)")},
        {"http500", {QStringLiteral("http500"), {}, 0}, QStringLiteral("HttpError: 网络请求失败")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.community().behaviours.insert(QStringLiteral("getBySymbol"), c.behaviour);
        PostMag mag;
        initialize(mag, kGold);
        EXPECT_EQ(mag.errorText(), c.error);
        // Without a first page there is nothing to page from, so a failure also switches paging
        // off. The manager still counts as initialised.
        EXPECT_FALSE(mag.hasMore());
        EXPECT_TRUE(mag.posts().isEmpty());
        EXPECT_TRUE(mag.isInitialized());
    }
}

TEST_F(PostService, TextStatusSucceeds)
{
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("textStatus"), {}, 0});
    PostMag mag;
    initialize(mag, kGold);
    EXPECT_EQ(mag.posts().size(), 20);
    // A success leaves the error unset, which is not the same as an empty text.
    EXPECT_FALSE(mag.errorText().has_value());
}

// A failed refresh must not blank a list the user is reading. The 20 posts stay next to the error,
// but hasMore goes from true to false.
TEST_F(PostService, AFailedRefreshKeepsThePosts)
{
    PostMag mag;
    initialize(mag, kGold);
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QStringLiteral("http500"), {}, 0});
    bool done = false;
    mag.loadFirstPage([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(mag.posts().size(), 20);
    EXPECT_TRUE(mag.errorText().has_value());
    EXPECT_FALSE(mag.hasMore());
}

TEST_F(PostService, RepliesThatAreNoLongerCurrentAreDropped)
{
    PostMag mag;
    // The gold page is slow; silver starts after it and answers first.
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QString(), QString(), 400});
    bool goldDone = false;
    mag.initialize(kGold, [&] { goldDone = true; });
    sim.community().behaviours.clear();
    initialize(mag, kSilver);
    EXPECT_EQ(mag.posts().size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return goldDone; }, 5000));
    // Checked again once the gold call has reported back: its reply must not replace the silver
    // list, although its callback still runs.
    EXPECT_EQ(mag.posts().size(), 3);
    EXPECT_EQ(mag.symbol(), kSilver);
    EXPECT_EQ(mag.posts().first().idText(), QStringLiteral("400003"));

    // An older refresh that ends after a newer one does not replace it.
    seed(kSilver, 2, 400100);
    sim.community().behaviours.insert(QStringLiteral("getBySymbol"), {QString(), QString(), 400});
    bool slow = false;
    mag.loadFirstPage([&] { slow = true; });
    sim.community().behaviours.clear();
    seed(kSilver, 1, 400200);
    bool fast = false;
    mag.loadFirstPage([&] { fast = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fast && slow; }, 5000));
    ASSERT_EQ(mag.posts().size(), 1);
    EXPECT_EQ(mag.posts().first().idText(), QStringLiteral("400200"));
    // The loading flag must be down once both refreshes have ended, whichever came last.
    EXPECT_FALSE(mag.isLoading());
}

TEST_F(PostService, ALikeChangesTheCountOnlyAfterTheReply)
{
    signIn();
    PostMag mag;
    initialize(mag, kGold);
    // A copy, so it keeps the state from before the like while the manager's own list changes.
    const PostModel post = mag.posts()[1];
    ASSERT_FALSE(post.isLiked());
    const qint64 before = post.likeCount();
    // Slows the reply so that the state between tap and answer can be checked below.
    sim.community().behaviours.insert(QStringLiteral("like"), {QString(), QString(), 200});
    bool done = false;
    mag.toggleLike(post, [&] { done = true; });
    // Posts with a like under way are tracked by id. The entry blocks the second tap, and it must
    // be gone after the reply or the post could not be toggled again.
    EXPECT_TRUE(mag.likeInFlight().contains(post.idText()));
    mag.toggleLike(post); // a second tap while the first runs
    EXPECT_EQ(mag.posts()[1].likeCount(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_EQ(calls("like").size(), 1);
    EXPECT_EQ(calls("like").first().method, "POST");
    EXPECT_EQ(query(calls("like").first(), "sid"), QStringLiteral("tok-own"));
    EXPECT_EQ(mag.posts()[1].likeCount(), before + 1);
    EXPECT_TRUE(mag.posts()[1].isLiked());
    EXPECT_TRUE(mag.likeInFlight().isEmpty());

    // The service kept it: the next page read shows it liked.
    initialize(mag, kGold);
    EXPECT_TRUE(mag.posts()[1].isLiked());
    bool undone = false;
    mag.toggleLike(mag.posts()[1], [&] { undone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return undone; }, 5000));
    EXPECT_EQ(calls("unlike").size(), 1);
    // The refreshed count already included the like, so taking it back leads to the starting
    // number.
    EXPECT_EQ(mag.posts()[1].likeCount(), before);
}

// A token is present, so the request goes out, but the service never issued it and answers 401.
// The post must stay as it was and the in-flight entry must be removed on failure too.
TEST_F(PostService, ARefusedLikeChangesNothingAndReachesTheCaller)
{
    PostMag mag;
    initialize(mag, kGold);
    UserInfoMag::instance().setToken(QStringLiteral("not-issued"));
    std::optional<PostError> error;
    mag.toggleLike(mag.posts()[0], {}, [&](const PostError& e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000));
    EXPECT_EQ(error->api->code, 401);
    EXPECT_FALSE(mag.posts()[0].isLiked());
    EXPECT_TRUE(mag.likeInFlight().isEmpty());
}

// Exercises the local updates without a like request. Id 7 is there twice and id 8 has no counter,
// which covers duplicate posts and missing data.
TEST_F(PostService, LikeUpdatesFloorAtZeroAndChangeTheFirstOfTwinPosts)
{
    QList<ordered_json>& list = sim.community().posts[QStringLiteral("DUP.GOODS")];
    list = {ordered_json{{"id", "7"}, {"counter", {{"like_count", 0}}}, {"liked", 1}},
            ordered_json{{"id", "7"}, {"counter", {{"like_count", 4}}}}, ordered_json{{"id", "8"}}};
    PostMag mag;
    initialize(mag, QStringLiteral("DUP.GOODS"));
    // Unliking a post whose count is 0 clears the flag but leaves the count at 0 instead of -1.
    mag._applyLikeUpdate(QStringLiteral("7"), 0);
    EXPECT_EQ(mag.posts()[0].likeCount(), 0);
    EXPECT_EQ(mag.posts()[0].liked, 0);
    mag.updateLikeStatusLocal(QStringLiteral("7"), 1);
    EXPECT_EQ(mag.posts()[0].likeCount(), 1);
    // Only the first post with the id is updated; its twin keeps its 4 likes.
    EXPECT_EQ(mag.posts()[1].likeCount(), 4);
    mag._applyLikeUpdate(QStringLiteral("8"), 1); // no counter: a new one
    EXPECT_EQ(mag.posts()[2].likeCount(), 1);
    int changes = 0;
    QObject::connect(&mag, &PostMag::postsChanged, [&] { ++changes; });
    mag._applyLikeUpdate(QStringLiteral("nope"), 1);
    mag.removePostById(QStringLiteral("nope"));
    // Unknown ids change nothing, so no signal may be sent for them.
    EXPECT_EQ(changes, 0);
    mag.removePostById(QStringLiteral("7"));
    // Removal, unlike a like update, takes out both posts with id 7. Of the three only id 8 is
    // left.
    EXPECT_EQ(mag.posts().size(), 1);
}

// These checks run in the client before anything is sent, which is why each error has a null code.
// The signed-out row has blank content as well yet reports the missing login, so the login is
// tested before the content.
TEST_F(PostService, PreconditionsFailWithoutARequest)
{
    struct Case {
        const char* name;
        bool signedIn;
        QString postId;
        QString content;
        QString message;
    };
    const Case cases[] = {
        {"signed_out", false, QStringLiteral("500045"), QString(), QStringLiteral("未登录")},
        {"blank_post_id", true, QStringLiteral("  "), QStringLiteral("好"), QStringLiteral("帖子 id 为空")},
        {"blank_content_last", true, QStringLiteral("500045"), QStringLiteral(" \n "), QStringLiteral("评论内容不能为空")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            signIn();
        else
            signOut();
        std::optional<PostError> error;
        QObject ctx;
        PostRepository::postComment(c.content, c.postId, std::nullopt, &ctx, {}, [&](const PostError& e) { error = e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 2000));
        EXPECT_EQ(error->toString(), QStringLiteral("PostApiException(code: null, message: %1)").arg(c.message));
    }
    signOut();
    std::optional<PostError> error;
    QObject ctx;
    PostRepository::deleteFeed(QStringLiteral("500045"), &ctx, {}, [&](const PostError& e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 2000));
    EXPECT_EQ(error->message(), QStringLiteral("未登录"));
    // Looks at the whole community route, so a request under any action would be noticed.
    EXPECT_TRUE(sim.routes().calls(QString::fromLatin1(sim::CommunityService::kRoute)).isEmpty());
}

// The content and the target id are trimmed before they are used. A target that is missing or
// blank leaves refer_id out of the body altogether instead of sending it empty.
TEST_F(PostService, ACommentIsSignedTrimmedAndNamesItsTargetOnlyWhenGiven)
{
    signIn();
    struct Case {
        const char* name;
        std::optional<QString> referId;
        bool sendsRefer;
    };
    const Case cases[] = {
        {"no_target", std::nullopt, false},
        {"blank_target", QStringLiteral("  "), false},
        {"target", QStringLiteral(" c500045-1 "), true},
    };
    // The first request answers the comments, so the target is known to the service.
    QObject ctx;
    bool listed = false;
    PostRepository::fetchPostComments(QStringLiteral("500045"), &ctx, [&](QList<PostCommentModel> list) {
        EXPECT_EQ(list.size(), 10);
        listed = true;
    }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed; }, 5000));
    EXPECT_EQ(query(calls("comments/v1").first(), "limit"), QStringLiteral("10"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome<PostCommentModel> out;
        PostRepository::postComment(QStringLiteral("  看多 \n"), QStringLiteral("500045"), c.referId, &ctx,
                                    [&](PostCommentModel m) { out.value = m; }, [&](const PostError& e) { out.error = e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.finished(); }, 5000));
        // When value is empty, finished() guarantees that error is set, so the message can read
        // it.
        ASSERT_TRUE(out.value.has_value()) << out.error->toString().toStdString();
        EXPECT_EQ(out.value->content, QStringLiteral("看多"));
        const auto call = calls("postComment").last();
        EXPECT_EQ(call.method, "POST");
        const ordered_json body = corekit::parseJson(call.body);
        EXPECT_EQ(body["content"], "看多");
        EXPECT_EQ(body["device_token"], "udid-1");
        // The signature is the MD5, in lower-case hex, of device id, trimmed content and shared
        // text joined in that order. Signing the text as typed, with its spaces and line break,
        // would give a different digest.
        EXPECT_EQ(body["access_token"].get<std::string>(),
                  QCryptographicHash::hash("udid-1看多QvPostSalt#13", QCryptographicHash::Md5).toHex().toStdString());
        EXPECT_EQ(body.contains("refer_id"), c.sendsRefer);
        if (c.sendsRefer) {
            EXPECT_EQ(body["refer_id"], "c500045-1");
            // The service finds the target by its trimmed id and returns the nickname of that
            // comment's author.
            EXPECT_EQ(out.value->referNick, QStringLiteral("评论者1"));
        }
    }
}

// First only the client uses the new text, so the service refuses the signature; then the
// simulator is given the same text and accepts it. The variable is set after SetUp and takes
// effect without another Domains::refresh().
TEST_F(PostService, TheSharedTextIsASettingAndNeverLogged)
{
    signIn();
    // Has to exist before the requests, or their log lines would be missed by the loop at the end.
    corekit::ConsoleRecorder console;
    qputenv("QUVIO_COMMUNITY_SHARED_TEXT", "Another-Text1");
    QObject ctx;
    Outcome<PostCommentModel> refused;
    PostRepository::postComment(QStringLiteral("好"), QStringLiteral("500045"), std::nullopt, &ctx,
                                [&](PostCommentModel m) { refused.value = m; }, [&](const PostError& e) { refused.error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.finished(); }, 5000));
    ASSERT_TRUE(refused.error.has_value());
    // The refusal carries no comment object, and the shape is tested before the status.
    EXPECT_EQ(refused.error->message(), QStringLiteral("发评论接口 data 须为对象"));
    // The refused comment was not stored either.
    EXPECT_TRUE(sim.community().comments.value(QStringLiteral("500045")).isEmpty());
    sim.community().sharedText = QStringLiteral("Another-Text1");
    Outcome<PostCommentModel> accepted;
    PostRepository::postComment(QStringLiteral("好"), QStringLiteral("500045"), std::nullopt, &ctx,
                                [&](PostCommentModel m) { accepted.value = m; }, [&](const PostError& e) { accepted.error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.finished(); }, 5000));
    EXPECT_TRUE(accepted.value.has_value());
    for (const QString& line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("Another-Text1"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("tok-own"))) << line.toStdString();
    }
}

// The service decides who may delete: another account's post is answered with 403, which reaches
// the error callback.
TEST_F(PostService, OnlyTheOwnerDeletesAPost)
{
    signIn();
    QObject ctx;
    struct Case {
        const char* name;
        QString id;
        std::optional<qint64> refusal;
    };
    const Case cases[] = {
        {"own", QStringLiteral("500044"), std::nullopt}, // the second seeded post is the VIP account's
        {"someone_elses", QStringLiteral("500045"), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome<bool> out;
        PostRepository::deleteFeed(c.id, &ctx, [&] { out.value = true; }, [&](const PostError& e) { out.error = e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.finished(); }, 5000));
        if (c.refusal)
            EXPECT_EQ(out.error->api->code, c.refusal);
        else
            EXPECT_TRUE(out.value.has_value());
    }
    // The first call belongs to the "own" row, so the order of the cases matters here.
    EXPECT_EQ(query(calls("removeFeed").first(), "sid"), QStringLiteral("tok-own"));
    // 45 gold posts less the one deleted; the refused call removed nothing.
    EXPECT_EQ(sim.community().posts[kGold].size(), 44);
}

} // namespace
