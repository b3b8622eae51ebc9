/*
 * Checks how pushed flash items reach a news list the user may have scrolled away from, and when
 * an empty filtered list prompts the user. The fixture and the handler work on one message list
 * and two id sets. An item travels in the category's lastChangedNews, then goes straight into the
 * list or, when the away flag is set, waits in the scroll buffer until its flush callback prepends
 * it. The guard test stands apart and moves a fixed clock by hand.
 */
#include "waituntil.h"
#include "app/news/flashvisibility.h"
#include "app/newsview/newslistmutation.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "qtrywait.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {
// Action 1 adds, 2 updates and 3 deletes; 4 serves below as an unknown one. An empty title falls
// back to the id.
NewsModelPtr pushedItem(const QString& id, qint64 action = 1, const QString& title = {})
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->action = action;
    m->title = title.isEmpty() ? id : title;
    m->time = QStringLiteral("2026-12-15 10:00:00");
    return m;
}

QStringList ids(const QList<NewsModelPtr>& l)
{
    QStringList out;
    for (const auto& m : l)
        out << m->id;
    return out;
}

// The view's side of the handler: the shared list and sets, and a rebuild counter.
class ListMutation : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        NewsFilterFacade::resetAll();
        category = std::make_shared<NewsCategoryModel>(std::make_shared<std::vector<qint64>>(), -8200,
                                                       QList<NewsModelPtr>{}, QStringLiteral("全部"));
        // The first id is the top row. Shown items must stand in knownIds as well as in the list,
        // since the duplicate test relies on old1 being known.
        for (const char* id : {"old2", "old1"}) {
            messages << pushedItem(QString::fromLatin1(id));
            knownIds << QString::fromLatin1(id);
        }
        handler = std::make_unique<NewsListMutationHandler>(
            messages, knownIds, settledIds, buffer,
            NewsListMutationHandler::Callbacks{[this] { return category; }, [this] { return away; },
                                               [this] { ++rebuilds; }, [this] { ++contentAdded; }});
    }

    // The handler gets only the category and finds the item in lastChangedNews. A null cat means
    // the shown category here, so a test of a null notification has to call the handler directly.
    void send(const NewsModelPtr& m, NewsCategoryPtr cat = nullptr)
    {
        cat = cat ? cat : category;
        cat->lastChangedNews = m;
        handler->handleNotification(cat);
    }

    testkit::ScopedTestDirs m_dirs;
    NewsCategoryPtr category;
    QList<NewsModelPtr> messages;
    QSet<QString> knownIds, settledIds;
    bool away = false;
    int rebuilds = 0, contentAdded = 0, flushes = 0;
    // Held items arrive oldest first, and prepending them one by one turns them round: A, B, C end
    // as C, B, A above the older rows.
    NewsScrollInsertBuffer buffer{[] {},
                                  [this](QList<NewsModelPtr> held) {
                                      ++flushes;
                                      for (const auto& m : held)
                                          messages.prepend(m);
                                  }};
    // Declared last, so it is destroyed before the list, the sets and the buffer it works on.
    std::unique_ptr<NewsListMutationHandler> handler;
};
} // namespace

TEST_F(ListMutation, AddAtTopSlidesInWhileHeldItemsInsertNewestFirstAfterScrollSettles)
{
    send(pushedItem(QStringLiteral("n0")));
    EXPECT_EQ(ids(messages), (QStringList{"n0", "old2", "old1"}));
    EXPECT_FALSE(settledIds.contains(QStringLiteral("n0"))); // plays its slide-in
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(contentAdded, 1);

    away = true;
    for (const char* id : {"A", "B", "C"})
        send(pushedItem(QString::fromLatin1(id)));
    // Held items leave the list and the rebuild count alone, yet their ids are settled already, so
    // they get no slide-in later.
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(buffer.pendingCount(), 3);
    EXPECT_TRUE(settledIds.contains(QStringLiteral("B")));

    // Held at rest: nothing until the list moves, then 200 ms after it stops.
    PASS_TIMERS_OF(300);
    EXPECT_EQ(flushes, 0);
    buffer.onScrollActivity();
    EXPECT_TRUE(buffer.isScrolling());
    QTest::qWait(100);
    buffer.onScrollActivity();
    // That makes 220 ms since the first activity but only 120 since the second, so without a
    // restart the 200 ms would have run out.
    QTest::qWait(120);
    EXPECT_EQ(flushes, 0); // the second activity restarted the quiet time
    QTRY_COMPARE(flushes, 1);
    EXPECT_EQ(ids(messages), (QStringList{"C", "B", "A", "n0", "old2", "old1"}));
    EXPECT_FALSE(buffer.isScrolling());
}

TEST_F(ListMutation, DuplicatesUnknownActionsAndOtherCategoriesAreDropped)
{
    corekit::LogUtils::flush();
    send(pushedItem(QStringLiteral("old1"), 1, QStringLiteral("t1")));
    away = true;
    send(pushedItem(QStringLiteral("H")));
    // The second H meets the first while that is still in the buffer: a held id already counts as
    // known.
    send(pushedItem(QStringLiteral("H")));
    EXPECT_EQ(buffer.pendingCount(), 1);
    EXPECT_EQ(messages.size(), 2);
    const QString log = corekit::LogUtils::pendingText();
    EXPECT_TRUE(log.contains(QStringLiteral("【FlashUI-Duplicate】_handleAddMessage 收到已存在 ID 的快讯，直接丢弃: id=old1, title=t1, "
                                            "time=2026-12-15 10:00:00, curCategoryTitle=全部, curCategoryId=-8200, "
                                            "currentMessageCount=2, pendingCount=0")));
    EXPECT_TRUE(log.contains(QStringLiteral("id=H, title=H")));

    send(pushedItem(QStringLiteral("X"), 4));
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("未知的消息操作类型: 4")));

    // Back at the top, an accepted Y would enter the list at once. Its category shares id and
    // acceptIds with the shown one but not the name, so an equal id is not enough.
    away = false;
    auto sameIdOtherName = std::make_shared<NewsCategoryModel>(category->acceptIds, category->id, QList<NewsModelPtr>{},
                                                               QStringLiteral("欧元"));
    send(pushedItem(QStringLiteral("Y")), sameIdOtherName);
    handler->handleNotification(nullptr);
    EXPECT_FALSE(knownIds.contains(QStringLiteral("Y")));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(ListMutation, UpdatesAndDeletesReachShownAndHeldItems)
{
    // Update of an unknown id inserts at the top; of a shown one replaces it in place, settled.
    send(pushedItem(QStringLiteral("U"), 2));
    EXPECT_EQ(ids(messages).first(), QStringLiteral("U"));
    send(pushedItem(QStringLiteral("old1"), 2, QStringLiteral("edited")));
    EXPECT_EQ(messages.last()->title, QStringLiteral("edited"));
    EXPECT_TRUE(settledIds.contains(QStringLiteral("old1")));

    // Held items: the update replaces the held copy, the delete takes it out for good.
    away = true;
    send(pushedItem(QStringLiteral("A")));
    send(pushedItem(QStringLiteral("B")));
    send(pushedItem(QStringLiteral("A"), 2, QStringLiteral("A v2")));
    send(pushedItem(QStringLiteral("B"), 3));
    // B has to leave knownIds, or its new add further down would be dropped as a duplicate.
    EXPECT_FALSE(knownIds.contains(QStringLiteral("B")));
    EXPECT_FALSE(settledIds.contains(QStringLiteral("B")));
    const int before = rebuilds;
    send(pushedItem(QStringLiteral("old2"), 3)); // away from the top: no rebuild
    EXPECT_EQ(rebuilds, before);

    buffer.onScrollActivity();
    QTRY_COMPARE(flushes, 1);
    // The list was U, old2, old1 and lost old2; the flush then put the one item still held, A, on
    // top.
    EXPECT_EQ(ids(messages), (QStringList{"A", "U", "old1"}));
    EXPECT_EQ(messages.first()->title, QStringLiteral("A v2"));

    // A deleted id may come back later as a new add.
    away = false;
    send(pushedItem(QStringLiteral("B")));
    EXPECT_EQ(ids(messages).first(), QStringLiteral("B"));

    handler->updateHistoryStatus(QStringLiteral("B"), true);
    EXPECT_TRUE(settledIds.contains(QStringLiteral("B")));
    handler->updateHistoryStatus(QStringLiteral("B"), false);
    EXPECT_FALSE(settledIds.contains(QStringLiteral("B")));
}

// The five hours run from the later of the last action and the moment the list became empty. At
// 12:50 the action of 07:30 is 5 h 20 old, but the list has been empty for only 4 h 50, so no
// prompt comes.
TEST(NewsEmptyFilterGuardTest, PromptsAfterFiveQuietHoursAndAUserActionRestartsTheCount)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    corekit::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(7, 30)));
    bool empty = true, filter = true;
    int prompts = 0;
    NewsEmptyFilterGuard guard([&] { return filter; }, [&] { return empty; }, [&] { ++prompts; });
    guard.recordUserAction(); // 07:30, the last action
    corekit::Clock::advanceMs(30 * 60 * 1000);
    guard.updateTimerState();
    EXPECT_TRUE(guard.isTimerActive());
    guard.markListEmpty(); // empty since 08:00

    auto checkAfter = [&](int minutes) {
        corekit::Clock::advanceMs(qint64(minutes) * 60 * 1000);
        guard._check();
    };
    // 08:10 first check; every 10 minutes after. 12:50 is 4 h 50: not yet.
    for (int i = 0; i < 29; ++i)
        checkAfter(10);
    EXPECT_EQ(prompts, 0);
    checkAfter(10); // 13:00: five whole hours without an action
    EXPECT_EQ(prompts, 1);
    checkAfter(10); // unanswered: comes back
    EXPECT_EQ(prompts, 2);

    guard.recordUserAction(); // 13:10: the user acts
    checkAfter(10);           // the count restarts from 13:10
    EXPECT_EQ(prompts, 2);
    // 13:20 plus 4 h 49 is 18:09, one minute short of five hours after 13:10.
    corekit::Clock::advanceMs(qint64(4 * 60 + 49) * 60 * 1000);
    guard._check();
    EXPECT_EQ(prompts, 2);
    checkAfter(1); // 18:10
    EXPECT_EQ(prompts, 3);

    // Either condition failing stops the timer: here the filter through _check, below the filled
    // list through updateTimerState.
    filter = false;
    guard._check();
    EXPECT_FALSE(guard.isTimerActive());
    filter = true;
    guard.updateTimerState();
    EXPECT_TRUE(guard.isTimerActive());
    empty = false;
    guard.updateTimerState();
    EXPECT_FALSE(guard.isTimerActive());
    corekit::Clock::setSource({});
}
