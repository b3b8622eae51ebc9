/*
 * Tests comments from the reading of single records up to the paged list, then posting, liking and
 * deleting. The record tests hand JSON text straight to the readers. The others start an
 * asynchronous call on the simulator, spin the event loop until the callback sets a flag, and
 * compare the list with the calls the simulator recorded, which also shows what was never sent. A
 * flag that is used twice has to be cleared before the second call, or the wait ends at once.
 */
#include "app/core/net/servicecall.h"
#include "commentfixture.h"

#include "app/newsservices/newscommentlistmag.h"
#include "corekit/clock.h"

#include <QRegularExpression>

using namespace app;
using commenttest::CommentSimTest;

namespace {

ordered_json parse(const char* text) { return corekit::parseJson(QByteArray(text)); }

// The count is taken from the replies after the move, so a comment built here starts with list and
// count in agreement.
NewsCommentModel comment(const QString& id, qint64 up = 0, QList<NewsCommentModel> replies = {})
{
    NewsCommentModel c;
    c.id = id;
    c.up = up;
    c.subItems = std::move(replies);
    c.subCount = c.subItems.size();
    return c;
}

} // namespace

TEST(CommentRecords, ReadLenientlyAndKeepDefaults)
{
    // Items: one without an id, one that is not an object, one with numbers for texts.
    const auto list = NewsCommentModel::listFromResponse(
        parse(R"({"status":200,"data":{"items":[{"id":""},5,{"id":3,"up":"7"}]}})"));
    // Of the three items the one with an empty id and the bare 5 are dropped. The numeric id 3
    // becomes the text "3" and the text "7" the number 7.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, QStringLiteral("3"));
    EXPECT_EQ(list[0].up, 7);
    EXPECT_EQ(list[0].type, QStringLiteral("flash")) << "no type is a flash comment";
    EXPECT_FALSE(list[0].avatar.has_value()) << "no avatar stays none, not empty";
    EXPECT_FALSE(list[0].region().has_value());

    struct Row {
        const char* name;
        const char* json;
        QStringList tags;
        // None means there is no location object. A location whose two names are null gives an
        // empty text instead, so callers can meet both.
        std::optional<QString> region;
    };
    // Within a tag list null is skipped and the number 1 becomes "1", but a lone text in place of
    // the list gives no tags. The region prefers the trimmed province and falls back to the
    // country when the province is blank.
    const Row rows[] = {
        {"mixed tags", R"({"vip_types":[1,null,"plus"]})", {QStringLiteral("1"), QStringLiteral("plus")}, std::nullopt},
        {"a single tag text", R"({"vip_types":"plus"})", {}, std::nullopt},
        {"blank province gives the country", R"({"ip_location":{"province":" ","country":"日本"}})", {}, QStringLiteral("日本")},
        {"both null", R"({"ip_location":{"province":null,"country":null}})", {}, QString()},
        {"province trimmed", R"({"ip_location":{"province":" 广东 ","country":"中国"}})", {}, QStringLiteral("广东")},
        {"location not an object", R"({"ip_location":"广东"})", {}, std::nullopt},
    };
    for (const Row& r : rows) {
        const NewsCommentModel c = NewsCommentModel::fromJson(parse(r.json));
        EXPECT_EQ(c.vipTypes, r.tags) << r.name;
        EXPECT_EQ(c.region(), r.region) << r.name;
    }
    const NewsCommentModel nested = NewsCommentModel::fromJson(
        parse(R"({"id":"1","sub_item":[{"id":"2","sub_item":[{"id":"3"}]},{"id":null},"x"],"is_vip":"1"})"));
    // Three entries go in; the one with a null id and the text "x" are dropped, by the same rule
    // as for a top-level list.
    ASSERT_EQ(nested.subItems.size(), 1);
    EXPECT_EQ(nested.subItems[0].subItems.size(), 1) << "a reply may carry replies";
    EXPECT_EQ(nested.isVip, 1);
}

TEST(CommentRecords, StatusOkIsTwoHundredInAnyNumericForm)
{
    struct Row {
        const char* reply;
        bool ok;
    };
    // A JSON number is cut to an integer, so 200.7 still passes. A text has to be an integer once
    // trimmed: " 200 " passes and "200.0" does not, although the number 200.0 does. An array has
    // no status and fails.
    const Row rows[] = {
        {R"({"status":200})", true}, {R"({"status":"200"})", true}, {R"({"status":" 200 "})", true},
        {R"({"status":200.0})", true}, {R"({"status":200.7})", true}, {R"({"status":201})", false},
        {R"({"status":"abc"})", false}, {R"({"message":"ok"})", false}, {R"([200])", false},
        {R"({"status":"200.0"})", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ServiceCall::accepts(ServiceFamily::Comment, parse(r.reply)), r.ok) << r.reply;
}

TEST(CommentRecords, LikesChangeTheFirstMatchOnlyAndNeverGoBelowZero)
{
    // Two replies share the id "r" and differ in their likes, 2 and 5, so the result tells which
    // of them was changed.
    const NewsCommentModel top = comment(QStringLiteral("1"), 0, {comment(QStringLiteral("r"), 2), comment(QStringLiteral("r"), 5)});
    // The last argument is the wanted state, 1 for liked and 0 for not. The result is a changed
    // copy, or nothing when no comment at any searched level has the id.
    const auto liked = NewsCommentListMag::_copyWithLike(top, QStringLiteral("r"), 1);
    ASSERT_TRUE(liked);
    EXPECT_EQ(liked->subItems[0].up, 3);
    EXPECT_EQ(liked->subItems[0].upped, 1);
    EXPECT_EQ(liked->subItems[1].up, 5) << "only the first reply with the id";
    EXPECT_EQ(liked->up, 0);

    // The comment starts at 0 likes, so taking one away would give -1 without the lower bound.
    const auto unliked = NewsCommentListMag::_copyWithLike(top, QStringLiteral("1"), 0);
    ASSERT_TRUE(unliked);
    EXPECT_EQ(unliked->up, 0);
    EXPECT_EQ(unliked->upped, 0);
    EXPECT_FALSE(NewsCommentListMag::_copyWithLike(top, QStringLiteral("x"), 1)) << "no match is no change";
}

TEST_F(CommentSimTest, ListPagesAskWithTheLastIdAndEndOnAnEmptyPage)
{
    // Exactly one page, as the limit sent is 10. A full page cannot tell whether it was the last,
    // so it takes a second, empty page to end the list.
    sim.comments().seedItem(QStringLiteral("501"), 10);
    NewsCommentListMag list(QStringLiteral(" 501 "));
    bool done = false;
    list.loadFirstPage([&] { done = true; });
    // Read before the event loop runs: the flag has to be set inside loadFirstPage(), not when the
    // answer comes.
    EXPECT_TRUE(list.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_FALSE(list.isLoading());
    ASSERT_EQ(list.items().size(), 10);
    EXPECT_TRUE(list.hasMore()) << "a full page may have more behind it";
    ASSERT_TRUE(list.nextLtId());
    // The cursor for the next page is the id of the last comment shown.
    EXPECT_EQ(*list.nextLtId(), list.items().last().id);

    // Still true from the first page; left so, the next wait would end before the second page
    // came.
    done = false;
    list.loadMore([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_FALSE(list.hasMore());
    EXPECT_EQ(list.items().size(), 10) << "an empty page keeps what is shown";
    EXPECT_FALSE(list.errorText());

    const auto calls = sim::CommentService::callsTo(sim.routes(), QStringLiteral("/list"));
    ASSERT_EQ(calls.size(), 2);
    // The first page is asked without a cursor. The second carries the last id, which can still be
    // read from the list because the empty page changed nothing.
    EXPECT_FALSE(calls[0].query.hasQueryItem(QStringLiteral("lt_id")));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("10"));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("item_id")), QStringLiteral("501"));
    EXPECT_EQ(calls[1].query.queryItemValue(QStringLiteral("lt_id")), list.items().last().id);

    // A blank lt_id goes out as none.
    bool got = false;
    // Asks the request layer directly, since the list takes its cursor from the last comment's id.
    NewsCommentRequestMag::fetchList(QStringLiteral("501"), QStringLiteral("  "), &list, [&](auto) { got = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got; }, 5000));
    EXPECT_FALSE(sim::CommentService::callsTo(sim.routes(), QStringLiteral("/list")).last().query.hasQueryItem(QStringLiteral("lt_id")));
}

TEST_F(CommentSimTest, AReloadDropsTheFurtherPageUnderWay)
{
    // 25 comments fill more than two pages, so a late second page would have ten entries to add
    // and the list would show 20 instead of 10.
    sim.comments().seedItem(QStringLiteral("503"), 25);
    NewsCommentListMag list(QStringLiteral("503"));
    bool done = false;
    list.loadFirstPage([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_EQ(list.items().size(), 10);

    // The further page is slow; the reload asked after it answers first.
    sim.routes().setDelay(sim::CommentService::servedRoutes(), 400);
    bool more = false;
    list.loadMore([&] { more = true; });
    // The delay may be lifted only once the service has the second request. Lifted earlier, that
    // request too could be answered at once and the reload would have nothing to overtake.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim::CommentService::callsTo(sim.routes(), QStringLiteral("/list")).size() == 2; }, 5000));
    sim.routes().setDelay(sim::CommentService::servedRoutes(), 0);
    bool reloaded = false;
    list.loadFirstPage([&] { reloaded = true; });
    // The reload ends the further page's loading state at once, without waiting for the late
    // answer.
    EXPECT_FALSE(list.isLoadingMore());
    // The dropped page still calls back. Waiting for both callbacks makes sure that the late
    // answer has arrived before the list is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded && more; }, 5000));
    EXPECT_EQ(list.items().size(), 10) << "the old list's next page is not put under the new first page";
    ASSERT_TRUE(list.nextLtId());
    EXPECT_EQ(*list.nextLtId(), list.items().last().id);
    EXPECT_TRUE(list.hasMore());
    EXPECT_FALSE(list.isLoadingMore());
}

TEST_F(CommentSimTest, ABlankItemAsksNothingAndAnAnswerAfterDisposeChangesNothing)
{
    NewsCommentListMag blank(QStringLiteral("  "));
    blank.loadFirstPage();
    // Checked without a wait: a blank id settles inside loadFirstPage() and leaves nothing more to
    // load.
    EXPECT_FALSE(blank.hasMore());
    EXPECT_TRUE(sim.routes().callsOf(sim::CommentService::otherRoutes()).isEmpty());

    sim.comments().seedItem(QStringLiteral("502"), 3);
    sim.routes().setDelay(sim::CommentService::servedRoutes(), 150);
    NewsCommentListMag list(QStringLiteral("502"));
    int changes = 0;
    QObject::connect(&list, &NewsCommentListMag::itemsChanged, [&] { ++changes; });
    bool done = false;
    list.loadFirstPage([&] { done = true; });
    // The answer is held back for 150 ms, so the list is disposed while its request is under way.
    // The callback still runs, but neither the items nor the signal follow.
    list.dispose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_EQ(changes, 0);
}

TEST_F(CommentSimTest, PostChecksInOrderAndRefusalsCarryTheServersMessage)
{
    struct Row {
        const char* name;
        QString item, text;
        bool signedIn;
        QString message;
    };
    // Each row breaks one rule less than the one before: the first has a blank item, a blank text
    // and no session, the second lacks the first fault, and the third is only signed out. The
    // message therefore shows which check comes first.
    const Row rows[] = {
        {"blank item first", QStringLiteral(" "), QStringLiteral(" "), false, QStringLiteral("快讯 id 为空")},
        {"blank text", QStringLiteral("7"), QStringLiteral("  \n"), false, QStringLiteral("评论内容不能为空")},
        {"signed out", QStringLiteral("7"), QStringLiteral("hi"), false, QStringLiteral("未登录")},
    };
    for (const Row& r : rows) {
        r.signedIn ? signIn() : signOut();
        std::optional<NewsCommentError> error;
        NewsCommentRequestMag::postComment(r.item, std::nullopt, r.text, nullptr,
                                           [&](auto, std::optional<NewsCommentError> e) { error = e; });
        // There is no wait before this line, so these refusals have to call back inside
        // postComment().
        ASSERT_TRUE(error) << r.name;
        EXPECT_EQ(error->message, r.message) << r.name;
    }
    EXPECT_TRUE(sim.routes().callsOf(sim::CommentService::otherRoutes()).isEmpty()) << "none of them reached the service";

    signIn();
    sim.comments().refuseNextPost = QStringLiteral("  内容违规  ");
    std::optional<NewsCommentError> error;
    bool done = false;
    NewsCommentRequestMag::postComment(QStringLiteral("7"), std::nullopt, QStringLiteral("hi"), nullptr,
                                       [&](auto, std::optional<NewsCommentError> e) { error = e; done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(error);
    // The service's message is trimmed, and description() puts "Exception: " in front of it; the
    // message field alone carries no prefix, as the next case shows.
    EXPECT_EQ(error->description(), QStringLiteral("Exception: 内容违规"));

    sim.routes().failNext(sim::CommentService::servedRoutes(), 1, sim::CommentService::serviceFailure());
    // The error variable still holds the refusal from above, so only this flag tells when the new
    // answer is in.
    done = false;
    NewsCommentRequestMag::postComment(QStringLiteral("7"), std::nullopt, QStringLiteral("hi"), nullptr,
                                       [&](auto, std::optional<NewsCommentError> e) { error = e; done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, QStringLiteral("发评论失败"));
}

TEST_F(CommentSimTest, APostWithoutDataBecomesAPendingCommentOfTheUser)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("7"), 2);
    // Turns the first seeded comment into the app's record by way of the service's own JSON. The
    // check for an empty thread keeps index 0 from being read out of range.
    const NewsCommentModel target = sim.comments().thread(QStringLiteral("7")).isEmpty()
                                        ? NewsCommentModel{}
                                        : NewsCommentModel::fromJson(sim::CommentService::toJson(
                                              sim.comments().thread(QStringLiteral("7"))[0], {}));
    // The next post succeeds but its reply has no data, so the app has to fall back on what it
    // sent: the text comes back trimmed and the id empty.
    sim.comments().nextPostWithoutData = true;
    std::optional<NewsCommentModel> sent;
    NewsCommentRequestMag::postComment(QStringLiteral(" 7 "), target.id, QStringLiteral("  看好  "), nullptr,
                                       [&](std::optional<NewsCommentModel> c, auto) { sent = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 5000));
    EXPECT_TRUE(sent->id.isEmpty());
    EXPECT_EQ(sent->text, QStringLiteral("看好"));
    const ordered_json body = sim::CommentService::callsTo(sim.routes(), QString()).last().json();
    EXPECT_EQ(body["reply_id"], target.id.toStdString());
    EXPECT_EQ(body["item_id"], "7");

    // Fills the gaps from the signed-in user: uid u1, nick 小明 and the location, trimmed to 杭州. The
    // nick of the comment answered comes from the target passed in.
    const NewsCommentModel pending = sent->forPendingAfterSend(&target);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^pending_\\d+$")).match(pending.id).hasMatch()) << pending.id.toStdString();
    EXPECT_TRUE(pending.isPending);
    EXPECT_EQ(pending.nick, QStringLiteral("小明"));
    EXPECT_EQ(pending.region(), QStringLiteral("杭州"));
    EXPECT_EQ(pending.uid, QStringLiteral("u1"));
    EXPECT_EQ(pending.parentNick, target.nick);
    // "pending_" has eight characters, so this compares the digits of the made-up id with the
    // creation time: both come from one reading of the clock.
    EXPECT_EQ(pending.createdAt, pending.id.mid(8));

    // A post that comes back whole keeps the server's id and nick.
    sent.reset();
    NewsCommentRequestMag::postComment(QStringLiteral("7"), std::nullopt, QStringLiteral("第二条"), nullptr,
                                       [&](std::optional<NewsCommentModel> c, auto) { sent = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 5000));
    EXPECT_FALSE(sent->id.isEmpty());
    // An id given by the service is kept, as later deletes and likes need it.
    EXPECT_EQ(sent->forPendingAfterSend().id, sent->id);
}

TEST_F(CommentSimTest, PendingRepliesJoinTheirParentOrStandAlone)
{
    // No page is loaded in this test; the list changes through local inserts alone.
    NewsCommentListMag list(QStringLiteral("9"));
    NewsCommentModel top = comment(QStringLiteral("1"));
    list.prependComment(top);
    list.prependComment(NewsCommentModel{}) /* no id, not pending: ignored */;
    ASSERT_EQ(list.items().size(), 1);

    NewsCommentModel reply = comment(QStringLiteral("pending_1"));
    reply.isPending = true;
    // The padded id still finds parent "1", and the parent's count rises from 0 to 1 together with
    // its replies.
    list.appendPendingReply(QStringLiteral(" 1 "), reply);
    ASSERT_EQ(list.items().size(), 1);
    EXPECT_EQ(list.items()[0].subCount, 1);
    EXPECT_EQ(list.items()[0].subItems[0].id, QStringLiteral("pending_1"));

    // No comment has this id. The reply is put on top instead of being lost.
    list.appendPendingReply(QStringLiteral("unknown"), reply);
    ASSERT_EQ(list.items().size(), 2);
    EXPECT_EQ(list.items()[0].id, QStringLiteral("pending_1")) << "shown on top, as a top-level comment";
}

TEST_F(CommentSimTest, DeletesAndLikesChangeTheListOnlyOnceTheServiceAgreed)
{
    signIn();
    // A reference into the simulator's own thread: what is appended here is what the service will
    // list.
    QList<sim::CommentService::Comment>& t = sim.comments().editThread(QStringLiteral("11"));
    sim::CommentService::Comment own;
    own.id = QStringLiteral("100");
    own.itemId = QStringLiteral("11");
    own.author = {QStringLiteral("u1"), QStringLiteral("小明")};
    own.createdAt = 1;
    // A copy of the first comment, so just the id and the author have to be changed.
    sim::CommentService::Comment theirs = own;
    theirs.id = QStringLiteral("101");
    theirs.author = {QStringLiteral("u2"), QStringLiteral("小红")};
    sim::CommentService::Comment ownReply = own;
    ownReply.id = QStringLiteral("102");
    // Has to come before the append to the thread below, which copies the comment with its replies
    // as they are then.
    theirs.replies << ownReply;
    theirs.subCount = 0; // the service's count lags
    t << own << theirs;

    NewsCommentListMag list(QStringLiteral("11"));
    bool done = false;
    list.loadFirstPage([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_EQ(list.items().size(), 2);

    // Takes a pointer to a member function so that deleting and liking share one wait. The outer
    // optional says whether an answer came, the inner one whether it was an error: holding an
    // empty inner value is success. A timeout is turned into an error, so it cannot pass for
    // success.
    auto run = [&](auto action, const NewsCommentModel& c) {
        std::optional<std::optional<NewsCommentError>> result;
        (list.*action)(c, [&](std::optional<NewsCommentError> e) { result = e; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(NewsCommentError{QStringLiteral("timeout")});
    };
    // Someone else's comment: refused, the list stays.
    auto refused = run(&NewsCommentListMag::deleteComment, list.items()[1]);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("删除失败"));
    EXPECT_EQ(list.items().size(), 2);

    // The own reply: gone, and the parent's count does not go below 0.
    EXPECT_FALSE(run(&NewsCommentListMag::deleteComment, list.items()[1].subItems[0]));
    EXPECT_TRUE(list.items()[1].subItems.isEmpty());
    EXPECT_EQ(list.items()[1].subCount, 0);

    // Two quick likes send one request.
    int answers = 0;
    // The second call comes before the first is answered. Both callbacks run, but one request goes
    // out, so the comment ends liked with one like. A second toggle carried out in full would have
    // taken the like away again.
    list.toggleLike(list.items()[0], [&](auto) { ++answers; });
    list.toggleLike(list.items()[0], [&](auto) { ++answers; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2 && list.likesInFlight().isEmpty(); }, 5000));
    EXPECT_EQ(sim::CommentService::callsTo(sim.routes(), QStringLiteral("/up")).size(), 1);
    EXPECT_EQ(list.items()[0].upped, 1);
    EXPECT_EQ(list.items()[0].up, 1);

    signOut();
    auto out = run(&NewsCommentListMag::toggleLike, list.items()[0]);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, QStringLiteral("未登录"));
    out = run(&NewsCommentListMag::deleteComment, list.items()[0]);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, QStringLiteral("未登录"));
    // Still the one call from before: the signed-out like was refused without asking the service.
    EXPECT_EQ(sim::CommentService::callsTo(sim.routes(), QStringLiteral("/up")).size(), 1);
}

TEST_F(CommentSimTest, APostedCommentIsListedAndCounted)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("12"), 2);
    std::optional<NewsCommentModel> sent;
    NewsCommentRequestMag::postComment(QStringLiteral("12"), std::nullopt, QStringLiteral("新评论"), nullptr,
                                       [&](std::optional<NewsCommentModel> c, auto) { sent = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 5000));
    EXPECT_EQ(sent->nick, QStringLiteral("小明"));
    EXPECT_EQ(sent->uid, QStringLiteral("u1"));
    std::optional<NewsCommentCountModel> count;
    // Forced, so that the total comes from the service after the post and not from a cached
    // record.
    NewsCommentMag::instance().fetchCommentCountCached(QStringLiteral("12"), nullptr, [&](auto c) { count = c; }, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.has_value(); }, 5000));
    EXPECT_EQ(count->total, 2 + 1 + 2) << "two seeded, their replies, and the new one";
}
