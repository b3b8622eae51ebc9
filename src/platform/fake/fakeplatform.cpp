/*
 * Swaps a Platform's backends for fakes and keeps a typed pointer to each, so a test can set
 * answers and read records that the Platform's own interfaces do not offer. The Platform is reset
 * before the fakes go in and again when this object dies.
 */
#include "platform/fake/fakeplatform.h"

namespace platform::fake {
namespace {
template <typename T, typename Setter>
T* install(Platform& p, Setter setter, std::unique_ptr<T> backend)
{
    // Read before the move, which leaves the unique_ptr empty.
    T* raw = backend.get();
    (p.*setter)(std::move(backend));
    return raw;
}
} // namespace

FakePlatform::FakePlatform(const QString& folderRoot, Platform& target)
    : platform(target)
{
    platform.reset();
    registry = install(platform, &Platform::setRegistry, std::make_unique<FakeRegistry>());
    // Gets the Platform itself rather than the registry fake, so it depends on that Platform
    // staying alive.
    wallpaper = install(platform, &Platform::setWallpaper, std::make_unique<FakeWallpaper>(platform));
    shellFolders = install(platform, &Platform::setShellFolders, std::make_unique<FakeShellFolders>(folderRoot));
    processes = install(platform, &Platform::setProcesses, std::make_unique<FakeProcessLauncher>());
    secrets = install(platform, &Platform::setSecrets, std::make_unique<FakeSecretProtector>());
    notifier = install(platform, &Platform::setNotifier, std::make_unique<FakeNotifier>());
    trayIcon = install(platform, &Platform::setTrayIcon, std::make_unique<FakeTrayIcon>());
    windows = install(platform, &Platform::setWindows, std::make_unique<FakeWindowManager>());
    screens = install(platform, &Platform::setScreens, std::make_unique<FakeScreens>());
    colorScheme = install(platform, &Platform::setColorScheme, std::make_unique<FakeColorScheme>());
}

// Copies of the backend pointers must not be used after this.
FakePlatform::~FakePlatform() { platform.reset(); }

} // namespace platform::fake
