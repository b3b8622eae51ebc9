/*
 * Checks the hub's rules for adding, updating, deleting and refusing items, then the caches, the
 * categories, the settings rules and the date headers on their own. Hub tests push parsed items
 * straight into receiveMsg and read the main or child list together with the fixture's recorders.
 * Tests without the fixture work on plain objects, or on singletons that they clear or reset
 * themselves so that no state passes between tests. Where time matters the clock is fixed and the
 * machine's zone is set, so that results depend on Beijing time and not on where the test runs.
 */
#include "app/news/newscaches.h"
#include "corekit/jsonfields.h"
#include "app/news/newsettingmag.h"
#include "corekit/clock.h"
#include "newsfixture.h"

#include <algorithm>
#include <deque>

using namespace app;

// The canned replies name one main category, one group and one child, and the hub must turn them
// into lists with the right names, parents and accepted ids. The main category is on screen from
// the start and the socket is connected once.
TEST_F(NewsHubFixture, BuildsCategoriesFromTheTwoReplies)
{
    ASSERT_EQ(mag().categoryList().size(), 3); // main, the group's "全部", its child
    EXPECT_EQ(main()->name, QStringLiteral("Quvio快讯"));
    EXPECT_EQ(child()->strFatherName, QStringLiteral("外汇"));
    // A child category accepts just its own id, unlike the main category with its channels 1 and
    // 5.
    EXPECT_EQ(*child()->acceptIds, std::vector<qint64>{12});
    // The canned reply has a single group, so one of the two entries is the hub's own.
    EXPECT_EQ(mag().classifyList().size(), 2);
    EXPECT_EQ(mag().curCategory(), main());
    EXPECT_EQ(socketConnects, 1);
    // A second build only refreshes: no classify request, items and caches cleared.
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    // Called without a callback this time. The item pushed above shows that a refresh empties the
    // lists and the caches without making new categories.
    mag().requestNewsNavBar();
    EXPECT_EQ(rest.classifyCalls, 1);
    EXPECT_TRUE(main()->newsList.isEmpty());
    EXPECT_EQ(NewsJsonCache::instance().length(), 0);
}

// One push has to reach every recorder exactly once: the list, the announcement, the chime, the
// notification with the item's title "Ta", and the message to other windows.
TEST_F(NewsHubFixture, AddWhileMainOnScreenInsertsOnceWithSideEffectsOnce)
{
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    EXPECT_EQ(ids(main()), QStringList{"a"});
    EXPECT_EQ(posted, QList<qint64>{mag().mainId()});
    EXPECT_EQ(chimes, 1);
    EXPECT_EQ(notifications, QStringList{"Ta"});
    EXPECT_EQ(subWindows.sent, QStringList{"1:a"});
}

TEST_F(NewsHubFixture, UpdateReplacesDeleteRemovesDuplicateRefused)
{
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    mag().receiveMsg(item("a", 1), mag().mainId(), true); // duplicate
    EXPECT_EQ(ids(main()), QStringList{"a"});
    // The announcement follows each push that gets this far, whether or not the list changed,
    // while the chime depends on the item being new.
    EXPECT_EQ(posted.size(), 2); // the refused duplicate is still notified
    EXPECT_EQ(chimes, 1);

    // Same id with other content. The list must keep its single entry, and that entry must show
    // the new text.
    ordered_json upd = item("a", 2);
    upd["data"]["content"] = "改过";
    mag().receiveMsg(upd, mag().mainId(), true);
    ASSERT_EQ(main()->newsList.size(), 1);
    EXPECT_EQ(main()->newsList.first()->content, QStringLiteral("改过"));
    // The category remembers which item changed last and by which action, so a listener can tell
    // an update from an add.
    EXPECT_EQ(main()->lastChangedNews->action, 2);
    EXPECT_EQ(chimes, 1);

    mag().receiveMsg(item("a", 3), mag().mainId(), true);
    EXPECT_TRUE(main()->newsList.isEmpty());
    // All four pushes were sent on with their own action, the refused duplicate included.
    EXPECT_EQ(subWindows.sent, (QStringList{"1:a", "1:a", "2:a", "3:a"}));
}

// Five reasons for refusal, each with an otherwise good item: a live announcement, an unknown
// action, a channel outside 1 and 5, escaped markup, and plain text that looks like markup.
TEST_F(NewsHubFixture, RefusedItemsChangeNothing)
{
    mag().receiveMsg(item("live", 1, R"("channel":[1])", "正在直播 发布会"), mag().mainId(), true);
    mag().receiveMsg(item("act4", 4), mag().mainId(), true);
    mag().receiveMsg(item("wrong", 1, R"("channel":[9])"), mag().mainId(), true);
    // Markup that survives the reader (escaped in the feed) is refused by the guard.
    mag().receiveMsg(item("tag", 1, R"("channel":[1])", "a &amp;lt;b&amp;gt;x&amp;lt;/b&amp;gt;"), mag().mainId(), true);
    // No tag is meant here, but the text from "<" to the next ">" has the shape of one, so the
    // guard refuses it as well.
    mag().receiveMsg(item("lt", 1, R"("channel":[1])", "1 < 2 且 3 > 2"), mag().mainId(), true);
    EXPECT_TRUE(main()->newsList.isEmpty());
    EXPECT_EQ(chimes, 0);
    // Caching and listing are decided separately. Action 4 is kept out of the cache, while the
    // live item is cached although no list takes it.
    EXPECT_FALSE(NewsJsonCache::instance().lookup(QStringLiteral("act4")));
    EXPECT_TRUE(NewsJsonCache::instance().lookup(QStringLiteral("live")));
    // Refused markup still follows the broadcast rule: the main category accepts the item.
    EXPECT_EQ(subWindows.sent, (QStringList{"1:tag", "1:lt"}));
}

// An update whose id isn't listed has nothing to replace, so it is added and rings like a new
// item. Other windows get it with action 1, since they would not know the id either.
TEST_F(NewsHubFixture, UpdateOfUnknownItemIsNew)
{
    mag().receiveMsg(item("u", 2), mag().mainId(), true);
    EXPECT_EQ(ids(main()), QStringList{"u"});
    EXPECT_EQ(subWindows.sent, QStringList{"1:u"}); // sent as new after the main step
    EXPECT_EQ(chimes, 1);
}

TEST_F(NewsHubFixture, ClassifyItemGoesToTheCategoryOnScreenOnly)
{
    // The child has to be on screen before the push, because an item that arrives for a category
    // is put into the one being shown.
    mag().setCurCategory(child());
    mag().receiveMsg(item("k", 1, R"("classify":[12])"), 12, false);
    EXPECT_EQ(ids(child()), QStringList{"k"});
    EXPECT_TRUE(main()->newsList.isEmpty());
    // Items of the classify feed, pushed with false as the last argument, are not passed on to
    // other windows.
    EXPECT_TRUE(subWindows.sent.isEmpty());
}

TEST_F(NewsHubFixture, HotUpdateMarksTheHeldItem)
{
    mag().setCurCategory(child());
    mag().receiveMsg(item("k", 1, R"("classify":[12])"), 12, false);
    // The add above has already announced the category; clearing leaves just the hot update's own
    // announcement to compare.
    posted.clear();
    // A hot update comes with -1 in place of a category id and carries no content. It must find
    // the held item by id and set only the label and the action.
    mag().receiveMsg(ordered_json::parse(R"({"id":"k","action":2,"hot":"沸"})"), -1);
    EXPECT_EQ(child()->newsList.first()->hot, QStringLiteral("沸"));
    EXPECT_EQ(child()->newsList.first()->action, 2);
    EXPECT_EQ(posted, QList<qint64>{12});
    EXPECT_TRUE(subWindows.sent.isEmpty());
}

// A hot update for an item the list no longer holds (the list was emptied for a filter)
// brings it back with its label while a hot level is chosen, read from the cached item.
TEST_F(NewsHubFixture, HotUpdateOfAnItemNoListHoldsAddsItOnlyUnderAHotFilter)
{
    // The same steps run without a hot level chosen and then with one, so the filter alone
    // explains the different outcome.
    for (const bool hotFilter : {false, true}) {
        mag().setCurCategory(main());
        mag().hotLevelSet() = hotFilter ? QStringList{QStringLiteral("沸")} : QStringList{};
        mag().receiveMsg(item("k", 1), mag().mainId(), true);
        // Empties the list but not the document cache. The hub needs the cached item to bring it
        // back.
        main()->clearNews();
        posted.clear();
        ordered_json hot = item("k", 2);
        hot["hot"] = "沸";
        mag().receiveMsg(hot, -1);
        if (!hotFilter) {
            EXPECT_TRUE(main()->newsList.isEmpty());
            EXPECT_TRUE(posted.isEmpty());
            continue;
        }
        ASSERT_EQ(ids(main()), QStringList{"k"});
        EXPECT_EQ(main()->newsList.first()->hot, QStringLiteral("沸"));
        // The push had action 2, yet the item comes back with action 1, since for the list it is
        // an add.
        EXPECT_EQ(main()->newsList.first()->action, 1);
        EXPECT_EQ(main()->newsList.first()->title, QStringLiteral("Tk"));
        EXPECT_EQ(posted, QList<qint64>{mag().mainId()});
    }
    // Leaves no filter chosen for whatever follows.
    mag().hotLevelSet().clear();
}

// The actions at the top refer to flash items by id. Deleting item "a" must take its action away
// too and leave that of "b".
TEST_F(NewsHubFixture, DeleteInMainDropsItsTopFlashActions)
{
    mag().receFlasshAction(ordered_json::parse(R"([{"flash_id":"a","title":"x"},{"flash_id":"b","title":"y"}])"));
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    mag().receiveMsg(item("a", 3), mag().mainId(), true);
    ASSERT_EQ(mag().flashActions().size(), 1);
    EXPECT_EQ(mag().flashActions().first().flashId, QStringLiteral("b"));
}

// The item names no channel, so it gets in through its exclusive list alone, and "PLUS" in
// capitals counts.
TEST_F(NewsHubFixture, PlusExclusiveTakenByMainWithoutChannel)
{
    mag().receiveMsg(ordered_json::parse(R"({"id":"p","action":1,"data":{"content":"c","exclusive_to":["PLUS"]}})"),
                     mag().mainId(), true);
    EXPECT_EQ(ids(main()), QStringList{"p"});
}

// Pushes go to the front of the list, so after ids 0 to 44 the first is 44 and the thirty handed
// over run from 44 down to 15.
TEST_F(NewsHubFixture, HandOffGivesTheFirstThirty)
{
    for (int i = 0; i < 45; ++i)
        mag().receiveMsg(item(QByteArray::number(i).constData(), 1), mag().mainId(), true);
    const auto handoff = NewRecHandle::getQuvioNewsModelsForHandoff();
    ASSERT_EQ(handoff.size(), 30);
    EXPECT_EQ(handoff.first()->id, QStringLiteral("44"));
    EXPECT_EQ(NewRecHandle::getQuvioLatestNewsModel()->id, QStringLiteral("44"));
    mag().cleanHistData();
    // With an emptied hub the list is empty and the latest item is null, so callers have to test
    // it before use.
    EXPECT_TRUE(NewRecHandle::getQuvioNewsModelsForHandoff().isEmpty());
    EXPECT_FALSE(NewRecHandle::getQuvioLatestNewsModel());
}

// Sound and notification have separate switches that are read when an item arrives. With
// notifications off, the first push still rings.
TEST_F(NewsHubFixture, SideEffectsFollowSettingsAndImportance)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsNotify"), false);
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    EXPECT_EQ(chimes, 1);
    EXPECT_TRUE(notifications.isEmpty());
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsNotify"), true);
    // A calendar item that isn't marked important, so its star rating alone decides about the
    // notification.
    auto cal = [&](const char* id, int star) {
        ordered_json c = ordered_json::parse(R"({"action":1,"type":1,"important":0,"channel":[1],"data":{"name":"CPI"}})");
        c["id"] = id;
        c["data"]["star"] = star;
        mag().receiveMsg(c, mag().mainId(), true);
    };
    // Three stars notify and two don't, which gives one notification. Both ring, so the chimes go
    // from one to three.
    cal("c3", 3);
    cal("c2", 2);
    EXPECT_EQ(notifications.size(), 1);
    EXPECT_EQ(chimes, 3);
    // This hook can hold back the side effects of an otherwise good item: the count of chimes
    // stays at three.
    NewsSideEffects::current().shouldRunUserSideEffects = [](const NewsModel&) { return false; };
    mag().receiveMsg(item("z", 1), mag().mainId(), true);
    EXPECT_EQ(chimes, 3);
}

TEST_F(NewsHubFixture, CachedHistoryReplacesMainItems)
{
    mag().receiveMsg(item("live", 1), mag().mainId(), true);
    // h1 has no action and h2 is a delete. History counts a missing action as an add, so h1 is
    // listed and h2 is not.
    QList<ordered_json> hist{ordered_json::parse(R"({"id":"h1","time":"2024-01-02 08:00:00","channel":[1],"data":{"content":"x"}})"),
                             ordered_json::parse(R"({"id":"h2","action":3,"channel":[1],"data":{"content":"y"}})")};
    // The history takes the place of what the list held, so the live item pushed above is gone.
    mag().applyCachedFlashHistory(hist);
    QStringList got;
    // The list may hold date headers between the items. They are rows of their own and are skipped
    // here.
    for (const auto& n : main()->newsList)
        if (n->newsType != NewsType::eVDateHeader)
            got << n->id;
    EXPECT_EQ(got, QStringList{"h1"});
    ordered_json* cached = NewsJsonCache::instance().lookup(QStringLiteral("h1"));
    ASSERT_TRUE(cached);
    // The action the history lacked was written into the cached document as well, so later readers
    // see a complete item.
    EXPECT_EQ((*cached)["action"], 1);
}

// --- caches, categories, settings rules ---

TEST(NewsCaches, TheThousandAndFirstIdEvictsTheOldest)
{
    // Both caches are singletons. They are emptied at the start and again at the end, so that
    // neither earlier nor later tests see these entries.
    NewsJsonCache& json = NewsJsonCache::instance();
    NewsModelCache& models = NewsModelCache::instance();
    json.clear();
    models.clear();
    for (int i = 0; i < 1000; ++i) {
        ordered_json it{{"id", std::to_string(i)}, {"action", 1}};
        json.updateFromJson(it);
        auto m = std::make_shared<NewsModel>();
        m->id = QString::number(i);
        models.add(m);
    }
    // The caches drop the entry that came in first, not the one used least recently. Id "0" has
    // just been updated and still goes when "1000" arrives.
    ordered_json upd{{"id", "0"}, {"action", 2}, {"x", 1}};
    json.updateFromJson(upd); // replaces in place, keeps its eviction turn
    ordered_json extra{{"id", "1000"}, {"action", 1}};
    json.updateFromJson(extra);
    auto m = std::make_shared<NewsModel>();
    m->id = QStringLiteral("1000");
    models.add(m);
    EXPECT_EQ(json.length(), 1000);
    EXPECT_FALSE(json.lookup(QStringLiteral("0")));
    EXPECT_EQ(json.idOrder().front(), QStringLiteral("1"));
    EXPECT_EQ(models.length(), 1000);
    EXPECT_FALSE(models.contains(QStringLiteral("0")));
    EXPECT_EQ(models.idOrder().back(), QStringLiteral("1000"));
    json.clear();
    models.clear();
}

// Removals from anywhere in the order and a refill after clear keep the eviction order.
TEST(NewsCaches, RemovalsAndARefillKeepTheOldestOutOrder)
{
    // Takes one id from the middle, one from the end, one from the front, and one that isn't
    // there, which must change nothing.
    BoundedIdMap<int> map;
    for (int i = 0; i < 5; ++i)
        map.insert(QString::number(i), i);
    for (const char* id : {"2", "4", "0", "missing"})
        map.remove(QString::fromLatin1(id));
    EXPECT_EQ(map.idOrder(), (std::deque<QString>{"1", "3"}));
    EXPECT_EQ(map.length(), 2);
    map.clear();
    EXPECT_EQ(map.length(), 0);
    // The loop runs one past the capacity of 1000, so r0 to r1000 go in and the last insert pushes
    // r0 out.
    for (int i = 0; i <= BoundedIdMap<int>::kCapacity; ++i)
        map.insert(QStringLiteral("r%1").arg(i), i);
    EXPECT_EQ(map.length(), BoundedIdMap<int>::kCapacity);
    EXPECT_FALSE(map.contains(QStringLiteral("r0")));
    EXPECT_EQ(map.idOrder().front(), QStringLiteral("r1"));
    ASSERT_TRUE(map.find(QStringLiteral("r1000")));
    EXPECT_EQ(*map.find(QStringLiteral("r1000")), 1000);
    // With r1 gone the map holds 999 entries, so the next insert fills the free place and r2 must
    // stay.
    map.remove(QStringLiteral("r1"));
    map.insert(QStringLiteral("x"), -1); // room again: nothing else goes
    EXPECT_TRUE(map.contains(QStringLiteral("r2")));
    EXPECT_EQ(map.idOrder().back(), QStringLiteral("x"));
}

// Against a plain model of the same rule (a list oldest first), over long runs of inserts,
// removals and lookups from a pool of ids three times the bound: every id is found exactly
// when the model has it, with its value, and the order is the model's, also after the
// table has closed many gaps.
TEST(NewsCaches, TheMapAgreesWithAPlainListOverLongRuns)
{
    BoundedIdMap<int> map;
    std::deque<std::pair<QString, int>> model;
    // A plain search from front to back: slow, but simple enough to be trusted as the measure for
    // the map.
    auto inModel = [&](const QString& id) {
        return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
    };
    // A fixed seed gives the same sequence each time, so a failing step number can be reproduced.
    quint32 seed = 12345;
    // A linear congruential generator on 32 bits, where overflow wraps as unsigned arithmetic
    // does. The comma returns the new seed without its low eight bits, which in such generators
    // repeat after short periods.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int step = 0; step < 30000; ++step) {
        const QString id = QString::number(next() % (3 * BoundedIdMap<int>::kCapacity));
        // Of ten draws five insert, two insert only if new, two remove, and one merely looks up
        // or, on a few chosen steps, clears. Additions outweigh removals, so the map fills up and
        // eviction is exercised.
        const int op = int(next() % 10);
        if (op < 5) {
            map.insert(id, step);
            if (auto it = inModel(id); it != model.end()) {
                // Inserting a known id replaces its value and leaves its place in the order, so it
                // doesn't put off its eviction.
                it->second = step;
            } else {
                // Room is made only for an id that is really new, and before it is added, so the
                // size can't pass the bound.
                if (int(model.size()) == BoundedIdMap<int>::kCapacity)
                    model.pop_front();
                model.emplace_back(id, step);
            }
        } else if (op < 7) {
            // Worked out before the call, since afterwards the id is present either way. The
            // negative value shows which kind of insert stored an entry.
            const bool isNew = inModel(id) == model.end();
            EXPECT_EQ(map.insertNew(id, [&] { return -step; }), isNew);
            if (isNew) {
                if (int(model.size()) == BoundedIdMap<int>::kCapacity)
                    model.pop_front();
                model.emplace_back(id, -step);
            }
        } else if (op < 9) {
            map.remove(id);
            if (auto it = inModel(id); it != model.end())
                model.erase(it);
        } else if (step % 7000 == 9) {
            // Reached only when the draw falls on a step such as 9 or 7009, so clears are rare and
            // the map has time to fill between them.
            map.clear();
            model.clear();
        }
        // The id just touched is checked after every step, which ties a failure to the operation
        // that caused it.
        const auto it = inModel(id);
        const int* found = map.find(id);
        ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
        if (found) {
            ASSERT_EQ(*found, it->second) << "step " << step;
        }
        // Comparing everything takes time in proportion to the contents, so it is done every
        // thousand steps and once more after the last one.
        if (step % 1000 == 0 || step == 29999) {
            ASSERT_EQ(map.length(), int(model.size()));
            std::deque<QString> ids;
            for (const auto& e : model) {
                ids.push_back(e.first);
                ASSERT_TRUE(map.contains(e.first)) << "step " << step;
            }
            ASSERT_EQ(map.idOrder(), ids) << "step " << step;
        }
    }
}

// A cached document is the item as it came, nested containers included, until it goes.
TEST(NewsCaches, ADocumentOfTheCacheHoldsTheWholeItem)
{
    NewsJsonCache& c = NewsJsonCache::instance();
    c.clear();
    const ordered_json item = ordered_json::parse(
        R"({"id":"d1","action":1,"channel":[1,[2,[3]]],"data":{"content":"x","m":{"a":[{},{"b":[]}]}}})");
    // The document is made from a copy, so item stays whole for the comparison below.
    c.updateFromJson(NewsJsonCache::makeDocument(ordered_json(item)));
    ordered_json history = item;
    history["id"] = "d2";
    c.updateFromJson(history, true);
    ASSERT_TRUE(c.lookup(QStringLiteral("d1")));
    EXPECT_EQ(*c.lookup(QStringLiteral("d1")), item);
    ASSERT_TRUE(c.lookup(QStringLiteral("d2")));
    EXPECT_EQ(*c.lookup(QStringLiteral("d2")), history);
    // A delete needs no more than the id and the action.
    ordered_json del{{"id", "d1"}, {"action", 3}};
    c.updateFromJson(del);
    EXPECT_FALSE(c.lookup(QStringLiteral("d1")));
    // Deeper than the release takes apart itself: the rest goes the general way.
    ordered_json deep = ordered_json::array();
    // Each turn adds two levels around the value so far, so 300 turns give about 600.
    for (int i = 0; i < 300; ++i)
        deep = ordered_json{{"n", ordered_json::array({deep, i})}};
    ordered_json deepItem{{"id", "deep"}, {"action", 1}, {"data", deep}};
    c.updateFromJson(NewsJsonCache::makeDocument(ordered_json(deepItem)));
    ASSERT_TRUE(c.lookup(QStringLiteral("deep")));
    EXPECT_EQ(*c.lookup(QStringLiteral("deep")), deepItem);
    // Clearing releases the deep document, so this line also exercises taking it apart.
    c.clear();
    EXPECT_EQ(c.length(), 0);
}

// The action decides what the cache does: a second add with a known id keeps the first document, a
// delete of an unknown id does nothing, and an action given as text is ignored. Just "a" and "h"
// remain, hence the length of two.
TEST(NewsCaches, ActionRules)
{
    NewsJsonCache& c = NewsJsonCache::instance();
    c.clear();
    ordered_json a{{"id", "a"}, {"action", 1}, {"v", 1}};
    c.updateFromJson(a);
    ordered_json again{{"id", "a"}, {"action", 1}, {"v", 2}};
    c.updateFromJson(again);
    EXPECT_EQ((*c.lookup(QStringLiteral("a")))["v"], 1);
    ordered_json noAction{{"id", "h"}};
    c.updateFromJson(noAction);
    EXPECT_FALSE(c.lookup(QStringLiteral("h")));
    // The flag marks the item as history. The missing action is then filled in as 1 in the
    // caller's own object too, which is why noAction itself is checked.
    c.updateFromJson(noAction, true);
    EXPECT_EQ(noAction["action"], 1);
    EXPECT_TRUE(c.lookup(QStringLiteral("h")));
    ordered_json del{{"id", "zz"}, {"action", 3}};
    c.updateFromJson(del);
    ordered_json text{{"id", "t"}, {"action", "1"}};
    c.updateFromJson(text);
    EXPECT_EQ(c.length(), 2);
    c.clear();
}

TEST(FlashActions, BeijingTimesSortAndExpireAsInstants)
{
    // The machine's zone is far from Beijing's, so a time read as local would sort and expire at
    // the wrong moment.
    testkit::ScopedTimeZone zone("America/New_York");
    NewsMag& mag = NewsMag::instance();
    mag.resetForTests();
    // The entries come out of order, one title has markup in capitals, and one expiry can't be
    // read.
    mag.receFlasshAction(ordered_json::parse(R"([
        {"flash_id":"c","display_time":"2024-03-05 10:05:00","expiration_time":"2024-03-05 10:10:00","title":"<B>c</B>"},
        {"flash_id":"a","display_time":"2024-03-05 09:00:00","expiration_time":"2024-03-05 10:00:00"},
        {"flash_id":"b","display_time":"2024-03-05 09:30:00","expiration_time":"bad"}])"));
    QStringList order;
    for (const auto& a : mag.flashActions())
        order << a.flashId;
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(mag.flashActions().last().title, QStringLiteral("c"));
    EXPECT_EQ(mag.flashActions().last().toJson()["display_time"], "2024-03-05 10:05:00.000");

    // 10:05:30 in Beijing is 02:05:30 UTC: "a" has expired, "c" has not.
    const QDateTime at = QDateTime(QDate(2024, 3, 5), QTime(2, 5, 30), QTimeZone::utc()).toLocalTime();
    corekit::Clock::setFixed(at);
    mag.checkFlashActionExpiration();
    EXPECT_EQ(mag.flashActions().size(), 3); // only at second 0
    // Thirty seconds on it is 10:06:00 in Beijing, a full minute, so the check runs. "a" ended at
    // 10:00 and goes, "b" goes with its unreadable expiry, and "c" stays until 10:10.
    corekit::Clock::setFixed(at.addSecs(30));
    mag.checkFlashActionExpiration();
    ASSERT_EQ(mag.flashActions().size(), 1);
    EXPECT_EQ(mag.flashActions().first().flashId, QStringLiteral("c"));
    corekit::Clock::setSource({});

    // The second entry is not an object, which refuses the whole list: the good entry "x" before
    // it is not taken over either.
    EXPECT_THROW(mag.receFlasshAction(ordered_json::parse(R"([{"flash_id":"x"}, 5])")), corekit::jsonfield::FormatError);
    EXPECT_EQ(mag.flashActions().size(), 1);
    mag.resetForTests();
}

TEST(NewsCategory, AddUpdateRemove)
{
    NewsCategoryModel c(nullptr, 1, {}, QStringLiteral("x"));
    // Makes the least an item needs here: the id that add, update and remove go by, and a text to
    // tell versions apart.
    auto mk = [](const char* id, const char* content = "") {
        auto m = std::make_shared<NewsModel>();
        m->id = QString::fromLatin1(id);
        m->content = QString::fromLatin1(content);
        return m;
    };
    EXPECT_TRUE(c.addNews(mk("a")));
    // With true the item goes to the front, so "b" ends up before "a". An id already held and an
    // empty id are both refused.
    EXPECT_TRUE(c.addNews(mk("b"), true));
    EXPECT_FALSE(c.addNews(mk("a"), true));
    EXPECT_FALSE(c.addNews(mk("")));
    EXPECT_EQ(c.newsList.first()->id, QStringLiteral("b"));
    EXPECT_FALSE(c.updateNews(mk("zz")));
    EXPECT_TRUE(c.updateNews(mk("a", "new")));
    EXPECT_EQ(c.newsList.last()->content, QStringLiteral("new"));
    EXPECT_TRUE(c.removeNewsById(QStringLiteral("a")));
    // The set of ids must follow the list. An id left behind in it would block the item from being
    // added again.
    EXPECT_FALSE(c.newsIdSet.contains(QStringLiteral("a")));
    EXPECT_EQ(c.newsList.size(), 1);
}

// Removing any item keeps the others in their order, whichever end the gap is closed from;
// a cleared category takes the same ids again.
TEST(NewsCategory, RemovingAnyItemKeepsTheOthersInOrder)
{
    // Seven items give gaps at both ends, in each half and exactly in the middle.
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")};
    for (qsizetype gone = 0; gone < ids.size(); ++gone) {
        SCOPED_TRACE(gone);
        NewsCategoryModel c(nullptr, 1, {}, QStringLiteral("x"));
        for (const QString& id : ids) {
            auto m = std::make_shared<NewsModel>();
            m->id = id;
            ASSERT_TRUE(c.addNews(m));
        }
        // Holds an item that is not the one being removed, so its reference count can be checked
        // afterwards.
        const NewsModelPtr kept = c.newsList.at(gone == 0 ? 1 : 0);
        ASSERT_TRUE(c.removeNewsById(ids.at(gone)));
        // The second removal finds nothing and says so, which shows that the first one removed the
        // id as well.
        EXPECT_FALSE(c.removeNewsById(ids.at(gone)));
        QStringList left;
        for (const NewsModelPtr& m : c.newsList)
            left << m->id;
        QStringList expected = ids;
        expected.removeAt(gone);
        EXPECT_EQ(left, expected);
        EXPECT_EQ(c.newsIdSet.size(), expected.size());
        EXPECT_EQ(kept.use_count(), 2); // the list still holds it once, nothing leaked or dropped

        c.clearNews();
        EXPECT_TRUE(c.newsList.isEmpty());
        EXPECT_TRUE(c.newsIdSet.isEmpty());
        auto again = std::make_shared<NewsModel>();
        // This id was still listed just before the clear, so adding it would fail if the set of
        // ids had kept it.
        again->id = ids.at(gone == 0 ? 1 : 0);
        EXPECT_TRUE(c.addNews(again));
    }
}

// A group always starts with an entry for all its items under the group's own id, even without
// children. A null name or id is accepted and the id becomes 0, but missing fields and an id given
// as text are errors.
TEST(NewsClassify, FromJson)
{
    NewsMag::instance().resetForTests();
    const auto g = NewsClassifyModel::fromJson(ordered_json::parse(R"({"name":"n","id":7,"isNew":false})"));
    ASSERT_EQ(g.categories.size(), 1);
    EXPECT_EQ(g.categories.first()->name, QStringLiteral("全部"));
    EXPECT_EQ(g.categories.first()->id, 7);
    const auto h = NewsClassifyModel::fromJson(ordered_json::parse(R"({"name":null,"id":null,"isNew":true,"child":[{"name":"c"}]})"));
    EXPECT_EQ(h.id, 0);
    EXPECT_EQ(h.categories.last()->id, 0);
    EXPECT_THROW((void)NewsClassifyModel::fromJson(ordered_json::parse(R"({"id":1})")), corekit::jsonfield::FormatError);
    EXPECT_THROW((void)NewsClassifyModel::fromJson(ordered_json::parse(R"({"id":"1","isNew":true})")), corekit::jsonfield::FormatError);
}

struct AddCase {
    const char* name;
    const char* item;
    // Chooses the hub's main id for the category, or 5 for an ordinary one. The two kinds follow
    // different rules.
    bool mainCategory;
    bool emptyAccept;
    bool expected;
};
// Shows the case's name in test output in place of the bytes of the struct.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class MbIsAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(MbIsAdd, Decides)
{
    NewsMag::instance().resetForTests();
    const AddCase& c = GetParam();
    // The accepted ids are the same for both kinds of category, so a different answer comes from
    // the kind and not from the list.
    auto ids = std::make_shared<std::vector<qint64>>(c.emptyAccept ? std::vector<qint64>{} : std::vector<qint64>{1, 5});
    NewsCategoryModel cat(ids, c.mainCategory ? NewsMag::instance().mainId() : 5, {}, QStringLiteral("x"));
    EXPECT_EQ(NewSettingMag::mbIsAdd(NewsModel::fromJson(ordered_json::parse(c.item)), cat), c.expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. Among the numbers, 5.0 is whole and matches 5, while 1.5 doesn't.
// 9223372036854775808.0 is 2 to the power of 63, one more than a 64-bit id can hold, so it has to
// be ruled out before any conversion to an integer.
INSTANTIATE_TEST_SUITE_P(Rules, MbIsAdd, ::testing::Values(
    AddCase{"EmptyAcceptTakesNothing", R"({"channel":[1],"data":{"exclusive_to":["plus"]}})", true, true, false},
    AddCase{"PlusAnyCaseWithoutChannel", R"({"data":{"exclusive_to":["PLUS"]}})", true, false, true},
    AddCase{"MainWithoutChannel", R"({"classify":[1]})", true, false, false},
    AddCase{"MainChannelMatch", R"({"channel":[9,5]})", true, false, true},
    AddCase{"MainChannelMiss", R"({"channel":[9]})", true, false, false},
    AddCase{"OtherNeedsClassify", R"({"channel":[1]})", false, false, false},
    AddCase{"OtherClassifyMatch", R"({"classify":[1]})", false, false, true},
    AddCase{"OtherPlusNotEnough", R"({"data":{"exclusive_to":["plus"]}})", false, false, false},
    AddCase{"LiveRefusedEverywhere", R"({"channel":[1],"data":{"content":"正在直播中"}})", true, false, false},
    AddCase{"EmptyList", R"({"channel":[]})", true, false, false},
    AddCase{"TextEntriesIgnored", R"({"channel":["1"]})", true, false, false},
    AddCase{"WholeRealsMatch", R"({"channel":[9,5.0]})", true, false, true},
    AddCase{"FractionsAndRealsPastTheIdRangeMatchNothing",
            R"({"channel":[1.5,1.8446744073709552e20,-9.3e18,9223372036854775808.0,1e308]})", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewSettingMag, DateHeadersRebuiltNotDoubled)
{
    testkit::ScopedTimeZone zone("Asia/Shanghai");
    corekit::Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
    // Takes a Beijing day and hour and stores the instant in UTC. at(4, 1) becomes 17:00 UTC on
    // the 3rd, so its header is right only if the day is worked out in Beijing time.
    auto at = [](int day, int h) {
        auto m = std::make_shared<NewsModel>();
        m->id = QStringLiteral("%1-%2").arg(day).arg(h);
        m->sourceTime = QDateTime(QDate(2025, 3, day), QTime(h, 0), QTimeZone(8 * 3600)).toUTC();
        return m;
    };
    const QList<NewsModelPtr> items{at(7, 9), at(5, 10), at(5, 9), at(4, 1)};
    const auto once = NewSettingMag::insertDateHeadersExceptToday(items);
    // The second call is given a list that already has headers. It must drop or reuse them, or
    // each date would appear twice.
    const auto twice = NewSettingMag::insertDateHeadersExceptToday(once);
    QStringList shape;
    for (const auto& m : twice)
        shape << m->id;
    // A header is an item whose id is its date text, placed before the first item of that day. The
    // 7th is today and gets none, and the two items of the 5th share one.
    EXPECT_EQ(shape, (QStringList{"7-9", "03月05日 星期三", "5-10", "5-9", "03月04日 星期二", "4-1"}));
    corekit::Clock::setSource({});
}

// Today is Beijing's today, whatever the machine's zone: in the hours when the machine's
// date is another, an item of Beijing's today still gets no header.
TEST(NewSettingMag, TodayIsBeijingsTodayInAnyZone)
{
    const auto at = [](int day, int h) {
        auto m = std::make_shared<NewsModel>();
        m->id = QStringLiteral("%1-%2").arg(day).arg(h);
        m->sourceTime = QDateTime(QDate(2025, 3, day), QTime(h, 0), QTimeZone(8 * 3600)).toUTC();
        return m;
    };
    // The two items are one hour apart on either side of Beijing's midnight, 16:00 and 15:00 UTC
    // on the 6th.
    const QList<NewsModelPtr> items{at(7, 0), at(6, 23)};
    // 2025-03-06 17:00 UTC is 03-07 01:00 in Beijing and 03-06 07:00 in Los Angeles.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Shanghai", "Pacific/Kiritimati"}) {
        // At the fixed instant the machine's date is the 6th in the first two zones and the 7th in
        // the last two, yet the result has to be the same in all four.
        testkit::ScopedTimeZone z(zone);
        corekit::Clock::setFixed(QDateTime(QDate(2025, 3, 6), QTime(17, 0), QTimeZone::utc()));
        QStringList shape;
        for (const auto& m : NewSettingMag::insertDateHeadersExceptToday(items))
            shape << m->id;
        EXPECT_EQ(shape, (QStringList{"7-0", "03月06日 星期四", "6-23"})) << zone;
    }
    corekit::Clock::setSource({});
}

// The copied text is the time in brackets, a line break, the content and the app's name. For the
// colours, true gives one shared background for every hot level.
TEST(NewSettingMag, CopyTextAndHotColours)
{
    NewsModel m;
    m.time = QStringLiteral("2024-01-01 00:00:00");
    m.content = QStringLiteral("c");
    EXPECT_EQ(NewSettingMag::copyText(m), QStringLiteral("【2024-01-01 00:00:00】\nc  (QuvioAPP)"));
    for (const QString& l : NewSettingMag::kHotLevels)
        EXPECT_EQ(NewSettingMag::getHotBgColor(l, true), QColor::fromRgba(0xFF403E3D));
    EXPECT_EQ(NewSettingMag::getHotColor(QStringLiteral("爆"), false), QColor::fromRgba(0xFFE24034));
}
