/*
 * Drives the desktop routes and the start-up page with a bootstrap that answers only when the test
 * calls the stored callback. That lets a test answer late, twice, or after the page has been
 * deleted. The bootstrap is installed in Neighbours before the route is pushed, because the page
 * asks for it without further prompting. Neighbours is process-wide, so a test that installs one
 * ends with resetAll().
 */
#include "uikit/skinmgr.h"
#include "app/core/neighbours.h"
#include "app/root/approuter.h"
#include "app/root/bootstrappage.h"
#include "uikit/widgets/placeholderpage.h"
#include "testenv.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A market bootstrap whose answer the test gives.
struct ManualBootstrap : app::MarketBootstrapTask {
    // Holds the callback of the latest run only; the next run overwrites it. It stays here after
    // being called, so a test can answer the same run again.
    Done pending;
    int calls = 0;
    void initializeAppWithTimeout(QObject*, Done done) override
    {
        ++calls;
        pending = std::move(done);
    }
};

// Hidden labels are found too, so a match says that the text is set, not that it can be seen.
QStringList texts(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}
} // namespace

TEST(AppRouter, UnknownRouteShowsNotFoundAndReplaceClearsTheStack)
{
    app::AppRouter router(app::AppRouter::desktopRoutePages());
    router.pushNamed(QStringLiteral("/settingRoute"));
    router.pushNamed(QStringLiteral("/nowhere"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/notfound"));
    router.pushNamedAndRemoveUntil(QStringLiteral("/homeRoute"));
    EXPECT_EQ(router.routeStack(), QStringList{QStringLiteral("/homeRoute")});
    // The pages must go together with their route names, at once and without a turn of the event
    // loop.
    EXPECT_EQ(router.count(), 1);
}

TEST(AppBootstrapPage, LoadingFailedRetryThenHome)
{
    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline; // the home page it ends on fetches at once
    auto task = std::make_shared<ManualBootstrap>();
    app::Neighbours::setMarketBootstrap(task);

    app::AppRouter router(app::AppRouter::desktopRoutePages());
    router.resize(1280, 720);
    router.pushNamed(QStringLiteral("/bootstrapRoute"));
    auto* page = qobject_cast<app::AppBootstrapPage*>(router.currentWidget());
    ASSERT_NE(page, nullptr);
    // Polled, so the first run may also start from the event loop after pushNamed has returned.
    QTRY_COMPARE(task->calls, 1);
    EXPECT_EQ(page->phase(), app::AppBootstrapPage::Phase::Loading);
    EXPECT_TRUE(texts(page).contains(QStringLiteral("正在连接服务…")));
    testkit::saveSnapshot(&router, QStringLiteral("bootstrap_loading_light"));

    task->pending(false, QStringLiteral("行情服务连接超时"));
    EXPECT_EQ(page->phase(), app::AppBootstrapPage::Phase::Failed);
    EXPECT_TRUE(texts(page).contains(QStringLiteral("无法连接Quvio服务")));
    testkit::saveSnapshot(&router, QStringLiteral("bootstrap_failed_light"));
    app::SkinMgr::setSkinIndex(1);
    testkit::saveSnapshot(&router, QStringLiteral("bootstrap_failed_dark"));
    // The skin is process-wide, so it goes back to light for the tests that follow.
    app::SkinMgr::setSkinIndex(0);

    // An answer of the failed run that comes late changes nothing after a retry.
    auto stale = task->pending;
    // The copy above has to be taken first, because this call replaces the pending callback with
    // that of the new run.
    page->runBootstrap();
    EXPECT_EQ(task->calls, 2);
    EXPECT_EQ(page->phase(), app::AppBootstrapPage::Phase::Loading);
    // The page is alive and loading again, so it must tell the runs apart. Taken for the current
    // run's answer, this one would turn the phase to Failed.
    stale(false, QStringLiteral("late"));
    EXPECT_EQ(page->phase(), app::AppBootstrapPage::Phase::Loading);

    task->pending(true, {});
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/homeRoute"));
    // The home page replaces the bootstrap page instead of lying on top of it, so there is no way
    // back to it.
    EXPECT_EQ(router.routeStack().size(), 1);
    app::Neighbours::resetAll();
}

TEST(AppBootstrapPage, AnswerAfterThePageIsGoneDoesNothing)
{
    auto task = std::make_shared<ManualBootstrap>();
    app::Neighbours::setMarketBootstrap(task);
    app::AppRouter router(app::AppRouter::desktopRoutePages());
    router.pushNamed(QStringLiteral("/bootstrapRoute"));
    QTRY_COMPARE(task->calls, 1);
    // The window goes away: the route stack is replaced and the page deleted.
    router.pushNamedAndRemoveUntil(QStringLiteral("/settingRoute"));
    // No event loop runs here, so the deferred deletion is delivered by hand. Otherwise the page
    // could still exist when the answers arrive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The task still holds the callback of the deleted page. A success that got through would move
    // the router to the home route.
    task->pending(true, {});
    task->pending(false, QStringLiteral("late"));
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/settingRoute"));
    app::Neighbours::resetAll();
}

// Without an installed bootstrap the page says it failed; it never walks on to the home page.
TEST(AppBootstrapPage, NoInstalledBootstrapFails)
{
    // Drops whatever bootstrap an earlier test may have left installed.
    app::Neighbours::resetAll();
    app::AppRouter router(app::AppRouter::desktopRoutePages());
    router.pushNamed(QStringLiteral("/bootstrapRoute"));
    auto* page = qobject_cast<app::AppBootstrapPage*>(router.currentWidget());
    ASSERT_NE(page, nullptr);
    QTRY_COMPARE(page->phase(), app::AppBootstrapPage::Phase::Failed);
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/bootstrapRoute"));
}
