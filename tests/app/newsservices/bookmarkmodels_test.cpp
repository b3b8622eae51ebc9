/*
 * Feeds small literal JSON texts to the bookmark records and compares what comes out, with no
 * server, window or event loop. J turns a text into JSON, a record's fromJson or a normalising
 * function takes it, and s turns the resulting QString into a std::string for the comparison. List
 * replies go first through ServiceCall::dataOf, which checks the reply's shape and status and
 * hands its data on to the record. The tests share no state, so their order does not matter.
 */
#include "app/core/net/servicecall.h"
#include "app/news/newsmodel.h"
#include "app/newsservices/bookmarkmodels.h"
#include "corekit/jsonfields.h"
#include "corekit/net/neterror.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
// Takes the literal as UTF-8 bytes, which the Chinese samples need.
ordered_json J(const char* text) { return corekit::parseJson(QByteArray(text)); }
// With a std::string on the left, the expected side can stay a plain UTF-8 literal and a failure
// prints readable text.
std::string s(const QString& q) { return q.toStdString(); }
} // namespace

TEST(BookmarkRecords, TheTitleComesFromABracketAtTheStartOfABlankTitledContent)
{
    struct Case { const char* name; const char* data; const char* title; const char* content; };
    // A title of " " counts as blank, and the spaces before the bracket and after it are dropped:
    // "  【央行】 宣布降息" splits into "央行" and "宣布降息". A bracket further in, or a title of its own,
    // leaves the content whole.
    const Case cases[] = {
        {"bracket", R"({"title":" ","content":"  【央行】 宣布降息"})", "央行", "宣布降息"},
        {"bracket inside", R"({"title":"","content":"今日【央行】宣布"})", "", "今日【央行】宣布"},
        {"own title kept", R"({"title":"标题","content":"【央行】宣布"})", "标题", "【央行】宣布"},
        {"empty content", R"({"title":""})", "", ""},
    };
    for (const Case& c : cases) {
        const FlashBookmarkContent m = FlashBookmarkContent::fromJson(J(c.data));
        EXPECT_EQ(s(m.title), c.title) << c.name;
        EXPECT_EQ(s(m.content), c.content) << c.name;
    }
}

TEST(BookmarkRecords, TimesAndLinksNormalise)
{
    // The comma between date and time goes, as do the spaces round the colons, and a double space
    // becomes one. Slashes in the date stay, so this tidies spacing and does not convert the date
    // format.
    const std::pair<const char*, const char*> times[] = {
        {"2025-03-07 , 09 : 05 : 01", "2025-03-07 09:05:01"},
        {"2025-03-07  09:05:01", "2025-03-07 09:05:01"},
        {"2025/03/07 09:05:01 ", "2025/03/07 09:05:01"},
        {"   ", ""},
    };
    for (const auto& [in, out] : times)
        EXPECT_EQ(s(_bookmarkNormalizeTimeString(QString::fromUtf8(in))), out) << in;
    // Spaces inside the link go too, not just those at its ends, so the path " c d" ends as "cd".
    EXPECT_EQ(s(_normalizeBookmarkRemarkLink(QStringLiteral("https : / / a.b/ c d"))), "https://a.b/cd");
    EXPECT_EQ(s(_normalizeBookmarkRemarkLink(QStringLiteral("   "))), "");
    // Of the three remarks, the number 7 is dropped while decoding, which leaves two; the blank
    // link is then filtered out, which leaves "b".
    FlashBookmarkPayload p = FlashBookmarkPayload::fromJson(J(R"({"remark":[{"link":"   ","title":"a"},{"link":" http://x.y ","title":"b"},7]})"));
    ASSERT_EQ(p.remark.size(), 2) << "a remark that is no object is skipped";
    ASSERT_EQ(p.remarksWithValidLinks().size(), 1);
    EXPECT_EQ(s(p.remarksWithValidLinks().first().title), "b");
}

TEST(BookmarkRecords, FooterRemarksAreTheLinkedOnesElseTheTitledOnesOfALockedVipItem)
{
    // None of these has a link. The blank title "  " does not count, so the locked VIP item shows
    // two remarks, and the open or non-VIP item shows none.
    const char* remarks = R"([{"title":"甲"},{"title":"  "},{"title":"乙","lock":true}])";
    struct Case { const char* name; int vip; bool lock; qsizetype n; };
    const Case cases[] = {{"vip locked", 1, true, 2}, {"vip open", 1, false, 0}, {"not vip", 0, true, 0}};
    for (const Case& c : cases) {
        ordered_json j{{"remark", J(remarks)}, {"data", {{"vip_level", c.vip}, {"lock", c.lock}}}};
        EXPECT_EQ(FlashBookmarkPayload::fromJson(j).remarksForFooter().size(), c.n) << c.name;
    }
    // One remark has just a title, the other just a link. A count of 1 on a locked VIP item shows
    // that the two groups are not added together.
    ordered_json linked{{"remark", J(R"([{"title":"甲"},{"link":"https://a.b","title":""}])")}, {"data", {{"vip_level", 1}, {"lock", true}}}};
    ASSERT_EQ(FlashBookmarkPayload::fromJson(linked).remarksForFooter().size(), 1);
}

TEST(BookmarkRecords, CalendarConversions)
{
    const ordered_json cal = J(R"({"country":"美国","name":"CPI","previous":"3.2","star":3,"data_id":5})");
    {
        // Type 0 gives no calendar value even though its data is a complete one; the type decides,
        // not the data.
        const auto flash0 = FlashBookmarkPayload::fromJson(ordered_json{{"type", 0}, {"data", cal}});
        EXPECT_EQ(flash0.toCalendarNewsModel(QStringLiteral("2025-03-07 09:05:01"), QStringLiteral("火")), nullptr);
        const auto flash1 = FlashBookmarkPayload::fromJson(ordered_json{{"type", 1}, {"important", 1}, {"data", cal}});
        const NewsModelPtr m = flash1.toCalendarNewsModel(QStringLiteral("2025-03-07 , 09 : 05 : 01"), QStringLiteral("火"));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->id.isEmpty()) << "a flash calendar value carries no id";
        EXPECT_EQ(m->type, 1);
        EXPECT_EQ(s(m->hot), "火");
        EXPECT_EQ(s(m->time.value_or(QString())), "2025-03-07 09:05:01") << "the fallback time, normalised";
    }
    {
        // The payload's own time wins over the fallback handed in, and the id handed in becomes
        // the model's id, unlike for a flash.
        const CalendarBookmarkPayload type1{ordered_json{{"type", 1}, {"time", "2025-03-08 20:30:00"}, {"data", cal}}};
        const NewsModelPtr m = type1.toCalendarNewsModel(QStringLiteral("2025-03-07 09:05:01"), {}, QStringLiteral("77"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(s(m->id), "77");
        EXPECT_EQ(s(m->time.value_or(QString())), "2025-03-08 20:30:00");
        // There is no "data" key here, so the object itself is read as the value, and with no time
        // of its own it takes the fallback.
        const CalendarBookmarkPayload type2{ordered_json{{"type", 2}, {"name", "议息"}}};
        const NewsModelPtr m2 = type2.toCalendarNewsModel(QStringLiteral("2025-03-07 09:05:01"), {}, QStringLiteral("78"));
        ASSERT_NE(m2, nullptr) << "step 3: the whole object as the data";
        EXPECT_EQ(s(m2->time.value_or(QString())), "2025-03-07 09:05:01");
        const CalendarBookmarkPayload textType{ordered_json{{"type", "1"}, {"data", cal}}};
        EXPECT_EQ(textType.toCalendarNewsModel({}, {}, QStringLiteral("79")), nullptr) << "a type that is no number";
    }
}

TEST(BookmarkRecords, ListRepliesDecodeOrFailAsAWhole)
{
    // The optional is dereferenced without a check, so each body passed in must hold a value.
    const auto data = [](const std::optional<ordered_json>& body) { return ServiceCall::dataOf(ServiceFamily::Bookmark, *body); };
    // Four entries, one of them a bare string, decode to three: a malformed entry is skipped and
    // its neighbours keep their order. The uid 2.9 is cut to 2, and the id may be a number or a
    // text.
    const auto list = BookmarkListData::fromJson(data(J(R"({"status":200,"message":"ok","data":{"list":[
        {"id":1,"uid":2.9,"item_id":" 9 ","item_type":"flash","folder_id":3,"active_time":"2025-03-07 09:05:01","offset":"1",
         "hot":" ","data":{"hot":"热","type":0,"data":{"content":"x"}}},
        "skip me",
        {"id":"2","item_type":" Flash ","data":[1]},
        {"id":"3","item_type":"interp"}]}})")));
    ASSERT_EQ(list.list.size(), 3);
    const BookmarkListItemModel& a = list.list[0];
    EXPECT_EQ(s(a.id), "1");
    EXPECT_EQ(a.uid, 2);
    EXPECT_EQ(s(a.hot), "热") << "a blank hot takes the flash payload's";
    EXPECT_TRUE(a.isFlash());
    const BookmarkListItemModel& b = list.list[1];
    // " Flash " is trimmed and lower-cased for type(), but isFlash() and the choice of payload
    // want the exact "flash".
    EXPECT_EQ(b.type(), BookmarkItemType::flash);
    EXPECT_FALSE(b.isFlash());
    EXPECT_TRUE(std::holds_alternative<UnknownBookmarkPayload>(*b.payload)) << "the payload kind goes by the exact type";
    EXPECT_TRUE(std::holds_alternative<InterpBookmarkPayload>(*list.list[2].payload));
    EXPECT_FALSE(list.list[2].toJson().contains("hot"));

    // Here data is itself an array instead of an object with a "list", and reads as no folders
    // instead of failing.
    EXPECT_TRUE(BookmarkFolderListData::fromJson(data(J(R"({"status":200,"data":[{"id":1}]})"))).list.isEmpty());
    // Building ordered_json from a literal makes a JSON string, not a parsed object, so dataOf has
    // to parse the text itself.
    EXPECT_EQ(BookmarkFolderListData::fromJson(data(ordered_json(R"({"status":200,"data":{"list":[{"id":4,"name":"研究"}]}})"))).list.size(), 1)
        << "a text body holding an object";

    struct Bad { const char* name; std::optional<ordered_json> body; const char* message; };
    // A null message means that just the kind of error is checked. A folder id must be a number,
    // unlike a bookmark's id, and one bad folder fails the whole list.
    const Bad bad[] = {
        {"a list", J("[1]"), "service reply: the body is not a JSON object"},
        {"text folder id", J(R"({"status":200,"data":{"list":[{"id":"4"}]}})"), nullptr},
    };
    for (const Bad& c : bad) {
        try {
            (void)BookmarkFolderListData::fromJson(data(c.body));
            ADD_FAILURE() << c.name << " decoded";
        } catch (const corekit::jsonfield::FormatError& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.name;
            }
        }
    }
    // A list whose status is not a number 200 is refused, not read as the list it holds.
    for (const char* body : {R"({"status":"200","data":{"list":[{"id":4}]}})", R"({"data":{"list":[{"id":4}]}})"})
        EXPECT_THROW((void)data(J(body)), corekit::ApiError) << body;
}

TEST(BookmarkRecords, WrittenFormsLeaveOutEmptyOptionalKeys)
{
    FlashBookmarkRemark r;
    r.title = QStringLiteral("t");
    EXPECT_FALSE(r.toJson().contains("lock"));
    EXPECT_FALSE(r.toJson().contains("link"));
    const BookmarkFolderModel f = BookmarkFolderModel::fromJson(J(R"({"id":3,"name":"甲","sort_order":2})"));
    EXPECT_EQ(f.toJson(), J(R"({"id":3,"name":"甲","sort_order":2})"));
    // Reading a raw type ignores case and outer spaces; a kind it does not know becomes unknown
    // instead of an error.
    EXPECT_EQ(BookmarkItemTypeX::fromRaw(QStringLiteral(" INTP ")), BookmarkItemType::intp);
    EXPECT_EQ(BookmarkItemTypeX::fromRaw(QStringLiteral("video")), BookmarkItemType::unknown);
}
