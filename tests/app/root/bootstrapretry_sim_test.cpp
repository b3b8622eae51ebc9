// The bootstrap page against a scripted configuration service that fails twice and then
// answers: the page gets there by itself, without the retry button.
#include "../market/marketfixture.h"
#include "app/core/neighbours.h"
#include "app/market/initializetask.h"
#include "app/market/marketsocketlog.h"
#include "app/root/bootstrappage.h"
#include "corekit/localstorageutil.h"
#include "corekit/sputil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

TEST(BootstrapRetry, TwoFailedConfigurationRepliesThenTheHomeWithoutATap)
{
    // The bootstrap fills the process-wide symbol store; the later tests get it back as it was.
    markettest::ScopedMarketState market;
    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    corekit::SpUtil::resetForTests();
    MarketSocketLog::resetForTests();
    sim::SimServer sim;
    int calls = 0;
    // A 500, then a body that is no configuration, then the real one.
    sim.routes().add("GET", QStringLiteral("/scripted/app-configs.json"), [&](const sim::HttpCall&) {
        ++calls;
        if (calls == 1)
            return sim::HttpReply::json(ordered_json{{"error", "busy"}}, 500);
        if (calls == 2)
            return sim::HttpReply::text("<html>maintenance</html>", 200, "text/html");
        return sim::HttpReply::json(sim.marketRest().config);
    });
    ASSERT_TRUE(sim.start());
    qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
    qputenv("QUVIO_MARKET_URL", sim.httpBase().toUtf8());
    qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/scripted")).toUtf8());
    InitializeTask::Options options;
    options.boundMs = 5000;
    Neighbours::setMarketBootstrap(std::make_shared<InitializeTask>(options));
    AppBootstrapPage::setRetryTiming({100, 400});

    {
        AppBootstrapPage page;
        QSignalSpy succeeded(&page, &AppBootstrapPage::bootstrapSucceeded);
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 1 && page.phase() == AppBootstrapPage::Phase::Failed, 8000);
        EXPECT_TRUE(page.autoRetryPending()) << "the no-network page tries again by itself";
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 15000);
        EXPECT_EQ(calls, 3);
        EXPECT_FALSE(page.autoRetryPending());
    }

    AppBootstrapPage::setRetryTiming({});
    Neighbours::resetAll();
    for (const char* name : {"QUVIO_MARKET_WS_URL", "QUVIO_MARKET_URL", "QUVIO_FILES_URL"})
        qunsetenv(name);
    corekit::SpUtil::resetForTests();
}
