/*
 * Checks the record formats and the behaviour of FavoriteMag with a FakeDao whose replies each
 * test sets beforehand. A test prepares the replies, the local store and the session, then builds
 * a manager, and reads the result from its lists, the recorded uploads, the store and the usage
 * events. Loading prefers the server copy, then a stored list whose owner matches, then the hot
 * stocks. The fake answers within the call unless saves are held, so most checks follow directly,
 * while a session change needs pump() before its effect shows.
 */
#include "quotesfixture.h"

#include "app/quotes/favoritemag.h"
#include "app/quotes/marketstockfilterutil.h"
#include "app/quotes/quotesevents.h"
#include "corekit/console.h"
#include "corekit/eventbus.h"

using namespace app;
using namespace quotestest;

namespace {

// Holds what a manager works on but not the manager itself, so a test can build a second one on
// the same storage and DAO to act as the next start.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        installSharedSymbols();
        // The handler captures the fixture, so the subscription is bound to a Lifetime that is a
        // member of it.
        corekit::EventBusManager::on<FavoriteStocksChangedEvent>(life, [this](const auto&) { ++events; });
    }
    std::unique_ptr<FavoriteMag> make()
    {
        // Managers made by one fixture share the same fake, so replies set before a later make()
        // apply to that manager as well.
        auto mag = std::make_unique<FavoriteMag>(dao);
        mag->setUsageSink([this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            usage.push_back({opn, pn, a});
        });
        return mag;
    }
    // Token and user id are set separately because a session can hold one without the other, a
    // state that a later test builds by hand.
    void signIn(const QString& user, const QString& token)
    {
        session.setToken(token);
        session.setUserId(user);
    }
    struct Usage { QString opn, pn; UsageEventArgs args; };

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    std::shared_ptr<FakeDao> dao = std::make_shared<FakeDao>();
    corekit::Lifetime life;
    int events = 0;
    std::vector<Usage> usage;
};

} // namespace

TEST(FavoriteRecords, ServerCopyEncodesExactlyAndReadsBothSpellings)
{
    installSharedSymbols();
    // No exchange code is given as a field of its own; in the server copy it appears as "SHFE",
    // the part of "AU.SHFE" after the dot.
    const MineChooseList rows{makeRow({QStringLiteral("黄金"), QStringLiteral("AU"), QStringLiteral("AU.SHFE"), {}, 2})};
    const QString list = QString::fromUtf8(corekit::dumpJson(quoterows::writeServer(rows)));
    EXPECT_EQ(list, QStringLiteral(R"([{"name":"黄金","code":"AU","exchangeCode":"SHFE","d":2,"cur":"","t":0,"codeWithEX":"AU.SHFE"}])"));
    // The list travels as text inside the body, not as a nested array, which is why its quotes are
    // escaped once more.
    EXPECT_EQ(QString::fromUtf8(corekit::dumpJson(QuotationDao::saveBody(list))),
              QStringLiteral(R"({"name":"marketChoose","config":"[{\"name\":\"黄金\",\"code\":\"AU\",\"exchangeCode\":\"SHFE\",\"d\":2,\"cur\":\"\",\"t\":0,\"codeWithEX\":\"AU.SHFE\"}]"})"));

    // Five entries give three rows. Where both spellings are present "codeWithEX" wins, a null
    // there falls through to "codeWithEx", and an entry with neither is dropped, as is one that is
    // no object.
    const auto read = quoterows::readServer(ordered_json::parse(R"([
        {"name":"a","code":"A","codeWithEX":"A.X","codeWithEx":"B.Y","d":3.7},
        {"name":"b","code":"B","codeWithEX":null,"codeWithEx":"B.Y","d":"3"},
        {"name":"c","code":"C","d":1},
        "not an object",
        {"name":"au","code":"AU","codeWithEX":"AU.SHFE","d":2}])"));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0]->codeWithEx(), QStringLiteral("A.X"));
    // A fraction is cut, not rounded: 3.7 reads as 3.
    EXPECT_EQ(read[0]->d(), 3);
    EXPECT_EQ(read[1]->codeWithEx(), QStringLiteral("B.Y"));
    // The text "3" is not taken as a number, so d becomes the default 2.
    EXPECT_EQ(read[1]->d(), 2);
    EXPECT_EQ(read[2]->dn(), QStringLiteral("AU.沪金")) << "dn comes from the symbol store";

    // The local form differs from the server form: it spells the key "codeWithEx", keeps dn and
    // leaves out exchangeCode, cur and t. The order of the keys is checked too.
    const ordered_json stored = quoterows::writeStored(rows);
    std::vector<std::string> keys;
    for (auto it = stored[0].begin(); it != stored[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "code", "codeWithEx", "d", "dn"}));
}

TEST_F(FavoritesTest, EachConfigFailureHasItsText)
{
    signIn(QStringLiteral("u1"), QStringLiteral("t1"));
    struct Case { const char* what; std::optional<ordered_json> list; std::optional<ordered_json> config; QString error; };
    // The cases follow the read step by step: the list reply, its data, the marketChoose entry,
    // its url, then the body behind that url. The first five stop before the body is fetched, so
    // their config is left empty. The string "{}" is text that parses to a map and so fails as
    // "not a list", while a real object fails earlier, as a wrong reply type.
    const QList<Case> cases{
        {"no reply", std::nullopt, {}, QStringLiteral("[FavoriteMag] config/list 响应格式错误: Null")},
        {"a list", ordered_json::array(), {}, QStringLiteral("[FavoriteMag] config/list 响应格式错误: List")},
        {"no data list", ordered_json::parse(R"({"data":{}})"), {}, QStringLiteral("[FavoriteMag] config/list 响应缺少 data(List)")},
        {"no entry", ordered_json::parse(R"({"data":[{"name":"x","url":"u"}]})"), {}, QStringLiteral("[FavoriteMag] config/list 未找到 name=marketChoose")},
        {"empty url", ordered_json::parse(R"({"data":[{"name":"marketChoose","url":""}]})"), {}, QStringLiteral("[FavoriteMag] marketChoose.url 为空")},
        {"text not a list", ordered_json::parse(R"({"data":[{"name":"marketChoose","url":"u"}]})"), ordered_json("{}"),
         QStringLiteral("[FavoriteMag] marketChoose 配置不是 List")},
        {"map body", ordered_json::parse(R"({"data":[{"name":"marketChoose","url":"u"}]})"), ordered_json::object(),
         QStringLiteral("[FavoriteMag] marketChoose 配置响应格式错误: Map")},
        {"no body", ordered_json::parse(R"({"data":[{"name":"marketChoose","url":"u"}]})"), std::nullopt,
         QStringLiteral("[FavoriteMag] marketChoose 配置响应格式错误: Null")},
    };
    for (const Case& c : cases) {
        dao->listReply = c.list;
        dao->configReply = c.config;
        auto mag = make();
        // A callback that never ran would leave this text, which matches none of the expected
        // errors.
        QString error = QStringLiteral("unset");
        mag->requestMarketChooseConfig([&](const MineChooseList* rows, const QString& e) {
            EXPECT_EQ(rows, nullptr) << c.what;
            error = e;
        });
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A text list is read, spaces leave the address.
    dao->serveConfig(ordered_json::parse(R"([{"name":"金","code":"AU","codeWithEX":"AU.SHFE","d":2}])"));
    auto mag = make();
    // Stays -1 both when the callback is not called and when it reports a failure, so 1 proves
    // that one row was read.
    int got = -1;
    mag->requestMarketChooseConfig([&](const MineChooseList* rows, const QString&) { got = rows ? int(rows->size()) : -1; });
    EXPECT_EQ(got, 1);
    EXPECT_EQ(dao->urls.last(), QStringLiteral("http://cfg.test/ a")) << "the DAO removes the spaces itself";
}

TEST_F(FavoritesTest, AddMovesToTopOnceAndRefusesCnyShares)
{
    // Nothing is loaded first, so the list starts empty and holds just what is added here.
    auto mag = make();
    mag->addFavorite(row(QStringLiteral("A"), QStringLiteral("A.X")));
    mag->addFavorite(row(QStringLiteral("B"), QStringLiteral("B.X")));
    // Adding a row already in the list moves it instead of doubling it: B.X, A.X becomes A.X, B.X.
    mag->addFavorite(row(QStringLiteral("A"), QStringLiteral("A.X")));
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"A.X", "B.X"}));

    struct Case { QString full; bool added; };
    // Only the share on SH is refused. A code whose exchange is unknown, such as NEW.UNKNOWN, is
    // accepted, so the filter excludes known cases and does not demand a match.
    for (const Case& c : QList<Case>{{QStringLiteral("600000.SH"), false},
                                     {QStringLiteral("IF.CFFEX"), true},
                                     {QStringLiteral("OTC1.OTC"), true},
                                     {QStringLiteral("NEW.UNKNOWN"), true}}) {
        mag->addFavorite(row(c.full, c.full));
        EXPECT_EQ(mag->isFavorite(c.full), c.added) << c.full.toStdString();
    }
    // Three adds above and three accepted ones in the loop make six. The repeated A.X counts
    // although the list did not grow, and the refused 600000.SH does not.
    EXPECT_EQ(usage.size(), 6u) << "one usage event per accepted add";
    EXPECT_EQ(usage.back().args.mn, QStringLiteral("添加自选"));
}

TEST_F(FavoritesTest, FailedReadFallsBackToOwnStoredListWithoutCnyShares)
{
    ordered_json stored = ordered_json::array();
    for (const char* full : {"A.X", "600000.SH", "B.X", "000001.SZ", "IF.CFFEX"})
        stored.push_back({{"name", full}, {"code", "c"}, {"codeWithEx", full}, {"d", 2}, {"dn", ""}});
    corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kStoreKey), stored);
    // The stored list is used only when its owner is the signed-in user, so this key has to match
    // the id passed to signIn.
    corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kOwnerKey), "u1");
    dao->listReply = std::nullopt; // the read fails
    signIn(QStringLiteral("u1"), QStringLiteral("t1"));
    auto mag = make();
    bool done = false;
    mag->ensureLoaded([&] { done = true; });
    // The done callback runs even though the server read failed, because the stored list gives the
    // manager something to show.
    EXPECT_TRUE(done);
    // The two CNY shares are dropped on loading and the other rows keep their order.
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"A.X", "B.X", "IF.CFFEX"}));

    // After the failed read nothing goes up: the edit stays local.
    mag->addFavorite(row(QStringLiteral("C"), QStringLiteral("C.X")));
    // An upload here would replace a server copy that was never read with the local fallback.
    EXPECT_EQ(mag->uploadsStarted(), 0);
    EXPECT_TRUE(dao->saved.isEmpty());
    // Three rows were left after the filter and C.X makes four, so the edit wrote the filtered
    // list back, not the five rows stored at first.
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QString::fromLatin1(FavoriteMag::kStoreKey))->size(), 4u);
}

TEST_F(FavoritesTest, StoredListOfAnotherOwnerIsNotLoadedAndPendingUserWritesNothing)
{
    ordered_json stored = ordered_json::array({{{"name", "A"}, {"code", "A"}, {"codeWithEx", "A.X"}, {"d", 2}, {"dn", ""}}});
    corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kStoreKey), stored);
    dao->listReply = std::nullopt;
    dao->hotReply = ordered_json{{"data", hotItems(2)}};
    // No owner is nobody's.
    signIn(QStringLiteral("u2"), QStringLiteral("t2"));
    {
        auto mag = make();
        mag->ensureLoaded();
        // The stored A.X has no owner key, so it is passed over even for a signed-in user and the
        // hot stocks show.
        EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"H0.HOT", "H1.HOT"}));
    }
    // A token without its user record: the store is neither read nor written.
    corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kStoreKey), stored);
    corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kOwnerKey), "u3");
    // The old id goes before the new token comes, so u2 is never paired with t3.
    session.setUserId({});
    session.setToken(QStringLiteral("t3"));
    auto mag = make();
    mag->ensureLoaded();
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"H0.HOT", "H1.HOT"}));
    // The owner and the single stored row are unchanged, so showing the hot stocks to a user not
    // yet known did not claim or overwrite u3's list.
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QString::fromLatin1(FavoriteMag::kOwnerKey)), QStringLiteral("u3"));
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QString::fromLatin1(FavoriteMag::kStoreKey))->size(), 1u);
    // The user record arrives: the owner's copy is read.
    session.setUserId(QStringLiteral("u3"));
    // There is no second ensureLoaded: the manager reacts to the session change by itself once the
    // events have been delivered.
    pump();
    EXPECT_TRUE(mag->isFavorite(QStringLiteral("A.X")));
}

TEST_F(FavoritesTest, HotStockReplyShapes)
{
    struct Case { const char* what; ordered_json reply; int count; };
    // The list may sit in data, in data.list or at the top, and the whole reply may also be JSON
    // inside a string, as in the last case. A data value of another kind counts as no items.
    const QList<Case> cases{
        {"data list", ordered_json{{"data", hotItems(3)}}, 3},
        {"data.list", ordered_json{{"data", {{"list", hotItems(3)}}}}, 3},
        {"top list", ordered_json{{"list", hotItems(3)}}, 3},
        {"data text", ordered_json{{"data", "x"}}, 0},
        {"as text", ordered_json(ordered_json{{"data", hotItems(2)}}.dump()), 2},
    };
    for (const Case& c : cases) {
        dao->hotReply = c.reply;
        auto mag = make();
        mag->ensureLoaded();
        EXPECT_EQ(mag->hotStocks().size(), c.count) << c.what;
    }
    // Items without code or exchange, and non-objects, are dropped; "d" 3.7 reads 3.
    dao->hotReply = ordered_json::parse(R"({"data":[{"code":"A","exchange":"X","d":3.7},{"code":"","exchange":"X"},{"code":"B"},5]})");
    auto mag = make();
    mag->ensureLoaded();
    ASSERT_EQ(mag->hotStocks().size(), 1);
    EXPECT_EQ(mag->hotStocks()[0]->d(), 3);
    EXPECT_EQ(mag->hotStocksQuoteCodes(), QStringList{"A.X"});
}

TEST_F(FavoritesTest, UploadsOneAtATimeAndTheLastCarriesTheFinalList)
{
    // An empty list is still a successful read, and that is what allows uploads; after a failed
    // read the edits below would stay local.
    dao->serveConfig(ordered_json::array());
    dao->hotReply = ordered_json{{"data", ordered_json::array()}};
    signIn(QStringLiteral("u1"), QStringLiteral("t1"));
    auto mag = make();
    mag->ensureLoaded();
    // Held only after the load. From here a save is recorded at once but stays unanswered until
    // releaseSave(), which keeps the first upload running.
    dao->holdSaves = true;
    mag->addFavorite(row(QStringLiteral("A"), QStringLiteral("A.X")));
    ASSERT_EQ(dao->saved.size(), 1);
    mag->addFavorite(row(QStringLiteral("B"), QStringLiteral("B.X")));
    mag->addFavorite(row(QStringLiteral("C"), QStringLiteral("C.X")));
    // The three edits made during the hold take the list from A through B, A and C, B, A to A, C,
    // B. They are merged into one upload that carries this last state.
    mag->pinToTop(QStringLiteral("A.X"));
    EXPECT_EQ(dao->saved.size(), 1) << "held while one runs";
    dao->releaseSave();
    ASSERT_EQ(dao->saved.size(), 2);
    EXPECT_EQ(codes(quoterows::readServer(ordered_json::parse(dao->saved.last().toStdString()))), (QStringList{"A.X", "C.X", "B.X"}));
    dao->releaseSave();
    // No edit came after the second upload began, so its end must not start a third.
    EXPECT_EQ(dao->saved.size(), 2);

    // Pinning the first row sends nothing.
    dao->holdSaves = false;
    mag->pinToTop(QStringLiteral("A.X"));
    EXPECT_EQ(dao->saved.size(), 2);
}

TEST_F(FavoritesTest, ReorderTakesOnlyAPermutation)
{
    auto mag = make();
    // Each add goes on top, so adding C, B, A gives the order A, B, C.
    for (const char* c : {"C.X", "B.X", "A.X"})
        mag->addFavorite(row(QString::fromLatin1(c), QString::fromLatin1(c)));
    const MineChooseList now = mag->userFavorites();
    // The length alone would let this list through; taking it would lose C.X and bring back R.X,
    // so the rows themselves have to match.
    const MineChooseList stale{now[0], now[1], row(QStringLiteral("R"), QStringLiteral("R.X"))}; // same length, R was removed
    EXPECT_FALSE(mag->updateFavoritesOrder(stale));
    EXPECT_FALSE(mag->updateFavoritesOrder({now[0], now[1]}));
    // Both refusals must leave the order as it was, not partly changed.
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"A.X", "B.X", "C.X"}));
    // Indexes 2, 0, 1 of A, B, C give C, A, B: the same rows, each once.
    EXPECT_TRUE(mag->updateFavoritesOrder({now[2], now[0], now[1]}));
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"C.X", "A.X", "B.X"}));
}

TEST_F(FavoritesTest, RemoveReportsFailureAndSplitsTheCodeForUsage)
{
    auto mag = make();
    mag->addFavorite(row(QStringLiteral("Gold"), QStringLiteral("AU.SHFE")));
    mag->addFavorite(row(QStringLiteral("Plain"), QStringLiteral("PLAIN")));
    // The two adds have recorded events of their own; clearing them makes indexes 0 and 1 below
    // the two removals.
    usage.clear();
    // An unknown code changes nothing and records no usage event, which is why the count below is
    // two after three calls.
    EXPECT_FALSE(mag->removeFavorite(QStringLiteral("NONE.X")));
    EXPECT_EQ(mag->userFavorites().size(), 2);
    EXPECT_TRUE(mag->removeFavorite(QStringLiteral("AU.SHFE")));
    EXPECT_TRUE(mag->removeFavorite(QStringLiteral("PLAIN")));
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(usage[0].pn, QStringLiteral("自选管理"));
    EXPECT_EQ(usage[0].args.mn, QStringLiteral("删除自选"));
    EXPECT_EQ(usage[0].args.opo, QStringLiteral("Gold"));
    // The value is a JSON string that holds an object as text, not an object, so key order and
    // spacing matter. "AU.SHFE" is split at the dot, and "PLAIN", having none, gets an empty
    // exchange.
    EXPECT_EQ(*usage[0].args.opp, ordered_json(R"({"code":"AU","exchange":"SHFE"})"));
    EXPECT_EQ(*usage[1].args.opp, ordered_json(R"({"code":"PLAIN","exchange":""})"));
}

TEST_F(FavoritesTest, SigningOutShowsHotStocksWithoutWritingTheKey)
{
    dao->serveConfig(ordered_json::parse(R"([{"name":"A","code":"A","codeWithEX":"A.X","d":2}])"));
    // One of the two hot stocks is a CNY share, so the list shown after signing out proves that
    // the filter covers hot stocks as well.
    dao->hotReply = ordered_json{{"data", ordered_json::parse(R"([{"code":"600000","exchange":"SH"},{"code":"H","exchange":"HOT"}])")}};
    signIn(QStringLiteral("u1"), QStringLiteral("t1"));
    auto mag = make();
    mag->ensureLoaded();
    EXPECT_EQ(codes(mag->userFavorites()), QStringList{"A.X"});
    // Taken while u1's list is in the store, to compare with after signing out.
    const ordered_json before = corekit::LocalStorageUtil::getData(QString::fromLatin1(FavoriteMag::kStoreKey));
    // Delivers the events still queued from the load before the counter is reset, so that the
    // count covers just the sign-out.
    pump();
    events = 0;
    session.setToken({});
    session.setUserId({});
    pump();
    EXPECT_EQ(codes(mag->userFavorites()), QStringList{"H.HOT"}) << "hot stocks minus the excluded";
    // If the hot stocks were written here, u1 would lose the stored list that serves as fallback
    // when the server cannot be read.
    EXPECT_EQ(corekit::LocalStorageUtil::getData(QString::fromLatin1(FavoriteMag::kStoreKey)), before);
    // Token and id are cleared in two steps, so the number of events is left open and only their
    // absence is a failure.
    EXPECT_GE(events, 1);
}

TEST_F(FavoritesTest, SignedOutStartShowsTheGuestsOwnStoredListElseTheHotStocks)
{
    dao->hotReply = ordered_json{{"data", hotItems(2)}};
    const QStringList hot{"H0.HOT", "H1.HOT"};
    ordered_json own = ordered_json::array();
    // The CNY share in second place has to vanish without changing the order of the others.
    for (const char* full : {"B.X", "600000.SH", "A.X", "C.X"})
        own.push_back({{"name", full}, {"code", "c"}, {"codeWithEx", full}, {"d", 2}, {"dn", ""}});
    struct Case {
        const char* what;
        ordered_json list;
        const char* owner; // nullptr: no owner key
        QStringList want;
    };
    // A signed-out user owns a list under "guest". The same rows under "u1" or with no owner are
    // not shown, and an empty guest list counts as having none, so these cases end with the hot
    // stocks.
    const QList<Case> cases{
        {"the guest's own list, in its order, without CNY shares", own, "guest", {"B.X", "A.X", "C.X"}},
        {"a signed-in user's list", own, "u1", hot},
        {"a list without an owner", own, nullptr, hot},
        {"an empty guest list", ordered_json::array(), "guest", hot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kStoreKey), c.list);
        // The storage is shared by the cases, so the owner must be removed where a case has none,
        // or it would inherit "u1" from the case before.
        if (c.owner)
            corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kOwnerKey), c.owner);
        else
            corekit::LocalStorageUtil::remove(QString::fromLatin1(FavoriteMag::kOwnerKey));
        auto mag = make();
        mag->ensureLoaded();
        // A repeated call must neither change the list nor write to the store.
        mag->ensureLoaded();
        EXPECT_EQ(codes(mag->userFavorites()), c.want);
        // Showing the hot stocks stores nothing.
        EXPECT_EQ(corekit::LocalStorageUtil::getData(QString::fromLatin1(FavoriteMag::kStoreKey)), c.list);
    }
}

TEST_F(FavoritesTest, AGuestsEditsComeBackAtTheNextStart)
{
    dao->hotReply = ordered_json{{"data", hotItems(2)}};
    {
        auto mag = make();
        mag->ensureLoaded();
        // The edits start from the hot stocks shown, which thereby become part of the guest's
        // list: H0, H1 grows to USOIL, AG, H0, H1, and the removal leaves USOIL, AG, H0.
        mag->addFavorite(row(QStringLiteral("白银连续"), QStringLiteral("AG.SHFE")));
        mag->addFavorite(row(QStringLiteral("美原油"), QStringLiteral("USOIL.GOODS")));
        mag->removeFavorite(QStringLiteral("H1.HOT"));
        EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"USOIL.GOODS", "AG.SHFE", "H0.HOT"}));
        EXPECT_EQ(mag->uploadsStarted(), 0);
    }
    auto restarted = make();
    restarted->ensureLoaded();
    // H1.HOT is still in the hot-stocks reply but stays away, since the guest's stored list now
    // comes first.
    EXPECT_EQ(codes(restarted->userFavorites()), (QStringList{"USOIL.GOODS", "AG.SHFE", "H0.HOT"}));
    EXPECT_EQ(restarted->userFavorites()[1]->name(), QStringLiteral("白银连续"));
}

// A load whose hot stocks cannot be read, with nothing else to show, reports the failure to a
// caller that takes one; a caller without a failure road is told the load is over, as before;
// anything to show is no failure.
TEST_F(FavoritesTest, ALoadLeftWithNothingToShowReportsWhyToCallersThatAsk)
{
    ordered_json own = ordered_json::array();
    own.push_back({{"name", "A"}, {"code", "A"}, {"codeWithEx", "A.X"}, {"d", 2}, {"dn", ""}});
    struct Case {
        const char* what;
        std::optional<ordered_json> hot;
        const char* storedOwner; // nullptr: nothing stored
        const char* user;        // nullptr: signed out
        QString failure;         // empty: done
    };
    // The kind of failure sets the message: a missing reply and a bare number are named by type,
    // while the string "[1]" is parsed first and then refused for not being an object. The
    // signed-in case fails too, because neither a server copy nor a stored list is there to stand
    // in.
    const QList<Case> cases{
        {"no hot-stocks reply, signed out", std::nullopt, nullptr, nullptr, QStringLiteral("响应格式错误: Null")},
        {"a hot-stocks reply of the wrong kind", ordered_json(5), nullptr, nullptr, QStringLiteral("响应格式错误: int")},
        {"a text that is no object", ordered_json("[1]"), nullptr, nullptr, QStringLiteral("获取热门数据失败: hot stocks reply is no object")},
        {"no reply, signed in, server copy unread", std::nullopt, nullptr, "u1", QStringLiteral("响应格式错误: Null")},
        {"an empty hot list is an answer", ordered_json{{"data", ordered_json::array()}}, nullptr, nullptr, QString()},
        {"the guest's stored list shows", std::nullopt, "guest", nullptr, QString()},
        {"the user's stored list shows", std::nullopt, "u1", "u1", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier case stored, so a case without an owner starts with no list at
        // all.
        corekit::LocalStorageUtil::remove(QString::fromLatin1(FavoriteMag::kStoreKey));
        if (c.storedOwner) {
            corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kStoreKey), own);
            corekit::LocalStorageUtil::setData(QString::fromLatin1(FavoriteMag::kOwnerKey), c.storedOwner);
        }
        if (c.user)
            signIn(QString::fromLatin1(c.user), QStringLiteral("t-") + QString::fromLatin1(c.user));
        else
            signIn(QString(), QString());
        dao->hotReply = c.hot;
        // The server copy is unreadable in each case, which leaves the stored list and the hot
        // stocks to decide the result.
        dao->listReply = std::nullopt;
        {
            // This manager ends with the block, before the second one is built on the same session
            // and store.
            auto mag = make();
            // Counted instead of flagged, because exactly one of the two callbacks has to run, and
            // only once.
            int done = 0;
            std::vector<FavoriteMag::LoadError> failures;
            mag->ensureLoaded([&] { ++done; }, [&](const FavoriteMag::LoadError& e) { failures.push_back(e); });
            if (c.failure.isEmpty()) {
                EXPECT_EQ(done, 1);
                EXPECT_TRUE(failures.empty());
            } else {
                EXPECT_EQ(done, 0);
                ASSERT_EQ(failures.size(), 1u);
                EXPECT_EQ(failures[0].message, c.failure);
                // The stack has to name the function that failed, so renaming loadHotStocks breaks
                // this check.
                EXPECT_TRUE(failures[0].stack.contains(QStringLiteral("loadHotStocks"))) << failures[0].stack.toStdString();
            }
        }
        // The same load for a caller with only a done callback.
        auto plain = make();
        int done = 0;
        plain->ensureLoaded([&] { ++done; });
        // Holds for the failing cases as well: without a failure callback the caller would
        // otherwise wait forever.
        EXPECT_EQ(done, 1);
    }
    signIn(QString(), QString());
}
