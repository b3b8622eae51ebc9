/*
 * Quotes published to a QuoteHub wait for the next frame and are merged by code, so a subscriber
 * gets one call with the newest price. The first test checks that merging, the second how a
 * subscription ends: by its owner's death, by its handle leaving scope, or by a cancel from
 * another callback. Delivery needs a running event loop, so the tests wait before they look at
 * results.
 */
#include "app/market/quotehub.h"
#include "marketfixture.h"

#include <QTest>

using namespace app;

namespace {
QuoteMo quote(const QString& code, double price)
{
    QuoteMo q;
    q.fullCode = code;
    q.price = price;
    return q;
}
} // namespace

TEST(QuoteHub, OneCallPerSubscriberPerFrameWithTheNewestQuote)
{
    QuoteHub hub(30);
    QObject owner;
    QList<double> gold, silver;
    auto a = hub.subscribe(QStringLiteral("XAUUSD.GOODS"), &owner, [&](const QuoteMo& q) { gold << q.price; });
    auto b = hub.subscribe(QStringLiteral("XAGUSD.GOODS"), &owner, [&](const QuoteMo& q) { silver << q.price; });
    // Prices 1 to 4 are overwritten before the frame runs, so the list below holds just 5.
    for (int i = 1; i <= 5; ++i)
        hub.publish(quote(QStringLiteral("XAUUSD.GOODS"), i));
    hub.publish(quote(QStringLiteral("XAGUSD.GOODS"), 30));
    hub.publish(quote(QStringLiteral("USOIL.GOODS"), 70)); // nobody asked
    EXPECT_TRUE(gold.isEmpty()) << "delivered with the frame, not at once";
    WAIT_UNTIL(gold.size() == 1);
    EXPECT_EQ(gold, QList<double>{5});
    EXPECT_EQ(silver, QList<double>{30});
    hub.publish(quote(QStringLiteral("XAUUSD.GOODS"), 6));
    WAIT_UNTIL(gold.size() == 2);
    EXPECT_EQ(hub.subscriberCount(), 2);
}

TEST(QuoteHub, TheHandleEndsWithItsOwnerOrWhenDropped)
{
    QuoteHub hub(10);
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    QuoteHub::Subscription kept = hub.subscribe(QStringLiteral("A"), owner.get(), [&](const QuoteMo&) { ++calls; });
    {
        // Adds 100 where the other adds 1, so a wrong total tells which callback ran.
        auto dropped = hub.subscribe(QStringLiteral("A"), nullptr, [&](const QuoteMo&) { calls += 100; });
        EXPECT_EQ(hub.subscriberCount(), 2);
    }
    EXPECT_EQ(hub.subscriberCount(), 1);
    hub.publish(quote(QStringLiteral("A"), 1));
    owner.reset(); // goes before the frame is delivered
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(hub.subscriberCount(), 0);
    EXPECT_FALSE(kept.isActive());

    // A subscriber that drops another one in its call: the other is not called.
    QObject o;
    // Declared before the first callback, which captures it by reference, and filled in only after
    // that one has subscribed, so it comes second in the frame.
    QuoteHub::Subscription second;
    QStringList order;
    auto first = hub.subscribe(QStringLiteral("B"), &o, [&](const QuoteMo&) {
        order << "first";
        second.cancel();
    });
    second = hub.subscribe(QStringLiteral("B"), &o, [&](const QuoteMo&) { order << "second"; });
    hub.publish(quote(QStringLiteral("B"), 1));
    WAIT_UNTIL(order.size() == 1);
    QTest::qWait(30);
    EXPECT_EQ(order, QStringList{"first"});
}
