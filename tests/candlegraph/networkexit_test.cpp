// The trade-time tables live to the process exit: their network thread ends with the application.
#include "candlegraph/util/tradetimeutil.h"
#include "networkexit.h"

#include <gtest/gtest.h>

namespace {

const testkit::NetworkExitClient kTradeTimeExitClients[] = {
    // Fetches both tables for the next start.
    {"TradeTimeUtil", "/files",
     [](const QString& url, QObject*) {
         candlegraph::TradeTimeUtil& util = candlegraph::TradeTimeUtil::instance();
         util.setFilesHost(url);
         util.init(true);
     },
     2},
};

} // namespace

// Run only as the child of the test below.
TEST(TradeTimeNetworkAtExitChild, LeavesTheFetchesInFlight) { testkit::networkExitChild(kTradeTimeExitClients); }

TEST(TradeTimeNetworkAtExit, TheTablesThreadEndsWithTheApplication)
{
    testkit::expectNetworkThreadsEndWithApplication(kTradeTimeExitClients, "TradeTimeNetworkAtExitChild");
}
