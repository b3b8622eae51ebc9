/*
 * Checks how news items in JSON become NewsModel objects, and how those models go out through
 * toJson and come back through fromJsonForBroadcast. The table cases pass one JSON text each
 * through fromJson and let a lambda inspect the result, while the later tests cover rejected
 * input, time conversion, remark links, the round trip and voice records. Two tests also read the
 * same item through a FlatJson root, so both fromJson paths are held to one result. The share link
 * test changes a process-wide environment variable, and every change there needs a reloadWebBase
 * call before the next read.
 */
#include "app/news/modelutiles.h"
#include "corekit/jsonfields.h"
#include "app/news/newsmodel.h"
#include "corekit/jsonflat.h"

#include <QTimeZone>
#include "newsfixture.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
ordered_json J(const char* text) { return ordered_json::parse(text); }
} // namespace

// One table row. The name also becomes part of the test's name, so it must be unique and limited
// to letters, digits and underscores, or GoogleTest rejects the instantiation.
struct FeedCase {
    const char* name;
    const char* json;
    std::function<void(const NewsModel&)> check;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FeedCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class NewsModelFromJson : public ::testing::TestWithParam<FeedCase> {};

TEST_P(NewsModelFromJson, Reads)
{
    // The text is parsed here and not in the table, so malformed JSON in a row fails that row
    // alone instead of breaking static initialisation.
    const FeedCase& c = GetParam();
    GetParam().check(NewsModel::fromJson(J(c.json)));
}

static const FeedCase kFeedCases[] = {
    {"TypeTextIsFlash", R"({"id":"1","type":"1","important":true,"data":{"content":"a"}})",
     [](const NewsModel& m) {
         // A type sent as text reads as 0, while the number 1 makes a calendar item, as in
         // CalendarDefaults. For important it is the boolean that counts: true gives 1, and the
         // text "1" in the next row gives 0.
         EXPECT_EQ(m.type, 0);
         EXPECT_EQ(m.important, 1);
         EXPECT_EQ(m.newsType, NewsType::eNomalContenType);
     }},
    {"ImportantTextIsZero", R"({"id":"1","important":"1","data":{"content":"a"}})",
     [](const NewsModel& m) { EXPECT_EQ(m.important, 0); }},
    {"BracketTitle", R"({"id":"1","data":{"content":"【ABC】 rest of it"}})",
     [](const NewsModel& m) {
         EXPECT_EQ(m.title, QStringLiteral("ABC"));
         // Both brackets go with the title, but the space after them stays in the content.
         EXPECT_EQ(m.content, QStringLiteral(" rest of it"));
     }},
    {"ImageKeepsHtml", R"({"id":"1","data":{"content":"<p><img src=\"http://i/x.png\"></p>"}})",
     [](const NewsModel& m) {
         EXPECT_EQ(m.newsType, NewsType::eImageType);
         EXPECT_TRUE(m.content.contains(QLatin1String("<img")));
         EXPECT_EQ(m.advLink, QStringLiteral("/lite"));
         EXPECT_EQ(m.advImageUrl, QStringLiteral("http://i/x.png/lite"));
     }},
    {"PicLiteBecomesMini", R"({"id":"1","data":{"content":"a","pic":"http://p/1/lite"}})",
     [](const NewsModel& m) {
         // An ending of /lite is swapped for /mini, not extended to /lite/mini; the next row shows
         // /mini added where there was no ending.
         EXPECT_EQ(m.picUrl, QStringLiteral("http://p/1/mini"));
         EXPECT_EQ(m.newsType, NewsType::eImageAndContenType);
     }},
    {"PicGetsMini", R"({"id":"1","data":{"content":"a","pic":"http://p/1"}})",
     [](const NewsModel& m) { EXPECT_EQ(m.picUrl, QStringLiteral("http://p/1/mini")); }},
    {"SvpTag", R"({"id":"1","data":{"content":"a","tag":"xSVPy"}})",
     [](const NewsModel& m) { EXPECT_EQ(m.tag, QStringLiteral("精英")); }},
    {"RemarksReversedQuoteDropped",
     R"({"id":"1","data":{"content":"a"},"remark":[{"type":"link","title":"L"},{"type":"quote"},{"type":"video","title":"V"}]})",
     [](const NewsModel& m) {
         // Fatal assertions guard the list and its size, because the lines below dereference and
         // index it. Sent as L, quote, V, the quote is dropped and the rest is reversed, so V is
         // at 0 and L at 1.
         ASSERT_TRUE(m.remarkList);
         ASSERT_EQ(m.remarkList->size(), 2);
         EXPECT_EQ(m.remarkList->at(0).strTitle, QStringLiteral("V"));
         EXPECT_EQ(m.remarkList->at(1).strTitle, QStringLiteral("L"));
         EXPECT_EQ(m.remarkList->at(0).eQuviozhuType, QuvioZhuType::eVideoType);
     }},
    {"TopicRemarks",
     R"({"id":"1","data":{"content":"a"},"remark":[{"type":"topic","topic_id":"9","vip_level":1},{"type":"topic","topic_id":"7"},{"type":"topic"}]})",
     [](const NewsModel& m) {
         // With the order reversed as in the row above, the topic without an id comes first and is
         // kept with no type, and topic 7 follows. The entry left out is topic 9, the one with
         // vip_level 1.
         ASSERT_EQ(m.remarkList->size(), 2);
         EXPECT_FALSE(m.remarkList->at(0).eQuviozhuType.has_value());
         EXPECT_EQ(m.remarkList->at(1).eQuviozhuType, QuvioZhuType::eTopicType);
         EXPECT_TRUE(m.remarkList->at(1).strLink->endsWith(QLatin1String("/topic/7")));
     }},
    {"NewsRemarkMakesGroupArticle",
     R"({"id":"1","data":{"content":"a"},"remark":[{"type":"news","content":"body","newsTitle":"G","pic":"http://p","newsID":"n1"}]})",
     [](const NewsModel& m) {
         // A news remark doesn't stay in the list. Its fields move into the item itself: content
         // to articl, newsTitle to groupArticl, pic to picUrl with /mini added, and newsID to the
         // end of advLink.
         EXPECT_TRUE(m.remarkList->isEmpty());
         EXPECT_EQ(m.articl, QStringLiteral("body"));
         EXPECT_EQ(m.groupArticl, QStringLiteral("G"));
         EXPECT_EQ(m.picUrl, QStringLiteral("http://p/mini"));
         EXPECT_EQ(m.newsType, NewsType::eGroupArticlType);
         EXPECT_TRUE(m.advLink.endsWith(QLatin1String("n1")));
     }},
    {"CalendarDefaults", R"({"id":"c","type":1,"important":0,"data":{"country":"美国","name":"CPI","actual":"abc","star":3}})",
     [](const NewsModel& m) {
         EXPECT_EQ(m.newsType, NewsType::eDataContenType);
         EXPECT_EQ(m.content, QStringLiteral("美国CPI"));
         ASSERT_TRUE(m.calendarMol);
         // Text that is no number gives 0 here while strPub keeps the text as sent. A missing
         // actual is stored differently, as the next row shows.
         EXPECT_EQ(m.calendarMol->fActual, 0);
         EXPECT_EQ(m.calendarMol->strPub, QStringLiteral("abc"));
         EXPECT_EQ(m.calendarMol->strPer, QStringLiteral("--"));
         EXPECT_EQ(m.calendarSnapshot->unit, QStringLiteral(" "));
         EXPECT_EQ(m.important, 1); // three stars
     }},
    {"CalendarNoActualPercent", R"({"id":"c","type":1,"data":{"previous":"1.2","unit":"%","star":2}})",
     [](const NewsModel& m) {
         // Stored when no actual was sent, which keeps that case apart from a real 0 and from
         // unreadable text. The percent sign is joined to the previous value only, and the "--"
         // placeholder stays bare.
         EXPECT_EQ(m.calendarMol->fActual, -10000);
         EXPECT_EQ(m.calendarMol->strPub, QStringLiteral("--"));
         EXPECT_EQ(m.calendarMol->strPer, QStringLiteral("1.2%"));
         EXPECT_EQ(m.important, 0);
     }},
    {"VipDescBecomesLock", R"({"id":"1","data":{"content":"a","vip_level":2,"vip_title":"","vip_desc":"locked"}})",
     [](const NewsModel& m) {
         EXPECT_TRUE(m.isVip);
         EXPECT_EQ(m.vipTitle, QStringLiteral("locked"));
         EXPECT_EQ(m.newsType, NewsType::eVpiLock);
     }},
    {"SourceAppended", R"({"id":"1","data":{"content":"a","source":"Reuters"}})",
     [](const NewsModel& m) { EXPECT_EQ(m.content, QStringLiteral("a(Reuters)")); }},
    {"OriginWrapper", R"({"type":0,"action":2,"time":"2024-01-02 08:00:00","_origin":{"id":"o1","time":"2024-01-02 08:00:01","data":{"content":"inner"}}})",
     [](const NewsModel& m) {
         // The id, time and content come from the inner _origin object, the action from the
         // wrapper.
         EXPECT_EQ(m.id, QStringLiteral("o1"));
         EXPECT_EQ(m.action, 2);
         EXPECT_EQ(m.time, QStringLiteral("2024-01-02 08:00:01"));
         EXPECT_EQ(m.content, QStringLiteral("inner"));
         // Taken from the wrapper's time: 08:00:00 Beijing is 00:00:00 UTC. The inner time would
         // have given 00:00:01.
         EXPECT_EQ(m.sourceTime, QDateTime(QDate(2024, 1, 2), QTime(0, 0), QTimeZone::utc()));
     }},
    {"UiVipTitleFallsBack", R"({"id":"1","data":{"content":"a","vip_title":"   ","vip_desc":"  d  "}})",
     [](const NewsModel& m) { EXPECT_EQ(m.uiVipTitle(), QStringLiteral("d")); }},
    {"EntitiesDecodedTwice", R"({"id":"1","data":{"content":"a &amp;lt;b&amp;gt; c &amp;amp; d"}})",
     [](const NewsModel& m) { EXPECT_EQ(m.content, QStringLiteral("a <b> c & d")); }}, // the second pass yields text
};

// Rows appear under their own names instead of an index, for example
// Feed/NewsModelFromJson.Reads/BracketTitle. The Feed prefix also keeps this suite's name apart
// from the plain tests that use NewsModelFromJson.
INSTANTIATE_TEST_SUITE_P(Feed, NewsModelFromJson, ::testing::ValuesIn(kFeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewsModelFromJson, WrongTypesFailTheItem)
{
    // One wrongly typed field rejects the whole item, even when it is nested, such as a text star
    // or a single non-object remark. A bare type of 1 is rejected too, although the number itself
    // is valid, since the item has no data.
    for (const char* bad : {R"({"id":5})", R"({"action":"1"})", R"({"remark":{}})", R"({"remark":[1]})",
                            R"({"data":[]})", R"({"type":1})", R"({"data":{"title":3}})", R"({"hot":1})",
                            R"({"type":1,"data":{"star":"3"}})", R"({"_origin":5})"}) {
        EXPECT_THROW((void)NewsModel::fromJson(J(bad)), corekit::jsonfield::FormatError) << bad;
    }
}

TEST(ModelUtiles, BeijingTextIsUtcPlusEightWhateverTheMachineZone)
{
    for (const char* tz : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        testkit::ScopedTimeZone zone(tz);
        // Eight hours are taken off whatever the local zone is: 08:30:15 becomes 00:30:15 UTC on
        // the same day.
        EXPECT_EQ(ModelUtiles::beiJingTimeToUtc(QStringLiteral("2024-03-05 08:30:15")),
                  QDateTime(QDate(2024, 3, 5), QTime(0, 30, 15), QTimeZone::utc()))
            << tz;
    }
}

TEST(RemarkModel, LinkNormalisedAndDefaults)
{
    // Two steps: remarkFromServerMap turns the server's field names into the form that fromJson
    // reads. Spaces are removed inside the link as well as at its ends.
    const RemarkModel r = RemarkModel::fromJson(RemarkModel::remarkFromServerMap(
        J(R"({"type":"link","link":"  https : / / ex ample.com/a b ","vip_level":2.0,"strIcon":""})")));
    EXPECT_EQ(r.strRemarkType, QStringLiteral("link"));
    EXPECT_EQ(r.strLink, QStringLiteral("https://example.com/ab"));
    EXPECT_EQ(r.strContent, QStringLiteral("---"));
    EXPECT_EQ(r.strIcon, RemarkModel::kDefaultIcon);
    // A whole number written as 2.0 is accepted as 2, but the text "2" below leaves the level
    // without a value.
    EXPECT_EQ(r.iVipLevel, 2);
    EXPECT_FALSE(RemarkModel::fromJson(RemarkModel::remarkFromServerMap(J(R"({"vip_level":"2"})"))).iVipLevel);
}

TEST(SubWindowForm, RemarkOrderSurvivesTheRoundTrip)
{
    const NewsModel m = NewsModel::fromJson(J(
        R"({"id":"1","time":"2024-01-02 08:00:00","data":{"content":"a"},
            "remark":[{"type":"link","title":"A"},{"type":"video","title":"B"},{"type":"content","title":"C"}],
            "voices":{"title":"http://v/t"},"voice_status":"ready"})"));
    // Makes sure the source has voice data, so that its absence after the round trip comes from
    // the crossing and not from the first read.
    ASSERT_TRUE(m.flashVoice);
    const auto back = NewsModel::fromJsonForBroadcast(m.toJson());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->remarkList);
    QStringList before, after;
    for (const auto& r : *m.remarkList)
        before << *r.strTitle;
    for (const auto& r : *back->remarkList)
        after << *r.strTitle;
    // The server order A, B, C is reversed on the first read. The second read must not reverse it
    // again, which the next line checks.
    EXPECT_EQ(before, (QStringList{"C", "B", "A"}));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(back->flashVoice); // voice data does not cross windows
    EXPECT_EQ(back->content, m.content);
}

TEST(SubWindowForm, ActionDefaultsAndCalendarState)
{
    NewsModel m = NewsModel::fromJson(J(R"({"id":"c","type":1,"time":"2024-01-02 08:00:00","data":{"name":"X","star":2,"actual":1.5}})"));
    ordered_json j = m.toJson();
    j.erase("action");
    // The state is also accepted as text with the enum's name in front. The erased action comes
    // back as 1.
    j["calendarMol"]["iPubState"] = "CalendarPublicState.Unpublic";
    const auto back = NewsModel::fromJsonForBroadcast(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->action, 1);
    ASSERT_TRUE(back->calendarMol);
    EXPECT_EQ(back->calendarMol->iPubState, CalendarPublicState::Unpublic);
    EXPECT_EQ(back->calendarMol->fActual, 1.5);
    EXPECT_EQ(back->calendarSnapshot->star, 2);
    // The broadcast reader reports a wrong type with an empty result, where fromJson throws
    // FormatError for the same kind of input.
    EXPECT_FALSE(NewsModel::fromJsonForBroadcast(J(R"({"data":{"title":5}})")));
}

// A flash item's title, content, bold flag and article as the straightforward passes make
// them: the line-break tags replaced, the title cut off, the markup passes over what is left.
TEST(NewsModelFromJson, ContentAsTheStraightforwardPassesMakeIt)
{
    // The samples mix whole, cut-off and nested tags with titles and entities, because the order
    // of the passes matters. For instance "<<br/>>" turns into a "<" and a ">" with a line break
    // between them.
    const char* const contents[] = {
        "plain text", "a<br/>b", "<br/>", "<br/><br/>x<br/>", "a<br/", "a<br>b", "<<br/>>", "<br/<br/>",
        "a&amp;b", "&amp;lt;b&amp;gt;", "a < b", "a & b", "【题】a<br/>b", "【题】&lt;b&gt;x", "【题】<b>粗</b>",
        "【题】plain", "【&amp;】x", "【题】a & b", "<br/>【题】正文", "x<b>粗</b><br/>y", "<font>f</font>",
        "<span class=\"important-text\">重</span><br/>z", "【】【题】x<br/>", "<!-- c --><br/>t",
        "【题】正文......更多<br/>", "a<br/>b......c",
    };
    for (const char* sent : contents) {
        QString c = QString::fromUtf8(sent);
        c.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
        const QString title = ModelUtiles::subTitle(c);
        // The 2 stands for the two brackets: with the title 题, three characters are skipped. The
        // offset is applied after the markup pass, so it counts characters of the stripped text.
        if (!title.isEmpty())
            c = ModelUtiles::removeHtmlString(c).mid(title.size() + 2);
        // Tested between the passes: a text with a title has been through removeHtmlString once by
        // now, one without is as sent apart from its line breaks.
        const bool bold = c.contains(u'<') && (c.contains(QLatin1String("<b>")) || c.contains(QLatin1String("</font>")));
        const QString content = ModelUtiles::removeHtmlString(c);

        // With a link, the article is the text as sent up to its "......", its tags made
        // line breaks.
        QString article = QString::fromUtf8(sent);
        // Starts again from the text as sent, so a bracketed title stays in the article:
        // "【题】正文......更多<br/>" gives "【题】正文".
        if (const qsizetype cut = article.indexOf(QLatin1String("......")); cut >= 0)
            article = article.left(cut);
        article.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));

        for (const bool linked : {false, true}) {
            ordered_json item{{"id", "m1"}, {"data", {{"content", sent}}}};
            if (linked)
                item["data"]["link"] = "https://e.org/a";
            const QByteArray text = corekit::dumpJson(item);
            corekit::FlatJson flat;
            ASSERT_TRUE(flat.parseObject(text)) << sent;
            // The same item is read once from the ordered tree and once from the flat parse, and
            // both must match the expected values.
            for (const NewsModel& m : {NewsModel::fromJson(item), NewsModel::fromJson(flat.root())}) {
                EXPECT_EQ(m.title, title) << sent;
                EXPECT_EQ(m.content, content) << sent;
                EXPECT_EQ(m.isBold, bold) << sent;
                // Without a link the article has no value at all, which is different from an empty
                // one.
                EXPECT_EQ(m.articl, linked ? std::optional<QString>(article) : std::nullopt) << sent;
            }
        }
    }
}

// A read record's share link is the web base's detail page of its id, as the web base was
// when the record was read; a record made by hand has none.
TEST(SubWindowForm, ShareLinkIsTheDetailPageOfTheIdUnderTheWebBaseOfItsReading)
{
    const char* item = R"({"id":"f-7","time":"2024-01-02 08:00:00","data":{"content":"a"}})";
    qputenv("ORVANTA_WEB_BASE_URL", "https://one.test");
    NewsUrls::reloadWebBase();
    const NewsModel before = NewsModel::fromJson(J(item));
    corekit::FlatJson flat;
    ASSERT_TRUE(flat.parseObject(QByteArrayView(item)));
    const NewsModel inPlace = NewsModel::fromJson(flat.root());
    qputenv("ORVANTA_WEB_BASE_URL", "https://two.test");
    NewsUrls::reloadWebBase();
    const NewsModel after = NewsModel::fromJson(J(item));
    // Clearing the variable and reloading brings back the built-in base, which the fourth model
    // reads and later tests then see.
    qunsetenv("ORVANTA_WEB_BASE_URL");
    NewsUrls::reloadWebBase();
    const NewsModel unset = NewsModel::fromJson(J(item));

    // The links are written out only now, after the base has changed for the last time. A link
    // built in toJson would therefore show the same base for each model.
    EXPECT_EQ(before.toJson()["shareUrl"], "https://one.test/flash/detail.html?id=f-7");
    EXPECT_EQ(inPlace.toJson()["shareUrl"], "https://one.test/flash/detail.html?id=f-7");
    EXPECT_EQ(after.toJson()["shareUrl"], "https://two.test/flash/detail.html?id=f-7");
    EXPECT_EQ(unset.toJson()["shareUrl"], "https://www.quvio.com/flash/detail.html?id=f-7");
    NewsModel byHand;
    byHand.id = QStringLiteral("12月16日 星期三");
    EXPECT_EQ(byHand.toJson()["shareUrl"], "");
}

TEST(VoiceRecords, LenientReadsAndPlayUrls)
{
    // Only a real boolean sets skip. The action is more lenient than in a news item: "3" reads as
    // 3, 2.9 is cut to 2, and unreadable text gives 0 instead of an exception.
    EXPECT_FALSE(ServerVoiceModel::fromJson(J(R"({"skip":"true"})")).skip);
    EXPECT_TRUE(ServerVoiceModel::fromJson(J(R"({"skip":true})")).skip);
    EXPECT_EQ(ServerVoiceModel::fromJson(J(R"({"action":"3"})")).action, 3);
    EXPECT_EQ(ServerVoiceModel::fromJson(J(R"({"action":2.9})")).action, 2);
    EXPECT_EQ(ServerVoiceModel::fromJson(J(R"({"action":"x"})")).action, 0);
    ServerVoiceModel v;
    v.titleVoice = v.contentVoice = QStringLiteral("u");
    // Title and content share one address, and it is returned once. With the title cleared, the
    // call with 1 gives nothing even though the content voice is still set.
    EXPECT_EQ(v.resolvePlayUrls(0), QStringList{"u"});
    v.titleVoice.clear();
    EXPECT_TRUE(v.resolvePlayUrls(1).isEmpty());
    auto ready = NewsFlashVoiceModel::fromFlashJson(J(R"({"voices":{"content":"c"},"voice_status":"READY"})"));
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->hasPlayable());
    // Voices of the wrong shape give no record, whereas a missing voice_status still gives one
    // that is not ready.
    EXPECT_FALSE(NewsFlashVoiceModel::fromFlashJson(J(R"({"voices":["x"]})")));
    EXPECT_FALSE(NewsFlashVoiceModel::fromFlashJson(J(R"({"voices":{"title":"t"}})"))->isReady());
}
