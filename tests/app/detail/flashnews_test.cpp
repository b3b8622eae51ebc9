// The symbol flash tab: the element conversion, the page reading, the address, and the view
// against quvio-sim (offset paging, headers, states, snapshots).
#include "../market/marketfixture.h"
#include "detailfixture.h"

#include "app/account/userinfomag.h"
#include "app/core/net/servicecall.h"
#include "app/core/session.h"
#include "app/detail/flashnews.h"
#include "app/newsview/newsitem.h"
#include "app/chartdata/chartsession.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "uikit/widgets/images.h"
#include "testenv.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace app;
using namespace app::detail;
using detailtest::symbolOf;

namespace {

// A malformed literal throws here, so it fails the test that uses it instead of passing as an
// empty value.
ordered_json flashJson(const char* text) { return ordered_json::parse(text); }

// A flash view inside a chart session on the symbol.
struct FlashHost {
    explicit FlashHost(const MarketCategoryMo& symbol, FlashNewsView::Fetch fetch = {}, int width = 414)
    {
        // The scope has to be on root before the view is made. Without one the view makes no
        // request and shows an error, as OutsideAChartScopeItAsksNothing checks.
        auto session = std::make_shared<ChartSession>(QStringLiteral("flash-test"), symbol.fullCode());
        new ChartSessionScope(session, symbol, std::make_shared<ChartSessionHost>(), &root);
        root.resize(width, 640);
        auto* box = new QVBoxLayout(&root);
        // With no margins the view is as wide as root, so a width given to the host or to a later
        // resize is the view's own width.
        box->setContentsMargins(0, 0, 0, 0);
        // With an empty fetch the view sends its requests through the service, which is how the
        // FlashSim tests reach the simulator. A given fetch takes the place of that path.
        view = new FlashNewsView(&root, std::move(fetch));
        box->addWidget(view);
        root.show();
    }
    QWidget root;
    // Owned by root through the Qt parent, so it is gone once the host is destroyed.
    FlashNewsView* view = nullptr;
};

} // namespace

TEST(FlashConversion, ElementsBecomeTheFeedsServerForm)
{
    struct Row {
        const char* name;
        const char* element;
        const char* key; // a JSON pointer into the result
        // Compared by JSON equality, which keeps the types apart: the number 1 does not equal
        // true, and the text "123" does not equal the number 123. A row therefore checks the type
        // of the result along with its value.
        ordered_json expected;
    };
    const Row rows[] = {
        {"top-level vip replaces the data's level", R"({"id":"a","vip":1,"data":{"content":"x","vip_level":0}})", "/data/vip_level", 1},
        {"vip_level alone", R"({"id":"a","vip_level":2,"content":"x"})", "/data/vip_level", 2},
        {"important true", R"({"important":true})", "/important", 1},
        {"important false", R"({"important":false})", "/important", 0},
        {"important integer", R"({"important":3})", "/important", 3},
        {"mobile thumb beats pic", R"({"mobile_thumbs":["m1","m2"],"pic":"p"})", "/data/pic", "m1"},
        {"empty thumbs fall to pic", R"({"mobile_thumbs":[],"pic":"p"})", "/data/pic", "p"},
        {"no action reads add", R"({"id":"a"})", "/action", 1},
        {"action copied", R"({"action":2})", "/action", 2},
        {"calendar value", R"({"type":"flash","data":{"country":"美国"}})", "/type", 1},
        {"flash without country", R"({"type":"flash","data":{"content":"x"}})", "/type", 0},
        {"flat country is not a calendar", R"({"type":"flash","country":"美国"})", "/type", 0},
        {"numeric id as text", R"({"id":123})", "/id", "123"},
        {"absent id", R"({})", "/id", ""},
        {"time falls back in order", R"({"display_datetime":null,"publish_time":"t3"})", "/time", "t3"},
        {"absent time", R"({})", "/time", ""},
        {"redirect as link", R"({"web_redirect_url":"https://r"})", "/data/link", "https://r"},
        {"hot as text", R"({"hot":5})", "/hot", "5"},
    };
    for (const Row& r : rows) {
        const ordered_json out = FlashNewsRepository::_convertToNewsModelFormat(flashJson(r.element));
        const auto ptr = ordered_json::json_pointer(r.key);
        // Presence is asserted before the value is read, because looking up a missing key in a
        // const JSON object has no defined result. It also tells a key that was left out from one
        // with a wrong value.
        ASSERT_TRUE(out.contains(ptr)) << r.name << ": " << out.dump();
        EXPECT_EQ(out[ptr], r.expected) << r.name;
    }
    // Values of an unusable kind leave the key out altogether, with no default put in: "1" as text
    // is not taken for the integer 1. An absent id or time is different, since the table above
    // expects empty text for those.
    const char* const leftOut[][2] = {{R"({"important":"1"})", "important"},
                                      {R"({"important":null})", "important"},
                                      {R"({"hot":null})", "hot"},
                                      {R"({"remark":{}})", "remark"}};
    for (const auto& [element, key] : leftOut)
        EXPECT_FALSE(FlashNewsRepository::_convertToNewsModelFormat(flashJson(element)).contains(key)) << element;
    // The data object is the element's own when it has one.
    const ordered_json copied = FlashNewsRepository::_convertToNewsModelFormat(
        flashJson(R"({"content":"outer","data":{"content":"inner","extra":7}})"));
    // The whole object is compared, so the test also fails if the outer content replaces the inner
    // one or if another key is added to data.
    EXPECT_EQ(copied["data"], flashJson(R"({"content":"inner","extra":7})"));
}

TEST(FlashPages, ReadingRules)
{
    // The offset of the last element that has one, even one that cannot be read.
    auto page = FlashNewsRepository::readFlashNews(flashJson(R"({"data":{"list":[
        {"id":"1","content":"a","offset":5},
        7,
        {"id":"2","content":"b","offset":"9"},
        {"id":"3","data":{"content":[1]},"offset":12}]}})"));
    // Four elements give two items. The bare 7 and the element whose content is an array are
    // dropped, while the one with the text offset "9" is kept. The next offset is still 12, taken
    // from the dropped last element, so an unreadable element cannot make the following request
    // start too early.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0]->content, QStringLiteral("a"));
    EXPECT_EQ(page.nextOffset, 12);

    page = FlashNewsRepository::readFlashNews(flashJson(R"({"list":[{"id":"1","content":"a"}]})"));
    EXPECT_EQ(page.items.size(), 1) << "a top-level list";
    // No offset in the page gives no value, which is distinct from an offset of 0.
    EXPECT_FALSE(page.nextOffset.has_value());

    // The constructor makes a JSON string that holds the text; it does not parse it. The reader
    // has to parse that string itself. The fractional offset 3.7 is cut to 3, where rounding would
    // give 4.
    page = FlashNewsRepository::readFlashNews(ordered_json(R"({"data":{"list":[{"id":"1","content":"a","offset":3.7}]}})"));
    EXPECT_EQ(page.items.size(), 1) << "a text body";
    EXPECT_EQ(page.nextOffset, 3);

    // A missing body and a list of the wrong type both read as an empty page. Text that is not
    // JSON and a top-level array throw instead, which lets a caller tell a broken answer from an
    // empty one.
    EXPECT_TRUE(FlashNewsRepository::readFlashNews(std::nullopt).items.isEmpty());
    EXPECT_TRUE(FlashNewsRepository::readFlashNews(flashJson(R"({"data":{"list":{}}})")).items.isEmpty());
    EXPECT_THROW((void)FlashNewsRepository::readFlashNews(ordered_json("not json")), std::exception);
    EXPECT_THROW((void)FlashNewsRepository::readFlashNews(flashJson("[1]")), std::exception);

    // The members-only text locks a VIP item only.
    page = FlashNewsRepository::readFlashNews(flashJson(R"({"list":[
        {"id":"v","vip":1,"data":{"content":"Quviovip专享快讯：x","vip_title":"VT"}},
        {"id":"n","data":{"content":"Quviovip专享快讯：x"}}]})"));
    ASSERT_EQ(page.items.size(), 2);
    // Both items carry the same members-only text. The first also has vip 1, so it is locked and
    // takes its title from vip_title; the second has no VIP level and stays an ordinary item.
    EXPECT_EQ(page.items[0]->newsType, NewsType::eVpiLock);
    EXPECT_EQ(page.items[0]->title, QStringLiteral("VT"));
    EXPECT_NE(page.items[1]->newsType, NewsType::eVpiLock);
}

TEST(FlashPages, AddressSendsTheSpaceAsPlusAndTheOffsetAboveZeroOnly)
{
    const auto url = [](qint64 offset, const char* symbol) {
        return ServiceCall::urlOf(FlashNewsRepository::flashNewsRequest(offset, QString::fromUtf8(symbol)));
    };
    const QString base = url(0, "XAU USD&x");
    // The ampersand in the symbol has to arrive as %26, otherwise the server would read the x
    // after it as a separate parameter. The match runs to the end of the address, so it also shows
    // that offset 0 adds nothing.
    EXPECT_TRUE(base.endsWith(QStringLiteral("/market?type=flash&symbol=XAU+USD%26x"))) << base.toStdString();
    EXPECT_TRUE(url(40, "XAUUSD.GOODS").endsWith(QStringLiteral("&offset=40")));
    EXPECT_FALSE(url(-3, "X").contains(QStringLiteral("offset")));
}

TEST(FlashView, AStalePageIsNotAppendedAfterARefresh)
{
    // Keeps the completion callbacks unanswered so the test can choose when each page arrives. It
    // is declared before host because the fetch refers to it and the view must not outlive it.
    std::vector<std::function<void(FlashNewsResponse)>> held;
    FlashHost host(symbolOf("XAUUSD", "GOODS"),
                   [&](qint64, const QString&, QObject*, std::function<void(FlashNewsResponse)> done, std::function<void(const QString&)>) {
                       held.push_back(std::move(done));
                   });
    WAIT_UNTIL(held.size() == 1);
    // Refreshes while the first request is still open. The second request is made within this
    // call, so its callback can be checked without waiting.
    host.view->_refresh();
    ASSERT_EQ(held.size(), 2u);
    const auto pageOf = [](const char* id) {
        FlashNewsResponse p;
        auto m = std::make_shared<NewsModel>();
        m->id = QString::fromLatin1(id);
        m->content = QStringLiteral("x");
        p.items << m;
        p.nextOffset = 20;
        return p;
    };
    // The first request is answered after the refresh has replaced its list. Its page must be
    // dropped, or the old row would stand in front of the new one.
    held[0](pageOf("old"));
    EXPECT_TRUE(host.view->items().isEmpty()) << "the page of the replaced list";
    held[1](pageOf("new"));
    ASSERT_EQ(host.view->items().size(), 1);
    EXPECT_EQ(host.view->items()[0]->id, QStringLiteral("new"));
}

TEST(FlashView, OutsideAChartScopeItAsksNothing)
{
    int asked = 0;
    QWidget root;
    // This root has no ChartSessionScope, so the view finds no symbol. The fetch merely counts,
    // and the count is read after the error has appeared, when the view has already made its
    // decision.
    auto* view = new FlashNewsView(&root, [&](qint64, const QString&, QObject*, auto, auto) { ++asked; });
    root.show();
    WAIT_UNTIL(view->error().has_value());
    EXPECT_EQ(*view->error(), QStringLiteral("未获取到当前品种，无法加载快讯"));
    EXPECT_TRUE(view->retryButton()->isVisible());
    EXPECT_EQ(asked, 0);
}

namespace {

// Runs the view against a local simulator. The token, the session, the skin and the environment
// variable belong to the whole process, so SetUp and TearDown have to set and undo them around
// each test.
class FlashSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // Set after the simulator has started and before a test builds its view, so that the
        // requests go to the simulator's address.
        qputenv("QUVIO_SEARCH_API_URL", sim.httpBase().toUtf8());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        // Kept for TearDown to put back. Clearing the token next means a test begins signed out
        // unless it sets a token itself.
        oldToken = UserInfoMag::instance().token();
        UserInfoMag::instance().setToken(QString());
        // The signed-in user as the composition root installs it.
        Session::install(&UserInfoMag::instance());
    }
    void TearDown() override
    {
        Session::install(nullptr);
        UserInfoMag::instance().setToken(oldToken);
        qunsetenv("QUVIO_SEARCH_API_URL");
        // Tests leave the skin at whatever index they used last, so it goes back to 0 for the
        // tests that follow.
        SkinMgr::setSkinIndex(0);
    }
    // Returns a fresh list at each call. Waits therefore have to call it again, since a list
    // stored earlier does not grow.
    QList<sim::HttpCall> flashCalls() { return sim.routes().calls(QStringLiteral("/market")); }
    // The behaviour stays in place for the path until behaviours is cleared, so a test that wants
    // normal answers again has to clear it first.
    void behave(const QString& path, const QString& mode)
    {
        sim::DetailService::Behaviour b;
        b.mode = mode;
        b.body = "<html>not json</html>";
        sim.detail().behaviours.insert(path, b);
    }

    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
    QString oldToken;
};

} // namespace

// Walks three pages. The first gives 19 rows and offset 20, the second brings the total to 39 and
// offset 40, and the third adds 5 for 44 and ends the paging, since its offset is 40 again.
TEST_F(FlashSim, PagesBackByTheOffsetUntilItRepeats)
{
    FlashHost host(symbolOf("XAUUSD", "GOODS"));
    WAIT_UNTIL(!host.view->items().isEmpty());
    auto calls = flashCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("type")), QStringLiteral("flash"));
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("symbol")), QStringLiteral("XAUUSD.GOODS"));
    EXPECT_FALSE(calls[0].query.hasQueryItem(QStringLiteral("offset")));
    EXPECT_EQ(calls[0].header("x-version"), QByteArray("1.0.1"));
    EXPECT_EQ(calls[0].header("x-app-ver"), QByteArray("quvio_desktop_1.3.17"));
    // A comparison of the value alone would not show whether an empty header or none was sent, so
    // the sent headers are searched by name. The name is lowered first because HTTP header names
    // ignore case.
    bool tokenSent = false;
    for (const auto& [k, v] : calls[0].headers)
        tokenSent = tokenSent || (k.toLower() == "x-token" && v.isEmpty());
    EXPECT_TRUE(tokenSent) << "an empty x-token when signed out";
    EXPECT_EQ(host.view->items().size(), 19) << "one of the 20 cannot be read";
    EXPECT_EQ(host.view->offset(), 20);

    host.view->_loadMore();
    // Waits for the rows as well as the call, because the simulator has the request before the
    // view has read the answer.
    WAIT_UNTIL(flashCalls().size() == 2 && host.view->items().size() == 39);
    EXPECT_EQ(flashCalls()[1].query.queryItemValue(QStringLiteral("offset")), QStringLiteral("20"));
    host.view->_loadMore();
    // The end is known once the third answer has been read, so the third call is certain to be
    // recorded when it is indexed below.
    WAIT_UNTIL(!host.view->hasMore());
    EXPECT_EQ(flashCalls()[2].query.queryItemValue(QStringLiteral("offset")), QStringLiteral("40"));
    EXPECT_EQ(host.view->items().size(), 44);
    host.view->_loadMore();
    // No event marks a request that is not made, so a stray one is given a moment to reach the
    // simulator before the calls are counted.
    QTest::qWait(50);
    EXPECT_EQ(flashCalls().size(), 3) << "paging ended on the repeated offset";
    EXPECT_EQ(host.view->list()->footerState(), QStringLiteral("noMore"));

    // The VIP item marked members only is locked.
    int locked = 0;
    for (const NewsModelPtr& m : host.view->items())
        locked += m->newsType == NewsType::eVpiLock ? 1 : 0;
    EXPECT_GE(locked, 1);

    // Redirect links open the simulator's own article pages, never an outside host.
    const QString articles = sim.httpBase() + QStringLiteral("/article/");
    QStringList links;
    for (const NewsModelPtr& m : host.view->items())
        if (!m->advLink.isEmpty())
            links << m->advLink;
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links)
        EXPECT_TRUE(link.startsWith(articles)) << link.toStdString();
    QNetworkAccessManager nam;
    // Fetches one of the links to show that it leads to a page that is served, beyond having the
    // right prefix.
    QNetworkReply* page = nam.get(QNetworkRequest(QUrl(links.first())));
    WAIT_UNTIL(page->isFinished());
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << links.first().toStdString();
    page->deleteLater();
}

TEST_F(FlashSim, EveryPageIsReadAsTheSignedInUserIs)
{
    sim.identity().grant("vip-token", QStringLiteral("v1"), QString(), true);
    sim.identity().grant("plain-token", QStringLiteral("p1"));
    struct Row {
        const char* who;
        QString token;
        bool member;
    };
    const Row rows[] = {{"signed out", QString(), false},
                        {"a plain user", QStringLiteral("plain-token"), false},
                        {"a VIP", QStringLiteral("vip-token"), true}};
    for (const Row& r : rows) {
        // Set before the host is built, so that the first page is already requested with this
        // user's token.
        UserInfoMag::instance().setToken(r.token);
        FlashHost host(symbolOf("XAUUSD", "GOODS"));
        WAIT_UNTIL(!host.view->items().isEmpty());
        while (host.view->hasMore()) {
            const auto before = host.view->items().size();
            host.view->_loadMore();
            // Waits for new rows or for the end before asking again, so a request is not started
            // while the previous one is open. The second condition covers a last page that adds no
            // rows.
            WAIT_UNTIL(host.view->items().size() > before || !host.view->hasMore());
        }
        // The total is the same for all three users: a locked item keeps its row and is not left
        // out of the list.
        ASSERT_EQ(host.view->items().size(), 44) << r.who;
        // locked counts the items the reader has locked, marked those whose content still holds
        // the members-only text. Both must be 0 for a VIP, so an item that is unlocked but still
        // shows the placeholder text fails too.
        int locked = 0, marked = 0;
        for (const NewsModelPtr& m : host.view->items()) {
            locked += m->newsType == NewsType::eVpiLock ? 1 : 0;
            marked += m->content.contains(QStringLiteral("Quviovip专享快讯")) ? 1 : 0;
        }
        if (r.member) {
            EXPECT_EQ(locked, 0) << r.who;
            EXPECT_EQ(marked, 0) << r.who;
        } else {
            EXPECT_EQ(locked, 10) << r.who << ": every VIP item stays locked";
        }
        for (const sim::HttpCall& c : flashCalls())
            EXPECT_EQ(c.header("x-token"), r.token.toUtf8()) << r.who;
        // Drops this user's calls. Otherwise the next pass would compare them with a different
        // token and fail.
        sim.routes().clearCalls(QStringLiteral("/market"));
    }
}

TEST_F(FlashSim, StatesAndSnapshots)
{
    for (int skin : {0, 1}) {
        // Chosen before the hosts are built, so the widgets are made in this skin. The blocks
        // below each end their host before the next state is set up.
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        {
            FlashHost host(symbolOf("XAUUSD", "GOODS"));
            WAIT_UNTIL(host.view->items().size() == 19);
            QTest::qWait(50);
            EXPECT_TRUE(host.view->refreshButton()->isVisible()) << "more than 10 rows";
            EXPECT_FALSE(host.view->topButton()->isVisible());
            // The row puts "VIP " before the item's own title, once.
            QStringList vipRows;
            // Looks at visible labels alone, since hidden ones may hold text the user does not
            // see.
            for (const QLabel* l : host.root.findChildren<QLabel*>())
                if (l->isVisible() && l->text().contains(QLatin1String("VIP")))
                    vipRows << l->text();
            EXPECT_TRUE(vipRows.contains(QStringLiteral("VIP 专享解读"))) << vipRows.join(QLatin1Char('|')).toStdString();
            for (const QString& t : vipRows)
                EXPECT_FALSE(t.contains(QLatin1String("VIP VIP"))) << t.toStdString();
            // The article cards show their pictures, not the grey placeholder.
            const auto pictures = host.root.findChildren<MyCachedNetworkImage*>();
            EXPECT_FALSE(pictures.isEmpty());
            // Waits for loading to end, whatever the result. The loop after it then demands
            // Loaded, so a failed picture is reported with its address instead of as a timeout.
            WAIT_UNTIL(std::ranges::none_of(pictures, [](const MyCachedNetworkImage* i) { return i->state() == MyCachedNetworkImage::State::Loading; }));
            for (const MyCachedNetworkImage* i : pictures)
                EXPECT_EQ(i->state(), MyCachedNetworkImage::State::Loaded) << i->url().toStdString();
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_flash_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 0, 414, 400)));
            // Scrolling down swaps the two buttons: at the top of the list the refresh button
            // shows, and at 400 the one that leads back to the top takes its place.
            host.view->list()->verticalScrollBar()->setValue(400);
            QTest::qWait(20);
            EXPECT_TRUE(host.view->topButton()->isVisible());
            EXPECT_FALSE(host.view->refreshButton()->isVisible());
        }
        {
            FlashHost host(symbolOf("USOIL", "GOODS"));
            WAIT_UNTIL(flashCalls().size() >= 1 && host.view->emptyLabel()->isVisible());
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_flash_empty_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 280, 414, 80), 2.5));
        }
        // The service now answers with a body that is not JSON, which must show as an error with a
        // retry button and not as an empty list.
        behave(QStringLiteral("/market"), QStringLiteral("text"));
        {
            FlashHost host(symbolOf("XAUUSD", "GOODS"));
            WAIT_UNTIL(host.view->error().has_value());
            EXPECT_EQ(*host.view->error(), QStringLiteral("加载快讯失败，请稍后重试"));
            EXPECT_TRUE(host.view->retryButton()->isVisible());
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_flash_error_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 260, 414, 120), 2.5));
        }
        // Undone before the second skin; with the text answer still in place its first block would
        // never get 19 rows.
        sim.detail().behaviours.clear();
        sim.routes().clearCalls(sim::DetailService::servedRoutes());
    }
}

TEST_F(FlashSim, AFailedRequestShowsTheFailureNotAnEmptyList)
{
    behave(QStringLiteral("/market"), QStringLiteral("http500"));
    FlashHost host(symbolOf("XAUUSD", "GOODS"));
    // Waits for either outcome, so that a failure wrongly shown as an empty list is caught by the
    // next assertion with its message and does not run into a timeout.
    WAIT_UNTIL(!flashCalls().isEmpty() && (host.view->error().has_value() || host.view->emptyLabel()->isVisible()));
    ASSERT_TRUE(host.view->error().has_value()) << "a failed request read as the end of the list";
    EXPECT_EQ(*host.view->error(), QStringLiteral("加载快讯失败，请稍后重试"));
    EXPECT_TRUE(host.view->retryButton()->isVisible());
    EXPECT_TRUE(host.view->hasMore()) << "the list keeps its place";

    // Retried once the service answers again, the list fills.
    sim.detail().behaviours.clear();
    // The behaviour must be cleared before the click, or the retry would get the same failure
    // again.
    host.view->retryButton()->click();
    WAIT_UNTIL(host.view->items().size() == 19);
    EXPECT_FALSE(host.view->error().has_value());
}

TEST_F(FlashSim, RowsAreMeasuredAtTheWidthTheyShowIn)
{
    // Measured before the list pane was laid out, the rows took a guessed width: too tall at
    // 414 (text wrapped early) or too short at a wider one (text clipped).
    FlashHost host(symbolOf("XAUUSD", "GOODS"));
    WAIT_UNTIL(host.view->items().size() == 19);
    QTest::qWait(20);
    // Compares up to three heights for a row: the one measured for the given width, the one the
    // list has stored, and the one its widget was laid out with. The options here have to match
    // those the view uses for its rows, or the measured heights differ for reasons other than
    // width.
    const auto heightsAt = [&](int width) {
        QList<int> want, got;
        NewsItem::Options o;
        o.itemType = NewsItemType::eMarketNews;
        o.skipAnimation = true;
        o.isVoicing = false;
        o.width = width;
        for (int i = 0; i < host.view->items().size(); ++i) {
            want << NewsItem::measureHeight(host.view->items()[i], o);
            got << host.view->list()->rows().heightAt(i);
            // Rows are keyed by their index as text. A row without a widget skips the widget
            // checks, but its stored height is still compared below.
            if (auto* row = qobject_cast<NewsItem*>(host.view->list()->rowWidget(QString::number(i)))) {
                EXPECT_EQ(row->rowHeight(), want.last()) << "row " << i << " laid out at another width";
                EXPECT_LE(row->contentView()->geometry().right(), width) << "row " << i << " is cut at the right";
            }
        }
        EXPECT_EQ(got, want) << "at " << width;
    };
    // Uses the viewport's width, not the host's, because that is the room the rows really have.
    heightsAt(host.view->list()->viewport()->width());
    host.root.resize(1280, 640);
    QTest::qWait(20);
    heightsAt(host.view->list()->viewport()->width());
    // Confirms that the list followed the resize. If it had stayed near 414, the second comparison
    // would merely have repeated the first.
    EXPECT_GT(host.view->list()->viewport()->width(), 1200);
}

// A calendar row spreads its stars, figures and chip over the list at every width: in a wide
// tab it used to keep the float window's form, capped at 500, and sat in the left half.
TEST_F(FlashSim, TheCalendarRowSpansTheListAtEveryWidth)
{
    FlashHost host(symbolOf("XAUUSD", "GOODS"));
    WAIT_UNTIL(host.view->items().size() == 19);
    // Finds the first calendar row, and the test stops if there is none, since its index is the
    // key for the row's widget.
    int at = -1;
    for (int i = 0; i < host.view->items().size() && at < 0; ++i)
        if (host.view->items()[i]->newsType == NewsType::eDataContenType)
            at = i;
    ASSERT_GE(at, 0);
    const QString key = QString::number(at);
    // Made at the first width, then the tab widened and narrowed again.
    for (int width : {414, 1280, 414}) {
        SCOPED_TRACE(width);
        host.root.resize(width, 640);
        // Looked up again at each use, because a resize may leave the list with a different widget
        // for the row.
        const auto row = [&] { return qobject_cast<NewsItem*>(host.view->list()->rowWidget(key)); };
        const auto laidOut = [&] {
            const int vw = host.view->list()->viewport()->width();
            // The viewport may be a little narrower than the host: at 1280 a width from 1241 to
            // 1280 passes. The lower bound rejects the width left over from the previous pass, and
            // the row has to have reached the same width.
            return vw > width - 40 && vw <= width && row() && row()->width() == vw;
        };
        WAIT_UNTIL(laidOut());
        const int w = host.view->list()->viewport()->width();
        NewsItem* item = row();
        // Gives a part's right edge in the row's own coordinates, however deeply the part is
        // nested, so it can be compared with the row's width.
        const auto rightOf = [&](QWidget* part) { return part->mapTo(item, QPoint(part->width(), 0)).x(); };
        auto* chip = item->findChild<CalendarMoreLessItem*>();
        auto* stars = item->findChild<IconStar*>();
        const auto values = item->findChildren<QLabel*>(QStringLiteral("calendarValue"));
        ASSERT_TRUE(chip && stars);
        ASSERT_EQ(values.size(), 3);
        EXPECT_LE(rightOf(chip), w);
        // In a viewport 1280 wide the chip must reach at least 960, which a row capped at 500
        // could not do. At 414 the bound is 310.
        EXPECT_GE(rightOf(chip), w * 3 / 4) << "the chip sits at the row's right end";
        EXPECT_GE(rightOf(stars), w / 2);
        for (QLabel* l : values) {
            // A label narrower than its size hint has less room than its text needs.
            EXPECT_GE(l->width(), l->sizeHint().width()) << "a figure is squeezed";
            EXPECT_LE(rightOf(l), w);
        }
        EXPECT_GE(rightOf(values.last()), w / 2) << "the figures crowd the left half";
    }
}

// A skin switch while the tab is open leaves it as a tab opened in the new skin shows itself:
// the rows in view are painted again in the new skin's colours.
TEST_F(FlashSim, ASkinSwitchWhileOpenLooksLikeATabOpenedInIt)
{
    // Waits for the rows, then the pictures, then the animations, so that a snapshot does not
    // catch a half-drawn tab.
    const auto settled = [](FlashHost& host) {
        WAIT_UNTIL(host.view->items().size() == 19);
        WAIT_UNTIL(std::ranges::none_of(host.root.findChildren<MyCachedNetworkImage*>(), [](const MyCachedNetworkImage* i) {
            return i->state() == MyCachedNetworkImage::State::Loading;
        }));
        WAIT_UNTIL(testkit::animationsSettled(&host.root));
    };
    // Pixels in the skin's text colours over its ground: the core of the rows' texts. Times and
    // hover differ between two tabs; the inks they are written in do not.
    const auto inked = [](const QImage& img) {
        return testkit::pixelsNear(img, SkinMgr::blendOver(SkinMgr::onSurface(), SkinMgr::surface()), 10)
               + testkit::pixelsNear(img, SkinMgr::blendOver(SkinMgr::onSurfaceHigh(), SkinMgr::surface()), 10);
    };
    struct Case { const char* name; int from; int to; };
    for (const Case& c : {Case{"light_to_dark", 0, 1}, Case{"dark_to_light", 1, 0}}) {
        SCOPED_TRACE(c.name);
        // The reference is a tab opened in the target skin. It is closed again before the skin
        // goes back, so it does not live through the switch.
        SkinMgr::setSkinIndex(c.to);
        QImage want;
        {
            FlashHost fresh(symbolOf("XAUUSD", "GOODS"));
            settled(fresh);
            want = testkit::grabSnapshot(&fresh.root, QStringLiteral("detail_flash_opened_") + QLatin1String(c.name));
        }
        // The second tab must be built in the starting skin; its rows would otherwise have the
        // target colours from the beginning and the switch would prove nothing.
        SkinMgr::setSkinIndex(c.from);
        FlashHost host(symbolOf("XAUUSD", "GOODS"));
        settled(host);
        SkinMgr::setSkinIndex(c.to);
        settled(host);
        const QImage got = testkit::grabSnapshot(&host.root, QStringLiteral("detail_flash_switched_") + QLatin1String(c.name));
        EXPECT_TRUE(testkit::hasGround(got, SkinMgr::surface()));
        // Makes sure the reference has enough text pixels for the ratio to mean something.
        ASSERT_GT(inked(want), 500);
        // A share is asked for because times and hover differ between the tabs: if the reference
        // has 1000 such pixels, the switched tab needs more than 700.
        EXPECT_GT(inked(got), inked(want) * 7 / 10) << "rows kept the colours of the skin they were made in";
    }
}
