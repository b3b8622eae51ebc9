/*
 * Drives Pager through its public calls and checks which pages it asks for, which it still accepts
 * and when it stops. The order is restart(), then begin(), which hands out a ticket for one page,
 * then a call that reports how that page ended. holds() tells whether a ticket still belongs to
 * the current run of the list.
 */
#include "app/core/pager.h"

#include <gtest/gtest.h>

#include <functional>

using app::Pager;

TEST(Pager, OnePageAtATimeAndAStalePageIsDropped)
{
    Pager<qint64> pager;
    pager.restart(0);
    const auto first = pager.begin();
    ASSERT_TRUE(first);
    EXPECT_FALSE(pager.begin()) << "a second page while one is under way";

    // The list starts again before the page arrives: it no longer belongs.
    pager.restart(0);
    EXPECT_FALSE(pager.holds(*first));
    const auto again = pager.begin();
    ASSERT_TRUE(again);
    EXPECT_TRUE(pager.holds(*again));

    pager.arrived(20);
    EXPECT_EQ(pager.next(), 20);
    EXPECT_TRUE(pager.hasMore());
    EXPECT_FALSE(pager.loading());
}

TEST(Pager, WhatEndsTheListAndWhatKeepsItsPlace)
{
    struct Row {
        const char* name;
        std::function<void(Pager<qint64>&)> page;
        qint64 next;
        bool hasMore;
    };
    // Each row starts at cursor 20 with a page under way, so next() stays 20 unless a new cursor
    // replaces it. Getting 20 back ends the list, since going on would ask for the same page
    // again.
    const Row rows[] = {
        {"a new cursor", [](auto& p) { p.arrived(40); }, 40, true},
        {"no cursor", [](auto& p) { p.arrived(std::nullopt); }, 20, false},
        {"the cursor it was asked at", [](auto& p) { p.arrived(20); }, 20, false},
        {"a new cursor on the last page", [](auto& p) { p.arrived(40, false); }, 40, false},
        {"the last page", [](auto& p) { p.arrivedLast(); }, 20, false},
        {"a failure keeps the place", [](auto& p) { p.failed(); }, 20, true},
        {"nothing to page", [](auto& p) { p.stop(); }, 20, false},
    };
    for (const Row& r : rows) {
        Pager<qint64> pager;
        pager.restart(0);
        (void)pager.begin();
        pager.arrived(20);
        ASSERT_TRUE(pager.begin()) << r.name;
        r.page(pager);
        EXPECT_EQ(pager.next(), r.next) << r.name;
        EXPECT_EQ(pager.hasMore(), r.hasMore) << r.name;
        EXPECT_EQ(pager.begin().has_value(), r.hasMore) << r.name << ": the next page is asked only while there is one";
    }
}

TEST(Pager, AStoppedListDropsThePageUnderWayUntilItStartsAgain)
{
    Pager<qint64> pager;
    pager.restart(0);
    const auto asked = pager.begin();
    ASSERT_TRUE(asked);
    // Stopping also withdraws the ticket already handed out, so a late page is not taken in.
    pager.stop();
    EXPECT_FALSE(pager.holds(*asked));
    EXPECT_FALSE(pager.loading());
    EXPECT_FALSE(pager.begin());
    pager.restart(0);
    EXPECT_TRUE(pager.begin());
}
