/*
 * Checks how the remarks the server sends under a news item turn into remark models. A table sends
 * one remark at a time through NewsModel::fromJson and compares its kind and icon, or expects it
 * to vanish; two further tests look at the order of several remarks and at the links and article
 * fields made from them. The last two tests work on RemarkModel directly and hold a short path
 * against a longer one: fromServer against a round trip through the stored form, and
 * normalizeRemarkLink against a pair of regular expressions.
 */
#include "app/news/modelutiles.h"
#include "app/news/newsmodel.h"

#include "corekit/json.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace app;

namespace {

// One remark of the kind under an otherwise plain item, read through the feed reader.
struct KindRow {
    // Used as the suffix of the generated test's name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* remark;
    // Null and "" differ: null expects an empty list, while "" expects one remark that has no
    // kind.
    const char* type;  // the remark's kind after reading, "" for none, nullptr when dropped
    const char* icon;
};
// GoogleTest finds this by the row's type and prints the name on a failure; without it the row
// would show up as raw bytes.
void PrintTo(const KindRow& c, std::ostream* os) { *os << c.name; }

// Several kinds share a picture: "flash-pics", "topic" and "link" get notesLink.png, "quotes" and
// "market" get notesMarket.png. The three topic rows belong together: with an id the kind is set,
// without one the remark stays but has no kind, and a vip_level of 2 removes it.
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
    // The list has to exist even when its one remark was dropped; the lines below dereference it.
    ASSERT_TRUE(m.remarkList);
    if (!row.type) {
        EXPECT_TRUE(m.remarkList->isEmpty());
        return;
    }
    ASSERT_EQ(m.remarkList->size(), 1);
    const RemarkModel& r = m.remarkList->first();
    // The kind is optional, so it is tested before it is read; an absent one becomes "" and
    // matches the row of the topic without id.
    EXPECT_EQ(r.eQuviozhuType ? quvioZhuTypeText(*r.eQuviozhuType).toStdString() : std::string(), row.type);
    EXPECT_EQ(r.strIcon.toStdString(), row.icon);
}

// Gives names such as Table/RemarkKinds.MarkOrDrop/Video. The "Table/" prefix also keeps this
// suite apart from the plain RemarkKinds tests below.
INSTANTIATE_TEST_SUITE_P(Table, RemarkKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Several remarks: the kept ones last sent first, the dropped ones gone, wherever they stand.
TEST(RemarkKinds, AListKeepsItsKeptRemarksNewestFirst)
{
    // Even positions hold kinds that are kept, odd ones kinds that are dropped. A new entry has to
    // keep this alternation, because the loop tells them apart by index.
    const char* kinds[] = {"link", "poll", "content", "quote", "video", "news", "market"};
    // Three bits for "link", "content" and "video", which gives eight lists. With drops = 5, bits
    // 0 and 2 turn "link" and "video" into "poll", and the expected titles are t6, t2.
    for (int drops = 0; drops < (1 << 3); ++drops) {
        ordered_json item = ordered_json::parse(R"({"id":"1","data":{"content":"a"}})");
        item["remark"] = ordered_json::array();
        QStringList expected;
        for (int i = 0; i < int(std::size(kinds)); ++i) {
            // Rows with a kept kind are replaced by a dropped one when their bit is set.
            const bool kept = i % 2 == 0 && i != 6;
            // The & binds tighter than &&, so this reads as kept and bit i / 2 set; positions 0, 2
            // and 4 use bits 0, 1 and 2.
            const bool turned = kept && (drops >> (i / 2)) & 1;
            const std::string title = "t" + std::to_string(i);
            item["remark"].push_back({{"type", turned ? "poll" : kinds[i]}, {"title", title}});
            if (kept && !turned)
                expected.prepend(QString::fromStdString(title));
        }
        // Position 6 was left out of the loop's expectations and goes in front here, after the
        // others, because the newest remark comes first.
        expected.prepend(QStringLiteral("t6")); // "market", the last sent
        const NewsModel m = NewsModel::fromJson(item);
        ASSERT_TRUE(m.remarkList);
        QStringList titles;
        for (const RemarkModel& r : *m.remarkList)
            titles << r.strTitle.value_or(QString());
        // On a failure the printed number is the bit mask that built the list.
        EXPECT_EQ(titles, expected) << drops;
    }
}

TEST(RemarkKinds, LinksOfQuotesAndTopicsAndTheArticleOfANewsRemark)
{
    const NewsModel m = NewsModel::fromJson(ordered_json::parse(R"({"id":"1","data":{"content":"a"},"remark":[
        {"type":"quotes","symbol":"XAUUSD"},{"type":"topic","topic_id":"7"},
        {"type":"news","content":"body","newsTitle":"G","newsID":"n1"}]})"));
    ASSERT_EQ(m.remarkList->size(), 2); // last sent first, the news remark taken out
    EXPECT_EQ(m.remarkList->at(0).strLink, NewsUrls::articleBase() + QStringLiteral("/topic/7"));
    EXPECT_EQ(m.remarkList->at(1).strLink,
              NewsUrls::webBase() + QStringLiteral("/market/index.html?page=marketChart&symbol=XAUUSD"));
    // The news remark is used up by the item: its content becomes the article text and its newsID
    // the end of the article link.
    EXPECT_EQ(m.articl, QStringLiteral("body"));
    EXPECT_EQ(m.advLink, NewsUrls::articlePagePrefix() + QStringLiteral("n1"));

    // An article with a quotes remark shows no remarks.
    const NewsModel article = NewsModel::fromJson(ordered_json::parse(R"({"id":"2","data":{"content":"a"},"remark":[
        {"type":"quotes","symbol":"XAUUSD"},{"type":"news","content":"body"}]})"));
    EXPECT_EQ(article.newsType, NewsType::eArticlType);
    EXPECT_TRUE(article.remarkList->isEmpty());
}

// The feed reader reads a server remark straight; it must give what reading its stored form
// gives, whatever keys, aliases, nulls and types the remark has.
TEST(RemarkModel, AServerRemarkReadsAsItsStoredForm)
{
    const char* remarks[] = {
        R"({})",
        R"({"type":"link","title":"原文","link":"https://e.org/a"})",
        R"({"strRemarkType":"link","type":"video","strTitle":null,"title":"T","strLink":"  https : / / ex ample.com/a b "})",
        R"({"type":"topic","newsID":null,"topic_id":7,"vip_level":2.9,"id":"12"})",
        R"({"type":"news","content":"<b>正文</b>&amp;","pic":"p.png","newsTitle":"G","newsID":"n1","symbol":"XAU"})",
        R"({"type":"flash-pics","pics":["a",1,null,{"x":1}],"locked":true,"strIcon":"i.png"})",
        R"({"type":"content","locked":"yes","strIcon":"","strContent":"","content":"x","iVipLevel":"3"})",
        R"({"type":"market","eQuviozhuType":"QuvioZhuType.eLinkType","strPicUrl":null,"pic":"&lt;p&gt;","id":-4.5})",
        R"({"type":"link","link":"http://a.b/c\u3000d","title":123,"newsTitle":[1]})",
    };
    for (const char* text : remarks) {
        const ordered_json server = ordered_json::parse(text);
        // Comparing the dumped text also catches an integer that became a float, which a
        // comparison of JSON numbers would count as equal.
        EXPECT_EQ(corekit::dumpJson(RemarkModel::fromServer(server).toJson()),
                  corekit::dumpJson(RemarkModel::fromJson(RemarkModel::remarkFromServerMap(server)).toJson()))
            << text;
    }
    // "pics" of the wrong kind refuses the remark either way.
    const ordered_json badPics = ordered_json::parse(R"({"type":"link","pics":"a"})");
    EXPECT_THROW((void)RemarkModel::fromServer(badPics), std::exception);
    EXPECT_THROW((void)RemarkModel::fromJson(RemarkModel::remarkFromServerMap(badPics)), std::exception);
}

// Links of printable ASCII skip the general normalisation; every link must come out as the
// general form makes it: trimmed, the first ":/ /" joined, white space removed.
TEST(RemarkModel, LinkNormalisationAgreesWithItsPatterns)
{
    const auto general = [](const QString& link) -> std::optional<QString> {
        QString s = link.trimmed();
        if (s.isEmpty())
            return std::nullopt;
        // Only the first match is replaced. For "https : / / e.org" it covers ": / /" and leaves
        // "https ://e.org"; the removal below then takes out the remaining blank.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(":\\s*/\\s*/")).match(s);
        if (m.hasMatch())
            s.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("://"));
        // trimmed() goes by Unicode and strips a leading U+00A0, but \s in a pattern without the
        // Unicode option matches ASCII white space only, so a U+3000 inside a link stays.
        return s.remove(QRegularExpression(QStringLiteral("\\s+")));
    };
    const QString links[] = {
        QString(), QStringLiteral(" "), QStringLiteral("https://e.org/a?b=1&c=%20"), QStringLiteral("x"),
        QStringLiteral(" https://e.org/a "), QStringLiteral("https : / / e.org"), QStringLiteral("a\tb\nc"),
        QStringLiteral("https://e.org/中文"), QStringLiteral("https://e.org/\u3000a"), QStringLiteral("\u00a0https://e.org"),
        QStringLiteral("a://b://c"), QStringLiteral("a:/ /b"), QStringLiteral("~!@#$%^&*()_+{}|:<>?"),
    };
    for (const QString& link : links)
        EXPECT_EQ(RemarkModel::normalizeRemarkLink(link), general(link)) << link.toStdString();
}
