/*
 * Checks the bookmark state kept on the client: marked keys, the cached folder list, the stored
 * folder order, hot levels and the paged lists of the list controller. Most tests seed the
 * simulated service for a user, call the cache or the controller, let the event loop deliver the
 * reply, and compare state, change signals and recorded requests. The two are linked, since
 * signing out through the cache also empties the controller's lists. Delays, failures and refusals
 * apply to later requests, so they are set before the call they are meant for.
 */
#include "waituntil.h"
#include "bookmarkfixture.h"

#include "app/account/userinfomag.h"
#include "qtrywait.h"

using namespace app;
using bookmarktest::BookmarkSimTest;

namespace {

// One form in which the service may answer a batch check. The name labels the test, and the shape
// is handed to the simulator.
struct Shape {
    const char* name;
    const char* shape;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BatchCheckShapes : public BookmarkSimTest, public ::testing::WithParamInterface<Shape> {};

// Keeps the order of the folders, so one comparison checks both which folders are there and how
// they are sorted.
QList<qint64> ids(const QList<BookmarkFolderModel>& folders)
{
    QList<qint64> out;
    for (const auto& f : folders)
        out << f.id;
    return out;
}

// Keeps the given order and builds the name from the id, so 7 becomes "f7".
QList<BookmarkFolderModel> folders(std::initializer_list<qint64> list)
{
    QList<BookmarkFolderModel> out;
    for (qint64 id : list)
        out << BookmarkFolderModel{id, QStringLiteral("f%1").arg(id), 0};
    return out;
}

} // namespace

TEST_P(BatchCheckShapes, ABookmarkedKeyIsMarkedAndASentOneNotListedIsUnmarkedWithOneNotification)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    sim.bookmarks().batchShape = QString::fromLatin1(GetParam().shape);
    // Both keys start marked, but only flash:2 is sent. The service does not list it, so its mark
    // goes; flash:keep was not asked about, so the reply says nothing about it.
    cache().setBookmarkedKey(QStringLiteral("flash:2"), true);
    cache().setBookmarkedKey(QStringLiteral("flash:keep"), true);
    int notified = 0;
    // Declared after the counter and so destroyed before it, which cuts the connection while the
    // captured reference is still valid.
    QObject ctx;
    QObject::connect(&cache(), &BookmarkCacheMag::changed, &ctx, [&] { ++notified; });
    // An empty text means success, so the optional is what shows whether the callback has run at
    // all.
    std::optional<QString> error;
    cache().syncBatchCheck({QStringLiteral(" flash:90001 "), QStringLiteral("flash:2"), QStringLiteral("  ")},
                           [&](QString e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000));
    EXPECT_TRUE(error->isEmpty()) << error->toStdString();
    EXPECT_TRUE(cache().isBookmarked(QStringLiteral("flash:90001")));
    EXPECT_FALSE(cache().isBookmarked(QStringLiteral("flash:2")));
    EXPECT_TRUE(cache().isBookmarked(QStringLiteral("flash:keep"))) << "a key not sent stays";
    // The reply marks one key and unmarks another, yet listeners hear of it once.
    EXPECT_EQ(notified, 1);
    const ordered_json sent = sim.routes().callsOf(sim::BookmarkService::servedRoutes()).last().json()["items"];
    EXPECT_EQ(sent, ordered_json::array({"flash:90001", "flash:2"})) << "trimmed, blanks dropped";
}

// The last argument turns the name into part of the test name, where GoogleTest accepts only
// letters, digits and underscores. That is why these names contain no spaces.
INSTANTIATE_TEST_SUITE_P(Shapes, BatchCheckShapes,
                         ::testing::Values(Shape{"DataItems", "items"}, Shape{"DataIsTheList", "list"},
                                           Shape{"ListNullThenResult", "result"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookmarkSimTest, AFailedBatchCheckChangesNothingAndReportsTheError)
{
    // The key is marked beforehand, so a failure treated as an empty reply would show up as a lost
    // mark.
    cache().setBookmarkedKey(QStringLiteral("flash:1"), true);
    struct Case { const char* name; int fail; bool refuse; };
    // The first case fails at the HTTP level. In the second fail is 0, so the request gets through
    // and the refusal comes from the service.
    for (const Case c : {Case{"http 500", 1, false}, Case{"status 500", 0, true}}) {
        sim.routes().failNext(sim::BookmarkService::servedRoutes(), c.fail, sim::BookmarkService::serviceFailure());
        if (c.refuse)
            sim.bookmarks().refuseNext = QStringLiteral("稍后再试");
        std::optional<QString> error;
        cache().syncBatchCheck({QStringLiteral("flash:1")}, [&](QString e) { error = e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000)) << c.name;
        EXPECT_FALSE(error->isEmpty()) << c.name;
        EXPECT_TRUE(cache().isBookmarked(QStringLiteral("flash:1"))) << c.name;
    }
}

TEST(BookmarkOrder, StoredOrderAppliesAndSavesOnlyPositiveFirstIds)
{
    testkit::ScopedTestDirs dirs;
    // The order is kept in local storage, so the test points it at its own directory before the
    // first read or write.
    corekit::LocalStorageUtil::init(dirs.supportDir());
    struct Case { const char* name; ordered_json stored; QList<qint64> expected; };
    // In the mixed case 5 and the text "3" count as ids, "x" does not, and the second 5 is a
    // repeat. Folder 0 leads whatever is stored, then come 5 and 3, and 7, which the stored order
    // does not mention, goes last. With no usable order the folders follow by rising id, so 7, 5,
    // 0, 3 becomes 0, 3, 5, 7.
    const Case cases[] = {
        {"mixed", ordered_json::array({5, "3", "x", 0, 5}), {0, 5, 3, 7}},
        {"none", ordered_json::array(), {0, 3, 5, 7}},
        {"not a list", ordered_json("5"), {0, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        corekit::LocalStorageUtil::setData(BookmarkFolderOrderMag::kKey, c.stored);
        EXPECT_EQ(ids(BookmarkFolderOrderMag::applyOrder(folders({7, 5, 0, 3}))), c.expected) << c.name;
    }
    // 0 and -1 are not positive and the second 4 is a repeat, which leaves 4 and 2 in the order
    // given.
    BookmarkFolderOrderMag::saveOrderIds({4, 0, -1, 4, 2});
    EXPECT_EQ(corekit::LocalStorageUtil::getData(BookmarkFolderOrderMag::kKey), ordered_json::array({4, 2}));
    // Drops folder 0 and does not sort the rest: 3, 0, 1 becomes 3, 1.
    EXPECT_EQ(ids(BookmarkFolderOrderMag::withoutAllBookmarks(folders({3, 0, 1}))), (QList<qint64>{3, 1}));
    EXPECT_TRUE(BookmarkFolderOrderMag::applyOrder({}).isEmpty());
}

TEST(BookmarkHotLookup, ReadsIdsAsTextAndSkipsEmptyLevels)
{
    // The numeric id 9 is stored under the text "9" with its level trimmed. Entry 8 has an empty
    // level and the bare 3 is not an object, so both are skipped, and two entries remain.
    const auto map = BookmarkHotLookupMag::parseReply(
        corekit::parseJson(QByteArray(R"({"status":200,"data":[{"id":9,"hot":" 火 "},{"id":"8","hot":""},3,{"id":"7","hot":"热"}]})")));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(QStringLiteral("9")), QStringLiteral("火"));
    // A data member that is not a list, or no reply at all, gives an empty map and not an error.
    EXPECT_TRUE(BookmarkHotLookupMag::parseReply(corekit::parseJson(QByteArray(R"({"data":{"id":1}})"))).isEmpty());
    EXPECT_TRUE(BookmarkHotLookupMag::parseReply(std::nullopt).isEmpty());
}

TEST_F(BookmarkSimTest, TheFolderListIsCachedAForcedFetchRaisesTheVersionAndAFailureKeepsTheCache)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // The outer optional tells whether the callback ran, the inner one whether it brought a list.
    // After a timeout the caller also gets no list, besides the failed expectation here.
    auto get = [&](bool force) {
        std::optional<std::optional<QList<BookmarkFolderModel>>> got;
        if (force)
            cache().refreshFolderListFromServer(&host, [&](auto f, QString) { got = f; });
        else
            cache().getFolderList(&host, [&](auto f, QString) { got = f; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
        return got.value_or(std::nullopt);
    };
    const auto first = get(false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ids(*first), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(cache().folderListVersion(), 0) << "a plain fetch raises no version";
    (void)get(false);
    EXPECT_EQ(paths().count(QStringLiteral("/v1/bookmark-folders")), 1) << "the cache answers";
    // Changes the service behind the cache's back. The forced fetch has to go out to see folder 9,
    // and only then does the version rise.
    sim.bookmarks().store(QStringLiteral("ua")).folders.append({9, QStringLiteral("研究")});
    EXPECT_EQ(ids(get(true).value_or(QList<BookmarkFolderModel>{})), (QList<qint64>{0, 1, 2, 9}));
    EXPECT_EQ(cache().folderListVersion(), 1);
    // Makes the next forced fetch fail. The caller gets no list, while the version stays at 1 and
    // the four folders remain cached.
    sim.routes().failNext(sim::BookmarkService::servedRoutes(), 1, sim::BookmarkService::serviceFailure());
    EXPECT_FALSE(get(true).has_value());
    EXPECT_EQ(cache().folderListVersion(), 1);
    EXPECT_EQ(ids(cache().cachedFolderList().value_or(QList<BookmarkFolderModel>{})), (QList<qint64>{0, 1, 2, 9}));
}

TEST_F(BookmarkSimTest, SignOutAndAnotherUserEmptyKeysFoldersAndLists)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // Signs ua in first, so that the second call below is a repeat by the same user and not a
    // change of user.
    cache().onLoginSucceeded(QStringLiteral("ua"));
    cache().setBookmarkedKey(QStringLiteral("flash:90001"), true);
    cache().getFolderList(&host, {});
    lists().refresh();
    settle();
    ASSERT_TRUE(cache().cachedFolderList().has_value());
    ASSERT_FALSE(lists().state().items.isEmpty());
    cache().onLoginSucceeded(QStringLiteral("ua"));
    EXPECT_TRUE(cache().isBookmarked(QStringLiteral("flash:90001"))) << "the same user signing in again keeps them";

    // Only a rise is required of the version, so the test does not depend on how often it was
    // raised before.
    const int version = cache().folderListVersion();
    emit UserInfoMag::instance().loggedOut();
    EXPECT_TRUE(cache().bookmarkedKeys().isEmpty());
    EXPECT_FALSE(cache().cachedFolderList().has_value());
    EXPECT_TRUE(lists().state().items.isEmpty());
    EXPECT_GT(cache().folderListVersion(), version);

    // Goes from ub to uc without a sign-out in between, so the change of user id alone has to
    // empty the keys.
    cache().onLoginSucceeded(QStringLiteral("ub"));
    cache().setBookmarkedKey(QStringLiteral("flash:5"), true);
    cache().onLoginSucceeded(QStringLiteral("uc"));
    EXPECT_TRUE(cache().bookmarkedKeys().isEmpty()) << "another user's keys go";
}

TEST_F(BookmarkSimTest, ARequestOfThePreviousUserAnsweredAfterSignOutIsDropped)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 200);
    cache().getFolderList(&host, {});
    lists().refresh();
    // Runs while both requests are still under way. Their replies come after 200 ms, and if they
    // were accepted, the data of ua would fill the caches again after the sign-out.
    cache().forgetUser();
    PASS_TIMERS_OF(400);
    EXPECT_FALSE(cache().cachedFolderList().has_value());
    EXPECT_TRUE(lists().state().items.isEmpty());
}

// ---------------------------------------------------------------- list controller

namespace {
// Builds one row of a list reply. The offset is the text cursor that the next request carries if
// this is the last row, and an empty hot leaves the key out instead of sending a blank one.
ordered_json entry(const char* id, const char* offset, const char* hot = "")
{
    ordered_json j{{"id", id}, {"item_id", id}, {"item_type", "flash"}, {"folder_id", 0}, {"offset", offset},
                   {"data", {{"type", 0}, {"data", {{"content", "x"}}}}}};
    if (*hot)
        j["hot"] = hot;
    return j;
}
} // namespace

TEST_F(BookmarkSimTest, PagesFollowTheTextCursorAndEndOnAnEmptyPageWithHotLevelsFilledIn)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    lists().refresh();
    // Read before the event loop runs, so the loading flag has to be set by refresh() itself.
    EXPECT_TRUE(lists().state().isFirstLoading);
    settle();
    // This is a copy, so it has to be read again after each load.
    BookmarkListState s = lists().state();
    ASSERT_EQ(s.items.size(), 10);
    EXPECT_TRUE(s.hasMore);
    EXPECT_EQ(s.items[1].itemId, QStringLiteral("90002"));
    EXPECT_EQ(s.items[1].hot, QStringLiteral("沸")) << "a flash bookmark without hot asks the flash service";
    lists().loadMore();
    settle();
    s = lists().state();
    EXPECT_EQ(s.items.size(), 14);
    // Four rows are fewer than the ten of the first page, but a short page does not end the list;
    // the empty third one does.
    EXPECT_TRUE(s.hasMore);
    lists().loadMore();
    settle();
    EXPECT_FALSE(lists().state().hasMore) << "the empty page";
    const qsizetype sent = paths().size();
    lists().loadMore();
    EXPECT_EQ(paths().size(), sent) << "at the end nothing is sent";
    // Each request carries the offset of the last row received: 0 at the start, then 10, then 14.
    // Other bookmark routes are filtered out.
    QStringList offsets;
    for (const sim::HttpCall& c : sim.routes().callsOf(sim::BookmarkService::servedRoutes()))
        if (c.path == QLatin1String("/v1/bookmarks"))
            offsets << c.query.queryItemValue(QStringLiteral("offset"));
    EXPECT_EQ(offsets, (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("14")}));
}

TEST_F(BookmarkSimTest, TheMoreFlagFollowsTheLastOffset)
{
    struct Case {
        const char* name;
        ordered_json first, second; // the second page, when one is asked for
        int items;
        bool hasMore;
    };
    // A blank last offset leaves no cursor to go on from, so the list ends with its 2 rows. In the
    // repeated case both pages end at "2": the new row is kept, making 3, but the cursor did not
    // move, so the list ends. Going from "1" to "7" moves it, and more may follow.
    const Case cases[] = {
        {"blank last offset", ordered_json::array({entry("1", "1"), entry("2", "")}), nullptr, 2, false},
        {"empty first page", ordered_json::array(), nullptr, 0, false},
        {"repeated last offset", ordered_json::array({entry("1", "1"), entry("2", "2")}), ordered_json::array({entry("3", "2")}), 3, false},
        {"new last offset", ordered_json::array({entry("1", "1")}), ordered_json::array({entry("3", "7")}), 2, true},
    };
    for (const Case& c : cases) {
        // Also resets the lists, so the next refresh starts again at offset "0", which the
        // override takes as the first page.
        cache().clearForTests();
        sim.bookmarks().pageOverride = [&c](qint64, const QString& offset) -> std::optional<ordered_json> {
            return offset == QLatin1String("0") ? c.first : c.second;
        };
        lists().refresh();
        settle();
        if (!c.second.is_null()) {
            EXPECT_TRUE(lists().state().hasMore) << c.name;
            lists().loadMore();
            settle();
        }
        EXPECT_EQ(lists().state().items.size(), c.items) << c.name;
        EXPECT_EQ(lists().state().hasMore, c.hasMore) << c.name;
    }
}

TEST_F(BookmarkSimTest, LoadsInFlightAndLoadedFoldersSendNothingMore)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    lists().refresh();
    settle();
    // The delay keeps the first loadMore() under way while the second one and the refresh are
    // called. Both are ignored, which leaves two list requests: the first page and one more.
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 200);
    lists().loadMore();
    EXPECT_TRUE(lists().state().isLoadingMore);
    lists().loadMore();
    lists().refresh();
    settle();
    EXPECT_EQ(paths().count(QStringLiteral("/v1/bookmarks")), 2) << "one load per folder at a time";
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 0);
    int notified = 0;
    QObject ctx;
    QObject::connect(&lists(), &BookmarkListController::changed, &ctx, [&] { ++notified; });
    lists().setFolder(0);
    EXPECT_EQ(notified, 0) << "the current folder again does nothing";
    lists().setFolder(1);
    // Folder 1 is loaded the first time it is chosen, so the test waits for that folder before
    // counting requests.
    settle(1);
    const qsizetype sent = paths().size();
    lists().setFolder(0);
    lists().setFolder(1);
    EXPECT_EQ(paths().size(), sent) << "loaded folders only switch";
    EXPECT_EQ(lists().currentFolderId(), 1);
}

TEST_F(BookmarkSimTest, AFailedResetKeepsItsErrorUntilTheRetryStarts)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    sim.routes().failNext(sim::BookmarkService::servedRoutes(), 1, sim::BookmarkService::serviceFailure());
    lists().refresh();
    settle();
    BookmarkListState s = lists().state();
    EXPECT_TRUE(s.items.isEmpty());
    EXPECT_FALSE(s.isFirstLoading);
    ASSERT_TRUE(s.error.has_value());
    EXPECT_EQ(*s.error, QStringLiteral("Unsupported response type: null"));
    // retry() has to clear the error and raise the loading flag before it returns; no wait comes
    // between the call and the two checks.
    lists().retry();
    EXPECT_FALSE(lists().state().error.has_value());
    EXPECT_TRUE(lists().state().isFirstLoading);
    settle();
    EXPECT_EQ(lists().state().items.size(), 10);
}

TEST_F(BookmarkSimTest, ARefusedListIsItsFailureNotAnEmptyOrEndedList)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // A refusal is a reply without rows. Read as a page, it would look like the empty page that
    // ends a list.
    sim.bookmarks().refuseNext = QStringLiteral("稍后再试");
    lists().refresh();
    settle();
    BookmarkListState s = lists().state();
    EXPECT_TRUE(s.items.isEmpty());
    ASSERT_TRUE(s.error.has_value()) << "a refused first page is the folder's error, not an empty folder";
    EXPECT_EQ(*s.error, QStringLiteral("稍后再试"));
    lists().retry();
    settle();
    ASSERT_EQ(lists().state().items.size(), 10);

    sim.bookmarks().refuseNext = QStringLiteral("稍后再试");
    lists().loadMore();
    settle();
    s = lists().state();
    EXPECT_EQ(s.items.size(), 10);
    EXPECT_TRUE(s.hasMore) << "a refused further page does not end the list";
    // The refusal must leave the cursor where it was, so the same call now brings the remaining
    // four rows, from 10 to 14.
    lists().loadMore();
    settle();
    EXPECT_EQ(lists().state().items.size(), 14);

    sim.bookmarks().refuseNext = QStringLiteral("稍后再试");
    std::optional<QString> error;
    // Starts as an empty list and not as nullopt, so the check below proves that the callback
    // delivered nullopt.
    std::optional<QList<BookmarkFolderModel>> got{QList<BookmarkFolderModel>{}};
    cache().getFolderList(
        &host, [&](auto f, QString e) { got = f; error = e; }, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000));
    EXPECT_FALSE(got.has_value()) << "a refused folder list is no list";
    EXPECT_EQ(*error, QStringLiteral("稍后再试"));
}

TEST_F(BookmarkSimTest, RemoveByItemClearsEveryLoadedListAndStaysRemovedThroughAPageLoad)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // 90001 is in folder 1 and in folder 0, so both lists are loaded and waited for before the
    // removal.
    lists().fetchFolder(1);
    lists().refresh();
    settle(1);
    settle(0);
    auto has = [](const BookmarkListState& s, const char* id) {
        return std::any_of(s.items.begin(), s.items.end(), [id](const auto& e) { return e.itemId == QLatin1String(id); });
    };
    ASSERT_TRUE(has(lists().stateFor(1), "90001"));
    ASSERT_TRUE(has(lists().stateFor(0), "90001"));
    int notified = 0;
    QObject ctx;
    QObject::connect(&lists(), &BookmarkListController::changed, &ctx, [&] { ++notified; });
    // Id and type are trimmed before they are compared. Two lists lose the row, but only one
    // signal is sent.
    lists().removeByItem(QStringLiteral(" 90001 "), QStringLiteral("flash "));
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(has(lists().stateFor(1), "90001"));
    EXPECT_FALSE(has(lists().stateFor(0), "90001"));

    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 200);
    lists().loadMore();
    // Removes a row while the next page is on its way. The page has to be added to the list as it
    // is when the reply arrives; added to a copy from the time of the request, it would bring
    // 90002 back.
    lists().removeByItem(QStringLiteral("90002"), QStringLiteral("flash"));
    settle();
    EXPECT_FALSE(has(lists().state(), "90002"));
    // Shows that the page was really added, so the missing 90002 is not just the result of a
    // dropped reply.
    EXPECT_TRUE(has(lists().state(), "90014")) << "the next page came in";
}
