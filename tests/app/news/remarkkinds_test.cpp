#include "app/news/modelutiles.h"
#include "app/news/newsmodel.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// One remark of the kind under an otherwise plain item, read through the feed reader.
struct KindRow {
    const char* name;
    const char* remark;
    const char* type;  // the remark's kind after reading, "" for none, nullptr when dropped
    const char* icon;
};

const KindRow kKinds[] = {
    {"ImageText", R"({"type":"image-text"})", "QuvioZhuType.eImageTextType", "assets/image/notesImage.png"},
    {"Content", R"({"type":"content"})", "QuvioZhuType.eContentType", "assets/image/notesContent.png"},
    {"Market", R"({"type":"market"})", "QuvioZhuType.eMarketType", "assets/image/notesMarket.png"},
    {"Video", R"({"type":"video"})", "QuvioZhuType.eVideoType", "assets/image/notesVideo.png"},
    {"Link", R"({"type":"link"})", "QuvioZhuType.eLinkType", "assets/image/notesLink.png"},
    {"PlusLinkKeepsItsIcon", R"({"type":"plus_link","strIcon":"assets/image/plus.png"})", "QuvioZhuType.ePlusLinkType",
     "assets/image/plus.png"},
    {"FlashPics", R"({"type":"flash-pics"})", "QuvioZhuType.eflashPis", "assets/image/notesLink.png"},
    {"Quotes", R"({"type":"quotes","symbol":"XAUUSD"})", "QuvioZhuType.eQuotes", "assets/image/notesMarket.png"},
    {"TopicWithId", R"({"type":"topic","topic_id":"7"})", "QuvioZhuType.eTopicType", "assets/image/notesLink.png"},
    {"TopicWithoutIdKeptAsSent", R"({"type":"topic"})", "", "assets/image/notesLink.png"},
    {"TopicAboveVipLevelDropped", R"({"type":"topic","topic_id":"7","vip_level":2})", nullptr, nullptr},
    {"NewsBecomesTheArticle", R"({"type":"news","content":"body"})", nullptr, nullptr},
    {"QuoteDropped", R"({"type":"quote"})", nullptr, nullptr},
    {"UnknownDropped", R"({"type":"poll"})", nullptr, nullptr},
    {"NoKindDropped", R"({"title":"t"})", nullptr, nullptr},
};

class RemarkKinds : public ::testing::TestWithParam<KindRow> {};

TEST_P(RemarkKinds, MarkOrDrop)
{
    const KindRow& row = GetParam();
    ordered_json item = ordered_json::parse(R"({"id":"1","data":{"content":"a"}})");
    item["remark"] = ordered_json::array({ordered_json::parse(row.remark)});
    const NewsModel m = NewsModel::fromJson(item);
    ASSERT_TRUE(m.remarkList);
    if (!row.type) {
        EXPECT_TRUE(m.remarkList->isEmpty());
        return;
    }
    ASSERT_EQ(m.remarkList->size(), 1);
    const RemarkModel& r = m.remarkList->first();
    EXPECT_EQ(r.eQuviozhuType ? quvioZhuTypeText(*r.eQuviozhuType).toStdString() : std::string(), row.type);
    EXPECT_EQ(r.strIcon.toStdString(), row.icon);
}

INSTANTIATE_TEST_SUITE_P(Table, RemarkKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(RemarkKinds, LinksOfQuotesAndTopicsAndTheArticleOfANewsRemark)
{
    const NewsModel m = NewsModel::fromJson(ordered_json::parse(R"({"id":"1","data":{"content":"a"},"remark":[
        {"type":"quotes","symbol":"XAUUSD"},{"type":"topic","topic_id":"7"},
        {"type":"news","content":"body","newsTitle":"G","newsID":"n1"}]})"));
    ASSERT_EQ(m.remarkList->size(), 2); // last sent first, the news remark taken out
    EXPECT_EQ(m.remarkList->at(0).strLink, NewsUrls::articleBase() + QStringLiteral("/topic/7"));
    EXPECT_EQ(m.remarkList->at(1).strLink,
              NewsUrls::webBase() + QStringLiteral("/market/index.html?page=marketChart&symbol=XAUUSD"));
    EXPECT_EQ(m.articl, QStringLiteral("body"));
    EXPECT_EQ(m.advLink, NewsUrls::articlePagePrefix() + QStringLiteral("n1"));

    // An article with a quotes remark shows no remarks.
    const NewsModel article = NewsModel::fromJson(ordered_json::parse(R"({"id":"2","data":{"content":"a"},"remark":[
        {"type":"quotes","symbol":"XAUUSD"},{"type":"news","content":"body"}]})"));
    EXPECT_EQ(article.newsType, NewsType::eArticlType);
    EXPECT_TRUE(article.remarkList->isEmpty());
}
