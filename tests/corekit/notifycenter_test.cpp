/*
 * Checks three ways of passing a call on. NotifyCenter calls its observers inside
 * postNotification, EventBusManager delivers a fired event later from the event loop, and
 * Debouncer runs only the last of several actions once its delay is over. Each NotifyCenter test
 * has a center of its own, while the event bus is one shared instance, so its test ends by
 * checking that no subscriber is left. The last two need a Qt event loop, which the QTRY macros
 * keep turning while they wait.
 */
#include "corekit/debouncer.h"
#include "corekit/eventbus.h"
#include "corekit/notifycenter.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace corekit;

TEST(NotifyCenter, IdsAreConsecutiveAcrossKeysAndRemovalIsById)
{
    NotifyCenter center;
    int a = 0, b = 0;
    const int first = center.addObserver(NotifyKey::strHomeSwitch, [&](const QVariant&) { ++a; });
    const int second = center.addObserver(NotifyKey::strLoginSucces, [&](const QVariant&) { ++b; });
    // Ids come from one sequence for the whole center, not one per key, which is why an id alone
    // is enough for removal.
    EXPECT_EQ(second, first + 1);
    center.removeCallback(first);
    // No id and an unknown id are both accepted and change nothing: the second observer still gets
    // its call below.
    center.removeCallback(std::nullopt);
    center.removeCallback(999);
    center.postNotification(NotifyKey::strHomeSwitch);
    center.postNotification(NotifyKey::strLoginSucces);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    center.postNotification(NotifyKey::strVipWebFlash); // nobody registered: nothing happens
}

TEST(NotifyCenter, PayloadOrNone)
{
    NotifyCenter center;
    QVariantList seen;
    center.addObserver(NotifyKey::strChangeWindows, [&](const QVariant& d) { seen << d; });
    center.addObserver(NotifyKey::strChangeWindows, [&](const QVariant& d) { seen << d; });
    center.addObserver(NotifyKey::ON_DATE_CHANGE, [&](const QVariant& d) { seen << d; });
    center.postNotification(NotifyKey::strChangeWindows, true);
    center.postNotification(NotifyKey::ON_DATE_CHANGE);
    // The first post reaches two observers and the second post one, which makes three entries in
    // posting order. A post without a payload hands over an invalid QVariant.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], QVariant(true));
    EXPECT_EQ(seen[1], QVariant(true));
    EXPECT_FALSE(seen[2].isValid());
}

TEST(NotifyCenter, ChangesDuringAPostApplyFromTheNextPost)
{
    NotifyCenter center;
    QStringList calls;
    // The lambda needs both ids before addObserver has returned them, so it captures the variables
    // by reference. They are filled in by the time of the first post.
    int selfId = 0;
    int laterId = 0;
    center.addObserver(NotifyKey::strWindowDestroy, [&](const QVariant&) { calls << QStringLiteral("first"); });
    selfId = center.addObserver(NotifyKey::strWindowDestroy, [&](const QVariant&) {
        calls << QStringLiteral("self");
        center.removeCallback(selfId);
        center.removeCallback(laterId); // removing a later observer does not skip it in this post
        center.addObserver(NotifyKey::strWindowDestroy, [&](const QVariant&) { calls << QStringLiteral("added"); });
    });
    laterId = center.addObserver(NotifyKey::strWindowDestroy, [&](const QVariant&) { calls << QStringLiteral("later"); });

    center.postNotification(NotifyKey::strWindowDestroy);
    // The first post works through the observers present when it began: "later" still runs
    // although it was just removed, and "added" has to wait.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("self"), QStringLiteral("later")}));
    calls.clear();
    center.postNotification(NotifyKey::strWindowDestroy);
    // By now "self" and "later" are gone. As "self" ran once, "added" was registered once.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("added")}));
}

TEST(NotifyCenter, ThrowingObserverEndsThePostAndReachesThePoster)
{
    NotifyCenter center;
    bool laterCalled = false;
    center.addObserver(NotifyKey::strVoicePlay, [](const QVariant&) { throw std::runtime_error("observer failed"); });
    center.addObserver(NotifyKey::strVoicePlay, [&](const QVariant&) { laterCalled = true; });
    // The exception is not caught inside the center. Observers run in the order they were added,
    // so the one after the throwing one is never reached.
    EXPECT_THROW(center.postNotification(NotifyKey::strVoicePlay), std::runtime_error);
    EXPECT_FALSE(laterCalled);
}

TEST(NotifyKey, AllThirtyNineKeysHaveTheirNames)
{
    EXPECT_EQ(kNotifyKeyCount, 39);
    EXPECT_STREQ(notifyKeyName(NotifyKey::ON_CLOSE_ALL_PANEL), "ON_CLOSE_ALL_PANEL");
    EXPECT_STREQ(notifyKeyName(NotifyKey::strTipsCalendarSelLiDuoKon), "strTipsCalendarSelLiDuoKon");
    EXPECT_STREQ(notifyKeyName(NotifyKey::strWindowDestroy), "strWindowDestroy");
}

namespace {
// The event's type is what selects the subscribers: each handler is registered for one struct and
// a fired value reaches only handlers of that struct.
struct FavoriteStocksChangedEvent {
    int count = 0;
};
struct QuotationTabChangedEvent {
    int tab = 0;
};
} // namespace

TEST(EventBusManager, DeliversAfterTheFiringCallToSubscribersOfThatKindUntilDisposed)
{
    QList<int> favorites;
    int tabs = 0;
    {
        // Subscriptions are tied to this object. The counters the handlers capture by reference
        // are declared outside the block and so outlive it.
        LifecycleState screen;
        EventBusManager::on<FavoriteStocksChangedEvent>(screen, [&](const FavoriteStocksChangedEvent& e) { favorites << e.count; });
        EventBusManager::on<QuotationTabChangedEvent>(screen, [&](const QuotationTabChangedEvent&) { ++tabs; });

        EventBusManager::fire(FavoriteStocksChangedEvent{3});
        EXPECT_TRUE(favorites.isEmpty()) << "never inside fire()";
        QTRY_COMPARE_WITH_TIMEOUT(favorites.size(), 1, 5000);
        EXPECT_EQ(favorites.first(), 3);
        EXPECT_EQ(tabs, 0);

        EventBusManager::fire(FavoriteStocksChangedEvent{4});
        // The event with 4 is already fired but the loop has not turned since, so disposal must
        // also stop deliveries that are still waiting.
        screen.dispose(); // before the event is delivered
    }
    EventBusManager::fire(FavoriteStocksChangedEvent{5});
    bool marker = false;
    // Queued after the events with 4 and 5. Waiting for it gives a wrong delivery the chance to
    // show up in favorites, without a fixed sleep.
    QMetaObject::invokeMethod(&EventBusManager::instance(), [&] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
    EXPECT_EQ(favorites, QList<int>{3});
    EXPECT_EQ(EventBusManager::instance().subscriberCount(), 0);
}

TEST(Debouncer, OnlyTheLastActionWithinTheDelayRuns)
{
    Debouncer debouncer(std::chrono::milliseconds(50));
    QStringList ran;
    debouncer.call([&] { ran << QStringLiteral("first"); });
    debouncer.call([&] { ran << QStringLiteral("second"); });
    debouncer.call([&] { ran << QStringLiteral("third"); });
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1, 5000);
    EXPECT_EQ(ran.first(), QStringLiteral("third"));

    // Had the cancelled action run, it would be the second entry and the check of the last one
    // would fail. The same object takes new calls after cancel().
    debouncer.call([&] { ran << QStringLiteral("cancelled"); });
    debouncer.cancel();
    EXPECT_FALSE(debouncer.isPending());
    debouncer.call([&] { ran << QStringLiteral("after"); });
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 2, 5000);
    EXPECT_EQ(ran.last(), QStringLiteral("after"));
}
