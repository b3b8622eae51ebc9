// The audio cache's owners are process-wide: its network thread ends with the application.
#include "networkexit.h"
#include "sdl2/audiocache.h"

#include <gtest/gtest.h>

namespace {

const testkit::NetworkExitClient kAudioExitClients[] = {
    {"AudioCache", ".mp3",
     [](const QString& url, QObject* owner) {
         (new sdl2::AudioCache(owner))->fetch(url, [](const QString&, const QString&) {});
     }},
};

} // namespace

// Run only as the child of the test below.
TEST(AudioNetworkAtExitChild, LeavesARequestInFlight) { testkit::networkExitChild(kAudioExitClients); }

TEST(AudioNetworkAtExit, TheCachesThreadEndsWithTheApplication)
{
    testkit::expectNetworkThreadsEndWithApplication(kAudioExitClients, "AudioNetworkAtExitChild");
}
