#pragma once

#include "support/fakesession.h"
#include "support/plainbookmarkcardviews.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarklistcontroller.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/httptransfer.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/myglobal.h"
#include "uikit/toast.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace bookmarktest {

// The card views come from the flash screens a floor above, which the app installs; these
// programs get plain ones before any test runs.
inline const bool kPlainCardViews = (testsupport::installPlainBookmarkCardViews(), true);

// A signed-in user "ua" (token "tok-a") against a simulator on a free port, and a shown
// window that toasts and panels open over.
class BookmarkSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_BOOKMARK_URL", sim.httpBase().toUtf8());
        qputenv("QUVIO_FLASH_URL", sim.httpBase().toUtf8());
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:9");
        sim.bookmarks().addToken(QStringLiteral("tok-a"), QStringLiteral("ua"));
        sim.bookmarks().addToken(QStringLiteral("tok-b"), QStringLiteral("ub"));
        session.setToken(QStringLiteral("tok-a"));
        session.setUserId(QStringLiteral("ua"));
        cache().clearForTests();
        host.resize(900, 700);
        host.show();
        app::MyGlobal::setRootWindow(&host);
    }
    void TearDown() override
    {
        // The cache's own requests end against this test's simulator: left in flight, they
        // would fail once it is gone and toast into the next test's window.
        EXPECT_TRUE(QTest::qWaitFor([] { return !inFlight(); }, 5000)) << "the bookmark cache still has requests";
        app::MyGlobal::removeAllToasts();
        app::MyGlobal::setRootWindow(nullptr);
        cache().clearForTests();
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_BOOKMARK_URL");
        qunsetenv("QUVIO_FLASH_URL");
        qunsetenv("QUVIO_LOG_URL");
    }
    static app::BookmarkCacheMag& cache() { return app::BookmarkCacheMag::instance(); }
    static bool inFlight()
    {
        return !cache().findChildren<corekit::HttpTransfer*>().isEmpty() ||
               !lists().findChildren<corekit::HttpTransfer*>().isEmpty();
    }
    static app::BookmarkListController& lists() { return cache().listController(); }
    [[nodiscard]] QStringList toasts() const
    {
        QStringList out;
        for (app::Toast* t : app::Toast::toastsIn(&host))
            out << t->text();
        return out;
    }
    [[nodiscard]] app::Toast* toast(const QString& text) const
    {
        for (app::Toast* t : app::Toast::toastsIn(&host))
            if (t->text() == text)
                return t;
        return nullptr;
    }
    [[nodiscard]] QStringList paths() { return sim::BookmarkService::callPaths(sim.routes()); }
    // Runs the loop until the controller has no load of the folder in flight.
    void settle(qint64 folder = 0)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lists().isLoading(folder); }, 5000));
        QTest::qWait(20);
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QWidget host;
};

} // namespace bookmarktest
