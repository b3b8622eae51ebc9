// The community records read by their conversion rules, and the reply envelopes.
#include "app/detail/post/postmodels.h"
#include "app/detail/post/postrepository.h"
#include "app/core/net/servicecall.h"

#include <gtest/gtest.h>

using namespace app::detail;

namespace {

// Checks how loosely or strictly each field of the community's JSON is read, and how a reply is
// accepted or turned into an error. The record tests parse a small literal with fromJson and
// compare the fields, so each literal holds little beyond the keys its rule concerns. The later
// tests hand whole reply bodies to the static readers of PostRepository, which check the shape and
// the status and throw PostError when either is wrong.
struct LikedCase {
    const char* name;
    const char* json;
    bool liked;
};

class PostLiked : public ::testing::TestWithParam<LikedCase> {};

// The value is read through isLiked, so the test covers both the conversion to an integer and the
// comparison that follows.
TEST_P(PostLiked, ReadsTheIntRule)
{
    const PostModel p = PostModel::fromJson(ordered_json::parse(GetParam().json));
    EXPECT_EQ(p.isLiked(), GetParam().liked);
}

// Numbers and numeric text count, and a real is cut towards zero, so 1.9 reads as 1. A boolean is
// not taken as a number, so true gives the same result as an absent key.
INSTANTIATE_TEST_SUITE_P(Values, PostLiked,
                         ::testing::Values(LikedCase{"number", R"({"liked":1})", true},
                                           LikedCase{"text", R"({"liked":"1"})", true},
                                           LikedCase{"real_truncated", R"({"liked":1.9})", true},
                                           LikedCase{"boolean_is_absent", R"({"liked":true})", false},
                                           LikedCase{"unparsable_text", R"({"liked":"yes"})", false},
                                           LikedCase{"absent", R"({})", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// In data the null is dropped and the number 3 becomes the text "3". A value that is no list, like
// the text in images, leaves the field absent instead of making a list of one.
TEST(PostRecords, TextListsDropNullsAndTakeTextForms)
{
    const PostModel p = PostModel::fromJson(ordered_json::parse(R"({"data":["a.png",null,3],"images":"x"})"));
    ASSERT_TRUE(p.data.has_value());
    EXPECT_EQ(*p.data, (QStringList{QStringLiteral("a.png"), QStringLiteral("3")}));
    EXPECT_FALSE(p.images.has_value());
}

// An empty id counts as absent, and a numeric one becomes text. The region is the trimmed
// province, or the trimmed city when the province is blank or missing; with neither it stays
// absent rather than empty.
TEST(PostRecords, CommentIdNickAndRegion)
{
    struct Case {
        const char* name;
        const char* json;
        std::optional<QString> id;
        QString nick;
        std::optional<QString> region;
    };
    const Case cases[] = {
        {"empty_id", R"({"id":"","nick":"a"})", std::nullopt, QStringLiteral("a"), std::nullopt},
        {"no_nick", R"({"id":7})", QStringLiteral("7"), QString(), std::nullopt},
        {"blank_province_gives_city", R"({"id":"c","ip_location":{"province":"  "},"city":" 上海 "})", QStringLiteral("c"), QString(),
         QStringLiteral("上海")},
        {"province_first", R"({"ip_location":{"province":" 广东"},"city":"上海"})", std::nullopt, QString(), QStringLiteral("广东")},
        {"neither", R"({"ip_location":{}})", std::nullopt, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PostCommentModel m = PostCommentModel::fromJson(ordered_json::parse(c.json));
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.nick, c.nick);
        EXPECT_EQ(m.region, c.region);
    }
}

TEST(PostRecords, CommentNumbersOnlyAndVipTypesKeepNulls)
{
    // Two rules here differ from those of a post: refer_uid refuses numeric text, which liked
    // accepts, and vip_types keeps a null as the text "null", where data drops it. The real 1.0
    // still reads as the integer 1.
    const PostCommentModel m = PostCommentModel::fromJson(
        ordered_json::parse(R"({"refer_uid":"12","is_vip":1.0,"vip_types":["super",null,2],"created_at":1700000000})"));
    EXPECT_FALSE(m.referUid.has_value()); // a text is not a number here
    EXPECT_EQ(m.isVip, 1);
    EXPECT_EQ(*m.vipTypes, (QStringList{QStringLiteral("super"), QStringLiteral("null"), QStringLiteral("2")}));
    EXPECT_EQ(m.createdAt, 1700000000);
}

TEST(PostRecords, VotesAndOptions)
{
    // votes has to be an object; a list around it is read as no votes at all.
    EXPECT_FALSE(PostModel::fromJson(ordered_json::parse(R"({"votes":[{"id":1}]})")).votes.has_value());
    const PostModel text = PostModel::fromJson(ordered_json::parse(R"({"votes":{"id":1,"options":"no"}})"));
    // Options of the wrong type cost only the options: the vote itself is kept, with an empty
    // list.
    ASSERT_TRUE(text.votes.has_value());
    EXPECT_TRUE(text.votes->options.isEmpty());
    const PostModel mixed = PostModel::fromJson(
        ordered_json::parse(R"({"votes":{"endTime":"1700000000","options":[{"name":"涨","num":"4"},7,{"num":2.5}]}})"));
    // The bare 7 is skipped, so two of the three entries remain and the third moves to index 1.
    // Text "4" reads as 4, and 2.5 is cut to 2.
    ASSERT_EQ(mixed.votes->options.size(), 2);
    EXPECT_EQ(mixed.votes->endTime, 1700000000);
    EXPECT_EQ(mixed.votes->options[0].num, 4);
    EXPECT_EQ(mixed.votes->options[1].num, 2);
}

TEST(PostRecords, ChannelsNeedNumbers)
{
    struct Case {
        const char* name;
        const char* channel;
        bool fails;
    };
    // Unlike the lenient fields, both ids must be JSON numbers, and a real such as 1.0 will do. A
    // name may be missing or null, but one of another type throws.
    const Case cases[] = {
        {"numbers", R"({"id":1,"name":"A","feed_id":2})", false},
        {"real_id", R"({"id":1.0,"feed_id":2})", false},
        {"null_name_is_empty", R"({"id":1,"name":null,"feed_id":2})", false},
        {"text_id", R"({"id":"1","name":"A","feed_id":2})", true},
        {"missing_feed_id", R"({"id":1,"name":"A"})", true},
        {"number_name", R"({"id":1,"name":5,"feed_id":2})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit array call keeps a single channel inside a list, which is the shape the
        // post reader expects.
        const ordered_json post = {{"id", "1"}, {"channels", ordered_json::array({ordered_json::parse(c.channel)})}};
        if (c.fails)
            EXPECT_THROW((void)PostModel::fromJson(post), corekit::jsonfield::FieldError);
        else
            EXPECT_NO_THROW((void)PostModel::fromJson(post));
    }
}

// The first post is fine and the status is 200, yet nothing of the page is returned. The
// FieldError from the channel comes out as a PostError.
TEST(PostRecords, ABadChannelFailsTheWholePage)
{
    const ordered_json body = ordered_json::parse(
        R"({"status":200,"data":[{"id":"1"},{"id":"2","channels":[{"id":"x","feed_id":1}]}]})");
    try {
        (void)PostRepository::readPostList(body);
        FAIL() << "the page was read";
    } catch (const PostError& e) {
        // No api part means that the service did not report the failure; it arose while reading.
        // The text still has to name the field.
        EXPECT_FALSE(e.api.has_value());
        EXPECT_TRUE(e.toString().contains(QStringLiteral("id"))) << e.toString().toStdString();
    }
}

TEST(PostRecords, NestedBaseAndCopyWithShareNestedRecords)
{
    const PostModel p = PostModel::fromJson(ordered_json::parse(
        R"({"id":"9","liked":0,"base":{"id":"8","content":"原帖"},"counter":{"comment_count":3,"like_count":"5"},"tags":{"t":1}})"));
    ASSERT_TRUE(p.base);
    EXPECT_EQ(p.base->content, QStringLiteral("原帖"));
    // The count came as the text "5" and is read as a number.
    EXPECT_EQ(p.likeCount(), 5);
    // In both copyWith calls an absent argument keeps the old value: the comment count stays 3,
    // the likes become 6 and liked becomes 1.
    const PostModel liked = p.copyWith(p.counter->copyWith(std::nullopt, 6), 1);
    EXPECT_EQ(liked.likeCount(), 6);
    EXPECT_EQ(liked.commentCount(), 3);
    EXPECT_TRUE(liked.isLiked());
    // Comparing the pointers shows that the copy shares the quoted post and does not clone it.
    EXPECT_EQ(liked.base.get(), p.base.get());
    EXPECT_EQ(liked.tags, p.tags);
    // A given counter replaces the old one as a whole and is not merged, so an empty CounterModel
    // loses the like count, while the untouched liked stays 0.
    const PostModel kept = p.copyWith(CounterModel{});
    EXPECT_EQ(kept.liked, 0);
    EXPECT_FALSE(kept.counter->likeCount.has_value());
}

TEST(PostRecords, RoundTripKeepsTheFields)
{
    const ordered_json in = ordered_json::parse(R"({"id":"5","content":"正文","data":["a"],"uid":"10001","created_at":1700000000,
        "counter":{"comment_count":1,"like_count":2},"liked":1,"comments":[{"id":"c","nick":"n","content":"x"}],
        "channels":[{"id":1,"name":"A","feed_id":2}],"symbols":[{"c_name":"黄金"}],"votes":{"options":[{"name":"涨","num":1}]}})");
    // Read, written and read again. The second writing is compared with the first rather than with
    // the input, since the first reading may already have normalised values.
    const PostModel back = PostModel::fromJson(PostModel::fromJson(in).toJson());
    EXPECT_EQ(back.toJson(), PostModel::fromJson(in).toJson());
    EXPECT_EQ(back.channels->first().name, QStringLiteral("A"));
}

// One of the two fields equal to 200, as number or text, is enough, so a status of 500 beside a
// status_code of 200 is accepted. A body with neither field is refused.
TEST(PostEnvelope, SucceedsOnEitherStatus)
{
    struct Case {
        const char* name;
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {"status", R"({"status":200})", true},
        {"status_text", R"({"status":"200"})", true},
        {"status_code_beside_500", R"({"status":500,"status_code":200})", true},
        {"neither", R"({"status":500,"status_code":201})", false},
        {"none", R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::ServiceCall::accepts(app::ServiceFamily::Posts, ordered_json::parse(c.json)), c.ok);
    }
}

// A missing code is written out as the word null, so the text keeps the same form with and without
// one.
TEST(PostEnvelope, ExceptionTextForm)
{
    EXPECT_EQ((PostApiException{std::nullopt, QStringLiteral("未登录")}).toString(),
              QStringLiteral("PostApiException(code: null, message: 未登录)"));
    EXPECT_EQ((PostApiException{500, QStringLiteral("忙")}).toString(), QStringLiteral("PostApiException(code: 500, message: 忙)"));
}

struct ReplyCase {
    const char* name;
    const char* body;
    QString text; // the failure's text form; empty: the page is read
};

class PostListReply : public ::testing::TestWithParam<ReplyCase> {};

// Both directions are covered: a page read where a failure was expected trips the first check, and
// a failure where a page was expected differs from the empty text. Another exception type is not
// caught and fails the test.
TEST_P(PostListReply, ShapeBeforeStatus)
{
    const ordered_json body = ordered_json::parse(GetParam().body);
    try {
        const QList<PostModel> page = PostRepository::readPostList(body);
        EXPECT_TRUE(GetParam().text.isEmpty()) << "read " << page.size();
    } catch (const PostError& e) {
        EXPECT_EQ(e.toString(), GetParam().text);
    }
}

// The shape is judged before the status: with status 500 and null data, the error is about the
// missing list and has no code, and the service's message "m" is not used. Once data is a list,
// the status decides, with a default text when no message came. The code is taken from status_code
// if status is absent.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PostListReply,
    ::testing::Values(
        ReplyCase{"null_data_500", R"({"status":500,"message":"m","data":null})",
                  QStringLiteral("PostApiException(code: null, message: 帖子接口 data 须为数组)")},
        ReplyCase{"list_500_message", R"({"status":500,"message":"服务繁忙","data":[]})",
                  QStringLiteral("PostApiException(code: 500, message: 服务繁忙)")},
        ReplyCase{"list_500_no_message", R"({"status":500,"data":[]})",
                  QStringLiteral("PostApiException(code: 500, message: 帖子接口失败)")},
        ReplyCase{"code_from_status_code", R"({"status_code":403,"data":[]})",
                  QStringLiteral("PostApiException(code: 403, message: 帖子接口失败)")},
        ReplyCase{"array_body", R"([1,2])", QStringLiteral("PostApiException(code: null, message: 接口返回非 JSON 对象：List<dynamic>)")},
        ReplyCase{"number_body", R"(7)", QStringLiteral("PostApiException(code: null, message: 接口返回非 JSON 对象：int)")},
        ReplyCase{"ok_skips_non_objects", R"({"status":200,"data":[{"id":"1"},3,null]})", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PostReplies, TextBodiesAreParsed)
{
    // This builds a JSON string value holding the reply as text, not a parsed object, so the
    // reader has to parse it itself. The "[1]" below parses as well but is no object.
    EXPECT_EQ(PostRepository::readPostList(ordered_json(R"({"status":200,"data":[{"id":"1"}]})")).size(), 1);
    EXPECT_THROW((void)PostRepository::readPostList(ordered_json("[1]")), PostError);
}

// A status of 200 does not excuse a wrong shape: comments need a list and a new comment needs an
// object. readAction gets no data at all, judges the status alone, and uses the caller's text when
// the service sent no message.
TEST(PostReplies, CommentAndStatusReplies)
{
    EXPECT_EQ(PostRepository::readComments(ordered_json::parse(R"({"status":200,"data":[{"id":"c1"}]})")).size(), 1);
    try {
        (void)PostRepository::readComments(ordered_json::parse(R"({"status":200,"data":{}})"));
        FAIL();
    } catch (const PostError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("评论接口 data 须为数组"));
    }
    try {
        (void)PostRepository::readNewComment(ordered_json::parse(R"({"status":200,"data":[]})"));
        FAIL();
    } catch (const PostError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("发评论接口 data 须为对象"));
    }
    try {
        PostRepository::readAction(ordered_json::parse(R"({"status":401})"), "操作失败");
        FAIL();
    } catch (const PostError& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("PostApiException(code: 401, message: 操作失败)"));
    }
}

} // namespace
