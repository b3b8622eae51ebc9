/*
 * Checks core logic that needs no window: sub-window argument parsing, an MD5 helper, the periodic
 * tick routine, and the network and token state holders. The tick tests pass in their own
 * date-times, so ten minutes of ticks run at once; only the repost check waits in real time. The
 * network test puts counting feed services into the process-wide Neighbours and clears them at the
 * end. A QSignalSpy counts the changed signals of both state holders.
 */
#include "app/core/globaltimer.h"
#include "app/core/neighbours.h"
#include "app/core/stateproviders.h"
#include "app/core/subwindowargs.h"
#include "app/core/utils.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using app::parseSubWindowArguments;

TEST(SubWindowArguments, Table)
{
    const QString obj = QStringLiteral(R"({"windowId":99,"subWindowKind":"news"})");
    // Without a second argument the result is empty; the cases below dereference it directly, so
    // they rely on a value being there.
    EXPECT_FALSE(parseSubWindowArguments({"multi_window"}).has_value());
    EXPECT_EQ(parseSubWindowArguments({"multi_window", "3"})->dump(), R"({"windowId":3})");
    EXPECT_EQ(parseSubWindowArguments({"multi_window", "3", ""})->dump(), R"({"windowId":3})");
    // The id of the second argument wins over the object's.
    EXPECT_EQ(parseSubWindowArguments({"multi_window", "3", obj})->dump(),
              R"({"windowId":3,"subWindowKind":"news"})");
    // An id that is no number keeps the object's id.
    EXPECT_EQ(parseSubWindowArguments({"multi_window", "x", obj})->dump(),
              R"({"windowId":99,"subWindowKind":"news"})");
    // A JSON array is refused; the map keeps the id alone.
    EXPECT_EQ(parseSubWindowArguments({"multi_window", "3", "[1,2]"})->dump(), R"({"windowId":3})");
    EXPECT_TRUE(app::isSubWindowProcess({"multi_window"}));
    EXPECT_FALSE(app::isSubWindowProcess({"--other"}));
}

TEST(Utils, Md5IsLowercaseHexOfUtf8)
{
    EXPECT_EQ(app::Utils::MD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(app::Utils::MD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

namespace {
struct Counts {
    int daily = 0, flush = 0, checks = 0, repost = 0;
};

// The hooks keep a reference to c, so the counts must outlive the routine; callers declare them
// first for that reason.
app::AppTickRoutine makeRoutine(Counts& c)
{
    app::AppTickRoutine::Hooks h;
    h.checkReminders = [&c](const QDateTime&) { ++c.checks; };
    h.forceFlush = [&c] { ++c.flush; };
    h.requestWeekCalendar = [&c] { ++c.daily; };
    h.repostHomeTab = [&c] { ++c.repost; };
    return app::AppTickRoutine(std::move(h));
}
} // namespace

TEST(AppTickRoutine, FlushesEvery300Ticks)
{
    Counts c;
    app::AppTickRoutine r = makeRoutine(c);
    QDateTime t(QDate(2024, 3, 5), QTime(10, 0, 0));
    r.reset(t);
    // Ticks 300 and 600 each flush, giving 2. The last tick is at 10:09:59 on the same date, so no
    // day work runs.
    for (int i = 0; i < 600; ++i)
        r.tick(t.addSecs(i));
    EXPECT_EQ(c.flush, 2);
    EXPECT_EQ(c.checks, 600);
    EXPECT_EQ(c.daily, 0);
}

TEST(AppTickRoutine, DayWorkRunsOnFirstTickOfANewDateEvenWhenMidnightWasMissed)
{
    Counts c;
    app::AppTickRoutine r = makeRoutine(c);
    r.reset(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
    r.tick(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    EXPECT_EQ(c.daily, 0);
    // The machine slept through midnight: the next tick is at 00:00:07.
    r.tick(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 7)));
    EXPECT_EQ(c.daily, 1);
    // Only two ticks have passed, far short of 300, so this flush comes from the date change.
    EXPECT_EQ(c.flush, 1);
    r.tick(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 8)));
    EXPECT_EQ(c.daily, 1);
    // Resumed two days later: one run, not one per missed day.
    r.tick(QDateTime(QDate(2024, 3, 8), QTime(9, 0, 0)));
    EXPECT_EQ(c.daily, 2);
    // Each of the two date changes leads to one repost; this polls for up to 7 seconds while
    // events are processed.
    QTRY_COMPARE_WITH_TIMEOUT(c.repost, 2, 7000);
}

namespace {
struct CountingNews : app::NewsFeedService {
    int reconnects = 0;
    void reconnectToNetwork() override { ++reconnects; }
};
struct CountingMarket : app::MarketFeedService {
    int reconnects = 0;
    void reConnectMarketSocket() override { ++reconnects; }
};
} // namespace

TEST(NetworkStateProvider, NotifiesOnceAndReconnectsAfterOffline)
{
    auto news = std::make_shared<CountingNews>();
    auto market = std::make_shared<CountingMarket>();
    app::Neighbours::setNews(news);
    app::Neighbours::setMarket(market);
    app::NetworkStateProvider p;
    QSignalSpy spy(&p, &app::NetworkStateProvider::changed);

    p.updateConnection(true); // start-up report: already online
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(news->reconnects, 0);

    p.updateConnection(false);
    // The repeated offline report changes nothing, so the signal count stays at 1.
    p.updateConnection(false);
    EXPECT_EQ(spy.count(), 1);

    p.registerConnection(QStringLiteral("WebSocket2"));
    EXPECT_FALSE(p.isOnline()); // registering does not recompute
    // This update brings the state from offline to online, which sends the second signal and
    // reconnects each feed once.
    p.updateConnectionStatus(true);
    EXPECT_TRUE(p.isOnline());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(news->reconnects, 1);
    EXPECT_EQ(market->reconnects, 1);

    // Already online, so a further online report must not reconnect again.
    p.updateConnection(true);
    EXPECT_EQ(news->reconnects, 1);
    // The registered services would otherwise outlive this test and be seen by later ones.
    app::Neighbours::resetAll();
}

TEST(TokenStateProvider, NotifiesOnlyOnChange)
{
    app::TokenStateProvider p;
    QSignalSpy spy(&p, &app::TokenStateProvider::changed);
    p.setTokenExpired(true);
    p.setTokenExpired(true);
    EXPECT_EQ(spy.count(), 1);
    p.clearTokenExpired();
    EXPECT_EQ(spy.count(), 2);
}
