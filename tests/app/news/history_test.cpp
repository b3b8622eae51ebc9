/*
 * Checks how older news is requested, limited and merged into categories. The limiter runs on a
 * fixed clock that moves when a test advances it. The History fixture redirects the service URLs
 * to an in-process simulator, builds the categories through the navigation bar request, and then
 * pages them while counting the notices that a merge posts. Tests read the simulator's recorded
 * calls to see which route was used, and the category's list to see what entered it. NewsMag is
 * shared by the whole process, so it is reset before and after a test. The classify socket and the
 * merge itself are also driven directly.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/core/net/serviceconfig.h"
#include "app/news/flashvisibility.h"
#include "app/news/newwebsocket2.h"
#include "app/news/newshistoryrequest.h"
#include "app/news/newsmajorrequest.h"
#include "app/news/newsmag.h"
#include "app/news/plusfilter.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace app;

// ---- the request limit, on the injected clock

class RateLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the clock fixed, the age of a request is exactly the sum of the advances, however
        // slowly the test runs.
        corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'750'000'000'000));
        req.warningPresenter = [this](std::function<void()> closed) {
            ++warnings;
            // The closer is kept and not called, so the warning counts as showing until the test
            // closes it.
            pendingClose = std::move(closed);
        };
    }
    // Removes the fixed time, which would otherwise carry over into later tests of the same
    // process.
    void TearDown() override { corekit::Clock::setSource({}); }
    // The answer, or none while the refusal waits for the warning to close.
    std::optional<bool> ask()
    {
        std::optional<bool> got;
        req.checkAndRecordFlashRequest([&got](bool ok) { got = ok; });
        return got;
    }
    void closeWarning()
    {
        ASSERT_TRUE(pendingClose);
        // The member is emptied before the call, so a warning raised during it can store its own
        // closer, and closing twice for one warning fails the assertion above.
        std::exchange(pendingClose, {})();
    }
    NewsHistoryRequest req{[] { return QStringList{}; }, [] { return qint64(-8200); }};
    int warnings = 0;
    std::function<void()> pendingClose;
};

TEST_F(RateLimit, FifteenPassTheSixteenthWarnsOnceAndLaterRefusalsAreSilent)
{
    // Requests are admitted at 0, 1, ... 14 s, and the loop leaves the clock at 15 s, where the
    // sixteenth is refused.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(ask(), std::optional<bool>(true)) << i;
        corekit::Clock::advanceMs(1000);
    }
    EXPECT_EQ(ask(), std::nullopt) << "the refusal comes after the warning closes";
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(req.warnShowing());
    EXPECT_EQ(ask(), std::optional<bool>(false)) << "no second warning while one is open";
    EXPECT_EQ(warnings, 1);
    closeWarning();
    EXPECT_FALSE(req.warnShowing());

    // The clock now reads 45 s, so the oldest admitted request is 45 s old and all 15 still count.
    corekit::Clock::advanceMs(30000); // still inside the window of the 15 admitted
    EXPECT_EQ(ask(), std::optional<bool>(false));
    EXPECT_EQ(warnings, 1) << "refusals within 60 s after closing are silent";

    // At 45 + 16 = 61 s the request from 0 s has left the window. The three refusals at 15, 15 and
    // 45 s must not have been recorded, or they would fill the freed place and this request would
    // be refused too.
    corekit::Clock::advanceMs(16000); // the first admitted request aged past 60 s
    EXPECT_EQ(ask(), std::optional<bool>(true));
}

TEST_F(RateLimit, ARequestBeyondTheFloorIsSkippedAndNotCounted)
{
    auto cat = std::make_shared<NewsCategoryModel>(std::make_shared<std::vector<qint64>>(std::vector<qint64>{1}), -8200,
                                                   QList<NewsModelPtr>{}, QStringLiteral("m"));
    // One day makes no difference to the limiter; what matters is that 3601 days back lies beyond
    // the oldest date that history is fetched for.
    const QDateTime old = corekit::Clock::now().addDays(-3601);
    // Twenty attempts exceed the limit of 15, so counting them would raise a warning here and
    // leave no room for the 15 requests that follow.
    for (int i = 0; i < 20; ++i)
        req.reqNewshistory(old, cat, false);
    EXPECT_EQ(warnings, 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(ask(), std::optional<bool>(true)) << i;
}

// ---- history pages against the simulator

class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        mag().resetForTests();
        ASSERT_TRUE(server.start());
        // The URLs must be in place before the navigation bar request below, which is the first to
        // use them.
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL"})
            qputenv(v, server.httpBase().toUtf8());
        qputenv("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/files")).toUtf8());
        session.setToken(QStringLiteral("tk1"));
        // Replaced by a function that does nothing, so no flash feed opens by itself and adds
        // items while a test compares lists.
        mag().connectFlashSocket = [] {};
        historyPosts = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strHistoryNewsKey,
                                                                     [this](const QVariant&) { ++posted; });
        // This request creates the categories that main() and category() look up. The optional
        // tells an answer that has not come from one that has, whatever its value.
        std::optional<ordered_json> built;
        mag().requestNewsNavBar([&](const ordered_json& r) { built = r; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return built.has_value(); }, 10000));
        ASSERT_EQ(*built, ordered_json(true));
        // Forgets the calls made during set-up, so that last() and paths() report what the test
        // itself caused.
        server.routes().clearCalls(sim::FlashFeed::restRoutes());
    }
    void TearDown() override
    {
        // The observer holds a pointer to this fixture, so it has to go before the fixture does.
        corekit::NotifyCenter::instance().removeCallback(historyPosts);
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL", "QUVIO_FILES_URL"})
            qunsetenv(v);
        PlusFilterBridge::resetForTests();
        mag().resetForTests();
    }
    static NewsMag& mag() { return NewsMag::instance(); }
    NewsCategoryPtr main() { return mag().getCategoryModelById(mag().mainId()); }
    NewsCategoryPtr category(qint64 id) { return mag().getCategoryModelById(id); }
    // Pages the category from now and waits for the merge's notice.
    bool page(const NewsCategoryPtr& c, bool clean = true)
    {
        // The count is taken before the request and compared afterwards, which lets a test page
        // several times without resetting anything. The result is false if no notice comes within
        // 10 s, so a page that is expected to fail needs another way to wait.
        const int before = posted;
        mag().reqNewshistory(corekit::Clock::now(), c, clean);
        return QTest::qWaitFor([&] { return posted > before; }, 10000);
    }
    QStringList paths()
    {
        QStringList out;
        for (const sim::HttpCall& c : server.routes().callsOf(sim::FlashFeed::restRoutes()))
            out << QString::fromUtf8(c.method) + QLatin1Char(' ') + c.path;
        return out;
    }
    const sim::HttpCall* last(const QString& path)
    {
        const QList<sim::HttpCall>& calls = server.routes().calls(path);
        // Null means that the path was not called. Otherwise the pointer refers into the recorded
        // calls, so read it before they are cleared or the path is requested again.
        return calls.isEmpty() ? nullptr : &calls.last();
    }
    static QStringList ids(const NewsCategoryPtr& c)
    {
        QStringList out;
        // Date headers sit in the same list as the news items. They are left out so that
        // comparisons name items alone.
        for (const auto& n : c->newsList)
            if (n->newsType != NewsType::eVDateHeader)
                out << n->id;
        return out;
    }
    static ordered_json row(const char* id, const char* content = "正文", const char* time = nullptr)
    {
        // Without a time the row is two minutes old in Beijing time: 8 * 3600 - 120 = 28680 s are
        // added to UTC, so 04:00:00 UTC gives 11:58:00. This keeps it just below a page that
        // starts from now.
        const QString t = time ? QString::fromLatin1(time)
                               : corekit::Clock::now().toUTC().addSecs(8 * 3600 - 120).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return ordered_json{{"id", id}, {"time", t.toStdString()}, {"channel", {1}}, {"data", {{"content", content}, {"title", ""}}}};
    }

    // Declared first, so the directories are removed after the session and the server are gone.
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer server;
    int posted = 0;
    int historyPosts = 0;
};

TEST_F(History, EachCategoryUsesItsRoute)
{
    ASSERT_TRUE(page(main()));
    ASSERT_NE(last(QStringLiteral("/get_flash_list")), nullptr);
    const sim::HttpCall& brand = *last(QStringLiteral("/get_flash_list"));
    EXPECT_EQ(brand.query.queryItemValue(QStringLiteral("channel")), QStringLiteral("-8200"));
    EXPECT_TRUE(brand.query.hasQueryItem(QStringLiteral("speaker")));
    EXPECT_FALSE(brand.query.hasQueryItem(QStringLiteral("vip")));
    const QString maxTime = brand.query.queryItemValue(QStringLiteral("max_time"), QUrl::FullyDecoded);
    EXPECT_TRUE(QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << maxTime.toStdString();
    EXPECT_EQ(main()->lastPageCount, 3);
    EXPECT_EQ(ids(main()).size(), 3);
    EXPECT_NE(last(QStringLiteral("/flash/hot")), nullptr);
    // Every third id of a page is labelled by the hot route.
    int labelled = 0;
    // The comparison adds 1 for a match. A page of three has a single third id, hence one label.
    for (const auto& n : main()->newsList)
        labelled += n->hot == QStringLiteral("沸");
    EXPECT_EQ(labelled, 1);

    ASSERT_TRUE(page(category(12)));
    // A category other than the main one is asked for by its id as a JSON array. The value is
    // fully decoded before the comparison because brackets may travel percent-encoded.
    const sim::HttpCall* classify = last(QStringLiteral("/flash"));
    ASSERT_NE(classify, nullptr);
    EXPECT_EQ(classify->query.queryItemValue(QStringLiteral("classify"), QUrl::FullyDecoded), QStringLiteral("[12]"));
    EXPECT_EQ(QString::fromUtf8(classify->header("x-token")), QStringLiteral("tk1"));
    EXPECT_EQ(ids(category(12)).size(), 3);

    // A chosen hot level moves both categories to the /flash route, and the main category no
    // longer uses its own list route.
    mag().hotLevelSet() = {QStringLiteral("热")};
    server.routes().clearCalls(sim::FlashFeed::restRoutes());
    ASSERT_TRUE(page(main()));
    ASSERT_TRUE(page(category(12)));
    QStringList hotParams;
    for (const sim::HttpCall& c : server.routes().calls(QStringLiteral("/flash")))
        hotParams << c.query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded);
    ASSERT_EQ(hotParams.size(), 2);
    // Calls are recorded in order, so the first belongs to the main category, which names a
    // channel, and the second to category 12, which names its classify id.
    EXPECT_TRUE(hotParams[0].contains(QStringLiteral("\"channel\"")));
    EXPECT_TRUE(hotParams[1].contains(QStringLiteral("\"classify\":[12]")));
    EXPECT_FALSE(paths().contains(QStringLiteral("GET /get_flash_list")));
}

TEST_F(History, AVipUsersRowIsReadFromItsDetail)
{
    session.setVip(true);
    ASSERT_TRUE(page(main()));
    const sim::HttpCall* brand = last(QStringLiteral("/get_flash_list"));
    ASSERT_NE(brand, nullptr);
    // The vip parameter is present for a vip user, whereas the ordinary user's request leaves it
    // out entirely.
    EXPECT_EQ(brand->query.queryItemValue(QStringLiteral("vip")), QStringLiteral("1"));
    const sim::HttpCall* detail = last(QStringLiteral("/get_flash_detail"));
    ASSERT_NE(detail, nullptr);
    const QString vipId = detail->query.queryItemValue(QStringLiteral("flash_id"));
    ASSERT_EQ(mag().historyRequest().vipDetails().size(), 1);
    NewsModelPtr shown;
    for (const auto& n : main()->newsList)
        if (n->id == vipId)
            shown = n;
    ASSERT_TRUE(shown);
    // The stored detail goes through the same parser as the listed item, so the two contents can
    // be compared directly even if parsing changes the text.
    const NewsModel fromDetail = NewsModel::fromJson(mag().historyRequest().vipDetails().first());
    EXPECT_EQ(shown->content, fromDetail.content);
}

TEST_F(History, APageSkipsWhatMustNotEnterAndABrokenRowLeavesTheRestMerging)
{
    ordered_json calendar = row("cal", "数据");
    calendar["type"] = 1;
    calendar["data"]["data_id"] = 7;
    // The second "a" is a repeat, the row with id 5 and "bad" cannot be read, and "live" is
    // refused for its text. The row from 2010 lies beyond the floor and ends the reading: "after"
    // is recent and well formed, yet it is not listed because it comes later. That leaves a, img,
    // cal and b, a count of 4.
    const ordered_json rows = ordered_json::array({
        row("a"), row("a"), ordered_json{{"id", 5}}, row("img", "<img src='x.png'>"), calendar, row("live", "正在直播：发布会"),
        ordered_json{{"id", "bad"}, {"data", "not an object"}, {"time", 5}}, row("b"),
        row("old", "旧", "2010-01-01 00:00:00"), row("after")});
    server.flashFeed().nextHistoryData = rows;
    ASSERT_TRUE(page(main()));
    // A picture item is listed; a live-stream item, a repeated id and unreadable rows are not.
    EXPECT_EQ(ids(main()), (QStringList{"a", "img", "cal", "b"}));
    EXPECT_EQ(main()->lastPageCount, 4);
    // The simulator labels every third id of the page "沸": "cal" and "b" are third and sixth.
    for (const auto& n : main()->newsList) {
        // Counting a, img, cal, live, bad, b gives the third and sixth places, so ids that were
        // not listed still take a place in the hot request.
        if (n->id == QLatin1String("b")) {
            EXPECT_EQ(n->hot, QStringLiteral("沸"));
        }
        if (n->id == QLatin1String("cal")) {
            EXPECT_TRUE(n->hot.isEmpty()) << "calendar items take no hot label";
        }
    }

    // The sole row lies beyond the floor. As the page is a clean one, the earlier items go as well
    // and nothing replaces them.
    server.flashFeed().nextHistoryData = ordered_json::array({row("o1", "x", "2011-01-01 00:00:00")});
    ASSERT_TRUE(page(main()));
    EXPECT_EQ(main()->lastPageCount, 0);
    EXPECT_TRUE(main()->newsList.isEmpty()) << "no date headers either";
}

TEST_F(History, ABadStatusOrShapeLeavesTheCategoryAsItWas)
{
    ASSERT_TRUE(page(main()));
    const QStringList before = ids(main());
    for (const ordered_json& control : {ordered_json{{"status", 500}}, ordered_json{{"data", "text"}}}) {
        if (control.contains("status"))
            server.flashFeed().nextHistoryStatus = control["status"].get<int>();
        else
            server.flashFeed().nextHistoryData = control["data"];
        // The wait is for the request to reach the server, not for a merge notice. The further 100
        // ms leave time for the reply to be handled before the list is compared.
        const int n = int(server.routes().callsOf(sim::FlashFeed::restRoutes()).size());
        mag().reqNewshistory(corekit::Clock::now(), main(), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(server.routes().callsOf(sim::FlashFeed::restRoutes()).size()) > n; }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(ids(main()), before);
    }
}

TEST_F(History, APlusMemberPagesThroughTheCustomListAndItsCounts)
{
    session.setMembershipCode(4);
    // The filter is stored before syncWithAuth(), which is what brings it into effect for the
    // member set above.
    corekit::LocalStorageUtil::setData(PlusFilterMag::kStoreKey,
                                       ordered_json::parse(R"({"match_mode":"all","exclude_kinds":[1]})"));
    PlusFilterBridge::syncWithAuth();
    ASSERT_TRUE(PlusFilterBridge::isFiltering());
    ASSERT_TRUE(page(main()));
    const sim::HttpCall* custom = last(QStringLiteral("/v2/customize/flash"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(QString::fromUtf8(custom->header("x-app-id")), ServiceConfig::appId(HeaderFamily::UserServices));
    const ordered_json body = custom->json();
    EXPECT_EQ(body["data"]["exclude_kinds"], ordered_json::parse("[1]"));
    ASSERT_TRUE(body["data"]["max_time"].is_string());
    // The page's rows are the simulator's timeline; its items carry their own kinds.
    const ordered_json served =
        server.flashFeed().historyRows(QString::fromStdString(body["data"]["max_time"].get<std::string>()), 6);
    qint64 excluded = 0;
    for (const ordered_json& r : served)
        excluded += r["kinds"][0]["id"] == 1;
    // At least one row must be excluded and one kept, or a wrong count could pass unnoticed. With
    // 2 of 6 excluded, for example, shown is 4 and filtered is 2.
    ASSERT_GT(excluded, 0);
    ASSERT_LT(excluded, 6);
    EXPECT_EQ(PlusFilterMag::instance().shownCount(), std::optional<qint64>(6 - excluded));
    EXPECT_EQ(PlusFilterMag::instance().filteredCount(), std::optional<qint64>(excluded));
    EXPECT_FALSE(paths().contains(QStringLiteral("GET /get_flash_list")));
}

TEST_F(History, FilteredPagesCarryTheirFlagsAndReplaceARepeatedIdInPlace)
{
    NewsCategoryPtr c = category(12);
    bool done = false;
    // This path reports its end through a callback and not through page(), so the flag has to be
    // reset before a further request.
    NewsMajorRequestMag::instance().reqFilteredHistory(corekit::Clock::now(), c, true, true, 2, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    const sim::HttpCall* call = last(QStringLiteral("/flash"));
    ASSERT_NE(call, nullptr);
    const ordered_json params =
        corekit::parseJson(call->query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8());
    EXPECT_EQ(params["type"], 2);
    EXPECT_EQ(params["important"], true);
    EXPECT_EQ(params["classify"], ordered_json::parse("[12]"));
    EXPECT_EQ(c->newsList.size(), 3);

    // The same id again replaces its row.
    ordered_json again = row("again");
    server.flashFeed().nextHistoryData = ordered_json::array({again});
    done = false;
    NewsMajorRequestMag::instance().reqFilteredHistory(corekit::Clock::now(), c, false, false, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    // The id stays the same and the text changes. The list must remain at 3 + 1 = 4 items, with
    // the new text in the row's old place at the end.
    again["data"]["content"] = "改过";
    server.flashFeed().nextHistoryData = ordered_json::array({again});
    done = false;
    NewsMajorRequestMag::instance().reqFilteredHistory(corekit::Clock::now(), c, false, false, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(c->newsList.size(), 4);
    EXPECT_EQ(c->newsList.last()->content, QStringLiteral("改过"));

    // An optional, so that an empty answer would end the wait and fail on the ids below instead of
    // running into the timeout.
    std::optional<QList<NewsModelPtr>> latest;
    NewsMajorRequestMag::instance().reqImportantQuvioNow([&](QList<NewsModelPtr> l) { latest = l; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest.has_value(); }, 10000));
    // The simulator's page of 3, its picture-only item (sim11) among them.
    QStringList latestIds;
    for (const auto& n : *latest)
        latestIds << n->id;
    EXPECT_EQ(latestIds, (QStringList{"sim10", "sim11", "sim12"}));
    for (const auto& n : *latest)
        EXPECT_EQ(n->important, 1);
}

// An item a filtered page listed is known to its category: a push of it is not listed a
// second time, and its delete leaves no copy behind.
TEST_F(History, AnItemAFilteredPageListedIsListedOnceWhenPushedAndGoesWithItsDelete)
{
    NewsCategoryPtr c = category(12);
    mag().setCurCategory(c);
    ordered_json listed = row("f1");
    // The push below copies this row, so both name category 12 and concern the same list.
    listed["classify"] = {12};
    server.flashFeed().nextHistoryData = ordered_json::array({listed});
    bool done = false;
    NewsMajorRequestMag::instance().reqFilteredHistory(corekit::Clock::now(), c, true, false, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    ASSERT_EQ(ids(c).count(QStringLiteral("f1")), 1);

    ordered_json push = listed;
    push["action"] = 1;
    // The call goes straight to the message handler, and the list is checked without waiting
    // because the handling is complete on return.
    mag().receiveMsg(push, mag().mainId(), true);
    EXPECT_EQ(ids(c).count(QStringLiteral("f1")), 1);
    // Action 3 deletes. Had the push added a second copy, or had the category not known the id
    // from the filtered page, an f1 would remain.
    push["action"] = 3;
    mag().receiveMsg(push, mag().mainId(), true);
    EXPECT_EQ(ids(c).count(QStringLiteral("f1")), 0);
}

// ---- the classify socket against the simulator

TEST_F(History, TheClassifySocketFollowsTheCategoryOnScreen)
{
    NewWebSocket2 ws;
    ws.setEndpoint(server.classifyWsUrl());
    sim::ClassifySocketService& sim = server.classify();
    mag().setCurCategory(main());
    // Cleared after the category is chosen, so the route check further down sees what the socket's
    // opening caused.
    server.routes().clearCalls(sim::FlashFeed::restRoutes());

    // Setting an id is enough to open the connection; no separate connect call is made.
    ws.setSubcribeID(7);
    // Starts as true, so the check fails unless the callback really ran and found nothing
    // received. The 800 ms stay below the 1 s delay of the subscribe.
    bool early = true;
    ASSERT_TRUE(testkit::passTimersOf(800, [&] { early = !sim.received().isEmpty(); }));
    EXPECT_FALSE(early) << "the subscribe follows the open by 1 s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.received().isEmpty(); }, 10000));
    EXPECT_EQ(sim.received(), QStringList{QStringLiteral(R"({"action":"subscribe","ids":["7"]})")});
    EXPECT_EQ(sim.paths(), QStringList{QStringLiteral("/flash_ws")});
    EXPECT_FALSE(paths().contains(QStringLiteral("GET /flash"))) << "the main category pages nothing on open";

    // On an open connection a new id sends one more message and does not reconnect: two messages,
    // still one connection.
    ws.setSubcribeID(12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.received().size() == 2; }, 10000));
    EXPECT_EQ(sim.received().last(), QStringLiteral(R"({"action":"subscribe","ids":["12"]})"));
    EXPECT_EQ(sim.connectionCount(), 1);

    // Dropped: the new connection subscribes to the latest id and pages the category from now.
    mag().setCurCategory(category(12));
    // The counts continue across the drop: the third message comes from the second connection,
    // hence two recorded paths.
    sim.dropConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.received().size() == 3; }, 10000));
    EXPECT_EQ(sim.received().last(), QStringLiteral(R"({"action":"subscribe","ids":["12"]})"));
    EXPECT_EQ(sim.paths().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return last(QStringLiteral("/flash")) != nullptr; }, 10000));
    EXPECT_EQ(last(QStringLiteral("/flash"))->query.queryItemValue(QStringLiteral("classify"), QUrl::FullyDecoded),
              QStringLiteral("[12]"));

    ordered_json pushed = row("live12");
    pushed["action"] = 1;
    pushed["classify"] = ordered_json::array({12});
    // Without a channel, the classify id alone has to bring the item into category 12.
    pushed.erase("channel");
    EXPECT_EQ(sim.push(pushed), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids(category(12)).contains(QStringLiteral("live12")); }, 10000));

    ws.closeSocket2();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.connectionCount() == 0; }, 10000));
}

TEST(ClassifySocket, TwoOpensWithinTheWaitMakeOneConnection)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    NewWebSocket2 ws;
    ws.setEndpoint(server.classifyWsUrl());
    // The calls follow each other without the event loop running, so the second arrives while the
    // first open is still pending.
    ws.connectToWebSocket2(3);
    ws.connectToWebSocket2(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.classify().received().isEmpty(); }, 10000));
    // A later message on the open connection: a second connection would have come before it.
    const qsizetype heard = server.classify().received().size();
    ws.setSubcribeID(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.classify().received().size() > heard; }, 10000));
    EXPECT_EQ(server.classify().paths().size(), 1);
    EXPECT_EQ(NewWebSocket2::encode(12), QByteArray(R"({"action":"subscribe","ids":["12"]})"));
}

TEST_F(History, AMergeKeepsLiveItemsNewerThanACleanPageAndPutsEveryRoadInTimeOrder)
{
    NewsCategoryPtr c = main();
    // A row of the main channel `secondsAgo` old, in the service's Beijing text.
    auto timed = [](const char* id, int secondsAgo, const char* content = "正文") {
        ordered_json r = row(id, content);
        // Replaces the default time of row(): 1800 gives a text half an hour before the present
        // Beijing time.
        r["time"] = corekit::Clock::now().toUTC().addSecs(8 * 3600 - secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        return r;
    };
    auto item = [&](const char* id, int secondsAgo) { return std::make_shared<NewsModel>(NewsModel::fromJson(timed(id, secondsAgo))); };
    const QDateTime floor = NewsHistoryRequest::historyFloor();
    NewsHistoryRequest& req = mag().historyRequest();

    // An item that came live while a fresh page was on its way is newer than the page.
    c->clearNews();
    c->addNews(item("old", 1800));
    c->addNews(item("live", 0), true);
    // The page was asked 30 s ago.
    req.analyzeHistoryDate({timed("p1", 120), timed("p2", 180)}, floor, c, true, false, false,
                           corekit::Clock::now().addSecs(-30));
    EXPECT_EQ(ids(c), (QStringList{"live", "p1", "p2"})) << "the older item goes with the clean page";

    // A page that overlaps what is held (a row between two held ones) merges by time.
    req.analyzeHistoryDate({timed("p1b", 90), timed("p4", 240)}, floor, c, false, false, false);
    EXPECT_EQ(ids(c), (QStringList{"live", "p1b", "p1", "p2", "p4"}));

    // A page whose rows the category refuses still moves the cursor below them, so the next
    // page is not this one again.
    const QDateTime cursor = c->oldestTime;
    req.analyzeHistoryDate({timed("s1", 600, "正在直播"), timed("s2", 660, "正在直播")}, floor, c, false, false, false);
    EXPECT_EQ(c->lastPageCount, 0);
    EXPECT_LT(c->oldestTime, cursor);
    // The cursor stands at the older refused row, 660 s back. Two seconds of tolerance cover the
    // whole-second time text and the clock moving on between the two readings.
    EXPECT_NEAR(double(c->oldestTime.toSecsSinceEpoch()), double(corekit::Clock::now().toSecsSinceEpoch() - 660), 2.0);
}
