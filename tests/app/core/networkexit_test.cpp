// The process-wide clients of this floor end their network threads with the application.
#include "app/core/net/diohttps.h"
#include "corekit/net/net.h"
#include "networkexit.h"
#include "uikit/controls/imageloader.h"
#include "uikit/imagecacheutil.h"
#include "uikit/widgets/images.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs a client's name with a function that starts one request on it for the given
// owner. The callbacks are empty because the life of the network thread is what matters here, not
// the reply. A new process-wide client needs a row of its own to be covered by the two tests
// below.
const testkit::NetworkExitClient kCoreExitClients[] = {
    {"DioHttps", "",
     [](const QString& url, QObject* owner) {
         app::DioHttps::instance().call({app::ServiceFamily::FlashFiles, "GET", url}, owner, [](const ordered_json&) {},
                                        [](const std::exception_ptr&) {});
     }},
    {"Net", "",
     [](const QString& url, QObject* owner) {
         corekit::Net::instance().get(url).execute(owner, [](const corekit::NetResponse&) {}, [](const corekit::NetError&) {});
     }},
    {"ServiceCall", "",
     [](const QString& url, QObject* owner) {
         app::ServiceCall::send({app::ServiceFamily::Calendar, "GET", url}, owner, [](const ordered_json&) {},
                                [](const std::exception_ptr&) {});
     }},
    {"ImageCacheUtil", ".png",
     [](const QString& url, QObject* owner) { app::ImageCacheUtil::downloadImage(url, owner, [](const QString&) {}); }},
    // Asks its cache first: the cache's download fails, its own is held.
    {"ImageBytesLoader", "-fail-once.png",
     [](const QString& url, QObject* owner) {
         app::ImageBytesLoader::current().load(url, owner, [](const QByteArray&, const QString&) {});
     }},
    {"CachedNetworkImageLoader", ".png",
     [](const QString& url, QObject* owner) { app::MyCachedNetworkImage::loader()(QUrl(url), owner, [](bool, QByteArray) {}); }},
};

} // namespace

// Run only as the child of the test below.
TEST(NetworkAtExitChild, LeavesARequestInFlight) { testkit::networkExitChild(kCoreExitClients); }

// The suite name passed as the second argument has to match the child test above, so rename both
// together. Both tests hand over the same table, so the child process can start the very client
// that is being checked.
TEST(NetworkAtExit, TheSharedClientsThreadEndsWithTheApplication)
{
    testkit::expectNetworkThreadsEndWithApplication(kCoreExitClients, "NetworkAtExitChild");
}
