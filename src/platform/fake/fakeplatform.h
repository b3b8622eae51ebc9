#pragma once

#include "platform/fake/fakebackends.h"

namespace platform::fake {

// Installs a fake of every backend into a Platform (the process-wide one by default) for
// the life of the object and resets the Platform afterwards.
class FakePlatform {
public:
    explicit FakePlatform(const QString& folderRoot, Platform& target = Platform::instance());
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    Platform& platform;
    FakeRegistry* registry;
    FakeWallpaper* wallpaper;
    FakeShellFolders* shellFolders;
    FakeProcessLauncher* processes;
    FakeSecretProtector* secrets;
    FakeNotifier* notifier;
    FakeTrayIcon* trayIcon;
    FakeWindowManager* windows;
    FakeScreens* screens;
    FakeColorScheme* colorScheme;
};

} // namespace platform::fake
