// The headlines tab: reading the search service's articles, the card's badge, thumbnail and
// address, and the view against quvio-sim (headers, states, opening, snapshots).
#include "detailfixture.h"

#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/session.h"
#include "app/detail/headlines.h"
#include "app/detail/listtab.h"
#include "app/chartdata/chartsession.h"
#include "app/news/modelutiles.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "waituntil.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace app;
using namespace app::detail;
using detailtest::symbolOf;

namespace {

// Malformed JSON throws here, so a typing mistake in a table row fails the test instead of passing
// as an empty article.
SearchNewsItemMo headlineOf(const char* json) { return SearchNewsItemMo::fromJson(ordered_json::parse(json)); }

// A window with one headlines view inside a chart session, for the length of a scope. The root
// owns what is created under it, so view dies with the struct. An empty fetch leaves the view to
// send its own requests.
struct HeadlinesHost {
    explicit HeadlinesHost(const MarketCategoryMo& symbol, int width = 414, HeadlinesView::Fetch fetch = {})
    {
        auto session = std::make_shared<ChartSession>(QStringLiteral("headlines-test"), symbol.fullCode());
        // The scope must hang on the root before the view is built: a view that finds no symbol
        // shows an error and sends nothing, as the end of the failure test checks.
        new ChartSessionScope(session, symbol, std::make_shared<ChartSessionHost>(), &root);
        root.resize(width, 640);
        auto* box = new QVBoxLayout(&root);
        box->setContentsMargins(0, 0, 0, 0);
        view = new HeadlinesView(&root, std::move(fetch));
        box->addWidget(view);
        root.show();
    }
    QWidget root;
    HeadlinesView* view = nullptr;
};

} // namespace

// Fixes the order in which fields stand in for one another. For the title it is the data's title,
// then title, name, summary and finally the content; empty strings count as missing. A summary may
// become the title but never fills the content, as its row shows.
TEST(HeadlinesRecord, ElementsReadIntoArticles)
{
    struct Row {
        const char* name;
        const char* element;
        const char* id;
        // Null marks the row whose expected texts are computed in the loop instead of written in
        // the table.
        const char* title;
        const char* content;
    };
    const QString sixty = QString(60, QChar(u'金'));
    // Kept in a named variable because the last row stores a pointer into it, which has to stay
    // valid until the loop is done.
    const std::string sixtyJson = R"({"id":"6","content":")" + sixty.toStdString() + R"("})";
    const Row rows[] = {
        {"news_id as a number", R"({"news_id":123,"title":"t"})", "123", "t", ""},
        {"id before news_id and flash_id", R"({"id":"a","news_id":1,"flash_id":2})", "a", "", ""},
        {"an empty data title falls back to title", R"({"data":{"title":""},"title":"own","name":"n"})", "", "own", ""},
        {"then name", R"({"data":{"title":""},"name":"n","summary":"s"})", "", "n", ""},
        {"then summary", R"({"summary":"s"})", "", "s", ""},
        {"data content wins", R"({"data":{"content":"d"},"content":"c"})", "", "d", "d"},
        {"a tagged short sentence is both", R"({"content":"<p>短句</p>"})", "", "短句", "短句"},
        {"description stands in for content", R"({"description":"<b>x</b> y "})", "", "x y", "x y"},
        {"markup over lines is stripped", "{\"content\":\"<a\\nhref='u'>link</a>\"}", "", "link", "link"},
        {"sixty characters cut at fifty", sixtyJson.c_str(), "6", nullptr, nullptr},
    };
    // The row with the line break inside a tag is there because a pattern whose dot stops at line
    // ends would leave that tag in the text.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SearchNewsItemMo m = headlineOf(r.element);
        EXPECT_EQ(m.id, QString::fromUtf8(r.id));
        if (!r.title) {
            // A title taken from content is cut to 50 characters plus three dots, 53 in all, while
            // the content keeps its full 60.
            EXPECT_EQ(m.title, sixty.left(50) + QStringLiteral("..."));
            EXPECT_EQ(m.content, sixty);
            // Without this the null title would be read as an empty string and the comparisons
            // below would fail.
            continue;
        }
        EXPECT_EQ(m.title, QString::fromUtf8(r.title));
        EXPECT_EQ(m.content, QString::fromUtf8(r.content));
    }
}

// Covers the accepted places for the list, at the top or under data, and checks that writing an
// article and reading it again loses nothing.
TEST(HeadlinesRecord, ReplyShapesAndRoundTrip)
{
    // The bare 5 is skipped and its neighbours are kept, so one bad element doesn't cost the whole
    // page.
    EXPECT_EQ(SearchNewsListResponse::fromJson(ordered_json::parse(R"({"data":{"list":[{"id":"1"},5,{"id":"2"}]}})")).items.size(), 2);
    EXPECT_EQ(SearchNewsListResponse::fromJson(ordered_json::parse(R"({"list":[{"id":"1"}]})")).items.size(), 1);
    EXPECT_TRUE(SearchNewsListResponse::fromJson(ordered_json::parse("[1]")).items.isEmpty());
    // The parser gives the same empty list for a failed request as for a reply without articles,
    // so its result alone can't tell the view which of the two happened.
    EXPECT_TRUE(SearchNewsListResponse::fromJson(std::nullopt).items.isEmpty()) << "a failed request";
    // Constructing ordered_json from text makes a JSON string and parses nothing, so fromJson has
    // to decode the text itself.
    EXPECT_EQ(SearchNewsListResponse::fromJson(ordered_json(R"({"list":[{"id":"t"}]})")).items.size(), 1) << "a JSON text";
    // Text that can't be parsed throws instead of giving an empty list, which keeps a broken reply
    // distinct from one with no articles.
    EXPECT_THROW((void)SearchNewsListResponse::fromJson(ordered_json("<html>")), std::exception);

    const SearchNewsItemMo m = headlineOf(R"({"id":"r","vip":1,"elite_vip":0,"offset":"7","reveal_tags":["a"],
        "web_thumbs":["w"],"mobile_thumbs":[],"web_redirect_url":"u","source":"s","time":"t",
        "data":{"pic":"p","vip_level":2.7}})");
    // Numbers are read leniently: the string "7" becomes 7, and a level of 2.7 is cut to 2, not
    // rounded to 3.
    EXPECT_EQ(m.offset, 7);
    EXPECT_EQ(m.data->vipLevel, 2);
    const SearchNewsItemMo back = SearchNewsItemMo::fromJson(m.toJson());
    // The two written forms are compared with each other and not with the source text, because
    // reading has already changed values such as 2.7.
    EXPECT_EQ(back.toJson(), m.toJson());
}

// Checks the priorities on a card. Elite beats vip. Of the reveal tags the first usable one is
// shown, so the blank is passed over and 黄金 comes before x. Thumbnails go mobile, web, then the
// data's pic, and an empty array counts as none.
TEST(HeadlinesCard, BadgesThumbsAndAddresses)
{
    struct Row {
        const char* name;
        const char* element;
        const char* badge;
        const char* thumb;
        // A redirect address is used just when there are no web thumbnails; otherwise the card
        // opens the article page, even if a redirect is present.
        const char* opens; // "article" for the article page
    };
    const Row rows[] = {
        {"elite beside vip", R"({"id":"1","elite_vip":1,"vip":1})", "精英", "", "article"},
        {"vip as a real number", R"({"id":"1","vip":1.0})", "vip", "", "article"},
        {"reveal tags skip blanks, read names", R"({"id":"1","reveal_tags":[" ",{"name":"黄金"},"x"]})", "黄金", "", "article"},
        {"nothing", R"({"id":"1","vip":0})", "", "", "article"},
        {"mobile over web over pic", R"({"id":"1","mobile_thumbs":["m"],"web_thumbs":["w"],"data":{"pic":"p"}})", "", "m", "article"},
        {"web over pic; web thumbs beat a redirect", R"({"id":"1","web_thumbs":["w"],"data":{"pic":"p"},"web_redirect_url":"https://r.test/1"})",
         "", "w", "article"},
        {"pic last", R"({"id":"1","mobile_thumbs":[],"data":{"pic":"p"}})", "", "p", "article"},
        {"a redirect without web thumbs", R"({"id":"1","web_thumbs":[],"web_redirect_url":"https://r.test/1"})", "", "",
         "https://r.test/1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SearchNewsItemMo m = headlineOf(r.element);
        EXPECT_EQ(HeadlinesItem::badgeOf(m), QString::fromUtf8(r.badge));
        EXPECT_EQ(HeadlinesItem::_pickThumb(m), QString::fromUtf8(r.thumb));
        // The article address is put together at run time because the news site can be changed
        // through the environment, as the fixture below does.
        const QString want = QString::fromUtf8(r.opens) == QLatin1String("article")
                                 ? NewsUrls::newsSite() + QStringLiteral("/webapp/details.html?id=1&type=news")
                                 : QString::fromUtf8(r.opens);
        EXPECT_EQ(HeadlinesItem::articleUrl(m), want);
    }
    // An id cannot add query keys to the article page.
    EXPECT_EQ(HeadlinesItem::articleUrl(headlineOf(R"({"id":"1&type=x#y"})")),
              NewsUrls::newsSite() + QStringLiteral("/webapp/details.html?id=1%26type%3Dx%23y&type=news"));
}

// A card's height is known from its data and width before any widget exists, so these checks need
// no window.
TEST(HeadlinesCard, HeightFollowsItsParts)
{
    const int plain = HeadlinesItem::measureHeight(headlineOf(R"({"title":"t"})"), 414);
    const int thumbed = HeadlinesItem::measureHeight(headlineOf(R"({"title":"t","mobile_thumbs":["m"]})"), 414);
    // A one-letter title is lower than the 80 of the thumbnail, so the sum is the padding of 12
    // above and below, the thumbnail and the gap between cards.
    EXPECT_EQ(thumbed, 12 + 80 + 12 + HeadlinesItem::kGap) << "the thumbnail sets the height";
    EXPECT_LT(plain, thumbed);
    const QString longText = QString(400, QChar(u'字'));
    const SearchNewsItemMo many = SearchNewsItemMo::fromJson({{"title", longText.toStdString()}, {"content", longText.toStdString()}});
    // Differs from the card above in its title alone, 120 characters against 400. Both overflow
    // two lines at a width of 414, so equal heights show that the title stops growing there.
    const SearchNewsItemMo some = SearchNewsItemMo::fromJson({{"title", longText.left(120).toStdString()}, {"content", longText.toStdString()}});
    EXPECT_EQ(HeadlinesItem::measureHeight(many, 414), HeadlinesItem::measureHeight(some, 414)) << "title two lines, content three";
    EXPECT_GT(HeadlinesItem::measureHeight(many, 300), HeadlinesItem::measureHeight(headlineOf(R"({"title":"t","content":"c"})"), 300));
}

namespace {

// Runs the view signed out against the simulator, which serves both the search and the news site.
// The account, session, web view opener and skin are shared by the whole process, so whatever a
// test changes in them has to be put back in TearDown.
class HeadlinesSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_SEARCH_API_URL", sim.httpBase().toUtf8());
        qputenv("ORVANTA_NEWS_SITE_URL", sim.httpBase().toUtf8());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        // The old token is kept before it is cleared, so that TearDown can restore it.
        oldToken = UserInfoMag::instance().token();
        UserInfoMag::instance().setToken(QString());
        Session::install(&UserInfoMag::instance());
        // Addresses are collected in opened instead of being shown in a window. The lambda holds
        // this fixture, so TearDown has to remove it before the fixture is gone.
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString&, const QString& url) { opened << url; });
    }
    void TearDown() override
    {
        OpenWebViewMag::instance().setMiniWindowOpener({});
        Session::install(nullptr);
        UserInfoMag::instance().setToken(oldToken);
        qunsetenv("QUVIO_SEARCH_API_URL");
        qunsetenv("ORVANTA_NEWS_SITE_URL");
        SkinMgr::setSkinIndex(0);
    }
    QList<sim::HttpCall> marketCalls() { return sim.routes().calls(QStringLiteral("/market")); }
    // Makes the next /market replies follow the given mode until the behaviours are cleared. The
    // body that is no JSON is filled in for every mode, though it matters just to a mode that
    // sends it.
    void behave(const QString& mode)
    {
        sim::DetailService::Behaviour b;
        b.mode = mode;
        b.body = "<html>not json</html>";
        sim.detail().behaviours.insert(QStringLiteral("/market"), b);
    }

    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
    QString oldToken;
    QStringList opened;
};

} // namespace

// Follows one load from request to click: the query and headers that reach the simulator, the end
// of paging after the first reply, and the address each kind of card opens.
TEST_F(HeadlinesSim, OnePageOfCardsThatOpenTheirArticles)
{
    HeadlinesHost host(symbolOf("XAUUSD", "GOODS"));
    WAIT_UNTIL(host.view->items().size() == 6);
    const auto calls = marketCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("type")), QStringLiteral("reference"));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("symbol")), QStringLiteral("XAUUSD.GOODS"));
    EXPECT_FALSE(calls[0].query.hasQueryItem(QStringLiteral("offset"))) << "no paging key";
    EXPECT_EQ(calls[0].header("x-version"), QByteArray("1.0.1"));
    EXPECT_EQ(calls[0].header("x-app-ver"), QByteArray("quvio_desktop_1.3.17"));
    EXPECT_EQ(calls[0].header("User-Agent"), QByteArray("quvio_desktop_1.0.0"));
    // The raw headers are searched because the key itself must be present with an empty value.
    // Keys are lowered first since HTTP header names ignore case.
    bool tokenSent = false;
    for (const auto& [k, v] : calls[0].headers)
        tokenSent = tokenSent || (k.toLower() == "x-token" && v.isEmpty());
    EXPECT_TRUE(tokenSent) << "an empty x-token when signed out";

    EXPECT_FALSE(host.view->hasMore()) << "the tab holds one page";
    EXPECT_EQ(host.view->list()->footerState(), QStringLiteral("noMore"));
    // Asking for more must do nothing once the page is in. The short wait gives a wrongly sent
    // request time to arrive, so that the unchanged count of 1 means something.
    host.view->_loadMore();
    QTest::qWait(50);
    EXPECT_EQ(marketCalls().size(), 1);

    // The 123 card is the fourth; the third opens its redirect; the second its article page.
    EXPECT_EQ(host.view->items()[3].id, QStringLiteral("123"));
    struct Row {
        int index;
        QString url;
    };
    // Addresses are built from the simulator's base, which is known only after it has started.
    const Row rows[] = {
        {1, sim.httpBase() + QStringLiteral("/webapp/details.html?id=h2&type=news")},
        {2, sim.httpBase() + QStringLiteral("/article/h3")},
        {3, sim.httpBase() + QStringLiteral("/webapp/details.html?id=123&type=news")},
    };
    for (const Row& r : rows) {
        // Emptied for every card, so that the size check below proves one click opens exactly one
        // address.
        opened.clear();
        // The list addresses its rows by their index written as text.
        const QString key = QString::number(r.index);
        // The rectangle is read with the bar at 0, so its top can serve directly as a scroll
        // position. The card is then brought to about 10 pixels below the upper edge, or left in
        // place if it is already nearer than that.
        host.view->list()->verticalScrollBar()->setValue(0);
        const QRect at = host.view->list()->rowRect(key);
        host.view->list()->verticalScrollBar()->setValue(std::max(0, at.top() - 10));
        // Gives the list time to lay out after the scroll. The assertion on the card below guards
        // against a row that has no widget.
        QTest::qWait(20);
        auto* card = host.view->list()->rowWidget(key);
        ASSERT_TRUE(card) << r.index;
        auto* surface = card->findChild<HoverLightContainer*>();
        ASSERT_TRUE(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 20));
        ASSERT_EQ(opened.size(), 1) << r.index;
        EXPECT_EQ(opened[0], r.url);
    }
}

// Three replies without usable articles must end in two different states: an error with a retry
// button for broken text and a failed request, and the plain empty text for a valid reply that
// lists nothing.
TEST_F(HeadlinesSim, FailuresAndOutsideAScope)
{
    struct Row {
        const char* name;
        const char* mode;
        const char* error; // none: the empty text
    };
    const Row rows[] = {
        {"a text that is not JSON", "text", "加载头条失败，请稍后重试"},
        // A failed request is a failure, not a symbol without articles.
        {"a failed request", "http500", "加载头条失败，请稍后重试"},
        {"an array", "array", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        behave(QString::fromLatin1(r.mode));
        HeadlinesHost host(symbolOf("XAUUSD", "GOODS"));
        // Waits for the final state of the row, not just for the request: the list must be hidden
        // and the expected message present. Otherwise the checks below could run while loading is
        // still going on.
        WAIT_UNTIL(marketCalls().size() == 1 && !host.view->frame()->list()->isVisible() && (r.error ? host.view->error().has_value() : host.view->frame()->emptyLabel()->isVisible()));
        if (r.error) {
            EXPECT_EQ(*host.view->error(), QString::fromUtf8(r.error));
            EXPECT_TRUE(host.view->frame()->retryButton()->isVisible());
            // The retry runs the whole start again.
            sim.detail().behaviours.clear();
            host.view->frame()->retryButton()->click();
            WAIT_UNTIL(host.view->items().size() == 6);
        } else {
            EXPECT_EQ(host.view->frame()->emptyLabel()->text(), QStringLiteral("暂无相关头条"));
        }
        sim.detail().behaviours.clear();
        // The recorded calls are wiped because the next row waits for a count of exactly 1, and
        // the last check of the test expects none at all.
        sim.routes().clearCalls(sim::DetailService::servedRoutes());
    }

    QWidget root;
    // This root has no session scope, so the view can't learn its symbol. It must say so and send
    // no request.
    auto* view = new HeadlinesView(&root);
    root.show();
    WAIT_UNTIL(view->error().has_value());
    EXPECT_EQ(*view->error(), QStringLiteral("未获取到当前品种，无法加载头条"));
    EXPECT_TRUE(marketCalls().isEmpty());
}

// The held callbacks let the newer request be answered before the older one. The late reply has
// two articles, so accepting it in any way would change the count or the first id.
TEST_F(HeadlinesSim, AReplyForAReplacedListIsDropped)
{
    std::vector<std::function<void(HeadlinesResponse)>> held;
    HeadlinesHost host(symbolOf("XAUUSD", "GOODS"), 414, [&held](const QString&, QObject*, auto done, auto) { held.push_back(done); });
    WAIT_UNTIL(held.size() == 1);
    host.view->_refresh();
    // No wait is needed here: _refresh has to call the fetch before it returns.
    ASSERT_EQ(held.size(), 2u);
    HeadlinesResponse fresh;
    fresh.items = {headlineOf(R"({"id":"new","title":"n"})")};
    // Order matters: the fresh reply goes in first, so the old one arrives when there is already a
    // list it could spoil.
    held[1](fresh);
    HeadlinesResponse stale;
    stale.items = {headlineOf(R"({"id":"old","title":"o"})"), headlineOf(R"({"id":"old2","title":"o"})")};
    held[0](stale);
    ASSERT_EQ(host.view->items().size(), 1);
    EXPECT_EQ(host.view->items()[0].id, QStringLiteral("new"));
}

// Takes pictures for both skins, at a narrow and a wide window, and then of the error state. The
// skin is set before a host is built, and each host is gone before the next one appears.
TEST_F(HeadlinesSim, Snapshots)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {414, 1280}) {
            HeadlinesHost host(symbolOf("XAUUSD", "GOODS"), width);
            WAIT_UNTIL(host.view->items().size() == 6);
            // The thumbnails come from the simulator.
            WAIT_UNTIL([&] {
                // Looked up again on every poll, because cards and their images may still be
                // created while the test waits.
                const auto images = host.view->findChildren<MyCachedNetworkImage*>();
                // Having no images yet means the cards aren't ready. Without this check the loop
                // would find nothing loading and end the wait at once.
                if (images.isEmpty())
                    return false;
                // Just the loading state holds up the wait. An image that fails lets it end, and
                // the check after the picture then names its address.
                for (auto* i : images)
                    if (i->state() == MyCachedNetworkImage::State::Loading)
                        return false;
                return true;
            }());
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_headlines_%1_%2").arg(sk).arg(width));
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 0, std::min(width, 260), 300)));
            // The first card's thumbnail is the simulator's solid gold.
            EXPECT_GT(testkit::pixelsNear(img, QColor(0xD9, 0xA1, 0x3D), 20), 120 * 60);
            for (auto* image : host.view->findChildren<MyCachedNetworkImage*>())
                EXPECT_EQ(image->state(), MyCachedNetworkImage::State::Loaded) << image->url().toStdString();
        }
        {
            // Set before the host is created, because the view sends its request without being
            // asked.
            behave(QStringLiteral("text"));
            HeadlinesHost host(symbolOf("XAUUSD", "GOODS"));
            WAIT_UNTIL(host.view->error().has_value());
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_headlines_error_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            // A band across the full width around the middle of the window, 260 to 380 in a height
            // of 640, where the error text is expected.
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 260, 414, 120), 2.5));
            // Without this the next skin's first host would get the broken text too and never
            // reach six cards.
            sim.detail().behaviours.clear();
        }
    }
}
