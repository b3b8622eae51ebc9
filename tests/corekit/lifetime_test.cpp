/*
 * Checks the order and the number of times that teardown work runs. Lifetime keeps callbacks and
 * owned state in one sequence and ends it from the back, on destroy() or in its destructor; a bus
 * subscription tied to a Lifetime ends the same way. LifecycleState is held to the same order for
 * its listeners. The tests append to a list as things end and compare the whole list.
 */
#include "corekit/eventbus.h"
#include "corekit/lifetime.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace corekit;

namespace {

// Records its own end, so owned state shows where it falls in the teardown order.
struct Noted {
    Noted(QStringList& log, QString name) : m_log(log), m_name(std::move(name)) {}
    ~Noted() { m_log << m_name; }
    // A reference, so the list has to outlive the Lifetime that owns this object; the tests
    // declare the list first.
    QStringList& m_log;
    QString m_name;
};

struct PriceChanged {
    int value = 0;
};

} // namespace

TEST(Lifetime, EndsEverythingLastAddedFirstStateIncluded)
{
    QStringList ended;
    {
        Lifetime lifetime;
        lifetime.add([&] { ended << QStringLiteral("subscription"); });
        Noted* cache = lifetime.make_state<Noted>(ended, QStringLiteral("cache"));
        // The raw pointer is valid here because this callback was added after the cache and
        // therefore runs before the cache is destroyed.
        lifetime.add([&, cache] { ended << QStringLiteral("observer sees ") + cache->m_name; });
        lifetime.make_state<Noted>(ended, QStringLiteral("view state"));
        EXPECT_EQ(lifetime.size(), 4);
        EXPECT_TRUE(ended.isEmpty());
    }
    // The observer added after the cache ends while the cache is still there.
    EXPECT_EQ(ended, (QStringList{"view state", "observer sees cache", "cache", "subscription"}));
}

TEST(Lifetime, DestroyRunsEachTeardownOnceAndTheLifetimeServesAgain)
{
    QStringList ended;
    Lifetime lifetime;
    lifetime.add([&] {
        ended << QStringLiteral("first");
        // Added while destroy() is already running: the same call has to pick it up, or the work
        // would wait for a later round.
        lifetime.add([&] { ended << QStringLiteral("added while ending"); });
    });
    lifetime.destroy();
    EXPECT_EQ(ended, (QStringList{"first", "added while ending"}));
    EXPECT_TRUE(lifetime.empty());
    lifetime.destroy();
    EXPECT_EQ(ended.size(), 2);

    lifetime.add([&] { ended << QStringLiteral("second round"); });
    Lifetime moved = std::move(lifetime);
    // The moved-from object must hold nothing, otherwise the callback could run from both objects.
    EXPECT_TRUE(lifetime.empty());
    moved.destroy();
    EXPECT_EQ(ended.last(), QStringLiteral("second round"));
}

TEST(Lifetime, ABusSubscriptionEndsWithItsOwner)
{
    QList<int> seen;
    auto owner = std::make_unique<Lifetime>();
    EventBusManager::on<PriceChanged>(*owner, [&](const PriceChanged& e) { seen << e.value; });
    EventBusManager::fire(PriceChanged{1});
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);

    EventBusManager::fire(PriceChanged{2}); // queued; the owner goes before it is delivered
    owner.reset();
    bool drained = false;
    // This marker is queued behind event 2. Once it has run, the event has had its turn, so the
    // missing value is not just a check made too early.
    QMetaObject::invokeMethod(&EventBusManager::instance(), [&] { drained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(drained, 5000);
    EXPECT_EQ(seen, QList<int>{1});
    EXPECT_EQ(EventBusManager::instance().subscriberCount(), 0);
}

TEST(LifecycleState, ListenersRunLastAddedFirstWithTheState)
{
    QStringList ran;
    LifecycleState* seenState = nullptr;
    {
        LifecycleState state;
        state.addLifeCycleListener([&](LifecycleState&) { ran << QStringLiteral("a"); });
        state.addLifeCycleListener([&](LifecycleState& s) {
            ran << QStringLiteral("b");
            seenState = &s;
        });
        state.dispose();
        EXPECT_EQ(seenState, &state);
        EXPECT_EQ(ran, (QStringList{"b", "a"}));
        // Added after dispose(), so the destructor runs it; a and b do not run a second time.
        state.addLifeCycleListener([&](LifecycleState&) { ran << QStringLiteral("c"); });
    }
    EXPECT_EQ(ran, (QStringList{"b", "a", "c"}));
}
